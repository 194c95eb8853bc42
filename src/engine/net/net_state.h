#pragma once
// The multiplayer layer's state of one world (internal to src/engine/net).

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/world.h"
#include "engine/core/world_local.h"
#include "engine/net/message_handler_table.h"
#include "engine/net/network_client.h"
#include "engine/net/network_server.h"

namespace engine::detail {

// Both ends read datagrams into a buffer of this size, and a drain stops after
// kMaxEventsPerDrain events so that a flooding peer cannot hold the frame.
inline constexpr std::size_t kReceiveBuffer = 65536;
inline constexpr int kMaxEventsPerDrain = 4096;

struct ServerState {
  bool active = false;
  int hostId = -1;
  int listenPort = 0;
  NetworkServerConfig config;
  // The open connections: owned by id, listed in the order they came (the host's own
  // first). Closed ones leave both, so that their size follows the open connections
  // whatever the transport's ids have counted up to.
  std::unordered_map<int, std::unique_ptr<NetworkConnection>> owned;
  std::vector<NetworkConnection*> connections;
  NetworkConnection* local = nullptr;
  // Admission: the unadmitted connections in the order they came, and of them the ones
  // that presented nothing yet, in total and per address; per address too the ones the
  // connect filter let in whose Connect has not been handled yet.
  std::vector<NetworkConnection*> unadmitted;
  int tokenless = 0;
  std::unordered_map<std::string, int> tokenlessByAddress;
  std::unordered_map<std::string, int> approvedByAddress;
  MessageHandlerTable handlers;
  std::set<std::int16_t> allowedBeforeAdmission;
  std::map<std::uint32_t, Ref<NetworkIdentity>> objects;
  std::uint32_t nextNetId = 1;
  NetworkServer::Hooks hooks;
  World::PhaseToken drainToken = 0;
  World::PhaseToken flushToken = 0;
  std::vector<std::uint8_t> buffer;
  // Writers for the messages the server composes, one per level of nesting: a component's
  // OnSerialize may send (a remote call, a spawn, an authority change) while its own state
  // message is being built. Warm writers keep their buffers.
  std::vector<std::unique_ptr<NetworkWriter>> writers;
  std::size_t writersInUse = 0;
  std::vector<int> closing;  // connections dropped during a drain, freed after it
  // Closed connections, kept until the next drain: a handler may still be running on one.
  std::vector<std::unique_ptr<NetworkConnection>> retired;
};

struct ClientSceneState {
  std::map<std::uint32_t, Ref<GameObject>> prefabs;
  struct Handlers {
    ClientScene::SpawnDelegate spawn;
    ClientScene::UnSpawnDelegate unspawn;
  };
  std::map<std::uint32_t, Handlers> spawnHandlers;
  std::map<std::uint32_t, Ref<NetworkIdentity>> objects;
  std::vector<PlayerController> localPlayers;
  NetworkConnection* readyConnection = nullptr;
  bool ready = false;
  // Owner messages that arrived before their object's spawn: netId -> player controller id.
  std::map<std::uint32_t, std::int16_t> pendingOwners;
  std::vector<NetworkClient*> clients;
  NetworkWriter writer;
};

ServerState& Server();
ClientSceneState& SceneState();

// A writer of the server's pool for as long as it lives, emptied.
class ScopedWriter {
 public:
  ScopedWriter() {
    auto& s = Server();
    if (s.writers.size() <= s.writersInUse) s.writers.push_back(std::make_unique<NetworkWriter>());
    writer_ = s.writers[s.writersInUse++].get();
    writer_->SeekZero();
  }
  ~ScopedWriter() { --Server().writersInUse; }
  ScopedWriter(const ScopedWriter&) = delete;
  ScopedWriter& operator=(const ScopedWriter&) = delete;
  NetworkWriter& operator*() { return *writer_; }
  NetworkWriter* operator->() { return writer_; }

 private:
  NetworkWriter* writer_;
};

// Seconds of the current world's real time.
double Now();

}  // namespace engine::detail

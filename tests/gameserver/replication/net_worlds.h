#pragma once
// A server world and client worlds in lockstep over a chosen transport (the in-process one
// unless told otherwise). Networked objects come from one maker function in every world:
// the server calls it for the objects a test spawns and for each client's player object,
// the clients' spawn handler calls it for every copy.

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/net/memory_transport.h"
#include "engine/net/network_client.h"
#include "engine/net/network_identity.h"
#include "engine/net/network_manager.h"
#include "engine/net/network_server.h"
#include "engine/net/network_transport.h"
#include "engine/testing/driver.h"
#include "gameserver/replication/keyframe_synchronization_handler.h"

namespace replication_test {

inline constexpr std::uint32_t kUnitAssetId = 0x554E4954;  // "UNIT"

class WorldsManager final : public engine::NetworkManager {
  KORVANE_TYPE(WorldsManager, engine::NetworkManager, "ReplicationTestWorldsManager")

 public:
  std::function<engine::GameObject*()> make;
  void OnServerAddPlayer(engine::NetworkConnection* conn, std::int16_t id, engine::NetworkReader*) override {
    engine::NetworkServer::AddPlayerForConnection(conn, make(), id);
  }
  void OnClientConnect(engine::NetworkConnection* conn) override {
    QeSynchronization::KeyframeSynchronizationHandler::RegisterHandler(conn);
    NetworkManager::OnClientConnect(conn);
  }
};

class NetWorlds {
 public:
  using Maker = std::function<engine::GameObject*(int world)>;
  using TransportMaker = std::function<std::shared_ptr<engine::INetworkTransport>(int world)>;

  NetWorlds(int clients, Maker maker, bool players, TransportMaker transport = {})
      : d(clients + 1), maker_(std::move(maker)), managers_(static_cast<std::size_t>(clients + 1)) {
    auto hub = engine::MemoryTransport::NewHub();
    for (int i = 0; i < d.size(); ++i) {
      d.MakeCurrent(i);
      engine::NetworkTransport::SetActive(transport ? transport(i) : std::make_shared<engine::MemoryTransport>(hub));
      auto* go = engine::GameObject::Create("Manager");
      auto* manager = go->AddComponent<WorldsManager>();
      manager->autoCreatePlayer = players;
      manager->make = [this, i] { return Make(i); };
      managers_[static_cast<std::size_t>(i)] = manager;
      if (i > 0) {
        engine::ClientScene::RegisterSpawnHandler(
            kUnitAssetId, [this, i](engine::Vector3 position, std::uint32_t) {
              engine::GameObject* copy = Make(i);
              copy->transform()->SetPosition(position);
              return copy;
            },
            [](engine::GameObject* copy) { engine::Object::Destroy(copy); });
      }
    }
    d.MakeCurrent(0);
  }
  ~NetWorlds() {
    for (int i = d.size() - 1; i >= 0; --i) {
      d.MakeCurrent(i);
      if (i == 0) managers_[0]->StopServer();
      else managers_[static_cast<std::size_t>(i)]->StopClient();
    }
  }

  bool StartServer(int listenPort = 0) {
    d.MakeCurrent(0);
    if (!managers_[0]->StartServer(listenPort, 32)) return false;
    port = engine::NetworkServer::listenPort();
    return true;
  }
  void Connect(int world) {
    d.MakeCurrent(world);
    managers_[static_cast<std::size_t>(world)]->StartClient("127.0.0.1", port);
    d.MakeCurrent(0);
  }
  void Disconnect(int world) {
    d.MakeCurrent(world);
    managers_[static_cast<std::size_t>(world)]->StopClient();
    d.MakeCurrent(0);
  }
  // Steps until the server has that many ready connections.
  bool WaitReady(std::size_t count, int maxFrames = 600) {
    d.MakeCurrent(0);
    return d.RunUntil([&] { return ReadyConnections().size() == count; }, maxFrames);
  }
  static std::vector<engine::NetworkConnection*> ReadyConnections() {
    std::vector<engine::NetworkConnection*> ready;
    for (auto* conn : engine::NetworkServer::connections())
      if (conn && conn->isReady) ready.push_back(conn);
    return ready;
  }
  // A networked object made and spawned on the server.
  engine::GameObject* Spawn() {
    d.MakeCurrent(0);
    engine::GameObject* object = Make(0);
    engine::NetworkServer::Spawn(object);
    return object;
  }

  // World `world`'s copy of that object (the server's own in world 0), or null.
  template <class T>
  T* On(int world, std::uint32_t netId) {
    const int was = d.current();
    d.MakeCurrent(world);
    engine::NetworkIdentity* identity = world == 0 ? engine::NetworkServer::FindLocalObject(netId)
                                                   : engine::ClientScene::FindLocalObject(netId);
    T* found = identity ? identity->GetComponent<T>() : nullptr;
    d.MakeCurrent(was);
    return found;
  }
  // The netId of the player object the client of `world` owns (0 before it has one).
  std::uint32_t PlayerOf(int world) {
    const int was = d.current();
    d.MakeCurrent(world);
    std::uint32_t netId = 0;
    for (const auto& player : engine::ClientScene::localPlayers())
      if (player.IsValid()) netId = player.unetView.Get()->netId();
    d.MakeCurrent(was);
    return netId;
  }
  // How many copies the client of `world` has authority over.
  int AuthoritiesOn(int world) {
    const int was = d.current();
    d.MakeCurrent(world);
    int count = 0;
    for (const auto& [id, ref] : engine::ClientScene::objects())
      if (ref.Get() && ref.Get()->hasAuthority()) ++count;
    d.MakeCurrent(was);
    return count;
  }
  void Steps(int frames, double dt = engine::testing::kDefaultFrame) {
    for (int i = 0; i < frames; ++i) d.Step(dt);
  }
  // Frames until the condition holds, with a deadline in real time only: over real sockets
  // the operating system's timing decides, so a slow machine takes more frames, never a
  // failure.
  bool PumpUntil(const std::function<bool()>& done, double seconds = 30) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      d.Step();
      std::this_thread::yield();
    }
    return true;
  }

  engine::testing::MultiDriver d;
  int port = 0;

 private:
  engine::GameObject* Make(int world) {
    engine::GameObject* object = maker_(world);
    object->GetComponent<engine::NetworkIdentity>()->SetAssetId(kUnitAssetId);
    return object;
  }

  Maker maker_;
  std::vector<WorldsManager*> managers_;
};

}  // namespace replication_test

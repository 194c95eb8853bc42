#pragma once
// The spawner's side of one registration: serves the master's spawn, kill and completion
// requests on the connection. Each spawn starts a game-server process from an argument
// vector (no shell), watched by a thread of its own that reports the start and the end to
// the master through the main thread and gives the port back. A process runs below normal
// priority until the master says its game server is ready.
//
// The table of running processes is shared by every controller of the world (a spawner
// process has one), guarded by its own lock: watcher threads touch it and nothing else.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/world_local.h"
#include "engine/os/process.h"
#include "masterserver/modules/spawners/spawn_packets.h"
#include "masterserver/net/client_socket.h"
#include "masterserver/net/hrx_args.h"
#include "masterserver/net/incomming_message.h"
#include "masterserver/net/logging.h"

namespace Vessik::MasterServer {

class HrxSpawnersServer;

struct DefaultSpawnerConfig {
  std::string MachineIp = "127.0.0.1";
  // Starts true when the spawner itself runs with "-batchmode".
  bool SpawnInBatchmode = false;
  bool SilentCrash = true;
  // Empty / negative: the master connection's address and port.
  std::string MasterIp;
  std::int32_t MasterPort = -1;
  // Empty: the spawner's own executable.
  std::string ExecutablePath;
  bool AddWebGlFlag = false;
};

// How one game server is started: the argument line as the master sees it (32017), the same
// arguments as a vector for the process, and the line with the spawn code masked for logs.
struct SpawnCommandLine {
  static constexpr const char* MaskedCode = "******";

  std::string line;
  std::string maskedLine;
  std::vector<std::string> arguments;

  // The pieces in their fixed order. `ownArgs` is the spawner's own command line; the
  // scene name is taken as it is (check it first); CustomArgs are split into further
  // arguments.
  static SpawnCommandLine Build(const SpawnRequestPacket& packet, const DefaultSpawnerConfig& settings,
                                const HrxArgs& ownArgs, const std::string& masterIp, std::int32_t masterPort,
                                std::int32_t assignedPort);
};

class SpawnerController : public std::enable_shared_from_this<SpawnerController> {
 public:
  // The variable that holds a stand-alone spawner's permission key.
  static constexpr const char* SpawnerKeyVariable = "KORVANE_SPAWNER_KEY";
  // Never handed to a game server: the master's secrets (a spawner beside the master shares
  // its environment) and the spawner's own key. A game server needs none of them, and a
  // compromised one must not learn them.
  static const std::vector<std::string_view>& WithheldVariables();

  using ConnectionPtr = std::shared_ptr<Networking::BaseClientSocket>;
  using SpawnRequestHandler =
      std::function<void(const SpawnRequestPacket& packet, const Networking::IncommingMessagePtr& message)>;
  using KillRequestHandler = std::function<void(std::int32_t spawnId)>;

  // Registers the handlers of 32011, 32015 and 32016 on the connection; they find the
  // controller of each request's spawner id through `api`.
  SpawnerController(std::int32_t spawnerId, ConnectionPtr connection, SpawnerOptions options,
                    std::weak_ptr<HrxSpawnersServer> api);

  std::int32_t SpawnerId() const { return spawnerId_; }
  const ConnectionPtr& Connection() const { return connection_; }
  const SpawnerOptions& Options() const { return options_; }
  DefaultSpawnerConfig& DefaultSpawnerSettings() { return settings_; }
  DefaultSpawnerConfig& Settings() { return settings_; }

  // Null: the default handler.
  void SetSpawnRequestHandler(SpawnRequestHandler handler) { spawnRequestHandler_ = std::move(handler); }
  void SetKillRequestHandler(KillRequestHandler handler) { killRequestHandler_ = std::move(handler); }

  void NotifyProcessStarted(std::int32_t spawnId, std::int32_t processId, const std::string& cmdArgs);
  void NotifyProcessKilled(std::int32_t spawnId);

  void HandleSpawnRequest(const SpawnRequestPacket& packet, const Networking::IncommingMessagePtr& message);
  void HandleKillRequest(std::int32_t spawnId);

  void DefaultSpawnRequestHandler(const SpawnRequestPacket& packet, const Networking::IncommingMessagePtr& message);
  // A process still being started is killed as soon as it exists.
  static void DefaultKillRequestHandler(std::int32_t spawnId);
  // Kills every process the world's controllers started, and those being started.
  static void KillAllProcessesSpawned();
  static std::shared_ptr<engine::ChildProcess> GetProcess(std::int32_t spawnId);

  // The class's logger "SpawnerController"; each new controller switches it off.
  static Networking::WqLogger& Logger();

  struct ProcessTable;

 private:
  static std::shared_ptr<ProcessTable> Table();
  std::string OwnExecutable() const;

  const std::int32_t spawnerId_;
  const ConnectionPtr connection_;
  const SpawnerOptions options_;
  const std::weak_ptr<HrxSpawnersServer> api_;
  DefaultSpawnerConfig settings_;
  SpawnRequestHandler spawnRequestHandler_;
  KillRequestHandler killRequestHandler_;

  struct TableHolder {
    std::shared_ptr<ProcessTable> table;
    TableHolder();
    ~TableHolder();
  };
  static inline engine::WorldLocal<TableHolder> table_;
};

}  // namespace Vessik::MasterServer

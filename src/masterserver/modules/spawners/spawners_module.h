#pragma once
// The master's module of spawners. Spawners (game-server machines) register with it; every
// request for a game server, from a lobby, from the master's own game code or from a
// signed-in client, becomes a SpawnTask queued on the spawner with the most free slots.
// A queue pass feeds each spawner one task at a time with a bounded number in flight, and
// the task follows the process through start, registration (proved with the task's code)
// and finalization. Clients pay for their requests from a per-user credit that refills
// with time, so one user cannot start many game servers at once.
//
// Threads: handlers, the queue pass and the credit refill run on the main thread; delayed
// enqueues run on the scheduler fiber. Locks are taken in the order task lock, credit
// lock, spawner lock, and never the other way round.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/routines/routine.h"
#include "foundation/pool_fiber.h"
#include "masterserver/modules/spawners/refusals_by_address.h"
#include "masterserver/modules/spawners/registered_spawner.h"
#include "masterserver/modules/spawners/spawn_packets.h"
#include "masterserver/modules/spawners/spawn_task.h"
#include "masterserver/net/incomming_message.h"
#include "masterserver/net/logging.h"
#include "masterserver/net/peer.h"
#include "masterserver/net/server_behaviour.h"
#include "masterserver/net/server_module_behaviour.h"

namespace Vessik::MasterServer {

class AuthModule;
class IUserExtension;

class SpawnersModule : public ServerModuleBehaviour {
  KORVANE_DECLARE_TYPE(SpawnersModule, ServerModuleBehaviour, "Vessik.MasterServer.SpawnersModule")

 public:
  using SpawnerPtr = std::shared_ptr<RegisteredSpawner>;
  using TaskPtr = std::shared_ptr<SpawnTask>;

  // Deployment values, set before Initialize.
  // The level a peer needs to register as a spawner.
  std::int32_t CreateSpawnerPermissionLevel = 0;
  // Seconds between queue passes.
  float QueueUpdateFrequency = 0.1F;
  bool EnableClientSpawnRequests = true;
  // Starts in flight per spawner, and queue length per spawner.
  std::int32_t maxConcurrentSpawnRequests = 4;
  std::int32_t maxClientSpawnRequestPerMinute = 3;

  static void DeclareFields(engine::Fields<SpawnersModule>& f) {
    f.Field("CreateSpawnerPermissionLevel", &SpawnersModule::CreateSpawnerPermissionLevel)
        .Field("QueueUpdateFrequency", &SpawnersModule::QueueUpdateFrequency)
        .Field("EnableClientSpawnRequests", &SpawnersModule::EnableClientSpawnRequests)
        .Field("maxConcurrentSpawnRequests", &SpawnersModule::maxConcurrentSpawnRequests)
        .Field("maxClientSpawnRequestPerMinute", &SpawnersModule::maxClientSpawnRequestPerMinute);
  }

  // Refused spawn-code checks one source address may make before its registrations are
  // refused unseen, for how long (seconds of the master's real-time clock), and how many
  // addresses the count keeps.
  static constexpr int MaxCodeRefusals = 5;
  static constexpr double CodeRefusalLockSeconds = 60.0;
  static constexpr std::size_t MaxCodeRefusalAddresses = 4096;

  SpawnersModule();
  ~SpawnersModule() override;
  SpawnersModule(const SpawnersModule&) = delete;
  SpawnersModule& operator=(const SpawnersModule&) = delete;

  void Initialize(IServer& server) override;

  engine::Event<RegisteredSpawner&>& SpawnerRegistered() { return spawnerRegistered_; }
  engine::Event<RegisteredSpawner&>& SpawnerDestroyed() { return spawnerDestroyed_; }
  // A spawned process presented its task's code: the task and the process's connection.
  engine::Event<const TaskPtr&, Networking::IPeer&>& SpawnedProcessRegistered() { return spawnedProcessRegistered_; }

  // Registers a spawner for the peer (null in tests: no disconnection follows it).
  virtual SpawnerPtr CreateSpawner(const std::shared_ptr<Networking::IPeer>& peer, const SpawnerOptions& options);

  // A spawn asked for by the master's own code (lobbies, game logic): no requester, no
  // credit. Null when no spawner can take it.
  virtual TaskPtr Spawn(const Networking::StringMap& properties, const std::string& region = "",
                        const std::string& customArgs = "");
  // Picks the spawner and charges the requester's credit (when it has one).
  virtual TaskPtr Spawn(IUserExtension* requester, const Networking::StringMap& properties, const std::string& region,
                        const std::string& customArgs);
  // Makes the task and queues it on `spawner`, `delaySeconds` later when that is 1 or more.
  virtual TaskPtr Spawn(IUserExtension* requester, const Networking::StringMap& properties,
                        const std::string& customArgs, const SpawnerPtr& spawner, float delaySeconds);

  virtual std::vector<SpawnerPtr> GetFilteredSpawners(const Networking::StringMap& properties,
                                                      const std::string& region);
  virtual std::vector<SpawnerPtr> GetSpawners();
  // Every spawner for an empty region, else those of exactly that region.
  virtual std::vector<SpawnerPtr> GetSpawners(const std::string& region);
  virtual std::vector<SpawnerPtr> GetSpawnersInRegion(const std::string& region);

  // The spawner level; never a spawned process, whatever its level.
  virtual bool HasCreationPermissions(Networking::IPeer& peer);
  virtual bool CanClientSpawn(Networking::IPeer& peer, const ClientsSpawnRequestPacket& request);

  // Asks for the process of the task to be killed, when the task exists.
  void KillSpawnedProcess(std::int32_t spawnId);
  // Under the task lock; null for an unknown id.
  TaskPtr FindSpawnTask(std::int32_t spawnId);

  // Whether the connection registered as the process of a task, of that task.
  static bool IsSpawnedProcess(const Networking::IPeer& peer);
  static bool IsSpawnedProcessOf(const Networking::IPeer& peer, std::int32_t spawnId);

  // The signed-in user's credit in seconds; none when it has none.
  std::optional<float> SpawnCredit(const IUserExtension& user);

  // The credit rules: a request costs 60 seconds and is delayed by what that leaves below
  // 0; every second earns one back, up to the cap.
  static float ChargeCredit(float& credit);
  static void RefillCredit(float& credit, float cap);

  // Starts the queue pass (every QueueUpdateFrequency seconds) on the main thread; called
  // by Initialize.
  virtual void StartQueueUpdater();

 protected:
  virtual void HandleClientsSpawnRequest(const Networking::IncommingMessagePtr& message);
  virtual void HandleGetCompletionData(const Networking::IncommingMessagePtr& message);
  virtual void HandlerRegisterSpawner(const Networking::IncommingMessagePtr& message);
  virtual void HandleRegisterSpawnedProcess(const Networking::IncommingMessagePtr& message);
  virtual void HandleCompleteSpawnProcess(const Networking::IncommingMessagePtr& message);
  virtual void HandleProcessKilled(const Networking::IncommingMessagePtr& message);
  virtual void HandleProcessStarted(const Networking::IncommingMessagePtr& message);
  virtual void HandleAbortSpawnRequest(const Networking::IncommingMessagePtr& message);

  // The module's logger, switched off at creation.
  Networking::WqLogger& Logger() const { return *logger_; }

 private:
  engine::Routine QueueUpdater();
  engine::Routine CreditRefill();
  void OnLoggedIn(IUserExtension& user);
  void OnLoggedOut(IUserExtension& user);
  void OnSpawnerPeerDisconnected(Networking::IPeer& peer);

  Networking::WqLogger* logger_ = nullptr;
  AuthModule* auth_ = nullptr;
  IServer* server_ = nullptr;

  std::int32_t spawnerId_ = 0;
  std::int32_t spawnTaskId_ = 0;
  std::map<std::int32_t, SpawnerPtr> spawners_;
  std::map<std::int32_t, TaskPtr> spawnTasks_;
  // The lock of id generation, task creation and the task table.
  std::recursive_mutex syncLock_;

  std::mutex capacitiesLock_;
  std::map<const IUserExtension*, float> spawnCapacities_;

  std::shared_ptr<QeConcurrencyUtility::PoolFiber> spawnRequestScheduler_;

  RefusalsByAddress codeRefusals_{MaxCodeRefusals, CodeRefusalLockSeconds, MaxCodeRefusalAddresses};

  engine::EventToken loggedInToken_;
  engine::EventToken loggedOutToken_;

  engine::Event<RegisteredSpawner&> spawnerRegistered_;
  engine::Event<RegisteredSpawner&> spawnerDestroyed_;
  engine::Event<const TaskPtr&, Networking::IPeer&> spawnedProcessRegistered_;
  // Lets work that reaches the main thread after the module is gone do nothing.
  std::shared_ptr<SpawnersModule*> self_;
};

}  // namespace Vessik::MasterServer

#pragma once
// The master's record of one registered spawner: its connection, its options, the tasks
// waiting to be sent to it, the tasks sent and not yet settled, and the processes it runs.
// The queue and both sets are guarded by the record's own lock: the delayed enqueue adds
// to the queue from the scheduler's thread, everything else runs on the main thread.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/core/world_local.h"
#include "masterserver/modules/spawners/spawn_packets.h"
#include "masterserver/net/logging.h"
#include "masterserver/net/peer.h"

namespace Vessik::MasterServer {

class SpawnTask;

class RegisteredSpawner : public std::enable_shared_from_this<RegisteredSpawner> {
 public:
  using KillRequestCallback = std::function<void(bool isKilled)>;

  // Starts in flight per spawner and queue length per spawner; the module sets it from its
  // maxConcurrentSpawnRequests when it initializes. One value per world.
  static std::int32_t MaxConcurrentRequests();
  static void SetMaxConcurrentRequests(std::int32_t value);

  // `peer` may be null in tests of the capacity rules; requests then go nowhere.
  RegisteredSpawner(std::int32_t spawnerId, const std::shared_ptr<Networking::IPeer>& peer, SpawnerOptions options);

  std::int32_t SpawnerId() const { return spawnerId_; }
  std::shared_ptr<Networking::IPeer> Peer() const { return peer_.lock(); }
  const SpawnerOptions& Options() const { return options_; }

  void AddTaskToQueue(const std::shared_ptr<SpawnTask>& task);
  // One pass of the queue: the registration check of the tasks in flight, then at most one
  // task sent to the spawner (see the module's queue pass). `realtimeNow` drives the check.
  void UpdateQueue(double realtimeNow);

  // MaxProcesses minus the queued tasks minus the running processes.
  std::int32_t CalculateFreeSlotsCount() const;
  // Unlimited (MaxProcesses 0), or queued + running below MaxProcesses with the queue
  // below MaxConcurrentRequests. Logs why not.
  bool CanSpawnAnotherProcess() const;
  std::vector<std::shared_ptr<SpawnTask>> GetRunningProcesses() const;
  std::size_t QueuedCount() const;
  std::size_t BeingSpawnedCount() const;

  void SendKillRequest(std::int32_t spawnId, KillRequestCallback callback);
  // Tells the spawner that the task's game server is ready.
  void SendCompleteRequest(std::int32_t spawnId);

  void OnProcessStarted(const std::shared_ptr<SpawnTask>& task);
  void OnProcessKilled(const std::shared_ptr<SpawnTask>& task);

  // The module's logger ("SpawnersModule").
  static Networking::WqLogger& Logger();

 private:
  void SendSpawnRequest(const std::shared_ptr<SpawnTask>& task);

  const std::int32_t spawnerId_;
  const std::weak_ptr<Networking::IPeer> peer_;
  const SpawnerOptions options_;

  mutable std::mutex lock_;
  std::deque<std::shared_ptr<SpawnTask>> queue_;
  std::set<std::shared_ptr<SpawnTask>> runningProcesses_;
  // In the order they were sent.
  std::vector<std::shared_ptr<SpawnTask>> beingSpawned_;

  struct Limit {
    std::int32_t value = 4;
  };
  static inline engine::WorldLocal<Limit> maxConcurrentRequests_;
};

}  // namespace Vessik::MasterServer

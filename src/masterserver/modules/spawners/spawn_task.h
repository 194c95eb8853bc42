#pragma once
// One spawn on the master: a request for a game server, followed from the queue of the
// chosen spawner through process start, process registration and finalization to its end.
// Tasks are held by std::shared_ptr (the module's table, the requester's peer, the
// spawner's queue and sets).
//
// The status, the finalization packet and the callbacks change on the main thread; the
// status is also read by the spawner's queue pass and the delayed enqueue, hence atomic.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "masterserver/modules/spawners/spawn_packets.h"
#include "masterserver/modules/spawners/spawn_status.h"
#include "masterserver/net/peer.h"
#include "masterserver/net/serialization_extensions.h"

namespace Vessik::MasterServer {

class RegisteredSpawner;

class SpawnTask : public std::enable_shared_from_this<SpawnTask> {
 public:
  using DoneCallback = std::function<void(SpawnTask& task)>;

  // Makes the task's unique code (64 lower-case hexadecimal digits from the system's
  // cryptographic generator).
  SpawnTask(std::int32_t spawnId, std::shared_ptr<RegisteredSpawner> spawner, Networking::StringMap properties,
            std::string customArgs);
  SpawnTask(const SpawnTask&) = delete;
  SpawnTask& operator=(const SpawnTask&) = delete;

  std::int32_t SpawnId() const { return spawnId_; }
  // Null once the spawner's record is gone (its connection closed); the record holds its
  // tasks, so a task must not hold it.
  std::shared_ptr<RegisteredSpawner> Spawner() const { return spawner_.lock(); }
  const Networking::StringMap& Properties() const { return properties_; }
  // What the spawner answered when it started the process.
  const Networking::StringMap& ResultantProperties() const { return resultantProperties_; }
  void SetResultantProperties(Networking::StringMap properties) { resultantProperties_ = std::move(properties); }
  const std::string& CustomArgs() const { return customArgs_; }
  // The code the spawned process must present. Never logged.
  const std::string& UniqueCode() const { return uniqueCode_; }

  SpawnStatus Status() const { return status_.load(); }
  // Stores the status and raises StatusChanged; at Finalized or a negative status the
  // WhenDone callbacks run once and are dropped.
  void SetStatus(SpawnStatus status);
  engine::Event<SpawnStatus>& StatusChanged() { return statusChanged_; }

  // Null until the game server finalized its spawn.
  const SpawnFinalizationPacket* FinalizationPacket() const {
    return finalizationPacket_ ? &*finalizationPacket_ : nullptr;
  }

  bool IsAborted() const { return Status() < SpawnStatus::None; }
  bool IsProcessStarted() const { return Status() > SpawnStatus::StartingProcess; }
  bool IsProcessRegistered() const { return Status() > SpawnStatus::WaitingForProcess; }
  bool IsDoneStartingProcess() const { return IsProcessStarted() || IsAborted(); }
  // Finalized or ended without a game server: nothing more happens to the task.
  bool IsDone() const { return Status() == SpawnStatus::Finalized || IsAborted(); }

  // The game server's connection once it registered; null before (or once it is gone).
  std::shared_ptr<Networking::IPeer> RegisteredPeer() const { return registeredPeer_.lock(); }
  // True from the first registration on, even once that connection is gone.
  bool HasRegisteredProcess() const { return hasRegisteredProcess_; }
  // The client connection that asked; null for spawns the master's own code asked for.
  std::shared_ptr<Networking::IPeer> Requester() const { return requester_.lock(); }
  bool HasRequester() const { return hasRequester_; }
  void SetRequester(const std::shared_ptr<Networking::IPeer>& requester);

  // Adds the callback and returns the task.
  SpawnTask& WhenDone(DoneCallback callback);

  // Triggers of the status moves.
  void OnProcessStarted();
  void OnProcessKilled();
  void OnRegistered(const std::shared_ptr<Networking::IPeer>& peer);
  // Keeps the packet and finalizes, from None to ProcessRegistered only.
  void OnFinalized(const SpawnFinalizationPacket& packet);

  // Up to WaitingForProcess: Aborting, then KillSpawnedProcess. Later: nothing.
  void Abort();
  // Asks the spawner to kill the process; whatever it answers, the task becomes Aborted.
  void KillSpawnedProcess();

  // The queue pass's registration check: the first call starts the clock (seconds of the
  // engine's real time); true once three whole minutes have passed since.
  bool RegistrationCheckExpired(double realtimeNow);

  // "[SpawnTask: id - 7]"
  std::string ToString() const;

 private:
  const std::int32_t spawnId_;
  const std::weak_ptr<RegisteredSpawner> spawner_;
  const Networking::StringMap properties_;
  Networking::StringMap resultantProperties_;
  const std::string customArgs_;
  const std::string uniqueCode_;
  std::atomic<SpawnStatus> status_{SpawnStatus::None};
  engine::Event<SpawnStatus> statusChanged_;
  std::optional<SpawnFinalizationPacket> finalizationPacket_;
  std::vector<DoneCallback> whenDoneCallbacks_;
  std::weak_ptr<Networking::IPeer> registeredPeer_;
  bool hasRegisteredProcess_ = false;
  std::weak_ptr<Networking::IPeer> requester_;
  bool hasRequester_ = false;
  std::optional<double> registrationCheckStart_;
};

}  // namespace Vessik::MasterServer

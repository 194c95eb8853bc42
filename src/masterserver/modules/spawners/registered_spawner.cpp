/*
 * Moves spawn tasks from a waiting queue to one spawner and keeps track of them on the way. A task
 * waits in the queue until UpdateQueue moves it to the tasks in flight and sends it; the answer
 * then either stores the result properties or aborts the task. Running processes are a separate
 * set, changed by the started and killed reports and not by the queue pass. The capacity checks
 * read the queue and that set.
 */
#include "masterserver/modules/spawners/registered_spawner.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "masterserver/modules/spawners/spawn_task.h"
#include "masterserver/net/hrx_op_codes.h"
#include "masterserver/net/incomming_message.h"
#include "masterserver/net/refusal_text.h"

namespace Vessik::MasterServer {

using Networking::HrxOpCodes;
using Networking::IncommingMessagePtr;
using Networking::ResponseStatus;

namespace {
// The switch has no default case, so a status outside the enum reaches the last line and shows as
// its number.
std::string ResponseStatusName(ResponseStatus status) {
  switch (status) {
    case ResponseStatus::Default: return "Default";
    case ResponseStatus::Success: return "Success";
    case ResponseStatus::Timeout: return "Timeout";
    case ResponseStatus::Error: return "Error";
    case ResponseStatus::Unauthorized: return "Unauthorized";
    case ResponseStatus::Invalid: return "Invalid";
    case ResponseStatus::Failed: return "Failed";
    case ResponseStatus::NotConnected: return "NotConnected";
    case ResponseStatus::NotHandled: return "NotHandled";
  }
  return std::to_string(static_cast<int>(status));
}
}  // namespace

// The limit belongs to the world and not to a spawner, so a change applies to all spawners of that
// world at once.
std::int32_t RegisteredSpawner::MaxConcurrentRequests() { return maxConcurrentRequests_.Get().value; }

void RegisteredSpawner::SetMaxConcurrentRequests(std::int32_t value) { maxConcurrentRequests_.Get().value = value; }

Networking::WqLogger& RegisteredSpawner::Logger() { return Networking::LogManager::GetLogger("SpawnersModule"); }

RegisteredSpawner::RegisteredSpawner(std::int32_t spawnerId, const std::shared_ptr<Networking::IPeer>& peer,
                                     SpawnerOptions options)
    : spawnerId_(spawnerId), peer_(peer), options_(std::move(options)) {}

// Nothing is sent here; the task waits for a later UpdateQueue.
void RegisteredSpawner::AddTaskToQueue(const std::shared_ptr<SpawnTask>& task) {
  std::lock_guard guard(lock_);
  queue_.push_back(task);
}

// Decides under the lock what to do and acts once it is released. The order matters: find expired
// tasks, free slots if all are taken, then pick the next task.
void RegisteredSpawner::UpdateQueue(double realtimeNow) {
  const std::shared_ptr<Networking::IPeer> peer = Peer();
  if (!peer || !peer->IsConnected()) {
    Logger().Warn("Spawner peer disconnected");
    // The queue stays as it is while the peer is away; expiry checks are skipped too.
    return;
  }
  const std::int32_t maxConcurrent = MaxConcurrentRequests();
  std::vector<std::shared_ptr<SpawnTask>> expired;
  std::shared_ptr<SpawnTask> next;
  std::optional<std::size_t> pendingWhenFull;
  {
    std::lock_guard guard(lock_);
    for (const auto& task : beingSpawned_) {
      const SpawnStatus status = task->Status();
      // Only a task still on its way to registration can expire. Registered, finalized and ended
      // ones (below None) are passed over.
      if (status < SpawnStatus::None || status > SpawnStatus::WaitingForProcess) continue;
      if (task->RegistrationCheckExpired(realtimeNow)) expired.push_back(task);
    }
    // Settled tasks are swept only when the slots are full, so BeingSpawnedCount can include some.
    // With a limit of 4 and 4 in flight, one of them registered, the sweep leaves 3 and a queued
    // task goes out in this same pass. The max keeps a negative limit from turning into a huge
    // unsigned number; 0 or less sends nothing.
    if (beingSpawned_.size() >= static_cast<std::size_t>(std::max(maxConcurrent, 0))) {
      std::erase_if(beingSpawned_, [](const std::shared_ptr<SpawnTask>& task) {
        const SpawnStatus status = task->Status();
        return status == SpawnStatus::ProcessRegistered || status == SpawnStatus::Finalized ||
               status < SpawnStatus::None;
      });
    }
    if (beingSpawned_.size() < static_cast<std::size_t>(std::max(maxConcurrent, 0))) {
      // Tasks that ended while they waited (below None) are dropped here without using up the
      // pass; the loop goes on to the first live one.
      while (!queue_.empty() && !next) {
        std::shared_ptr<SpawnTask> task = std::move(queue_.front());
        queue_.pop_front();
        if (task->Status() >= SpawnStatus::None) next = std::move(task);
      }
      // Takes its slot before the request is sent, so a pass started from within the send already
      // counts it.
      if (next) beingSpawned_.push_back(next);
    } else {
      pendingWhenFull = queue_.size();
    }
  }
  // Outside the lock: aborting and sending call back into code that may spawn again.
  for (const auto& task : expired) task->Abort();
  // Expired tasks were aborted after the sweep above, so the slots they held come free in a later
  // pass at the earliest.
  if (next) SendSpawnRequest(next);
  if (pendingWhenFull) {
    Logger().Warn("MaxConcurrentRequests Reached. Pending Count: " + std::to_string(*pendingWhenFull));
  }
}

// Sends one task and ties its fate to the answer. The log line carries the custom arguments but
// leaves out the spawn code.
void RegisteredSpawner::SendSpawnRequest(const std::shared_ptr<SpawnTask>& task) {
  const std::shared_ptr<Networking::IPeer> peer = Peer();
  Logger().Info("Spawn request: " + std::to_string(task->SpawnId()) + " For " + std::to_string(spawnerId_) + " : " +
                task->CustomArgs());
  SpawnRequestPacket packet;
  packet.SpawnerId = spawnerId_;
  packet.SpawnId = task->SpawnId();
  packet.SpawnCode = task->UniqueCode();
  packet.CustomArgs = task->CustomArgs();
  packet.Properties = task->Properties();
  // The record holds the peer weakly, so it can be gone although UpdateQueue has just seen it. The
  // task already left the queue and would otherwise wait for an answer that cannot come.
  if (!peer) {
    task->Abort();
    return;
  }
  // The lambda holds the task by shared pointer, which keeps it alive until the answer, even if
  // the record drops it first.
  auto onAnswer = [task](ResponseStatus status, const IncommingMessagePtr& response) {
    if (status == ResponseStatus::Success && response) {
      SpawnResultPacket result;
      try {
        response->Deserialize(result);
      } catch (const std::exception&) {
        // A spawner that started the process but answered garbage: the process still counts.
      }
      task->SetResultantProperties(std::move(result.Properties));
      return;
    }
    // Any status but Success ends here, a timeout included, and so does a Success without a
    // message.
    task->Abort();
    Logger().Error("Spawn request was not handled. Status: " + ResponseStatusName(status) + " | " +
                   Networking::AnswerText(response));
  };
  peer->SendMessage(HrxOpCodes::SpawnRequest, packet, std::move(onAnswer));
}

// With MaxProcesses 5, 2 queued and 1 running, 2 slots are free. Tasks in flight that have not
// been reported as started are in neither number. The result can be negative, and for MaxProcesses
// 0 it is never above 0, so it does not show that such a spawner is unlimited.
std::int32_t RegisteredSpawner::CalculateFreeSlotsCount() const {
  std::lock_guard guard(lock_);
  return options_.MaxProcesses - static_cast<std::int32_t>(queue_.size()) -
         static_cast<std::int32_t>(runningProcesses_.size());
}

bool RegisteredSpawner::CanSpawnAnotherProcess() const {
  const std::int32_t maxConcurrent = MaxConcurrentRequests();
  std::size_t queued = 0;
  std::size_t running = 0;
  {
    std::lock_guard guard(lock_);
    if (options_.MaxProcesses == 0) return true;
    queued = queue_.size();
    running = runningProcesses_.size();
    // Both limits must hold: with MaxProcesses 10 and 4 concurrent requests, 4 queued tasks refuse
    // a fifth even when nothing runs. The signed casts keep a negative limit from comparing as a
    // huge number.
    if (static_cast<std::int64_t>(queued + running) < options_.MaxProcesses &&
        static_cast<std::int64_t>(queued) < maxConcurrent) {
      return true;
    }
  }
  Logger().Warn("Spawner " + std::to_string(spawnerId_) + " is busy." + std::to_string(queued) + "+" +
                std::to_string(running));
  return false;
}

// Returns a copy, so a caller can kill processes while it walks the list.
std::vector<std::shared_ptr<SpawnTask>> RegisteredSpawner::GetRunningProcesses() const {
  std::lock_guard guard(lock_);
  return {runningProcesses_.begin(), runningProcesses_.end()};
}

std::size_t RegisteredSpawner::QueuedCount() const {
  std::lock_guard guard(lock_);
  return queue_.size();
}

std::size_t RegisteredSpawner::BeingSpawnedCount() const {
  std::lock_guard guard(lock_);
  return beingSpawned_.size();
}

void RegisteredSpawner::SendKillRequest(std::int32_t spawnId, KillRequestCallback callback) {
  const std::shared_ptr<Networking::IPeer> peer = Peer();
  if (!peer) {
    // Without a peer the callback runs before this method returns; otherwise it runs with the
    // answer.
    callback(false);
    return;
  }
  KillSpawnedProcessPacket packet;
  packet.SpawnerId = spawnerId_;
  packet.SpawnId = spawnId;
  peer->SendMessage(HrxOpCodes::KillSpawnedProcess, packet,
                    [callback = std::move(callback)](ResponseStatus status, const IncommingMessagePtr&) {
                      callback(status == ResponseStatus::Success);
                    });
}

// No answer is awaited, and without a peer the notice is simply dropped.
void RegisteredSpawner::SendCompleteRequest(std::int32_t spawnId) {
  if (const std::shared_ptr<Networking::IPeer> peer = Peer()) {
    peer->SendMessage(HrxOpCodes::CompleteSpawnProcess, spawnId);
  }
}

void RegisteredSpawner::OnProcessStarted(const std::shared_ptr<SpawnTask>& task) {
  std::lock_guard guard(lock_);
  // A set, so a second report of the same task does not count twice.
  runningProcesses_.insert(task);
}

void RegisteredSpawner::OnProcessKilled(const std::shared_ptr<SpawnTask>& task) {
  std::lock_guard guard(lock_);
  // Erasing a task that was never reported as started does nothing.
  runningProcesses_.erase(task);
}

}  // namespace Vessik::MasterServer

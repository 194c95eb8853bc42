#include "masterserver/modules/spawners/spawn_task.h"

#include <string>
#include <utility>

#include "masterserver/modules/spawners/registered_spawner.h"
#include "masterserver/net/hrx_helper.h"

namespace Vessik::MasterServer {

namespace {
// Three whole minutes: a process that has not registered by then is given up.
constexpr double kRegistrationTimeoutSeconds = 3 * 60.0;

// The code is all that proves to the master which process a spawner started for this task,
// so it comes from the system's cryptographic generator and is far too long to guess: two
// random Guids' digits, 244 random bits.
std::string MakeUniqueCode() {
  std::string code = HrxHelper::NewGuidText() + HrxHelper::NewGuidText();
  std::erase(code, '-');
  return code;
}
}  // namespace

SpawnTask::SpawnTask(std::int32_t spawnId, std::shared_ptr<RegisteredSpawner> spawner,
                     Networking::StringMap properties, std::string customArgs)
    : spawnId_(spawnId),
      spawner_(std::move(spawner)),
      properties_(std::move(properties)),
      customArgs_(std::move(customArgs)),
      uniqueCode_(MakeUniqueCode()) {}

void SpawnTask::SetStatus(SpawnStatus status) {
  status_.store(status);
  statusChanged_.Invoke(status);
  if (status == SpawnStatus::Finalized || status < SpawnStatus::None) {
    std::vector<DoneCallback> callbacks;
    callbacks.swap(whenDoneCallbacks_);
    for (const DoneCallback& callback : callbacks) callback(*this);
  }
}

void SpawnTask::SetRequester(const std::shared_ptr<Networking::IPeer>& requester) {
  requester_ = requester;
  hasRequester_ = requester != nullptr;
}

SpawnTask& SpawnTask::WhenDone(DoneCallback callback) {
  whenDoneCallbacks_.push_back(std::move(callback));
  return *this;
}

void SpawnTask::OnProcessStarted() {
  const SpawnStatus status = Status();
  if (status >= SpawnStatus::None && status <= SpawnStatus::StartingProcess) SetStatus(SpawnStatus::WaitingForProcess);
  if (auto spawner = Spawner()) spawner->OnProcessStarted(shared_from_this());
}

void SpawnTask::OnProcessKilled() {
  SetStatus(SpawnStatus::Killed);
  if (auto spawner = Spawner()) spawner->OnProcessKilled(shared_from_this());
}

void SpawnTask::OnRegistered(const std::shared_ptr<Networking::IPeer>& peer) {
  registeredPeer_ = peer;
  hasRegisteredProcess_ = true;
  const SpawnStatus status = Status();
  if (status >= SpawnStatus::None && status <= SpawnStatus::WaitingForProcess) {
    SetStatus(SpawnStatus::ProcessRegistered);
  }
}

void SpawnTask::OnFinalized(const SpawnFinalizationPacket& packet) {
  const SpawnStatus status = Status();
  // Once only: a later packet must not change where the requester is sent.
  if (status < SpawnStatus::None || status > SpawnStatus::ProcessRegistered) return;
  finalizationPacket_ = packet;
  // The spawner raises the process's priority once its game server is ready.
  if (auto spawner = Spawner()) spawner->SendCompleteRequest(spawnId_);
  SetStatus(SpawnStatus::Finalized);
}

void SpawnTask::Abort() {
  const SpawnStatus status = Status();
  // An aborted task has had its kill request already.
  if (status < SpawnStatus::None || status > SpawnStatus::WaitingForProcess) return;
  SetStatus(SpawnStatus::Aborting);
  KillSpawnedProcess();
}

void SpawnTask::KillSpawnedProcess() {
  std::weak_ptr<SpawnTask> weak = weak_from_this();
  auto onAnswer = [weak](bool) {
    if (auto task = weak.lock()) task->SetStatus(SpawnStatus::Aborted);
  };
  if (auto spawner = Spawner()) {
    spawner->SendKillRequest(spawnId_, onAnswer);
  } else {
    onAnswer(false);
  }
}

bool SpawnTask::RegistrationCheckExpired(double realtimeNow) {
  if (!registrationCheckStart_) registrationCheckStart_ = realtimeNow;
  return realtimeNow - *registrationCheckStart_ >= kRegistrationTimeoutSeconds;
}

std::string SpawnTask::ToString() const { return "[SpawnTask: id - " + std::to_string(spawnId_) + "]"; }

}  // namespace Vessik::MasterServer

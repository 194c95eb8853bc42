/*
 * Drives one checkpoint through its statuses and keeps the local player in its area.
 * UpdateCheckPointInitiationInternal starts a run, UpdateCheckPointInternal moves it from process
 * to process, and a null successor leads through SetCurrentProcessInternal to the finish, at once
 * or later from FixedUpdate. Clients take the status from OnCheckPointDeserialize, while the
 * trigger callbacks and FixedUpdate decide when the player is brought back.
 */
#include "match/check_point.h"

#include <algorithm>
#include <utility>

#include "character/player/player_motor.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/world_local.h"
#include "engine/net/network_client.h"
#include "engine/net/network_writer.h"
#include "match/check_point_process.h"

namespace Korvane {

namespace {

engine::WorldLocal<CheckPoint::Fader> faderSlot;

PlayerMotor* LocalPlayer() { return PlayerMotor::mine(); }

}  // namespace

void CheckPoint::SetFader(Fader fader) { faderSlot.Get() = std::move(fader); }

void CheckPoint::OnBeforeSerialize() {
  bounds.clear();
  std::vector<engine::Collider*> colliders;
  gameObject()->GetComponentsInChildren<engine::Collider>(colliders, true);
  for (engine::Collider* collider : colliders) bounds.push_back(collider->bounds());
}

// ---- server steps

bool CheckPoint::UpdateCheckPointInitiationInternal() {
  if (currentProcess_ || status_ == CheckPointStatus::Finished) return false;
  CheckPointCondition* condition = startCondition.Get();
  if (!condition || !condition->IsFullfilled()) return false;
  serverLastCheckPointProcesses_.clear();
  status_ = CheckPointStatus::Started;
  isDirty_ = true;
  OnStartCheckPoint();
  SetCurrentProcessInternal(startProcess.Get());
  return true;
}

void CheckPoint::UpdateCheckPointInternal() {
  CheckPointProcess* process = currentProcess_.Get();
  // UpdateProcessInternal returns true while the process still has work. Once it returns false,
  // the end step names the successor, and null ends the chain.
  if (!process || process->UpdateProcessInternal()) return;
  SetCurrentProcessInternal(process->OnEndProcessInternal());
}

void CheckPoint::SetCurrentProcessInternal(CheckPointProcess* process) {
  CheckPointProcess* current = currentProcess_.Get();
  if (process && process == current) return;  // a process that names itself keeps running
  if (current) {
    // This also runs when UpdateCheckPointInternal has just called the end step to learn the
    // successor, so a process that hands over gets the call twice and its end step must bear that.
    current->OnEndProcessInternal();
    currentProcess_ = nullptr;
  }
  if (process) {
    currentProcess_ = process;
    process->SetCheckPoint(this);
    process->OnSetup(this);
    process->OnStartProcessInternal();
    const engine::Ref<CheckPointProcess> ref = process;
    // A process may come up again in the same run; it is listed once, so its end-of-checkpoint
    // call in OnFinishCheckPointInternal comes once too.
    if (std::find(serverLastCheckPointProcesses_.begin(), serverLastCheckPointProcesses_.end(), ref) ==
        serverLastCheckPointProcesses_.end())
      serverLastCheckPointProcesses_.push_back(ref);
    return;
  }
  if (endDelay > 0) {
    status_ = CheckPointStatus::Finishing;
    endTime_ = engine::Time::time() + endDelay;
  } else {
    OnFinishCheckPointInternal();
  }
}

void CheckPoint::OnFinishCheckPointInternal() {
  status_ = CheckPointStatus::Finished;
  // The loop walks a copy, so a process that changes the list from its callback does not
  // invalidate the iteration.
  const auto processes = serverLastCheckPointProcesses_;
  for (const auto& process : processes)
    if (CheckPointProcess* p = process.Get()) p->OnEndCheckPointInternal();
  isDirty_ = true;
  OnFinishCheckPoint();
}

// ---- every peer

void CheckPoint::FixedUpdate() {
  if (status_ == CheckPointStatus::Finishing) {
    if (engine::Time::time() > endTime_) OnFinishCheckPointInternal();
    return;
  }
  // The pending flag holds back further requests while a fade is under way; without it each
  // physics step would start another one. TeleportStep clears it.
  if (status_ != CheckPointStatus::Started || teleportaionPending_) return;
  PlayerMotor* player = LocalPlayer();
  if (!player || isPlayerInside_ || player->IsDead()) return;
  teleportaionPending_ = true;
  TeleportToCheckPoint(true);
}

void CheckPoint::OnTriggerEnter(engine::Collider* other) {
  // Only the first collider of the player with authority here is remembered, and OnTriggerExit
  // reacts to that one alone, so a second collider leaving does not mark the player as outside.
  if (isPlayerInside_ || !other) return;
  auto* motor = other->gameObject()->GetComponent<PlayerMotor>();
  if (!motor || !motor->hasAuthority()) return;
  isPlayerInside_ = true;
  playerCollider_ = other;
}

void CheckPoint::OnTriggerExit(engine::Collider* other) {
  if (other && other == playerCollider_.Get()) isPlayerInside_ = false;
}

void CheckPoint::TeleportToCheckPoint(bool fade) {
  if (!engine::NetworkClient::active()) return;
  if (!fade) {
    TeleportStep();
    return;
  }
  // The fader may run the step later, when this object may be gone; the reference is checked then
  // instead of using a raw pointer.
  engine::Ref<CheckPoint> self = this;
  auto step = [self] {
    if (CheckPoint* checkPoint = self.Get()) checkPoint->TeleportStep();
  };
  if (const Fader& fader = faderSlot.Get()) {
    fader(teleportationFader, step);
  } else {
    step();
  }
}

void CheckPoint::TeleportStep() {
  PlayerMotor* player = LocalPlayer();
  // A missing or dead player leaves the teleport pending for this run of the checkpoint.
  if (!player || player->IsDead()) return;
  teleportaionPending_ = false;
  // The player's own pose is the starting value, so without a spawn point handler the teleport
  // leaves him where he stands.
  engine::Vector3 position = player->transform()->position();
  engine::Quaternion rotation = player->transform()->rotation();
  if (SpawnPointHandler* handler = spawnPointHandler.Get())
    handler->GetSpawnPoint(static_cast<std::uint8_t>(player->GetTeamID()), position, rotation);
  player->TeleportTo(position, rotation);
}

// ---- replication

void CheckPoint::OnCheckPointSerialize(engine::NetworkWriter& writer) { writer.Write(static_cast<std::uint8_t>(status_)); }

bool CheckPoint::ReadStatus(engine::NetworkReader& reader, CheckPointStatus& status) {
  const std::uint8_t value = reader.ReadByte();
  if (reader.Failed()) return false;
  if (value >= kCheckPointStatusCount) {
    reader.Fail("unknown checkpoint status");
    return false;
  }
  status = static_cast<CheckPointStatus>(value);
  return true;
}

void CheckPoint::OnCheckPointDeserialize(CheckPointStatus status) {
  const CheckPointStatus previous = status_;
  // Stored before the hooks run, so they see the new status. An unchanged status runs no hook, and
  // neither does a change to Finishing or NotStarted.
  status_ = status;
  if (status == previous) return;
  if (status == CheckPointStatus::Finished) OnFinishCheckPoint();
  if (status == CheckPointStatus::Started) OnStartCheckPoint();
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::CheckPointCondition)
KORVANE_DEFINE_TYPE(Korvane::CheckPoint)

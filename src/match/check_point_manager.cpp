/*
 * Drives a stage's checkpoints from the server's fixed step and mirrors their progress to clients.
 * One index names the current checkpoint; while there is none, or it has finished, the list is
 * polled in order for one that starts, and otherwise the current one is updated. The index and the
 * checkpoint statuses travel through OnSerialize and OnDeserialize, which must read and write the
 * same layout, while the emergency banner and cutscenes go out as RPCs.
 */
#include "match/check_point_manager.h"

#include <array>
#include <utility>

#include "combat/health.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/world_local.h"
#include "engine/net/network_server.h"
#include "match/player_properties.h"
#include "match/score_data.h"
#include "match/score_manager.h"

namespace Korvane {

namespace {

engine::WorldLocal<engine::Ref<CheckPointManager>> managerSlot;
engine::WorldLocal<std::function<void()>> emergencySlot;

constexpr std::string_view kRpcShowEmergency = "CheckPointManager.RpcShowEmergency";
constexpr std::string_view kRpcPlayCutscene = "CheckPointManager.RpcPlayCutscene";
// The one bit covers the index and all statuses; which statuses an update carries is told by the
// mask inside the payload.
constexpr std::uint32_t kIndexDirtyBit = 1;

}  // namespace

CheckPointManager* CheckPointManager::instance() { return managerSlot.Get().Get(); }
void CheckPointManager::SetEmergencyBanner(std::function<void()> show) { emergencySlot.Get() = std::move(show); }

CheckPointManager::CheckPointManager() {
  RegisterRpc(kRpcShowEmergency, [](engine::NetworkReader&) {
    if (const auto& show = emergencySlot.Get()) show();
  });
  RegisterRpc(kRpcPlayCutscene, [this](engine::NetworkReader& r) {
    const std::uint32_t id = r.ReadPackedUInt32();
    if (!r.Failed()) PlayCutscene(id);
  });
}

void CheckPointManager::Awake() {
  currentCheckPointIndex_ = -1;
  managerSlot.Get() = this;
}

void CheckPointManager::OnDestroy() {
  // Clears the slot only while it still holds this manager, so a later one that took it over in
  // Awake stays registered.
  if (managerSlot.Get().Get() == this) managerSlot.Get() = nullptr;
}

void CheckPointManager::SetCurrentCheckPointIndex(std::int8_t index) {
  currentCheckPointIndex_ = index;
  SetDirtyBit(kIndexDirtyBit);
}

CheckPoint* CheckPointManager::currentCheckPoint() const {
  if (currentCheckPointIndex_ < 0 || static_cast<size_t>(currentCheckPointIndex_) >= checkPoints.size()) return nullptr;
  return checkPoints[static_cast<size_t>(currentCheckPointIndex_)].Get();
}

// Bit i stands for checkPoints[i]: with entries 0 and 2 dirty the mask is 5. Empty entries never
// set a bit.
std::uint32_t CheckPointManager::GetDirtyCheckPointMask() const {
  std::uint32_t mask = 0;
  for (size_t i = 0; i < checkPoints.size() && i < kMaxCheckPoints; ++i)
    if (CheckPoint* checkPoint = checkPoints[i].Get(); checkPoint && checkPoint->IsDirty()) mask |= 1u << i;
  return mask;
}

void CheckPointManager::FixedUpdate() {
  if (!engine::NetworkServer::active()) return;
  CheckPoint* current = currentCheckPoint();
  // A finished checkpoint stays current until another one starts, so the index doesn't fall back
  // to -1 in between.
  if (!current || current->status() == CheckPointStatus::Finished) {
    for (size_t i = 0; i < checkPoints.size() && i < kMaxCheckPoints; ++i) {
      CheckPoint* candidate = checkPoints[i].Get();
      if (candidate && candidate->UpdateCheckPointInitiationInternal()) {
        SetCurrentCheckPointIndex(static_cast<std::int8_t>(i));
        // The first to start wins, and those after it aren't polled in this step. Its own update
        // begins with the next step.
        break;
      }
    }
  } else {
    current->UpdateCheckPointInternal();
  }
  // Looked up again because the index may have just changed. This passes a checkpoint's own dirt
  // on to the manager, which is what serializes it.
  if (CheckPoint* now = currentCheckPoint(); now && now->IsDirty()) SetDirtyBit(kIndexDirtyBit);
}

// ---- remote calls

void CheckPointManager::ServerShowEmergency() {
  if (!engine::NetworkServer::active()) return;
  SendRpc(kRpcShowEmergency);
}

void CheckPointManager::ServerPlayCutscene(CheckPointCutscene& cutscene, float invulnerableDuration) {
  if (!engine::NetworkServer::active()) return;
  if (ScoreManager* scores = ScoreManager::instance()) {
    for (ScoreData* entry : scores->GetScoreDataList()) {
      PlayerProperties* props = entry->playerProps();
      if (Health* health = props ? props->gameObject()->GetComponent<Health>() : nullptr)
        health->SetInvulnerable(invulnerableDuration, true);
    }
  }
  // The id is written before SendRpc, in the packed form the handler reads; PlayCutscene uses it
  // as an index into checkPointCutscenes.
  CallArguments().WritePackedUInt32(cutscene.cutsceneID);
  SendRpc(kRpcPlayCutscene);
}

void CheckPointManager::PlayCutscene(std::uint32_t cutsceneID) {
  if (cutsceneID >= checkPointCutscenes.size()) return;
  if (CheckPointCutscene* cutscene = checkPointCutscenes[cutsceneID].Get()) cutscene->Play();
}

// ---- replication

bool CheckPointManager::OnSerialize(engine::NetworkWriter& writer, bool initialState) {
  writer.Write(currentCheckPointIndex_);
  const size_t count = std::min(checkPoints.size(), kMaxCheckPoints);
  if (initialState) {
    for (size_t i = 0; i < count; ++i) {
      CheckPoint* checkPoint = checkPoints[i].Get();
      if (checkPoint) {
        checkPoint->OnCheckPointSerialize(writer);
        checkPoint->ClearDirt();
      } else {
        // An empty entry still writes a status, since the initial read expects one for each entry
        // and would otherwise slip out of step.
        writer.Write(static_cast<std::uint8_t>(CheckPointStatus::NotStarted));
      }
    }
    return true;
  }
  const std::uint32_t mask = GetDirtyCheckPointMask();
  writer.Write(mask);
  for (size_t i = 0; i < count; ++i) {
    if (!(mask & (1u << i))) continue;
    checkPoints[i]->OnCheckPointSerialize(writer);
    checkPoints[i]->ClearDirt();
  }
  ClearAllDirtyBits();
  return true;
}

void CheckPointManager::OnDeserialize(engine::NetworkReader& reader, bool initialState) {
  // Read whole into locals first: a cut or malformed state changes nothing.
  const std::int8_t index = reader.ReadSByte();
  const size_t count = std::min(checkPoints.size(), kMaxCheckPoints);
  std::uint32_t mask = 0;
  if (initialState) {
    // Three checkpoints give (1 << 3) - 1 = 7, one bit each. The full count is handled apart
    // because shifting a 32-bit value by 32 is undefined.
    mask = count == kMaxCheckPoints ? ~0u : (1u << count) - 1;
  } else {
    mask = reader.ReadUInt32();
  }
  if (reader.Failed()) return;
  std::array<CheckPointStatus, kMaxCheckPoints> statuses{};
  for (size_t i = 0; i < kMaxCheckPoints; ++i) {
    if (!(mask & (1u << i))) continue;
    // With three checkpoints, a mask of 8 names entry 3 and fails the read before anything is
    // applied.
    if (i >= count) {
      reader.Fail("checkpoint mask names a checkpoint this scene does not have");
      return;
    }
    if (!CheckPoint::ReadStatus(reader, statuses[i])) return;
  }
  // The index is stored without a range check; currentCheckPoint() answers null for one outside
  // the list.
  currentCheckPointIndex_ = index;
  for (size_t i = 0; i < count; ++i)
    if ((mask & (1u << i)) && checkPoints[i]) checkPoints[i]->OnCheckPointDeserialize(statuses[i]);
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::CheckPointManager)

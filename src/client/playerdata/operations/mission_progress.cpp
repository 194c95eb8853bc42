#include "client/playerdata/operations/mission_progress.h"

#include <algorithm>

#include "playerdata/korvane_op_code.h"
#include "client/playerdata/operations/operation_replies.h"
#include "engine/core/debug.h"
#include "engine/core/world_local.h"

namespace Korvane {
namespace {

engine::WorldLocal<MissionManager> missionManager;
engine::WorldLocal<ClientMissionManager> clientMissionManager;

constexpr std::size_t kInfosCapacity = 16;
// A reader never believes a count larger than what the body could hold.
constexpr std::uint32_t kMaxReadCount = 1024;

void Advance(MissionState& state, const std::string& identifier) {
  if (!state.missionItem) return;
  const auto& conditions = state.missionItem->missionConditions;
  for (std::size_t i = 0; i < conditions.size(); ++i) {
    if (conditions[i] && conditions[i]->conditionType == identifier) state.HandleProgression(i);
  }
}

// Puts `state` in the list in place of an earlier state of the same mission.
void Manage(MissionStateList& list, std::shared_ptr<MissionState> state) {
  const auto same = std::find_if(list.begin(), list.end(), [&](const auto& held) {
    return held && held->missionItemID == state->missionItemID;
  });
  if (same != list.end()) list.erase(same);
  list.push_back(std::move(state));
}

}  // namespace

MissionProgressionInfo::MissionProgressionInfo(const MissionState& state)
    : missionItemID(state.missionItemID), progressions(state.unsubmittedProgressions) {
  progressions.resize(state.conditionProgressions.size(), 0);
}

void MissionProgressionInfo::Serialize(engine::NetworkWriter& writer) const {
  writer.WritePackedUInt32(missionItemID);
  writer.WritePackedUInt32(static_cast<std::uint32_t>(progressions.size()));
  for (const std::uint32_t progression : progressions) writer.WritePackedUInt32(progression);
}

MissionProgressionInfo MissionProgressionInfo::Deserialize(engine::NetworkReader& reader) {
  MissionProgressionInfo info;
  info.missionItemID = reader.ReadPackedUInt32();
  const std::uint32_t count = std::min(reader.ReadPackedUInt32(), kMaxReadCount);
  for (std::uint32_t i = 0; i < count && !reader.Failed(); ++i) info.progressions.push_back(reader.ReadPackedUInt32());
  return info;
}

MissionProgressionInfos::MissionProgressionInfos(const MissionStateList& states) {
  infos.reserve(kInfosCapacity);
  for (const auto& state : states) {
    if (state && state->HasUnsubmittedProgression()) infos.emplace_back(*state);
  }
}

void MissionProgressionInfos::Serialize(engine::NetworkWriter& writer) const {
  writer.WritePackedUInt32(static_cast<std::uint32_t>(infos.size()));
  for (const auto& info : infos) info.Serialize(writer);
}

MissionProgressionInfos MissionProgressionInfos::Deserialize(engine::NetworkReader& reader) {
  MissionProgressionInfos result;
  const std::uint32_t count = std::min(reader.ReadPackedUInt32(), kMaxReadCount);
  for (std::uint32_t i = 0; i < count && !reader.Failed(); ++i) result.infos.push_back(MissionProgressionInfo::Deserialize(reader));
  return result;
}

void PlayerMissionOperations::ProgressMission(const std::string& username, const MissionStateList& states) {
  const MissionProgressionInfos infos(states);
  if (infos.infos.empty()) return;
  engine::NetworkWriter writer;
  writer.Write(username);
  infos.Serialize(writer);
  SendToMaster(KorvaneOpCode::ProgressMission, writer.ToArray());
}

// ---- game server ----

MissionManager& MissionManager::instance() { return missionManager.Get(); }

void MissionManager::ManageMissionState(const std::string& username, std::shared_ptr<MissionState> state) {
  if (username.empty() || !state || !state->missionItem) return;
  Manage(states_[username], std::move(state));
}

void MissionManager::TryProgressMission(const std::string& username, const std::string& identifier) {
  const auto found = states_.find(username);
  if (found == states_.end()) return;
  for (const auto& state : found->second) {
    if (state) Advance(*state, identifier);
  }
}

MissionProgressionInfos MissionManager::GetMissionProgressionInfos(const std::string& username) const {
  const auto found = states_.find(username);
  return found == states_.end() ? MissionProgressionInfos() : MissionProgressionInfos(found->second);
}

void MissionManager::SubmitMissionProgressionsToMasterServer(bool spawnedProcess) {
  if (!spawnedProcess) return;
  for (const auto& [username, states] : states_) PlayerMissionOperations::ProgressMission(username, states);
}

void MissionManager::RemoveUser(const std::string& username) { states_.erase(username); }

// ---- phone ----

ClientMissionManager& ClientMissionManager::instance() { return clientMissionManager.Get(); }

void ClientMissionManager::ManageMissionState(std::shared_ptr<MissionState> state) {
  if (!state || !state->missionItem || state->missionItem->isServerAuthoritative) return;
  Manage(managed_, std::move(state));
}

void ClientMissionManager::TryProgressMission(const std::string& identifier) {
  for (const auto& state : managed_) {
    if (state) Advance(*state, identifier);
  }
}

void ClientMissionManager::SubmitMissionProgressionsToMasterServer(const std::string& signedInUsername) {
  PlayerMissionOperations::ProgressMission(signedInUsername, managed_);
}

void ClientMissionManager::OnRefreshMissionStates(const MissionStateList& states) {
  ClearManagement();
  for (const auto& state : states) {
    // Each list is the master's: counting starts again from it.
    if (state) ManageMissionState(std::make_shared<MissionState>(*state));
  }
  engine::Debug::Log("Client Mission Manager Refreshed");
}

}  // namespace Korvane

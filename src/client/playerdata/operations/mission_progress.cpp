/*
 * Counts mission events on condition states and turns the counts into reports for the master.
 * Managing a state puts it in a list that owns it and has its conditions register themselves, as
 * raw pointers, under their progression identifiers. TryProgressMission then finds those pointers
 * and advances them, and submitting packs the counted steps of the listed states into one message.
 * The two managers share the helpers below and differ in their key: player and identifier on the
 * game server, identifier alone on the phone. The list and the callbacks must change together,
 * because a pointer left behind would outlive its state.
 */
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

// Room reserved up front, not a limit: the list of infos may grow past it.
constexpr std::size_t kInfosCapacity = 16;
// A reader never believes a count larger than what the body could hold.
constexpr std::uint32_t kMaxReadCount = 1024;

// Takes the first state of the same mission out of the list, unregistered by `unregister`.
template <class Unregister>
void Replace(MissionStateList& list, const MissionState& state, Unregister unregister) {
  // The same mission means the same item object, compared by pointer; null entries are passed
  // over.
  const auto same = std::find_if(list.begin(), list.end(), [&](const auto& held) {
    return held && held->missionItem == state.missionItem;
  });
  if (same == list.end()) return;
  // Unregistering comes before the erase, which may release the last owner of the state while the
  // callbacks still point at its conditions.
  unregister(**same);
  list.erase(same);
}

// Nothing here looks for duplicates: a condition added twice under one identifier would advance by
// two per event.
void Add(MissionProgressCallbacks& callbacks, const std::string& identifier, MissionConditionState* onProgress) {
  if (onProgress) callbacks[identifier].push_back(onProgress);
}

// Takes out one registration, the first, and drops the identifier once its list is empty. A
// pointer that was never registered changes nothing.
void Remove(MissionProgressCallbacks& callbacks, const std::string& identifier, MissionConditionState* onProgress) {
  const auto found = callbacks.find(identifier);
  if (found == callbacks.end()) return;
  auto& list = found->second;
  if (const auto at = std::find(list.begin(), list.end(), onProgress); at != list.end()) list.erase(at);
  if (list.empty()) callbacks.erase(found);
}

void Run(const MissionProgressCallbacks& callbacks, const std::string& identifier) {
  const auto found = callbacks.find(identifier);
  if (found == callbacks.end()) return;
  // HandleProgression touches nothing but the condition's own counts, so the list cannot change
  // while it is being walked.
  for (MissionConditionState* condition : found->second) condition->HandleProgression();
}

}  // namespace

// Zeros are kept, because the receiver matches counts to conditions by position: conditions with
// 2, 0 and 5 new steps give the list 2, 0, 5.
MissionProgressionInfo::MissionProgressionInfo(const MissionState& state) : missionItemID(state.missionItemID()) {
  progressions.reserve(state.missionConditionStates.size());
  for (const auto& condition : state.missionConditionStates) progressions.push_back(condition->unsubmittedProgression);
}

// Item 7 with new steps 2 and 0 is written as 7, 2, 2, 0: the identifier, the number of counts,
// then the counts.
void MissionProgressionInfo::Serialize(engine::NetworkWriter& writer) const {
  writer.WritePackedUInt32(missionItemID);
  writer.WritePackedUInt32(static_cast<std::uint32_t>(progressions.size()));
  for (const std::uint32_t progression : progressions) writer.WritePackedUInt32(progression);
}

MissionProgressionInfo MissionProgressionInfo::Deserialize(engine::NetworkReader& reader) {
  MissionProgressionInfo info;
  info.missionItemID = reader.ReadPackedUInt32();
  const std::uint32_t count = std::min(reader.ReadPackedUInt32(), kMaxReadCount);
  // Stops at the first failed read, so a large count in a short body ends early. The result may
  // then be incomplete, and the caller has to ask the reader whether it failed.
  for (std::uint32_t i = 0; i < count && !reader.Failed(); ++i) info.progressions.push_back(reader.ReadPackedUInt32());
  return info;
}

MissionProgressionInfos::MissionProgressionInfos(const MissionStateList& states) {
  infos.reserve(kInfosCapacity);
  for (const auto& state : states) {
    // Missions in which nothing was counted are left out, so an idle player yields an empty list.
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

// The body is the username followed by the infos, and nothing is sent when no state has new steps.
// The counts are not reset here: after 3 steps and then 2 more, a second call reports 5. The send
// has no callback, so a report made while the connection is down is dropped without notice.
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

// The conditions register under the state's own username while the list is keyed by the argument,
// so the two must be equal for RemoveUser to clear both. The pointer is taken by value, which
// keeps the state alive even if the caller passes one that Replace is about to erase.
void MissionManager::ManageMissionState(const std::string& username, std::shared_ptr<MissionState> state) {
  if (username.empty() || !state || !state->missionItem) return;
  MissionStateList& list = usernameToMissionStatesDict_[username];
  Replace(list, *state, [](MissionState& held) { held.UnregisterChecking(); });
  list.push_back(state);
  state->RegisterChecking();
}

void MissionManager::RegisterMissionConditionStateChecking(const std::string& username, const std::string& identifier,
                                                           MissionConditionState* onProgress) {
  if (username.empty()) return;
  Add(usernameToIdentifierToOnProgressDict_[username], identifier, onProgress);
}

void MissionManager::UnregisterMissionConditionStateChecking(const std::string& username, const std::string& identifier,
                                                             MissionConditionState* onProgress) {
  // Looked up with find rather than the index operator, so unregistering never creates an entry
  // for an unknown player.
  const auto found = usernameToIdentifierToOnProgressDict_.find(username);
  if (found != usernameToIdentifierToOnProgressDict_.end()) Remove(found->second, identifier, onProgress);
}

void MissionManager::TryProgressMission(const std::string& username, const std::string& identifier) {
  const auto found = usernameToIdentifierToOnProgressDict_.find(username);
  if (found != usernameToIdentifierToOnProgressDict_.end()) Run(found->second, identifier);
}

MissionProgressionInfos MissionManager::GetMissionProgressionInfos(const std::string& username) const {
  const auto found = usernameToMissionStatesDict_.find(username);
  return found == usernameToMissionStatesDict_.end() ? MissionProgressionInfos() : MissionProgressionInfos(found->second);
}

void MissionManager::SubmitMissionProgressionsToMasterServer(bool spawnedProcess) {
  if (!spawnedProcess) return;
  for (const auto& [username, states] : usernameToMissionStatesDict_) PlayerMissionOperations::ProgressMission(username, states);
}

// Both maps have to go together: the callbacks point into the states released by the first erase.
void MissionManager::RemoveUser(const std::string& username) {
  usernameToMissionStatesDict_.erase(username);
  usernameToIdentifierToOnProgressDict_.erase(username);
}

// ---- phone ----

ClientMissionManager& ClientMissionManager::instance() { return clientMissionManager.Get(); }

// Server-authoritative missions are left out, so events reported on the phone never advance them.
void ClientMissionManager::ManageMissionState(std::shared_ptr<MissionState> state) {
  if (!state || !state->missionItem || state->missionItem->isServerAuthoritative) return;
  Replace(managedMissionStates_, *state, [](MissionState& held) { held.UnregisterNonServerAuthoritativeChecking(); });
  managedMissionStates_.push_back(state);
  state->RegisterNonServerAuthoritativeChecking();
}

void ClientMissionManager::RegisterMissionConditionStateChecking(const std::string& identifier,
                                                                 MissionConditionState* onProgress) {
  Add(identifierToOnProgressDict_, identifier, onProgress);
}

void ClientMissionManager::UnregisterMissionConditionStateChecking(const std::string& identifier,
                                                                   MissionConditionState* onProgress) {
  Remove(identifierToOnProgressDict_, identifier, onProgress);
}

void ClientMissionManager::TryProgressMission(const std::string& identifier) { Run(identifierToOnProgressDict_, identifier); }

void ClientMissionManager::SubmitMissionProgressionsToMasterServer(const std::string& signedInUsername) {
  PlayerMissionOperations::ProgressMission(signedInUsername, managedMissionStates_);
}

// The callbacks are dropped whole instead of being unregistered one by one, since no state stays
// managed.
void ClientMissionManager::ClearManagement() {
  identifierToOnProgressDict_.clear();
  managedMissionStates_.clear();
}

void ClientMissionManager::OnRefreshMissionStates(const MissionStateList& states) {
  // Clearing comes first, so the argument must not be the manager's own list, which would be empty
  // by the time it is read.
  ClearManagement();
  // A state that arrives with progression 4 becomes a new object at 4 with 0 unsubmitted steps, so
  // the next report holds just what is counted from here on. If a mission appears twice, the later
  // entry stays.
  for (const auto& state : states) {
    // Each list is the master's: counting starts again from it, on states of our own.
    if (state && state->missionItem)
      ManageMissionState(std::make_shared<MissionState>(state->username, state->missionItem, state->GetData()));
  }
  engine::Debug::Log("Client Mission Manager Refreshed");
}

}  // namespace Korvane

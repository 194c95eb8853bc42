/*
 * Holds the counting rules of a mission and its two exchange forms. Steps go through Progress,
 * which enforces the maximum; live events arrive by HandleProgression, which also notes the step
 * as unsubmitted, while stored data and reported counts call Progress directly and leave that
 * number alone. The wire form and the reports match counts to conditions by position, whereas the
 * data form matches them by condition identifier. Registration hands the managers raw pointers to
 * the condition states, so a state must be unregistered, or the manager cleared, before it is
 * destroyed.
 */
#include "client/playerdata/operations/mission_state.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "client/playerdata/operations/mission_progress.h"
#include "content/items/databases.h"
#include "engine/core/debug.h"

namespace Korvane {

// ---- a condition ----

MissionConditionState::MissionConditionState(MissionState& owner, const MissionConditionItem& item)
    : missionState(&owner), missionConditionItem(&item) {}

void MissionConditionState::Serialize(engine::NetworkWriter& writer) const { writer.WritePackedUInt32(progression); }

// Leaves the unsubmitted count alone: a count that was read is not a step taken here.
void MissionConditionState::Deserialize(engine::NetworkReader& reader) { progression = reader.ReadPackedUInt32(); }

void MissionConditionState::OnRegisterChecking() {
  MissionManager::instance().RegisterMissionConditionStateChecking(missionState->username, progressionIdentifier(), this);
}

// Looks under the username and identifier as they are now, so neither may change while the
// condition is registered.
void MissionConditionState::OnUnregisterChecking() {
  MissionManager::instance().UnregisterMissionConditionStateChecking(missionState->username, progressionIdentifier(),
                                                                     this);
}

void MissionConditionState::OnRegisterNonServerAuthoritativeChecking() {
  ClientMissionManager::instance().RegisterMissionConditionStateChecking(progressionIdentifier(), this);
}

void MissionConditionState::OnUnregisterNonServerAuthoritativeChecking() {
  ClientMissionManager::instance().UnregisterMissionConditionStateChecking(progressionIdentifier(), this);
}

// Compares with at least, not equal, because a count read from the wire may lie above the maximum.
// A maximum of 0 is fulfilled from the start.
bool MissionConditionState::IsFulfilled() const { return progression >= GetMaxProgression(); }

std::string MissionConditionState::GetProgressionText() const {
  return std::to_string(progression) + "/" + std::to_string(GetMaxProgression());
}

bool MissionConditionState::Progress() {
  if (progression >= GetMaxProgression()) return false;
  ++progression;
  return true;
}

// Events past the maximum are not reported: at 8 of 10, five events leave the count at 10 and add
// 2 unsubmitted steps.
void MissionConditionState::HandleProgression() {
  if (Progress()) ++unsubmittedProgression;
}

// The unsubmitted count is not part of the data, so a state rebuilt from it starts with none.
MissionConditionStateData MissionConditionState::GetData() const {
  return {missionConditionItem->id, progression};
}

// ---- a mission ----

MissionState::MissionState(std::string name, const MissionItem* item) : username(std::move(name)), missionItem(item) {
  // Checked before the loop below reads the conditions through the pointer.
  if (!missionItem) throw std::invalid_argument("Mission Item Not Exist");
  for (const auto& condition : missionItem->missionConditions) {
    // A condition the content could not resolve has nothing to count.
    if (condition) AddMissionConditionState(std::make_unique<MissionConditionState>(*this, *condition.get()));
  }
}

MissionState::MissionState(std::string name, const MissionItem* item, const MissionStateData& data)
    : MissionState(std::move(name), item) {
  // The delegated constructor has already made the condition states at 0, and the stored counts
  // are stepped on top. An entry of 12 against a maximum of 10 ends at 10; two entries for one
  // condition add up, so 3 and 4 give 7.
  for (const auto& stored : data.MissionConditionStateDataList) {
    for (const auto& condition : missionConditionStates) {
      if (condition->missionConditionItem->id != stored.MissionConditionItemID) continue;
      // No more steps than the maximum can take: a stored count of billions costs nothing.
      const std::uint32_t steps = std::min(stored.Progression, condition->GetMaxProgression());
      // The loop condition does the work: it calls Progress until the steps are used up or the
      // maximum is reached.
      for (std::uint32_t step = 0; step < steps && condition->Progress(); ++step) {
      }
    }
  }
}

// Duplicates are found by item pointer and dropped, so there may be fewer states than the item
// lists conditions. Reports are matched against the states, not the item's list.
void MissionState::AddMissionConditionState(std::unique_ptr<MissionConditionState> state) {
  if (!state) return;
  const bool present = std::any_of(missionConditionStates.begin(), missionConditionStates.end(), [&](const auto& held) {
    return held->missionConditionItem == state->missionConditionItem;
  });
  if (!present) missionConditionStates.push_back(std::move(state));
}

void MissionState::RegisterChecking() {
  for (const auto& condition : missionConditionStates) condition->OnRegisterChecking();
}

void MissionState::UnregisterChecking() {
  for (const auto& condition : missionConditionStates) condition->OnUnregisterChecking();
}

void MissionState::RegisterNonServerAuthoritativeChecking() {
  for (const auto& condition : missionConditionStates) condition->OnRegisterNonServerAuthoritativeChecking();
}

void MissionState::UnregisterNonServerAuthoritativeChecking() {
  for (const auto& condition : missionConditionStates) condition->OnUnregisterNonServerAuthoritativeChecking();
}

bool MissionState::IsFulfilled() const {
  return std::all_of(missionConditionStates.begin(), missionConditionStates.end(),
                     [](const auto& condition) { return condition->IsFulfilled(); });
}

bool MissionState::HasUnsubmittedProgression() const {
  return std::any_of(missionConditionStates.begin(), missionConditionStates.end(),
                     [](const auto& condition) { return condition->unsubmittedProgression != 0; });
}

void MissionState::ResetUnsubmittedPrgoressions() {
  for (const auto& condition : missionConditionStates) condition->ResetUnsubmittedPrgoression();
}

bool MissionState::ResolveProgressions(const MissionProgressionInfo& info) {
  // Counts carry no condition identifier, so a list of another length could not be matched and is
  // refused before any step is taken.
  if (info.progressions.size() != missionConditionStates.size()) return false;
  bool any = false;
  try {
    for (std::size_t i = 0; i < info.progressions.size(); ++i) {
      // Notes that a count above zero was reported, not that anything rose: a condition at 4 of 5
      // given 3 goes to 5, and one already at 5 stays there, yet both make the result true.
      any |= info.progressions[i] > 0;
      MissionConditionState& condition = *missionConditionStates[i];
      // No more steps than the maximum can take: a peer's huge count costs nothing.
      const std::uint32_t steps = std::min(info.progressions[i], condition.GetMaxProgression());
      for (std::uint32_t step = 0; step < steps && condition.Progress(); ++step) {
      }
    }
  } catch (const std::exception&) {
    // Steps applied before the exception stay, and the result reflects the counts looked at so
    // far.
    engine::Debug::LogError("Mission Progression Resolving Error");
  }
  return any;
}

std::shared_ptr<MissionState> MissionState::Deserialize(const std::string& username, engine::NetworkReader& reader) {
  try {
    const std::uint32_t id = reader.ReadPackedUInt32();
    const MissionItemDatabase* database = MissionItemDatabase::instance();
    // A missing database, an unknown identifier and an item that is not a mission all end as a
    // null item.
    const auto* item = database ? dynamic_cast<const MissionItem*>(database->GetItemByID(id)) : nullptr;
    if (!item || reader.Failed()) return nullptr;
    auto state = std::make_shared<MissionState>(username, item);
    // Reads one count per condition state the item produced, so both sides need the same
    // conditions in the same order.
    for (const auto& condition : state->missionConditionStates) condition->Deserialize(reader);
    if (reader.Failed()) return nullptr;
    return state;
  } catch (const std::exception&) {
    return nullptr;
  }
}

// The username is not written; the reader's caller supplies it to Deserialize.
void MissionState::Serialize(engine::NetworkWriter& writer) const {
  writer.WritePackedUInt32(missionItemID());
  for (const auto& condition : missionConditionStates) condition->Serialize(writer);
}

// Unlike the wire form, every count here carries its condition's identifier, so it still finds its
// condition if the content's order changes.
MissionStateData MissionState::GetData() const {
  MissionStateData data;
  data.MissionItemID = missionItemID();
  data.MissionConditionStateDataList.reserve(missionConditionStates.size());
  for (const auto& condition : missionConditionStates) data.MissionConditionStateDataList.push_back(condition->GetData());
  return data;
}

}  // namespace Korvane

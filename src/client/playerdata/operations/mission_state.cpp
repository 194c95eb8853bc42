#include "client/playerdata/operations/mission_state.h"

#include <algorithm>
#include <exception>

#include "playerdata/binary_form.h"
#include "client/playerdata/operations/mission_progress.h"
#include "content/items/databases.h"
#include "engine/core/debug.h"

namespace Korvane {

std::shared_ptr<MissionState> MissionState::Deserialize(const std::string& username, engine::NetworkReader& reader) {
  const std::uint32_t id = reader.ReadPackedUInt32();
  const MissionItemDatabase* database = MissionItemDatabase::instance();
  const auto* item = database ? dynamic_cast<const MissionItem*>(database->GetItemByID(id)) : nullptr;
  if (!item || reader.Failed()) return nullptr;
  auto state = std::make_shared<MissionState>();
  state->username = username;
  state->missionItemID = id;
  state->missionItem = item;
  state->conditionProgressions.reserve(item->missionConditions.size());
  for (std::size_t i = 0; i < item->missionConditions.size(); ++i)
    state->conditionProgressions.push_back(reader.ReadPackedUInt32());
  state->unsubmittedProgressions.assign(state->conditionProgressions.size(), 0);
  if (reader.Failed()) return nullptr;
  return state;
}

std::uint32_t MissionState::GetMaxProgression(std::size_t i) const {
  if (!missionItem || i >= missionItem->missionConditions.size()) return 0;
  const auto& condition = missionItem->missionConditions[i];
  return condition ? condition->maxProgression() : 0;
}

bool MissionState::Progress(std::size_t i) {
  if (i >= conditionProgressions.size()) return false;
  if (conditionProgressions[i] >= GetMaxProgression(i)) return false;
  ++conditionProgressions[i];
  return true;
}

bool MissionState::HandleProgression(std::size_t i) {
  if (!Progress(i)) return false;
  unsubmittedProgressions.resize(conditionProgressions.size(), 0);
  ++unsubmittedProgressions[i];
  return true;
}

std::string MissionState::GetProgressionText(std::size_t i) const {
  const std::uint32_t count = i < conditionProgressions.size() ? conditionProgressions[i] : 0;
  return std::to_string(count) + "/" + std::to_string(GetMaxProgression(i));
}

bool MissionState::ResolveProgressions(const MissionProgressionInfo& info) {
  if (info.progressions.size() != conditionProgressions.size()) return false;
  bool any = false;
  try {
    for (std::size_t i = 0; i < info.progressions.size(); ++i) {
      any |= info.progressions[i] > 0;
      // No more steps than the maximum can take: a peer's huge count costs nothing.
      const std::uint32_t steps = std::min(info.progressions[i], GetMaxProgression(i));
      for (std::uint32_t step = 0; step < steps && Progress(i); ++step) {
      }
    }
  } catch (const std::exception&) {
    engine::Debug::LogError("Mission Progression Resolving Error");
  }
  return any;
}

bool MissionState::IsFulfilled() const {
  for (std::size_t i = 0; i < conditionProgressions.size(); ++i) {
    if (conditionProgressions[i] < GetMaxProgression(i)) return false;
  }
  return true;
}

bool MissionState::HasUnsubmittedProgression() const {
  for (const std::uint32_t count : unsubmittedProgressions) {
    if (count != 0) return true;
  }
  return false;
}

void MissionState::Serialize(engine::NetworkWriter& writer) const {
  writer.WritePackedUInt32(missionItemID);
  for (const std::uint32_t progression : conditionProgressions) writer.WritePackedUInt32(progression);
}

}  // namespace Korvane

#include "client/playerdata/operations/mission_state.h"

#include "playerdata/binary_form.h"
#include "content/items/databases.h"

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
  return state;
}

void MissionState::Serialize(engine::NetworkWriter& writer) const {
  writer.WritePackedUInt32(missionItemID);
  for (const std::uint32_t progression : conditionProgressions) writer.WritePackedUInt32(progression);
}

}  // namespace Korvane

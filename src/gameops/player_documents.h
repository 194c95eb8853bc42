#pragma once
// The stored forms of the player records: documents with the records' own field names.
// Date-times are int64 UTC ticks. Master-only fields (the name's lookup key, the version,
// the transfer mark) sit beside them.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <vector>

#include "content/items/databases.h"
#include "playerdata/battle_data.h"
#include "playerdata/mission_state_data.h"
#include "playerdata/player_data.h"

namespace Korvane::GameOps {

// The player record's document, without Id, Version or the master-only fields.
nlohmann::json PlayerDataDocument(const PlayerData& record);
// Reads what PlayerDataDocument wrote; a field that is missing or of another kind keeps
// the new record's value.
PlayerData PlayerDataOfDocument(const nlohmann::json& document);

nlohmann::json BattleDataDocument(const PlayerBattleData& record);
PlayerBattleData BattleDataOfDocument(const nlohmann::json& document);

nlohmann::json BattlePassDocument(const PlayerBattlePassSeasonData& record);
PlayerBattlePassSeasonData BattlePassOfDocument(const nlohmann::json& document);

// The mission states of a mission document's "MissionStateDataList", in stored order; an
// entry or a condition entry whose identifier or count is not an unsigned number is left out.
std::vector<MissionStateData> MissionStatesOfDocument(const nlohmann::json& document);
// The mission-state list as the phone and the game server read it: the count, then each
// state of a mission the content holds (the others are left out: no reader could pass them)
// as its identifier and one count per condition of the mission, in the mission's order.
std::vector<std::uint8_t> MissionStateListBytes(const MissionItemDatabase& missions,
                                                const std::vector<MissionStateData>& states);

}  // namespace Korvane::GameOps

#pragma once
// The stored forms of the player records: documents with the records' own field names.
// Date-times are int64 UTC ticks. Master-only fields (the name's lookup key, the version,
// the transfer mark) sit beside them.

#include <nlohmann/json.hpp>

#include "playerdata/battle_data.h"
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

}  // namespace Korvane::GameOps

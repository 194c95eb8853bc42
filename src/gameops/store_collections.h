#pragma once
// The names of the game store's shared collections. Several stores write the same player
// documents (the record, its missions, battle data and pass), so the names live in one place.

namespace Korvane::GameOps::Collections {

inline constexpr const char* kPlayers = "playerData";
inline constexpr const char* kMissions = "playerMissions";
inline constexpr const char* kBattle = "playerBattleData";
inline constexpr const char* kBattlePass = "playerBattlePass";
inline constexpr const char* kRankedSeasons = "rankedSeasons";

}  // namespace Korvane::GameOps::Collections

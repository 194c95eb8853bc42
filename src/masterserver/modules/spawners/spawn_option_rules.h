#pragma once
// What a client may ask of a game server it requests. A spawner runs what its spawn task
// says, so a client never gets to name the executable or add arguments: only the keys of
// a fixed list pass, and each value must have its key's form. Scene names are checked once
// more on the spawner before they become an argument of the new process.

#include <array>
#include <cstdint>
#include <string_view>

#include "masterserver/net/hrx_dict_keys.h"
#include "masterserver/net/serialization_extensions.h"

namespace Vessik::MasterServer::SpawnOptionRules {

// The options the game's own room creations add, each a decimal text: the kind of map (PVP
// 0, PVE 1, SafeZone 2, Raid 3), the indexes of the game mode and of the map, the player
// limit (a byte) and the level of a cooperative game.
inline constexpr std::string_view MapType = "mapType";
inline constexpr std::string_view GameModeIndex = "gameModeIndex";
inline constexpr std::string_view MapIndex = "mapIndex";
inline constexpr std::string_view MaxPlayers = "maxPlayers";
inline constexpr std::string_view GameLevelId = "gameLevelId";

// The keys a client's spawn request may carry.
inline constexpr std::array<std::string_view, 12> ClientKeys = {
    Networking::HrxDictKeys::MaxPlayers, Networking::HrxDictKeys::RoomName,     Networking::HrxDictKeys::MapName,
    Networking::HrxDictKeys::SceneName,  Networking::HrxDictKeys::RoomPassword, Networking::HrxDictKeys::IsPublic,
    Networking::HrxDictKeys::Region,     MapType,                               GameModeIndex,
    MapIndex,                            MaxPlayers,                            GameLevelId,
};

// 1 to 64 characters of letters, digits and "_./-", no "..", not starting with '-' or '/'.
bool IsSafeSceneName(std::string_view name);
// At most 64 bytes without control characters.
bool IsSafeText(std::string_view text);
// Decimal digits only (no sign, no blanks) of a value from 0 to `most`.
bool IsDecimalUpTo(std::string_view text, std::uint64_t most);
// Decimal 0 to 1000.
bool IsPlayerCount(std::string_view text);

// True when every key is in ClientKeys and every value has its key's form.
bool AreClientOptionsAllowed(const Networking::StringMap& options);

}  // namespace Vessik::MasterServer::SpawnOptionRules

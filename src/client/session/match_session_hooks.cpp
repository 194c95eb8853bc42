/*
 * Gives the match code two callbacks through which it reads the signed-in player without depending
 * on the client's player data itself. Neither captures anything: both look the data up when
 * called, so a level or loadout that changed after installation shows in the next answer.
 */
#include "client/session/match_session_hooks.h"

#include "client/playerdata/player_data_manager.h"
#include "gameserver/network/korvane_network_manager.h"
#include "match/cutscene.h"
#include "match/game_manager.h"

namespace Korvane {

void InstallMatchSessionHooks() {
  GameManager::SetLocalPlayerSource([] {
    const PlayerData& data = PlayerDataManager::playerData();
    const ReadOnlyLevelingData leveling = PlayerDataManager::GetLevelingData();
    // The loadout source may be unset, so it is tested before it is called; an empty inventory
    // then takes its place, as an empty string does for a missing username.
    const auto& loadout = KorvaneNetworkManager::LocalLoadoutSource();
    return GameManager::LocalPlayer{data.Username.value_or(""),
                                    leveling.level,
                                    leveling.experience,
                                    static_cast<std::uint8_t>(data.CharacterType),
                                    static_cast<std::uint8_t>(data.Country),
                                    loadout ? loadout() : PlayerInventoryData{}};
  });
  // A cutscene's figure of the player wears the loadout its spawn request carries.
  CutsceneCharacterHandler::SetLookSource([]() -> std::optional<CutsceneCharacterHandler::LocalPlayerLook> {
    // The return type allows no look at all, but this source gives one each time, if need be with
    // an empty inventory.
    const auto& loadout = KorvaneNetworkManager::LocalLoadoutSource();
    return CutsceneCharacterHandler::LocalPlayerLook{static_cast<std::uint8_t>(PlayerDataManager::GetCharacterType()),
                                                     loadout ? loadout() : PlayerInventoryData{}};
  });
}

}  // namespace Korvane

#include "client/session/match_session_hooks.h"

#include "client/playerdata/player_data_manager.h"
#include "match/game_manager.h"

namespace Korvane {

void InstallMatchSessionHooks() {
  GameManager::SetLocalPlayerProgressSource([] {
    const ReadOnlyLevelingData leveling = PlayerDataManager::GetLevelingData();
    return GameManager::LocalPlayerProgress{leveling.level, leveling.experience};
  });
}

}  // namespace Korvane

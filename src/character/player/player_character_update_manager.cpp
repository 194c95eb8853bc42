/*
 * Hands the shared scheduler's fields on for this type and adds none.
 */
#include "character/player/player_character_update_manager.h"

namespace Korvane {

void PlayerCharacterUpdateManager::DeclareFields(engine::Fields<PlayerCharacterUpdateManager>& f) {
  UpdateManager::DeclareFields(f);
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::PlayerCharacterUpdateManager)

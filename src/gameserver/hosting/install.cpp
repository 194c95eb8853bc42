#include "gameserver/hosting/install.h"

#include "ai/soldiers/install.h"
#include "character/animation/animator_events.h"
#include "character/animation/install.h"
#include "character/player/player_input.h"
#include "combat/install.h"
#include "content/templates/spawnable_prefab_manager.h"
#include "gameserver/hosting/game_server_scene_selection.h"
#include "gameserver/hosting/safe_zone_terminator.h"
#include "gameserver/hosting/spawned_process_options.h"
#include "gameserver/hosting/spawner_behaviour.h"
#include "gameserver/hosting/unet_game_terminator.h"
#include "gameserver/network/korvane_network_manager.h"
#include "gameserver/network/qe_unet_hrx_network_manager.h"
#include "match/game_manager.h"
#include "match/game_rule.h"
#include "match/player_properties.h"
#include "match/score_manager.h"
#include "match/soldier_equipment.h"
#include "match/spawn_points.h"
#include "match/team_manager.h"
#include "safezone/install.h"

namespace Korvane::gameserver::hosting {

void RegisterTypes() {
  QeHrx::QeUnetHrxNetworkManager::StaticType();
  KorvaneNetworkManager::StaticType();
  QeHrx::UnetGameTerminator::StaticType();
  SafeZoneTerminator::StaticType();
  QeHrx::SpawnerBehaviour::StaticType();
  GameServerSceneSelection::StaticType();
  SetServerFramerate::StaticType();
  DestroyIfSpawnedProcess::StaticType();
  // What a match scene holds.
  GameManager::StaticType();
  ScoreManager::StaticType();
  TeamManager::StaticType();
  PlayerProperties::StaticType();
  PlayerSoldierEquipment::StaticType();
  GameRuleBasedSpawnPointManager::StaticType();
  RandomSpawnPointHandler::StaticType();
  PlayerInputReceiver::StaticType();
  SceneBasedSpawnablePrefabManager::StaticType();
  // The soldiers' animation behaviours, guns, equipment and health are named only in content.
  character::animation::RegisterTypes();
  combat::RegisterTypes();
  // The hub scene's parts and its rule kind, read with the modes' rules.
  safezone::RegisterTypes();
  // The computer-driven fill-ins of the player-against-player modes.
  ai::soldiers::RegisterTypes();
}

}  // namespace Korvane::gameserver::hosting

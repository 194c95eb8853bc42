/*
 * Prepares the match code for use at start-up: RegisterTypes makes the dungeon and check point
 * components known by type, and Install fills the match hooks according to the role the process
 * plays.
 */
#include "match/install.h"

#include "combat/body_part.h"
#include "content/bundles/asset_bundle_manager.h"
#include "content/templates/spawnable_prefab_manager.h"
#include "engine/content/asset_bundle.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/net/network_server.h"
#include "engine/physics/collider.h"
#include "match/check_point_document.h"
#include "match/check_point_manager.h"
#include "match/dungeon_check_points.h"
#include "match/dungeon_rule.h"
#include "match/dungeon_stage.h"
#include "match/game_manager.h"
#include "match/game_rule.h"
#include "match/game_rule_asset.h"
#include "match/scene_game_rule.h"
#include "match/soldier_wiring.h"

namespace Korvane::match {

void RegisterTypes() {
  // The returned types are dropped; the calls themselves are what counts. A new component that is
  // named only by content needs its own line here.
  DungeonStage::StaticType();
  DungeonTemplateSpawner::StaticType();
  DungeonEnemy::StaticType();
  DungeonEnemyHealth::StaticType();
  CheckPointManager::StaticType();
  DungeonCheckPoint::StaticType();
  DungeonCheckPointProcess::StaticType();
  DungeonBossCheckPointProcess::StaticType();
  DungeonBossMultiStateCheckPointProcess::StaticType();
  DungeonSurvivalCheckPointProcess::StaticType();
  DungeonCheckPointAutoStart::StaticType();
  DungeonCheckPointStartTrigger::StaticType();
}

void Install(Role role) {
  // Both roles get the soldier hooks; the role decides only whether effects are shown.
  InstallSoldierHooks(/*showsEffects=*/role == Role::Client);
  if (role == Role::Client) InstallPhoneRuleProvider();
}

}  // namespace Korvane::match

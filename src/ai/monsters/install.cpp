/*
 * Touches each content-named component type so that the registry knows it, and on a client also
 * starts the scene-load watchers that read monster content later.
 */
#include "ai/monsters/install.h"

#include "ai/ai_unit_templates.h"
#include "ai/monsters/giant_boss_commander.h"
#include "ai/monsters/giant_boss_controller.h"
#include "ai/monsters/giant_boss_health.h"
#include "ai/monsters/giant_boss_spawner.h"
#include "ai/monsters/laser_beam_controller.h"
#include "ai/monsters/regional_attack_handler.h"
#include "ai/monsters/spider_boss.h"
#include "content/templates/spawnable_prefab_manager.h"
#include "engine/anim/animator.h"
#include "engine/anim/ik.h"
#include "engine/anim/string_hash.h"
#include "engine/core/game_object.h"
#include "engine/net/network_server.h"
#include "match/arena_region.h"
#include "ai/monsters/monster_wiring.h"

namespace Korvane::ai::monsters {

// The returned types are not needed; the calls themselves count. A new component that content
// refers to by name needs its own line here.
void RegisterTypes() {
  ArenaRegionManager::StaticType();
  ArenaRegion::StaticType();
  GiantBossController::StaticType();
  GiantBossStateGroupBlender::StaticType();
  GiantBossPoseHandler::StaticType();
  GiantBossCommander::StaticType();
  GiantBossHealth::StaticType();
  GiantBossSpawner::StaticType();
  GiantBossRoarSubProcess::StaticType();
  RegionalAttackHandler::StaticType();
  RegionalAttackSMB::StaticType();
  SpiderBossController::StaticType();
  SpiderBossSkillHelper::StaticType();
  SpiderBossLaserBeamAttackSMB::StaticType();
  LaserBeamController::StaticType();
}

void Install(Role role) {
  if (role != Role::Client) return;
  // These calls only subscribe to scene loading and read no content yet. Each keeps its own flag,
  // so calling Install twice does not subscribe twice.
  InstallPhoneZombieSkills();
  InstallPhoneBossTemplates();
}

}  // namespace Korvane::ai::monsters

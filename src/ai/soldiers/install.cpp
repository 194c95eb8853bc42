/*
 * Touches the static types of the soldier, its commander, its helpers and the FakePlayer
 * components, after registering the navigation types, so that looking a class up by name does not
 * depend on other code having used it first.
 */
#include "ai/soldiers/install.h"

#include "ai/ai_generic_weapon.h"
#include "ai/ai_target_detector.h"
#include "ai/ai_unit_health.h"
#include "ai/ai_unit_update_manager.h"
#include "ai/environment_query_system.h"
#include "ai/fake_player.h"
#include "ai/line_of_sight_detector.h"
#include "ai/soldiers/soldier_actor_pusher.h"
#include "ai/soldiers/soldier_commander.h"
#include "ai/soldiers/soldier_controller.h"
#include "ai/soldiers/soldier_damage_dealing_handler.h"
#include "ai/soldiers/soldier_spawner.h"
#include "engine/nav/install.h"
#include "engine/nav/nav_surface.h"

namespace Korvane::ai::soldiers {

void RegisterTypes() {
  // They walk on their scene's baked mesh.
  engine::nav::RegisterTypes();
  // The returned types are dropped, as the calls are made for their side effect; a component added
  // to this group needs its own line here.
  AISoldierController::StaticType();
  AISoldierCommander::StaticType();
  AISoldierDamageDealingHandler::StaticType();
  AISoldierActorPusher::StaticType();
  AISoldierSpawner::StaticType();
  AITargetDetector::StaticType();
  AIUnitHealth::StaticType();
  AIGenericWeapon::StaticType();
  LineOfSightDetector::StaticType();
  AIUnitUpdateManager::StaticType();
  EnvironmentQuerySystem::StaticType();
  FakePlayerHealth::StaticType();
  FakePlayerInventory::StaticType();
  FakePlayerProperties::StaticType();
  FakePlayerEquipmentHandler::StaticType();
}

}  // namespace Korvane::ai::soldiers

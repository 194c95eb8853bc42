/*
 * Makes the combat component classes known to the type system by calling StaticType() on each,
 * after the equipment group and together with the presentation group. The results are dropped,
 * since only the calls themselves matter here.
 */
#include "combat/combat_types.h"

#include "character/animation/character_pose_handler.h"
#include "combat/grenade.h"
#include "combat/grenade_manager.h"
#include "combat/soldier_weapons.h"

#include "character/animation/ragdoll_handler.h"
#include "character/equipment/equipment_types.h"
#include "character/player/actor.h"
#include "combat/body_part.h"
#include "combat/character_generic_weapon.h"
#include "combat/detector.h"
#include "combat/health.h"
#include "combat/melee_attack.h"
#include "combat/player_health.h"
#include "combat/player_soldier.h"
#include "combat/presentation_types.h"
#include "combat/soldier_ragdoll.h"

namespace Korvane {

// Has to run before a template naming one of these classes is loaded. A new component that
// templates name needs a line here too, or a program that mentions it nowhere else could not carry
// it.
void RegisterCombatTypes() {
  RegisterEquipmentTypes();
  CharacterWeapon::StaticType();
  CharacterGenericWeapon::StaticType();
  PlayerGenericWeapon::StaticType();
  CharacterBodyPart::StaticType();
  Health::StaticType();
  CharacterHealth::StaticType();
  PlayerHealth::StaticType();
  KillHandler::StaticType();
  DamageDealingHandler::StaticType();
  PlayerDamageDealingHandler::StaticType();
  RegisterWeaponPresentationTypes();
  // The match soldier's own parts.
  Actor::StaticType();
  PlayerSoldier::StaticType();
  SoldierRagdoll::StaticType();
  RagdollHandler::StaticType();
  SoldierWeapons::StaticType();
  CharacterPoseHandler::StaticType();
  CharacterMeleeAttackHandler::StaticType();
  Detector::StaticType();
  // The match scene's grenades.
  GrenadeManager::StaticType();
  Grenade::StaticType();
}

}  // namespace Korvane

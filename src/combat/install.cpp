/*
 * Registers the component types that combat scenes use by calling StaticType() on each class. The
 * returned values are discarded, so the calls matter only for their effect. The equipment module
 * registers its own types first, then come weapons, health, effects, crosshairs, the soldier's
 * parts and the grenades. A new component class needs its own line in this list to be registered
 * by this function.
 */
#include "combat/install.h"

#include "character/animation/character_pose_handler.h"
#include "character/animation/ragdoll_handler.h"
#include "character/equipment/install.h"
#include "character/player/actor.h"
#include "character/player/camera_shake.h"
#include "character/player/cover_point_indicator.h"
#include "combat/body_part.h"
#include "combat/character_generic_weapon.h"
#include "combat/crosshair.h"
#include "combat/detector.h"
#include "combat/fire_effects.h"
#include "combat/grenade.h"
#include "combat/grenade_manager.h"
#include "combat/health.h"
#include "combat/melee_attack.h"
#include "combat/player_health.h"
#include "combat/player_soldier.h"
#include "combat/projectiles.h"
#include "combat/soldier_ragdoll.h"
#include "combat/soldier_weapons.h"
#include "combat/surface_database.h"
#include "combat/weapon_attachments.h"
#include "engine/render/particle_system.h"

namespace Korvane::combat {

void RegisterTypes() {
  character::equipment::RegisterTypes();
  CharacterWeapon::StaticType();
  CharacterGenericWeapon::StaticType();
  PlayerGenericWeapon::StaticType();
  CharacterBodyPart::StaticType();
  // Health is abstract, as teamIdentity() is pure virtual, but a static call needs no instance, so
  // it can be listed beside the classes built on it.
  Health::StaticType();
  CharacterHealth::StaticType();
  PlayerHealth::StaticType();
  KillHandler::StaticType();
  DamageDealingHandler::StaticType();
  PlayerDamageDealingHandler::StaticType();
  // An engine class among the combat ones; removing it as out of place would end its registration
  // here.
  engine::ParticleSystem::StaticType();
  WeaponAttachment::StaticType();
  WeaponScope::StaticType();
  WeaponRail::StaticType();
  WeaponMuzzle::StaticType();
  WeaponSideRail::StaticType();
  WeaponSkin::StaticType();
  FireEffect::StaticType();
  MuzzleFlash::StaticType();
  RotationFireEffect::StaticType();
  LoopSoundFireEffect::StaticType();
  GunSoundPlayer::StaticType();
  DamageDealerProjectile::StaticType();
  Projectile::StaticType();
  TerrainSurfaceDataExtension::StaticType();
  CrosshairController::StaticType();
  CrosshairManager::StaticType();
  PlayerWeaponScopeCanvas::StaticType();
  ProceduralCrosshair::StaticType();
  // CameraShake and CoverPointIndicator are declared under character/player, yet this function
  // registers them too.
  CameraShake::StaticType();
  CoverPointIndicator::StaticType();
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

}  // namespace Korvane::combat

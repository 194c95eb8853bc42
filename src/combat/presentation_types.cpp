/*
 * Calls StaticType() on one component type after another and drops the results, so the calls
 * matter for their effect on the type system alone. No component is created and no state is kept
 * here.
 */
#include "combat/presentation_types.h"

#include "character/player/camera_shake.h"
#include "character/player/cover_point_indicator.h"
#include "combat/crosshair.h"
#include "combat/fire_effects.h"
#include "combat/projectiles.h"
#include "combat/surface_database.h"
#include "combat/weapon_attachments.h"
#include "engine/render/particle_system.h"

namespace Korvane {

void RegisterWeaponPresentationTypes() {
  // The one engine type in the list; a template that names another presentation component relies
  // on that type having been touched too, here or elsewhere.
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
  CameraShake::StaticType();
  CoverPointIndicator::StaticType();
}

}  // namespace Korvane

/*
 * Implements the default reset, random spread and client tracers of a gun's motor.
 * FireFakeBulletShoot picks a direction from the muzzle, casts along it with the cached filter and
 * hands both end points to FireFakeBulletProjectile, which passes them to the world's effects.
 * Both do nothing on a peer that runs no client.
 */
#include "combat/weapon_motor.h"

#include "combat/character_weapon.h"
#include "combat/weapon_effects.h"
#include "content/items/weapons.h"
#include "engine/core/random.h"
#include "engine/core/transform.h"
#include "character/player/unit.h"

namespace Korvane {

WeaponMotor::WeaponMotor(CharacterWeapon* weapon, const AmmoItem* ammo, std::function<bool()> canShootPredicate,
                         std::function<void()> afterShot)
    : canShoot(std::move(canShootPredicate)),
      afterSuccessfulShootingAction(std::move(afterShot)),
      weapon_(weapon),
      ammo_(ammo) {}

// Both calls are virtual, so a derived motor's own magazine and bolt rules apply.
void WeaponMotor::Reset() {
  ResetCurrentClipCapacity();
  SetRequireBoltAction(false);
}

engine::Quaternion WeaponMotor::RandomInaccuracy(float inaccuracy) {
  // Separate statements fix the order of the draws; as arguments of one call their order would be
  // unspecified.
  const float x = engine::Random::Range(-inaccuracy, inaccuracy);
  const float y = engine::Random::Range(-inaccuracy, inaccuracy);
  const float z = engine::Random::Range(-inaccuracy, inaccuracy);
  return engine::Quaternion::Euler(x, y, z);
}

void WeaponMotor::FireFakeBulletProjectile(engine::Vector3 origin, engine::Vector3 hitPoint) {
  if (!Unit::RunsClient()) return;
  const WeaponItem* item = weapon_ ? weapon_->GetIdentity() : nullptr;
  if (!item || item->fakeBulletProjectile.prefabID.empty()) return;
  if (IWeaponEffects* effects = WeaponEffects()) effects->FireFakeBullet(*item, origin, hitPoint);
}

void WeaponMotor::FireFakeBulletShoot(engine::Vector3 aimTarget, float distance, float inaccuracy,
                                      float maxShootingAdjustmentAngle, int layerMask) {
  if (!Unit::RunsClient() || !weapon_) return;
  engine::Transform* muzzle = weapon_->muzzle();
  if (!muzzle) return;
  const engine::Vector3 origin = muzzle->position();
  const engine::Vector3 forward = muzzle->forward();
  // A target too far off the muzzle's direction is ignored: with a limit of 15 degrees, one 20
  // degrees off leaves the tracer along the muzzle.
  const engine::Vector3 toTarget = aimTarget - origin;
  const engine::Vector3 base =
      engine::Vector3::Angle(toTarget, forward) > maxShootingAdjustmentAngle ? forward : toTarget;
  const engine::Quaternion rotation = RandomInaccuracy(inaccuracy);
  engine::RaycastHit hit;
  const engine::Vector3 end = SelectiveRaycast(origin, rotation * base, distance, hit, layerMask,
                                               GetCachedDamageFilter())
                                  ? hit.point
                                  : origin + (rotation * forward) * distance;
  FireFakeBulletProjectile(origin, end);
}

// Built at first use. The lambda holds this motor's address, which stays right because motors
// cannot be copied, and it calls the virtual DamageFilter, so a derived rule applies.
const ColliderFilter& WeaponMotor::GetCachedDamageFilter() {
  if (!cachedDamageFilter_) cachedDamageFilter_ = [this](engine::Collider* c) { return DamageFilter(c); };
  return cachedDamageFilter_;
}

}  // namespace Korvane

/*
 * Traces one bullet of the local player's gun and draws its tracer. FireShoot works out a
 * direction from the camera, checks the short way from the body to the start point, then casts the
 * rest of the range. Both casts go through FireRaycast, which reports a damageable hit to the
 * dealer and plays the impact. A bullet stopped on the short way ends there without a tracer.
 */
#include "combat/player_generic_weapon_motor.h"

#include <algorithm>

#include "character/player/wall_probe_math.h"
#include "combat/character_weapon.h"
#include "combat/local_shot_view.h"
#include "combat/weapon_effects.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"

namespace Korvane {

using engine::Vector3;

namespace {
using WallProbeMath::Flat;
}  // namespace

void PlayerGenericWeaponMotor::FireShoot(float distance, float inaccuracy, int layerMask) {
  IDamageDealer* dealer = weapon() ? weapon()->damageDealer() : nullptr;
  if (!dealer) return;
  LocalShotView view;
  // Only the unit that owns the local view takes the camera path. A gun of another unit, or a
  // process without a local view, just draws a fake bullet.
  if (!GetLocalShotView(view) || !view.unit || dealer->networkIdentity() != view.unit) {
    FireFakeBulletShoot(dealer->GetAimTarget(), distance, inaccuracy, 30, layerMask);
    return;
  }
  const float offset = std::max(0.0f, weaponInfo().camShootOriginOffset);
  // Drawn once and reused for each direction below, so replacing the direction does not roll a
  // second spread.
  const engine::Quaternion rotation = RandomInaccuracy(inaccuracy);
  const Vector3 camForward = view.cameraForward.normalized();

  // The camera line's point nearest the soldier's eyes, at the eyes' height.
  Vector3 origin = view.cameraPosition + camForward * Vector3::Dot(view.viewPosition - view.cameraPosition, camForward);
  origin.y = view.viewPosition.y;
  Vector3 direction = rotation * (view.cameraPosition + camForward * 50 - origin).normalized();

  engine::RaycastHit hit;
  if (SelectiveRaycast(view.cameraPosition, camForward, distance, hit, layerMask, GetCachedDamageFilter()) &&
      Vector3::Dot(hit.point - view.viewPosition, Flat(view.viewForward)) > 0)
    direction = rotation * (hit.point - origin).normalized();

  const Vector3 toAim = view.aimTarget - view.viewPosition;
  // A hit very near the soldier can swing the corrected direction far off; past this many degrees
  // the line from the eyes to the aim target replaces it.
  if (Vector3::Angle(direction, toAim) > maxShootRayDeviation) direction = rotation * toAim.normalized();

  Vector3 body = view.bodyPosition;
  body.y = origin.y;

  Vector3 start = origin + direction * offset;
  if (offset > 0 && SelectiveRaycast(origin, direction, offset, hit, layerMask, GetCachedDamageFilter()))
    start = hit.point;

  // The shot must leave the body: a wall between it and the start point takes the bullet.
  const float m = (start - body).magnitude();
  const Vector3 bodyToStart = m > 0 ? (start - body) / m : direction;
  // With a range of 100 and m = 0.8, this cast covers 0.85 and the main one 99.2. The extra 0.05
  // catches a surface lying right at the start point, where the offset cast may have put it.
  if (FireRaycast(body, bodyToStart, std::min(distance, m) + 0.05f, hit, layerMask) || m >= distance) return;

  engine::Transform* muzzle = weapon()->muzzle();
  const Vector3 muzzlePosition = muzzle ? muzzle->position() : start;
  if (FireRaycast(start, direction, distance - m, hit, layerMask)) {
    const long long frame = engine::Time::frameCount();
    // Several bullets that hit within one frame share a single tracer.
    if (frame != lastFakeBulletProjectileSpawnFrame_) {
      FireFakeBulletProjectile(muzzlePosition, hit.point);
      lastFakeBulletProjectileSpawnFrame_ = frame;
    }
    return;
  }
  const Vector3 muzzleForward = muzzle ? muzzle->forward() : direction;
  const Vector3 end = distance < fakeBulletShootTransformDistanceThreshold
                          ? muzzlePosition + (rotation * muzzleForward) * distance
                          : start + direction * distance;
  FireFakeBulletProjectile(muzzlePosition, end);
}

// True means that something stopped the bullet, damageable or not, and hit then holds where.
bool PlayerGenericWeaponMotor::FireRaycast(Vector3 origin, Vector3 direction, float distance,
                                           engine::RaycastHit& hit, int layerMask) {
  if (!SelectiveRaycast(origin, direction, distance, hit, layerMask, GetCachedDamageFilter())) return false;
  IWeaponEffects* effects = WeaponEffects();
  if (IsAttackTarget(hit.collider)) {
    if (auto* damageable = hit.collider->GetComponent<IDamageable>()) {
      IDamageDealer* dealer = weapon()->damageDealer();
      IDamageReceiver* receiver = damageable->GetDamageReceiver();
      if (auto* part = hit.collider->GetComponent<IDamageableCharacterBodyPart>())
        dealer->Shoot(receiver, hit.point, part->GetBodyPart());
      else
        dealer->Shoot(receiver, hit.point);
      if (effects) effects->ShowHitMarker();
    }
  }
  if (effects) effects->BulletImpact(ammo(), hit);
  return true;
}

}  // namespace Korvane

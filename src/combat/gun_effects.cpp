/*
 * Turns the outcome of a shot into a pooled tracer, a surface impact and a kick of the shooter's
 * pose, doing without the tracer or the kick where the item names no prefab or the weapon has no
 * pose handler.
 */
#include "combat/gun_effects.h"

#include "character/animation/character_pose_handler.h"
#include "combat/character_weapon.h"
#include "combat/projectiles.h"
#include "combat/surface_database.h"
#include "content/items/weapons.h"
#include "foundation/object_pool.h"

namespace Korvane {

void GunEffects::FireFakeBullet(const WeaponItem& item, engine::Vector3 origin, engine::Vector3 hitPoint) {
  if (item.fakeBulletProjectile.prefabID.empty()) return;
  const engine::Vector3 towards = hitPoint - origin;
  // A hit point equal to the origin gives a zero vector with no direction to look along, so
  // identity stands in.
  const engine::Quaternion rotation =
      towards.sqrMagnitude() > 0 ? engine::Quaternion::LookRotation(towards) : engine::Quaternion::identity;
  engine::GameObject* made =
      ObjectPooling::PoolManager::Spawn(ObjectPooling::PoolObject{item.fakeBulletProjectile.prefabID}, origin, rotation);
  if (!made) return;
  if (auto* tracer = made->GetComponent<Projectile>()) tracer->Setup(hitPoint, item.fakeBulletProjectileInitialAdvance);
}

void GunEffects::BulletImpact(const AmmoItem* ammo, const engine::RaycastHit& hit) { Korvane::BulletImpact::Impact(ammo, hit); }

void GunEffects::AfterShot(CharacterWeapon& weapon, const RecoilControl& recoil) {
  if (CharacterPoseHandler* pose = weapon.poseHandler()) pose->AddRecoil(1, recoil);
}

}  // namespace Korvane

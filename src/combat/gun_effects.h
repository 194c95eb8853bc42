#pragma once
// The shot effects this library can show by itself: the tracer of a bullet from its pool
// towards the hit point, the impact effects of the surface it hit, and the body recoil of the
// shooter's pose (magnitude 1 after each shot, through the pose handler the gun was set up
// with). The roles that show effects install one (SetWeaponEffects); the hit marker is the
// HUD's.

#include "combat/weapon_effects.h"

namespace Korvane {

class GunEffects : public IWeaponEffects {
 public:
  void FireFakeBullet(const WeaponItem& item, engine::Vector3 origin, engine::Vector3 hitPoint) override;
  void BulletImpact(const AmmoItem* ammo, const engine::RaycastHit& hit) override;
  void AfterShot(CharacterWeapon& weapon, const RecoilControl& recoil) override;
};

}  // namespace Korvane

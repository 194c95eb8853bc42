#pragma once
// The shot effects this library can show by itself: the tracer of a bullet from its pool
// towards the hit point, and the impact effects of the surface it hit. The client installs
// one (SetWeaponEffects) and adds the hit marker and the body recoil of its own layers.

#include "combat/weapon_effects.h"

namespace Korvane {

class GunEffects : public IWeaponEffects {
 public:
  void FireFakeBullet(const WeaponItem& item, engine::Vector3 origin, engine::Vector3 hitPoint) override;
  void BulletImpact(const AmmoItem* ammo, const engine::RaycastHit& hit) override;
};

}  // namespace Korvane

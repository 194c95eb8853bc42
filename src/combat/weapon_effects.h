#pragma once
// What a shot shows and does not decide: the tracer a peer draws, the hit marker, the impact
// at the hit, the body recoil of the shooter's pose. The effect, HUD and pose code fill the
// world's slot; without it a shot shows nothing and changes nothing else.

#include "engine/math/vector3.h"
#include "engine/physics/physics.h"

namespace Korvane {

class WeaponItem;
class AmmoItem;
struct RecoilControl;
class CharacterWeapon;

class IWeaponEffects {
 public:
  virtual ~IWeaponEffects() = default;
  // A purely visual bullet of the item's fake-bullet pooled object from origin to hitPoint.
  virtual void FireFakeBullet(const WeaponItem& /*item*/, engine::Vector3 /*origin*/, engine::Vector3 /*hitPoint*/) {}
  virtual void ShowHitMarker() {}
  virtual void BulletImpact(const AmmoItem* /*ammo*/, const engine::RaycastHit& /*hit*/) {}
  // Body recoil of magnitude 1 and the gun's fire effects after a shot (clients only).
  virtual void AfterShot(CharacterWeapon& /*weapon*/, const RecoilControl& /*recoil*/) {}
};

IWeaponEffects* WeaponEffects();
void SetWeaponEffects(IWeaponEffects* effects);

}  // namespace Korvane

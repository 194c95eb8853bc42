#pragma once
// PlayerGenericWeaponMotor: the motor of a player soldier's gun. On the shooter's own process
// a bullet is traced from the third-person camera line (so it goes where the crosshair
// points) but must also leave the body without crossing a wall first; every damageable hit
// is reported to the gun's damage dealer, which asks the server. Any other peer draws a
// tracer only. Pellet and spray shots of players run the after-shot effects and trace nothing.

#include <cstdint>

#include "combat/generic_weapon_motor.h"

namespace Korvane {

class PlayerGenericWeaponMotor : public GenericWeaponMotor {
 public:
  using GenericWeaponMotor::GenericWeaponMotor;

  void FireSpray() override { WeaponMotor::FireSpray(); }
  void FireShoot(float distance, float inaccuracy, int layerMask) override;
  // A cast that reports what it hits to the dealer and plays the impact.
  bool FireRaycast(engine::Vector3 origin, engine::Vector3 direction, float distance, engine::RaycastHit& hit,
                   int layerMask);

 private:
  long long lastFakeBulletProjectileSpawnFrame_ = -1;  // no frame yet
};

}  // namespace Korvane

#pragma once
// GenericWeaponShootingHandler: turns a held trigger into shots at the gun's fire rate in its
// four fire modes. Automatic fire catches up on long steps (never past the magazine);
// semi-automatic and single fire need a release between pulls (the first pull included);
// single fire then waits for the bolt; a burst goes on after the trigger is released and
// fires what is left of the magazine when that is less than a burst.
// Rounds are used up only on the peer that owns the shooter; elsewhere the same logic runs
// with unlimited rounds so that observers see the shots.

#include <cstdint>
#include <functional>

#include "combat/weapon_motor.h"
#include "content/items/weapons.h"

namespace Korvane {

class GenericWeaponMotor;

class GenericWeaponShootingHandler : public WeaponShootingHandler {
 public:
  GenericWeaponShootingHandler(const GenericWeaponItem* weaponItem, GenericWeaponMotor* motor);
  // Without an item and a motor: rounds are unlimited, there is no bolt.
  GenericWeaponShootingHandler(std::function<void()> fireBullet, std::function<void()> firePellets,
                               std::function<void()> fireSpray, std::function<bool()> canShoot);

  GenericWeaponInfo weaponInfo{};
  WeaponRecoilInfo weaponRecoilInfo{};

  float shootInterval() const { return 60.0f / weaponInfo.fireRate; }
  bool infiniteAmmo() const;
  std::int32_t burstBulletsLeft() const { return burstBulletsLeft_; }
  bool canFireSingle() const { return canFireSingle_; }

  void UpdateWeaponInfo(std::uint32_t level, const std::vector<const WeaponAttachmentItem*>& items) override;
  bool WhileShooting(bool shooting, float deltaTime) override;
  void Reset() override;
  void FixedStep() override;
  bool IsProcessingShooting() const override { return burstBulletsLeft_ > 0; }

 private:
  std::int32_t clip() const;
  void UseRound();
  bool requireBoltAction() const;
  void SetRequireBoltAction(bool value);
  void Shot();
  void FireAuto();
  bool FireSingle();
  bool FireBurst();
  bool HandleBurstFire();

  std::function<void()> fireBulletAction_, firePelletsAction_, fireSprayAction_;
  std::function<bool()> canShoot_;
  const GenericWeaponItem* weaponItem_ = nullptr;
  GenericWeaponMotor* weaponMotor_ = nullptr;
  float accumulatedShootTime_ = 0, accumulatedBurstTime_ = 0;
  float nextShootTime_ = 0, nextShootTimeForBurst_ = 0;
  std::int32_t burstBulletsLeft_ = 0;
  bool canFireSingle_ = false;
};

}  // namespace Korvane

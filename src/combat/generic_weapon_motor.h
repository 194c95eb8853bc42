#pragma once
// GenericWeaponMotor: the motor of every firearm. It owns the gun's effective numbers
// (computed from the item, its level and attachments), the magazine, the bolt timing, the
// growth and recovery of inaccuracy and reloading from the carrier's rounds; its shooting
// handler runs the fire modes. A shot's damage falls off with the distance between shooter
// and victim, is scaled by the body part struck and, against computer-driven units in a
// cooperative level, by the difference of the gun's and the victim's levels.
// Shots pass through triggers, the shooter, teammates (a team of 0 is no team), the dead
// and damageable objects without a network identity.

#include <cstdint>

#include "combat/generic_weapon_shooting_handler.h"
#include "combat/weapon_motor.h"
#include "content/items/weapons.h"

namespace Korvane {

class GenericWeaponMotor : public WeaponMotor {
 public:
  GenericWeaponMotor(CharacterWeapon* weapon, const GenericWeaponItem* weaponItem, std::function<bool()> canShoot,
                     std::function<void()> afterSuccessfulShootingAction);

  const GenericWeaponItem* weaponItem() const { return weaponItem_; }
  GenericWeaponShootingHandler& shootingHandler() { return shootingHandler_; }
  const GenericWeaponInfo& weaponInfo() const { return shootingHandler_.weaponInfo; }
  const WeaponRecoilInfo& weaponRecoilInfo() const { return shootingHandler_.weaponRecoilInfo; }
  std::uint32_t weaponItemLevel() const { return weaponItemLevel_; }
  float weaponInaccuracy() const { return weaponInaccuracy_; }

  std::int32_t maxClipCapacity() const override { return weaponInfo().maxClipCapacity; }
  void SetRequireBoltAction(bool value) override;
  float detectionRange() const override { return weaponInfo().detectionRange; }
  float baseInaccuracy() const override;
  float inaccuracy() const override;
  void OnSetupWeapon() override;
  void UpgradeWeapon(std::uint32_t level, const std::vector<const WeaponAttachmentItem*>& items) override;
  bool WhileShooting(bool shooting, float deltaTime) override;
  bool IsProcessingShooting() const override { return shootingHandler_.IsProcessingShooting(); }
  bool CanReload() const override { return currentClipCapacity < maxClipCapacity(); }
  bool CanBoltAction() const override;
  void EmptyAmmo() override { currentClipCapacity = 0; }
  void Reload() override;
  void BoltAction() override { WeaponMotor::SetRequireBoltAction(false); }
  void ResetCurrentClipCapacity() override { currentClipCapacity = maxClipCapacity(); }
  void Reset() override;
  void FireBullet() override;
  void FireSpray() override;
  bool HasAmmoToShoot() const override { return weaponInfo().infiniteAmmo || currentClipCapacity > 0; }
  void FixedStep() override;
  float CalculateDamage(IDamageReceiver* receiver, std::uint8_t bodyPart, bool aiming, bool& isCritical) override;
  bool DamageFilter(engine::Collider* collider) override;
  bool IsAttackTarget(engine::Collider* collider) const override;
  int GetTargetLayer() const override;
  int GetEnvironmentLayer() const override;
  int GetAttackableLayer() const override { return GetTargetLayer() | GetEnvironmentLayer(); }
  float GetAttackRange() const override;
  bool GetAimAssistPoint(engine::Vector3 cameraPosition, engine::Vector3 cameraForward, int& aimLevel,
                         engine::Vector3& aimPoint) override;

  virtual void FireShoot(float /*distance*/, float /*inaccuracy*/, int /*layerMask*/) {}
  virtual void FireSprayShoot(float /*distance*/, float /*detectionRadius*/, float /*spreadAngle*/,
                              int /*targetLayer*/, int /*environmentLayer*/) {}

 private:
  const GenericWeaponItem* weaponItem_;
  GenericWeaponShootingHandler shootingHandler_;
  bool initializedWeaponInfo_ = false;
  std::uint32_t weaponItemLevel_ = 0;
  float boltActionDelayTimer_ = 0;
  float weaponInaccuracy_ = 0;
  float increasingInaccuracyTimer_ = 0;
};

}  // namespace Korvane

#pragma once
// WeaponMotor: the firing logic of one gun held by one character (magazine, bolt flag, the
// fire operations, a shot's damage, layers and range, and the tracers observers draw). Its
// weapon component owns it. The base answers every question with a safe default: a motor
// that implements nothing fires nothing, reloads nothing and deals no damage.
// WeaponShootingHandler is the base of what turns a held trigger into timed shots.

#include <cstdint>
#include <functional>
#include <vector>

#include "combat/selective_cast.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"

namespace Korvane {

class AmmoItem;
class CharacterWeapon;
class IDamageReceiver;
class WeaponAttachmentItem;

class WeaponMotor {
 public:
  // Largest angle between the local player's shot and the direction to its aim target.
  static constexpr float maxShootRayDeviation = 15;
  // Shorter fire ranges draw a missed tracer along the muzzle.
  static constexpr float fakeBulletShootTransformDistanceThreshold = 15;

  WeaponMotor(CharacterWeapon* weapon, const AmmoItem* ammo, std::function<bool()> canShoot,
              std::function<void()> afterSuccessfulShootingAction);
  virtual ~WeaponMotor() = default;
  WeaponMotor(const WeaponMotor&) = delete;
  WeaponMotor& operator=(const WeaponMotor&) = delete;

  CharacterWeapon* weapon() const { return weapon_; }
  const AmmoItem* ammo() const { return ammo_; }
  std::function<bool()> canShoot;
  std::function<void()> afterSuccessfulShootingAction;
  std::int32_t currentClipCapacity = 0;

  virtual std::int32_t maxClipCapacity() const { return 0; }
  virtual bool requireBoltAction() const { return requireBoltAction_; }
  virtual void SetRequireBoltAction(bool value) { requireBoltAction_ = value; }
  virtual float detectionRange() const { return 0; }
  virtual float baseInaccuracy() const { return 0; }
  virtual float inaccuracy() const { return 0; }
  virtual void OnSetupWeapon() {}
  virtual void UpgradeWeapon(std::uint32_t /*level*/, const std::vector<const WeaponAttachmentItem*>& /*items*/) {}
  virtual bool WhileShooting(bool /*shooting*/, float /*deltaTime*/) { return false; }
  virtual bool IsProcessingShooting() const { return false; }
  virtual bool CanReload() const { return false; }
  bool NeedBoltAction() const { return requireBoltAction(); }
  virtual bool CanBoltAction() const { return false; }
  virtual void EmptyAmmo() {}
  virtual void Reload() {}
  virtual void BoltAction() {}
  virtual void ResetCurrentClipCapacity() {}
  virtual void Reset();
  virtual void FireBullet() { AfterShot(); }
  virtual void FirePellets() { AfterShot(); }
  virtual void FireSpray() { AfterShot(); }
  virtual bool HasAmmoToShoot() const { return false; }
  // Clients only: the visual bullet of the item's fake-bullet object.
  virtual void FireFakeBulletProjectile(engine::Vector3 origin, engine::Vector3 hitPoint);
  // Clients only: the tracer of a shot this peer did not trace itself.
  virtual void FireFakeBulletShoot(engine::Vector3 aimTarget, float distance, float inaccuracy,
                                   float maxShootingAdjustmentAngle, int layerMask);
  virtual void FixedStep() {}
  virtual float CalculateDamage(IDamageReceiver* /*receiver*/, std::uint8_t /*bodyPart*/, bool /*aiming*/,
                                bool& isCritical) {
    isCritical = false;
    return 0;
  }
  // Whether the collider stops the shot (false: the shot passes through).
  virtual bool DamageFilter(engine::Collider* /*collider*/) { return true; }
  virtual bool IsAttackTarget(engine::Collider* /*collider*/) const { return false; }
  virtual int GetTargetLayer() const { return 0; }
  virtual int GetEnvironmentLayer() const { return 0; }
  virtual int GetAttackableLayer() const { return 0; }
  virtual float GetAttackRange() const { return 0; }
  virtual bool GetAimAssistPoint(engine::Vector3 /*cameraPosition*/, engine::Vector3 /*cameraForward*/, int& aimLevel,
                                 engine::Vector3& aimPoint) {
    aimLevel = -1;
    aimPoint = engine::Vector3::zero;
    return false;
  }

  // The condition every cast of this motor uses; one object for the motor's life.
  const ColliderFilter& GetCachedDamageFilter();

 protected:
  void AfterShot() {
    if (afterSuccessfulShootingAction) afterSuccessfulShootingAction();
  }
  // A rotation of three angles each drawn in [−inaccuracy, inaccuracy] degrees, x then y then z.
  static engine::Quaternion RandomInaccuracy(float inaccuracy);

 private:
  CharacterWeapon* weapon_;
  const AmmoItem* ammo_;
  bool requireBoltAction_ = false;
  ColliderFilter cachedDamageFilter_;
};

class WeaponShootingHandler {
 public:
  virtual ~WeaponShootingHandler() = default;
  virtual void UpdateWeaponInfo(std::uint32_t /*level*/, const std::vector<const WeaponAttachmentItem*>& /*items*/) {}
  virtual bool WhileShooting(bool /*shooting*/, float /*deltaTime*/) { return false; }
  virtual void Reset() {}
  virtual void FixedStep() {}
  virtual bool IsProcessingShooting() const { return false; }
};

}  // namespace Korvane

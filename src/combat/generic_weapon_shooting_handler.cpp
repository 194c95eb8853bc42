/*
 * Decides, call by call, whether a held trigger becomes a shot, and fires it through callbacks
 * into the motor. WhileShooting checks permission, ammunition and nextShootTime_, then branches by
 * fire mode. Automatic, semi-automatic and single fire end in FireAuto, while a burst is only
 * started there and goes on from FixedStep through HandleBurstFire, so FixedStep has to keep
 * running after the trigger is released. The magazine count and the bolt's state live in the
 * motor; the timers and the burst count live here.
 */
#include "combat/generic_weapon_shooting_handler.h"

#include <algorithm>

#include "combat/character_weapon.h"
#include "combat/generic_weapon_motor.h"
#include "engine/core/time.h"

namespace Korvane {

// The lambdas keep the raw motor pointer, so the motor has to outlive this handler. Its canShoot
// is looked up at each call, so it may be set later, and an unset one counts as permission.
GenericWeaponShootingHandler::GenericWeaponShootingHandler(const GenericWeaponItem* weaponItem,
                                                           GenericWeaponMotor* motor)
    : fireBulletAction_([motor] { motor->FireBullet(); }),
      firePelletsAction_([motor] { motor->FirePellets(); }),
      fireSprayAction_([motor] { motor->FireSpray(); }),
      canShoot_([motor] { return !motor->canShoot || motor->canShoot(); }),
      weaponItem_(weaponItem),
      weaponMotor_(motor) {}

GenericWeaponShootingHandler::GenericWeaponShootingHandler(std::function<void()> fireBullet,
                                                           std::function<void()> firePellets,
                                                           std::function<void()> fireSpray,
                                                           std::function<bool()> canShoot)
    : fireBulletAction_(std::move(fireBullet)),
      firePelletsAction_(std::move(firePellets)),
      fireSprayAction_(std::move(fireSpray)),
      canShoot_(std::move(canShoot)) {}

bool GenericWeaponShootingHandler::infiniteAmmo() const {
  if (!weaponMotor_ || weaponInfo.infiniteAmmo) return true;
  CharacterWeapon* weapon = weaponMotor_->weapon();
  return !weapon || !weapon->hasAuthority();
}

// The zero returned without a motor stops no shot, because callers ask infiniteAmmo() first and it
// is true then.
std::int32_t GenericWeaponShootingHandler::clip() const { return weaponMotor_ ? weaponMotor_->currentClipCapacity : 0; }
void GenericWeaponShootingHandler::UseRound() {
  if (weaponMotor_) --weaponMotor_->currentClipCapacity;
}
bool GenericWeaponShootingHandler::requireBoltAction() const {
  return weaponMotor_ && weaponMotor_->requireBoltAction();
}
void GenericWeaponShootingHandler::SetRequireBoltAction(bool value) {
  if (weaponMotor_) weaponMotor_->SetRequireBoltAction(value);
}

void GenericWeaponShootingHandler::UpdateWeaponInfo(std::uint32_t level,
                                                    const std::vector<const WeaponAttachmentItem*>& items) {
  if (!weaponItem_) return;
  // The calculation takes a pointer to a list it may change, so it gets a copy and the caller's
  // list stays as it is.
  std::vector<const WeaponAttachmentItem*> sorted = items;
  weaponItem_->CalculateGenericWeaponInfo(static_cast<std::int32_t>(level), &sorted, weaponInfo, weaponRecoilInfo);
}

bool GenericWeaponShootingHandler::WhileShooting(bool shooting, float deltaTime) {
  if (!shooting) {
    accumulatedShootTime_ = 0;
    canFireSingle_ = true;
    return false;
  }
  if (canShoot_ && !canShoot_()) {
    // Time under a refusal is not saved up, so no volley follows once shooting is allowed again.
    // canFireSingle_ stays as it was.
    accumulatedShootTime_ = 0;
    return false;
  }
  accumulatedShootTime_ += deltaTime;
  if (!infiniteAmmo() && clip() < 1) return false;
  // A pull made too early is not spent: canFireSingle_ stays set, and the shot goes off when the
  // time comes if the trigger is still held.
  if (engine::Time::time() < nextShootTime_) return true;
  switch (weaponInfo.fireMode) {
    case FireMode::Auto:
      FireAuto();
      return true;
    case FireMode::SemiAuto:
      if (!canFireSingle_) return false;
      canFireSingle_ = false;
      FireAuto();
      return true;
    case FireMode::Single:
      return FireSingle();
    case FireMode::Burst:
      return FireBurst();
  }
  return true;
}

void GenericWeaponShootingHandler::Shot() {
  switch (weaponInfo.bulletType) {
    case BulletType::Bullet:
      if (fireBulletAction_) fireBulletAction_();
      break;
    case BulletType::Pellet:
      if (firePelletsAction_) firePelletsAction_();
      break;
    case BulletType::Spray:
      if (fireSprayAction_) fireSprayAction_();
      break;
  }
}

void GenericWeaponShootingHandler::FireAuto() {
  // A rate that is not positive fires once and never catches up.
  const float interval = shootInterval();
  // At 600 rounds a minute the interval is 0.1 s. With 0.25 s accumulated, the first shot leaves
  // 0.15, enough for another; the second leaves 0.05 and ends the loop.
  do {
    Shot();
    nextShootTime_ = engine::Time::time() + interval;
    if (!infiniteAmmo()) {
      UseRound();
      if (clip() < 1) return;
    }
    accumulatedShootTime_ -= interval;
  } while (interval > 0 && accumulatedShootTime_ >= interval);
}

bool GenericWeaponShootingHandler::FireSingle() {
  if (requireBoltAction() || !canFireSingle_) return false;
  canFireSingle_ = false;
  SetRequireBoltAction(true);
  FireAuto();
  return true;
}

bool GenericWeaponShootingHandler::FireBurst() {
  if (burstBulletsLeft_ > 0) return false;
  nextShootTimeForBurst_ = 0;
  // The wait for the next burst counts from this burst's first round, not from its last.
  nextShootTime_ = engine::Time::time() + shootInterval();
  burstBulletsLeft_ = infiniteAmmo() ? weaponInfo.shotsPerBurst : std::min(clip(), weaponInfo.shotsPerBurst);
  return HandleBurstFire();
}

bool GenericWeaponShootingHandler::HandleBurstFire() {
  if (burstBulletsLeft_ <= 0 || (!infiniteAmmo() && clip() < 1)) {
    burstBulletsLeft_ = 0;
    accumulatedBurstTime_ = 0;
    return false;
  }
  const float now = engine::Time::time();
  if (nextShootTimeForBurst_ > now) return false;
  nextShootTimeForBurst_ = now + weaponInfo.burstInterval;
  const float interval = weaponInfo.burstInterval;
  while (true) {
    --burstBulletsLeft_;
    // Permission is asked again for each round, because later rounds come from FixedStep and do
    // not pass the check in WhileShooting.
    if (!canShoot_ || canShoot_()) Shot();
    if (!infiniteAmmo()) UseRound();
    if (burstBulletsLeft_ <= 0 || (!infiniteAmmo() && clip() < 1)) break;
    accumulatedBurstTime_ -= interval;
    // With an interval of 0.02 s and 0.05 s accumulated, one call fires two rounds: the first
    // leaves 0.03 and goes on, the second leaves 0.01 and stops.
    if (!(interval > 0) || accumulatedBurstTime_ < interval) break;
  }
  return true;
}

void GenericWeaponShootingHandler::FixedStep() {
  // Between bursts HandleBurstFire sets this sum back to zero, so idle time does not turn into
  // extra rounds.
  accumulatedBurstTime_ += engine::Time::fixedDeltaTime();
  HandleBurstFire();
}

void GenericWeaponShootingHandler::Reset() {
  burstBulletsLeft_ = 0;
  accumulatedShootTime_ = accumulatedBurstTime_ = 0;
  nextShootTime_ = nextShootTimeForBurst_ = 0;
}

}  // namespace Korvane

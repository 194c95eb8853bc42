/*
 * Works out how far a gun's shots stray, what they may strike and how much they hurt; the casts
 * are left to FireShoot and FireSprayShoot, which do nothing here and are there to be overridden.
 * Effective numbers live in the shooting handler and are read through weaponInfo(), so
 * UpgradeWeapon changes capacity, spread and damage together. FireBullet opens a window in which
 * FixedStep widens the spread; outside it the spread narrows again. DamageFilter decides what
 * stops a cast, and IsAttackTarget then tells a target from a wall.
 */
#include "combat/generic_weapon_motor.h"

#include <algorithm>

#include "character/equipment/inventories.h"
#include "combat/body_part.h"
#include "combat/character_weapon.h"
#include "combat/level_damage.h"
#include "combat/match_hook.h"
#include "content/items/progression.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/math/mathf.h"
#include "engine/net/network_identity.h"

namespace Korvane {

using engine::Mathf;

// The handler receives this while the motor is still being built: the fields declared after it are
// not initialized yet when its constructor runs.
GenericWeaponMotor::GenericWeaponMotor(CharacterWeapon* weapon, const GenericWeaponItem* weaponItem,
                                       std::function<bool()> canShootPredicate, std::function<void()> afterShot)
    : WeaponMotor(weapon, weaponItem ? weaponItem->ammo.get() : nullptr, std::move(canShootPredicate),
                  std::move(afterShot)),
      weaponItem_(weaponItem),
      shootingHandler_(weaponItem, this) {}

float GenericWeaponMotor::baseInaccuracy() const {
  const GenericWeaponInfo& info = weaponInfo();
  const float a = weapon() && weapon()->aiming() ? info.inaccurarcyMultiplierWhenAiming : 1.0f;
  return info.baseInaccuracy * info.inaccuracyMultiplier * a;
}

// The multipliers apply on reading and the accumulated value stays raw, so aiming takes effect in
// mid-burst. A raw 2 with multipliers 1.5 and 0.5 gives 1.5.
float GenericWeaponMotor::inaccuracy() const {
  const GenericWeaponInfo& info = weaponInfo();
  const float a = weapon() && weapon()->aiming() ? info.inaccurarcyMultiplierWhenAiming : 1.0f;
  return weaponInaccuracy_ * info.inaccuracyMultiplier * a;
}

void GenericWeaponMotor::SetRequireBoltAction(bool value) {
  WeaponMotor::SetRequireBoltAction(value);
  // Only a new demand for the bolt starts the delay; CanBoltAction stays false until it has run
  // out.
  if (value) boltActionDelayTimer_ = engine::Time::time() + weaponInfo().boltActionDelay;
}

bool GenericWeaponMotor::CanBoltAction() const {
  return requireBoltAction() && engine::Time::time() > boltActionDelayTimer_;
}

void GenericWeaponMotor::OnSetupWeapon() {
  weaponInaccuracy_ = weaponInfo().maximizeInaccuracyWhenEquip ? weaponInfo().maxInaccuracy : baseInaccuracy();
}

void GenericWeaponMotor::UpgradeWeapon(std::uint32_t level, const std::vector<const WeaponAttachmentItem*>& items) {
  weaponItemLevel_ = level;
  // The handler must be updated before the magazine is filled, since the capacity comes from its
  // numbers. Only the first call fills it; later upgrades leave the loaded rounds alone, so
  // changing attachments is no free reload.
  shootingHandler_.UpdateWeaponInfo(level, items);
  if (!initializedWeaponInfo_) {
    ResetCurrentClipCapacity();
    initializedWeaponInfo_ = true;
  }
}

bool GenericWeaponMotor::WhileShooting(bool shooting, float deltaTime) {
  return shootingHandler_.WhileShooting(shooting, deltaTime);
}

void GenericWeaponMotor::Reload() {
  // Reloading also settles a pending bolt action, even when no round is gained.
  BoltAction();
  IAmmoInventory* inventory = weapon() ? weapon()->ammoInventory() : nullptr;
  // A carrier without an ammo inventory gets a full magazine at no cost.
  if (!inventory) {
    currentClipCapacity = maxClipCapacity();
    return;
  }
  switch (weaponInfo().reloadType) {
    case ReloadType::Increment:
      // Passes a step of 1, unlike the fill below, which names no step.
      currentClipCapacity = inventory->ReloadIncrement(ammo(), currentClipCapacity, maxClipCapacity(), 1);
      break;
    case ReloadType::Fill:
      currentClipCapacity = inventory->ReloadFill(ammo(), currentClipCapacity, maxClipCapacity());
      break;
  }
}

void GenericWeaponMotor::Reset() {
  WeaponMotor::Reset();
  shootingHandler_.Reset();
}

void GenericWeaponMotor::FireBullet() {
  WeaponMotor::FireBullet();
  // Each shot renews the growth window. This shot still uses the spread reached so far, because
  // growth happens only in FixedStep.
  increasingInaccuracyTimer_ = engine::Time::time() + weaponInfo().inaccuracyIncreaseTime;
  FireShoot(weaponInfo().fireRange, inaccuracy(), GetAttackableLayer());
}

void GenericWeaponMotor::FireSpray() {
  WeaponMotor::FireSpray();
  const GenericWeaponInfo& info = weaponInfo();
  // Spread comes from the fixed spray angle; a spray neither reads the accumulated inaccuracy nor
  // renews its growth window.
  FireSprayShoot(info.fireRange, info.sprayDetectionRadius, info.spraySpreadAngle, GetTargetLayer(),
                 GetEnvironmentLayer());
}

void GenericWeaponMotor::FixedStep() {
  shootingHandler_.FixedStep();
  const GenericWeaponInfo& info = weaponInfo();
  const float step = engine::Time::fixedDeltaTime();
  // With a growth of 10 per second and a step of 0.02 s, each step inside the window adds 0.2.
  if (engine::Time::time() < increasingInaccuracyTimer_) weaponInaccuracy_ += info.inaccuracyIncreaseOverTime * step;
  else weaponInaccuracy_ -= info.inaccuracyDecreaseOverTime * step;
  // The inner max keeps the upper bound from falling below the lower one, for which std::clamp is
  // undefined.
  weaponInaccuracy_ = std::clamp(weaponInaccuracy_, info.baseInaccuracy, std::max(info.baseInaccuracy, info.maxInaccuracy));
}

// ---- damage

float GenericWeaponMotor::CalculateDamage(IDamageReceiver* receiver, std::uint8_t bodyPart, bool aiming,
                                          bool& isCritical) {
  // Set before the early returns, so the caller gets a defined value even when the damage is 0.
  isCritical = bodyPart == BodyPart::Head;
  if (!receiver || !weaponItem_) return 0;
  IDamageDealer* dealer = weapon() ? weapon()->damageDealer() : nullptr;
  engine::Transform* dealerTransform = dealer ? dealer->GetTransform() : nullptr;
  // Without a dealer transform the distance counts as 0.
  const float d = dealerTransform ? engine::Vector3::Distance(receiver->GetPosition(), dealerTransform->position()) : 0;
  const GenericWeaponInfo& info = weaponInfo();
  // For damage 40 down to 20 between 10 and 30 units, a victim at 20 is halfway and takes 30
  // before the body part multiplier.
  const float base = Mathf::Lerp(info.maxDamage, info.minDamage,
                                 Mathf::InverseLerp(info.damageDropOffStart, info.damageDropOffEnd, d));
  const float damage = base * GetDamageMultiplier(weaponItem_->damageMultiplier, bodyPart, aiming);
  // Players leave here, so neither the cooperative bonuses nor the level factor touch them.
  if (receiver->GetUnitType() == UnitType::Player) return damage;
  const GameLevel* level = CombatMatch().GetGameLevel();
  if (!level) return damage;
  const std::int32_t w = weaponItem_->GetPveLevel(static_cast<std::int32_t>(weaponItemLevel_));
  const std::int32_t r = receiver->GetDamageReceivingPveLevel();
  // The multiplier covers the whole damage, so 1 leaves it unchanged. With a bonus of 5 and a
  // multiplier of 1.2, 30 becomes 41 before the level factor.
  const float pve = weaponItem_->additionalPveDamage + damage * weaponItem_->additionalPveDamageMultiplier;
  return pve * LevelDamageFactor(*level, w, r);
}

// ---- casts

bool GenericWeaponMotor::DamageFilter(engine::Collider* collider) {
  IDamageDealer* dealer = weapon() ? weapon()->damageDealer() : nullptr;
  if (!dealer || !collider) return false;
  auto* damageable = collider->GetComponent<IDamageable>();
  // True means the cast stops here: plain scenery blocks a shot unless it is a trigger.
  if (!damageable) return !collider->isTrigger;
  IDamageReceiver* receiver = damageable->GetDamageReceiver();
  if (!receiver || receiver->IsDead()) return false;
  engine::NetworkIdentity* identity = receiver->networkIdentity();
  // The missing identity is tested first, so two null identities are never mistaken for the
  // shooter hitting itself.
  if (!identity || identity == dealer->networkIdentity()) return false;
  const std::int8_t team = receiver->GetTeamID();
  return team == 0 || team != dealer->GetTeamID();
}

bool GenericWeaponMotor::IsAttackTarget(engine::Collider* collider) const {
  // The layer number becomes a bit of the mask: layer 8 tests bit 256. Walls pass DamageFilter
  // too, so this check is what singles out targets.
  return collider && ((1 << collider->gameObject()->layer()) & GetTargetLayer()) != 0;
}

int GenericWeaponMotor::GetTargetLayer() const { return weaponItem_ ? weaponItem_->targetLayer : 0; }
int GenericWeaponMotor::GetEnvironmentLayer() const { return weaponItem_ ? weaponItem_->environmentLayer : 0; }
float GenericWeaponMotor::GetAttackRange() const { return weaponItem_ ? weaponItem_->weaponInfo.fireRange : 0; }

bool GenericWeaponMotor::GetAimAssistPoint(engine::Vector3 cameraPosition, engine::Vector3 cameraForward,
                                           int& aimLevel, engine::Vector3& aimPoint) {
  aimLevel = -1;
  aimPoint = engine::Vector3::zero;
  // Written as a negated comparison so that a NaN range is refused as well.
  const float range = GetAttackRange();
  if (!(range > 0)) return false;
  engine::RaycastHit hit;
  // The exact line of sight is tried first and reported as level 0; wider sweeps follow only if it
  // meets no target.
  if (SelectiveRaycast(cameraPosition, cameraForward, range, hit, GetAttackableLayer(), GetCachedDamageFilter()) &&
      IsAttackTarget(hit.collider)) {
    aimLevel = 0;
    aimPoint = hit.point;
    return true;
  }
  const GenericWeaponInfo& info = weaponInfo();
  if (!(info.aimDetectStep > 0)) return false;  // a radius that never grows would never end
  float radius = 0;
  // Radii grow from narrow to wide, so a target near the line wins over one further off. With a
  // step of 0.25 and a limit of 0.6, the sweeps use 0.25 as level 2 and 0.5 as level 3; reaching
  // 0.6 ends the loop.
  for (int level = 1; radius < info.aimDetectRadius; ++level) {
    // A sweep of radius 0 finds nothing; the ray above already looked along the line.
    if (radius > 0 && SelectiveSphereCast(cameraPosition, radius, cameraForward, range, hit, GetAttackableLayer(),
                                          GetCachedDamageFilter()) &&
        IsAttackTarget(hit.collider)) {
      aimLevel = level;
      // A wide sweep may touch only the edge of a target, so the collider's own position is given
      // instead of the contact point.
      aimPoint = hit.collider->transform()->position();
      return true;
    }
    radius = std::min(radius + info.aimDetectStep, info.aimDetectRadius);
  }
  return false;
}

}  // namespace Korvane

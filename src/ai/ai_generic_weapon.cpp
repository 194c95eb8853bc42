/*
 * Fires a computer-driven soldier's gun from the soldier's shoot origin. The gun itself, or
 * SetupForAISolider for a player's gun, builds an AIGenericWeaponMotor and gives it the soldier,
 * without which neither kind of shot does anything. A single shot goes through FireRaycast, which
 * reports a hit to the weapon's damage dealer, and ends in a visual projectile; a spray sweeps a
 * sphere and filters what it touched before reporting to the same dealer.
 */
#include "ai/ai_generic_weapon.h"

#include "combat/character_weapon.h"
#include "combat/damage_interfaces.h"
#include "combat/selective_cast.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/physics/rigidbody.h"

namespace Korvane {

using engine::Vector3;

// May run before or after the motor is made: an existing motor gets the soldier at once, a later
// one takes it from soldier_ in CreateGenericWeaponMotor.
void AIGenericWeapon::SetupSolider(IAIGunner* soldier) {
  soldier_ = soldier;
  if (auto* motor = dynamic_cast<AIGenericWeaponMotor*>(genericWeaponMotor())) motor->SetupSolider(soldier);
}

std::unique_ptr<GenericWeaponMotor> AIGenericWeapon::CreateGenericWeaponMotor() {
  auto motor = std::make_unique<AIGenericWeaponMotor>(this, identity, [this] { return CanShoot(); },
                                                      [this] { AfterSuccessfulShooting(); });
  motor->SetupSolider(soldier_);
  return motor;
}

void SetupForAISolider(CharacterWeaponModel* weapon, IAIGunner* soldier) {
  auto* gun = dynamic_cast<PlayerGenericWeapon*>(weapon);
  if (!gun || !soldier) return;
  // The factory keeps a bare soldier pointer and the motor's callbacks refer to the gun, so both
  // must outlive the motor.
  gun->UseMotor([soldier](CharacterGenericWeapon& g) {
    auto motor = std::make_unique<AIGenericWeaponMotor>(&g, g.identity, [&g] { return g.CanShoot(); },
                                                        [&g] { g.AfterSuccessfulShooting(); });
    motor->SetupSolider(soldier);
    return motor;
  });
}

void AIGenericWeaponMotor::FireShoot(float distance, float inaccuracy, int layerMask) {
  if (!soldier_) return;
  if (!soldier_->HasShootingAuthority()) {
    FireFakeBulletShoot(soldier_->GetShootAimTarget(), distance, inaccuracy, 30, layerMask);
    return;
  }
  const Vector3 origin = soldier_->GetShootOrigin();
  const Vector3 direction = RandomInaccuracy(inaccuracy) * (soldier_->GetShootAimTarget() - origin).normalized();
  engine::RaycastHit hit;
  // On a miss the projectile still flies the full range: a distance of 80 ends it 80 units along
  // the direction.
  const Vector3 end = FireRaycast(origin, direction, distance, hit, layerMask) ? hit.point : origin + direction * distance;
  engine::Transform* muzzle = weapon() ? weapon()->muzzle() : nullptr;
  FireFakeBulletProjectile(muzzle ? muzzle->position() : origin, end);
}

// True means that the ray stopped at something, a wall included, not that damage was dealt;
// FireShoot uses it to place the projectile's end.
bool AIGenericWeaponMotor::FireRaycast(Vector3 origin, Vector3 direction, float distance, engine::RaycastHit& hit,
                                       int layerMask) {
  if (!SelectiveRaycast(origin, direction, distance, hit, layerMask, GetCachedDamageFilter())) return false;
  if (!IsAttackTarget(hit.collider)) return true;
  IDamageDealer* dealer = weapon() ? weapon()->damageDealer() : nullptr;
  auto* damageable = hit.collider->GetComponent<IDamageable>();
  if (dealer && damageable) {
    if (auto* part = hit.collider->GetComponent<IDamageableCharacterBodyPart>())
      dealer->Shoot(damageable->GetDamageReceiver(), hit.point, part->GetBodyPart());
    else
      dealer->Shoot(damageable->GetDamageReceiver(), hit.point);
  }
  return true;
}

void AIGenericWeaponMotor::FireSprayShoot(float distance, float detectionRadius, float spreadAngle, int targetLayer,
                                          int environmentLayer) {
  if (!soldier_ || !soldier_->HasShootingAuthority()) return;
  IDamageDealer* dealer = weapon() ? weapon()->damageDealer() : nullptr;
  if (!dealer) return;
  const Vector3 origin = soldier_->GetShootOrigin();
  const Vector3 direction = (soldier_->GetShootAimTarget() - origin).normalized();
  if (!sprayRaycastHits_) {
    sprayRaycastHits_ = std::make_unique<std::vector<engine::RaycastHit>>(kSprayHits);
    sprayDamageReceivers_ = std::make_unique<std::unordered_set<IDamageReceiver*>>();
  }
  // The set is kept between shots; left uncleared, it would spare everyone the previous spray hit.
  sprayDamageReceivers_->clear();
  const int count =
      engine::Physics::SphereCastNonAlloc(origin, detectionRadius, direction, *sprayRaycastHits_, distance, targetLayer);
  IDamageReceiver* self = soldier_->GetShooterReceiver();
  const std::int8_t team = soldier_->GetShooterTeamID();
  for (int i = 0; i < count; ++i) {
    engine::Collider* collider = (*sprayRaycastHits_)[i].collider;
    if (!collider || !IsAttackTarget(collider)) continue;
    auto* damageable = collider->GetComponent<IDamageable>();
    IDamageReceiver* receiver = damageable ? damageable->GetDamageReceiver() : nullptr;
    if (!receiver || receiver == self || sprayDamageReceivers_->count(receiver)) continue;
    if (receiver->GetTeamID() != 0 && receiver->GetTeamID() == team) continue;
    engine::Rigidbody* body = collider->attachedRigidbody();
    if (!body) continue;
    // The body's position, not the contact point, serves the cone test, the environment test and
    // the reported hit.
    const Vector3 point = body->position();
    // The angle is measured from the axis, so 30 gives a cone 60 wide and leaves out a target at
    // exactly 30; 0 or less turns the test off.
    if (spreadAngle > 0 && !(Vector3::Angle(direction, point - origin) < spreadAngle)) continue;
    if (engine::Physics::Linecast(origin, point, environmentLayer)) continue;
    // Recorded only after every test, so a rejected collider does not use up its receiver's single
    // hit.
    sprayDamageReceivers_->insert(receiver);
    if (auto* part = collider->GetComponent<IDamageableCharacterBodyPart>())
      dealer->Shoot(receiver, point, part->GetBodyPart());
    else
      dealer->Shoot(receiver, point);
  }
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::AIGenericWeapon)

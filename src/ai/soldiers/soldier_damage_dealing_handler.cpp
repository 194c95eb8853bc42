/*
 * Computes a soldier's shot damage from the weapon his motor currently holds, scaled by this
 * handler's factors and passed through the base class's adjustment.
 */
#include "ai/soldiers/soldier_damage_dealing_handler.h"

#include "ai/soldiers/soldier_motor.h"
#include "combat/character_weapon.h"

namespace Korvane {

void AISoldierDamageDealingHandler::OnCreated() {
  AIDamageDealingHandler::OnCreated();
  soldierMotor_ = engine::Ref<AISoldierMotor>(GetComponent<AISoldierMotor>());
}

// The critical flag is cleared first, so it is defined even when no weapon sets it.
float AISoldierDamageDealingHandler::CalculateShootDamage(IDamageReceiver* damageReceiver, std::uint8_t bodyPart,
                                                          bool aiming, bool& isCritical) {
  isCritical = false;
  float damage = 0;
  // The motor is looked up again here if OnCreated found none; a missing motor then counts as no
  // weapon.
  if (!soldierMotor_) soldierMotor_ = engine::Ref<AISoldierMotor>(GetComponent<AISoldierMotor>());
  AISoldierMotor* motor = soldierMotor_.Get();
  if (CharacterWeapon* weapon = motor ? motor->currentWeapon() : nullptr) {
    damage = damageFactor() * shootDamageMultiplier * weapon->CalculateDamage(damageReceiver, bodyPart, aiming, isCritical);
  }
  return AdjustPveDamage(damage, damageReceiver);
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::AISoldierDamageDealingHandler)

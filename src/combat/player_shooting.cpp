/*
 * Turns a traced hit of the player into a prediction on the receiver, a shot through the damage
 * handler and feedback on screen. The two feedback slots belong to a world and may be empty, in
 * which case that feedback is skipped; neither is used where no client runs.
 */
#include "combat/player_shooting.h"

#include <cmath>

#include "character/player/player_motor.h"
#include "combat/character_weapon.h"
#include "combat/damage_dealing_handler.h"
#include "combat/health.h"
#include "engine/core/game_object.h"
#include "engine/core/world_local.h"
#include "character/player/unit.h"

namespace Korvane {
namespace {
engine::WorldLocal<IDamageDigitIndicator*> indicators;
engine::WorldLocal<std::function<void()>> hitMark;

void ShowHitMark() {
  if (!Unit::RunsClient()) return;
  if (const auto& show = hitMark.Get()) show();
}
}

void InstallPlayerShooting() {
  PlayerMotor::currentWeaponOf.Get() = [](const PlayerMotor& motor) -> IPlayerWeapon* { return CurrentWeaponOf(motor); };
}

void SetDamageDigitIndicator(IDamageDigitIndicator* indicator) { indicators.Get() = indicator; }

void SetHitMark(std::function<void()> show) { hitMark.Get() = std::move(show); }

void IndicateDamageDigit(engine::Vector3 point, int damage, bool isCritical) {
  if (!Unit::RunsClient()) return;
  if (IDamageDigitIndicator* i = indicators.Get()) i->IndicateDamageDigit(point, damage, isCritical);
}

void DealPlayerShot(IDamageDealer& dealer, DamageDealingHandler& handler, IDamageReceiver* receiver, engine::Vector3,
                    bool aiming) {
  if (!receiver) return;
  // The receiver is told before the shot is sent, so its local reaction does not wait for the
  // server.
  receiver->PredictTakeDamage(&dealer);
  handler.Shoot(receiver, BodyPart::Chest, aiming);
  ShowHitMark();
}

void DealPlayerShot(IDamageDealer& dealer, DamageDealingHandler& handler, IDamageReceiver* receiver,
                    engine::Vector3 hitPoint, std::uint8_t bodyPart, bool aiming) {
  if (!receiver) return;
  receiver->PredictTakeDamage(&dealer, bodyPart);
  handler.Shoot(receiver, bodyPart, aiming);
  ShowHitMark();
  bool isCritical = false;
  const float damage = handler.PreviewShootDamage(receiver, bodyPart, aiming, isCritical);
  // The number comes from a local preview, not from the server's answer. It is rounded up, so 12.1
  // shows as 13 and a small positive damage never shows as 0.
  IndicateDamageDigit(hitPoint, static_cast<int>(std::ceil(damage)), isCritical);
}

}  // namespace Korvane

#pragma once
// The weapons' side of the player soldier's shooting: the soldier's current gun is the one
// its equipment has mounted (installed into the player's slot), and a traced hit of
// the player becomes the receiver's prediction, the command to the server and, for a body
// part, the floating damage number.

#include <cstdint>
#include <functional>

#include "combat/damage_interfaces.h"
#include "engine/math/vector3.h"

namespace Korvane {

class DamageDealingHandler;

// Fills the player's current-weapon slot of this world. Idempotent.
void InstallPlayerShooting();

// The floating damage numbers (the HUD fills the world's slot; clients only).
class IDamageDigitIndicator {
 public:
  virtual ~IDamageDigitIndicator() = default;
  virtual void IndicateDamageDigit(engine::Vector3 point, int damage, bool isCritical) = 0;
};
void SetDamageDigitIndicator(IDamageDigitIndicator* indicator);
void IndicateDamageDigit(engine::Vector3 point, int damage, bool isCritical);

// The hit mark over the crosshair, shown for each traced hit of the player (the HUD fills
// the world's slot; clients only).
void SetHitMark(std::function<void()> show);

// A player's traced hit. Without a body part the chest is reported and no number is shown.
void DealPlayerShot(IDamageDealer& dealer, DamageDealingHandler& handler, IDamageReceiver* receiver,
                    engine::Vector3 hitPoint, bool aiming);
void DealPlayerShot(IDamageDealer& dealer, DamageDealingHandler& handler, IDamageReceiver* receiver,
                    engine::Vector3 hitPoint, std::uint8_t bodyPart, bool aiming);

}  // namespace Korvane

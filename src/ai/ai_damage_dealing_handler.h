#pragma once
// AIDamageDealingHandler: the damage dealer of computer-driven units in cooperative stages,
// on the same networked path as every dealer (DamageDealingHandler). Melee damage is the
// unit's base melee damage scaled by the melee window's multiplier and by the stage level's
// damage factor (its boss or its trash factor); every blow on a player is scaled again by
// the stage's PvE level against the player's defensive PvE level. DealDamage hands a given
// amount to a receiver directly (boss attacks), through the server like every other hit: a
// receiver that respawned since the amount was sent drops it.
//
// AIUnitDamageDealingHandler is an empty component that carries no behaviour.

#include <cstdint>
#include <optional>

#include "combat/damage_dealing_handler.h"
#include "engine/core/behaviour.h"

namespace Korvane {

class AIDamageDealingHandler : public DamageDealingHandler {
  KORVANE_DECLARE_TYPE(AIDamageDealingHandler, DamageDealingHandler, "Korvane.AIDamageDealingHandler")

 public:
  bool isBoss = false;
  float baseMeleeDamage = 80;
  float baseRegionDamage = 0;

  AIDamageDealingHandler();

  // The stage level's factor for this dealer, computed on first use and kept.
  float damageFactor();

  // Hands `damage` (before the level's factors) to the receiver: with authority through the
  // server (a client sends CmdDealDamage), without it only to a receiver this peer has
  // authority over.
  void DealDamage(IDamageReceiver* receiver, float damage);

  static void DeclareFields(engine::Fields<AIDamageDealingHandler>& f) {
    f.Field("isBoss", &AIDamageDealingHandler::isBoss)
        .Field("baseMeleeDamage", &AIDamageDealingHandler::baseMeleeDamage)
        .Field("baseRegionDamage", &AIDamageDealingHandler::baseRegionDamage);
  }

  float GetMeleeAttackDamage(IDamageReceiver* receiver, std::uint8_t meleeAttackInfoID) override;
  // The level's damage factor × the impact's multiplier × baseRegionDamage, adjusted for the
  // PvE levels; 0 without a pricing component on this object or for an unknown index.
  float GetRegionalAttackDamage(IDamageReceiver* receiver, std::uint8_t regionID) override;

 protected:
  // The blow of this dealer on a player, scaled by the stage's PvE level against the
  // player's; unchanged from a player, on a non-player, or without a stage level.
  virtual float AdjustPveDamage(float damage, IDamageReceiver* receiver);

 private:
  void InternalDealDamage(engine::NetworkIdentity* receiverIdentity, std::uint8_t lifeId, float damage);

  float damageFactor_ = 1;
  bool initializedFactors_ = false;
};

class AIUnitDamageDealingHandler final : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(AIUnitDamageDealingHandler, engine::Behaviour, "Korvane.AIUnitDamageDealingHandler")
};

}  // namespace Korvane

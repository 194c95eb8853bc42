#pragma once
// DamageDealingHandler: the networked component through which a unit deals damage. The
// unit's motor decides that a hit happened and names the receiver; the handler sends the
// server a command with the receiver and the life identifier the dealer saw. The server
// computes the damage with the dealer's own hooks and hands it to the receiver's intake; a
// command aimed at an earlier life of the receiver changes nothing.
//
// Commands come only from the dealer's owner (the layer refuses any other sender); a
// receiver, life identifier or body part that cannot exist is refused as bad input, while a
// receiver destroyed or respawned since the shot was in flight is dropped quietly.

#include <cstdint>

#include "combat/damage_interfaces.h"
#include "combat/melee_attack_info.h"
#include "engine/net/network_behaviour.h"

namespace Korvane {

class Health;

class DamageDealingHandler : public engine::NetworkBehaviour {
  KORVANE_DECLARE_TYPE(DamageDealingHandler, engine::NetworkBehaviour, "Korvane.DamageDealingHandler")

 public:
  DamageDealingHandler();

  void Shoot(IDamageReceiver* damageReceiver, std::uint8_t bodyPart, bool aiming);
  void MeleeAttack(IDamageReceiver* damageReceiver, std::uint8_t meleeAttackInfoID);
  void RegionalAttack(IDamageReceiver* damageReceiver, std::uint8_t regionID);

  // The damage this dealer's shot would deal now (the shooter's own preview of its hit).
  float PreviewShootDamage(IDamageReceiver* receiver, std::uint8_t bodyPart, bool aiming, bool& isCritical) {
    return CalculateShootDamage(receiver, bodyPart, aiming, isCritical);
  }
  float totalDamageDealed() const { return totalDamageDealed_; }
  virtual IDamageDealer* GetDamageDealer() const { return damageDealer_.Get(); }

  // Replicates nothing.
  bool OnSerialize(engine::NetworkWriter& writer, bool initialState) override;
  void OnDeserialize(engine::NetworkReader&, bool) override {}
  float GetNetworkSendInterval() const override { return 0; }

 protected:
  // Finds the references of the same object; subclasses extend it.
  virtual void OnCreated();
  virtual void OnShootDetected(IDamageReceiver* /*receiver*/, std::uint8_t /*bodyPart*/, bool /*aiming*/) {}
  virtual float CalculateShootDamage(IDamageReceiver* /*receiver*/, std::uint8_t /*bodyPart*/, bool /*aiming*/,
                                     bool& isCritical) {
    isCritical = false;
    return 0;
  }
  virtual float GetMeleeAttackDamage(IDamageReceiver* /*receiver*/, std::uint8_t /*meleeAttackInfoID*/) { return 0; }
  virtual float GetRegionalAttackDamage(IDamageReceiver* /*receiver*/, std::uint8_t /*regionID*/) { return 0; }
  virtual DamageLevel GetMeleeAttackDamageLevel(IDamageReceiver* receiver, std::uint8_t meleeAttackInfoID);

  // Server: the bookkeeping after a hit of `damage` was handed to its receiver (the total
  // dealt, the end of one's own spawn protection); every kind of hit ends with it.
  void CountDealtDamage(float damage);

  IMeleeAttackInfoManager* meleeAttackInfoManager() const { return meleeAttackInfoManager_.Get(); }
  Health* health() const { return health_.Get(); }

  void Awake() override { OnCreated(); }

 private:
  enum class Kind : std::uint8_t { Shot, Melee, Regional };
  void Route(Kind kind, IDamageReceiver* receiver, std::uint8_t argument, bool aiming);
  void HitStep(Kind kind, engine::NetworkIdentity* receiverIdentity, std::uint8_t lifeId, std::uint8_t argument,
               bool aiming);
  // A command's receiver: null, and the reader failed when the input was bad, when the hit
  // must go no further.
  engine::NetworkIdentity* ResolveCommandReceiver(std::uint32_t netId, engine::NetworkReader& r) const;

  InterfaceRef<IDamageDealer> damageDealer_;
  InterfaceRef<IMeleeAttackInfoManager> meleeAttackInfoManager_;
  engine::Ref<Health> health_;
  float totalDamageDealed_ = 0;
};

}  // namespace Korvane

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
//
// The server also judges whether a client's hit could have happened. Shots are held to a
// budget per dealer from the server's copy of the gun in hand: its fire rate (times the
// pellets of a shot, or the shots of a burst) with an allowance for commands that lag bunches
// together, never more at once than its magazine; a shot is refused when the two units stand
// farther apart on the server than the gun's `fireRange` plus a margin for latency. Blows are
// refused beyond the window's reach (its radius times the handler's multiplier, plus a
// margin) and past a rate no melee animation reaches. A refused hit changes nothing; refusals
// count toward the bad-message limit only once a dealer has piled up more of them than an
// honest client on a poor connection ever does.

#include <cstdint>

#include "combat/damage_interfaces.h"
#include "combat/melee_attack_info.h"
#include "engine/net/network_behaviour.h"

namespace Korvane {

class Health;

class DamageDealingHandler : public engine::NetworkBehaviour {
  KORVANE_DECLARE_TYPE(DamageDealingHandler, engine::NetworkBehaviour, "Korvane.DamageDealingHandler")

 public:
  // What the server lets one client claim of one kind of hit.
  struct HitLimits {
    float hitsPerSecond = 0;  // 0: no rate bound
    float burst = 1;          // hits at once after a pause
    float reach = 0;          // farthest server distance between the two units; 0: no bound
  };
  // The allowance for commands bunched by lag, in seconds of the rate.
  static constexpr float kLagAllowanceSeconds = 0.5f;
  // Room for clocks that drift apart: the rate is allowed this much faster.
  static constexpr float kRateTolerance = 1.1f;
  // Metres every reach is allowed beyond its figure (the two units move while a hit travels,
  // and a third-person camera traces from behind its soldier), and the share of a gun's range
  // on top of that.
  static constexpr float kReachMargin = 5;
  static constexpr float kRangeTolerance = 0.1f;
  // Blows a second and at once that no melee animation of the game reaches.
  static constexpr float kMaxBlowsPerSecond = 5;
  static constexpr float kMaxBlowsAtOnce = 5;
  // The units one spray may reach with one shot.
  static constexpr float kSprayHitsPerShot = 6;
  // Refused hits one dealer may pile up before further refusals count as bad input; the pile
  // shrinks by one a second.
  static constexpr float kRefusalMargin = 30;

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
  // The bounds of a client's shots (from the server's copy of the gun in hand) and blows (of
  // the window); false when nothing bounds them (a dealer without a gun deals no shot damage).
  virtual bool GetShotLimits(HitLimits& limits) const;
  virtual bool GetMeleeLimits(std::uint8_t meleeAttackInfoID, HitLimits& limits) const;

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
  // Server: whether a client's hit could have happened; a refusal past the margin fails the
  // reader.
  bool Plausible(Kind kind, IDamageReceiver& receiver, std::uint8_t argument, engine::NetworkReader& r);

  struct Budget {
    float tokens = -1;  // not started: full
    float time = 0;
  };
  Budget budgets_[2];  // shots, blows
  float refusals_ = 0;
  float refusalTime_ = 0;

  InterfaceRef<IDamageDealer> damageDealer_;
  InterfaceRef<IMeleeAttackInfoManager> meleeAttackInfoManager_;
  engine::Ref<Health> health_;
  float totalDamageDealed_ = 0;
};

}  // namespace Korvane

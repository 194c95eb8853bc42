/*
 * Carries a hit from the dealer's call to the receiver's intake and judges those that arrive from
 * clients. The three attack calls meet in Route, which either runs HitStep on this peer or sends a
 * command. On the server the command reader checks the values, finds the receiver, compares life
 * identifiers and asks Plausible before it reaches the same HitStep. Plausible takes its bounds
 * from GetShotLimits or GetMeleeLimits and keeps a budget and a pile of refusals between calls.
 * HitStep prices the hit through the virtual hooks and ends in CountDealtDamage.
 */
#include "combat/damage_dealing_handler.h"

#include <algorithm>
#include <string>

#include "combat/character_weapon.h"
#include "combat/generic_weapon_motor.h"
#include "combat/health.h"
#include "combat/match_hook.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/net/network_client.h"
#include "engine/net/network_server.h"

namespace Korvane {
namespace {
// Indexed by the numeric value of Kind, so the names must stay in the enum's order: Route casts
// the kind to pick the name it sends.
const char* CommandName(int kind) {
  static const char* const names[] = {"DamageDealingHandler.CmdShoot", "DamageDealingHandler.CmdMeleeAttack",
                                      "DamageDealingHandler.CmdRegionalAttack"};
  return names[kind];
}
}  // namespace

DamageDealingHandler::DamageDealingHandler() {
  // Every command: receiver, life identifier, then its own argument (and aiming for shots).
  auto command = [this](Kind kind) {
    // The reads mirror the writes in Route, in order and in type; a change to one side needs the
    // same change on the other.
    return [this, kind](engine::NetworkReader& r) {
      const std::uint32_t receiverId = r.ReadPackedUInt32();
      const std::uint32_t lifeId = r.ReadPackedUInt32();
      const std::uint32_t argument = r.ReadPackedUInt32();
      const bool aiming = kind == Kind::Shot ? r.ReadBoolean() : false;
      if (r.Failed()) return;
      // Checked before the cast to one byte below: 256 would otherwise narrow to 0 and could match
      // a receiver in life 0.
      if (lifeId > 255) return r.Fail("life identifier " + std::to_string(lifeId));
      if (kind == Kind::Shot && !BodyPart::IsValid(argument))
        return r.Fail("body part " + std::to_string(argument) + " does not exist");
      if (argument > 255) return r.Fail("attack identifier " + std::to_string(argument));
      // Looked up only after the range checks, so malformed values fail the reader even when the
      // receiver is already gone.
      engine::NetworkIdentity* receiver = ResolveCommandReceiver(receiverId, r);
      if (!receiver) return;
      auto* target = receiver->GetComponent<IDamageReceiver>();
      // Aimed at an earlier life: the receiver respawned while the hit was in flight.
      if (target->GetLifeId() != lifeId) return;
      // Comes after the life check, so a hit on an earlier life spends no budget and adds no
      // refusal.
      if (!Plausible(kind, *target, static_cast<std::uint8_t>(argument), r)) return;
      HitStep(kind, receiver, static_cast<std::uint8_t>(lifeId), static_cast<std::uint8_t>(argument), aiming);
    };
  };
  RegisterCommand(CommandName(0), command(Kind::Shot));
  RegisterCommand(CommandName(1), command(Kind::Melee));
  RegisterCommand(CommandName(2), command(Kind::Regional));
}

void DamageDealingHandler::OnCreated() {
  damageDealer_ = GetComponent<IDamageDealer>();
  meleeAttackInfoManager_ = GetComponent<IMeleeAttackInfoManager>();
  health_ = GetComponent<Health>();
}

bool DamageDealingHandler::OnSerialize(engine::NetworkWriter&, bool) {
  ClearAllDirtyBits();
  return false;
}

DamageLevel DamageDealingHandler::GetMeleeAttackDamageLevel(IDamageReceiver*, std::uint8_t meleeAttackInfoID) {
  IMeleeAttackInfoManager* manager = meleeAttackInfoManager();
  // Without a manager or a matching window the level falls back to Low instead of failing the hit.
  const MeleeAttackInfo* info = manager ? manager->GetMeleeAttackInfoByID(meleeAttackInfoID) : nullptr;
  return info ? info->damageLevel : DamageLevel::Low;
}

bool DamageDealingHandler::GetShotLimits(HitLimits& limits) const {
  CharacterWeapon* weapon = CurrentWeaponOf(*this);
  const auto* motor = weapon ? dynamic_cast<const GenericWeaponMotor*>(weapon->weaponMotor()) : nullptr;
  // One test covers no gun in hand, a gun without a motor and a motor of another type, since the
  // cast gives null for each. Plausible lets the shot through on false.
  if (!motor) return false;
  const GenericWeaponInfo& info = motor->weaponInfo();
  // The hits one shot may bring: every pellet, or every unit a spray reaches.
  float perShot = 1;
  if (info.bulletType == BulletType::Pellet) perShot = static_cast<float>(std::max(1, info.pelletsPerShot));
  else if (info.bulletType == BulletType::Spray) perShot = kSprayHitsPerShot;
  // The fire rate is per minute: 600 gives 10 shots a second.
  float shotsPerSecond = std::max(0.0f, info.fireRate) / 60;
  float atOnce = 1;
  // Here the fire rate counts bursts: 120 a minute with 3 shots each is 2 × 3 = 6 shots a second,
  // with at least 3 allowed at once.
  if (info.fireMode == FireMode::Burst) {
    const float burst = static_cast<float>(std::max(1, info.shotsPerBurst));
    shotsPerSecond *= burst;
    atOnce = burst;
  }
  // At 10 shots a second this gives max(1, 2, 10 × 0.5 + 1) = 6; a magazine of 4 then lowers it to
  // 4.
  atOnce = std::max({atOnce, 2.0f, shotsPerSecond * kLagAllowanceSeconds + 1});
  // Never more at once than a magazine holds.
  if (!info.infiniteAmmo && info.maxClipCapacity > 0)
    atOnce = std::min(atOnce, std::max(1.0f, static_cast<float>(info.maxClipCapacity)));
  // For single bullets at 10 shots a second the rate becomes 11, and a range of 100 gives a reach
  // of 100 × 1.1 + 5 = 115. A range of 0 leaves the distance unbounded.
  limits.hitsPerSecond = shotsPerSecond * perShot * kRateTolerance;
  limits.burst = atOnce * perShot;
  limits.reach = info.fireRange > 0 ? info.fireRange * (1 + kRangeTolerance) + kReachMargin : 0;
  // A gun that cannot fire allows no hit (a rate of zero would mean no bound).
  if (!(limits.hitsPerSecond > 0)) {
    // The tiny rate keeps the budget check running, and a burst of 0 caps the tokens at 0, below
    // the 1 a hit costs.
    limits.hitsPerSecond = 1e-6f;
    limits.burst = 0;
  }
  return true;
}

bool DamageDealingHandler::GetMeleeLimits(std::uint8_t meleeAttackInfoID, HitLimits& limits) const {
  limits.hitsPerSecond = kMaxBlowsPerSecond;
  limits.burst = kMaxBlowsAtOnce;
  IMeleeAttackInfoManager* manager = meleeAttackInfoManager();
  const MeleeAttackInfo* info = manager ? manager->GetMeleeAttackInfoByID(meleeAttackInfoID) : nullptr;
  // Reach stays 0, so Plausible skips the distance test but still charges the blow to the budget.
  if (!info) return true;  // no such window: it deals nothing either
  const MeleeAttackDetection& cone = info->meleeAttackDetection;
  // The offset's full length is added whatever its direction, so the bound holds however the
  // dealer is turned.
  limits.reach = manager->GetMeleeAttackReach(*info) + cone.originOffset.magnitude() + kReachMargin;
  return true;
}

bool DamageDealingHandler::Plausible(Kind kind, IDamageReceiver& receiver, std::uint8_t argument,
                                     engine::NetworkReader& r) {
  if (kind == Kind::Regional) return true;  // a player's handler deals no regional damage
  HitLimits limits;
  if (!(kind == Kind::Shot ? GetShotLimits(limits) : GetMeleeLimits(argument, limits))) return true;
  const char* what = kind == Kind::Shot ? "shot" : "blow";
  const char* refusal = nullptr;
  const float now = engine::Time::time();
  // Distance is judged first; a hit beyond reach takes no token from the budget.
  if (limits.reach > 0) {
    IDamageDealer* dealer = GetDamageDealer();
    engine::Transform* own = dealer ? dealer->GetTransform() : transform();
    if (own && engine::Vector3::Distance(own->position(), receiver.GetPosition()) > limits.reach)
      refusal = "beyond its reach";
  }
  if (!refusal && limits.hitsPerSecond > 0) {
    Budget& budget = budgets_[kind == Kind::Shot ? 0 : 1];
    // Tokens refill with time up to the burst, and fractions carry over: at rate 11, 0.2 seconds
    // add 2.2. Shots share one budget across guns, so switching guns brings no fresh allowance,
    // and the new gun's burst caps what was saved.
    budget.tokens = budget.tokens < 0 ? limits.burst
                                      : std::min(limits.burst, budget.tokens + (now - budget.time) * limits.hitsPerSecond);
    budget.time = now;
    if (budget.tokens >= 1) budget.tokens -= 1;
    else refusal = "faster than its weapon allows";
  }
  if (!refusal) return true;
  // The pile drains by the seconds since the last refusal, then grows by one: 10 refusals and 4
  // seconds later make 7. With a margin of 30, the 31st refusal at one moment is the first to fail
  // the reader.
  refusals_ = std::max(0.0f, refusals_ - (now - refusalTime_)) + 1;
  refusalTime_ = now;
  if (refusals_ > kRefusalMargin) r.Fail(std::string("a ") + what + " " + refusal);
  return false;
}

void DamageDealingHandler::Shoot(IDamageReceiver* receiver, std::uint8_t bodyPart, bool aiming) {
  Route(Kind::Shot, receiver, bodyPart, aiming);
}
void DamageDealingHandler::MeleeAttack(IDamageReceiver* receiver, std::uint8_t meleeAttackInfoID) {
  Route(Kind::Melee, receiver, meleeAttackInfoID, false);
}
void DamageDealingHandler::RegionalAttack(IDamageReceiver* receiver, std::uint8_t regionID) {
  Route(Kind::Regional, receiver, regionID, false);
}

void DamageDealingHandler::Route(Kind kind, IDamageReceiver* receiver, std::uint8_t argument, bool aiming) {
  if (!receiver) return;
  engine::NetworkIdentity* receiverIdentity = receiver->networkIdentity();
  // Read when the hit is made and carried along, so the server can tell whether the receiver has
  // respawned since.
  const std::uint8_t lifeId = receiver->GetLifeId();
  if (hasAuthority()) {
    // A server (host or not) runs its own hits at once; a client asks the server.
    if (isServer() || !engine::NetworkClient::active()) return HitStep(kind, receiverIdentity, lifeId, argument, aiming);
    if (!receiverIdentity) return;
    engine::NetworkWriter& args = CallArguments();
    args.WritePackedUInt32(receiverIdentity->netId());
    args.WritePackedUInt32(lifeId);
    args.WritePackedUInt32(argument);
    if (kind == Kind::Shot) args.Write(aiming);
    SendCommand(CommandName(static_cast<int>(kind)));
    return;
  }
  // A hit simulated on the victim's own peer.
  if (receiverIdentity && receiverIdentity->hasAuthority()) HitStep(kind, receiverIdentity, lifeId, argument, aiming);
}

engine::NetworkIdentity* DamageDealingHandler::ResolveCommandReceiver(std::uint32_t netId,
                                                                      engine::NetworkReader& r) const {
  engine::NetworkIdentity* identity = FindDamageCommandObject(netId, r, "receiver");
  if (!identity) return nullptr;
  // The command reader uses this component without a null check of its own and relies on this
  // test.
  if (!identity->GetComponent<IDamageReceiver>()) {
    r.Fail("object " + std::to_string(netId) + " takes no damage");
    return nullptr;
  }
  return identity;
}

void DamageDealingHandler::HitStep(Kind kind, engine::NetworkIdentity* receiverIdentity, std::uint8_t lifeId,
                                   std::uint8_t argument, bool aiming) {
  if (!receiverIdentity) return;
  auto* receiver = receiverIdentity->GetComponent<IDamageReceiver>();
  // Repeated here because hits run directly from Route never pass through the command reader's
  // check.
  if (!receiver || receiver->GetLifeId() != lifeId) return;
  IDamageDealer* dealer = GetDamageDealer();
  float damage = 0;
  switch (kind) {
    case Kind::Shot: {
      bool isCritical = false;
      damage = CalculateShootDamage(receiver, argument, aiming, isCritical);
      receiver->TakeDamage(damage, dealer, argument);
      break;
    }
    case Kind::Melee: {
      damage = GetMeleeAttackDamage(receiver, argument);
      receiver->TakeMeleeDamage(damage, GetMeleeAttackDamageLevel(receiver, argument), dealer);
      break;
    }
    case Kind::Regional:
      damage = GetRegionalAttackDamage(receiver, argument);
      receiver->TakeRegionalDamage(damage, dealer);
      break;
  }
  // Adds the damage handed over, whatever the receiver answered about accepting it.
  CountDealtDamage(damage);
}

// The total grows on whichever peer runs the hit, while spawn protection ends only on the server,
// even for a hit of 0 damage.
void DamageDealingHandler::CountDealtDamage(float damage) {
  totalDamageDealed_ += damage;
  // Attacking ends one's own spawn protection, except in player-against-player matches.
  if (isServer() && !CombatMatch().isPvp())
    if (Health* own = health()) own->CancelInvulnerable();
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::DamageDealingHandler)

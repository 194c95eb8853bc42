#include "combat/damage_dealing_handler.h"

#include <string>

#include "combat/health.h"
#include "combat/match_hook.h"
#include "engine/core/game_object.h"
#include "engine/net/network_client.h"
#include "engine/net/network_server.h"

namespace Korvane {
namespace {
const char* CommandName(int kind) {
  static const char* const names[] = {"DamageDealingHandler.CmdShoot", "DamageDealingHandler.CmdMeleeAttack",
                                      "DamageDealingHandler.CmdRegionalAttack"};
  return names[kind];
}
}  // namespace

DamageDealingHandler::DamageDealingHandler() {
  // Every command: receiver, life identifier, then its own argument (and aiming for shots).
  auto command = [this](Kind kind) {
    return [this, kind](engine::NetworkReader& r) {
      const std::uint32_t receiverId = r.ReadPackedUInt32();
      const std::uint32_t lifeId = r.ReadPackedUInt32();
      const std::uint32_t argument = r.ReadPackedUInt32();
      const bool aiming = kind == Kind::Shot ? r.ReadBoolean() : false;
      if (r.Failed()) return;
      if (lifeId > 255) return r.Fail("life identifier " + std::to_string(lifeId));
      if (kind == Kind::Shot && !BodyPart::IsValid(argument))
        return r.Fail("body part " + std::to_string(argument) + " does not exist");
      if (argument > 255) return r.Fail("attack identifier " + std::to_string(argument));
      if (engine::NetworkIdentity* receiver = ResolveCommandReceiver(receiverId, r))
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
  const MeleeAttackInfo* info = manager ? manager->GetMeleeAttackInfoByID(meleeAttackInfoID) : nullptr;
  return info ? info->damageLevel : DamageLevel::Low;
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
  CountDealtDamage(damage);
}

void DamageDealingHandler::CountDealtDamage(float damage) {
  totalDamageDealed_ += damage;
  // Attacking ends one's own spawn protection, except in player-against-player matches.
  if (isServer() && !CombatMatch().isPvp())
    if (Health* own = health()) own->CancelInvulnerable();
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::DamageDealingHandler)

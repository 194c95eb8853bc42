/*
 * Prices the blows of computer-driven units and applies the amounts handed to DealDamage. The
 * melee and regional getters return finished prices, while DealDamage takes a raw amount to
 * InternalDealDamage, directly or through the command registered in the constructor, and the
 * factors are applied there. Both ways share damageFactor(), which reads the match's level once,
 * and AdjustPveDamage, which looks the level up again for a blow on a player.
 */
#include "ai/ai_damage_dealing_handler.h"

#include <cmath>
#include <string>

#include "combat/health.h"
#include "combat/level_damage.h"
#include "combat/match_hook.h"
#include "content/items/progression.h"
#include "engine/net/network_client.h"
#include "engine/net/network_identity.h"

namespace Korvane {

AIDamageDealingHandler::AIDamageDealingHandler() {
  // Receiver, its life identifier, the amount.
  RegisterCommand("AIDamageDealingHandler.CmdDealDamage", [this](engine::NetworkReader& r) {
    // These reads must keep the order and types of the writes in DealDamage.
    const std::uint32_t receiverId = r.ReadPackedUInt32();
    const std::uint32_t lifeId = r.ReadPackedUInt32();
    const float damage = r.ReadSingle();
    if (r.Failed()) return;
    // Tested before the cast to eight bits below: 256 would turn into 0 and could pass for the
    // receiver's current life.
    if (lifeId > 255) return r.Fail("life identifier " + std::to_string(lifeId));
    // NaN compares false with 0, so the finiteness test is what stops it; 0 itself is accepted.
    if (!std::isfinite(damage) || damage < 0) return r.Fail("damage " + std::to_string(damage));
    engine::NetworkIdentity* receiver = FindDamageCommandObject(receiverId, r, "receiver");
    if (!receiver) return;
    if (!receiver->GetComponent<IDamageReceiver>()) return r.Fail("object " + std::to_string(receiverId) + " takes no damage");
    InternalDealDamage(receiver, static_cast<std::uint8_t>(lifeId), damage);
  });
}

// The first call fixes the answer, even the 1 used when there is no level, so isBoss and the level
// must be in place before it.
float AIDamageDealingHandler::damageFactor() {
  if (!initializedFactors_) {
    initializedFactors_ = true;
    const GameLevel* level = CombatMatch().GetGameLevel();
    damageFactor_ = !level ? 1 : isBoss ? level->bossDamageFactor : level->trashDamageFactor;
  }
  return damageFactor_;
}

float AIDamageDealingHandler::AdjustPveDamage(float damage, IDamageReceiver* receiver) {
  IDamageDealer* dealer = GetDamageDealer();
  // A missing dealer counts as Trash, so its blows on players are still scaled.
  const UnitType dealerType = dealer ? dealer->GetUnitType() : UnitType::Trash;
  if (dealerType == UnitType::Player || !receiver || receiver->GetUnitType() != UnitType::Player) return damage;
  const GameLevel* level = CombatMatch().GetGameLevel();
  if (!level) return damage;
  const std::int32_t d = dealerType == UnitType::Boss ? level->bossPveLevel : level->trashPveLevel;
  return damage * DefenceDamageFactor(*level, d, receiver->GetDamageReceivingPveLevel());
}

float AIDamageDealingHandler::GetMeleeAttackDamage(IDamageReceiver* receiver, std::uint8_t meleeAttackInfoID) {
  IMeleeAttackInfoManager* manager = meleeAttackInfoManager();
  const MeleeAttackInfo* info = manager ? manager->GetMeleeAttackInfoByID(meleeAttackInfoID) : nullptr;
  if (!info || !receiver) return AdjustPveDamage(0, receiver);
  IDamageDealer* dealer = GetDamageDealer();
  const bool teammate = receiver->GetTeamID() != 0 && dealer && receiver->GetTeamID() == dealer->GetTeamID();
  const float base = teammate ? info->teamDamageMultiplier : info->damageMultiplier;
  // With a multiplier of 1.5, a level factor of 2 and the default base of 80, 240 goes into the
  // PvE adjustment.
  return AdjustPveDamage(base * damageFactor() * baseMeleeDamage, receiver);
}

float AIDamageDealingHandler::GetRegionalAttackDamage(IDamageReceiver* receiver, std::uint8_t regionID) {
  const auto* pricing = GetComponent<IRegionalAttackPricing>();
  const std::optional<float> multiplier = pricing ? pricing->GetRegionalAttackDamageMultiplier(regionID) : std::nullopt;
  if (!multiplier) return 0;
  return AdjustPveDamage(damageFactor() * *multiplier * baseRegionDamage, receiver);
}

void AIDamageDealingHandler::DealDamage(IDamageReceiver* receiver, float damage) {
  if (!receiver) return;
  engine::NetworkIdentity* identity = receiver->networkIdentity();
  const std::uint8_t lifeId = receiver->GetLifeId();
  if (hasAuthority()) {
    // A server (host or not) applies it at once; an owning client asks the server.
    if (isServer() || !engine::NetworkClient::active()) return InternalDealDamage(identity, lifeId, damage);
    if (!identity) return;
    engine::NetworkWriter& args = CallArguments();
    args.WritePackedUInt32(identity->netId());
    args.WritePackedUInt32(lifeId);
    args.Write(damage);
    SendCommand("AIDamageDealingHandler.CmdDealDamage");
    return;
  }
  if (identity && identity->hasAuthority()) InternalDealDamage(identity, lifeId, damage);
}

void AIDamageDealingHandler::InternalDealDamage(engine::NetworkIdentity* identity, std::uint8_t lifeId, float damage) {
  if (!identity) return;
  auto* receiver = identity->GetComponent<IDamageReceiver>();
  // Meant for an earlier life of the receiver: dropped.
  if (!receiver || receiver->GetLifeId() != lifeId) return;
  // DealDamage leaves the amount raw, so the factors count once whether or not a command was sent:
  // 100 with a level factor of 1.5 and a PvE factor of 0.5 deals 75. That priced figure is also
  // what CountDealtDamage receives.
  const float dealt = damageFactor() * AdjustPveDamage(damage, receiver);
  receiver->TakeDamage(dealt, GetDamageDealer());
  CountDealtDamage(dealt);
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::AIDamageDealingHandler)
KORVANE_DEFINE_TYPE(Korvane::AIUnitDamageDealingHandler)

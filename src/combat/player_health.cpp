/*
 * Handles what happens to a player soldier when it is hurt, killed or brought back, and works out
 * the damage it deals. Match rules are asked of CombatMatch at each call rather than kept here.
 * Death and respawn run the base class first and are then passed on as events, which the soldier's
 * motor subscribes to. lastTakeDamageTime_ links the damage path to recovery: a hit on the server
 * sets it, and FixedStep waits on it.
 */
#include "combat/player_health.h"

#include <cmath>
#include <cstdlib>

#include "combat/character_weapon.h"
#include "combat/level_damage.h"
#include "combat/match_hook.h"
#include "content/items/progression.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/world_local.h"
#include "engine/math/mathf.h"
#include "engine/net/network_client.h"
#include "engine/net/network_identity.h"

namespace Korvane {
namespace {
// One slot per world, holding a pointer that this code does not own; whoever sets it must reset it
// to null before the feedback object goes away.
engine::WorldLocal<IPlayerHitFeedback*> hitFeedback;
}  // namespace

IPlayerHitFeedback* PlayerHitFeedback() { return hitFeedback.Get(); }
void SetPlayerHitFeedback(IPlayerHitFeedback* feedback) { hitFeedback.Get() = feedback; }

// A null dealer counts as a non-player. By the header's formula, armour 200 then gives 1 - 200 /
// 400 = 0.5, while armour 300 against a player gives 0.5 * 0.6 + 0.1 = 0.4.
float CalculateDamageMultiplier(std::int32_t armour, const IDamageDealer* dealer) {
  return CalculateDamageMultiplier(armour, dealer && dealer->IsPlayer());
}

// ---- PlayerHealth

void PlayerHealth::Initialization() {
  CharacterHealth::Initialization();
  receiver_ = GetComponent<IDamageReceiver>();
  attributes_ = engine::Ref<CharacterAttributesHandler>(GetComponent<CharacterAttributesHandler>());
}

float PlayerHealth::GetInvulnerableDurationAfterRespawn() const {
  return CombatMatch().GetInvulnerableDurationAfterRespawn(netIdentity());
}

float PlayerHealth::GetDamageTakingMultiplier(IDamageDealer* dealer) const {
  const CharacterAttributesHandler* attributes = attributes_.Get();
  return CalculateDamageMultiplier(attributes ? attributes->characterAttributes().armor : 0, dealer);
}

std::uint32_t PlayerHealth::GetDeathCount() const { return CombatMatch().GetDeathCount(netIdentity()); }

// isPaidRespawn is written on each path, so the caller can read it after a refusal too.
bool PlayerHealth::IsAllowedToRespawn(bool& isPaidRespawn) {
  isPaidRespawn = false;
  if (!canRespawn) return false;
  return CombatMatch().IsAllowedToRespawn(netIdentity(), isPaidRespawn);
}

// One request runs at a time: a second call while the first is pending gets false at once. The
// flag is cleared through a Ref because the soldier may be destroyed before the answer comes; the
// callback is still called then.
void PlayerHealth::ServerRequestPaidRespawn(std::function<void(bool)> callback) {
  if (requestingPaidRespawn_) return callback(false);
  requestingPaidRespawn_ = true;
  engine::Ref<PlayerHealth> self(this);
  CombatMatch().ServerRequestPaidRespawn(netIdentity(), [self, callback = std::move(callback)](bool success) {
    if (PlayerHealth* health = self.Get()) health->requestingPaidRespawn_ = false;
    callback(success);
  });
}

void PlayerHealth::FixedStep() {
  CharacterHealth::FixedStep();
  // Zero health means dead, and recovery must not bring a dead soldier back; only a respawn does.
  if (!isServer() || health() == 0) return;
  float delay = 0;
  float rate = 0;
  if (!CombatMatch().GetHealthRecovery(delay, rate)) return;
  if (engine::Time::time() <= lastTakeDamageTime_ + delay || health() >= GetMaxHealth()) return;
  // At least one point a step; the last step may end above the maximum by less than a gain.
  const float gain = std::max(1.0f, rate * engine::Time::fixedDeltaTime());
  // The cast drops the fraction. At a step of 0.02 s, a rate of 120 gives 2.4 and so 2 points,
  // while a rate of 20 gives 0.4, which is raised to 1. The cap keeps the value within what the
  // integer can hold.
  SetHealth(health() + static_cast<std::uint32_t>(std::min(gain, 1e9f)));
}

void PlayerHealth::Die(engine::NetworkIdentity* killer, const KillInfo& info, std::uint32_t deathCount) {
  CharacterHealth::Die(killer, info, deathCount);
  IDamageDealer* dealer = killer ? killer->GetComponent<IDamageDealer>() : nullptr;
  onPlayerDie.Invoke(dealer, info, deathCount);
}

void PlayerHealth::ResponseRespawn(const engine::Vector3& position, const engine::Quaternion& rotation) {
  CharacterHealth::ResponseRespawn(position, rotation);
  if (!hasAuthority()) return;
  if (IPlayerHitFeedback* feedback = PlayerHitFeedback()) feedback->RemoveDamageDirections();
  onPlayerResponseRespawn.Invoke(position, rotation);
}

void PlayerHealth::OnRespawn() {
  // Zero forgets the last hit of the previous life, so the recovery delay no longer counts from
  // it.
  lastTakeDamageTime_ = 0;
  ++totalRespawnCount_;
}

void PlayerHealth::OnServerTakeDamage(IDamageDealer* dealer, std::uint32_t damage) {
  CharacterHealth::OnServerTakeDamage(dealer, damage);
  if (isServer()) lastTakeDamageTime_ = engine::Time::time();
}

void PlayerHealth::OnTakeDamage(IDamageDealer* dealer) {
  CharacterHealth::OnTakeDamage(dealer);
  IPlayerHitFeedback* feedback = PlayerHitFeedback();
  if (!engine::NetworkClient::active() || !feedback) return;
  // The direction is shown for each hit, ahead of the cooldown check, which limits only the
  // sounds.
  if (dealer) feedback->ShowDamageDirection(dealer->GetTransform());
  const float now = engine::Time::time();
  if (now <= takeDamageSoundCooldownTime_) return;
  const WeaponItem* weapon = dealer ? dealer->GetCurrentWeaponItem() : nullptr;
  if (weapon && weapon->playTakeDamageSound && weapon->takeDamageSound.id >= 0)
    feedback->PlaySound2D(weapon->takeDamageSound.id);
  if (takeShootDamageSound >= 0) feedback->PlaySound2D(takeShootDamageSound);
  // Hits within the next 0.15 s, at the default cooldown, stay silent, so rapid fire does not
  // stack sounds.
  takeDamageSoundCooldownTime_ = now + takeDamageSoundCooldown;
}

void PlayerHealth::OnTakeMeleeDamage(IDamageDealer* dealer, DamageLevel level) {
  CharacterHealth::OnTakeMeleeDamage(dealer, level);
  IPlayerHitFeedback* feedback = PlayerHitFeedback();
  if (!engine::NetworkClient::active() || !feedback || !hasAuthority()) return;
  if (dealer) feedback->ShowDamageDirection(dealer->GetTransform());
  if (takeMeleeDamageSound >= 0) feedback->PlaySound2D(takeMeleeDamageSound);
  switch (level) {
    case DamageLevel::Low: feedback->ShakeCamera(1, lowMeleeShake); break;
    case DamageLevel::Medium: feedback->ShakeCamera(1, mediumMeleeShake); break;
    case DamageLevel::High: feedback->ShakeCamera(1, highMeleeShake); break;
  }
}

// ---- PlayerDamageDealingHandler

PlayerDamageDealingHandler::PlayerDamageDealingHandler() {
  // The name must match the one RecordReload sends. The command carries no arguments, so the
  // reader is ignored.
  RegisterCommand("PlayerDamageDealingHandler.CmdRecordReload", [this](engine::NetworkReader&) { OnReload(); });
}

void PlayerDamageDealingHandler::RecordReload() {
  if (isServer()) return OnReload();
  // A phone that has left the game (its soldier finishing a reload as it goes) has nobody
  // to tell.
  if (!hasAuthority() || !engine::NetworkClient::active()) return;
  CallArguments();
  SendCommand("PlayerDamageDealingHandler.CmdRecordReload");
}

float PlayerDamageDealingHandler::CalculateShootDamage(IDamageReceiver* receiver, std::uint8_t bodyPart, bool aiming,
                                                      bool& isCritical) {
  isCritical = false;
  CharacterWeapon* weapon = CurrentWeaponOf(*this);
  return weapon ? weapon->CalculateDamage(receiver, bodyPart, aiming, isCritical) : 0;
}

float PlayerDamageDealingHandler::GetMeleeAttackDamage(IDamageReceiver* receiver, std::uint8_t meleeAttackInfoID) {
  IMeleeAttackInfoManager* manager = meleeAttackInfoManager();
  const MeleeAttackInfo* info = manager ? manager->GetMeleeAttackInfoByID(meleeAttackInfoID) : nullptr;
  IDamageDealer* dealer = GetDamageDealer();
  const MeleeWeaponItem* item = dealer ? dealer->GetCurrentMeleeWeaponItem() : nullptr;
  // item is null whenever dealer is, so this check also covers the uses of dealer below.
  if (!info || !item || !receiver) return 0;
  const float base = item->damage;
  float m = info->damageMultiplier;
  // Team 0 means no team, so two units of team 0 are not teammates and the full multiplier
  // applies.
  if (receiver->GetTeamID() != 0 && receiver->GetTeamID() == dealer->GetTeamID()) m = info->teamDamageMultiplier;
  const GameLevel* level = CombatMatch().GetGameLevel();
  // Players, and matches without a game level, get the plain product: damage 100 with multiplier
  // 1.5 gives 150.
  if (receiver->GetUnitType() == UnitType::Player || !level) return base * m;
  const std::int32_t w = item->GetPveLevel(0);
  const std::int32_t r = receiver->GetDamageReceivingPveLevel();
  // The flat bonus is added after the multipliers and then scaled by level with the rest: 20 + 100
  // * 1.5 * 1.2 = 200, times the level factor.
  return (item->additionalPveDamage + base * m * item->additionalPveDamageMultiplier) * LevelDamageFactor(*level, w, r);
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::PlayerHealth)
KORVANE_DEFINE_TYPE(Korvane::PlayerDamageDealingHandler)

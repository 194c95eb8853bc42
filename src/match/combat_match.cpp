/*
 * Adapts the game manager to the interface that combat code talks to. Most calls go straight
 * through; the rest turn a network identity into its player properties, read the match state or
 * look up a setting of the current rule. It keeps no state beyond a reference to the manager,
 * which must therefore outlive it.
 */
#include "match/combat_match.h"

#include "engine/core/game_object.h"
#include "engine/net/network_identity.h"
#include "match/game_manager.h"
#include "match/game_rule.h"
#include "match/player_properties.h"
#include "match/score_data.h"

namespace Korvane {
namespace {

// Null for a null player and for an object without the component, such as a monster; the callers
// answer that with a refusal or a zero.
PlayerProperties* PropertiesOf(engine::NetworkIdentity* player) {
  return player ? player->gameObject()->GetComponent<PlayerProperties>() : nullptr;
}

}  // namespace

bool CombatMatchOfGameManager::IsMatchOver() const {
  const GameState state = manager_.gameState();
  return state == GameState::GameEnded || state == GameState::GameFailed;
}

bool CombatMatchOfGameManager::AcceptsDamage() const {
  // Compares by the order in which GameState is declared: Playing and the states before it accept
  // damage, those after it refuse. Moving or inserting a state there changes this answer.
  return static_cast<int>(manager_.gameState()) <= static_cast<int>(GameState::Playing);
}

bool CombatMatchOfGameManager::isPvp() const { return manager_.isPvp(); }

void CombatMatchOfGameManager::HandleKill(engine::NetworkIdentity* killed, engine::NetworkIdentity* killer,
                                          bool provideScore, KillInfo& info) {
  manager_.HandleKill(killed, killer, provideScore, info);
}

bool CombatMatchOfGameManager::HandleAssist(engine::NetworkIdentity* killed, engine::NetworkIdentity* killer,
                                            engine::NetworkIdentity* assistant, bool provideScore) {
  return manager_.HandleAssist(killed, killer, assistant, provideScore);
}

bool CombatMatchOfGameManager::GetSpawnPoint(std::int8_t teamID, engine::Vector3& position,
                                             engine::Quaternion& rotation) {
  // The signed team number is reinterpreted as a byte, so -1 arrives at the manager as 255.
  manager_.GetSpawnPoint(static_cast<std::uint8_t>(teamID), position, rotation);
  return true;
}

float CombatMatchOfGameManager::GetInvulnerableDurationAfterRespawn(engine::NetworkIdentity* player) {
  return manager_.GetInvulnerableDurationAfterRespawn(player);
}

bool CombatMatchOfGameManager::IsAllowedToRespawn(engine::NetworkIdentity* player, bool& isPaidRespawn) {
  isPaidRespawn = false;
  PlayerProperties* properties = PropertiesOf(player);
  if (!properties) return false;
  // The manager also reports a price, which this interface has no place for; only the paid flag is
  // passed on.
  CurrencyAmount fee;
  return manager_.IsAllowedToRespawn(properties, isPaidRespawn, fee);
}

void CombatMatchOfGameManager::ServerRequestPaidRespawn(engine::NetworkIdentity* player,
                                                        std::function<void(bool)> done) {
  PlayerProperties* properties = PropertiesOf(player);
  // Answers at once, so the requester is not left waiting for a callback.
  if (!properties) return done(false);
  manager_.ServerRequestPaidRespawn(properties, std::move(done));
}

std::uint32_t CombatMatchOfGameManager::GetDeathCount(engine::NetworkIdentity* player) {
  PlayerProperties* properties = PropertiesOf(player);
  return properties && properties->scoreData() ? properties->scoreData()->deathCount : 0;
}

bool CombatMatchOfGameManager::GetHealthRecovery(float& delay, float& rate) {
  const GameRule* rule = manager_.gameRule();
  // Without a rule or with recovery disallowed, delay and rate stay as the caller set them.
  if (!rule || !rule->allowHealthRecovery) return false;
  delay = rule->healthRecoveryDelay;
  rate = rule->healthRecoveryRate;
  return true;
}

void CombatMatchOfGameManager::ShowPlayerKill(std::int32_t killerWeaponID, const KillInfo& info) {
  manager_.ShowPlayerKill(killerWeaponID, info);
}

void CombatMatchOfGameManager::IndicateKill(engine::NetworkIdentity* killer, engine::NetworkIdentity* killed,
                                            std::int32_t killerWeaponID, const KillInfo& info) {
  manager_.IndicateKill(killer, killed, killerWeaponID, info);
}

void CombatMatchOfGameManager::ShowPlayerAssist() { manager_.ShowPlayerAssist(); }

}  // namespace Korvane

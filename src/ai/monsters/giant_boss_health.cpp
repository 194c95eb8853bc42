/*
 * Scales the boss's health and intake, and links the health to the body that decides on and
 * carries out death. The factors are worked out on first use, by Initialization or by a getter,
 * and then kept. The body is reached by casting one referenced component to the interface each
 * call needs, so a component lacking that interface is treated like a missing one.
 */
#include "ai/monsters/giant_boss_health.h"

#include <algorithm>

#include "content/items/progression.h"
#include "engine/core/game_object.h"
#include "engine/net/network_identity.h"
#include "match/game_manager.h"
#include "match/score_manager.h"

namespace Korvane {



GiantBossHealthFactors GiantBossHealth::FactorsFor(const GameLevel* level, int additionalPlayers) {
  if (!level) return {};
  const int n = std::max(0, additionalPlayers);
  // With a health factor of 2, 0.5 per additional player and n = 2, the result is 2 × (2 × 0.5 +
  // 1) = 4; with n = 0 it is the plain level factor.
  return {level->bossHealthFactor * (static_cast<float>(n) * level->additionalBossHealthFactorPerPlayer + 1),
          level->bossDamageTakingMultiplierFactor};
}

void GiantBossHealth::InitializeFactors() const {
  if (initializedFactors_) return;
  const ScoreManager* scores = ScoreManager::instance();
  // One entry is taken off for the first player; an empty list or no score manager gives 0.
  const int additional = scores ? std::max(0, static_cast<int>(scores->GetScoreDataList().size()) - 1) : 0;
  GameManager* manager = GameManager::instance();
  factors_ = FactorsFor(manager ? manager->GetGameLevel() : nullptr, additional);
  // Set even if no level was found, so the level and the score list must be in place before the
  // first call.
  initializedFactors_ = true;
}

float GiantBossHealth::maxHealthFactor() const {
  InitializeFactors();
  return factors_.maxHealthFactor;
}

float GiantBossHealth::damageTakingMultiplierFactor() const {
  InitializeFactors();
  return factors_.damageTakingMultiplierFactor;
}

void GiantBossHealth::Initialization() {
  // The players present now fix the boss's maximum for its whole life.
  InitializeFactors();
  CharacterHealth::Initialization();
}

ITeamIdentity* GiantBossHealth::teamIdentity() const { return dynamic_cast<ITeamIdentity*>(giantBossMotor.Get()); }
IDamageReceiver* GiantBossHealth::damageReceiver() const { return dynamic_cast<IDamageReceiver*>(giantBossMotor.Get()); }
IGiantBossLife* GiantBossHealth::Life() const { return dynamic_cast<IGiantBossLife*>(giantBossMotor.Get()); }

std::uint32_t GiantBossHealth::GetMaxHealth() const {
  // The product is cut, not rounded: 1001 × 1.5 = 1501.5 gives 1501.
  return static_cast<std::uint32_t>(static_cast<float>(maxHealth) * maxHealthFactor());
}

float GiantBossHealth::GetDamageTakingMultiplier(IDamageDealer*) const {
  return damageTakingMultiplier * damageTakingMultiplierFactor();
}

bool GiantBossHealth::CanDie(IDamageDealer* dealer) const {
  IGiantBossLife* life = Life();
  // A body that does not answer IGiantBossLife can never die.
  return life && life->CanDie(dealer);
}

void GiantBossHealth::Die(engine::NetworkIdentity* killer, const KillInfo& info, std::uint32_t deathCount) {
  CharacterHealth::Die(killer, info, deathCount);
  IDamageDealer* dealer = killer ? killer->GetComponent<IDamageDealer>() : nullptr;
  // The dealer is null when there is no killer or the killer has no such component.
  if (IGiantBossLife* life = Life()) life->Die(dealer);
}

}  // namespace Korvane
KORVANE_DEFINE_TYPE(Korvane::GiantBossHealth)

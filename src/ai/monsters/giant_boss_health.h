#pragma once
// GiantBossHealth: the health of a boss. Its maximum and its intake are scaled by the game
// level's boss factors and by the number of players beyond the first, counted once, when the
// boss is created: a player who joins later does not make the boss tougher. A hit that would
// bring it to 0 counts only while the boss's body allows dying (its animator is in, or is
// entering, one of its can-die states); death goes to the body. Its replicated form is
// CharacterHealth's.

#include <cstdint>

#include "combat/character_health.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"

namespace Korvane {

struct GameLevel;

// What a boss's body answers to its health.
class IGiantBossLife {
 public:
  virtual ~IGiantBossLife() = default;
  virtual bool CanDie(IDamageDealer* damageDealer) = 0;
  virtual void Die(IDamageDealer* killer) = 0;
};

struct GiantBossHealthFactors {
  float maxHealthFactor = 1;
  float damageTakingMultiplierFactor = 1;
};

class GiantBossHealth : public CharacterHealth {
  KORVANE_DECLARE_TYPE(GiantBossHealth, CharacterHealth, "Korvane.GiantBossHealth")

 public:
  // The boss's body: a component answering IDamageReceiver (and, for life, IGiantBossLife).
  engine::Ref<engine::Behaviour> giantBossMotor;
  float damageTakingMultiplier = 1;

  // The level's boss factors for `additionalPlayers` beyond the first; both 1 without a level.
  static GiantBossHealthFactors FactorsFor(const GameLevel* level, int additionalPlayers);

  float maxHealthFactor() const;
  float damageTakingMultiplierFactor() const;
  bool initializedFactors() const { return initializedFactors_; }
  // Runs once; later calls return at once.
  void InitializeFactors() const;

  ITeamIdentity* teamIdentity() const override;
  IDamageReceiver* damageReceiver() const override;
  std::uint32_t GetMaxHealth() const override;
  float GetDamageTakingMultiplier(IDamageDealer* dealer) const override;
  bool CanDie(IDamageDealer* dealer) const override;

  static void DeclareFields(engine::Fields<GiantBossHealth>& f) {
    f.Field("giantBossMotor", &GiantBossHealth::giantBossMotor)
        .Field("damageTakingMultiplier", &GiantBossHealth::damageTakingMultiplier);
  }

 protected:
  void Initialization() override;
  void Die(engine::NetworkIdentity* killer, const KillInfo& info, std::uint32_t deathCount) override;

 private:
  IGiantBossLife* Life() const;

  mutable GiantBossHealthFactors factors_;
  mutable bool initializedFactors_ = false;
};

}  // namespace Korvane

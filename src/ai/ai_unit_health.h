#pragma once
// AIUnitHealth: the health of every unit driven by an AIUnitMotor. Its maximum health and the
// damage it takes are scaled by the current game level (trash or boss factors) and by the
// number of players beyond the first (the score board's records), recomputed whenever that
// number changes; death and respawn go to the motor; every attacker is offered to the
// unit's target detector, in sight or not. Its replicated form is CharacterHealth's.
//
// EnemyHealthBar: a networked bar of the match interface. The server points it at one
// enemy's health (Show / Hide → the remote calls RpcShow / RpcHide); every client then
// fades it in, fills it from that health and fades it out by itself (also when the unit's
// object is gone). A game server only sends; nothing is drawn there.

#include <cstdint>
#include <optional>

#include "combat/character_health.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/net/network_behaviour.h"
#include "engine/ui/ui.h"

namespace Korvane {

class AIUnitMotor;
class AITargetDetector;

class AIUnitHealth : public CharacterHealth {
  KORVANE_DECLARE_TYPE(AIUnitHealth, CharacterHealth, "Korvane.AIUnitHealth")

 public:
  float damageTakingMultiplier = 1;
  bool isBoss = false;

  AIUnitMotor* aiUnitMotor() const { return Motor(); }
  AITargetDetector* targetDetector() const;

  ITeamIdentity* teamIdentity() const override;
  IDamageReceiver* damageReceiver() const override;
  std::uint32_t GetMaxHealth() const override;
  float GetDamageTakingMultiplier(IDamageDealer* dealer) const override;

  // The game level's factors for the current number of players.
  float maxHealthFactor() const;
  float damageTakingMultiplierFactor() const;
  std::optional<int> additionalPlayerCount() const { return additionalPlayerCount_; }

  static void DeclareFields(engine::Fields<AIUnitHealth>& f) {
    f.Field("damageTakingMultiplier", &AIUnitHealth::damageTakingMultiplier).Field("isBoss", &AIUnitHealth::isBoss);
  }

 protected:
  void Initialization() override;
  void OnTakeDamage(IDamageDealer* dealer) override;
  void OnTakeExplosionDamage(IDamageDealer* dealer) override;
  void OnTakeMeleeDamage(IDamageDealer* dealer, DamageLevel level) override;
  void OnServerTakeDamage(IDamageDealer* dealer, std::uint32_t damage) override;
  void Die(engine::NetworkIdentity* killer, const KillInfo& info, std::uint32_t deathCount) override;
  void ResponseRespawn(const engine::Vector3& position, const engine::Quaternion& rotation) override;

 private:
  void InitializeFactors() const;
  void OfferAttacker(IDamageDealer* dealer);
  AIUnitMotor* Motor() const;

  mutable engine::Ref<AIUnitMotor> motor_;
  engine::Ref<AITargetDetector> detector_;
  mutable float maxHealthFactor_ = 1;
  mutable float damageTakingMultiplierFactor_ = 1;
  mutable std::optional<int> additionalPlayerCount_;
};

class EnemyHealthBar : public engine::NetworkBehaviour {
  KORVANE_DECLARE_TYPE(EnemyHealthBar, engine::NetworkBehaviour, "Korvane.EnemyHealthBar")

 public:
  engine::Ref<engine::GameObject> content;
  engine::Ref<engine::CanvasGroup> canvasGroup;
  engine::Ref<engine::Slider> slider;
  float fadeInTime = 0.5f;
  float fadeOutTime = 0.5f;

  EnemyHealthBar();

  // Server with authority: the clients show `health` / hide the bar; elsewhere nothing.
  void Show(Health* health);
  void Hide();
  // The same effects here, without networking.
  void ShowInternal(Health* health);
  void HideInternal() { isShowing_ = false; }

  // Set and the shown health still exists.
  bool isShowing() const { return isShowing_ && health_.Get(); }
  Health* health() const { return health_.Get(); }
  float lastAlpha() const { return lastAlpha_; }

  bool OnSerialize(engine::NetworkWriter& writer, bool initialState) override;
  void OnDeserialize(engine::NetworkReader&, bool) override {}

  static void DeclareFields(engine::Fields<EnemyHealthBar>& f) {
    f.Field("content", &EnemyHealthBar::content)
        .Field("canvasGroup", &EnemyHealthBar::canvasGroup)
        .Field("slider", &EnemyHealthBar::slider)
        .Field("fadeInTime", &EnemyHealthBar::fadeInTime)
        .Field("fadeOutTime", &EnemyHealthBar::fadeOutTime);
  }

 protected:
  void Awake() override;
  void Update() override;

 private:
  bool isShowing_ = false;
  bool hadHealth_ = false;
  float lastAlpha_ = 0;
  engine::Ref<Health> health_;
};

}  // namespace Korvane

/*
 * Scales a computer-driven unit's health and damage by the game level and the player count, and
 * draws the enemy health bar. The factors are worked out on demand and cached. The damage, death
 * and respawn hooks run the base class first, then tell the motor or offer the attacker to the
 * target detector. For the bar, the server's calls become remote calls that only set state, and
 * Update turns that state into fill and alpha frame by frame.
 */
#include "ai/ai_unit_health.h"

#include <algorithm>

#include "ai/ai_target_detector.h"
#include "ai/ai_unit.h"
#include "content/items/progression.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/net/network_identity.h"
#include "engine/net/network_server.h"
#include "engine/ui/ui.h"
#include "match/cutscene.h"
#include "match/game_manager.h"
#include "match/score_manager.h"

namespace Korvane {

// ---- AIUnitHealth

AIUnitMotor* AIUnitHealth::Motor() const {
  // Looked up on first use and kept, so callers that come before Initialization also get the
  // motor.
  if (!motor_) motor_ = engine::Ref<AIUnitMotor>(gameObject()->GetComponent<AIUnitMotor>());
  return motor_.Get();
}

AITargetDetector* AIUnitHealth::targetDetector() const { return detector_.Get(); }

ITeamIdentity* AIUnitHealth::teamIdentity() const { return Motor(); }
IDamageReceiver* AIUnitHealth::damageReceiver() const { return Motor(); }

void AIUnitHealth::Initialization() {
  CharacterHealth::Initialization();
  Motor();
  // The detector is fetched only here; until then OfferAttacker returns without doing anything.
  detector_ = engine::Ref<AITargetDetector>(gameObject()->GetComponent<AITargetDetector>());
}

// Refreshes the cached factors, which are mutable so that the const getters can call this first.
// The cache key is the number of additional players. With a trash factor of 2, 0.5 per player and
// three score records, n is 2 and the health factor is 2 * (0.5 * 2 + 1) = 4.
void AIUnitHealth::InitializeFactors() const {
  const ScoreManager* scores = ScoreManager::instance();
  // The size becomes an int before the subtraction, so an empty list gives -1, clamped to 0,
  // instead of wrapping to a huge unsigned number.
  const int n = scores ? std::max(0, static_cast<int>(scores->GetScoreDataList().size()) - 1) : 0;
  if (additionalPlayerCount_ && *additionalPlayerCount_ == n) return;
  GameManager* manager = GameManager::instance();
  const GameLevel* level = manager ? manager->GetGameLevel() : nullptr;
  if (!level) {
    maxHealthFactor_ = 1;
    damageTakingMultiplierFactor_ = 1;
  } else if (isBoss) {
    maxHealthFactor_ = level->bossHealthFactor * (level->additionalBossHealthFactorPerPlayer * n + 1);
    damageTakingMultiplierFactor_ = level->bossDamageTakingMultiplierFactor;
  } else {
    maxHealthFactor_ = level->trashHealthFactor * (level->additionalTrashHealthFactorPerPlayer * n + 1);
    damageTakingMultiplierFactor_ = level->trashDamageTakingMultiplierFactor;
  }
  additionalPlayerCount_ = n;
}

float AIUnitHealth::maxHealthFactor() const {
  InitializeFactors();
  return maxHealthFactor_;
}

float AIUnitHealth::damageTakingMultiplierFactor() const {
  InitializeFactors();
  return damageTakingMultiplierFactor_;
}

std::uint32_t AIUnitHealth::GetMaxHealth() const {
  // The cast drops the fraction: 150 with a factor of 1.25 is 187.5 and gives 187.
  return static_cast<std::uint32_t>(static_cast<float>(maxHealth) * maxHealthFactor());
}

float AIUnitHealth::GetDamageTakingMultiplier(IDamageDealer*) const {
  return damageTakingMultiplier * damageTakingMultiplierFactor();
}

void AIUnitHealth::OfferAttacker(IDamageDealer* dealer) {
  AITargetDetector* detector = detector_.Get();
  if (!hasAuthority() || !detector || !dealer) return;
  // The attacker as a target: the dealer itself, or the unit of the dealer's object.
  IUnitTarget* target = dynamic_cast<IUnitTarget*>(dealer);
  if (!target)
    if (engine::Transform* t = dealer->GetTransform()) target = t->GetComponent<IUnitTarget>();
  detector->TryAddObservedTarget(target, false);
}

void AIUnitHealth::OnTakeDamage(IDamageDealer* dealer) {
  CharacterHealth::OnTakeDamage(dealer);
  OfferAttacker(dealer);
}

void AIUnitHealth::OnTakeExplosionDamage(IDamageDealer* dealer) {
  CharacterHealth::OnTakeExplosionDamage(dealer);
  OfferAttacker(dealer);
}

void AIUnitHealth::OnTakeMeleeDamage(IDamageDealer* dealer, DamageLevel level) {
  CharacterHealth::OnTakeMeleeDamage(dealer, level);
  OfferAttacker(dealer);
}

void AIUnitHealth::OnServerTakeDamage(IDamageDealer* dealer, std::uint32_t damage) {
  CharacterHealth::OnServerTakeDamage(dealer, damage);
  if (AIUnitMotor* motor = Motor()) motor->OnServerTakeDamage(dealer, damage);
}

void AIUnitHealth::Die(engine::NetworkIdentity* killer, const KillInfo& info, std::uint32_t deathCount) {
  CharacterHealth::Die(killer, info, deathCount);
  // The motor takes a damage dealer, not a network identity. It is told of the death even when no
  // killer or dealer component is found, with a null dealer.
  IDamageDealer* dealer = killer ? killer->GetComponent<IDamageDealer>() : nullptr;
  if (AIUnitMotor* motor = Motor()) motor->Die(dealer, info);
}

void AIUnitHealth::ResponseRespawn(const engine::Vector3& position, const engine::Quaternion& rotation) {
  CharacterHealth::ResponseRespawn(position, rotation);
  // The base class respawns everywhere, the motor only where this object has authority.
  if (!hasAuthority()) return;
  if (AIUnitMotor* motor = Motor()) motor->ResponseRespawn(position, rotation);
}

// ---- EnemyHealthBar

EnemyHealthBar::EnemyHealthBar() {
  // Only the identity travels; the receiver finds its own Health on it. If the read fails or the
  // object is unknown here, the bar stays as it was.
  RegisterRpc("EnemyHealthBar.RpcShow", [this](engine::NetworkReader& r) {
    engine::NetworkIdentity* identity = r.ReadNetworkIdentity();
    if (r.Failed() || !identity) return;
    if (auto* h = identity->GetComponent<Health>()) ShowInternal(h);
  });
  RegisterRpc("EnemyHealthBar.RpcHide", [this](engine::NetworkReader&) { HideInternal(); });
}

void EnemyHealthBar::Show(Health* health) {
  if (!isServer() || !hasAuthority() || !health) return;
  CallArguments().Write(health->networkIdentity());
  SendRpc("EnemyHealthBar.RpcShow");
}

void EnemyHealthBar::Hide() {
  if (!isServer() || !hasAuthority()) return;
  CallArguments();
  SendRpc("EnemyHealthBar.RpcHide");
}

void EnemyHealthBar::ShowInternal(Health* health) {
  if (!health) return;
  isShowing_ = true;
  health_ = engine::Ref<Health>(health);
  // Lets Update tell a shown unit that has vanished from a bar that never had one.
  hadHealth_ = true;
}

// Writes no state, since showing and hiding travel as remote calls.
bool EnemyHealthBar::OnSerialize(engine::NetworkWriter&, bool) {
  ClearAllDirtyBits();
  return false;
}

void EnemyHealthBar::Awake() {
  engine::NetworkBehaviour::Awake();
  if (engine::GameObject* c = content.Get()) c->SetActive(false);
  // Alpha and lastAlpha_ must start equal, because Update writes the alpha only when it differs
  // from lastAlpha_.
  if (engine::CanvasGroup* g = canvasGroup.Get()) g->SetAlpha(0);
  lastAlpha_ = 0;
}

void EnemyHealthBar::Update() {
  // Hiding keeps health_, so the fill still follows the unit while the bar fades out.
  if (Health* h = health_.Get()) {
    const std::uint32_t max = h->GetMaxHealth();
    // Both values are cast to float to avoid integer division: 30 of 120 gives 0.25. A maximum of
    // 0 shows an empty bar.
    if (engine::Slider* s = slider.Get()) s->SetValue(max > 0 ? static_cast<float>(h->health()) / static_cast<float>(max) : 0);
  } else if (hadHealth_) {
    // The shown unit's object is gone: fade out.
    hadHealth_ = false;
    isShowing_ = false;
  }
  const bool showing = isShowing();
  if (engine::GameObject* c = content.Get()) {
    // The content is switched on before the fade in, but off only once the last frame's alpha
    // reached 0; otherwise the fade out would be cut short.
    if (showing && !c->activeSelf()) c->SetActive(true);
    else if (!showing && lastAlpha_ == 0 && c->activeSelf()) c->SetActive(false);
  }
  float alpha = lastAlpha_;
  // A cutscene blanks the bar at once but leaves the showing state alone, so the bar fades in
  // again from 0 afterwards.
  if (CutsceneAvoider::isAvoiding()) {
    alpha = 0;
  } else if (showing) {
    // At 0.5 seconds and 0.1 per frame, alpha grows by 0.2 a frame. A time of 0 jumps straight to
    // the end value and avoids dividing by zero.
    alpha = fadeInTime > 0 ? std::min(1.0f, alpha + engine::Time::deltaTime() / fadeInTime) : 1.0f;
  } else {
    alpha = fadeOutTime > 0 ? std::max(0.0f, alpha - engine::Time::deltaTime() / fadeOutTime) : 0.0f;
  }
  if (alpha != lastAlpha_)
    if (engine::CanvasGroup* g = canvasGroup.Get()) g->SetAlpha(alpha);
  lastAlpha_ = alpha;
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::AIUnitHealth)
KORVANE_DEFINE_TYPE(Korvane::EnemyHealthBar)

/*
 * Runs the small match widgets, which mostly poll in Update or LateUpdate and write to UI objects
 * through references that may be empty. The countdown and the intro card wait for an animator
 * state to finish before they move on. A fader is found through a shared registry that its
 * enabling and disabling maintain, and its queue of actions decides which way it fades. The leave
 * button records a forced quit first and then disconnects through LeaveMatch. The health bar
 * follows the local player's motor and learns the kind of match from a game manager callback.
 */
#include "ui/hud/phase_widgets.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "character/player/player_controller.h"
#include "character/player/player_motor.h"
#include "client/startup/local_network_manager.h"
#include "combat/health.h"
#include "content/items/databases.h"
#include "content/items/progression.h"
#include "content/localization/localization_table.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/world_local.h"
#include "engine/math/mathf.h"
#include "engine/scene/scene_manager.h"
#include "foundation/identifiable_manager.h"
#include "gameserver/network/korvane_network_manager.h"
#include "match/game_manager.h"
#include "match/pve_game_rule.h"
#include "ui/hud/hud_support.h"
#include "ui/hud/mobile_input.h"
#include "ui/menus/analytics_recorder.h"

namespace Korvane::UI {

using hud::PlayedToEnd;

// ---- countdown

void CountdownUI::UpdateTimer(float countdown) {
  // The label drops the fraction while the ring keeps it: with a duration of 10, a countdown of
  // 9.5 shows "9" and fills 0.95. A zero duration gives an empty ring instead of a division by
  // zero.
  const float value = std::clamp(countdown, 0.0f, duration);
  if (auto* label = countDownText.Get()) label->text = std::to_string(static_cast<int>(std::trunc(value)));
  fillAmount = duration > 0 ? value / duration : 0;
}

void CountdownUI::OnEnable() {
  startTime = engine::Time::time();
  if (auto* a = anim.Get()) a->Play(appearStateName, 0, 0);
  ticking_ = false;
  // The full value stands while the appear state plays; the time taken here is replaced once
  // ticking starts.
  UpdateTimer(duration);
  isPlaying = true;
}

void CountdownUI::Update() {
  if (!isPlaying) return;
  const float now = engine::Time::time();
  if (!ticking_) {
    if (!PlayedToEnd(anim.Get(), appearStateName)) return;
    // The clock restarts here so that the appear animation does not eat into the duration.
    startTime = now;
    ticking_ = true;
    if (auto* a = anim.Get()) a->Play(tickStateName, 0, 0);
    return;
  }
  const float elapsed = now - startTime;
  UpdateTimer(duration - elapsed);
  if (elapsed >= duration) {
    // Cleared before the handlers run, so they see a finished countdown, and one that enables the
    // widget anew does not have its isPlaying overwritten.
    isPlaying = false;
    onCountdownFinished.Invoke();
    onCountdownFinished.Clear();  // each showing takes new subscriptions
  }
}

// ---- the stage's intro card

void PVEStartUI::Awake() {
  Singleton::Awake();
  anim = engine::Ref<engine::Animator>(GetComponent<engine::Animator>());
}

void PVEStartUI::Start() {
  // The level is looked up by the active scene's name. Without a match the labels keep their text,
  // but the card still plays and still hides the mobile input.
  const std::string sceneName = engine::SceneManager::GetActiveScene().name();
  const GameLevelDatabase* database = GameLevelDatabase::instance();
  const GameLevel* level = database ? database->GetGameLevel(sceneName) : nullptr;
  if (level) {
    auto& table = LocalizationTable::instance();
    if (auto* label = locationName.Get()) label->text = table.GetTranslation(level->displayName);
    if (auto* label = stageName.Get()) label->text = table.GetTranslation("STAGE") + " " + std::to_string(level->level);
    if (auto* label = difficulty.Get()) label->text = "Tier ";
  } else {
    engine::Debug::Log("Game level is null....");
  }
  // Update gives this request back under the same reason when the card closes; the two must stay
  // paired or the input stays hidden.
  MobileInputManager::RequestHideMobileInput(MobileInputHidingReason::GameStart, true);
  started_ = true;
  startFrame_ = engine::Time::frameCount();
}

void PVEStartUI::Update() {
  // The card shows for at least the frame it started in.
  if (!started_ || engine::Time::frameCount() == startFrame_ || !PlayedToEnd(anim.Get(), "")) return;
  if (onPanelCLosed) onPanelCLosed();
  MobileInputManager::RequestShowMobileInput(MobileInputHidingReason::GameStart, true);
  // Switching the object off also ends these updates, so the closing steps above run once per
  // showing.
  gameObject()->SetActive(false);
}

// ---- pause menu

void PauseMenuUI::Open() { hud::SetShown(content.Get(), true); }
void PauseMenuUI::Close() { hud::SetShown(content.Get(), false); }
void PauseMenuUI::Toggle() {
  // The content's own active flag is the only state, so the toggle stays right when other code
  // shows or hides the content.
  const engine::GameObject* c = content.Get();
  if (c && c->activeSelf()) Close();
  else Open();
}

}  // namespace Korvane::UI

namespace KorvaneUI {

namespace {
// Serves GetFader. OnEnable adds to it and OnDisable removes, so a disabled fader is not found.
engine::WorldLocal<Korvane::IdentifiableManager<engine::Ref<Fader>>> faders;
}

// ---- emergency overlay

void EmergencyUI::Show() {
  Korvane::UI::hud::SetShown(overlay.Get(), true);
  if (engine::Animator* a = animator.Get()) {
    a->Play(emergencyAnimatorState, -1, 0);
    // A step of zero time makes the animator take up the state just started within this call,
    // without moving it on.
    a->Update(0);
  }
}

std::shared_ptr<const engine::AnimatorController> EmergencyUI::GetAnimatorController() const {
  const engine::Animator* a = animator.Get();
  return a ? a->runtimeAnimatorController() : nullptr;
}

// ---- fader

Fader* Fader::GetFader(const std::string& identifier) { return faders.Get().GetIdentifable(identifier).Get(); }

// A non-empty queue is what makes Update fade in, so queuing the action is all it takes to start.
// Empty functions are dropped because calling one would throw. The action runs from a later
// Update, never from this call.
void Fader::FadeAndTakeAction(std::function<void()> action) {
  if (action) actions.push_back(std::move(action));
}

bool Fader::IsVisible() const {
  const engine::CanvasGroup* cover = canvasGroup.Get();
  return cover && cover->gameObject()->activeSelf();
}

void Fader::OnEnable() {
  if (identifier.empty()) return;
  auto& registry = faders.Get();
  if (registry.GetIdentifable(identifier)) return;  // the first fader of an identifier keeps it
  registry.Register(identifier, engine::Ref<Fader>(this));
  registered_ = true;
}

// The entry is removed by the current identifier, so that must not change while the fader is
// enabled. The comparison with this leaves an entry alone if it has come to hold another fader.
void Fader::OnDisable() {
  if (!registered_) return;
  registered_ = false;
  auto& registry = faders.Get();
  if (registry.GetIdentifable(identifier).Get() == this) registry.Unregister(identifier);
}

void Fader::Update() {
  // With the default speed of 10 and frames of 0.02 s, alpha moves 0.2 a frame and covers the
  // screen in five. Emptying the queue below turns the target back to 0, so the fade-out starts
  // with the next Update.
  const float target = actions.empty() ? 0.0f : 1.0f;
  currentAlpha = engine::Mathf::MoveTowards(currentAlpha, target, fadingSpeed * engine::Time::deltaTime());
  if (currentAlpha > 0.99f) {
    // Callbacks added while these run run in this pass too.
    for (std::size_t i = 0; i < actions.size(); ++i) {
      // Called through a copy: an action that queues another may make the vector reallocate, which
      // would destroy the function while it runs.
      auto action = actions[i];
      action();
    }
    actions.clear();
  }
  if (engine::CanvasGroup* cover = canvasGroup.Get()) {
    if (cover->alpha() != currentAlpha) cover->SetAlpha(currentAlpha);
    // IsVisible reads this active flag, so it turns false once alpha has sunk to 0.01.
    Korvane::UI::hud::SetShown(cover->gameObject(), cover->alpha() > 0.01f);
  }
}

}  // namespace KorvaneUI

namespace Korvane {

void SetTeamColor::LateUpdate() {
  const engine::Color c = teamColors.GetTeamColor(teamID);
  // applied_ forces the first write even if the team colour equals the initial lastTeamColor.
  if (applied_ && c == lastTeamColor) return;
  if (auto* graphic = targetGraphic.Get()) graphic->color = c;
  lastTeamColor = c;
  applied_ = true;
}

}  // namespace Korvane

namespace Korvane::UI {

void LeaveMatch() {
  if (auto* network = Korvane::KorvaneNetworkManager::instance()) network->Disconnect();
  if (auto* local = Korvane::LocalNetworkManager::instance()) local->Disconnect();
}

}  // namespace Korvane::UI

namespace KorvaneTemp {

void DisconnectButton::Awake() {
  if (auto* button = GetComponent<engine::Button>()) {
    // The handler holds a reference instead of this, so a click does nothing once the component
    // can no longer be reached.
    engine::Ref<DisconnectButton> self(this);
    button->onClick.Subscribe([self] {
      if (DisconnectButton* leave = self.Get()) leave->Disconnect();
    });
  }
}

void DisconnectButton::Disconnect() {
  // The record is made before leaving, while the manager and the match scene can still be asked. A
  // missing manager or level ends in the catch block, so a standard exception here cannot keep the
  // player in the match.
  if (sendForceQuitAnalytic) {
    try {
      Korvane::GameManager* manager = Korvane::GameManager::instance();
      if (manager && manager->isPvp()) {
        Korvane::Analytics::KorvaneStatsCollector::RecordMatchForceQuit(true, engine::SceneManager::GetActiveScene().name());
      } else {
        const Korvane::GameLevel* level = manager ? manager->GetGameLevel() : nullptr;
        if (!level) throw std::runtime_error("the match has no level to name");
        Korvane::Analytics::KorvaneStatsCollector::RecordMatchForceQuit(false, "PVE_" + level->levelNameInUI);
      }
    } catch (const std::exception& e) {
      engine::Debug::LogError(std::string("DisconnectButton: the force-quit record failed: ") + e.what());
    }
  }
  Korvane::UI::LeaveMatch();
}

void PlayerHealthIndicator::Awake() { healthBar = engine::Ref<engine::Slider>(GetComponent<engine::Slider>()); }

void PlayerHealthIndicator::SetupTakeDamageIndicator(Korvane::GameRule& gameRule) {
  engine::CanvasGroup* overlay = takeDamageIndicator.Get();
  if (!overlay || !dynamic_cast<Korvane::PveGameRule*>(&gameRule)) return;
  // Made transparent before it is switched on, so it does not flash. Under other rules the overlay
  // is not activated here.
  overlay->SetAlpha(0);
  overlay->gameObject()->SetActive(true);
}

void PlayerHealthIndicator::Update() {
  // The manager may appear later than this widget, so the question is repeated each frame until
  // one exists, then asked only once.
  if (!askedForRule_) {
    if (Korvane::GameManager* manager = Korvane::GameManager::instance()) {
      askedForRule_ = true;
      engine::Ref<PlayerHealthIndicator> self(this);
      manager->RegisterOnGameRuleInitializedEvent([self](Korvane::GameRule& rule) {
        if (PlayerHealthIndicator* indicator = self.Get()) indicator->SetupTakeDamageIndicator(rule);
      });
    }
  }
  Korvane::PlayerMotor* motor = Korvane::PlayerMotor::mine();
  Korvane::Health* health = motor ? motor->GetHealthComp() : nullptr;
  if (!health) return;
  float h = static_cast<float>(health->health());
  // Gains are eased and losses show at once. From 50 to 100 with a 0.02 s frame and speed 7, the
  // bar steps to 57. The cap of 1 stops a long frame from overshooting, and a last value of 0
  // jumps straight to the current health.
  if (lastHealth > 0 && lastHealth < h)
    h = lastHealth + (h - lastHealth) * std::min(1.0f, engine::Time::deltaTime() * increaseLerpSpeed);
  lastHealth = h;
  const float maxHealth = static_cast<float>(health->GetMaxHealth());
  const float f = maxHealth > 0 ? std::clamp(h / maxHealth, 0.0f, 1.0f) : 0.0f;
  if (auto* bar = healthBar.Get()) bar->SetValue(f);
  // The overlay is the bar's complement: at a quarter of full health its alpha is 0.75.
  if (auto* overlay = takeDamageIndicator.Get()) overlay->SetAlpha(1 - f);
}

}  // namespace KorvaneTemp

KORVANE_DEFINE_TYPE(Korvane::UI::CountdownUI)
KORVANE_DEFINE_TYPE(Korvane::UI::PVEStartUI)
KORVANE_DEFINE_TYPE(Korvane::UI::PauseMenuUI)
KORVANE_DEFINE_TYPE(KorvaneUI::EmergencyUI)
KORVANE_DEFINE_TYPE(KorvaneUI::Fader)
KORVANE_DEFINE_TYPE(Korvane::SetTeamColor)
KORVANE_DEFINE_TYPE(KorvaneTemp::DisconnectButton)
KORVANE_DEFINE_TYPE(KorvaneTemp::PlayerHealthIndicator)

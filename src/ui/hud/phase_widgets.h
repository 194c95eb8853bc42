#pragma once
// The small widgets of a match's phases: the countdown ring of waits (respawn, lootbox), the
// cooperative stage's intro card, the pause menu, the checkpoint emergency overlay, the
// full-screen fader that hides jumps (found by identifier while shown), a graphic tinted by
// team relation, the leave-match button and the local player's health bar. Widgets that play
// an animator state treat a missing animator as a state played to its end. Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"
#include "foundation/singleton.h"
#include "match/team_based_game_rule.h"

namespace Korvane {
class GameRule;
}

namespace Korvane::UI {

class CountdownUI final : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(CountdownUI, engine::Behaviour, "Korvane.UI.CountdownUI")

 public:
  engine::Ref<engine::Animator> anim;
  std::string appearStateName = "TimerAppear";
  std::string tickStateName = "TimerNormal";
  engine::Ref<engine::Text> countDownText;
  engine::Ref<engine::Image> circleBar;
  float duration = 10;
  float startTime = 0;
  bool isPlaying = false;
  // The ring's fill (the image model has no fill amount of its own).
  float fillAmount = 1;
  engine::Event<> onCountdownFinished;

  void UpdateTimer(float countdown);

  static void DeclareFields(engine::Fields<CountdownUI>& f) {
    f.Field("anim", &CountdownUI::anim)
        .Field("appearStateName", &CountdownUI::appearStateName)
        .Field("tickStateName", &CountdownUI::tickStateName)
        .Field("countDownText", &CountdownUI::countDownText)
        .Field("circleBar", &CountdownUI::circleBar)
        .Field("duration", &CountdownUI::duration);
  }

 protected:
  void OnEnable() override;
  void Update() override;

 private:
  bool ticking_ = false;
};

class PVEStartUI final : public Singleton<PVEStartUI> {
  KORVANE_DECLARE_TYPE(PVEStartUI, engine::Behaviour, "Korvane.UI.PVEStartUI")

 public:
  engine::Ref<engine::Text> locationName, stageName, difficulty;
  engine::Ref<engine::Animator> anim;
  std::function<void()> onPanelCLosed;

  static void DeclareFields(engine::Fields<PVEStartUI>& f) {
    f.Field("locationName", &PVEStartUI::locationName)
        .Field("stageName", &PVEStartUI::stageName)
        .Field("difficulty", &PVEStartUI::difficulty);
  }

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  bool started_ = false;
  long long startFrame_ = 0;
};

// Leaves the match: the game's network manager, then the local game's, each when it exists;
// they take the phone back to the hub.
void LeaveMatch();

class PauseMenuUI final : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(PauseMenuUI, engine::Behaviour, "Korvane.UI.PauseMenuUI")

 public:
  engine::Ref<engine::GameObject> content;
  void Open();
  void Close();
  void Toggle();
  static void DeclareFields(engine::Fields<PauseMenuUI>& f) { f.Field("content", &PauseMenuUI::content); }
};

}  // namespace Korvane::UI

namespace KorvaneUI {

class EmergencyUI final : public Korvane::Singleton<EmergencyUI> {
  KORVANE_DECLARE_TYPE(EmergencyUI, engine::Behaviour, "KorvaneUI.EmergencyUI")

 public:
  engine::Ref<engine::GameObject> overlay;
  engine::Ref<engine::Animator> animator;
  std::string emergencyAnimatorState;  // the state's full path
  void Show();
  std::shared_ptr<const engine::AnimatorController> GetAnimatorController() const;
  static void DeclareFields(engine::Fields<EmergencyUI>& f) {
    f.Field("overlay", &EmergencyUI::overlay)
        .Field("animator", &EmergencyUI::animator)
        .Field("emergencyAnimatorState", &EmergencyUI::emergencyAnimatorState);
  }
};

class Fader final : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(Fader, engine::Behaviour, "KorvaneUI.Fader")

 public:
  std::string identifier;
  engine::Ref<engine::CanvasGroup> canvasGroup;
  float fadingSpeed = 10;
  std::vector<std::function<void()>> actions;
  float currentAlpha = 0;

  // The shown fader registered under the identifier, or null.
  static Fader* GetFader(const std::string& identifier);
  void FadeAndTakeAction(std::function<void()> action);
  bool IsActionPending() const { return !actions.empty(); }
  bool IsVisible() const;

  static void DeclareFields(engine::Fields<Fader>& f) {
    f.Field("identifier", &Fader::identifier).Field("canvasGroup", &Fader::canvasGroup).Field("fadingSpeed", &Fader::fadingSpeed);
  }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  // Whether this fader holds its identifier: a second fader of one identifier neither
  // registers nor, when it hides, removes the first one's registration.
  bool registered_ = false;
};

}  // namespace KorvaneUI

namespace Korvane {

class SetTeamColor final : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(SetTeamColor, engine::Behaviour, "Korvane.SetTeamColor")

 public:
  std::uint8_t teamID = 0;
  TeamColors teamColors;
  engine::Ref<engine::Image> targetGraphic;
  engine::Color lastTeamColor{0, 0, 0, 0};
  static void DeclareFields(engine::Fields<SetTeamColor>& f) {
    f.Field("teamID", &SetTeamColor::teamID).Field("targetGraphic", &SetTeamColor::targetGraphic);
  }

 protected:
  void LateUpdate() override;

 private:
  bool applied_ = false;
};

}  // namespace Korvane

namespace KorvaneTemp {

class DisconnectButton final : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(DisconnectButton, engine::Behaviour, "KorvaneTemp.DisconnectButton")

 public:
  bool sendForceQuitAnalytic = true;
  void Disconnect();
  static void DeclareFields(engine::Fields<DisconnectButton>& f) {
    f.Field("sendForceQuitAnalytic", &DisconnectButton::sendForceQuitAnalytic);
  }

 protected:
  // A button on the same object leaves the match.
  void Awake() override;
};

class PlayerHealthIndicator final : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(PlayerHealthIndicator, engine::Behaviour, "KorvaneTemp.PlayerHealthIndicator")

 public:
  float increaseLerpSpeed = 7;
  engine::Ref<engine::CanvasGroup> takeDamageIndicator;
  engine::Ref<engine::Slider> healthBar;
  float lastHealth = 0;

  void SetupTakeDamageIndicator(Korvane::GameRule& gameRule);

  static void DeclareFields(engine::Fields<PlayerHealthIndicator>& f) {
    f.Field("increaseLerpSpeed", &PlayerHealthIndicator::increaseLerpSpeed)
        .Field("takeDamageIndicator", &PlayerHealthIndicator::takeDamageIndicator);
  }

 protected:
  void Awake() override;
  void Update() override;

 private:
  bool askedForRule_ = false;
};

}  // namespace KorvaneTemp

#pragma once
// The match's readouts over the HUD: one team's score with its progress toward the target, the
// team deathmatch HUD root that the mode switches on, the remaining time as minutes and
// seconds, and the start message. They read GameManager each frame and keep their last
// values, so a label is rewritten only when what it shows changes. Main thread only.

#include <cstdint>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"
#include "foundation/singleton.h"
#include "match/team_based_game_rule.h"

namespace Korvane {
class GameRule;
}

namespace Korvane::UI {

class TeamScoreDisplay final : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(TeamScoreDisplay, engine::Behaviour, "Korvane.UI.TeamScoreDisplay")

 public:
  std::uint8_t teamID = TeamBasedGameRule::kTeamA;
  engine::Ref<engine::Text> teamScoreText;
  engine::Ref<engine::Slider> teamScoreSlider;  // optional
  TeamColors teamColors;
  engine::Ref<engine::Image> sliderFillImage;
  std::int16_t lastTeamScore = 0;
  GameRule* lastGameRule = nullptr;
  TeamBasedGameRule* teamBasedGameRule = nullptr;
  engine::Color lastTeamColor{0, 0, 0, 0};

  // 0 for anything but team A or B, and without a team rule.
  std::int16_t GetTeamScore(std::uint8_t team) const;

  static void DeclareFields(engine::Fields<TeamScoreDisplay>& f) {
    f.Field("teamID", &TeamScoreDisplay::teamID)
        .Field("teamScoreText", &TeamScoreDisplay::teamScoreText)
        .Field("teamScoreSlider", &TeamScoreDisplay::teamScoreSlider)
        .Field("sliderFillImage", &TeamScoreDisplay::sliderFillImage);
  }

 protected:
  void Awake() override;
  void Update() override;

 private:
  bool colored_ = false;
};

class TeamDeathmatchUI final : public Singleton<TeamDeathmatchUI> {
  KORVANE_DECLARE_TYPE(TeamDeathmatchUI, engine::Behaviour, "Korvane.UI.TeamDeathmatchUI")

 public:
  engine::Ref<engine::GameObject> content;
  void Enable(bool value);
  static void DeclareFields(engine::Fields<TeamDeathmatchUI>& f) { f.Field("content", &TeamDeathmatchUI::content); }

 protected:
  void Awake() override;
  void OnDestroy() override;
};

class GameRemainingTime final : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(GameRemainingTime, engine::Behaviour, "Korvane.UI.GameRemainingTime")

 public:
  static constexpr const char* notAvailableText = "-- : --";
  engine::Ref<engine::Text> remainingTimeText;
  std::int32_t lastRemainingMinutes = 0;
  std::int32_t lastRemainingSeconds = 0;
  std::string lastTimeString = notAvailableText;

  // "mm : ss" of whole minutes and the seconds past them.
  static std::string Format(std::int32_t remainingMilliseconds);

 protected:
  void Awake() override;
  void LateUpdate() override;

 private:
  void Show(const std::string& text);
};

class GameStartMessage final : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(GameStartMessage, engine::Behaviour, "Korvane.UI.GameStartMessage")

 public:
  engine::Ref<engine::GameObject> content;
  engine::Ref<engine::Text> titleText;
  engine::Ref<engine::Text> contentText;
  static void DeclareFields(engine::Fields<GameStartMessage>& f) {
    f.Field("content", &GameStartMessage::content)
        .Field("titleText", &GameStartMessage::titleText)
        .Field("contentText", &GameStartMessage::contentText);
  }

 protected:
  void Update() override;
};

}  // namespace Korvane::UI

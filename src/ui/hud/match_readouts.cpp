/*
 * Puts match state into labels, sliders and the active state of objects. The score, the clock and
 * the start message pull from GameManager::instance() each frame and cope with there being none.
 * The team deathmatch root is pushed instead: its Awake leaves a hook in MatchFeeds for others to
 * call, and its OnDestroy takes the hook back.
 */
#include "ui/hud/match_readouts.h"

#include <cstdio>

#include "engine/core/game_object.h"
#include "match/game_manager.h"
#include "match/match_feeds.h"

namespace Korvane::UI {

void TeamScoreDisplay::Awake() {
  lastTeamScore = 0;
  if (auto* label = teamScoreText.Get()) label->text = "0";
}

std::int16_t TeamScoreDisplay::GetTeamScore(std::uint8_t team) const {
  if (!teamBasedGameRule) return 0;
  if (team == TeamBasedGameRule::kTeamA) return teamBasedGameRule->GetTeamAScore();
  if (team == TeamBasedGameRule::kTeamB) return teamBasedGameRule->GetTeamBScore();
  return 0;
}

void TeamScoreDisplay::Update() {
  GameManager* manager = GameManager::instance();
  if (!manager || manager->gameState() == GameState::Inactive) return;
  // The cast runs again only when the rule pointer changes. A rule that is not team based leaves
  // teamBasedGameRule null, which skips the score but not the colouring below.
  if (manager->gameRule() != lastGameRule) {
    lastGameRule = manager->gameRule();
    teamBasedGameRule = dynamic_cast<TeamBasedGameRule*>(lastGameRule);
  }
  if (teamBasedGameRule) {
    const std::int16_t score = GetTeamScore(teamID);
    if (score != lastTeamScore) {
      if (auto* label = teamScoreText.Get()) label->text = std::to_string(score);
      if (auto* slider = teamScoreSlider.Get()) {
        const std::int16_t target = teamBasedGameRule->GetTeamTargetScore();
        // A score of 15 toward a target of 50 sets 0.3; a target below 1 fills the slider rather
        // than dividing by zero.
        slider->SetValue(target >= 1 ? static_cast<float>(score) / static_cast<float>(target) : 1.0f);
      }
      lastTeamScore = score;
    }
  }
  const engine::Color color = teamColors.GetTeamColor(teamID);
  // colored_ forces the first pass to paint, even when the team's colour equals the clear colour
  // lastTeamColor starts with.
  if (colored_ && color == lastTeamColor) return;
  if (auto* fill = sliderFillImage.Get()) fill->color = color;
  lastTeamColor = color;
  colored_ = true;
}

void TeamDeathmatchUI::Awake() {
  Singleton::Awake();
  // A duplicate stops here, so it does not replace the hook of the live instance.
  if (instance() != this) return;
  Enable(false);
  // The hook captures nothing and looks the instance up when called, so it holds no pointer that
  // could outlive the object.
  MatchFeeds::Current().teamDeathmatchHud = [](bool value) {
    if (auto* ui = instance()) ui->Enable(value);
  };
}

void TeamDeathmatchUI::OnDestroy() {
  if (!instance() || instance() == this) MatchFeeds::Current().teamDeathmatchHud = nullptr;
  Singleton::OnDestroy();
}

void TeamDeathmatchUI::Enable(bool value) {
  if (auto* go = content.Get()) go->SetActive(value);
}

void GameRemainingTime::Awake() {
  if (!remainingTimeText) remainingTimeText = engine::Ref<engine::Text>(GetComponent<engine::Text>());
  Show(notAvailableText);
}

std::string GameRemainingTime::Format(std::int32_t remainingMilliseconds) {
  // 125000 ms gives "02 : 05" and 999 ms gives "00 : 00", as the part second is dropped. Minutes
  // do not roll over into hours: 3600000 ms is "60 : 00".
  const std::int32_t total = remainingMilliseconds / 1000;
  char text[32];
  std::snprintf(text, sizeof text, "%02d : %02d", total / 60, total % 60);
  return text;
}

void GameRemainingTime::LateUpdate() {
  GameManager* manager = GameManager::instance();
  std::int32_t remaining = 0;
  if (!manager || !manager->GetGameRemainingTime(remaining)) {
    Show(notAvailableText);
    return;
  }
  const std::int32_t seconds = remaining / 1000 % 60;
  const std::int32_t minutes = remaining / 1000 / 60;
  // Coming back from "-- : --" rewrites the time even when the values match the last ones.
  if (minutes != lastRemainingMinutes || seconds != lastRemainingSeconds || lastTimeString == notAvailableText)
    Show(Format(remaining));
  lastRemainingMinutes = minutes;
  lastRemainingSeconds = seconds;
}

void GameRemainingTime::Show(const std::string& text) {
  lastTimeString = text;
  if (auto* label = remainingTimeText.Get()) label->text = text;
}

void GameStartMessage::Update() {
  GameManager* manager = GameManager::instance();
  std::string title, body;
  const bool shown = manager && manager->GetGameMessage(title, body);
  if (shown) {
    if (auto* label = titleText.Get()) label->text = title;
    if (auto* label = contentText.Get()) label->text = body;
  }
  // No manager counts as no message, so the panel is hidden then too.
  if (auto* go = content.Get(); go && go->activeSelf() != shown) go->SetActive(shown);
}

}  // namespace Korvane::UI

KORVANE_DEFINE_TYPE(Korvane::UI::TeamScoreDisplay)
KORVANE_DEFINE_TYPE(Korvane::UI::TeamDeathmatchUI)
KORVANE_DEFINE_TYPE(Korvane::UI::GameRemainingTime)
KORVANE_DEFINE_TYPE(Korvane::UI::GameStartMessage)

/*
 * Draws the results of a finished match from two GameManager events, the end reward and the state
 * change, plus a poll of the restart time. A screen subscribes once it finds a manager, keeps that
 * manager in subscribed_, and takes its handlers off the same object when disabled. Rewards are
 * cut to the level curve by ClampToCurve before a bar animates them, and the animation then
 * advances a little per Update from stored counters. In the player-against-player screen the
 * experience panel and the score board are chained through their onClose events, so hiding one
 * opens the other. The reward may arrive before the screen that shows it is visible, so it is
 * stored until then.
 */
#include "ui/hud/game_end.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "content/localization/localization_message_center.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/net/network_client.h"
#include "match/control.h"
#include "match/free_for_all.h"
#include "match/game_manager.h"
#include "match/game_rule.h"
#include "match/player_properties.h"
#include "match/score_data.h"
#include "match/score_manager.h"
#include "match/team_based_game_rule.h"
#include "playerdata/player_data.h"
#include "safezone/safezone_tutorial_manager.h"
#include "ui/hud/hud_support.h"
#include "ui/hud/mobile_input.h"
#include "ui/hud/phase_widgets.h"

namespace Korvane::UI {

using hud::SetShown;

namespace {

void SetText(engine::Text* label, const std::string& text) {
  // Writing only on a difference lets per-frame callers such as LateUpdate leave an unchanged
  // label alone.
  if (label && label->text != text) label->text = text;
}

// Without a manager or a rule the result falls back to Win, so the screens show the victory line
// in that case.
GameResult LocalResult() {
  GameManager* manager = GameManager::instance();
  GameRule* rule = manager ? manager->gameRule() : nullptr;
  return rule ? rule->GetGameResult(PlayerProperties::mine()) : GameResult::Win;
}

void LogClamped(const char* screen, std::uint32_t level, std::uint32_t gain) {
  engine::Debug::LogWarning(std::string(screen) + ": the end reward of level " + std::to_string(level) + " and gain " +
                            std::to_string(gain) + " is outside the level curve and shows clamped");
}

}  // namespace

namespace end_screens {

std::uint32_t NextLevelExperience(std::uint32_t level) { return PlayerDefinition::GetNextLevelingExperience(level); }

// The level is corrected first because both later limits are looked up with it. At kLastLevel
// there is no room left, so a nonzero gain becomes 0 and the result is true.
bool ClampToCurve(std::uint32_t& level, std::uint32_t& experience, std::uint32_t& gain) {
  bool clamped = false;
  if (level < 1 || level > kLastLevel) {
    level = std::clamp<std::uint32_t>(level, 1, kLastLevel);
    clamped = true;
  }
  // A gain of -5 sent unsigned arrives as 4294967291 and becomes 0 here, before it could be cut to
  // the whole remaining curve instead.
  if (gain >= 0x80000000u) {
    gain = 0;
    clamped = true;
  }
  // Cutting the experience does not count as clamping, so it causes no warning in the callers.
  experience = std::min(experience, NextLevelExperience(level));
  // The sum is 64 bits wide so that adding up many levels cannot wrap. At kLastLevel the loop does
  // not run and room stays 0.
  std::uint64_t room = 0;
  for (std::uint32_t l = level; l < kLastLevel; ++l) room += NextLevelExperience(l);
  // Experience already held has used up part of the first level. With two levels left that need
  // 100 and 200, and 30 held, room is 270, so a gain of 500 becomes 270. The inner min keeps the
  // unsigned subtraction from going below zero.
  room -= std::min<std::uint64_t>(room, level < kLastLevel ? experience : 0);
  if (gain > room) {
    gain = static_cast<std::uint32_t>(room);
    clamped = true;
  }
  return clamped;
}

void MarkTab(engine::Button* button, bool selected) {
  if (!button) return;
  // A button without an "on" child is left as it is.
  if (engine::Transform* on = button->transform()->Find("on")) SetShown(on->gameObject(), selected);
}

void SetOnClose(engine::Event<>& onClose, std::function<void()> action) {
  // Clearing first keeps repeated calls, one per UpdateUI, from stacking actions that would all
  // run on one close.
  onClose.Clear();
  onClose.Subscribe(std::move(action));
}

std::string RestartLine(const GameManager& manager, const std::string& restartingLocalization) {
  if (!manager.waitingToRestart()) return {};
  // The cast below drops the fraction, so 4.9 seconds left reads 4 and the last second reads 0.
  const float left = std::max(0.0f, manager.restartTime() - engine::Time::realtimeSinceStartup());
  return restartingLocalization + " " + std::to_string(static_cast<long long>(left));
}

}  // namespace end_screens

using end_screens::kLastLevel;
using end_screens::NextLevelExperience;

// ---- experience panel

void GameEndExp::Awake() { anim = engine::Ref<engine::Animator>(GetComponent<engine::Animator>()); }

// Loads a reward and draws its starting point; the filling itself happens later in Update. The
// coin amount has no part in the clamping.
void GameEndExp::Setup(std::uint32_t level, std::uint32_t experience, std::uint32_t experienceAwarded,
                       std::uint32_t coinReward) {
  // ClampToCurve changes its arguments in place, so the values as sent are copied first for the
  // warning.
  if (const std::uint32_t sentLevel = level, sentGain = experienceAwarded;
      end_screens::ClampToCurve(level, experience, experienceAwarded))
    LogClamped("GameEndExp", sentLevel, sentGain);
  // expReward keeps the whole gain and sets the fill speed, while currentExpReward counts down
  // what is still to be added.
  expReward = experienceAwarded;
  currentExp = static_cast<float>(experience);
  playExpAnim = true;
  lastLevel = level;
  lastExp = experience;
  currentExpReward = static_cast<float>(experienceAwarded);
  SetText(coinRewardText.Get(), std::to_string(coinReward));
  UpdateExpAndLevel(NextLevelExperience(lastLevel));
  SetText(expGainText.Get(), " +" + std::to_string(expReward));
}

// Redraws the level, the numbers and the bar from lastLevel and currentExp. The caller passes the
// need of lastLevel, so after a level-up it has to be looked up again; at kLastLevel it is not
// used.
void GameEndExp::UpdateExpAndLevel(std::uint32_t nextExp) {
  SetText(levelText.Get(), std::to_string(lastLevel));
  if (lastLevel >= kLastLevel) {
    SetText(currentExpText.Get(), "--/--");
    fill_ = 1;
  } else {
    currentExp = std::clamp(currentExp, 0.0f, static_cast<float>(nextExp));
    SetText(currentExpText.Get(),
            std::to_string(static_cast<long long>(std::lround(currentExp))) + "/" + std::to_string(nextExp));
    // A level that needs nothing counts as full, which also avoids dividing by zero.
    fill_ = nextExp ? std::clamp(currentExp / static_cast<float>(nextExp), 0.0f, 1.0f) : 1.0f;
  }
  engine::RectTransform* bar = expBar.Get();
  const engine::RectTransform* background = expBarBackground.Get();
  if (!bar || !background) return;
  // The fill is stretched over its background; its right edge moves in by the part not filled.
  const float right = -(1 - fill_) * background->rect().width;
  // With a background 200 wide and a fill of 0.25, right is -150: the bar becomes 150 narrower and
  // its centre moves 75 to the left, which keeps the left edge in place for a centred pivot.
  bar->sizeDelta.x = right;
  bar->anchoredPosition.x = right / 2;
}

void GameEndExp::Update() {
  if (engine::Animator* animator = anim.Get()) {
    // The fill waits for the opening animation, so the player sees the bar from its start.
    if (hud::StillPlaying(animator, openAnim)) return;
    const engine::StateSnapshot state = animator->GetCurrentStateSnapshot(0);
    if (state.IsName(closeAnim)) {
      // The end of the closing animation is noticed here; this completes a Show(false) that chose
      // to animate.
      if (state.normalizedTime >= 1) OnClose();
      return;
    }
  }
  if (!playExpAnim || currentExpReward <= 0) return;
  std::uint32_t next = NextLevelExperience(lastLevel);
  if (lastLevel >= kLastLevel || expAnimDuration <= 0) {
    // The curve ends here (or nothing to animate over): the rest of the gain goes at once.
    if (lastLevel < kLastLevel) currentExp += currentExpReward;
    currentExpReward = 0;
    playExpAnim = false;
    UpdateExpAndLevel(next);
    return;
  }
  // The step is a share of the whole gain, so a gain of 500 over 2.5 seconds adds 200 a second, or
  // 4 in a frame of 0.02 seconds.
  const float d = engine::Time::deltaTime() * static_cast<float>(expReward) / expAnimDuration;
  currentExp += d;
  currentExpReward -= d;
  if (currentExp >= static_cast<float>(next)) {
    // What goes past the boundary carries over: 98 plus 4 in a level of 100 becomes 2 in the next
    // level. The need is then read again for the redraw below.
    currentExp -= static_cast<float>(next);
    lastLevel += 1;
    next = NextLevelExperience(lastLevel);
  }
  if (currentExpReward <= 0) {
    playExpAnim = false;
    // currentExpReward is zero or negative here. With 3 left and a step of 4 it is -1, and adding
    // it takes the extra point back.
    currentExp += currentExpReward;  // the last frame's overshoot
  }
  UpdateExpAndLevel(next);
}

// Opening restarts the panel from the first frame of openAnim. Closing has three ways: without an
// animator the object is just switched off and onClose does not run; if it is inactive or still
// mid-animation it closes at once and runs onClose; otherwise closeAnim plays and Update finishes
// the job.
void GameEndExp::Show(bool isShow) {
  // A panel that has never been shown has not woken yet.
  if (!anim) anim = engine::Ref<engine::Animator>(GetComponent<engine::Animator>());
  engine::GameObject* go = gameObject();
  engine::Animator* animator = anim.Get();
  if (isShow) {
    // Switching off and on again restarts a panel that is already active and resets isClosing
    // through OnDisable.
    go->SetActive(false);
    go->SetActive(true);
    if (animator) animator->Play(openAnim, 0, 0);
    isClosing = false;
    return;
  }
  if (!animator) {
    go->SetActive(false);
    return;
  }
  // An inactive panel still goes through OnClose, because the tab switch relies on onClose to open
  // the other panel.
  if (!go->activeSelf() || animator->GetCurrentStateSnapshot(0).normalizedTime < 1) {
    isClosing = true;
    OnClose();
    return;
  }
  animator->Play(closeAnim, 0, 0);
  isClosing = true;
}

void GameEndExp::OnClose() {
  // Deactivating the object can run OnDisable, which resets isClosing, so the flag is read
  // beforehand; otherwise onClose would be skipped.
  const bool closing = isClosing;
  gameObject()->SetActive(false);
  if (closing) onClose.Invoke();
}

// ---- game-end canvas

void GameEndCanvas::Start() {
  if (engine::Button* button = backSafeZoneBtn.Get()) button->onClick.Subscribe([] { LeaveMatch(); });
  if (engine::Image* mask = maskImage.Get()) SetShown(mask->gameObject(), false);
}

void GameEndCanvas::OnEnable() { GameManagerInital(); }

// Drops a running fill and arms the wait. Update does the subscribing, since the manager may not
// exist yet when the canvas is enabled.
void GameEndCanvas::GameManagerInital() {
  fill_ = Fill::None;
  waitingForManager_ = true;
}

void GameEndCanvas::OnDisable() {
  waitingForManager_ = false;
  // The handlers come off the manager they were added to, which need not be the current instance
  // any more.
  if (GameManager* manager = subscribed_.Get()) {
    manager->onObtainGameEndReward.Remove(this, &GameEndCanvas::OnObtainGameEndReward);
    manager->onGameStateChanged.Remove(this, &GameEndCanvas::OnGameStateChanged);
  }
  subscribed_ = nullptr;
}

void GameEndCanvas::Update() {
  if (waitingForManager_) {
    GameManager* manager = GameManager::instance();
    if (!manager) return;
    waitingForManager_ = false;
    // Calling GameManagerInital again without a disable in between arms the wait a second time;
    // this check then prevents a double subscription.
    if (subscribed_.Get() != manager) {
      manager->onObtainGameEndReward.Add(this, &GameEndCanvas::OnObtainGameEndReward);
      manager->onGameStateChanged.Add(this, &GameEndCanvas::OnGameStateChanged);
      subscribed_ = engine::Ref<GameManager>(manager);
    }
    // Until a reward starts the fill, the bar shows the values from before the match.
    DisplayPlayerLevelingData(manager->preGamePlayerLevel, manager->preGamePlayerExperience);
  }
  StepFill();
}

void GameEndCanvas::DisplayPlayerLevelingData(std::uint32_t level, std::uint32_t experience) {
  SetText(levelText.Get(), "LEVEL " + std::to_string(level));
  engine::Slider* bar = expProgressBar.Get();
  if (level >= kLastLevel) {
    SetText(expText.Get(), "--/--");
    if (bar) bar->SetValue(1);
    return;
  }
  const std::uint32_t next = NextLevelExperience(level);
  // The numbers are capped at the level's need, so 130 of 100 is drawn as 100/100 with a full bar.
  const std::uint32_t shown = std::min(experience, next);
  SetText(expText.Get(), std::to_string(shown) + "/" + std::to_string(next));
  if (bar) bar->SetValue(next ? static_cast<float>(shown) / static_cast<float>(next) : 1.0f);
}

void GameEndCanvas::OnGameStateChanged(GameState state) {
  if (state != GameState::Restarting && state != GameState::GameEnded) return;
  if (ScoreBoardPanelManager* board = ScoreBoardPanelManager::instance()) board->HideScoreBoard();
  if (state == GameState::Restarting) {
    SetShown(content.Get(), false);
    return;
  }
  // The content has to be active before the stored award runs, because OnObtainGameEndReward
  // stores the reward again while it is hidden.
  SetShown(content.Get(), true);
  DisplayGameResult();
  if (delayedAwardExperience) {
    const std::function<void()> award = std::move(delayedAwardExperience);
    // The field is emptied before the call, not after it: if a parent is still inactive, the call
    // stores a new award here, and clearing later would lose it.
    delayedAwardExperience = nullptr;
    award();
  }
}

void GameEndCanvas::DisplayGameResult() {
  // A result other than Win shows the lose line, unlike GameEndUIPvP::UpdateUI, which tests Win
  // and Lose separately.
  const bool win = LocalResult() == GameResult::Win;
  if (victoryText) SetShown(victoryText->gameObject(), win);
  if (loseText) SetShown(loseText->gameObject(), !win);
}

void GameEndCanvas::OnObtainGameEndReward(std::uint32_t level, std::uint32_t experience, std::uint32_t experienceReward,
                                          CurrencyReward currencyReward) {
  engine::GameObject* shown = content.Get();
  if (!shown || !shown->activeInHierarchy()) {
    // The reward is kept until OnGameStateChanged shows the content; a later reward replaces a
    // stored one. The reference lets the stored call do nothing once the canvas is gone.
    engine::Ref<GameEndCanvas> self(this);
    delayedAwardExperience = [self, level, experience, experienceReward, currencyReward] {
      if (self) self->OnObtainGameEndReward(level, experience, experienceReward, currencyReward);
    };
    return;
  }
  if (experienceReward == 0) return;
  if (const std::uint32_t sentLevel = level, sentGain = experienceReward;
      end_screens::ClampToCurve(level, experience, experienceReward))
    LogClamped("GameEndCanvas", sentLevel, sentGain);
  // Clamping can bring the gain down to 0, for example at kLastLevel, so it is tested a second
  // time and the bar stays as it was.
  if (experienceReward == 0) return;
  level_ = level;
  experience_ = experience;
  awarded_ = experienceReward;
  fill_ = Fill::WaitingForAppearance;
}

// One resumption a frame of the experience routine: it never passes a level boundary within
// a frame, shows a full bar for a frame at each one, then the new level for a frame.
void GameEndCanvas::StepFill() {
  // The cycle is Filling, ShowingFull, LevelUp and back to Filling, until the gain is used up or
  // kLastLevel is reached.
  switch (fill_) {
    case Fill::None:
      return;
    case Fill::WaitingForAppearance:
      if (hud::StillPlaying(anim.Get(), "Endgame")) return;
      fill_ = Fill::Filling;
      [[fallthrough]];
    case Fill::Filling: {
      if (awarded_ == 0 || level_ >= kLastLevel) {
        fill_ = Fill::None;
        return;
      }
      const std::uint32_t next = NextLevelExperience(level_);
      // Rounding up keeps the points whole: at 200 a second and a frame of 0.016 seconds, 3.2
      // becomes 4. The inner min keeps the step within the gain that is left.
      const auto step = static_cast<std::uint32_t>(
          std::ceil(std::min(expIncreaseSpeed * engine::Time::deltaTime(), static_cast<float>(awarded_))));
      // At least one point is tried even when the frame time is 0, and the step stops at the level
      // boundary. At 98 of 100 a step of 4 adds 2, and the other 2 stay in awarded_ for the next
      // level. A level that starts full adds 0 and goes straight to ShowingFull.
      const std::uint32_t add = std::min(std::max<std::uint32_t>(step, 1), next - std::min(experience_, next));
      experience_ += add;
      awarded_ -= std::min(awarded_, add);
      if (experience_ < next) {
        DisplayPlayerLevelingData(level_, experience_);
        return;
      }
      DisplayPlayerLevelingData(level_, next);
      fill_ = Fill::ShowingFull;
      return;
    }
    case Fill::ShowingFull:
      // Filling stops exactly at the boundary, so this leaves 0 for the new level.
      experience_ -= NextLevelExperience(level_);
      level_ += 1;
      DisplayPlayerLevelingData(level_, experience_);
      fill_ = Fill::LevelUp;
      return;
    case Fill::LevelUp:
      fill_ = Fill::Filling;
      // fill_ is already Filling, so this call goes one level deep and spends the current frame on
      // filling.
      StepFill();
      return;
  }
}

// ---- player-against-player results

void GameEndUIPvP::Awake() {
  Singleton::Awake();
  // The buttons hold a reference and not a bare pointer, so a click after this screen is destroyed
  // does nothing.
  engine::Ref<GameEndUIPvP> self(this);
  auto bind = [&](engine::Button* button, std::function<void(GameEndUIPvP&)> action) {
    if (button) button->onClick.Subscribe([self, action] {
      if (self) action(*self.Get());
    });
  };
  bind(scoreButton.Get(), [](GameEndUIPvP& s) { s.SwitchStageResultTab(true); });
  bind(rewardButton.Get(), [](GameEndUIPvP& s) { s.SwitchStageResultTab(false); });
  bind(leaveGameButton.Get(), [](GameEndUIPvP& s) { s.BackToSafezone(); });
  // The term is translated once here and reused by LateUpdate for the countdown.
  restartingLocalization = LocalizationMessageCenter::GetTermTranslation(end_screens::kRestartingTerm);
}

void GameEndUIPvP::LateUpdate() {
  GameManager* manager = GameManager::instance();
  // Subscribing waits for the rule as well as the manager, since the rule decides whether this
  // screen applies at all.
  if (!manager || !manager->gameRule()) return;
  if (!IsPvpGame()) {
    // For other rules the screen switches itself off before it subscribes to anything.
    gameObject()->SetActive(false);
    return;
  }
  if (isAddingEventToGameManager) {
    // Removing first means that arming the flag again cannot register the handlers twice.
    Unsubscribe();
    manager->onObtainGameEndReward.Add(this, &GameEndUIPvP::OnObtainGameEndReward);
    manager->onGameStateChanged.Add(this, &GameEndUIPvP::OnGameStateChanged);
    subscribed_ = engine::Ref<GameManager>(manager);
    isAddingEventToGameManager = false;
  }
  if (mainPanel && mainPanel->activeSelf())
    SetText(restartingText.Get(), end_screens::RestartLine(*manager, restartingLocalization));
}

void GameEndUIPvP::Unsubscribe() {
  if (GameManager* manager = subscribed_.Get()) {
    manager->onObtainGameEndReward.Remove(this, &GameEndUIPvP::OnObtainGameEndReward);
    manager->onGameStateChanged.Remove(this, &GameEndUIPvP::OnGameStateChanged);
  }
  subscribed_ = nullptr;
}

void GameEndUIPvP::OnDisable() {
  Unsubscribe();
  // Arms the subscription again, so the first LateUpdate after re-enabling picks up the manager of
  // that time.
  isAddingEventToGameManager = true;
}

void GameEndUIPvP::OnDestroy() {
  // After OnDisable this has nothing left to do, because subscribed_ is already empty.
  Unsubscribe();
  Singleton::OnDestroy();
}

bool GameEndUIPvP::IsPvpGame() {
  GameManager* manager = GameManager::instance();
  const GameRule* rule = manager ? manager->gameRule() : nullptr;
  if (!rule) return false;
  // typeid compares the exact dynamic type, so a class derived from one of these rules does not
  // match and has to be added here and in GetGameMode. The null check comes first because typeid
  // on a dereferenced null pointer throws.
  const std::type_info& kind = typeid(*rule);
  return kind == typeid(Control) || kind == typeid(TeamDeathmatch) || kind == typeid(FreeForAll);
}

std::string GameEndUIPvP::GetGameMode() {
  GameManager* manager = GameManager::instance();
  const GameRule* rule = manager ? manager->gameRule() : nullptr;
  if (rule) {
    const std::type_info& kind = typeid(*rule);
    if (kind == typeid(Control)) return LocalizationMessageCenter::GameModeControl();
    if (kind == typeid(FreeForAll)) return LocalizationMessageCenter::GameModeFreeForAll();
    if (kind == typeid(TeamDeathmatch)) return LocalizationMessageCenter::GameModeTeamDeathMatch();
  }
  engine::Debug::Log("Unknown Game Mode!");
  return {};
}

void GameEndUIPvP::OnGameStateChanged(GameState state) {
  // State changes are ignored while no network client is active.
  if (!engine::NetworkClient::active()) return;
  engine::Debug::Log("[GameEndUIPVP] Game state change to=> " + std::string(GameStateName(state)));
  if (state != GameState::GameEnded) return;
  Show(true);
  MobileInputManager::RequestHideMobileInput(MobileInputHidingReason::GameEnd, true);
}

void GameEndUIPvP::Show(bool isShow) {
  // The tabs, texts and backgrounds are set before the main panel appears.
  UpdateUI();
  SetShown(mainPanel.Get(), isShow);
  SafezoneTutorialManager::SetFinishedMission(TutorialMissionType::PvP);
}

void GameEndUIPvP::UpdateUI() {
  const bool team = IsTeamBasedGame();
  SetShown(bgTeam.Get(), team);
  SetShown(bgFreeForAll.Get(), !team);
  // Chosen before the wiring below; SwitchStageResultTab later closes this same board.
  activeScoreboard = team ? teamGameScoreboard : freeGameScoreboard;
  GameEndExp* exp = endGameExpPanel.Get();
  ScoreBoardPvP* board = activeScoreboard.Get();
  if (exp && board) {
    engine::Ref<ScoreBoardPvP> boardRef(board);
    engine::Ref<GameEndExp> expRef(exp);
    // Each panel opens the other when it has closed. These two actions replace the ones from an
    // earlier call and must be in place before the Show calls at the end.
    end_screens::SetOnClose(exp->onClose, [boardRef] {
      if (boardRef) boardRef->Show(true);
    });
    end_screens::SetOnClose(board->onClose, [expRef] {
      if (expRef) expRef->Show(true);
    });
  }
  SetText(gameModeText.Get(), GetGameMode());
  const GameResult result = LocalResult();
  SetShown(winText.Get(), result == GameResult::Win);
  SetShown(losetext.Get(), result == GameResult::Lose);
  if (exp) exp->Show(false);
  // Opens the board directly, which also covers a missing experience panel or one that closes
  // without running its onClose.
  if (board) board->Show(true);
}

// Closes only the panel that is leaving; its onClose action from UpdateUI opens the requested one,
// after the closing animation if there is one. The tab marks change at once.
void GameEndUIPvP::SwitchStageResultTab(bool showingScoreboard) {
  if (showingScoreboard) {
    if (GameEndExp* exp = endGameExpPanel.Get()) exp->Show(false);
  } else if (ScoreBoardPvP* board = activeScoreboard.Get()) {
    board->Show(false);
  }
  end_screens::MarkTab(scoreButton.Get(), showingScoreboard);
  end_screens::MarkTab(rewardButton.Get(), !showingScoreboard);
}

void GameEndUIPvP::OnObtainGameEndReward(std::uint32_t level, std::uint32_t experience, std::uint32_t experienceReward,
                                         CurrencyReward currencyReward) {
  // The panel keeps the gain pending until its own Update fills the bar, so the reward can arrive
  // while the score tab is in front. Setup takes its numbers by value, so the log below shows them
  // as sent, before clamping.
  if (GameEndExp* exp = endGameExpPanel.Get()) exp->Setup(level, experience, experienceReward, currencyReward.CoinReward);
  engine::Debug::Log("[GameEndUIPVP] => OnObtainGameEndReward. Level: " + std::to_string(level) +
                     " ,current exp:" + std::to_string(experience) + " ,exp reward: " + std::to_string(experienceReward) +
                     " ,coin reward: " + std::to_string(currencyReward.CoinReward));
}

void GameEndUIPvP::BackToSafezone() { LeaveMatch(); }

// ---- reward rows

std::vector<GameEndRewardUIElement> GameEndRewardManager::RowsOf(std::uint32_t experienceReward,
                                                                 const CurrencyReward& reward) {
  std::vector<GameEndRewardUIElement> rows;
  // The order of this array is the order of the rows, and zero amounts are left out. An experience
  // of 120 with 50 in CoinReward and nothing else gives "EXP" with "+120" and "SILVER COIN" with
  // "+50".
  const std::pair<const char*, std::uint32_t> amounts[] = {
      {"EXP", experienceReward},           {"MEDAL", reward.MedalReward}, {"GOLD COIN", reward.DiamondReward},
      {"SILVER COIN", reward.CoinReward}, {"STEEL", reward.SteelReward}, {"COPPER", reward.CopperReward},
  };
  for (const auto& [title, amount] : amounts)
    if (amount != 0) rows.push_back({title, "+" + std::to_string(amount)});
  return rows;
}

void GameEndRewardManager::OnEnable() {
  if (GameManager* manager = GameManager::instance()) {
    manager->onObtainGameEndReward.Add(this, &GameEndRewardManager::OnObtainGameEndReward);
    subscribed_ = engine::Ref<GameManager>(manager);
  }
}

void GameEndRewardManager::OnDisable() {
  ScrollRectBase::OnDisable();
  if (GameManager* manager = subscribed_.Get())
    manager->onObtainGameEndReward.Remove(this, &GameEndRewardManager::OnObtainGameEndReward);
  subscribed_ = nullptr;
  // Rows are appended on each reward, so they are dropped here to keep them out of the next time
  // the list is enabled.
  elementList.clear();
}

void GameEndRewardManager::Show() { SetShown(rewardContent.Get(), true); }
void GameEndRewardManager::Hide() { SetShown(rewardContent.Get(), false); }

void GameEndRewardManager::OnObtainGameEndReward(std::uint32_t, std::uint32_t, std::uint32_t experienceReward,
                                                 CurrencyReward currencyReward) {
  // Adds to the existing rows, so a second reward while enabled extends the list and does not
  // replace it.
  for (GameEndRewardUIElement& row : RowsOf(experienceReward, currencyReward)) elementList.push_back(std::move(row));
  Refresh();
}

void GameEndRewardManager::Refresh() {
  Setup(static_cast<std::int32_t>(elementList.size()),
        [this](engine::GameObject* item, std::int32_t index) { SetupCallback(item, index); }, false);
}

void GameEndRewardManager::SetupCallback(engine::GameObject* itemObject, std::int32_t index) {
  ScrollRectBase::SetupCallback(itemObject, index);
  auto* row = itemObject ? itemObject->GetComponent<GameEndRewardComponent>() : nullptr;
  // The index is checked against the current list before it is used, and an item without the row
  // component is left as the base class set it up.
  if (row && index >= 0 && static_cast<std::size_t>(index) < elementList.size())
    row->Setup(elementList[static_cast<std::size_t>(index)].title, elementList[static_cast<std::size_t>(index)].value);
}

// ---- final score lists

void GameEndScoreBoardPanelManager::Refresh() {
  RefreshScoreLists(scoreBoardPanel.Get(), teamAScoreBoardPanel.Get(), teamBScoreBoardPanel.Get());
}

void GameEndScoreBoardPanelManager::ShowScoreBoard() {
  // The lists are refreshed before they are shown, so they do not appear with older scores.
  Refresh();
  ShowScoreLists(scoreBoardPanel.Get(), teamAScoreBoardPanel.Get(), teamBScoreBoardPanel.Get());
}

void GameEndScoreBoardPanelManager::HideScoreBoard() {
  HideScoreLists(scoreBoardPanel.Get(), teamAScoreBoardPanel.Get(), teamBScoreBoardPanel.Get());
}

}  // namespace Korvane::UI

void GameEndRewardComponent::Setup(const std::string& title, const std::string& value) {
  if (engine::Text* label = titleText.Get()) label->text = title;
  if (engine::Text* label = valueText.Get()) label->text = value;
}

void GameEndContent::Start() {
  engine::Ref<GameEndContent> self(this);
  if (engine::Button* button = rewardBtn.Get()) button->onClick.Subscribe([self] {
      if (self) self->ChangeState(BoardState::Reward);
    });
  if (engine::Button* button = scoreBtn.Get()) button->onClick.Subscribe([self] {
      if (self) self->ChangeState(BoardState::Score);
    });
  restartingText = LocalizationMessageCenter::GetTermTranslation(Korvane::UI::end_screens::kRestartingTerm);
}

void GameEndContent::OnEnable() {
  const Korvane::ScoreManager* registry = Korvane::ScoreManager::instance();
  const Korvane::PlayerProperties* mine = Korvane::PlayerProperties::mine();
  if (registry && mine)
    if (const auto* data = dynamic_cast<const Korvane::PvpScoreData*>(registry->GetPlayerScoreData(mine))) {
      if (engine::Text* label = killCountText.Get()) label->text = std::to_string(data->killCount);
      if (engine::Text* label = assistCountText.Get()) label->text = std::to_string(data->assistCount);
    }
  // Each enabling starts on the reward tab, whatever was selected before.
  ChangeState(BoardState::Reward);
}

void GameEndContent::ChangeState(BoardState state) {
  // The tab being shown has its button disabled and its label in turnOffTextColor; the other one
  // can be pressed and uses turnOnTextColor.
  auto tab = [this](engine::Button* button, bool usable) {
    if (!button) return;
    button->interactable = usable;
    if (auto* label = button->GetComponentInChildren<engine::Text>(true)) label->color = usable ? turnOnTextColor : turnOffTextColor;
  };
  tab(rewardBtn.Get(), state != BoardState::Reward);
  tab(scoreBtn.Get(), state != BoardState::Score);
  auto* rewards = gameEndRewardManager.Get();
  auto* lists = gameEndScoreBoardPanelManager.Get();
  if (state == BoardState::Reward) {
    if (rewards) rewards->Show();
    if (lists) lists->HideScoreBoard();
  } else {
    if (lists) lists->ShowScoreBoard();
    if (rewards) rewards->Hide();
  }
}

void GameEndContent::LateUpdate() {
  const Korvane::GameManager* manager = Korvane::GameManager::instance();
  if (engine::Text* label = gameRestartingMsgText.Get())
    label->text = manager ? Korvane::UI::end_screens::RestartLine(*manager, restartingText) : std::string();
}

// These lines pair with the KORVANE_DECLARE_TYPE in each class of the header; they stand outside
// the namespaces, so they use full names.
KORVANE_DEFINE_TYPE(Korvane::UI::GameEndExp)
KORVANE_DEFINE_TYPE(Korvane::UI::GameEndCanvas)
KORVANE_DEFINE_TYPE(Korvane::UI::GameEndUIPvP)
KORVANE_DEFINE_TYPE(Korvane::UI::GameEndRewardManager)
KORVANE_DEFINE_TYPE(Korvane::UI::GameEndScoreBoardPanelManager)
KORVANE_DEFINE_TYPE(GameEndRewardComponent)
KORVANE_DEFINE_TYPE(GameEndContent)

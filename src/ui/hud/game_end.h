#pragma once
// The end-of-match screens of player-against-player matches, fed by the match's end reward
// (GameManager::onObtainGameEndReward: the level and experience from before the match, the
// experience gained and the currencies) and by its state:
// - GameEndExp: the experience-and-coin panel of the result screens (also the cooperative
//   one): the gain fills the bar in expAnimDuration seconds whatever its size, over the level
//   curve, and the panel opens and closes with an animation, then runs its onClose action,
//   which the result screens use to switch tabs.
// - GameEndCanvas: a whole end canvas: win or lose line, and a level bar that fills the gain
//   at expIncreaseSpeed points a second, one level boundary at a time.
// - GameEndUIPvP: the result screen of the player-against-player rules: mode name, win and
//   lose lines, the experience and score-board tabs, the restart countdown and the leave button.
// - GameEndContent with GameEndRewardManager (one row per currency gained) and
//   GameEndScoreBoardPanelManager (the final lists, teams apart): another form of results.
// The level curve ends at kLastLevel: a bar there is full and reads "--/--", and no fill goes
// beyond it. Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "content/items/currency.h"
#include "engine/anim/animator.h"
#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/math/color.h"
#include "engine/ui/ui.h"
#include "foundation/singleton.h"
#include "match/game_state.h"
#include "playerdata/player_data.h"
#include "ui/hud/score_board.h"
#include "ui/toolkit/scroll_list_bases.h"

namespace Korvane {
class GameManager;
}

namespace Korvane::UI {

namespace end_screens {

constexpr std::uint32_t kLastLevel = PlayerDefinition::maxLevel;
// The experience that fills a level of the curve.
std::uint32_t NextLevelExperience(std::uint32_t level);
// A reward's start as the curve can show it: the level within 1..kLastLevel and the gain no
// more than what reaches kLastLevel from there (a gain over 2^31 is a negative one sent
// unsigned: none). True when something had to be clamped.
bool ClampToCurve(std::uint32_t& level, std::uint32_t& experience, std::uint32_t& gain);
// Shows the "on" mark of a tab button exactly when the tab is selected.
void MarkTab(engine::Button* button, bool selected);
// Replaces what an event ran on close with one action.
void SetOnClose(engine::Event<>& onClose, std::function<void()> action);
// The restart line: the translated term, a space and the whole seconds left (0 when past);
// empty when the match is not waiting to restart.
std::string RestartLine(const GameManager& manager, const std::string& restartingLocalization);
constexpr const char* kRestartingTerm = "RESTARTING IN";

}  // namespace end_screens

class GameEndExp final : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(GameEndExp, engine::Behaviour, "Korvane.UI.GameEndExp")

 public:
  float expAnimDuration = 2.5f;
  engine::Ref<engine::RectTransform> expBarBackground;
  engine::Ref<engine::RectTransform> expBar;
  engine::Ref<engine::Text> expGainText, currentExpText, levelText, coinRewardText;
  engine::Ref<engine::Image> rankSprite;
  std::string openAnim = "PVEBaseEXPCoin_appear";
  std::string closeAnim = "PVEBaseEXPCoin_disappear";
  engine::Ref<engine::Animator> anim;
  std::uint32_t lastLevel = 1, lastExp = 0;
  float currentExp = 0;
  std::uint32_t expReward = 0;
  float currentExpReward = 0;
  bool playExpAnim = false;
  bool isClosing = false;
  engine::Event<> onClose;

  void Setup(std::uint32_t level, std::uint32_t experience, std::uint32_t experienceAwarded, std::uint32_t coinReward);
  void UpdateExpAndLevel(std::uint32_t nextExp);
  void Show(bool isShow);
  void OnClose();
  // The bar's fill, 0..1, as last drawn.
  float fill() const { return fill_; }

  static void DeclareFields(engine::Fields<GameEndExp>& f) {
    f.Field("expAnimDuration", &GameEndExp::expAnimDuration)
        .Field("expBarBackground", &GameEndExp::expBarBackground)
        .Field("expBar", &GameEndExp::expBar)
        .Field("expGainText", &GameEndExp::expGainText)
        .Field("currentExpText", &GameEndExp::currentExpText)
        .Field("levelText", &GameEndExp::levelText)
        .Field("coinRewardText", &GameEndExp::coinRewardText)
        .Field("rankSprite", &GameEndExp::rankSprite)
        .Field("openAnim", &GameEndExp::openAnim)
        .Field("closeAnim", &GameEndExp::closeAnim);
  }

 protected:
  void Awake() override;
  void Update() override;
  void OnDisable() override { isClosing = false; }

 private:
  float fill_ = 0;
};

class GameEndCanvas final : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(GameEndCanvas, engine::Behaviour, "Korvane.UI.GameEndCanvas")

 public:
  engine::Ref<engine::Animator> anim;
  engine::Ref<engine::GameObject> content;
  engine::Ref<engine::Button> backSafeZoneBtn;
  engine::Ref<engine::Image> maskImage;
  engine::Ref<engine::Slider> expProgressBar;
  engine::Ref<engine::Text> levelText, expText;
  float expIncreaseSpeed = 200;
  std::function<void()> delayedAwardExperience;
  engine::Ref<engine::Text> victoryText, loseText;

  void DisplayPlayerLevelingData(std::uint32_t level, std::uint32_t experience);
  void OnObtainGameEndReward(std::uint32_t level, std::uint32_t experience, std::uint32_t experienceReward,
                             CurrencyReward currencyReward);
  void OnGameStateChanged(GameState gameState);
  void DisplayGameResult();
  void GameManagerInital();
  void StartQuickMatch() {}

  static void DeclareFields(engine::Fields<GameEndCanvas>& f) {
    f.Field("anim", &GameEndCanvas::anim)
        .Field("content", &GameEndCanvas::content)
        .Field("backSafeZoneBtn", &GameEndCanvas::backSafeZoneBtn)
        .Field("maskImage", &GameEndCanvas::maskImage)
        .Field("expProgressBar", &GameEndCanvas::expProgressBar)
        .Field("levelText", &GameEndCanvas::levelText)
        .Field("expText", &GameEndCanvas::expText)
        .Field("expIncreaseSpeed", &GameEndCanvas::expIncreaseSpeed)
        .Field("victoryText", &GameEndCanvas::victoryText)
        .Field("loseText", &GameEndCanvas::loseText);
  }

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  // The set-up routine waits for the match; the experience routine fills the bar.
  enum class Fill { None, WaitingForAppearance, Filling, ShowingFull, LevelUp };
  void StepFill();
  bool waitingForManager_ = false;
  engine::Ref<GameManager> subscribed_;
  Fill fill_ = Fill::None;
  std::uint32_t level_ = 1, experience_ = 0, awarded_ = 0;
};

class GameEndUIPvP final : public Singleton<GameEndUIPvP> {
  KORVANE_DECLARE_TYPE(GameEndUIPvP, engine::Behaviour, "Korvane.UI.GameEndUIPvP")

 public:
  engine::Ref<engine::GameObject> mainPanel, bgTeam, bgFreeForAll, winText, losetext;
  engine::Ref<ScoreBoardPvP> teamGameScoreboard, freeGameScoreboard;
  engine::Ref<GameEndExp> endGameExpPanel;
  engine::Ref<engine::Text> gameModeText, restartingText;
  engine::Ref<engine::Button> scoreButton, rewardButton, leaveGameButton;
  std::string restartingLocalization;
  bool isAddingEventToGameManager = true;
  engine::Ref<ScoreBoardPvP> activeScoreboard;

  void Show(bool isShow);
  void UpdateUI();
  static bool IsPvpGame();
  static std::string GetGameMode();
  void SwitchStageResultTab(bool showingScoreboard);
  void OnGameStateChanged(GameState gameState);
  void OnObtainGameEndReward(std::uint32_t level, std::uint32_t experience, std::uint32_t experienceReward,
                             CurrencyReward currencyReward);
  void BackToSafezone();

  static void DeclareFields(engine::Fields<GameEndUIPvP>& f) {
    f.Field("mainPanel", &GameEndUIPvP::mainPanel)
        .Field("bgTeam", &GameEndUIPvP::bgTeam)
        .Field("bgFreeForAll", &GameEndUIPvP::bgFreeForAll)
        .Field("winText", &GameEndUIPvP::winText)
        .Field("losetext", &GameEndUIPvP::losetext)
        .Field("teamGameScoreboard", &GameEndUIPvP::teamGameScoreboard)
        .Field("freeGameScoreboard", &GameEndUIPvP::freeGameScoreboard)
        .Field("endGameExpPanel", &GameEndUIPvP::endGameExpPanel)
        .Field("gameModeText", &GameEndUIPvP::gameModeText)
        .Field("restartingText", &GameEndUIPvP::restartingText)
        .Field("scoreButton", &GameEndUIPvP::scoreButton)
        .Field("rewardButton", &GameEndUIPvP::rewardButton)
        .Field("leaveGameButton", &GameEndUIPvP::leaveGameButton);
  }

 protected:
  void Awake() override;
  void LateUpdate() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void Unsubscribe();
  engine::Ref<GameManager> subscribed_;
};

// One reward row: a title and its "+amount".
struct GameEndRewardUIElement {
  std::string title;
  std::string value;
  friend bool operator==(const GameEndRewardUIElement&, const GameEndRewardUIElement&) = default;
};

class GameEndRewardManager final : public ScrollRectBase {
  KORVANE_DECLARE_TYPE(GameEndRewardManager, ScrollRectBase, "Korvane.UI.GameEndRewardManager")

 public:
  std::vector<GameEndRewardUIElement> elementList;
  engine::Ref<engine::GameObject> rewardContent;

  void Show();
  void Hide();
  void OnObtainGameEndReward(std::uint32_t level, std::uint32_t experience, std::uint32_t experienceReward,
                             CurrencyReward currencyReward);
  void Refresh();
  void SetupCallback(engine::GameObject* itemObject, std::int32_t index) override;
  // The rows of a reward in their order (no arena tickets).
  static std::vector<GameEndRewardUIElement> RowsOf(std::uint32_t experienceReward, const CurrencyReward& reward);

  static void DeclareFields(engine::Fields<GameEndRewardManager>& f) {
    f.Field("rewardContent", &GameEndRewardManager::rewardContent);
  }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Ref<GameManager> subscribed_;
};

class GameEndScoreBoardPanelManager final : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(GameEndScoreBoardPanelManager, engine::Behaviour, "Korvane.UI.GameEndScoreBoardPanelManager")

 public:
  engine::Color ownTextColor = engine::Color::white;
  std::string ownBackgroundSpr;
  engine::Ref<ScoreBoardPanel> scoreBoardPanel, teamAScoreBoardPanel, teamBScoreBoardPanel;

  void Refresh();
  void ShowScoreBoard();
  void HideScoreBoard();

  static void DeclareFields(engine::Fields<GameEndScoreBoardPanelManager>& f) {
    f.Field("ownTextColor", &GameEndScoreBoardPanelManager::ownTextColor)
        .Field("ownBackgroundSpr", &GameEndScoreBoardPanelManager::ownBackgroundSpr)
        .Field("scoreBoardPanel", &GameEndScoreBoardPanelManager::scoreBoardPanel)
        .Field("teamAScoreBoardPanel", &GameEndScoreBoardPanelManager::teamAScoreBoardPanel)
        .Field("teamBScoreBoardPanel", &GameEndScoreBoardPanelManager::teamBScoreBoardPanel);
  }

 protected:
  void Awake() override { HideScoreBoard(); }
};

}  // namespace Korvane::UI

class GameEndRewardComponent final : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(GameEndRewardComponent, engine::Behaviour, "GameEndRewardComponent")

 public:
  engine::Ref<engine::Text> titleText, valueText;
  void Setup(const std::string& title, const std::string& value);
  static void DeclareFields(engine::Fields<GameEndRewardComponent>& f) {
    f.Field("titleText", &GameEndRewardComponent::titleText).Field("valueText", &GameEndRewardComponent::valueText);
  }
};

class GameEndContent final : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(GameEndContent, engine::Behaviour, "GameEndContent")

 public:
  enum class BoardState { Reward = 0, Score = 1 };

  engine::Ref<engine::Text> killCountText, assistCountText, gameRestartingMsgText;
  std::string restartingText;
  engine::Ref<engine::Button> rewardBtn, scoreBtn;
  engine::Color turnOnTextColor = engine::Color::white;
  engine::Color turnOffTextColor{0.5f, 0.5f, 0.5f, 1};
  engine::Ref<Korvane::UI::GameEndRewardManager> gameEndRewardManager;
  engine::Ref<Korvane::UI::GameEndScoreBoardPanelManager> gameEndScoreBoardPanelManager;

  void ChangeState(BoardState boardState);

  static void DeclareFields(engine::Fields<GameEndContent>& f) {
    f.Field("killCountText", &GameEndContent::killCountText)
        .Field("assistCountText", &GameEndContent::assistCountText)
        .Field("gameRestartingMsgText", &GameEndContent::gameRestartingMsgText)
        .Field("rewardBtn", &GameEndContent::rewardBtn)
        .Field("scoreBtn", &GameEndContent::scoreBtn)
        .Field("turnOnTextColor", &GameEndContent::turnOnTextColor)
        .Field("turnOffTextColor", &GameEndContent::turnOffTextColor)
        .Field("gameEndRewardManager", &GameEndContent::gameEndRewardManager)
        .Field("gameEndScoreBoardPanelManager", &GameEndContent::gameEndScoreBoardPanelManager);
  }

 protected:
  void Start() override;
  void OnEnable() override;
  void LateUpdate() override;
};

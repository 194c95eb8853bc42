#pragma once
// The end of a cooperative stage, in order: the stage-clear banner (StageClearUI), the result
// panel with the experience and score-board tabs, then, from its next button, the lootbox
// choice (GameEndLootbox), whose prizes the server has already drawn: one box for a normal
// player, two for a VIP. GameEndUIPvE runs the sequence; the stage narrative starts it (at the
// end of the end dialogue, or at the stage's end without one). Without a lootbox event within
// kLootboxFallbackSeconds of game time after the end, the next button leaves the match.
// A won stage arranges its after-stage cutscene and records its completion.
//
// The stage narrative: StageNarrativeLoader, in the stage's HUD, makes the stage's dialogue
// object (the level's dialogue template) and drives its StageNarrative, which talks to the
// dialogue flowchart by message: the start dialogue when the stage's start card closes, again
// after each respawn until it has been finished once (a death stops it), and the end dialogue
// before the results. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/items/currency.h"
#include "content/items/lootbox.h"
#include "engine/anim/animator.h"
#include "engine/core/behaviour.h"
#include "ui/market/ad_rewards.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/ui/flowchart.h"
#include "engine/ui/ui.h"
#include "foundation/singleton.h"
#include "match/game_state.h"
#include "ui/hud/game_end.h"
#include "ui/hud/phase_widgets.h"
#include "ui/hud/score_board.h"

namespace ItemSystem {
class Item;
}
namespace AssetBundles {
template <class T>
class ILoadAssetOperation;
}
namespace engine {
class TemplateAsset;
}
namespace Korvane {
class GameLevel;
class GameManager;
class IDamageDealer;
class PlayerController;
}

namespace Korvane::UI {

class StageClearUI final : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(StageClearUI, engine::Behaviour, "Korvane.UI.StageClearUI")

 public:
  engine::Ref<engine::GameObject> mainPanel;
  engine::Ref<engine::Animator> stageClearAnim;
  bool isShow = false;
  engine::Event<> onAnimatorFinished;

  void Show(bool isShow);

  static void DeclareFields(engine::Fields<StageClearUI>& f) {
    f.Field("mainPanel", &StageClearUI::mainPanel).Field("stageClearAnim", &StageClearUI::stageClearAnim);
  }

 protected:
  void Update() override;
};

class GameEndLootbox final : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(GameEndLootbox, engine::Behaviour, "Korvane.UI.GameEndLootbox")

 public:
  static constexpr int vipLootboxCount = 2;

  engine::Ref<engine::Animator> anim;
  std::string appearState = "PVELootAppear";
  std::string resultState = "PVEAfterpick";
  engine::Ref<CountdownUI> countdown;
  engine::Ref<RewardResult> normalResult;
  std::vector<engine::Ref<RewardResult>> vipResult;
  engine::Ref<engine::Button> backToSafezoneButton;
  std::vector<engine::Ref<engine::Button>> lootboxButton;
  std::optional<std::vector<const LootboxPVEItem*>> lootboxResults;
  std::int32_t rewardPicked = 0;

  void OnObtainLootboxReward(const std::vector<const LootboxPVEItem*>* rewards);
  void PickLootbox(engine::Button* sender);
  void AutoPickLootbox();
  void ShowLootboxResult();
  void SetReward(const LootboxPVEItem& result, RewardResult* targetUI);
  void ToggleLootboxButton(bool isEnable);
  void BackToSafezone();

  static void DeclareFields(engine::Fields<GameEndLootbox>& f) {
    f.Field("anim", &GameEndLootbox::anim)
        .Field("appearState", &GameEndLootbox::appearState)
        .Field("resultState", &GameEndLootbox::resultState)
        .Field("countdown", &GameEndLootbox::countdown)
        .Field("normalResult", &GameEndLootbox::normalResult)
        .Field("vipResult", &GameEndLootbox::vipResult)
        .Field("backToSafezoneButton", &GameEndLootbox::backToSafezoneButton)
        .Field("lootboxButton", &GameEndLootbox::lootboxButton);
  }

 protected:
  void Awake() override;
  void OnEnable() override;
  void Update() override;

 private:
  // The state last played, for a panel without an animator.
  std::string played_;
};

class GameEndUIPvE final : public Singleton<GameEndUIPvE> {
  KORVANE_DECLARE_TYPE(GameEndUIPvE, engine::Behaviour, "Korvane.UI.GameEndUIPvE")

 public:
  static constexpr float kLootboxFallbackSeconds = 60;

  engine::Ref<StageClearUI> stageClearUI;
  engine::Ref<engine::GameObject> stageResultPanel;
  engine::Ref<ScoreBoardPvE> scoreboard;
  engine::Ref<GameEndExp> endReward;
  engine::Ref<GameEndLootbox> lootboxUI;
  engine::Ref<engine::Button> scoreboardButton, rewardButton, stageResultNextButton;
  engine::Ref<engine::Animator> stageResultAnim;
  bool initialized = false;
  bool obtainedLootBoxPveItemReward = false;
  std::optional<std::vector<const LootboxPVEItem*>> obtainedLootBoxPveItemRewardsList;

  void OnGameEnded();
  void OnObtainGameEndReward(std::uint32_t level, std::uint32_t experience, std::uint32_t experienceReward,
                             CurrencyReward currencyReward);
  void OnObtainLootBoxPveItemReward(const std::vector<const LootboxPVEItem*>& rewards);
  void SwitchStageResultTab(bool showingScoreboard);
  void ShowStageResult();
  void ShowLootboxChoice();
  static void CheckCutscene(const GameLevel* gamelevel);
  static void SetAnalytic(const GameLevel* gamelevel);

  static void DeclareFields(engine::Fields<GameEndUIPvE>& f) {
    f.Field("stageClearUI", &GameEndUIPvE::stageClearUI)
        .Field("stageResultPanel", &GameEndUIPvE::stageResultPanel)
        .Field("scoreboard", &GameEndUIPvE::scoreboard)
        .Field("endReward", &GameEndUIPvE::endReward)
        .Field("lootboxUI", &GameEndUIPvE::lootboxUI)
        .Field("scoreboardButton", &GameEndUIPvE::scoreboardButton)
        .Field("rewardButton", &GameEndUIPvE::rewardButton)
        .Field("stageResultNextButton", &GameEndUIPvE::stageResultNextButton);
  }

 protected:
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  enum class Step { SetUp, WaitingForManager, WaitingForEnd, WaitingForLootbox, Done };
  Step step_ = Step::SetUp;
  float endedAt_ = 0;
  engine::Ref<GameManager> subscribed_;
  engine::EventToken lootboxToken_;
};

class StageNarrative final : public Singleton<StageNarrative> {
  KORVANE_DECLARE_TYPE(StageNarrative, engine::Behaviour, "Korvane.UI.StageNarrative")

 public:
  enum class NarrativeState { None = 0, DialogStartFinished = 1, DialogEndFinished = 2 };
  static constexpr const char* kShowStartDialog = "ShowStartDialog";
  static constexpr const char* kShowEndDialog = "ShowEndDialog";
  static constexpr const char* kSkipDialog = "SkipDialog";

  engine::Ref<engine::Button> skipButton;
  engine::Ref<engine::Flowchart> flowchart;
  bool isEndGame = false;
  std::string dialogStartName, dialogEndName;
  NarrativeState state = NarrativeState::None;

  void SetDialog();
  void SetLanguage();
  void ShowStartDialog();
  void ShowEndDialog();
  void StopDialog();
  void SkipDialog();
  void OnDialogEnded();
  void ResumeDialog();
  void OnPlayerDie();
  void OnPlayerRespawn();
  void OnGameStateChange(GameState state);
  const std::string& GetStartDialogName() const { return dialogStartName; }
  const std::string& GetEndDialogName() const { return dialogEndName; }

  static void DeclareFields(engine::Fields<StageNarrative>& f) {
    f.Field("skipButton", &StageNarrative::skipButton).Field("flowchart", &StageNarrative::flowchart);
  }

 protected:
  void Awake() override;
  void Start() override;
  void OnEnable() override;

 private:
  void Send(const char* message);
  bool started_ = false;
};

class StageNarrativeLoader final : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(StageNarrativeLoader, engine::Behaviour, "Korvane.UI.StageNarrativeLoader")

 public:
  engine::Ref<StageNarrative> stageNarrative;

  void GetStageNarrative();
  void ShowStartNarrative();
  void OnGameStateChange(GameState state);
  void OnPlayerDie(IDamageDealer* killer, std::uint32_t deathCount);
  void OnPLayerRespawn();

 protected:
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  // The dialogue template loads before the loader listens to the match.
  enum class Step { WaitingForManager, LoadingDialogue, WaitingForPlayer, Done };
  void MakeDialogue();
  Step step_ = Step::Done;
  std::shared_ptr<AssetBundles::ILoadAssetOperation<engine::TemplateAsset>> loading_;
  engine::Ref<GameManager> manager_;
  engine::Ref<PlayerController> player_;
  engine::EventToken dieToken_, respawnToken_;
};

}  // namespace Korvane::UI

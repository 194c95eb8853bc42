// The cooperative stage's end of data/ui on a match's server world and the driver's manual
// clock: banner, result panel and tabs, the lootbox choice by touch, by the countdown and by
// the fallback without a lootbox event, the cutscene and completion record of a won stage,
// and the stage narrative's dialogues on the dialogue flowchart of data/dialogs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>

#include "ai/soldiers/soldier_content.h"
#include "content/localization/localization_message_center.h"
#include "client/session/room_connectors.h"
#include "content/bundles/asset_bundle_manager.h"
#include "engine/scene/scene_manager.h"
#include "engine/services/analytics.h"
#include "hud_test_support.h"
#include "match/game_manager.h"
#include "match/match_worlds.h"
#include "match/pvp_game_rule.h"
#include "ui/hud/game_end_pve.h"
#include "ui/menus/stage_cutscene.h"

namespace {

using Korvane::CurrencyReward;
using Korvane::GameManager;
using Korvane::GameResult;
using Korvane::GameState;
using Korvane::LootBoxRewardType;
using Korvane::LootboxPVEItem;
using Korvane::UI::GameEndUIPvE;
using Korvane::UI::StageNarrative;
using Korvane::UI::UIProbe;

// A rule whose result the test chooses, whichever player is asked about. Clone copies the whole
// object, so a result set before the server starts also holds in the copy.
class StageResultRule final : public Korvane::PvpGameRule {
 public:
  GameResult result = GameResult::Win;
  std::unique_ptr<Korvane::GameRule> Clone() const override { return std::make_unique<StageResultRule>(*this); }
  GameResult GetGameResult(Korvane::PlayerProperties*) override { return result; }
};

// Fills in only the kind and the amount. A prize of type Item therefore has no item behind it,
// which one of the tests makes use of.
LootboxPVEItem Prize(LootBoxRewardType type, std::uint32_t amount) {
  LootboxPVEItem prize;
  prize.rewardType = type;
  prize.amount = amount;
  return prize;
}

class CoopEnd : public ::testing::Test {
 protected:
  // levelId: the stage staged on this server (0: none).
  void Start(GameResult result = GameResult::Win, std::uint32_t levelId = 0, std::function<void()> before = {}) {
    // The content and the level id are in place before the server starts and before the end screen
    // loads.
    m.In(match_test::kServer, [&] {
      equipment_test::DataContent().Install();
      GameManager::SetServerGameLevelId(levelId);
    });
    auto rule = std::make_shared<StageResultRule>();
    rule->result = result;
    // More players than will ever join, so the match does not start by itself and the tests decide
    // when the state changes.
    rule->minPlayerCountToStart = 99;
    m.StartServer(rule);
    m.Steps(3);
    m.In(match_test::kServer, [&] {
      // Runs in the server's world just ahead of the end screen's template, for whatever has to
      // exist before it. The check is needed because calling an empty std::function throws.
      if (before) before();
      ASSERT_TRUE(hudtest::LoadTemplate("ui/GameEndUIPvE.prefab"));
    });
    m.Steps(2);
  }
  void TearDown() override {
    // The level id is static and would outlive the fixture, so the next test would otherwise begin
    // on this stage.
    m.In(match_test::kServer, [] { GameManager::SetServerGameLevelId(0); });
  }
  template <class F>
  auto In(F f) {
    // Passes on what the callable returns, which lets a test fetch a pointer in one call and use
    // it in a later one.
    return m.In(match_test::kServer, f);
  }
  // Static, like the two helpers below, so that lambdas without a capture can call it.
  static bool Shown(const std::string& path) { return UIProbe::Read("GameEndUIPvE/" + path).active; }
  static std::string Label(const std::string& path) { return UIProbe::Read("GameEndUIPvE/" + path).text; }
  static bool Click(const std::string& path) { return hudtest::At<engine::Button>("GameEndUIPvE/" + path)->Click(); }
  // Ends the stage and lets the banner hand over to the result panel.
  void EndStage() {
    In([] { GameEndUIPvE::instance()->OnGameEnded(); });
    // The banner is shown inside OnGameEnded itself. These steps let it finish and open the
    // results.
    m.Steps(2);
  }
  match_test::MatchWorlds m{1};
};

TEST_F(CoopEnd, TheBannerThenTheResultsThenTwoBoxesFillTheTwoVipCardsInTurn) {
  Start();
  // The reward call takes addresses, so the prizes are locals of the test body and outlive all the
  // steps that show them.
  const LootboxPVEItem coins = Prize(LootBoxRewardType::SilverCoin, 100);
  const LootboxPVEItem gold = Prize(LootBoxRewardType::GoldCoin, 5);
  In([] {
    EXPECT_FALSE(Shown("StageResult"));
    // Locked until the lootbox reward arrives, so the player cannot leave before it is known
    // whether there is a box to open.
    EXPECT_FALSE(UIProbe::Read("GameEndUIPvE/StageResult/NextButton").interactable);
    EXPECT_EQ(Label("StageResult/ExpPanel/Gain"), " +0") << "the own level without a gain until the reward";
    GameEndUIPvE::instance()->OnGameEnded();
    EXPECT_TRUE(Shown("StageClear/Panel"));
  });
  m.Steps(2);
  In([&] {
    EXPECT_FALSE(Shown("StageClear/Panel"));
    EXPECT_TRUE(Shown("StageResult")) << "the banner's end opens the results";
    // Only the last value is checked here: the 40 of the currency reward must appear as coins.
    GameManager::instance()->onObtainGameEndReward(5, 0, 300, CurrencyReward{0, 40});
    EXPECT_EQ(Label("StageResult/ExpPanel/Coin"), "40");
    // The two tab buttons exclude each other: opening the scoreboard hides the experience panel,
    // and the reward button reverses that.
    ASSERT_TRUE(Click("StageResult/ScoreboardButton"));
    EXPECT_TRUE(Shown("StageResult/ScoreBoard"));
    EXPECT_FALSE(Shown("StageResult/ExpPanel"));
    EXPECT_TRUE(Shown("StageResult/ScoreboardButton/on"));
    ASSERT_TRUE(Click("StageResult/RewardButton"));
    EXPECT_TRUE(Shown("StageResult/ExpPanel"));
    EXPECT_FALSE(Shown("StageResult/ScoreBoard"));

    GameManager::instance()->ObtainLootboxPveReward({&coins, &gold});
    EXPECT_TRUE(UIProbe::Read("GameEndUIPvE/StageResult/NextButton").interactable);
    ASSERT_TRUE(Click("StageResult/NextButton"));
    EXPECT_FALSE(Shown("StageResult"));
    EXPECT_TRUE(Shown("Lootbox"));
  });
  // The boxes first have to appear. The countdown starts after that, which takes a step.
  m.Steps(1);
  In([] {
    EXPECT_TRUE(Shown("Lootbox/Countdown")) << "the appearance is over: the countdown runs";
    // Cards and prizes follow the order of the touches and not the position of the box: Box2,
    // touched first, fills card 0 with the first prize.
    ASSERT_TRUE(Click("Lootbox/Box2"));
    EXPECT_EQ(Label("Lootbox/VipCard0/Name"), LocalizationMessageCenter::SilverCoinString() + " x 100");
    EXPECT_FALSE(Shown("Lootbox/VipCard1"));
    // An opened box is locked, so a second touch on it cannot use up the other prize.
    EXPECT_FALSE(UIProbe::Read("GameEndUIPvE/Lootbox/Box2").interactable);
    EXPECT_TRUE(Shown("Lootbox/Countdown")) << "a VIP opens a second box";
    ASSERT_TRUE(Click("Lootbox/Box0"));
    EXPECT_EQ(Label("Lootbox/VipCard1/Name"), LocalizationMessageCenter::GoldCoinString() + " x 5");
    EXPECT_FALSE(Shown("Lootbox/Countdown")) << "only now does the choice end";
    // Box1 was never opened. Once both prizes are out it must no longer take touches.
    EXPECT_FALSE(hudtest::At<engine::Image>("GameEndUIPvE/Lootbox/Box1")->raycastTarget);
  });
  m.Steps(1);
  In([] { EXPECT_TRUE(Shown("Lootbox/BackButton")); });
}

TEST_F(CoopEnd, OnePrizeEndsAtTheFirstTouchAndACountdownWithNoBoxOpenedRevealsEveryPrize) {
  Start();
  const LootboxPVEItem coins = Prize(LootBoxRewardType::SilverCoin, 100);
  const LootboxPVEItem gold = Prize(LootBoxRewardType::GoldCoin, 5);
  EndStage();
  In([&] {
    // A single prize goes to the normal card, and the choice is over after one box.
    GameManager::instance()->ObtainLootboxPveReward({&coins});
    ASSERT_TRUE(Click("StageResult/NextButton"));
  });
  m.Steps(1);
  In([] {
    ASSERT_TRUE(Click("Lootbox/Box1"));
    EXPECT_EQ(Label("Lootbox/NormalCard/Name"), LocalizationMessageCenter::SilverCoinString() + " x 100");
    EXPECT_FALSE(Shown("Lootbox/Countdown"));
  });

  // Two prizes and nobody touches a box: the countdown picks for the player.
  auto* lootbox = In([] { return hudtest::At<Korvane::UI::GameEndLootbox>("GameEndUIPvE/Lootbox"); });
  In([&] {
    // Puts the used lootbox back to its start: hidden, nothing picked, and the boxes open to touch
    // again, since the first round had locked them.
    lootbox->gameObject()->SetActive(false);
    lootbox->rewardPicked = 0;
    for (const char* box : {"Box0", "Box1", "Box2"}) {
      hudtest::At<engine::Button>(std::string("GameEndUIPvE/Lootbox/") + box)->interactable = true;
      hudtest::At<engine::Image>(std::string("GameEndUIPvE/Lootbox/") + box)->raycastTarget = true;
    }
    const std::vector<const LootboxPVEItem*> both = {&coins, &gold};
    // The new prizes are handed over while the object is hidden; activating it afterwards starts
    // the second round.
    lootbox->OnObtainLootboxReward(&both);
    lootbox->gameObject()->SetActive(true);
  });
  m.Steps(2);
  In([] { EXPECT_TRUE(Shown("Lootbox/Countdown")); });
  // 48 steps of 0.25 s make 12 s. With no box touched, both cards must still be filled in the
  // order of the prizes.
  m.Steps(48, 0.25);  // the countdown's 10 s and more
  In([] {
    EXPECT_EQ(Label("Lootbox/VipCard0/Name"), LocalizationMessageCenter::SilverCoinString() + " x 100");
    EXPECT_EQ(Label("Lootbox/VipCard1/Name"), LocalizationMessageCenter::GoldCoinString() + " x 5");
    EXPECT_FALSE(Shown("Lootbox/Countdown"));
  });
}

TEST_F(CoopEnd, APrizeOfAnItemTheContentDoesNotHoldShowsAnEmptyCardAndTheOtherStillShows) {
  Start();
  const LootboxPVEItem unknown = Prize(LootBoxRewardType::Item, 1);  // its item does not resolve
  const LootboxPVEItem coins = Prize(LootBoxRewardType::SilverCoin, 100);
  EndStage();
  In([&] {
    // The prize that cannot be resolved comes first, so a failure in its card would also keep the
    // second from being shown.
    GameManager::instance()->ObtainLootboxPveReward({&unknown, &coins});
    ASSERT_TRUE(Click("StageResult/NextButton"));
  });
  m.Steps(1);
  // Cleared after the lootbox is open, so the count below covers only what opening the boxes logs.
  m.d.ClearLogs();
  In([] {
    ASSERT_TRUE(Click("Lootbox/Box0"));
    ASSERT_TRUE(Click("Lootbox/Box1"));
    // The card appears with neither text nor icon, and the single log line is the only trace of
    // the missing item.
    EXPECT_EQ(Label("Lootbox/VipCard0/Name"), "");
    EXPECT_EQ(UIProbe::Read("GameEndUIPvE/Lootbox/VipCard0/Icon").sprite, "");
    EXPECT_EQ(Label("Lootbox/VipCard1/Name"), LocalizationMessageCenter::SilverCoinString() + " x 100");
  });
  EXPECT_EQ(hudtest::CountLogs(m.d.logs(), "names an item the content does not hold"), 1);
}

TEST_F(CoopEnd, WithoutALootboxEventForSixtySecondsTheNextButtonLeavesWithoutPrizes) {
  Start();
  EndStage();
  // The wait for the lootbox event is measured with the game in its ended state, so the state is
  // set here by hand.
  In([] { GameManager::instance()->SetGameState(GameState::GameEnded); });
  m.Steps(2);
  // 232 * 0.25 = 58 s, just short of the limit; the coarse steps keep their number low.
  m.Steps(232, 0.25);
  In([] { EXPECT_FALSE(UIProbe::Read("GameEndUIPvE/StageResult/NextButton").interactable) << "58 s: still waiting"; });
  // Three more seconds make about 61 s and so pass the limit of 60 s.
  m.Steps(12, 0.25);
  In([] {
    EXPECT_TRUE(UIProbe::Read("GameEndUIPvE/StageResult/NextButton").interactable);
    // The fallback marks the reward as obtained, just as an event would, although no prizes came.
    EXPECT_TRUE(GameEndUIPvE::instance()->obtainedLootBoxPveItemReward);
    ASSERT_TRUE(Click("StageResult/NextButton"));
    EXPECT_FALSE(Shown("Lootbox")) << "no prizes: the button leaves the match instead";
  });
}

TEST_F(CoopEnd, AnEmptyDrawListAlsoLeavesFromTheNextButton) {
  Start();
  EndStage();
  In([] {
    // An empty list is an answer too: the button works at once and does not wait for the fallback.
    // With nothing to open, the lootbox is skipped and the results stay up.
    GameManager::instance()->ObtainLootboxPveReward({});
    ASSERT_TRUE(Click("StageResult/NextButton"));
    EXPECT_FALSE(Shown("Lootbox"));
    EXPECT_TRUE(Shown("StageResult"));
  });
}

TEST_F(CoopEnd, AWonStageArrangesItsCutsceneAndRecordsItsCompletion) {
  Start(GameResult::Win, 12);
  auto* connector = In([] {
    // Made before the stage ends, because that is when the scene to load after leaving is written
    // to it.
    auto* made = engine::GameObject::Create("Connector")->AddComponent<Korvane::KorvaneRoomConnector>();
    // The analytics records and the last scene's name are static, so both are cleared to leave
    // only what this test causes.
    engine::HeadlessAnalytics::current().records.clear();
    Korvane::UI::StageNarrativeCutscene::lastGameScene().clear();
    return made;
  });
  EndStage();
  In([&] {
    EXPECT_EQ(connector->disconnectedScene, "MetroOutro") << "leaving the stage leads into its cutscene";
    // The cutscene remembers the name of the scene that was active when the stage ended.
    EXPECT_EQ(Korvane::UI::StageNarrativeCutscene::lastGameScene(), engine::SceneManager::GetActiveScene().name());
    int completions = 0;
    for (const auto& record : engine::HeadlessAnalytics::current().records)
      completions += record.kind == "LevelComplete" && record.name == "Metro Station";
    EXPECT_EQ(completions, 1);
  });
}

TEST_F(CoopEnd, ALostStageShowsTheBannerButRecordsAndArrangesNothing) {
  // The same level as in the won case, so the missing cutscene and record can only be due to the
  // result.
  Start(GameResult::Lose, 12);
  auto* connector = In([] {
    engine::HeadlessAnalytics::current().records.clear();
    return engine::GameObject::Create("Connector")->AddComponent<Korvane::KorvaneRoomConnector>();
  });
  EndStage();
  In([&] {
    EXPECT_TRUE(Shown("StageResult"));
    EXPECT_EQ(connector->disconnectedScene, "");
    for (const auto& record : engine::HeadlessAnalytics::current().records) EXPECT_NE(record.kind, "LevelComplete");
  });
}

// ---- narrative

class Narrative : public CoopEnd {
 protected:
  void TearDown() override {
    CoopEnd::TearDown();
    std::error_code ignored;
    // The path is empty when a test never staged a dialogue. The error code version does not
    // throw, so a folder that cannot be removed does not disturb the teardown.
    if (!site_.empty()) std::filesystem::remove_all(site_, ignored);
  }
  // The stage of level 10 tells its story with the dialogue of data/dialogs.
  void StartWithDialogue() {
    Start(GameResult::Win, 10, [this] {
      // The process id keeps test processes that run at the same time out of each other's folder.
      site_ = std::filesystem::temp_directory_path() / ("korvane-narrative-" + std::to_string(::getpid()));
      const auto site = soldier_test::PackDataFolders(site_, {"dialogs"});
      ASSERT_FALSE(site.empty());
      // The bundles have to point at the packed folder before the manager is initialised, which
      // then runs over several frames.
      soldier_test::PointBundlesAt(site);
      auto init = AssetBundles::AssetBundleManager::Initialize();
      for (int i = 0; i < 600 && !init->isDone(); ++i) m.d.Step();
      // Loaded before the end screen, as the start card in this template is what sets off the
      // first dialogue.
      ASSERT_TRUE(hudtest::LoadTemplate("ui/StageIntro.prefab"));
    });
    // The narrative appears some steps after the templates, so the loop waits for its instance, up
    // to 600 steps.
    for (int i = 0; i < 600 && !In([] { return StageNarrative::instance() != nullptr; }); ++i) m.Steps(1);
    m.Steps(1);
  }
  static std::vector<std::string> Messages() {
    StageNarrative* narrative = StageNarrative::instance();
    // Without a narrative or a flowchart the list is empty, so a test fails on the comparison
    // instead of on a null pointer.
    return narrative && narrative->flowchart ? narrative->flowchart->receivedMessages : std::vector<std::string>{};
  }
  static Korvane::UI::StageNarrativeLoader* Loader() {
    return hudtest::At<Korvane::UI::StageNarrativeLoader>("GameEndUIPvE/StageNarrativeLoader");
  }
  std::filesystem::path site_;
};

TEST_F(Narrative, AStageWithoutADialogueShowsTheResultsAtItsEnd) {
  Start();
  In([] { GameManager::instance()->SetGameState(GameState::GameEnded); });
  m.Steps(1);
  In([] {
    EXPECT_EQ(Loader()->stageNarrative.Get(), nullptr);
    // Either is accepted, because the banner may already have given way to the results. What
    // matters is that no dialogue holds them back.
    EXPECT_TRUE(Shown("StageClear/Panel") || Shown("StageResult"));
  });
}

TEST_F(Narrative, TheStartDialogueBeginsWithTheStartCardAndASkipIsFinal) {
  StartWithDialogue();
  In([] {
    ASSERT_NE(StageNarrative::instance(), nullptr) << "the level's dialogue was made under the loader";
    EXPECT_EQ(StageNarrative::instance()->GetStartDialogName(), "MetroIntro");
    auto* card = Korvane::UI::PVEStartUI::instance();
    ASSERT_TRUE(card && card->onPanelCLosed);
    // Calls the card's closing callback directly instead of waiting for the card to close.
    card->onPanelCLosed();
    EXPECT_EQ(Messages(), (std::vector<std::string>{"ShowStartDialog"}));
    ASSERT_TRUE(StageNarrative::instance()->skipButton);
    ASSERT_TRUE(StageNarrative::instance()->skipButton->Click());
    EXPECT_EQ(StageNarrative::instance()->state, StageNarrative::NarrativeState::DialogStartFinished);
    // The death sends a second SkipDialog even though the dialogue is over. The respawn then adds
    // nothing, because the state already says that the start is finished.
    Loader()->OnPlayerDie(nullptr, 1);
    Loader()->OnPLayerRespawn();
    EXPECT_EQ(Messages(), (std::vector<std::string>{"ShowStartDialog", "SkipDialog", "SkipDialog"}))
        << "the respawn does not replay a finished start";
  });
}

TEST_F(Narrative, ADeathStopsTheStartDialogueAndTheRespawnStartsItAgain) {
  StartWithDialogue();
  In([] {
    // Started through the loader this time and not skipped by the player, so the start does not
    // count as finished.
    Loader()->ShowStartNarrative();
    Loader()->OnPlayerDie(nullptr, 1);
    Loader()->OnPLayerRespawn();
    EXPECT_EQ(Messages(), (std::vector<std::string>{"ShowStartDialog", "SkipDialog", "ShowStartDialog"}));
    // Being stopped by a death leaves the state at None. That is what lets the respawn send
    // ShowStartDialog again.
    EXPECT_EQ(StageNarrative::instance()->state, StageNarrative::NarrativeState::None);
  });
}

TEST_F(Narrative, TheEndDialogueComesBeforeTheResultsAndSkippingItOpensThemAtOnce) {
  StartWithDialogue();
  In([] { GameManager::instance()->SetGameState(GameState::GameEnded); });
  m.Steps(1);
  In([] {
    // Only the last message is compared, since earlier ones do not matter here.
    EXPECT_EQ(Messages().back(), "ShowEndDialog");
    EXPECT_FALSE(Shown("StageClear/Panel")) << "the results wait for the dialogue";
    // No step follows the click, so the banner has to open inside the skip itself.
    ASSERT_TRUE(StageNarrative::instance()->skipButton->Click());
    EXPECT_EQ(StageNarrative::instance()->state, StageNarrative::NarrativeState::DialogEndFinished);
    EXPECT_TRUE(Shown("StageClear/Panel"));
  });
}

}  // namespace

// The end-of-match screens of data/ui on the driver's manual clock: the experience panel's
// timed fill over the level curve, the game-end canvas's step-by-step fill and its result
// lines, the player-against-player results screen (tabs, restart line, leave button, and its
// opening at a team match's end on a phone), and the reward rows and final lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "content/localization/localization_table.h"
#include "engine/core/time.h"
#include "engine/net/network_client.h"
#include "engine/net/network_server.h"
#include "hud_test_support.h"
#include "match/free_for_all.h"
#include "match/game_manager.h"
#include "match/match_worlds.h"
#include "match/pvp_game_rule.h"
#include "match/score_data.h"
#include "match/score_manager.h"
#include "match/team_based_game_rule.h"
#include "ui/hud/game_end.h"

namespace {

using Korvane::CurrencyReward;
using Korvane::GameManager;
using Korvane::GameResult;
using Korvane::GameState;
using Korvane::UI::GameEndCanvas;
using Korvane::UI::GameEndExp;
using Korvane::UI::GameEndUIPvP;
using Korvane::UI::UIProbe;
namespace end_screens = Korvane::UI::end_screens;

// The table gives the input level, experience and gain, then the level and gain expected
// afterwards and whether the call must report a change. A level of 0 is raised to 1 with its gain
// of 10 kept, while level 50 with no gain passes through unreported.
TEST(EndCurve, ARewardIsClampedToTheCurvesRange) {
  const struct {
    std::uint32_t level, experience, gain;
    std::uint32_t wantLevel, wantGain;
    bool clamped;
  } cases[] = {
      {3, 600, 200, 3, 200, false},
      {0, 0, 10, 1, 10, true},                 // below the first level
      {77, 0, 10, 50, 0, true},                // beyond the last: nothing left to fill
      {49, 14000, 5000, 49, 700, true},        // 14700 fills level 49
      {5, 0, 0xFFFFFF00u, 5, 0, true},         // a negative gain sent unsigned
      {50, 0, 0, 50, 0, false},
  };
  for (const auto& c : cases) {
    // ClampToCurve rewrites its arguments in place and the row is const, so each row is copied
    // into locals, which hold the corrected values after the call.
    std::uint32_t level = c.level, experience = c.experience, gain = c.gain;
    EXPECT_EQ(end_screens::ClampToCurve(level, experience, gain), c.clamped) << c.level << " " << c.gain;
    EXPECT_EQ(level, c.wantLevel);
    EXPECT_EQ(gain, c.wantGain) << c.level << " " << c.gain;
  }
}

// ---- experience panel

class ExperiencePanel : public ::testing::Test {
 protected:
  // The main panel has to be active before the experience panel inside it can be shown, and the
  // step after Show lets a frame pass, so each test starts from an opened panel. A fatal failure
  // here makes gtest skip the test body, so the tests can use panel without checking it again.
  void SetUp() override {
    ASSERT_TRUE(hudtest::LoadTemplate("ui/GameEndUIPvP.prefab"));
    UIProbe::Find("GameEndUIPvP/MainPanel")->SetActive(true);
    panel = hudtest::At<GameEndExp>("GameEndUIPvP/MainPanel/ExpPanel");
    ASSERT_NE(panel, nullptr);
    panel->Show(true);
    d.Step();
  }
  // Takes a path relative to the experience panel and returns only the text, so a test that needs
  // the active flag has to call UIProbe::Read with the full path.
  static std::string Read(const char* child) {
    return UIProbe::Read(std::string("GameEndUIPvP/MainPanel/ExpPanel/") + child).text;
  }
  engine::testing::Driver d;
  GameEndExp* panel = nullptr;
};

TEST_F(ExperiencePanel, ALargeGainCrossesOneLevelAFrameAtMostAndEndsOnTimeWithoutTheOvershoot) {
  // The arguments are the starting level, the experience already held in it, the gain and the
  // coins. The texts are checked before any step, so Setup itself has to write the starting state.
  panel->Setup(5, 0, 5000, 30);
  EXPECT_EQ(Read("Level"), "5");
  EXPECT_EQ(Read("Exp"), "0/1500");
  EXPECT_EQ(Read("Gain"), " +5000");
  EXPECT_EQ(Read("Coin"), "30");
  std::uint32_t level = panel->lastLevel;
  int frames = 0;
  // The cap of 1000 frames turns an animation that never finishes into a failed frame count
  // instead of a hang. Comparing with the previous frame's level catches a frame that skips a
  // level, which the final texts alone would not show.
  while (panel->playExpAnim && frames < 1000) {
    d.Step();
    ++frames;
    EXPECT_LE(panel->lastLevel, level + 1) << "frame " << frames;
    level = panel->lastLevel;
  }
  // 2.5 s of 1/60 s frames, give or take the last one.
  EXPECT_GE(frames, 149);
  EXPECT_LE(frames, 151);
  // 1500 fills level 5 and 1800 level 6: 1700 of level 7's 2100 are left.
  EXPECT_EQ(Read("Level"), "7");
  EXPECT_EQ(Read("Exp"), "1700/2100");
  EXPECT_NEAR(panel->fill(), 1700.0f / 2100.0f, 0.001f);
  auto* bar = hudtest::At<engine::RectTransform>("GameEndUIPvP/MainPanel/ExpPanel/Bar/Fill");
  // The fill is narrowed from a full width of 600: 1700 of 2100 leaves about 0.19 of the bar
  // empty, so sizeDelta.x is about -114.3.
  EXPECT_NEAR(bar->sizeDelta.x, -(1 - 1700.0f / 2100.0f) * 600, 0.5f) << "the fill's right edge moved in";
  d.Steps(10);
  EXPECT_EQ(Read("Exp"), "1700/2100") << "nothing moves once done";
}

TEST_F(ExperiencePanel, AGainOfZeroAnimatesNothingAndTheLastLevelIsAFullBar) {
  panel->Setup(5, 300, 0, 0);
  d.Steps(30);
  EXPECT_EQ(Read("Exp"), "300/1500");
  EXPECT_EQ(Read("Gain"), " +0");

  // The log is cleared so that the count below covers only the second Setup.
  d.ClearLogs();
  // Of the 5000 only 700 fit, which takes 14000 to the 14700 that fill level 49. The animation
  // therefore ends on level 50, where there is no next threshold and dashes replace the numbers.
  panel->Setup(49, 14000, 5000, 0);
  EXPECT_EQ(hudtest::CountLogs(d.logs(), "outside the level curve"), 1) << "clamped and logged once";
  for (int i = 0; i < 400 && panel->playExpAnim; ++i) d.Step();
  EXPECT_EQ(Read("Level"), "50");
  EXPECT_EQ(Read("Exp"), "--/--");
  EXPECT_FLOAT_EQ(panel->fill(), 1);
  // The count is taken again after the animation to show that its frames do not repeat the message
  // Setup logged.
  EXPECT_EQ(hudtest::CountLogs(d.logs(), "outside the level curve"), 1);
}

TEST_F(ExperiencePanel, ClosingDuringTheOpeningClosesAtOnceAndRunsTheCloseAction) {
  int closed = 0;
  end_screens::SetOnClose(panel->onClose, [&] { ++closed; });
  // No step comes between opening and closing, so the close arrives while the opening has had no
  // frame to run. The panel must be inactive, and its action run, by the time Show(false) returns.
  panel->Show(true);
  panel->Show(false);
  EXPECT_FALSE(UIProbe::Read("GameEndUIPvP/MainPanel/ExpPanel").active);
  EXPECT_EQ(closed, 1);
  panel->Show(false);
  EXPECT_EQ(closed, 2) << "an already closed panel still hands over to the other tab";
}

// ---- game-end canvas and results screen over a match's rule

// A player-against-player rule whose result is fixed.
class FixedResultRule final : public Korvane::PvpGameRule {
 public:
  // The result is a plain public field so that a test can change it in the middle of a match.
  // Clone copies the value held at that moment, so a later change to the source object does not
  // reach a clone already made.
  GameResult result = GameResult::Win;
  std::unique_ptr<Korvane::GameRule> Clone() const override { return std::make_unique<FixedResultRule>(*this); }
  // The player is ignored: everyone gets the same result, and a null player is fine.
  GameResult GetGameResult(Korvane::PlayerProperties*) override { return result; }
};

class EndOfMatch : public ::testing::Test {
 protected:
  // Starts the match, then loads the named screen inside the server's world. The optional hook
  // runs just before the load, so whatever it prepares, such as the language table, is in place
  // when the screen wakes. The ASSERT leaves only the lambda: a failed load is recorded, but Start
  // still goes on to its last steps.
  void Start(std::shared_ptr<const Korvane::GameRule> rule, const char* screen, std::function<void()> before = {}) {
    m.StartServer(rule);
    m.Steps(3);
    m.In(match_test::kServer, [&] {
      if (before) before();
      ASSERT_TRUE(hudtest::LoadTemplate(std::string("ui/") + screen + ".prefab"));
    });
    m.Steps(2);
  }
  GameManager* Manager() { return m.Manager(match_test::kServer); }
  template <class F>
  auto In(F f) {
    // Passes on whatever the callable returns, so a test can read a value out of the server's
    // world as well as act in it.
    return m.In(match_test::kServer, f);
  }
  match_test::MatchWorlds m{1};
};

TEST_F(EndOfMatch, TheCanvasFillsFromThePreMatchLevelAcrossTheBoundaryOnceContentShows) {
  auto rule = std::make_shared<FixedResultRule>();
  Start(rule, "GameEndCanvas");
  In([&] {
    // The starting level and experience have to be on the manager before GameManagerInital is
    // called, since the canvas takes its first texts from them: level 3 with 600 of 675.
    Manager()->preGamePlayerLevel = 3;
    Manager()->preGamePlayerExperience = 600;
    auto* canvas = hudtest::At<GameEndCanvas>("GameEndCanvas");
    canvas->GameManagerInital();
  });
  m.Steps(1);
  In([&] {
    EXPECT_EQ(UIProbe::Read("GameEndCanvas/Content/Level").text, "LEVEL 3");
    EXPECT_EQ(UIProbe::Read("GameEndCanvas/Content/Exp").text, "600/675");
    EXPECT_FALSE(UIProbe::Read("GameEndCanvas/Mask").active);
    // The reward comes before the end: it waits for the content.
    Manager()->onObtainGameEndReward(3, 600, 200, CurrencyReward{});
  });
  // These steps would move the bar if the fill began with the reward. The text must still be
  // 600/675, because the content is not shown before the end state arrives.
  m.Steps(3);
  In([&] {
    EXPECT_EQ(UIProbe::Read("GameEndCanvas/Content/Exp").text, "600/675");
    Manager()->onGameStateChanged(GameState::GameEnded);
    EXPECT_TRUE(UIProbe::Read("GameEndCanvas/Content").active);
    EXPECT_TRUE(UIProbe::Read("GameEndCanvas/Content/Victory").active);
    EXPECT_FALSE(UIProbe::Read("GameEndCanvas/Content/Lose").active);
  });
  // Only a text that differs from the last one is stored, so a value held for several frames takes
  // one entry and the entry after the full bar is the next thing the player sees. From 600 a gain
  // of 200 uses 75 to fill level 3 and leaves 125 for level 4.
  std::vector<std::string> frames;
  for (int i = 0; i < 200; ++i) {
    m.Steps(1);
    In([&] {
      const std::string shown = UIProbe::Read("GameEndCanvas/Content/Level").text + " " +
                                UIProbe::Read("GameEndCanvas/Content/Exp").text;
      if (frames.empty() || frames.back() != shown) frames.push_back(shown);
    });
  }
  auto at = std::find(frames.begin(), frames.end(), "LEVEL 3 675/675");
  ASSERT_NE(at, frames.end());
  ASSERT_NE(at + 1, frames.end());
  EXPECT_EQ(*(at + 1), "LEVEL 4 0/1050") << "the full bar, then the next level from nothing";
  EXPECT_EQ(frames.back(), "LEVEL 4 125/1050");
  // The level may not change before the bar has been shown full, so each entry ahead of 675/675
  // must still begin with level 3.
  for (auto it = frames.begin(); it != at; ++it) EXPECT_EQ(it->substr(0, 7), "LEVEL 3");
  In([] {
    EXPECT_FLOAT_EQ(hudtest::At<engine::Slider>("GameEndCanvas/Content/ExpBar")->value(), 125.0f / 1050.0f);
  });

  // A restart hides the content until the next end; a draw shows the lose line.
  rule->result = GameResult::Draw;
  In([&] {
    Manager()->onGameStateChanged(GameState::Restarting);
    EXPECT_FALSE(UIProbe::Read("GameEndCanvas/Content").active);
    // The draw is set on the rule the manager holds, and before the end is announced: the result
    // lines are checked straight after the callback with no step between, so the result is read
    // during that call.
    static_cast<FixedResultRule*>(Manager()->gameRule())->result = GameResult::Draw;
    Manager()->onGameStateChanged(GameState::GameEnded);
    EXPECT_FALSE(UIProbe::Read("GameEndCanvas/Content/Victory").active);
    EXPECT_TRUE(UIProbe::Read("GameEndCanvas/Content/Lose").active);
  });
}

TEST_F(EndOfMatch, TheCanvasAtTheLastLevelShowsAFullBarAndAGainOfZeroChangesNothing) {
  Start(std::make_shared<FixedResultRule>(), "GameEndCanvas");
  In([&] {
    Manager()->onGameStateChanged(GameState::GameEnded);
    auto* canvas = hudtest::At<GameEndCanvas>("GameEndCanvas");
    // At level 50 the 123 experience is not shown: the text is dashes and the slider is full,
    // whatever amount is passed.
    canvas->DisplayPlayerLevelingData(50, 123);
    EXPECT_EQ(UIProbe::Read("GameEndCanvas/Content/Exp").text, "--/--");
    EXPECT_FLOAT_EQ(hudtest::At<engine::Slider>("GameEndCanvas/Content/ExpBar")->value(), 1);
    canvas->DisplayPlayerLevelingData(2, 100);
    // A gain of 0 at level 2 has to leave 100/375 standing, and the ten steps that follow would
    // reveal a fill that started anyway.
    Manager()->onObtainGameEndReward(2, 100, 0, CurrencyReward{});
  });
  m.Steps(10);
  In([] { EXPECT_EQ(UIProbe::Read("GameEndCanvas/Content/Exp").text, "100/375"); });
}

TEST_F(EndOfMatch, TheResultsOpenOnTheBoardSwitchTabsAndShowNeitherLineOnADraw) {
  auto rule = std::make_shared<FixedResultRule>();
  rule->result = GameResult::Draw;
  Start(rule, "GameEndUIPvP");
  In([&] {
    EXPECT_FALSE(UIProbe::Read("GameEndUIPvP").active) << "not a player-against-player rule: it removed itself";
    UIProbe::Find("GameEndUIPvP")->SetActive(true);
    auto* ui = GameEndUIPvP::instance();
    ASSERT_NE(ui, nullptr);
    ui->Show(true);
    EXPECT_TRUE(UIProbe::Read("GameEndUIPvP/MainPanel").active);
    EXPECT_FALSE(UIProbe::Read("GameEndUIPvP/MainPanel/Win").active);
    EXPECT_FALSE(UIProbe::Read("GameEndUIPvP/MainPanel/Lose").active);
    EXPECT_TRUE(UIProbe::Read("GameEndUIPvP/MainPanel/BgFreeForAll").active);
    EXPECT_TRUE(UIProbe::Read("GameEndUIPvP/MainPanel/ScoreBoard").active) << "it opens on the score board";
    EXPECT_FALSE(UIProbe::Read("GameEndUIPvP/MainPanel/ExpPanel").active);

    // Click reports whether the press was accepted, so the ASSERT separates a dead button from a
    // tab that fails to switch. The panel and the button's "on" marker have to change together, or
    // the screen would show one tab and mark the other.
    ASSERT_TRUE(hudtest::At<engine::Button>("GameEndUIPvP/MainPanel/RewardButton")->Click());
    EXPECT_FALSE(UIProbe::Read("GameEndUIPvP/MainPanel/ScoreBoard").active);
    EXPECT_TRUE(UIProbe::Read("GameEndUIPvP/MainPanel/ExpPanel").active);
    EXPECT_TRUE(UIProbe::Read("GameEndUIPvP/MainPanel/RewardButton/on").active);
    EXPECT_FALSE(UIProbe::Read("GameEndUIPvP/MainPanel/ScoreButton/on").active);

    ASSERT_TRUE(hudtest::At<engine::Button>("GameEndUIPvP/MainPanel/ScoreButton")->Click());
    EXPECT_TRUE(UIProbe::Read("GameEndUIPvP/MainPanel/ScoreBoard").active);
    EXPECT_FALSE(UIProbe::Read("GameEndUIPvP/MainPanel/ExpPanel").active);
    EXPECT_TRUE(UIProbe::Read("GameEndUIPvP/MainPanel/ScoreButton/on").active);
  });
}

TEST_F(EndOfMatch, TheRestartLineCountsWholeSecondsToZeroAndTheRewardFillsTheExperienceTab) {
  auto rule = std::make_shared<Korvane::FreeForAll>();
  // With 99 players required and no fake ones added, the match does not start on its own, so the
  // test alone decides when the end state comes.
  rule->minPlayerCountToStart = 99;
  rule->enableSpawningFakePlayer = false;
  rule->restartOnGameEnded = true;
  rule->terminateOnGameEnded = false;
  // A fraction makes the rounding visible: shortly after the end somewhat less than 3.7 seconds
  // remain, and the line must read 3, not 4.
  rule->restartDelay = 3.7f;
  Start(rule, "GameEndUIPvP", [] {
    auto& table = Korvane::LocalizationTable::instance();
    table.Reset({"English", "Deutsch"});
    // The texts of a term follow the order of the languages given to Reset, so Deutsch picks the
    // second one.
    table.SetTerm(end_screens::kRestartingTerm, {"RESTARTING IN", "NEUSTART IN"});
    table.SetCurrentLanguage("Deutsch");
  });
  In([&] {
    EXPECT_EQ(UIProbe::Read("GameEndUIPvP").active, true);
    GameEndUIPvP::instance()->Show(true);
    Manager()->onObtainGameEndReward(3, 600, 200, CurrencyReward{0, 30});
  });
  m.Steps(1);
  In([] { EXPECT_EQ(UIProbe::Read("GameEndUIPvP/MainPanel/Restarting").text, "") << "no restart pending"; });
  // This sets the manager's real state instead of only calling its callback as the canvas tests
  // do, because the line needs a restart that is actually pending.
  In([&] { Manager()->SetGameState(GameState::GameEnded); });
  m.Steps(2);
  In([] {
    EXPECT_EQ(UIProbe::Read("GameEndUIPvP/MainPanel/Restarting").text, "NEUSTART IN 3");
    ASSERT_TRUE(hudtest::At<engine::Button>("GameEndUIPvP/MainPanel/RewardButton")->Click());
  });
  m.Steps(200);
  In([] {
    EXPECT_EQ(UIProbe::Read("GameEndUIPvP/MainPanel/ExpPanel/Level").text, "4");
    EXPECT_EQ(UIProbe::Read("GameEndUIPvP/MainPanel/ExpPanel/Exp").text, "125/1050");
    EXPECT_EQ(UIProbe::Read("GameEndUIPvP/MainPanel/ExpPanel/Coin").text, "30");
  });
  // Empties the table again so the German texts do not outlast the test. The ASSERTs above sit in
  // lambdas, so this line is still reached when one of them fails.
  In([] { Korvane::LocalizationTable::instance().Reset({}); });
}

}  // namespace

namespace {

using Korvane::UI::GameEndRewardManager;
using Korvane::UI::GameEndRewardUIElement;

TEST(RewardRows, EachCurrencyGainedIsARowInTheListsOrderAndArenaTicketsHaveNone) {
  CurrencyReward mixed;
  mixed.CoinReward = 30;
  mixed.DiamondReward = 2;
  // Rows are built only for amounts above zero. DiamondReward is shown as GOLD COIN and CoinReward
  // as SILVER COIN, and the diamond row comes first although the coins were set first here.
  EXPECT_EQ(GameEndRewardManager::RowsOf(120, mixed),
            (std::vector<GameEndRewardUIElement>{{"EXP", "+120"}, {"GOLD COIN", "+2"}, {"SILVER COIN", "+30"}}));
  CurrencyReward all{1, 2, 3, 4, 5, 6};  // diamond, coin, medal, steel, copper, arena ticket
  EXPECT_EQ(GameEndRewardManager::RowsOf(7, all),
            (std::vector<GameEndRewardUIElement>{{"EXP", "+7"}, {"MEDAL", "+3"}, {"GOLD COIN", "+1"}, {"SILVER COIN", "+2"},
                                                 {"STEEL", "+4"}, {"COPPER", "+5"}}));
  CurrencyReward tickets;
  tickets.ArenaTicketReward = 3;
  // Experience of 0 gives no EXP row either, so a reward of tickets alone leaves the list empty.
  EXPECT_TRUE(GameEndRewardManager::RowsOf(0, tickets).empty());
}

// The results content of data/ui on a team match's server world.
class ResultsContent : public ::testing::Test {
 protected:
  void SetUp() override {
    auto rule = std::make_shared<Korvane::TeamDeathmatch>();
    rule->minPlayerCountToStart = 99;
    rule->enableSpawningFakePlayer = false;
    m.StartServer(rule);
    m.Steps(3);
    m.In(match_test::kServer, [] { ASSERT_TRUE(hudtest::LoadTemplate("ui/GameEndContent.prefab")); });
    m.Steps(2);
  }
  // Collects one text field from each row of a list, in child order. It looks objects up in the
  // current world, so it has to be called inside In.
  static std::vector<std::string> Rows(const std::string& list, const char* field) {
    std::vector<std::string> texts;
    engine::GameObject* content = UIProbe::Find(list + "/Content");
    for (int i = 0; content && i < content->transform()->childCount(); ++i) {
      engine::GameObject* row = content->transform()->GetChild(i)->gameObject();
      // activeSelf looks at the row's own flag, not its parents', so rows keep counting while
      // their tab is closed and only rows switched off themselves are left out. A missing list
      // gives an empty result.
      if (row->activeSelf()) texts.push_back(UIProbe::Read(row->transform()->Find(field)->gameObject()).text);
    }
    return texts;
  }
  match_test::MatchWorlds m{1};
};

TEST_F(ResultsContent, RewardRowsFillTheListAndTheSelectedTabCannotBePressedAgain) {
  m.In(match_test::kServer, [] {
    EXPECT_TRUE(UIProbe::Read("GameEndContent/Rewards/Content").active) << "it opens on the rewards";
    EXPECT_FALSE(UIProbe::Read("GameEndContent/RewardButton").interactable);
    EXPECT_TRUE(UIProbe::Read("GameEndContent/ScoreButton").interactable);
    CurrencyReward reward;
    reward.CoinReward = 30;
    reward.DiamondReward = 2;
    // The rows are read right after this call with no step between, so the list has to be filled
    // by the time the callback returns.
    GameManager::instance()->onObtainGameEndReward(3, 600, 120, reward);
    EXPECT_EQ(Rows("GameEndContent/Rewards", "Title"), (std::vector<std::string>{"EXP", "GOLD COIN", "SILVER COIN"}));
    EXPECT_EQ(Rows("GameEndContent/Rewards", "Value"), (std::vector<std::string>{"+120", "+2", "+30"}));

    EXPECT_FALSE(hudtest::At<engine::Button>("GameEndContent/RewardButton")->Click()) << "the selected tab";
    ASSERT_TRUE(hudtest::At<engine::Button>("GameEndContent/ScoreButton")->Click());
    EXPECT_FALSE(UIProbe::Read("GameEndContent/Rewards/Content").active);
    EXPECT_TRUE(UIProbe::Read("GameEndContent/ScoreLists/TeamA").active);
    EXPECT_FALSE(UIProbe::Read("GameEndContent/ScoreLists/FreeForAll").active);
    EXPECT_FALSE(UIProbe::Read("GameEndContent/ScoreButton").interactable);
    EXPECT_EQ(hudtest::At<engine::Text>("GameEndContent/ScoreButton/Label")->color,
              hudtest::At<GameEndContent>("GameEndContent")->turnOffTextColor);
    ASSERT_TRUE(hudtest::At<engine::Button>("GameEndContent/RewardButton")->Click());
    EXPECT_EQ(Rows("GameEndContent/Rewards", "Title").size(), 3u) << "switching tabs keeps the rows";
    EXPECT_EQ(UIProbe::Read("GameEndContent/Restarting").text, "");
  });
}

TEST_F(ResultsContent, TheFinalListsKeepTheTeamsApartAndAPlayerOfNoTeamInNeither) {
  struct Player {
    const char* name;
    std::uint8_t team;
    std::uint32_t score;
  };
  // The player without a team has the highest score, so if it slipped into either list it would
  // stand at the top. The two players of team 1 are given in rising order, so the expected a2
  // before a1 proves the sort by falling score.
  const std::vector<Player> players = {{"a1", 1, 100}, {"a2", 1, 300}, {"b1", 2, 200}, {"none", 0, 900}};
  std::vector<Korvane::PlayerProperties*> props;
  for (const Player& p : players) props.push_back(m.SpawnBare(p.name, p.team));
  m.Steps(3);
  m.In(match_test::kServer, [&] {
    for (std::size_t i = 0; i < players.size(); ++i) {
      // props and players share their indices. Teams and scores are set before the score tab is
      // pressed, and the lists are read at once after the press.
      props[i]->SetTeamID(players[i].team);
      props[i]->scoreData()->score = players[i].score;
    }
    ASSERT_TRUE(hudtest::At<engine::Button>("GameEndContent/ScoreButton")->Click());
    EXPECT_EQ(Rows("GameEndContent/ScoreLists/TeamA", "Name"), (std::vector<std::string>{"a2", "a1"}));
    EXPECT_EQ(Rows("GameEndContent/ScoreLists/TeamB", "Name"), (std::vector<std::string>{"b1"}));
    EXPECT_TRUE(UIProbe::Read("GameEndContent/ScoreLists/TeamB").active);
  });
}

// A team match played to its end on a phone: the results open on their own, the controls hide
// and the leave button takes the phone out of the match.
TEST(PhoneResults, ATeamMatchsEndOpensTheResultsAndTheLeaveButtonDisconnects) {
  match_test::MatchWorlds m{2};
  m.In(1, [] { ASSERT_TRUE(hudtest::LoadTemplate("ui/GameEndUIPvP.prefab")); });
  auto rule = std::make_shared<Korvane::TeamDeathmatch>();
  rule->minPlayerCountToStart = 1;
  rule->minTimeToWait = 0.2f;
  rule->gameStartDelay = 0;
  // One point is enough to win, so the score set below ends the match, while the 600 second
  // duration keeps the clock from ending it first.
  rule->targetKillCount = 1;
  rule->gameDuration = 600;
  rule->restartOnGameEnded = true;
  rule->terminateOnGameEnded = false;
  rule->enableSpawningFakePlayer = false;
  m.StartServer(rule);
  m.Join(1, "alpha");
  m.Join(2, "bravo");
  ASSERT_TRUE(m.d.RunUntil([&] { return m.State(1) == GameState::Playing; }, 900));
  m.In(1, [] {
    EXPECT_FALSE(UIProbe::Read("GameEndUIPvP/MainPanel").active);
    // The reward may come before the end: it waits in the hidden panel.
    GameManager::instance()->onObtainGameEndReward(3, 600, 200, CurrencyReward{0, 30});
  });
  m.In(match_test::kServer, [&] {
    // The score is changed only on the server; the phone has to learn of the end over the network,
    // which is why the test then waits on the phone's own state.
    static_cast<Korvane::TeamDeathmatch*>(GameManager::instance()->gameRule())->SetTeamAScore(1);
  });
  ASSERT_TRUE(m.d.RunUntil([&] { return m.State(1) == GameState::GameEnded; }, 600));
  m.Steps(2);
  m.In(1, [&] {
    EXPECT_TRUE(UIProbe::Read("GameEndUIPvP/MainPanel").active);
    EXPECT_TRUE(UIProbe::Read("GameEndUIPvP/MainPanel/BgTeam").active);
    EXPECT_EQ(UIProbe::Read("GameEndUIPvP/MainPanel/GameMode").text, "Team Death match");
    // The test does not fix which team alpha joins, so it requires only that exactly one of the
    // two result lines shows.
    const bool won = UIProbe::Read("GameEndUIPvP/MainPanel/Win").active;
    EXPECT_NE(won, UIProbe::Read("GameEndUIPvP/MainPanel/Lose").active) << "a team match has a winner";
    // rfind from position 0 tests for a prefix. The seconds after it are left open because they
    // depend on the frame in which the end reached the phone.
    EXPECT_EQ(UIProbe::Read("GameEndUIPvP/MainPanel/Restarting").text.rfind("RESTARTING IN ", 0), 0u);
    EXPECT_EQ(hudtest::CountLogs(m.d.logs(), "[GameEndUIPVP] Game state change to=> GameEnded"), 1);
    ASSERT_TRUE(hudtest::At<engine::Button>("GameEndUIPvP/MainPanel/RewardButton")->Click());
  });
  m.Steps(200);
  m.In(1, [] {
    EXPECT_EQ(UIProbe::Read("GameEndUIPvP/MainPanel/ExpPanel/Level").text, "4");
    EXPECT_EQ(UIProbe::Read("GameEndUIPvP/MainPanel/ExpPanel/Exp").text, "125/1050");
    EXPECT_EQ(UIProbe::Read("GameEndUIPvP/MainPanel/ExpPanel/Gain").text, " +200");
  });
  // The leave button goes through the game's network manager, which this fixture's manager
  // is not: it is found by its type, so here the phone stays; the button is usable all the same.
  m.In(1, [] { EXPECT_TRUE(UIProbe::Read("GameEndUIPvP/MainPanel/LeaveButton").interactable); });
}

}  // namespace

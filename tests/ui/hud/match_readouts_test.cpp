// The match's readouts of the HUD template on a phone of a team match: the start message, the
// team deathmatch root the mode switches on, each team's score and progress, and the
// remaining time.
#include <gtest/gtest.h>

#include "engine/core/time.h"
#include "hud_test_support.h"
#include "match/game_manager.h"
#include "match/match_worlds.h"
#include "match/team_based_game_rule.h"
#include "ui/hud/match_readouts.h"

namespace {

using Korvane::GameState;
using Korvane::UI::GameRemainingTime;
using Korvane::UI::UIProbe;
using match_test::kServer;

// The expected texts drop the fraction and never round up: 605'400 ms are 605 whole seconds, so 10
// minutes and 5 seconds, while 59'999 ms stay at 59 seconds and 999 ms at zero.
TEST(RemainingTime, MinutesAndSecondsAreWholeAndTwoDigitsEach) {
  const struct {
    std::int32_t milliseconds;
    const char* text;
  } cases[] = {{605'400, "10 : 05"}, {59'999, "00 : 59"}, {60'000, "01 : 00"}, {0, "00 : 00"}, {999, "00 : 00"}};
  for (const auto& c : cases) EXPECT_EQ(GameRemainingTime::Format(c.milliseconds), c.text) << c.milliseconds;
}

// Reads a label below the HUD's Widgets object in whichever world is current, so the tests call it
// inside m.In(1, ...), where SetUp loaded the template.
std::string Label(const char* path) { return UIProbe::Read(std::string("MatchHUD/Widgets/") + path).text; }
bool Shown(const char* path) { return UIProbe::Read(std::string("MatchHUD/Widgets/") + path).active; }

// World 1 is the phone under test and holds the HUD; the rule runs in the server's world. The
// tests change the score on the server and read labels on the phone, so a value has to cross
// between worlds before it can be checked.
class TeamMatch : public ::testing::Test {
 protected:
  void SetUp() override {
    // An ASSERT inside the lambda leaves the lambda only; SetUp still runs its steps afterwards.
    m.In(1, [] { ASSERT_TRUE(hudtest::LoadTemplate("ui/MatchHUD.prefab")); });
    m.Steps(2);
  }
  // Starts the server with short waits, so that StartUp and Playing come within the bounded waits
  // of the tests. The target is the kill count that a team's progress bar is measured against.
  void Start(std::int16_t target) {
    auto rule = std::make_shared<Korvane::TeamDeathmatch>();
    rule->minPlayerCountToStart = 1;
    rule->minTimeToWait = 0.2f;
    rule->gameStartDelay = 1;
    rule->targetKillCount = target;
    // In seconds: the clock reads 10 minutes when play begins.
    rule->gameDuration = 600;
    rule->enableSpawningFakePlayer = false;
    m.StartServer(rule);
    m.Join(1, "alpha");
    m.Join(2, "bravo");  // a side of each team starts the match
  }
  // The cast is unchecked, so this may be called only after Start, and for a phone only once its
  // manager has the rule; the tests wait for the phone to reach Playing first.
  Korvane::TeamDeathmatch& Rule(int world) {
    return *static_cast<Korvane::TeamDeathmatch*>(m.Manager(world)->gameRule());
  }
  match_test::MatchWorlds m{2};
};

TEST_F(TeamMatch, TheStartMessageTheModesRootTheScoresAndTheTimeFollowTheMatch) {
  m.In(1, [] {
    EXPECT_FALSE(Shown("TeamDeathmatch/Content")) << "hidden until the mode switches it on";
    EXPECT_FALSE(Shown("StartMessage/Content"));
    EXPECT_EQ(Label("RemainingTime"), "-- : --");
    EXPECT_EQ(Label("TeamDeathmatch/Content/TeamA/Score"), "0");
  });
  Start(4);
  // The wait is on the phone's state, not the server's, because the labels below are the phone's.
  ASSERT_TRUE(m.d.RunUntil([&] { return m.State(1) == GameState::StartUp; }, 600));
  m.Steps(2);
  m.In(1, [] {
    EXPECT_TRUE(Shown("TeamDeathmatch/Content"));
    EXPECT_TRUE(Shown("StartMessage/Content"));
    EXPECT_EQ(Label("StartMessage/Content/Title"), "THE GAME IS STARTING");
    EXPECT_EQ(Label("StartMessage/Content/Message"), "GET READY");
    EXPECT_EQ(Label("RemainingTime"), "-- : --") << "not yet playing";
  });
  ASSERT_TRUE(m.d.RunUntil([&] { return m.State(1) == GameState::Playing; }, 600));
  m.Steps(2);
  m.In(1, [] {
    EXPECT_FALSE(Shown("StartMessage/Content"));
    const std::string time = Label("RemainingTime");
    // Both texts are right: a few steps have passed since play began, and as soon as a fraction of
    // a second is gone the whole seconds read 09 : 59.
    EXPECT_TRUE(time == "10 : 00" || time == "09 : 59") << time;
  });
  m.In(kServer, [&] { Rule(kServer).SetTeamAScore(3); });
  ASSERT_TRUE(m.d.RunUntil([&] { return Rule(1).GetTeamAScore() == 3; }, 300)) << "the score reaches the phone";
  m.Steps(1);
  m.In(1, [] {
    EXPECT_EQ(Label("TeamDeathmatch/Content/TeamA/Score"), "3");
    // A score of 3 against the target of 4 fills 3 / 4 = 0.75 of the bar.
    EXPECT_FLOAT_EQ(UIProbe::Find("MatchHUD/Widgets/TeamDeathmatch/Content/TeamA/Progress")
                        ->GetComponent<engine::Slider>()->value(), 0.75f);
    EXPECT_EQ(Label("TeamDeathmatch/Content/TeamB/Score"), "0");
  });
  const float t0 = m.In(1, [] { return engine::Time::time(); });
  // Twelve seconds on the phone's own clock take the time from about 600 s to about 588 s, well
  // clear of the minute boundary.
  ASSERT_TRUE(m.d.RunUntil([&] { return m.In(1, [] { return engine::Time::time(); }) > t0 + 12; }, 2000));
  m.Steps(2);
  // Only the first five characters, the minutes and the separator, are compared, since the exact
  // second depends on how many steps the waits took.
  m.In(1, [] { EXPECT_EQ(Label("RemainingTime").substr(0, 5), "09 : ") << Label("RemainingTime"); });
}

// A share of a zero target can't be worked out by division, so this case has its own rule: a score
// of 1 must give a full bar of 1.0.
TEST_F(TeamMatch, WithATargetOfZeroAnyScoreFillsTheBar) {
  Start(0);
  ASSERT_TRUE(m.d.RunUntil([&] { return m.State(1) == GameState::Playing; }, 600));
  m.In(kServer, [&] { Rule(kServer).SetTeamBScore(1); });
  ASSERT_TRUE(m.d.RunUntil([&] { return Rule(1).GetTeamBScore() == 1; }, 300)) << "the score reaches the phone";
  m.Steps(1);
  m.In(1, [] {
    EXPECT_EQ(Label("TeamDeathmatch/Content/TeamB/Score"), "1");
    EXPECT_FLOAT_EQ(UIProbe::Find("MatchHUD/Widgets/TeamDeathmatch/Content/TeamB/Progress")
                        ->GetComponent<engine::Slider>()->value(), 1.0f);
  });
}

}  // namespace

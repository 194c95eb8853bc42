// How the player-against-player rule scores: kills with their bonuses, the double-kill
// window, suicides, assists, and kills outside play.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "match/game_manager.h"
#include "match/match_worlds.h"
#include "match/pvp_game_rule.h"

namespace {

using Korvane::GameManager;
using Korvane::GameState;
using Korvane::KillInfo;
using Korvane::PvpGameRule;
using match_test::MatchWorlds;

using match_test::kServer;
// Frames of 1/64 s keep game time exact, so the window's edge can be hit on the dot.
constexpr double kScoringFrame = 1.0 / 64.0;

// Holds a server and two or more clients at the start-up state; each test calls Play when it wants
// the match running, which leaves room to test kills before play.
class PvpScoring : public ::testing::Test {
 protected:
  void SetUp() override {
    auto rule = std::make_shared<PvpGameRule>();
    rule->minPlayerCountToStart = 3;
    // Half a second is 32 scoring frames, enough for SetUp to stop while the match is still
    // starting.
    rule->gameStartDelay = 0.5f;
    m.StartServer(rule);
    // Each reported mission is kept as a user and id pair in the order it came, so tests can
    // compare both content and order.
    PvpGameRule::SetMissionProgressSink(
        [this](const std::string& user, const std::string& id) { missions.emplace_back(user, id); });
    m.Join(1, "alpha");
    m.Join(2, "bravo");
    m.Join(3, "charlie");
    ASSERT_TRUE(m.d.RunUntil([&] { return m.State(kServer) == GameState::StartUp; }, 200, kScoringFrame));
  }
  void Play() {
    ASSERT_TRUE(m.d.RunUntil([&] { return m.State(kServer) == GameState::Playing; }, 200, kScoringFrame));
  }
  engine::NetworkIdentity* Id(const std::string& name) { return m.Props(kServer, name)->netIdentity(); }
  Korvane::ScoreData& Score(const std::string& name) { return *m.Props(kServer, name)->scoreData(); }
  // HandleKill writes its findings into info, so the helper works on its own copy and returns it;
  // the caller's flags stay as they were.
  KillInfo Kill(const std::string& victim, const std::string& killer, KillInfo info = {}, bool provideScore = true) {
    m.In(kServer, [&] { GameManager::instance()->HandleKill(Id(victim), Id(killer), provideScore, info); });
    return info;
  }
  bool Assist(const std::string& victim, const std::string& killer, const std::string& assistant) {
    return m.In(kServer,
                [&] { return GameManager::instance()->HandleAssist(Id(victim), Id(killer), Id(assistant), true); });
  }
  // 64 frames make one second of game time.
  void Wait(int frames) {
    for (int i = 0; i < frames; ++i) m.d.Step(kScoringFrame);
  }

  MatchWorlds m{3};
  std::vector<std::pair<std::string, std::string>> missions;
};

TEST_F(PvpScoring, AKillScoresItsBonusesForTheKillerAndADeathForTheVictim) {
  Play();
  struct Case {
    const char* name;
    KillInfo info;
    std::uint32_t points;
    std::vector<std::string> missions;
  };
  KillInfo headshot, melee, explosion;
  headshot.headshot = true;
  melee.meleeKill = true;
  explosion.explosionKill = true;
  // A headshot adds 50 to the 100 of a kill and a melee kill adds 25. An explosion adds no points,
  // but it still reports a mission of its own.
  const std::vector<Case> cases = {
      {"plain", {}, 100, {"KillPlayer"}},
      {"headshot", headshot, 150, {"KillPlayer", "KillPlayerByHeadshot"}},
      {"melee", melee, 125, {"KillPlayer", "KillPlayerByMelee"}},
      {"explosion", explosion, 100, {"KillPlayer", "KillPlayerByGrenade"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // 256 frames are 4 s, past the 3 s window; without the wait each case after the first would
    // also earn the double-kill bonus.
    Wait(4 * 64);  // out of any double-kill window
    missions.clear();
    // Scores add up over the cases, so each case is judged by the difference it makes.
    const std::uint32_t before = Score("alpha").score;
    const std::uint32_t kills = Score("alpha").killCount;
    const std::uint32_t deaths = Score("bravo").deathCount;
    const KillInfo out = Kill("bravo", "alpha", c.info);
    EXPECT_FALSE(out.doubleKill);
    EXPECT_EQ(Score("alpha").score - before, c.points);
    EXPECT_EQ(Score("alpha").killCount, kills + 1);
    EXPECT_EQ(Score("bravo").deathCount, deaths + 1);
    std::vector<std::pair<std::string, std::string>> expected;
    for (const auto& id : c.missions) expected.emplace_back("alpha", id);
    EXPECT_EQ(missions, expected);
  }
  // The scores changed only on the server so far; these steps give them time to travel to the
  // clients.
  m.Steps(12);
  EXPECT_EQ(m.Props(2, "alpha")->scoreData()->score, Score("alpha").score) << "the score reaches the clients";
  // One death for each of the four cases.
  EXPECT_EQ(m.Props(1, "bravo")->scoreData()->deathCount, 4u);
}

TEST_F(PvpScoring, ASecondKillJustInsideTheWindowIsADoubleKillAndOneOnTheEdgeIsNot) {
  Play();
  Kill("bravo", "alpha");
  // 191 / 64 is one frame short of 3 s, the last frame still inside the window.
  Wait(191);  // 2.984375 s
  KillInfo headshot;
  headshot.headshot = true;
  missions.clear();
  const std::uint32_t before = Score("alpha").score;
  const KillInfo second = Kill("charlie", "alpha", headshot);
  EXPECT_TRUE(second.doubleKill) << "the flag goes back to the caller";
  // 100 for the kill, 50 for the headshot and 50 for the double kill.
  EXPECT_EQ(Score("alpha").score - before, 200u) << "kill, headshot and double-kill bonus";
  EXPECT_EQ(missions.back(), (std::pair<std::string, std::string>{"alpha", "DoubleKill"}));

  // 192 / 64 is 3 s with no rounding, so this pins the window as open-ended: a gap of exactly 3 s
  // is already outside. The gap is measured from the latest kill, not the first.
  Wait(192);  // exactly 3 s after the second kill
  const std::uint32_t third = Score("alpha").score;
  EXPECT_FALSE(Kill("bravo", "alpha").doubleKill);
  EXPECT_EQ(Score("alpha").score - third, 100u);
}

TEST_F(PvpScoring, ASuicideCostsThePenaltyFlooredAtZeroAndRewritesTheKillFlags) {
  Play();
  Kill("bravo", "alpha");
  // Keeps the second kill out of the window, so the two kills give 200 and not 250.
  Wait(4 * 64);
  Kill("charlie", "alpha");
  ASSERT_EQ(Score("alpha").score, 200u);
  KillInfo info;
  // Set beforehand so the test can tell flags that a suicide clears from flags it leaves alone.
  info.headshot = info.doubleKill = info.regionalKill = info.explosionKill = true;
  const KillInfo out = Kill("alpha", "alpha", info);
  EXPECT_TRUE(out.suicide);
  EXPECT_FALSE(out.headshot);
  EXPECT_FALSE(out.doubleKill);
  EXPECT_FALSE(out.regionalKill);
  EXPECT_TRUE(out.explosionKill) << "the explosion and melee flags are kept";
  // The score is unsigned: without the floor, 200 - 300 would wrap round to 4294967196.
  EXPECT_EQ(Score("alpha").score, 0u) << "200 - 300 floors at 0";
  EXPECT_EQ(Score("alpha").killCount, 2u) << "a suicide never changes the kill count";
  EXPECT_EQ(Score("alpha").deathCount, 1u);
}

TEST_F(PvpScoring, AKillBeforePlayScoresNothingAndOpensNoWindowButStillComputesTheFlag) {
  ASSERT_EQ(m.State(kServer), GameState::StartUp);
  const KillInfo early = Kill("bravo", "alpha");
  EXPECT_FALSE(early.doubleKill);
  EXPECT_EQ(Score("alpha").score, 0u);
  EXPECT_EQ(Score("bravo").deathCount, 0u);
  EXPECT_FALSE(Assist("bravo", "alpha", "charlie")) << "no assists either";
  Play();
  // Start-up lasts only half a second, so had the early kill been remembered, this one would fall
  // within 3 s of it and be a double kill.
  EXPECT_FALSE(Kill("bravo", "alpha").doubleKill) << "the early kill opened no window";
  EXPECT_EQ(Score("alpha").score, 100u);
  // This comes right after a scored kill, inside its window, and still raises no flag because
  // provideScore is false.
  EXPECT_FALSE(Kill("charlie", "alpha", {}, false).doubleKill) << "a kill that gives no score is ignored";
  EXPECT_EQ(Score("alpha").score, 100u);
}

TEST_F(PvpScoring, AnAssistScoresForTheAssistantOnlyWhilePlaying) {
  Play();
  missions.clear();
  EXPECT_TRUE(Assist("bravo", "alpha", "charlie"));
  EXPECT_EQ(Score("charlie").assistCount, 1u);
  EXPECT_EQ(Score("charlie").score, 30u);
  EXPECT_EQ(missions, (std::vector<std::pair<std::string, std::string>>{{"charlie", "AssistKillPlayer"}}));
  // With no assistant the call reports false even during play.
  EXPECT_FALSE(m.In(kServer, [&] { return GameManager::instance()->HandleAssist(Id("bravo"), Id("alpha"), nullptr, true); }));
}

TEST_F(PvpScoring, AClientManagerNeitherScoresNorMovesTheState) {
  Play();
  KillInfo info;
  // Runs the calls against the client's own manager, with the client's copies of the players.
  m.In(1, [&] {
    auto* self = m.Props(1, "alpha")->netIdentity();
    auto* other = m.Props(1, "bravo")->netIdentity();
    GameManager::instance()->HandleKill(other, self, true, info);
    EXPECT_FALSE(GameManager::instance()->HandleAssist(other, self, other, true));
    GameManager::instance()->SetGameState(GameState::GameEnded);
  });
  // Gives a wrong change time to spread before both sides are checked; without these steps a late
  // one could go unseen.
  m.Steps(12);
  EXPECT_EQ(Score("alpha").score, 0u);
  EXPECT_EQ(m.Props(1, "alpha")->scoreData()->score, 0u);
  EXPECT_EQ(m.State(kServer), GameState::Playing);
  EXPECT_EQ(m.State(1), GameState::Playing);
}

}  // namespace

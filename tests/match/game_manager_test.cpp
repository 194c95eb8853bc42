// The match's state machine on a dedicated server and its mirror on clients: the road from
// waiting to the end under a rule with short timings, time since start for a late joiner,
// and what a client cannot move.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/application.h"
#include "match/game_manager.h"
#include "match/kill_info.h"
#include "match/match_worlds.h"
#include "match/team_manager.h"

namespace {

using Korvane::GameManager;
using Korvane::GameState;
using match_test::MatchWorlds;
using match_test::TimedRule;

std::shared_ptr<TimedRule> ShortRule() {
  auto rule = std::make_shared<TimedRule>();
  rule->minPlayerCountToStart = 2;
  rule->gameStartDelay = 1;
  rule->gameDuration = 3;
  rule->terminateDelay = 2;
  return rule;
}

class GameManagerRoad : public ::testing::Test {
 protected:
  void Watch(int world) {
    m.In(world, [&] {
      GameManager::instance()->onGameStateChanged.Subscribe([this, world](GameState s) { seen[world].push_back(s); });
    });
  }
  MatchWorlds m{3};
  std::vector<GameState> seen[4];
};

TEST_F(GameManagerRoad, ServerAndClientsWalkTheStatesUnderAShortRuleAndTheServerQuitsAfterTheDelay) {
  GameManager::SetIsSpawnedProcess(true);
  bool quit = false;
  engine::Application::quitting().Subscribe([&] { quit = true; });
  auto rule = ShortRule();
  m.StartServer(rule);
  Watch(0);
  m.d.Step();
  EXPECT_EQ(m.State(0), GameState::WaitingToStart) << "Inactive is left on the first server frame";

  m.Join(1, "alpha");
  m.In(1, [&] { Watch(1); });
  m.Steps(30);
  EXPECT_EQ(m.State(0), GameState::WaitingToStart) << "one player is not enough";
  EXPECT_EQ(m.State(1), GameState::WaitingToStart);
  std::string title, content;
  EXPECT_FALSE(m.Manager(0)->GetGameMessage(title, content) && title == "THE GAME IS STARTING");

  m.Join(2, "bravo");
  m.In(2, [&] { Watch(2); });
  ASSERT_TRUE(m.d.RunUntil([&] { return m.State(0) == GameState::StartUp; }, 60));
  EXPECT_TRUE(m.Manager(0)->GetGameMessage(title, content));
  EXPECT_EQ(title, "THE GAME IS STARTING");
  EXPECT_EQ(content, "GET READY");
  std::int32_t since = 0;
  EXPECT_FALSE(m.Manager(0)->GetGameTimeSinceStart(since)) << "no start yet";

  ASSERT_TRUE(m.d.RunUntil([&] { return m.State(0) == GameState::Playing; }, 120));
  EXPECT_GT(m.Manager(0)->gameStartTimer(), 1.0f);
  m.Steps(60);  // 1 s of play
  for (int world : {1, 2}) {
    std::int32_t remaining = 0;
    ASSERT_TRUE(m.Manager(world)->GetGameRemainingTime(remaining)) << world;
    EXPECT_NEAR(remaining, 2000, 100) << world;
    ASSERT_TRUE(m.Manager(world)->GetGameTimeSinceStart(since));
    EXPECT_NEAR(since, 1000, 100) << world;
  }

  ASSERT_TRUE(m.d.RunUntil([&] { return m.State(0) == GameState::GameEnded; }, 200));
  EXPECT_EQ(rule->endCalls, 0) << "the asset is never changed: the match owns a copy";
  EXPECT_EQ(static_cast<TimedRule*>(m.Manager(0)->gameRule())->endCalls, 1);
  m.Steps(2);
  EXPECT_TRUE(m.Manager(0)->waitingToTerminate()) << "no restart with terminate on end";
  EXPECT_FALSE(m.Manager(0)->waitingToRestart());
  EXPECT_FALSE(m.Manager(0)->AllowedToControl());
  EXPECT_FALSE(quit);
  m.Steps(60);
  EXPECT_FALSE(quit) << "the terminate delay is 2 s";
  ASSERT_TRUE(m.d.RunUntil([&] { return quit; }, 90));

  const std::vector<GameState> road = {GameState::WaitingToStart, GameState::StartUp, GameState::Playing,
                                       GameState::GameEnded};
  EXPECT_EQ(seen[0], road);
  EXPECT_EQ(seen[2], road) << "a client that joins while waiting takes the state from the full state, then "
                              "hears every change once";
  EXPECT_EQ(m.State(1), GameState::GameEnded);
  GameManager::SetIsSpawnedProcess(false);
}

}  // namespace

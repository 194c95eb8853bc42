// The match's mission counting as the roles install it: states the network manager fetched
// for a player are managed, and the rules' progress events count on them.

#include <gtest/gtest.h>

#include "client/playerdata/operations/mission_progress.h"
#include "client/session/mission_counting.h"
#include "client/session/session_fixture.h"
#include "gameserver/network/match_hooks.h"
#include "match/pvp_game_rule.h"

namespace Korvane::Testing {
namespace {

// The rules' own way of reporting, reached from outside.
struct ReportingRule : PvpGameRule {
  using PvpGameRule::ProgressMission;
};

TEST(MissionCountingTest, TheRulesEventsCountOnTheStatesTheNetworkManagerFetched) {
  ClientWorld world;
  world.Do([] {
    InstallMissionCounting();
    ASSERT_NE(MatchHooks::Current().missions, nullptr);
    // The master's 5100 body: mission 1 (one condition, "KillEnemies") at 3.
    const std::vector<std::uint8_t> states = {0x01, 0x01, 0x03};
    MatchHooks::Current().missions->ManageMissionStates("ann", states);
    for (int i = 0; i < 2; ++i) ReportingRule::ProgressMission("ann", "KillEnemies");
    ReportingRule::ProgressMission("ann", "WinPvp");  // counted by no condition of ann's
    ReportingRule::ProgressMission("bob", "KillEnemies");  // never managed
    engine::NetworkWriter written;
    MissionManager::instance().GetMissionProgressionInfos("ann").Serialize(written);
    EXPECT_EQ(written.ToArray(), (std::vector<std::uint8_t>{0x01, 0x01, 0x01, 0x02}));

    // Fetched again (a rejoin): the new states count from nothing.
    MatchHooks::Current().missions->ManageMissionStates("ann", std::vector<std::uint8_t>{0x01, 0x01, 0x05});
    engine::NetworkWriter again;
    MissionManager::instance().GetMissionProgressionInfos("ann").Serialize(again);
    EXPECT_EQ(again.ToArray(), std::vector<std::uint8_t>{0x00});
  });
}

}  // namespace
}  // namespace Korvane::Testing

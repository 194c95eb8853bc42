// The self-starting lobby's countdown, one second per frame of the driver: where it starts,
// how full teams cut it short, and that a short team holds it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lobby_master.h"

namespace Vessik::MasterServer::Testing {
namespace {

using LobbyCountdownTest = LobbyMasterTest;

TEST_F(LobbyCountdownTest, CountsDownFromItsWaitsAndStartsTheGameAtZero) {
  TestGameServer gameServer(master);
  std::vector<std::shared_ptr<Networking::IPeer>> peers;
  for (const char* name : {"ann", "bob", "cid", "dee", "eve", "fay"}) peers.push_back(PeerOf(master.SignedIn(name)));

  struct Case {
    std::string name;
    std::size_t members;
    // Members moved to "Team Blue" after joining (joins alternate blue, red).
    std::vector<std::size_t> toBlue;
    std::string firstStatus;
    // Ticks until the game starts; 0: it never does.
    int ticksToStart;
  };
  const std::vector<Case> cases = {
      {"both teams full", 6, {}, "Starting game in 5", 6},
      {"two a side", 4, {}, "Starting game in 9", 10},
      {"everybody blue", 2, {1}, "Not enough players in team 'Team Red'", 0},
      {"one player", 1, {}, "Waiting for players: 1 more", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made and filled within one frame, so the countdown's first second starts with all in.
    auto lobby = std::dynamic_pointer_cast<BaseLobbyAuto>(DemoLobbyFactories::ThreeVsThreeQueue(*lobbies, {}, nullptr));
    ASSERT_NE(lobby, nullptr);
    ASSERT_TRUE(lobbies->AddLobby(lobby));
    for (std::size_t i = 0; i < c.members; ++i) {
      std::string error;
      ASSERT_TRUE(lobby->AddPlayer(lobbies->GetOrCreateLobbiesExtension(peers[i]), error)) << error;
    }
    for (std::size_t i : c.toBlue) ASSERT_TRUE(lobby->TryJoinTeam("Team Blue", *lobby->Members()[i]));

    std::vector<std::string> statuses;
    int startedAt = 0;
    for (int tick = 1; tick <= 12 && startedAt == 0; ++tick) {
      Second();
      statuses.push_back(lobby->StatusText());
      if (lobby->State() == LobbyState::StartingGameServer) startedAt = tick;
    }
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.front(), c.firstStatus);
    EXPECT_EQ(startedAt, c.ticksToStart);
    if (c.ticksToStart == 0) {
      EXPECT_EQ(statuses.back(), c.firstStatus) << "a short lobby counted down";
    }
    lobby->Destroy();
    master.driver.Steps(5);
  }
  EXPECT_TRUE(lobbies->Lobbies().empty());
}

TEST(LobbyCountdownText, NumbersTakeTheirShortestForm) {
  EXPECT_EQ(ShortestDecimal(9.0F), "9");
  EXPECT_EQ(ShortestDecimal(4.5F), "4.5");
  EXPECT_EQ(ShortestDecimal(0.0F), "0");
}

}  // namespace
}  // namespace Vessik::MasterServer::Testing

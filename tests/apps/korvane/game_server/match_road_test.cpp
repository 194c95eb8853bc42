// The road of one player-against-player match between real processes: the master serving
// the game's operations over data/ with its spawner, and in this test two phones of the
// game's own client code. Each signs in as a guest through the sign-in chain and asks to
// match "PVP"; the master gathers them, spawns a game server with the match's typed
// arguments, and hands both the room's access (5510); the game server admits them by token
// and spawns them.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "content/settings/content_set.h"
#include "engine/core/debug.h"
#include "gameserver/hosting/match_scenes.h"
#include "playerdata/test_items.h"
#include "../program_master.h"
#include "road_player.h"

namespace Vessik::MasterServer {
namespace {

using Korvane::Testing::RoadPlayer;

class MatchRoadTest : public Testing::ProgramMasterTest {
 protected:
  MatchRoadTest() {
    // Both phones reach the master from the one loopback address.
    std::ofstream(folder_ / "settings.json")
        << R"({"permissionKeys": [{"key": "game-server-key", "level": 100}], "gameVersion": "1.0.0", "dataFolder": ")"
        << folder_.string() << R"(", "gameOps": {"contentFolder": ")" << KORVANE_DATA_DIR
        << R"(", "requestsPerSecond": 1000, "requestBurst": 1000}})";
  }

  void SetUp() override {
    ASSERT_TRUE(content.ok()) << content.ErrorText();
    std::string error;
    ASSERT_TRUE(Korvane::MatchScenes::LoadFile(std::string(KORVANE_DATA_DIR) + "/scenes/match_scenes.json", table, error))
        << error;
    engine::World::Scope scope(home.world());
    content.content->Install();
    loadout = Korvane::Testing::DefaultLoadout(*Korvane::CharacterSettings::instance());
  }

  // Frames every phone by the wall clock until `done` holds; `limit` only bounds a road
  // that never gets there.
  bool Pump(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(90)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) {
        program.ReadAvailable();
        ADD_FAILURE() << "not reached in " << limit.count() << " ms";
        return false;
      }
      for (auto& player : players) player->Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  bool Logged(const std::string& text) {
    program.ReadAvailable();
    return program.text.find(text) != std::string::npos;
  }

  RoadPlayer& NewPlayer() {
    players.push_back(std::make_unique<RoadPlayer>(*content.content, table, loadout));
    return *players.back();
  }

  // Connects, registers a guest of that name and signs in through the chain.
  void SignInAsGuest(RoadPlayer& player, const std::string& name, int port) {
    player.ConnectToMaster(port);
    ASSERT_TRUE(Pump([&] { return player.ConnectedToMaster(); })) << program.text;
    player.RegisterGuest(name);
    ASSERT_TRUE(Pump([&] { return player.guestToken.has_value(); })) << program.text;
    player.SignIn();
    ASSERT_TRUE(Pump([&] { return player.signedIn.has_value(); })) << program.text;
    ASSERT_TRUE(*player.signedIn);
  }

  // The test's own world, where the content is read from.
  engine::testing::TestWorld home;
  Korvane::ContentLoadResult content = Korvane::LoadContentSetFromFolder(KORVANE_DATA_DIR);
  Korvane::MatchScenes table;
  Korvane::PlayerInventoryData loadout;
  std::vector<std::unique_ptr<RoadPlayer>> players;
  engine::LogCapture logs;
};

TEST_F(MatchRoadTest, TwoGuestsMatchPvpAndAreAdmittedToTheGameServerTheMasterSpawnedWithTypedArguments) {
  const int port = StartMaster({"-hrxStartSpawner", "-hrxMachineIp", "127.0.0.1"}, "Spawner successfully created");
  RoadPlayer& ann = NewPlayer();
  RoadPlayer& bob = NewPlayer();
  SignInAsGuest(ann, "Ann", port);
  SignInAsGuest(bob, "Bob", port);
  if (HasFatalFailure()) return;
  for (RoadPlayer* player : {&ann, &bob}) {
    EXPECT_EQ(player->heard.events, (std::vector<std::string>{"connected", "login", "missions"}));
  }
  EXPECT_EQ(ann.Username(), "Ann");
  EXPECT_EQ(bob.Username(), "Bob");

  // Mode 1 is the test match's team deathmatch; both gather in one matching room.
  ASSERT_TRUE(ann.MatchPvp(1));
  ASSERT_TRUE(bob.MatchPvp(1));
  ASSERT_TRUE(Pump([&] { return ann.heard.matchingRoomId && bob.heard.matchingRoomId; })) << program.text;
  EXPECT_EQ(*ann.heard.matchingRoomId, *bob.heard.matchingRoomId);

  // The gathering time runs out with two of six seats taken: the master spawns the match
  // with typed arguments only, and both get the room's access and are admitted and spawned.
  ASSERT_TRUE(Pump([&] {
    return ann.Player("Ann") && ann.Player("Bob") && bob.Player("Ann") && bob.Player("Bob");
  })) << program.text;
  EXPECT_EQ(logs.Count(engine::LogSeverity::Info, "OnObtainRoomAccess"), 2u);
  EXPECT_TRUE(Logged("Trying to spawn: \"-gameModeIndex\" \"1\" \"-mapIndex\" ")) << program.text;
  EXPECT_TRUE(Logged("\"-mapPlayers\" \"6\"")) << program.text;
  EXPECT_TRUE(Logged("OnPlayerJoined: Ann")) << program.text;
  EXPECT_TRUE(Logged("OnPlayerJoined: Bob")) << program.text;
  EXPECT_EQ(Testing::ChildrenOf(program.pid).size(), 1u);
  for (RoadPlayer* player : {&ann, &bob}) {
    EXPECT_TRUE(player->heard.Heard("matched")) << ::testing::PrintToString(player->heard.events);
    EXPECT_TRUE(player->Connected());
  }
}

}  // namespace
}  // namespace Vessik::MasterServer

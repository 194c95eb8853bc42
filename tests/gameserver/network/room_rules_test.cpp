// What a spawned game server writes into its room's properties from the match settings, and
// the capacity the command line gives it.

#include "gameserver/network/korvane_network_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/testing/driver.h"
#include "gameserver/network/server_match_settings.h"
#include "masterserver/modules/profiles/korvane_player_profile.h"
#include "masterserver/modules/profiles/observable_profile.h"
#include "masterserver/modules/rooms/room_options.h"

namespace Korvane {
namespace {

namespace ms = Vessik::MasterServer;
namespace net = Vessik::Networking;

// Calls the manager's methods directly and starts no server, so the results depend only on the
// match settings and the command line.
class RoomRules : public ::testing::Test {
 protected:
  engine::testing::TestWorld test;
  engine::World::Scope scope{test.world()};
  KorvaneNetworkManager* manager = nullptr;

  void SetUp() override {
    engine::GameObject* object = engine::GameObject::Create("NetworkManager");
    object->SetActive(false);
    manager = object->AddComponent<KorvaneNetworkManager>();
    manager->installGameTransport = false;
    object->SetActive(true);
  }
  // The arguments belong to the process and not to the fixture, so a "-mapPlayers" left behind
  // would change the capacity seen by later tests.
  void TearDown() override { engine::Application::SetCommandLineArgs({"korvane"}); }

  // Starts from three properties the room already has, lets the manager edit them and returns a
  // copy, since the options end with this call. The expected maps show that the scene and map
  // names are taken out and the spawn identifier stays.
  net::StringMap Properties() {
    ms::RoomOptions options;
    options.Properties = net::StringMap{{"hrx.sceneName", "Match"}, {"hrx.mapName", "Map"}, {"hrx.spawnId", "4"}};
    manager->OnModifyRoomOptions(options);
    return *options.Properties;
  }
};

TEST_F(RoomRules, ALevelGoesOutAloneAndAModeWithItsMapOtherwise) {
  ServerMatchSettings& match = ServerMatchSettings::Current();
  match.processStartTicks = 638000000000000000;
  match.serverMapIndex = 2;
  match.serverGameModeIndex = 1;
  // The whole map is compared, so this also proves that flags which are off are left out and not
  // written as "false".
  EXPECT_EQ(Properties(), (net::StringMap{{"hrx.spawnId", "4"},
                                          {"mapIndex", "2"},
                                          {"gameModeIndex", "1"},
                                          {"startTime", "638000000000000000"}}));
  // The map index 2 and mode index 1 from above are still set. The level takes precedence, and
  // neither index appears in the result below.
  match.serverGameLevelId = 12;
  match.serverIsTutorial = true;
  match.serverIsRankedBattle = true;
  match.serverIsCustomGame = true;
  EXPECT_EQ(Properties(), (net::StringMap{{"hrx.spawnId", "4"},
                                          {"gameLevelId", "12"},
                                          {"isTutorial", "true"},
                                          {"isRanked", "true"},
                                          {"isCustomGame", "true"},
                                          {"startTime", "638000000000000000"}}));
}

TEST_F(RoomRules, WithoutAGivenStartTimeTheProcessStartGoesOut) {
  // The process start differs on every run, so only a range can be checked; at() throws if the
  // property is absent, which fails the test too.
  const std::string ticks = Properties().at("startTime");
  // Ticks of a date after 2020 and before 2100.
  EXPECT_GT(std::stoll(ticks), 637134336000000000LL);
  EXPECT_LT(std::stoll(ticks), 662380000000000000LL);
}

TEST_F(RoomRules, MapPlayersOnTheCommandLineGivesTheCapacityWhenItIsANumber) {
  // With no spawn task passed and nothing on the command line, this is the default capacity.
  EXPECT_EQ(manager->GetMaxPlayers(nullptr), 10);
  engine::Application::SetCommandLineArgs({"korvane", "-mapPlayers", "6"});
  EXPECT_EQ(manager->GetMaxPlayers(nullptr), 6);
  engine::Application::SetCommandLineArgs({"korvane", "-mapPlayers", "six"});
  // Text that is not a number falls back to the default of 10 and not to the 6 read just before,
  // so no earlier value is remembered.
  EXPECT_EQ(manager->GetMaxPlayers(nullptr), 10);
}

// The game's manager makes the game's server profile, with its property, for a user.
TEST_F(RoomRules, TheServerProfileOfAUserIsTheGamesOwn) {
  const auto profile = manager->CreateProfileInServer("ann");
  ASSERT_NE(profile, nullptr);
  EXPECT_EQ(profile->Username(), "ann");
  EXPECT_EQ(profile->PropertyCount(), KorvanePlayerProfile::CreateProfileInServer("ann")->PropertyCount());
  // Pins the number itself; the comparison above would also hold if both profiles were empty.
  EXPECT_EQ(profile->PropertyCount(), 1);
}

}  // namespace
}  // namespace Korvane

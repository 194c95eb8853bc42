// The hub with real processes: a master serving the game's operations over data/ with its
// spawner, and two phones of the game's own client code. Each phone signs in as a guest and
// loads the hub's waiting scene ("SafeZoneConnectingScene"), which asks the master for the
// hub; the first makes the master spawn a hub server (the hub mode of the game settings, its
// scene and rule from the built bundles), the second is sent to that same hub. Both are
// admitted and walk there as hub avatars, each seeing the other, and the hub's visitors.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "client/startup/safe_zone_connecting_manager.h"
#include "engine/nav/nav_mesh.h"
#include "engine/scene/scene_manager.h"
#include "match/game_manager.h"
#include "match/player_properties.h"
#include "road_fixture.h"
#include "safezone/safe_zone_bot_commander.h"
#include "safezone/safe_zone_rule.h"
#include "safezone/safezone_player_controller.h"
#include "ui/hud/indicators.h"
#include "ui/lobby/match_time_info.h"
#include "ui/lobby/raid_notice.h"

namespace Vessik::MasterServer {
namespace hub_road_test {

using Korvane::Testing::RoadPlayer;

class HubRoadTest : public Testing::PhoneRoadTest {
 protected:
  // The phone opens the hub's waiting scene, as the start-up does after sign-in.
  static void EnterHub(RoadPlayer& phone) {
    phone.In([] {
      Korvane::SafeZoneConnectingManager::StaticType();
      // The hub scene's raid notice, whose types the program links whole.
      Korvane::UI::IndicatorCanvas::StaticType();
      Korvane::UI::Location::StaticType();
      Korvane::UI::MatchTimeInfo::StaticType();
      Korvane::UI::RaidGameNotificationUI::StaticType();
      Korvane::UI::RaidIndicator::StaticType();
      engine::SceneManager::LoadScene("SafeZoneConnectingScene");
    });
  }
  // The hub avatar of `name` as `phone` sees it; null when not there.
  static const Korvane::SafeZonePlayerController* Avatar(RoadPlayer& phone, const std::string& name) {
    const Korvane::PlayerProperties* props = phone.Player(name);
    return phone.In([&] { return props ? props->GetComponent<Korvane::SafeZonePlayerController>() : nullptr; });
  }
  static bool InHub(RoadPlayer& phone) {
    return phone.In([] {
      const Korvane::GameManager* manager = Korvane::GameManager::instance();
      return manager && dynamic_cast<const Korvane::SafeZoneRule*>(manager->gameRule()) != nullptr;
    });
  }
  // Where each visitor `phone` shows stands, by name.
  static std::map<std::string, engine::Vector3> VisitorPositions(RoadPlayer& phone) {
    return phone.In([] {
      std::map<std::string, engine::Vector3> at;
      for (const Korvane::PlayerProperties* p : Korvane::PlayerProperties::playerPropertiesList())
        if (p->GetComponent<Korvane::SafeZoneBotCommander>()) at[p->gameObject()->name()] = p->transform()->position();
      return at;
    });
  }
  // The hub's mesh is open where `phone` runs: the plaza lies on it.
  static bool HasHubMesh(RoadPlayer& phone) {
    return phone.In([] {
      engine::NavMeshHit hit;
      return engine::NavMesh::SamplePosition({0, 0, 6}, hit, 1, engine::NavMesh::AllAreas);
    });
  }
  // The visitors `phone` sees: records that carry a visitor's brain (the fake flag stays on
  // the server).
  static int Visitors(RoadPlayer& phone) {
    return phone.In([] {
      const auto& all = Korvane::PlayerProperties::playerPropertiesList();
      return static_cast<int>(std::count_if(all.begin(), all.end(), [](const Korvane::PlayerProperties* p) {
        return p->GetComponent<Korvane::SafeZoneBotCommander>() != nullptr;
      }));
    });
  }
};

TEST_F(HubRoadTest, TwoPhonesEnterTheHubTheMasterSpawnedAndSeeEachOther) {
  const int port = StartMasterAndSpawner();
  RoadPlayer& ann = NewPlayer();
  RoadPlayer& bob = NewPlayer();
  SignInAsGuest(ann, "Ann", port);
  SignInAsGuest(bob, "Bob", port);
  if (HasFatalFailure()) return;

  EnterHub(ann);
  ASSERT_TRUE(Pump([&] { return Avatar(ann, "Ann") != nullptr; })) << program.text;
  EXPECT_TRUE(InHub(ann)) << "the hub's scene runs the hub's rule on the phone too";
  EXPECT_TRUE(Logged("Trying to spawn: \"-gameModeIndex\"")) << program.text;
  EXPECT_TRUE(Logged("OnPlayerJoined: Ann")) << program.text;
  EXPECT_TRUE(Logged("Safe Zone Mode Started")) << program.text;
  EXPECT_TRUE(ann.heard.Heard("matched")) << ::testing::PrintToString(ann.heard.events);
  EXPECT_EQ(Testing::ChildrenOf(program.pid).size(), 1u);

  // The second phone is sent to the hub that is there, and sees the first one in it.
  EnterHub(bob);
  ASSERT_TRUE(Pump([&] { return Avatar(bob, "Ann") != nullptr && Avatar(bob, "Bob") != nullptr; })) << program.text;
  ASSERT_TRUE(Pump([&] { return Avatar(ann, "Bob") != nullptr; })) << program.text;
  EXPECT_EQ(Testing::ChildrenOf(program.pid).size(), 1u) << "one hub for both";
  EXPECT_EQ(ann.TeamOf("Bob"), 1);
  EXPECT_EQ(bob.TeamOf("Ann"), 1);

  // Visitors come to the hub (one every 5 to 20 s of the hub's time, by the hour's density),
  // and both phones see them.
  ASSERT_TRUE(Pump([&] { return Visitors(ann) >= 1 && Visitors(bob) >= 1; }, std::chrono::seconds(120)))
      << program.text;
  EXPECT_TRUE(ann.Connected());
  EXPECT_TRUE(bob.Connected());

  // The hub server and both phones opened the hub's baked navigation mesh, so the visitors
  // walk toward the places the server sends them on every phone.
  EXPECT_FALSE(Logged("NavSurface")) << program.text;
  EXPECT_TRUE(HasHubMesh(ann));
  EXPECT_TRUE(HasHubMesh(bob));
  const auto from = VisitorPositions(bob);
  float farthest = 0;
  ASSERT_TRUE(Pump(
      [&] {
        for (const auto& [name, now] : VisitorPositions(bob))
          if (const auto was = from.find(name); was != from.end())
            farthest = std::max(farthest, (now - was->second).magnitude());
        return farthest > 1.0f;
      },
      std::chrono::seconds(60)))
      << "a visitor on Bob's phone walked " << farthest << " m";
}

}  // namespace hub_road_test
}  // namespace Vessik::MasterServer

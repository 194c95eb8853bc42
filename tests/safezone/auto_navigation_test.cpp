// Walks to the hub's places on the shipped hub scene (its places, cooperative spots and area
// warning, with the navigation mesh the build bakes from it) by the shipped avatar template:
// the nearest spot of a place, the turn at its end, the use of what stands there, the stick
// and the area warning ending a walk, and a place the table lacks.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "character/player/player_camera_controller.h"
#include "character/player/player_input.h"
#include "engine/math/mathf.h"
#include "engine/render/camera.h"
#include "engine/input/input.h"
#include "engine/core/game_object.h"
#include "engine/nav/nav_bake.h"
#include "engine/physics/collider.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_surface.h"
#include "engine/scene/scene_document.h"
#include "engine/testing/driver.h"
#include "hub_worlds.h"
#include "safezone/area_warning.h"
#include "safezone/auto_navigation.h"
#include "safezone/safezone_player_controller.h"
#include "safezone_content.h"
#include "engine/nav/install.h"
#include "safezone/install.h"

namespace Korvane {
namespace {

constexpr double kFrame = 1.0 / 60.0;

class AutoNavigationTest : public ::testing::Test {
 protected:
  engine::testing::Driver d;
  safezone_test::SafeZoneBundle bundle{"korvane-safezone-autonav"};
  SafeZonePlayerController* avatar = nullptr;
  std::vector<std::string> dialogue;  // the recording conversation stand-in
  int menusClosed = 0;
  std::vector<HubCooperativeMap> panels;
  bool follower = false;
  PlayerCameraController* camera = nullptr;

  void SetUp() override {
    Korvane::safezone::RegisterTypes();
    engine::nav::RegisterTypes();
    bundle.Open(d, [](const std::function<void()>& f) { f(); });
    // The whole shipped scene is baked, as the build bakes it.
    const engine::NavBakeResult baked = engine::BakeSceneNavigation(hub_test::ReadData("scenes/SafeZone.scene"), "SafeZone");
    ASSERT_TRUE(baked.ok && baked.asked) << baked.error;
    mesh_ = engine::NavMesh::AddNavMeshData(engine::NavMeshData::FromBytes(baked.bytes, "SafeZone"));
    engine::SceneDocument places;
    ASSERT_TRUE(places.Parse(hub_test::SceneObjects({"Grounds", "AutoNavigation", "CoopSpot", "RaidSpot",
                                                     "CooperativeAreaWarning"}),
                             "SafeZone.scene"));
    places.Instantiate();
    HubNavigationServices::Current() = {[this] { ++menusClosed; },
                                        [this](const std::string& message) { dialogue.push_back(message); }, nullptr};
    HubCooperativeServices::Current() = {[this](HubCooperativeMap map) { panels.push_back(map); }, [] { return false; },
                                         [this] { return follower; }};
    engine::GameObject* rig = engine::GameObject::Create("CameraRig");
    rig->AddComponent<engine::Camera>();
    camera = rig->AddComponent<PlayerCameraController>();
    // The stick is the input's axes, read by the receiver as the touch controls are.
    engine::GameObject::Create("Input")->AddComponent<PlayerInputReceiver>();
  }

  // The shipped avatar as the phone's own (the template's network identity left out).
  void Spawn(engine::Vector3 at) {
    std::string text = hub_test::ReadData("safezone/SafeZonePlayer.prefab");
    const std::string identity = R"({"type": "NetworkIdentity", "fields": {"assetId": 1093720577}},)";
    const auto found = text.find(identity);
    ASSERT_NE(found, std::string::npos);
    text.erase(found, identity.size());
    engine::SceneDocument document;
    ASSERT_TRUE(document.Parse(text, "SafeZonePlayer.prefab"));
    document.Instantiate();
    engine::GameObject* go = engine::GameObject::Find("SafeZonePlayer");
    ASSERT_NE(go, nullptr);
    go->transform()->SetPosition(at);
    avatar = go->GetComponent<SafeZonePlayerController>();
    d.Steps(2, kFrame);
    ASSERT_EQ(SafeZonePlayerController::mine(), avatar);
  }
  AutoNavigationController& Nav() { return *avatar->autoNav(); }
  engine::Vector3 At() { return avatar->transform()->position(); }
  SafezoneAutoNavigation& Places() { return *SafezoneAutoNavigation::instance(); }

 private:
  engine::NavMeshDataInstance mesh_;
};

TEST_F(AutoNavigationTest, TheRaidWalkGoesToTheNearestSpotTurnsAndUsesTheRaidSpotOnce) {
  Spawn({0, 0, 0});
  int turningFrames = 0;
  ASSERT_TRUE(Places().Goto(SafeZoneTargetId::PVE_RAID, nullptr, false));
  EXPECT_EQ(menusClosed, 1);
  EXPECT_EQ(dialogue, std::vector<std::string>{"StopAllDialog"});
  ASSERT_TRUE(d.RunUntil(
      [&] {
        if (Nav().isLookingTarget) ++turningFrames;
        return !Nav().isMoving;
      },
      1200, kFrame));
  // The east spot (17 m away) is nearer than the entrance (19.8 m).
  EXPECT_NEAR(At().x, -6, 1.0f);
  EXPECT_NEAR(At().z, 16, 1.0f);
  EXPECT_GT(turningFrames, 0);
  const float facing = engine::Vector3::Angle(avatar->transform()->forward(), {0, 0, 1});
  EXPECT_TRUE(facing <= 10.5f || turningFrames >= 119) << facing << " degrees after " << turningFrames << " frames";
  EXPECT_EQ(panels, std::vector<HubCooperativeMap>{HubCooperativeMap::RaidBoss}) << "the raid spot was used once";
  EXPECT_EQ(dialogue, (std::vector<std::string>{"StopAllDialog", "StopAllDialog"}));
  d.Steps(60, kFrame);
  EXPECT_EQ(panels.size(), 1u);
  EXPECT_EQ(dialogue.size(), 2u);
}

TEST_F(AutoNavigationTest, MovingTheStickEndsTheWalkAndReportsTheCancelOnce) {
  Spawn({0, 0, 0});
  d.input().SetAxis("Horizontal", 0.5f);
  d.Steps(60, kFrame);  // the stick settles where it is held
  int cancelled = 0;
  ASSERT_TRUE(Places().Goto(SafeZoneTargetId::PVE, [&] { ++cancelled; }, true));
  d.Steps(60, kFrame);
  ASSERT_TRUE(Nav().isMoving) << "a stick held where it was when the walk began does not cancel it";
  EXPECT_EQ(cancelled, 0);
  const engine::Vector3 walked = At();
  EXPECT_GT(walked.z, 1) << "the path leads, not the held stick";
  float pathYaw = 0, pathPitch = 0;
  PlayerCameraController::CalculateRotation(Nav().GetDesiredVelocity(), pathYaw, pathPitch);
  EXPECT_LT(std::fabs(engine::Mathf::DeltaAngle(camera->horizontal, pathYaw)), 10) << "the camera swung behind the walk";
  EXPECT_LT(std::fabs(camera->vertical), 5);
  d.input().SetAxis("Vertical", 0.1f);
  d.Steps(2, kFrame);
  EXPECT_FALSE(Nav().isMoving);
  EXPECT_FALSE(Nav().isLookingTarget);
  d.Steps(30, kFrame);
  EXPECT_EQ(cancelled, 1);
  EXPECT_TRUE(panels.empty()) << "a cancelled walk uses nothing";
  EXPECT_EQ(dialogue, std::vector<std::string>{"StopAllDialog"});
}

TEST_F(AutoNavigationTest, TheAreaWarningStopsAWalkWhetherOrNotItsPanelOpens) {
  struct Case {
    const char* what;
    bool follower;
    std::vector<HubCooperativeMap> panels;
  } cases[] = {{"no team", false, {HubCooperativeMap::Normal}}, {"a team's follower", true, {}}};
  for (const Case& c : cases) {
    follower = c.follower;
    panels.clear();
    Spawn({18, 0, 0});
    ASSERT_TRUE(Places().Goto(SafeZoneTargetId::Gear, nullptr, false));
    ASSERT_TRUE(d.RunUntil([&] { return !Nav().isMoving; }, 1200, kFrame)) << c.what;
    EXPECT_GT(At().x, 13.5f) << c.what << ": stopped at the zone, short of the shop at x 12";
    EXPECT_EQ(panels, c.panels) << c.what;
    engine::Object::DestroyImmediate(avatar->gameObject());
  }
}

TEST_F(AutoNavigationTest, OnlyTheLocalAvatarSetsOffTheAreaWarning) {
  Spawn({0, 0, 0});
  auto* warning = engine::GameObject::Find("CooperativeAreaWarning")->GetComponent<WarningAreaNotice>();
  ASSERT_NE(warning, nullptr);
  // A body this process steers that is not the player's (as a visitor of a hub the phone
  // hosts): checked before it starts, so it never becomes the local avatar.
  engine::GameObject* visitor = engine::GameObject::Create("Visitor");
  visitor->AddComponent<SafeZonePlayerController>();
  warning->OnTriggerEnter(visitor->AddComponent<engine::BoxCollider>());
  EXPECT_TRUE(panels.empty());
  warning->OnTriggerEnter(avatar->GetComponent<engine::Collider>());
  EXPECT_EQ(panels, std::vector<HubCooperativeMap>{HubCooperativeMap::Normal});
}

TEST_F(AutoNavigationTest, APlaceTheTableLacksClosesNothingAndSendsNothing) {
  Spawn({0, 0, 0});
  EXPECT_FALSE(Places().Goto(SafeZoneTargetId::None, nullptr, false));
  EXPECT_FALSE(Places().Goto(static_cast<SafeZoneTargetId>(42), nullptr, false));
  d.Steps(10, kFrame);
  EXPECT_EQ(menusClosed, 0);
  EXPECT_TRUE(dialogue.empty());
  EXPECT_FALSE(Nav().isMoving);
}

// The walk's ending rules on a bare controller: the destination is where the body stands.
TEST(AutoNavigationController, TheTurnEndsWhenFacedOrWhenItsTimeRunsOut) {
  engine::testing::Driver d;
  struct Case {
    const char* what;
    float facingYaw;  // of the destination
    float leftOver;   // turning time an earlier walk left
    int frames;       // until the arrival is reported
  } cases[] = {
      {"already faced: the first turning frame", 5, 2, 1},
      {"never faced, a fresh controller: at once", 90, 0, 1},
      {"never faced: when the time left runs out", 90, 0.49f, 30},
  };
  for (const Case& c : cases) {
    engine::GameObject* go = engine::GameObject::Create("Walker");
    auto* nav = go->AddComponent<AutoNavigationController>();
    engine::Transform* spot = engine::GameObject::Create("Spot")->transform();
    spot->SetRotation(engine::Quaternion::Euler(0, c.facingYaw, 0));
    nav->turnDuration = c.leftOver;
    int reached = 0;
    nav->SetDestination(spot, [&] { ++reached; }, false);
    int frames = 0;
    while (nav->isMoving && frames < 200) {
      nav->Step(static_cast<float>(kFrame));
      ++frames;
    }
    EXPECT_EQ(frames, c.frames) << c.what;
    EXPECT_EQ(reached, 1) << c.what;
    engine::Object::DestroyImmediate(go);
    engine::Object::DestroyImmediate(spot->gameObject());
  }
}

}  // namespace
}  // namespace Korvane

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "character/player/player_camera_controller.h"
#include "character/player/player_controller.h"
#include "character/player/unit_update_manager.h"
#include "engine/core/time.h"
#include "engine/testing/driver.h"
#include "soldier_fixture.h"

namespace Korvane {
namespace {

using player_test::MakeSoldier;
using player_test::TestSoldier;
using Request = std::pair<bool, int>;

constexpr double kFrame = 1.0 / 60.0;

struct Scheduling : ::testing::Test {
  Scheduling() {
    auto* go = engine::GameObject::Create("Managers");
    go->AddComponent<UnitUpdateManager>()->identifier = "soldiers";  // three bounded levels
    engine::GameObject::Create("Input")->AddComponent<PlayerInputReceiver>();
  }
  // A remote soldier past its first frame in view.
  TestSoldier* Remote() {
    TestSoldier* s = MakeSoldier({0, 0, 0}, true, 1, "Remote");
    d.Step(kFrame);
    s->requests.clear();
    s->updates.clear();
    return s;
  }
  engine::testing::Driver d;
};

TEST_F(Scheduling, LevelsFollowViewSightAndTimeSinceDeath) {
  TestSoldier* s = Remote();
  struct Case {
    const char* what;
    bool seen, culled, sight, dead;
    Request request;
  } cases[] = {
      {"visible and in sight", true, false, true, false, {false, 0}},
      {"still visible and in sight", true, false, true, false, {false, 0}},
      {"in view, out of sight", true, false, false, false, {false, 1}},
      {"off-screen", false, false, true, false, {false, 1}},
      {"culled", true, true, true, false, {false, 1}},
  };
  for (const Case& c : cases) {
    s->seen = c.seen;
    s->culled = c.culled;
    s->sight = c.sight;
    s->wasVisible = true;
    s->wasInSight = c.sight && c.seen && !c.culled;  // no change of sight this frame
    s->requests.clear();
    d.Step(kFrame);
    ASSERT_EQ(s->requests.size(), 1u) << c.what;
    EXPECT_EQ(s->requests[0], c.request) << c.what;
    EXPECT_TRUE(s->updates.empty()) << c.what;  // the scheduler calls back, not the soldier
  }
  // Dead and in sight: full rate for 2 s, then the reduced level.
  s->seen = true;
  s->culled = false;
  s->isDead = true;
  s->requests.clear();
  d.Steps(90, kFrame);  // 1.5 s
  EXPECT_EQ(s->requests.back(), (Request{false, 0}));
  d.Steps(60, kFrame);  // 2.5 s
  EXPECT_EQ(s->requests.back(), (Request{false, 1}));
  EXPECT_GT(s->timeAfterDead, 2.4f);
  s->isDead = false;
  d.Step(kFrame);
  EXPECT_EQ(s->timeAfterDead, 0);
  EXPECT_EQ(s->requests.back(), (Request{false, 0}));
}

TEST_F(Scheduling, ComingIntoSightCancelsALongPendingSpan) {
  struct Case {
    float left;  // of the interpolated span when the soldier comes into sight
    Request request;
    int rigRecords;
  } cases[] = {{0.05f, {true, 1}, 1}, {0.02f, {false, 0}, 0}, {0.031f, {true, 1}, 1}, {0.0f, {false, 0}, 0}};
  for (const Case& c : cases) {
    TestSoldier* s = Remote();
    s->sight = false;
    d.Step(kFrame);
    s->sight = true;
    s->requests.clear();
    s->interpolationEndTime = engine::Time::time() + static_cast<float>(kFrame) + c.left;
    d.Step(kFrame);
    ASSERT_EQ(s->requests.size(), 1u) << c.left;
    EXPECT_EQ(s->requests[0], c.request) << c.left;
    EXPECT_EQ(s->rigRecords, c.rigRecords) << c.left;
    engine::Object::DestroyImmediate(s->gameObject());
  }
}

TEST_F(Scheduling, FirstFramesInViewUpdateAtOnceWithAForcedEvaluation) {
  TestSoldier* s = MakeSoldier({0, 0, 0}, true, 1, "Remote");
  d.Step(kFrame);
  ASSERT_FALSE(s->updates.empty());
  EXPECT_EQ(s->updates[0], (std::pair<float, int>{0.0f, -1}));
  EXPECT_TRUE(s->requests.empty());
  EXPECT_TRUE(s->updatedOnce);
  // Back into view (and so into sight) after being off-screen: an update of time 0 at
  // once, then the request.
  s->seen = false;
  d.Step(kFrame);
  s->seen = true;
  s->updates.clear();
  s->requests.clear();
  d.Step(kFrame);
  ASSERT_EQ(s->updates.size(), 1u);
  EXPECT_EQ(s->updates[0], (std::pair<float, int>{0.0f, -1}));
  EXPECT_EQ(s->requests.size(), 1u);
}

TEST_F(Scheduling, TheLocalPlayerAndItsKillerUpdateEveryFrame) {
  TestSoldier* local = MakeSoldier({0, 0, 0}, false, 1, "Local");
  TestSoldier* killer = MakeSoldier({50, 0, 50}, true, 2, "Killer");
  d.Step(kFrame);
  ASSERT_EQ(PlayerController::mine(), local);
  local->killerUnit = killer;
  killer->seen = false;  // far away and off-screen
  local->updates.clear();
  killer->updates.clear();
  killer->requests.clear();
  d.Steps(5, kFrame);
  EXPECT_EQ(local->updates.size(), 5u);
  ASSERT_EQ(killer->updates.size(), 5u);
  EXPECT_NEAR(killer->updates[0].first, kFrame, 1e-6f);
  EXPECT_EQ(killer->updates[0].second, 0);
  EXPECT_TRUE(killer->requests.empty());
  local->killerUnit = nullptr;
  d.Step(kFrame);
  EXPECT_EQ(killer->requests.back(), (Request{false, 1}));
}

TEST(SchedulingWithoutManager, EverySoldierUpdatesEveryFrameWithTheFrameTime) {
  engine::testing::Driver d;
  TestSoldier* s = MakeSoldier({0, 0, 0}, true, 1, "Remote");
  d.Steps(4, kFrame);
  EXPECT_TRUE(s->requests.empty());
  // The first frame also runs the late step's first update (level -1).
  ASSERT_EQ(s->updates.size(), 5u);
  EXPECT_EQ(s->updates[1].second, -1);
  EXPECT_NEAR(s->updates[4].first, kFrame, 1e-6f);
  EXPECT_EQ(s->updates[4].second, 0);
}

TEST_F(Scheduling, TheRealSchedulerCallsBackAtTheRequestedLevel) {
  // The plain controller (no recording): in view and in sight it is updated each frame at
  // level 0 by the scheduler; out of sight it gets level-1 spans.
  engine::GameObject* go = engine::GameObject::Create("Remote");
  go->SetActive(false);
  go->AddComponent<engine::NetworkIdentity>();
  go->AddComponent<engine::CharacterController>();
  go->AddComponent<Actor>();
  auto* s = go->AddComponent<PlayerController>();
  go->SetActive(true);
  d.Step(kFrame);
  s->syncInitialized = true;  // its first keyframe has come
  s->SetVisibility(true);
  s->lineOfSightInSight = [] { return true; };
  d.Steps(10, kFrame);  // the span it had while hidden runs out
  float last = -1;
  for (int i = 0; i < 3; ++i) {
    d.Step(kFrame);
    EXPECT_GT(*s->lastUpdateTime, last);
    EXPECT_EQ(s->updateLod, 0);
    last = *s->lastUpdateTime;
  }
  s->lineOfSightInSight = [] { return false; };  // in view but out of sight
  d.Steps(30, kFrame);
  EXPECT_EQ(s->updateLod, 1);
}

TEST_F(Scheduling, ScheduledUpdatesCorrectTheirTimeStep) {
  TestSoldier* s = Remote();
  d.Step(0.1);
  s->lastUpdateTime = engine::Time::time() - 0.3f;
  s->timeCorrection = 0;
  s->HandleUpdate(0.1f, 1);
  EXPECT_NEAR(s->updateDeltaTime, 0.14f, 1e-5f);  // 0.2 s behind, of which 0.1 × 2 × 0.2 is added
  EXPECT_NEAR(s->timeCorrection, 0.16f, 1e-5f);
  s->lastUpdateTime = engine::Time::time() - 0.3f;
  s->HandleUpdate(0.1f, 0);  // level 0 never corrects
  EXPECT_NEAR(s->updateDeltaTime, 0.1f, 1e-6f);
  EXPECT_NEAR(s->timeCorrection, 0.16f, 1e-6f);
  s->lastUpdateTime = engine::Time::time() - 10.0f;  // bounded by 15 time steps
  s->HandleUpdate(0.1f, 2);
  EXPECT_LE(s->timeCorrection, 1.5f);
}

TEST_F(Scheduling, DeathAndRespawnOfTheLocalPlayerMoveTheCamera) {
  auto* cameraObject = engine::GameObject::Create("Camera");
  cameraObject->SetActive(false);
  cameraObject->AddComponent<engine::Camera>();
  auto* camera = cameraObject->AddComponent<PlayerCameraController>();
  PlayerCameraState normal, follow;
  normal.name = "Default";
  follow.name = "FollowingKiller";
  follow.cameraFOV = 50;
  camera->cameraStates = {normal, follow};
  cameraObject->SetActive(true);
  TestSoldier* local = MakeSoldier({0, 0, 0}, false, 1, "Local", true);
  int died = 0, respawned = 0, spawned = 0;
  local->onDie.Subscribe([&](IDamageDealer*, std::uint32_t) { ++died; });
  local->onRespawn.Subscribe([&] { ++respawned; });
  PlayerController::onPlayerSpawn().Subscribe([&] { ++spawned; });
  d.Step(kFrame);
  EXPECT_EQ(spawned, 1);  // raised when the soldier first runs
  local->OnDie(nullptr, 1);
  EXPECT_EQ(died, 1);
  EXPECT_FALSE(local->cameraFollowPlayer);
  d.Step(kFrame);
  EXPECT_EQ(camera->currentCameraState.cameraFOV, 50);  // "FollowingKiller", at once
  local->OnRespawn();
  EXPECT_EQ(respawned, 1);
  EXPECT_TRUE(local->cameraFollowPlayer);
  EXPECT_EQ(camera->targetCameraState.name, "Default");
  int evades = 0;
  local->onEvade.Subscribe([&] { ++evades; });
  local->OnEvade();
  EXPECT_EQ(evades, 1);
}

}  // namespace
}  // namespace Korvane

/*
 * Checks how a soldier's motor turns, reads the stick, judges teams, decides on visibility and
 * spaces out its physics updates. Apart from the pure yaw arithmetic, each test makes soldiers on
 * the shared ground, steps the driver so that they are set up, and then mostly writes fields and
 * calls the motor's methods directly. The second argument of MakeSoldier separates a remote
 * soldier, which depends on keyframes, from the local one. The camera instance, the local player
 * and the physics schedule are reached through statics, so a test that changes the schedule has to
 * put it back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "character/player/player_camera_controller.h"
#include "character/player/player_motor.h"
#include "engine/core/time.h"
#include "engine/testing/driver.h"
#include "soldier_fixture.h"

namespace Korvane {
namespace {

using engine::Vector2;
using engine::Vector3;
using player_test::MakeSoldier;
using player_test::TestSoldier;

// The step is angle * speed * dt, so 100 * 10 * 0.016 = 16, but never past the target: -5 at speed
// 1000 gives -5. It is also at least what brings the remaining angle within the limit: 200 at
// speed 1 would give 3.2, yet the step is 20, leaving 180. A NaN angle gives no turn.
TEST(PlayerMotorTurning, TheYawStepApproachesWithoutOvershootAndKeepsWithinTheLimit) {
  struct Case {
    float a, s, m, dt, step;
  } cases[] = {
      {100, 10, 180, 0.016f, 16},  {200, 10, 180, 0.016f, 32}, {200, 1, 180, 0.016f, 20},
      {-5, 1000, 180, 1, -5},      {-200, 1, 180, 0.016f, -20}, {30, 1, 20, 0.016f, 10},
      {0, 10, 180, 0.016f, 0},     {std::numeric_limits<float>::quiet_NaN(), 10, 180, 0.016f, 0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(PlayerMotor::GetNextAngle(c.a, c.s, c.m, c.dt), c.step, 1e-4f) << c.a << " " << c.s << " " << c.m;
}

struct MotorFixture : ::testing::Test {
  MotorFixture() {
    engine::GameObject::Create("Input")->AddComponent<PlayerInputReceiver>();
    auto* camera = engine::GameObject::Create("Camera");
    camera->AddComponent<engine::Camera>();
    camera->AddComponent<PlayerCameraController>();
  }
  // Members are built in this order and before the constructor body, so the driver exists before
  // the ground's boxes and the input and camera objects are created.
  engine::testing::Driver d;
  player_test::Ground ground;
};

TEST_F(MotorFixture, TheStickIsReadRelativeToTheFaceDirectionAndRestrictionsZeroIt) {
  TestSoldier* s = MakeSoldier({0, 0, 0}, false);
  d.Step();
  PlayerInput& in = *s->playerInput();
  s->faceDirection = {1, 0, 0};  // facing +x; the body still faces +z
  // The two stick vectors point different ways, so a result taken from the wrong one would show.
  in.moveVector = {0, 1};
  in.rawMoveVector = {1, 0};
  s->UpdateMoveVector();
  EXPECT_EQ(s->globalMoveVector, (Vector3{1, 0, 0}));
  EXPECT_EQ(s->rawGlobalMoveVector, (Vector3{0, 0, -1}));  // right of +x is -z
  EXPECT_EQ(s->localMoveVector, (Vector3{1, 0, 0}));       // the body's right
  EXPECT_NEAR(s->GetAngleToForward(), 90, 1e-4f);

  PlayerRestrict r;
  r.move = true;
  s->SetPlayerRestrict(r);
  s->UpdateMoveVector();
  EXPECT_EQ(s->globalMoveVector, Vector3::zero);
  EXPECT_EQ(s->rawGlobalMoveVector, Vector3::zero);
  EXPECT_EQ(s->localMoveVector, Vector3::zero);
  // The stick was never released, so lifting the restriction alone must bring the movement back.
  s->SetPlayerRestrict({});
  s->UpdateMoveVector();
  EXPECT_EQ(s->globalMoveVector, (Vector3{1, 0, 0}));

  // Look restricted: the camera does not turn, the stick still follows the face direction.
  r = {};
  // r was cleared first, so the move restriction from above does not linger.
  r.look = true;
  s->SetPlayerRestrict(r);
  auto* camera = PlayerCameraController::instance();
  const float yaw = camera->horizontal;
  in.lookVector = {30, 0};
  s->UpdateCameraInput();
  EXPECT_EQ(camera->horizontal, yaw);
  s->UpdateMoveVector();
  EXPECT_EQ(s->globalMoveVector, (Vector3{1, 0, 0}));
  s->SetPlayerRestrict({});
  s->UpdateCameraInput();
  EXPECT_NE(camera->horizontal, yaw);
}

TEST_F(MotorFixture, ARemoteSoldiersFirstRotationSnapsToItsFirstKeyframe) {
  TestSoldier* remote = MakeSoldier({0, 0, 0}, true, 0, "Remote");
  TestSoldier* local = MakeSoldier({3, 0, 0}, false, 0, "Local");
  d.Step();
  local->UpdateRotation(100, 10, 180, 0.016f);
  EXPECT_NEAR(local->transform()->eulerAngles().y, 16, 1e-3f);
  remote->UpdateRotation(100, 10, 180, 0.016f);  // no keyframe yet: it turns
  EXPECT_NEAR(remote->transform()->eulerAngles().y, 16, 1e-3f);
  remote->syncInitialized = true;
  // Direction -x is a yaw of 270. A normal step would have added another 16 to reach 32, so 270
  // proves the snap, which happens once; the next call adds 10 * 10 * 0.1 = 10.
  remote->syncFaceDirection = {-1, 0, 0};
  remote->UpdateRotation(100, 10, 180, 0.016f);
  EXPECT_NEAR(remote->transform()->eulerAngles().y, 270, 1e-3f);
  EXPECT_TRUE(remote->syncRotationInitialized);
  remote->UpdateRotation(10, 10, 180, 0.1f);  // from now on it turns again
  EXPECT_NEAR(remote->transform()->eulerAngles().y, 280, 1e-3f);
}

TEST_F(MotorFixture, RelationshipIsSeenFromTheLocalPlayersTeam) {
  TestSoldier* other = MakeSoldier({0, 0, 0}, true, 1, "Other");
  EXPECT_EQ(other->GetRelationship(), Relationship::Neutral);  // no local player yet
  // Sharing a team makes allies only for a team other than 0: two soldiers on team 0 are still
  // enemies.
  struct Case {
    std::int8_t localTeam, otherTeam;
    Relationship seen;
  } cases[] = {{0, 0, Relationship::Enemy}, {0, 1, Relationship::Enemy}, {1, 1, Relationship::Allied},
               {1, 2, Relationship::Enemy}};
  TestSoldier* local = MakeSoldier({3, 0, 0}, false, 0, "Local");
  d.Step();
  // Relationships are judged from this player's side, so the cases mean nothing unless the step
  // above has registered it.
  ASSERT_EQ(PlayerMotor::mine(), local);
  for (const Case& c : cases) {
    local->GetComponent<player_test::TestProperties>()->team = c.localTeam;
    other->GetComponent<player_test::TestProperties>()->team = c.otherTeam;
    EXPECT_EQ(other->GetRelationship(), c.seen) << int(c.localTeam) << " " << int(c.otherTeam);
  }
  EXPECT_EQ(other->GetObstacleSpread(), 5);
  EXPECT_TRUE(other->IsPlayer());
}

TEST_F(MotorFixture, ARemoteSoldierIsHiddenUntilItsFirstKeyframeAndWhileInvulnerableHidden) {
  TestSoldier* remote = MakeSoldier({0, 0, 0}, true);
  d.Step();
  EXPECT_FALSE(remote->visible);  // hidden at set-up
  // The qualified name runs the motor's own rule, whatever the test soldier's class may override.
  EXPECT_FALSE(remote->PlayerMotor::ShouldBeVisible());
  remote->syncInitialized = true;
  EXPECT_TRUE(remote->PlayerMotor::ShouldBeVisible());
  bool hidden = true;
  // Captures the flag by reference, so changing it below changes the answer without installing a
  // new callback.
  remote->isInvulnerableInvisible = [&] { return hidden; };
  EXPECT_FALSE(remote->PlayerMotor::ShouldBeVisible());
  hidden = false;
  remote->healthInvisible = true;
  EXPECT_FALSE(remote->PlayerMotor::ShouldBeVisible());
  TestSoldier* local = MakeSoldier({3, 0, 0}, false, 0, "Local");
  d.Step();
  // No keyframe was ever given to this soldier; the local one does not wait for it.
  EXPECT_TRUE(local->ShouldBeVisible());
}

// An update needs more than the interval to have passed. At 1/30 s that takes two steps of 0.02,
// so 50 steps give 25 updates; at 0.1 s five steps are not enough and six are, so about 8. A
// server that is not spawned, or an interval of zero or infinity, updates on every step.
TEST_F(MotorFixture, ASpawnedGameServerThrottlesCharacterPhysics) {
  struct Case {
    bool spawned;
    float interval;
    int updates;  // of lastPhysicsUpdateTime in 50 steps of 1/50 s (strictly after the interval)
  } cases[] = {{true, 1.0f / 30.0f, 25},
               {false, 1.0f / 30.0f, 50},
               {true, 0.0f, 50},
               {true, std::numeric_limits<float>::infinity(), 50},
               {true, 0.1f, 8}};
  for (const Case& c : cases) {
    CharacterPhysicsSchedule::Current() = {c.spawned, c.interval};
    TestSoldier* s = MakeSoldier({0, 0, 0}, false);
    d.Step(0.02);
    int changes = 0;
    float last = s->lastPhysicsUpdateTime;
    // Starts above any gap expected here, so the first measured one replaces it.
    float shortest = 1;
    for (int i = 0; i < 50; ++i) {
      d.Step(0.02);
      if (s->lastPhysicsUpdateTime != last) {
        shortest = std::min(shortest, s->lastPhysicsUpdateTime - last);
        ++changes;
        last = s->lastPhysicsUpdateTime;
      }
      EXPECT_GE(s->physicsDeltaTime(), engine::Time::fixedDeltaTime() - 1e-6f);
    }
    // One update either way is allowed, as the counted window may begin partway through an
    // interval.
    EXPECT_NEAR(changes, c.updates, 1) << c.interval;
    if (c.spawned && c.interval > 0.02f && std::isfinite(c.interval)) {
      EXPECT_GT(shortest, c.interval);
    }
    // Removes this case's soldier, so the next one runs alone under its own schedule.
    engine::Object::DestroyImmediate(s->gameObject());
  }
  // The schedule is global and would otherwise carry over into later tests in the same process.
  CharacterPhysicsSchedule::Current() = {};
}

}  // namespace
}  // namespace Korvane

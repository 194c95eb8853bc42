// The character controller's collide-and-slide: floors, walls, steps, slopes and ceilings,
// its flags and grounded state, its real displacement, and queries seeing it as a capsule.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/core/time.h"
#include "physics_fixture.h"

namespace {

using engine::CharacterController;
using engine::Physics;
using engine::Vector3;
using namespace physics_test;

constexpr float kSkin = 0.08f;

class ControllerTest : public ::testing::Test {
 protected:
  void SetUp() override { Box("Floor", {0, -0.5f, 0}, {40, 1, 40}); }

  CharacterController* Walker(Vector3 feet) {
    auto* c = Object("Walker", feet)->AddComponent<CharacterController>();
    c->center = {0, 1, 0};
    return c;
  }
  // A controller standing on the floor (one settling move down).
  CharacterController* Standing(Vector3 feet) {
    CharacterController* c = Walker(feet + Vector3{0, kSkin, 0});
    c->Move({0, -0.1f, 0});
    return c;
  }
  // Moves in small steps (as frames do), falling a little each time; the last flags.
  int Walk(CharacterController* c, Vector3 motion, int steps = 20) {
    int flags = 0;
    for (int i = 0; i < steps; ++i) flags = c->Move(motion / static_cast<float>(steps) + Vector3{0, -0.02f, 0});
    return flags;
  }
  // A ramp rising toward +x from the floor at x = 1, `angle` degrees steep, 4 wide.
  void Ramp(float angle) {
    const float h = 4 * std::tan(angle * 3.14159265f / 180);
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->vertices = {{1, 0, -2}, {1, 0, 2}, {5, h, 2}, {5, h, -2}};
    mesh->triangles = {0, 1, 2, 0, 2, 3};
    Object("Ramp", {0, 0, 0})->AddComponent<engine::MeshCollider>()->sharedMesh = mesh;
  }

  engine::testing::Driver d;
};

TEST_F(ControllerTest, LandsOnTheFloorAndReportsBelow) {
  CharacterController* c = Walker({0, 0.5f, 0});
  EXPECT_FALSE(c->isGrounded());
  EXPECT_EQ(c->Move({0, -0.2f, 0}), engine::None) << "still in the air";
  EXPECT_NEAR(c->transform()->position().y, 0.3f, 1e-4f);
  EXPECT_EQ(c->Move({0, -1, 0}), engine::Below);
  EXPECT_TRUE(c->isGrounded());
  EXPECT_NEAR(c->transform()->position().y, kSkin, 0.01f) << "the skin width above the floor";
  d.Step(0.02);
  const Vector3 before = c->transform()->position();
  EXPECT_EQ(c->Move({0.1f, -0.01f, 0}), engine::Below);
  EXPECT_NEAR(c->transform()->position().x - before.x, 0.1f, 1e-4f);
  EXPECT_NEAR(c->velocity().x, 0.1f / engine::Time::deltaTime(), 1e-2f) << "displacement over the frame";
}

TEST_F(ControllerTest, SlidesAlongAWallAndStopsAtItsSkin) {
  Box("Wall", {2.5f, 2, 0}, {1, 4, 40});
  CharacterController* c = Standing({0, 0, 0});
  const int flags = Walk(c, {3, 0, 1});
  EXPECT_EQ(flags, engine::Sides | engine::Below);
  const Vector3 p = c->transform()->position();
  EXPECT_NEAR(p.x, 2 - 0.5f - kSkin, 0.02f) << "held off the wall";
  EXPECT_NEAR(p.z, 1, 0.05f) << "the motion along the wall is kept";
  EXPECT_NEAR(p.y, kSkin, 0.02f);
}

// Without autoSyncTransforms a move sees other colliders where the last step or
// SyncTransforms left them; its own pose it always takes as it is.
TEST_F(ControllerTest, AMoveSeesOthersMovesOnlyAsAutoSyncSays) {
  engine::BoxCollider* wall = Box("Wall", {20, 2, 0}, {1, 4, 40});
  CharacterController* c = Standing({0, 0, 0});
  Physics::SetAutoSyncTransforms(false);
  wall->transform()->SetPosition({2.5f, 2, 0});
  c->Move({4, 0, 0});
  EXPECT_NEAR(c->transform()->position().x, 4, 1e-3f) << "the wall is still far away for physics";
  c->transform()->SetPosition({0, kSkin, 0});
  c->Move({3, 0, 0});
  EXPECT_NEAR(c->transform()->position().x, 3, 1e-3f) << "its own teleport is where it starts";
  Physics::SyncTransforms();
  c->transform()->SetPosition({0, kSkin, 0});
  c->Move({3, 0, 0});
  EXPECT_NEAR(c->transform()->position().x, 2 - 0.5f - kSkin, 0.02f) << "now the wall holds it off";
  Physics::SetAutoSyncTransforms(true);
  wall->transform()->SetPosition({-2.5f, 2, 0});
  c->Move({-5, 0, 0});
  EXPECT_NEAR(c->transform()->position().x, -2 + 0.5f + kSkin, 0.02f) << "with auto sync the wall is met at once";
}

TEST_F(ControllerTest, ClimbsStepsWithinTheOffsetAndSlopesWithinTheLimit) {
  struct Case {
    const char* what;
    float stepHeight;  // 0: a ramp of `angle` degrees instead
    float angle;
    bool climbs;
  } cases[] = {
      {"step below the offset", 0.2f, 0, true},
      {"step above the offset", 0.5f, 0, false},
      {"slope under the limit", 0, 30, true},
      {"slope over the limit", 0, 60, false},
  };
  for (const Case& k : cases) {
    engine::testing::Driver local;
    Box("Floor", {0, -0.5f, 0}, {40, 1, 40});
    if (k.stepHeight > 0) {
      Box("Step", {2.5f, k.stepHeight / 2, 0}, {3, k.stepHeight, 4});
    } else {
      Ramp(k.angle);
    }
    CharacterController* c = Standing({0, 0, 0});
    ASSERT_TRUE(c->isGrounded()) << k.what;
    const int flags = Walk(c, {2.5f, 0, 0}, 50);
    const Vector3 p = c->transform()->position();
    if (k.climbs) {
      EXPECT_GT(p.x, 2.0f) << k.what;
      EXPECT_GT(p.y, 0.15f) << k.what;
      EXPECT_TRUE(c->isGrounded()) << k.what;
    } else {
      EXPECT_LT(p.x, 1.0f) << k.what;
      EXPECT_LT(p.y, kSkin + 0.03f) << k.what;
      EXPECT_TRUE(flags & engine::Sides) << k.what;
    }
  }
}

TEST_F(ControllerTest, ACeilingStopsTheRiseWithAbove) {
  Box("Ceiling", {0, 3.5f, 0}, {10, 1, 10});
  CharacterController* c = Standing({0, 0, 0});
  EXPECT_EQ(c->Move({0, 2, 0}), engine::Above);
  EXPECT_NEAR(c->transform()->position().y, 3 - 2 - kSkin, 0.02f) << "head a skin below the ceiling";
  EXPECT_FALSE(c->isGrounded());
}

TEST_F(ControllerTest, ADisabledControllerStaysAndQueriesSeeACapsule) {
  CharacterController* c = Standing({0, 0, 0});
  const Vector3 p = c->transform()->position();
  c->enabled = false;
  EXPECT_EQ(c->Move({1, 0, 0}), engine::None);
  EXPECT_EQ(c->transform()->position(), p);
  c->enabled = true;

  engine::RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({-5, p.y + 1, 0}, {1, 0, 0}, hit));
  EXPECT_EQ(hit.collider, c);
  EXPECT_NEAR(hit.distance, 4.5f, 0.005f);
  ASSERT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit));
  EXPECT_NEAR(hit.point.y, p.y + 2, 0.005f) << "the top of the capsule";

  c->transform()->SetPosition({3, 0, 0});  // a teleport reaches physics like any transform
  ASSERT_TRUE(Physics::Raycast({3, 5, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.collider, c);
  EXPECT_EQ(c->Move({0, 0, std::nanf("")}), engine::None);
  EXPECT_EQ(ErrorsContaining(d, "CharacterController.Move refused on 'Walker'"), 1);
}

}  // namespace

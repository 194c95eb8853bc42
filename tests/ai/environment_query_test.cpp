// The environment queries of computer-driven units, as tables over a small walled yard: the
// selective cast's restart beyond a rejected collider with the distance left, the line of
// sight through the hit collider's root, and the clamping of a cover position between the
// two sides of a wall with its failures.

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "ai/ai_sight.h"
#include "character/player/environment_query.h"
#include "combat/selective_cast.h"
#include "engine/core/game_object.h"
#include "engine/physics/physics.h"
#include "engine/testing/driver.h"

namespace environment_query_test {

using engine::Vector3;

constexpr int kWall = 8, kBlock = 9, kFloor = 10;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

engine::GameObject* Box(const char* name, Vector3 centre, Vector3 size, int layer, engine::Transform* parent = nullptr) {
  auto* go = engine::GameObject::Create(name);
  if (parent) go->transform()->SetParent(parent);
  go->transform()->SetPosition(centre);
  go->SetLayer(layer);
  go->AddComponent<engine::BoxCollider>()->size = size;
  return go;
}

class EnvironmentQueries : public ::testing::Test {
 protected:
  EnvironmentQueries() {
    Box("Floor", {0, -0.5f, 0}, {40, 1, 40}, kFloor);
    Box("LongWall", {0, 1.5f, 3}, {4, 3, 0.4f}, kWall);          // x -2..2, face at z 2.8
    Box("Crates", {-8, 1.5f, 3}, {2, 3, 0.4f}, kBlock);          // block layer only
    Box("Niche", {12, 1.5f, 3}, {8, 3, 0.4f}, kWall);            // x 8..16
    Box("NicheLeft", {11.5f, 1.5f, 1.9f}, {0.2f, 3, 1.8f}, kWall);   // inner face x 11.6
    Box("NicheRight", {12.5f, 1.5f, 1.9f}, {0.2f, 3, 1.8f}, kWall);  // inner face x 12.4
    Box("OverTheEdge", {30, 1.5f, 3}, {4, 3, 0.4f}, kWall);      // no floor below
    engine::Physics::SyncTransforms();
  }
  engine::testing::Driver d;
};

TEST_F(EnvironmentQueries, ASelectiveCastRestartsJustBeyondARejectedHitWithTheDistanceLeft) {
  // Rejected box: near face 1 m along the ray. A 10 m cast restarts at 1.01 m with 8.99 m.
  engine::GameObject* rejected = Box("Rejected", {0, 50, 1.5f}, {1, 1, 1}, 0);
  struct Case {
    float acceptedFace;  // distance of the accepted box's near face
    bool hit;
  };
  const Case cases[] = {{5, true}, {9.98f, true}, {10.02f, false}};
  for (const Case& c : cases) {
    engine::GameObject* accepted = Box("Accepted", {0, 50, c.acceptedFace + 0.5f}, {1, 1, 1}, 0);
    engine::Physics::SyncTransforms();
    const auto notRejected = [&](engine::Collider* col) { return col->gameObject() != rejected; };
    engine::RaycastHit hit;
    EXPECT_EQ(Korvane::SelectiveRaycast({0, 50, 0}, {0, 0, 1}, 10, hit, engine::Physics::AllLayers, notRejected), c.hit)
        << c.acceptedFace;
    if (c.hit) {
      EXPECT_EQ(hit.collider->gameObject(), accepted);
      EXPECT_NEAR(hit.point.z, c.acceptedFace, 1e-3);
    }
    // Without a condition the first collider is taken.
    ASSERT_TRUE(Korvane::SelectiveRaycast({0, 50, 0}, {0, 0, 1}, 10, hit, engine::Physics::AllLayers, nullptr));
    EXPECT_EQ(hit.collider->gameObject(), rejected);
    engine::Object::DestroyImmediate(accepted);
  }
  engine::RaycastHit hit;
  EXPECT_FALSE(Korvane::SelectiveRaycast({kNaN, 50, 0}, {0, 0, 1}, 10, hit, engine::Physics::AllLayers, nullptr));
  EXPECT_FALSE(Korvane::SelectiveRaycast({0, 50, 0}, {0, kNaN, 1}, 10, hit, engine::Physics::AllLayers, nullptr));
  EXPECT_FALSE(Korvane::SelectiveSphereCast({0, 50, 0}, 0.2f, {0, 0, kNaN}, 10, hit, engine::Physics::AllLayers, nullptr));
}

TEST_F(EnvironmentQueries, LineOfSightReachesTheTargetThroughItsOwnBodyOnly) {
  auto* target = engine::GameObject::Create("Target");
  target->transform()->SetPosition({0, 100, 10});
  Box("Chest", {0, 100, 10}, {0.6f, 0.6f, 0.6f}, 0, target->transform());
  auto* other = engine::GameObject::Create("Other");
  engine::GameObject* screen = Box("Screen", {0, 100, 5}, {1, 1, 0.2f}, 0);
  engine::Physics::SyncTransforms();
  const Vector3 origin{0, 100, 0};
  using Korvane::EnvironmentQuery::InLineOfSight;
  EXPECT_TRUE(InLineOfSight(origin, {3, 100, 10}, target->transform(), engine::Physics::AllLayers));  // nothing hit
  EXPECT_TRUE(InLineOfSight({0, 100, 6}, {0, 100, 10}, target->transform(), engine::Physics::AllLayers));
  EXPECT_FALSE(InLineOfSight({0, 100, 6}, {0, 100, 10}, other->transform(), engine::Physics::AllLayers));
  EXPECT_FALSE(InLineOfSight(origin, {0, 100, 10}, target->transform(), engine::Physics::AllLayers));  // screen
  screen->SetLayer(4);
  EXPECT_TRUE(InLineOfSight(origin, {0, 100, 10}, target->transform(), ~(1 << 4)));  // screen off the mask
  EXPECT_FALSE(InLineOfSight({kNaN, 100, 0}, {3, 100, 10}, target->transform(), engine::Physics::AllLayers));
}

TEST_F(EnvironmentQueries, ClampBetweenSidesKeepsItsDistanceFromBothEndsOrFails) {
  Korvane::EnvironmentQuery::WallProbe probe;  // the bake's defaults
  probe.wallLayer = 1 << kWall;
  probe.blockLayer = 1 << kBlock;
  probe.floorLayer = 1 << kFloor;
  probe.checkDistance = 2.5f;
  probe.checkDistanceAfterSnapped = 1;
  probe.checkGroundDistance = 1.5f;
  probe.checkOffset = 0.75f;
  probe.edgeOffset = 0.6f;
  probe.edgeDetectionTolerance = 0.05f;
  probe.wallOffset = 0.65f;
  probe.minWallThickness = 0.2f;
  struct Case {
    const char* name;
    Vector3 from;
    bool ok;
    bool left, right;
    float x;  // of the clamped position (z is 2.8 - 0.65)
  };
  const Case cases[] = {
      {"the middle of a long wall", {0, 0, 1}, true, false, false, 0},
      {"near its right end", {1.5f, 0, 1}, true, false, true, 1.4f},
      {"near its left end", {-1.5f, 0, 1}, true, true, false, -1.4f},
      {"an object only on the block layer", {-8, 0, 1}, false, false, false, 0},
      {"no wall within reach", {0, 0, -5}, false, false, false, 0},
      {"no floor under the wall", {30, 0, 1}, false, false, false, 0},
      {"a niche narrower than twice the edge offset", {12, 0, 1}, false, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Korvane::EnvironmentQuery::ClampResult r;
    ASSERT_EQ(Korvane::EnvironmentQuery::ClampBetweenSides(probe, r, c.from, {0, 0, 1}), c.ok);
    if (!c.ok) {
      EXPECT_EQ(r.clampedPosition, Vector3::zero);
      continue;
    }
    EXPECT_EQ(r.leftEdgeFound, c.left);
    EXPECT_EQ(r.rightEdgeFound, c.right);
    EXPECT_NEAR(r.clampedPosition.x, c.x, 0.01);  // the engine's box edges are slightly rounded
    EXPECT_NEAR(r.clampedPosition.y, 0, 1e-3);
    EXPECT_NEAR(r.clampedPosition.z, 2.15f, 1e-3);
    EXPECT_NEAR(r.correctedForward.z, 1, 1e-4);
  }
}

}  // namespace environment_query_test

// The soldier's cover queries in small headless scenes: the search rays, which walls give
// standing or crouching cover and which face too far away, sliding along a wall into a blocker
// and past its end, the side wall and edge flags, the edge-aiming point and the choice of facing.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "character/player/cover_point_info.h"
#include "character/player/player_motor.h"
#include "engine/core/game_object.h"
#include "engine/math/quaternion.h"
#include "engine/scene/scene_document.h"
#include "engine/testing/driver.h"
#include "soldier_fixture.h"

namespace Korvane {
namespace {

using engine::Vector3;
using player_test::TestSoldier;

constexpr int kCoverWallLayer = 9, kCoverBlockLayer = 10, kEdgeAimBlockLayer = 11;

engine::BoxCollider* LayeredBox(const char* name, int layer, Vector3 center, Vector3 size, float yaw = 0) {
  engine::BoxCollider* box = player_test::Box(name, center, size);
  box->gameObject()->SetLayer(layer);
  box->transform()->SetRotation(engine::Quaternion::Euler(0, yaw, 0));
  return box;
}

struct CoverScene : ::testing::Test {
  engine::testing::Driver d;
  engine::BoxCollider* floor = player_test::Box("Floor", {0, -0.5f, 0}, {40, 1, 40});

  // A soldier at `at` looking along +z, with the cover layers of these scenes. Its body is
  // slimmer than twice edgeOffset, so it can stand at a side wall's clamped distance.
  TestSoldier* Soldier(Vector3 at) {
    TestSoldier* s = player_test::MakeSoldier(at, false);
    s->actor()->characterController()->radius = 0.4f;
    s->coverTrigger = 1 << kCoverWallLayer;
    s->coverBlock = 1 << kCoverBlockLayer;
    s->coverEdgeAimingBlock = 1 << kEdgeAimBlockLayer;
    s->floorLayer = 1 << 0;
    s->faceDirection = {0, 0, 1};
    return s;
  }
  // A wall x -2..2 whose face is at z 2.
  engine::BoxCollider* Wall(float height, float thickness = 0.5f) {
    return LayeredBox("Wall", kCoverWallLayer, {0, height / 2, 2 + thickness / 2}, {4, height, thickness});
  }
  // Cover taken at the wall, the body moved onto the cover point.
  TestSoldier* InCover(float x) {
    TestSoldier* s = Soldier({x, 0, 0});
    EXPECT_TRUE(s->CheckForCoverPoint());
    s->actor()->SetPosition(s->coveringPosition);
    return s;
  }
};

void ExpectNear(Vector3 actual, Vector3 expected, const std::string& what, float tolerance = 2e-3f) {
  EXPECT_NEAR((actual - expected).magnitude(), 0, tolerance)
      << what << ": (" << actual.x << ", " << actual.y << ", " << actual.z << ")";
}

TEST_F(CoverScene, LowWallsGiveCrouchingCoverHigherOnesStandingCoverAndKneeHighNone) {
  struct Case {
    float height;
    bool found, crouch;
  } cases[] = {{1.2f, true, true}, {1.4f, true, false}, {3.0f, true, false}, {0.5f, false, false}};
  for (const Case& c : cases) {
    engine::BoxCollider* wall = Wall(c.height);
    TestSoldier* s = Soldier({0, 0, 0});
    d.Step();
    const std::string what = "wall of " + std::to_string(c.height) + " m";
    EXPECT_EQ(s->CheckForCoverPoint(), c.found) << what;
    if (c.found) {
      ExpectNear(s->coveringPosition, {0, 0, 1.7f}, what);
      ExpectNear(s->coveringForward, {0, 0, 1}, what, 1e-4f);
      EXPECT_EQ(s->crouchCovering, c.crouch) << what;
      EXPECT_EQ(s->preferCrouchCoverEdgeAiming, c.crouch) << what;
    }
    engine::Object::DestroyImmediate(wall->gameObject());
    engine::Object::DestroyImmediate(s->gameObject());
  }
}

TEST_F(CoverScene, NoCoverBehindABlockerOrOnAWallTooNarrowToStandBetweenItsEnds) {
  using Boxes = std::vector<engine::BoxCollider*>;
  struct Case {
    const char* what;
    std::function<Boxes()> build;
    bool found;
  } cases[] = {
      {"a wall 1.2 m wide", [] { return Boxes{LayeredBox("Wide", kCoverWallLayer, {0, 1.5f, 2.25f}, {1.2f, 3, 0.5f})}; },
       true},
      {"a wall 0.8 m wide",
       [] { return Boxes{LayeredBox("Narrow", kCoverWallLayer, {0, 1.5f, 2.25f}, {0.8f, 3, 0.5f})}; }, false},
      {"a blocker before the wall",
       [] {
         return Boxes{LayeredBox("Wall", kCoverWallLayer, {0, 1.5f, 2.25f}, {4, 3, 0.5f}),
                      LayeredBox("Fence", kCoverBlockLayer, {0, 1, 1.1f}, {6, 2, 0.2f})};
       },
       false},
  };
  for (const Case& c : cases) {
    const Boxes boxes = c.build();
    TestSoldier* s = Soldier({0, 0, 0});
    d.Step();
    EXPECT_EQ(s->CheckForCoverPoint(), c.found) << c.what;
    for (engine::BoxCollider* box : boxes) engine::Object::DestroyImmediate(box->gameObject());
    engine::Object::DestroyImmediate(s->gameObject());
  }
}

TEST_F(CoverScene, AWallFacingTooFarAwayIsNeverTakenAndRestrictionsRefuseButStillFind) {
  // A 3 m wall whose face turns `yaw` degrees about the point ahead at z 2.
  struct Case {
    float yaw;
    bool found;
  } cases[] = {{0, true}, {60, true}, {80, false}, {-80, false}};
  for (const Case& c : cases) {
    const float rad = c.yaw * 3.14159265f / 180;
    const Vector3 center{0.25f * std::sin(rad), 1.5f, 2 + 0.25f * std::cos(rad)};
    engine::BoxCollider* wall = LayeredBox("Turned", kCoverWallLayer, center, {3, 3, 0.5f}, c.yaw);
    TestSoldier* s = Soldier({0, 0, -1});
    d.Step();
    EXPECT_EQ(s->CheckForCoverPoint(), c.found) << c.yaw;
    if (c.found) {
      EXPECT_GE(Vector3::Dot(s->coveringForward, s->faceDirection), 0.25f) << c.yaw;
    }
    engine::Object::DestroyImmediate(wall->gameObject());
    engine::Object::DestroyImmediate(s->gameObject());
  }

  // Standing cover forbidden: refused, but the point moved to the wall it found.
  Wall(3);
  TestSoldier* s = Soldier({0, 0, 0});
  PlayerRestrict r;
  r.enterCover = true;
  s->SetPlayerRestrict(r);
  d.Step();
  EXPECT_FALSE(s->CheckForCoverPoint());
  ExpectNear(s->coveringPosition, {0, 0, 1.7f}, "restricted");
  r = {};
  r.enterCrouchCover = true;  // only crouching cover forbidden: a high wall is fine
  s->SetPlayerRestrict(r);
  EXPECT_TRUE(s->CheckForCoverPoint());
  s->additionalCheckForCoverRaysNumber = -1;
  EXPECT_FALSE(s->CheckForCoverPoint());
}

TEST_F(CoverScene, TheSearchRaysTurnRightThenLeftWideningByTheirStep) {
  // A wall 1.2 m wide facing the soldier 3 m away, `yaw` degrees off its face direction
  // (positive to the right): only rays within about 11 degrees of it reach it. With d = 15
  // the rays run 0, +15, -15, +30, -30.
  struct Case {
    float yaw;
    int extraRays;
    bool found;
  } cases[] = {{30, 3, true}, {30, 2, false}, {30, 0, false}, {-30, 3, false}, {-30, 4, true}, {0, 0, true}};
  for (const Case& c : cases) {
    const float rad = c.yaw * 3.14159265f / 180;
    const Vector3 along{std::sin(rad), 0, std::cos(rad)};
    engine::BoxCollider* wall =
        LayeredBox("Panel", kCoverWallLayer, along * 3.25f + Vector3{0, 1.5f, 0}, {1.2f, 3, 0.5f}, c.yaw);
    TestSoldier* s = Soldier({0, 0, 0});
    s->additionalCheckForCoverRaysNumber = c.extraRays;
    d.Step();
    const std::string what = std::to_string(c.yaw) + " degrees, " + std::to_string(c.extraRays) + " extra rays";
    EXPECT_EQ(s->CheckForCoverPoint(), c.found) << what;
    if (c.found) {
      ExpectNear(s->coveringForward, along, what, 1e-3f);
    }
    engine::Object::DestroyImmediate(wall->gameObject());
    engine::Object::DestroyImmediate(s->gameObject());
  }
}

TEST_F(CoverScene, SlidingMovesAlongTheWallIsRefusedByABlockAndStopsAtTheEnd) {
  Wall(3);
  d.Step();
  TestSoldier* s = InCover(0);
  ASSERT_TRUE(s->CoveringMove({0.3f, 0, 0}));
  ExpectNear(s->coveringPosition, {0.3f, 0, 1.7f}, "slid right");
  ASSERT_TRUE(s->CoveringMove({-0.3f, 0, 0.2f}));  // only the part along the wall counts
  ExpectNear(s->coveringPosition, {0, 0, 1.7f}, "slid back");

  // A knee-high blocker to the right: the slide is refused, the cover kept.
  engine::GameObject* block =
      LayeredBox("Crate", kCoverBlockLayer, {0.9f, 0.25f, 1.6f}, {0.6f, 0.5f, 0.7f})->gameObject();
  EXPECT_TRUE(s->CoveringMove({0.3f, 0, 0}));
  ExpectNear(s->coveringPosition, {0, 0, 1.7f}, "blocked");
  // A standing re-snap always applies, blocker or not.
  s->coveringPosition = {0.1f, 0, 1.5f};
  EXPECT_TRUE(s->CoveringMove(Vector3::zero));
  ExpectNear(s->coveringPosition, {0.1f, 0, 1.7f}, "re-snapped");
  engine::Object::DestroyImmediate(block);

  // Past the end of the wall the point stops edgeOffset before it, and the edge shows.
  s->actor()->SetPosition({1.2f, 0, 1.7f});
  s->coveringPosition = {1.2f, 0, 1.7f};
  EXPECT_TRUE(s->CoveringMove({1.0f, 0, 0}));
  ExpectNear(s->coveringPosition, {2 - 0.495f, 0, 1.7f}, "at the end");
  s->UpdateWallEdgeReachingInfo();
  EXPECT_TRUE(s->reachedRightCoverEdge);
  EXPECT_FALSE(s->reachedRightCoverWall);
  EXPECT_FALSE(s->reachedLeftCoverEdge);
  EXPECT_FALSE(s->reachedLeftCoverWall);
  s->ResetWallEdgeReachingInfo();
  EXPECT_FALSE(s->reachedRightCoverEdge);
}

TEST_F(CoverScene, SlidingOffTheEndOfAPanelTooThinToProbeLosesTheWall) {
  Wall(3, 0.02f);
  d.Step();
  TestSoldier* s = InCover(1.2f);
  EXPECT_FALSE(s->CoveringMove({1.0f, 0, 0}));
}

TEST_F(CoverScene, ASideWallIsReachedInsteadOfTheEdge) {
  Wall(3);
  LayeredBox("SideWall", kCoverBlockLayer, {2.25f, 1, 1}, {0.5f, 2, 2});  // x 2..2.5, z 0..2
  d.Step();
  TestSoldier* s = InCover(0.5f);
  EXPECT_TRUE(s->CoveringMove({1.0f, 0, 0}));
  ExpectNear(s->coveringPosition, {2 - 0.495f, 0, 1.7f}, "before the side wall");
  s->UpdateWallEdgeReachingInfo();
  EXPECT_TRUE(s->reachedRightCoverWall);
  EXPECT_FALSE(s->reachedRightCoverEdge);
}

TEST_F(CoverScene, TheEdgeAimingPointStandsPastTheEndUnlessSomethingForbidsLeaningOut) {
  Wall(3);
  d.Step();
  TestSoldier* s = InCover(1.5f);
  s->coveringPosition = {1.4f, 0, 1.7f};  // at the edge, a little short: the point moves to it
  ASSERT_TRUE(s->CheckForCoverEdgeAimingPoint(true));
  ExpectNear(s->coveringPosition, {2 - 0.495f, 0, 1.7f}, "cover at the end");
  ExpectNear(s->coveringForward, {0, 0, 1}, "cover forward", 1e-4f);
  ExpectNear(s->coverEdgeAimingPosition, {2 - 0.495f + 0.65f, 0, 1.4f}, "edge aiming");
  ExpectNear(s->coverEdgeAimingForward, {0, 0, 1}, "edge forward", 1e-4f);

  // Turned by the right side's rotation offset.
  s->rightCoverEdgeAimingRotationOffset = {0, 90, 0};
  ASSERT_TRUE(s->CheckForCoverEdgeAimingPoint(true));
  ExpectNear(s->coverEdgeAimingForward, {1, 0, 0}, "turned edge forward", 1e-4f);

  // A pillar just past the end forbids it.
  LayeredBox("Pillar", kEdgeAimBlockLayer, {2.5f, 1, 2.5f}, {1, 2, 1});
  const Vector3 before = s->coveringPosition;
  EXPECT_FALSE(s->CheckForCoverEdgeAimingPoint(true));
  EXPECT_EQ(s->coveringPosition, before);
}

TEST_F(CoverScene, TheSoldierFacesRightUnlessTheNearestEdgePointOnItsLineIsALeftEdge) {
  Wall(3);
  d.Step();
  TestSoldier* s = InCover(0);
  auto point = [](Vector3 at, bool left, bool right) {
    CoverPointInfo p;
    p.coveringPosition = at;
    p.leftEdgeCovering = left;
    p.rightEdgeCovering = right;
    return p;
  };
  struct Case {
    const char* what;
    std::vector<CoverPointInfo> points;
    bool right;
  } cases[] = {
      {"no points", {}, true},
      {"a left edge on the line", {point({-1.5f, 0, 1.7f}, true, false)}, false},
      {"a right edge on the line", {point({1.5f, 0, 1.7f}, false, true)}, true},
      {"the nearer of two wins", {point({-2.5f, 0, 1.7f}, true, false), point({1.0f, 0, 1.7f}, false, true)}, true},
      {"a left edge off the line", {point({-1, 0, 0.8f}, true, false)}, true},
      {"a plain point", {point({-0.5f, 0, 1.7f}, false, false)}, true},
  };
  for (const Case& c : cases) {
    coverPointQuery.Get() = [&c](Vector3, float radius, std::vector<CoverPointInfo>& out) {
      EXPECT_EQ(radius, 3.0f);
      out = c.points;
    };
    EXPECT_EQ(s->ShouldCoverFaceRight(), c.right) << c.what;
  }
  coverPointQuery.Get() = nullptr;
  EXPECT_TRUE(s->ShouldCoverFaceRight());
}


// A tracking enemy whose eye is 1.5 m above its feet and whose view walls are `obstacles`.
class StandInTracker : public IUnitTracker {
 public:
  Vector3 at;
  int obstacles = 1 << kCoverWallLayer;
  Vector3 GetPosition() const override { return at; }
  Vector3 GetVisionPosition(const IUnitTarget*) const override { return at + Vector3{0, 1.5f, 0}; }
  int GetVisionObstacleLayer() const override { return obstacles; }
};

TEST_F(CoverScene, ATrackerThatCannotSeeTheSoldierSuspectsTheNearestCoverThatHidesIt) {
  TestSoldier* s = Soldier({0, 0, 0});
  StandInTracker tracker;
  tracker.at = {0, 0, 12};
  auto point = [](Vector3 at, Vector3 forward, bool crouch, bool left, bool right) {
    CoverPointInfo p;
    p.coveringPosition = at;
    p.coveringForward = forward;
    p.crouchCovering = crouch;
    p.leftEdgeCovering = left;
    p.rightEdgeCovering = right;
    return p;
  };
  const Vector3 towards{0, 0, 1}, away{0, 0, -1};
  std::vector<CoverPointInfo> points;
  coverPointQuery.Get() = [&points](Vector3, float radius, std::vector<CoverPointInfo>& out) {
    EXPECT_EQ(radius, 4.0f);
    out = points;
  };
  d.Step();
  // Nothing in the way: the tracker sees the soldier, cover points or not.
  points = {point({3, 0, 4.7f}, towards, true, false, false)};
  EXPECT_EQ(s->GetPosition(&tracker, Vector3{3, 0, 4}), s->GetPosition());

  LayeredBox("Screen", kCoverWallLayer, {0, 1.5f, 5.25f}, {10, 3, 0.5f});
  d.Step();
  struct Case {
    const char* what;
    std::vector<CoverPointInfo> points;
    Vector3 expected;
  } cases[] = {
      {"a crouching point", {point({3, 0, 4.7f}, towards, true, false, false)}, {3, 0, 4.7f}},
      {"a left edge point", {point({-1, 0, 4.7f}, towards, false, true, false)}, {-1 - 0.65f, 0, 4.4f}},
      {"a right edge point", {point({-1, 0, 4.7f}, towards, false, false, true)}, {-1 + 0.65f, 0, 4.4f}},
      {"a plain point", {point({-1, 0, 4.7f}, towards, false, false, false)}, {0, 0, 0}},
      {"facing the tracker's side only", {point({3, 0, 4.7f}, away, true, false, false)}, {0, 0, 0}},
      {"the nearer of two",
       {point({3, 0, 4.7f}, towards, true, false, false), point({1, 0, 4.7f}, towards, false, true, false)},
       {1 - 0.65f, 0, 4.4f}},
      {"none", {}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    points = c.points;
    ExpectNear(s->GetPosition(&tracker, Vector3{0, 0, 4}), c.expected, c.what);
  }
  // Only the ten nearest are looked at.
  points.clear();
  for (int i = 0; i < 10; ++i) points.push_back(point({float(i) * 0.1f, 0, 4.7f}, away, true, false, false));
  points.push_back(point({3, 0, 4.7f}, towards, true, false, false));
  ExpectNear(s->GetPosition(&tracker, Vector3{0, 0, 4.7f}), {0, 0, 0}, "eleventh");
  ExpectNear(s->GetPosition(&tracker, true), {0, 0, 0}, "exact");
  coverPointQuery.Get() = nullptr;
}


TEST(CoverTuning, TheSoldiersTemplateSetsTheCoverLayersAndDistances) {
  engine::testing::Driver d;
  engine::SceneDocument doc;
  ASSERT_TRUE(doc.Parse(R"({"objects": [{"name": "Tuned", "layer": 8, "components": [
      {"type": "CharacterController", "fields": {"center": {"x": 0, "y": 1, "z": 0}}},
      {"type": "Actor"},
      {"type": "PlayerController", "fields": {"wallOffset": 0.25, "coverTrigger": 512, "floorLayer": 1,
          "additionalCheckForCoverRaysNumber": 1,
          "rightCoverEdgeAimingPositionOffset": {"x": 0.5, "y": 0, "z": -0.25}}}]}]})",
                        "tuned"));
  doc.Instantiate();
  auto* soldier = engine::GameObject::Find("Tuned")->GetComponent<PlayerController>();
  ASSERT_NE(soldier, nullptr);
  EXPECT_EQ(soldier->wallOffset, 0.25f);
  EXPECT_EQ(soldier->coverTrigger, 512);
  EXPECT_EQ(soldier->floorLayer, 1);
  EXPECT_EQ(soldier->additionalCheckForCoverRaysNumber, 1);
  EXPECT_EQ(soldier->rightCoverEdgeAimingPositionOffset, (Vector3{0.5f, 0, -0.25f}));
  EXPECT_EQ(soldier->edgeOffset, 0.495f);  // not named: the default
}

}  // namespace
}  // namespace Korvane

// The commanders' searches: cover points (nearest free one that faces the target, within the
// limits, accepted by the validation) and positions around a target (alternating angles,
// clear lines, obstacle zones), on the cover test level's navigation mesh.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "ai/ai_utility.h"
#include "ai/environment_query_system.h"
#include "engine/core/game_object.h"
#include "engine/nav/nav_bake.h"
#include "engine/nav/nav_mesh.h"
#include "engine/prefs/files.h"
#include "engine/testing/driver.h"

namespace ai_utility_test {

using namespace Korvane;
using engine::Vector3;

// Runs AIUtility's two searches against simple units whose position is a plain field, so the
// expected results can be worked out by hand. CoverSearch loads a short list of cover points, lets
// one Step initialise the system and records the points the search offers to its validation
// callback. PositionSearch bakes the cover test scene's navigation and adds it before sampling
// around a fixed spot. Both fixtures declare the driver first, so it exists before their
// constructors create objects or navigation data, and it is destroyed last.
class Tracker final : public IUnitTracker {
 public:
  Vector3 at;
  Vector3 GetPosition() const override { return at; }
  Vector3 GetVisionPosition(const IUnitTarget*) const override { return at + Vector3{0, 1.5f, 0}; }
  int GetVisionObstacleLayer() const override { return 0; }
};

class Foe final : public IUnitTarget {
 public:
  Vector3 at;
  bool IsDead() const override { return false; }
  bool IsInvulnerable() const override { return false; }
  Vector3 GetPosition() const override { return at; }
  // The tracker and the extra argument are ignored, so the distances and angles in these tests
  // depend on the field alone.
  Vector3 GetPosition(IUnitTracker*, bool) const override { return at; }
  Vector3 GetPosition(IUnitTracker*, Vector3) const override { return at; }
  float GetAimablePointOffset(bool) const override { return 1; }
  float GetVisionOffset(bool) const override { return 1.5f; }
  EnvDataset* GetEnvironmentDataset(std::string_view) const override { return nullptr; }
};

class Obstacle final : public IUnitObstacle {
 public:
  Vector3 at;
  float spread = 5;
  engine::Transform* transform() const override { return nullptr; }
  Vector3 GetObstaclePosition() const override { return at; }
  float GetObstacleSpread() const override { return spread; }
};

// The id and the other fields keep their defaults; the tests count on loading to number the points
// by their place in the list.
CoverPointInfo Point(Vector3 at, Vector3 forward) {
  CoverPointInfo p;
  p.coveringPosition = at;
  p.coveringForward = forward;
  return p;
}

class CoverSearch : public ::testing::Test {
 protected:
  // From the tracker at the origin, point 0 is 2.24 m away, point 1 2.83 m and point 2 1.12 m, all
  // within the 5 m limit; point 3 at 30 m is not. The foe is 5.7 degrees off the facing of point 0
  // and 11.3 off that of point 1, well inside 45.
  CoverSearch() {
    // The foe is north (+z); 0 and 1 face it, 2 faces away, 3 is far.
    const std::vector<CoverPointInfo> points{Point({1, 0, 2}, {0, 0, 1}), Point({-2, 0, 2}, {0, 0, 1}),
                                             Point({0.5f, 0, 1}, {0, 0, -1}), Point({0, 0, 30}, {0, 0, 1})};
    system = engine::GameObject::Create("Cover")->AddComponent<EnvironmentQuerySystem>();
    EXPECT_TRUE(system->LoadCoverPoints(EnvironmentQuerySystem::SerializeCoverPoints(points), "test"));
    d.Step();  // Start: initialised
    tracker.at = {0, 0, 0};
    foe.at = {0, 0, 12};
    param.tracker = &tracker;
    param.target = &foe;
    param.maxDistanceToTarget = 20;
    param.maxDistanceToCurrentPosition = 5;
    param.angleLimitToTarget = 45;
    param.maxConsideredCandidatesCount = 5;
  }
  // With accept false the callback turns down every candidate, so the search goes on and the list
  // shows what it tried, in order. Success must be reported exactly when a point is handed back.
  bool Search(std::vector<Vector3>& offered, bool accept = true) {
    CoverPointInfo* chosen = nullptr;
    const bool ok = AIUtility::SampleCoverPoint(
        param, [&](bool, Vector3, Vector3, CoverPointInfo* p) { return offered.push_back(p->coveringPosition), accept; },
        chosen);
    EXPECT_EQ(ok, chosen != nullptr);
    return ok;
  }
  engine::testing::Driver d;
  EnvironmentQuerySystem* system = nullptr;
  Tracker tracker;
  Foe foe;
  SampleCoverPointParam param;
};

TEST_F(CoverSearch, TheNearestFreePointFacingTheTargetIsOfferedFirst) {
  std::vector<Vector3> offered;
  ASSERT_TRUE(Search(offered));
  EXPECT_EQ(offered, (std::vector<Vector3>{{1, 0, 2}}));  // 2 is nearer but faces away
  system->SetCoverPointOccupation(*system->GetCoverPointInfo(0), true);
  offered.clear();
  ASSERT_TRUE(Search(offered));
  EXPECT_EQ(offered, (std::vector<Vector3>{{-2, 0, 2}}));
  // All rejected: every facing free point is offered once, then the search fails.
  system->SetCoverPointOccupation(*system->GetCoverPointInfo(0), false);
  offered.clear();
  EXPECT_FALSE(Search(offered, false));
  EXPECT_EQ(offered.size(), 2u);
}

TEST_F(CoverSearch, LimitsThatEndTheSearch) {
  std::vector<Vector3> offered;
  // A point within 5 m of the tracker is at least 26 - 5 = 21 m from this foe, so none can meet
  // the 20 m limit.
  foe.at = {0, 0, 26};  // farther than 5 + 20
  EXPECT_FALSE(Search(offered));
  foe.at = {0, 0, 12};
  // The first box surrounds point 0, the second is centred 18 m further north and shares no space
  // with it. Lying in just one of them is not enough for a point to be offered.
  const std::vector<engine::Bounds> disjoint{{{0, 0, 2}, {3, 1, 1}}, {{0, 0, 20}, {3, 1, 1}}};
  param.coverBounds = &disjoint;
  EXPECT_FALSE(Search(offered));
  param.coverBounds = nullptr;
  EXPECT_TRUE(offered.empty());
  // Five facing points within reach, all rejected, none more considered: asked twice.
  std::vector<CoverPointInfo> row;
  for (int i = 0; i < 5; ++i) row.push_back(Point({static_cast<float>(i) * 0.5f, 0, 2}, {0, 0, 1}));
  auto* wide = engine::GameObject::Create("Row")->AddComponent<EnvironmentQuerySystem>();
  ASSERT_TRUE(wide->LoadCoverPoints(EnvironmentQuerySystem::SerializeCoverPoints(row), "row"));
  d.Step();
  // The fixture's own system also has two facing points within reach, so the count of two below
  // would prove nothing if the search still used that one.
  ASSERT_EQ(EnvironmentQuerySystem::instance(), wide);
  param.maxConsideredCandidatesCount = 0;
  EXPECT_FALSE(Search(offered, false));
  EXPECT_EQ(offered.size(), 2u);
}

class PositionSearch : public ::testing::Test {
 protected:
  PositionSearch() {
    std::string text;
    EXPECT_TRUE(engine::ReadFile(std::string(KORVANE_DATA_DIR) + "/scenes/CoverTest.scene", text));
    const engine::NavBakeResult nav = engine::BakeSceneNavigation(text, "CoverTest.scene");
    EXPECT_TRUE(nav.ok) << nav.error;
    engine::NavMesh::AddNavMeshData(engine::NavMeshData::FromBytes(nav.bytes, "CoverTest"));
    // The central sample lies 3 m along +x, at (-3, 0, -6). Five samples over 90 degrees are 18
    // degrees apart, which puts the outermost two at 36 degrees on either side.
    param.targetPosition = {-6, 0, -6};
    param.centralDirection = {1, 0, 0};
    param.preferredDistanceToTarget = 3;
    param.spreadAngle = 90;
    param.resolution = 5;
  }
  engine::testing::Driver d;
  SamplePositionParam param;
};

TEST_F(PositionSearch, WithoutObstaclesTheCentralSampleWinsAndObstaclesPushTheChoiceAside) {
  Vector3 result;
  ASSERT_TRUE(AIUtility::SamplePosition(param, result, false));
  EXPECT_NEAR(result.x, -3, 0.2);
  EXPECT_NEAR(result.z, -6, 0.2);
  // An obstacle on the central line: the samples at +-36 degrees weigh least.
  Obstacle obstacle, own;
  obstacle.at = {-3, 0, -6};
  own.at = {-6, 0, -3};
  const std::vector<IUnitObstacle*> obstacles{&obstacle, &own};
  param.obstacles = &obstacles;
  param.ignoredObstacle = &own;
  ASSERT_TRUE(AIUtility::SamplePosition(param, result, false));
  // Height is dropped before measuring, so the navigation mesh's level cannot tilt the angle. The
  // angle has no sign, so a choice on either side passes.
  const Vector3 v = result - param.targetPosition;
  EXPECT_NEAR(Vector3::Angle({1, 0, 0}, {v.x, 0, v.z}), 36, 1.5);
  EXPECT_GT(AIUtility::CalculatePositionWeight({-3, 0, -6}, param.targetPosition, &obstacles, &own), 1.9f);
  // With the central obstacle ignored, the other one is 4.24 m away and adds nothing, which leaves
  // the base weight of 1. Obstacles raise the weight, and the search prefers the lowest.
  EXPECT_EQ(AIUtility::CalculatePositionWeight({-3, 0, -6}, param.targetPosition, &obstacles, &obstacle), 1.0f);
}

TEST_F(PositionSearch, ResolutionZeroGivesARandomPointWithinAMetreOnTheGroundPlane) {
  param.resolution = 0;
  for (int i = 0; i < 20; ++i) {
    Vector3 result;
    // The result is filled in even though the call returns false, so a caller cannot take false to
    // mean that the position was left untouched.
    EXPECT_FALSE(AIUtility::SamplePosition(param, result, false));
    EXPECT_EQ(result.y, param.targetPosition.y);
    EXPECT_LE((result - param.targetPosition).magnitude(), 1.0f);
  }
}

}  // namespace ai_utility_test

// Mesh queries on the baked test scene (E39): sampling, rays, paths and the triangulation.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>

#include "engine/nav/nav_mesh.h"
#include "engine/testing/driver.h"
#include "engine/nav/nav_test_support.h"

namespace {

using engine::NavMesh;
using engine::NavMeshHit;
using engine::NavMeshPath;
using engine::NavMeshPathStatus;
using engine::Vector3;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
using navtest::kInf;

// Members are built in declaration order, so the driver exists before the mesh is added to the
// current world; swapping them would break that. The baked data is shared by the whole program,
// while each test adds its own instance of it.
class NavQuery : public ::testing::Test {
 protected:
  engine::testing::Driver d;
  engine::NavMeshDataInstance mesh = navtest::AddTestMesh();
};

// Sums the distances between neighbouring corners. With no corner or just one the loop body never
// runs and the length is 0.
float PathLength(const NavMeshPath& path) {
  float length = 0;
  for (size_t i = 1; i < path.corners.size(); ++i) length += Vector3::Distance(path.corners[i - 1], path.corners[i]);
  return length;
}

TEST_F(NavQuery, SamplePositionFindsTheNearestPointWithinTheDistance) {
  struct Case {
    const char* what;
    Vector3 source;
    float maxDistance;
    int mask;
    bool found;
    Vector3 expected;
  };
  // The expected results follow from the 0.5 erosion. From z -0.5 the floor's edge near z 0.5 is
  // about 1 m off, so a reach of 1.5 finds it and 0.9 does not. With mud masked out, x 4.6 is 0.6
  // from the open floor at x 4, while x 5 is a full metre away and misses at 0.5. From (100, 0,
  // 100) the corridor's corner is about 112.7 m off, just beyond a reach of 100.
  const Case cases[] = {
      {"on the floor", {2, 0, 8}, 0.5f, NavMesh::AllAreas, true, {2, 0, 8}},
      {"above the floor", {2, 0.4f, 8}, 0.5f, NavMesh::AllAreas, true, {2, 0, 8}},
      {"beside the eroded edge, within", {2, 0, -0.5f}, 1.5f, NavMesh::AllAreas, true, {2, 0, 0.65f}},
      {"beside the eroded edge, beyond", {2, 0, -0.5f}, 0.9f, NavMesh::AllAreas, false, {}},
      {"high above the floor", {2, 5, 8}, 4.0f, NavMesh::AllAreas, false, {}},
      {"on the mud, mud masked out", {5, 0.05f, 2}, 0.5f, ~(1 << navtest::kMud), false, {}},
      {"on the mud, mud masked out, wider", {4.6f, 0.05f, 2}, 0.9f, ~(1 << navtest::kMud), true, {4, 0, 2}},
      {"cover ledge only", {21.5f, 2.3f, 8}, 0.5f, 1 << navtest::kCover, true, {21.5f, 2.3f, 8}},
      {"far from everything", {100, 0, 100}, 10, NavMesh::AllAreas, false, {}},
      {"NaN source", {kNaN, 0, 2}, 1, NavMesh::AllAreas, false, {}},
      {"NaN distance", {2, 0, 8}, kNaN, NavMesh::AllAreas, false, {}},
      {"negative distance", {2, 0, 8}, -1, NavMesh::AllAreas, false, {}},
      {"infinite source", {kInf, 0, 2}, kInf, NavMesh::AllAreas, false, {}},
      {"on the floor, an infinite reach", {2, 0.3f, 8}, kInf, NavMesh::AllAreas, true, {2, 0, 8}},
      {"far from everything, an infinite reach", {100, 0, 100}, kInf, NavMesh::AllAreas, true, {23.3f, 0, 17.4f}},
      {"farther, a long reach", {1000, 0, 1000}, 5000, NavMesh::AllAreas, true, {23.3f, 0, 17.4f}},
      {"far, a reach just short", {100, 0, 100}, 100, NavMesh::AllAreas, false, {}},
      {"below room B, an infinite reach, ledge only", {21.5f, -50, 8}, kInf, 1 << navtest::kCover, true, {21.5f, 2.3f, 8}},
  };
  for (const Case& c : cases) {
    NavMeshHit hit;
    EXPECT_EQ(NavMesh::SamplePosition(c.source, hit, c.maxDistance, c.mask), c.found) << c.what;
    EXPECT_EQ(hit.hit, c.found) << c.what;
    // A miss has no position to compare, so the empty expected point in those rows is never read.
    if (!c.found || !hit.hit) continue;
    EXPECT_NEAR(hit.position.x, c.expected.x, 0.2f) << c.what;
    EXPECT_NEAR(hit.position.y, c.expected.y, 0.25f) << c.what;
    EXPECT_NEAR(hit.position.z, c.expected.z, 0.2f) << c.what;
    // The distance is checked against the returned position, not the expected one, so the bake's
    // tolerance plays no part. It includes height: 0.4 above the floor counts as about 0.4.
    EXPECT_NEAR(hit.distance, Vector3::Distance(hit.position, c.source), 1e-4f) << c.what;
    EXPECT_LE(hit.distance, c.maxDistance) << c.what;
  }
}

// Input that is not a number is refused with one line and leaves every other answer as it was.
TEST_F(NavQuery, InputThatIsNotANumberIsRefusedWithOneLine) {
  // The answer to a valid query, taken before any refusal; the loop repeats that query after each
  // bad call and expects the same point.
  NavMeshHit before;
  ASSERT_TRUE(NavMesh::SamplePosition({2, 0, 8}, before, 1, NavMesh::AllAreas));
  struct Case {
    const char* what;
    std::function<void()> call;
    // Part of the logged text, naming both the call and the argument it refused.
    const char* line;
  } cases[] = {
      {"a sample at NaN", [] { NavMeshHit h; NavMesh::SamplePosition({kNaN, 0, 0}, h, 1, NavMesh::AllAreas); },
       "NavMesh.SamplePosition refused: the position"},
      {"a sample with a NaN reach", [] { NavMeshHit h; NavMesh::SamplePosition({2, 0, 8}, h, kNaN, NavMesh::AllAreas); },
       "NavMesh.SamplePosition refused: the distance"},
      {"a ray to infinity", [] { NavMeshHit h; NavMesh::Raycast({2, 0, 8}, {kInf, 0, 8}, h, NavMesh::AllAreas); },
       "NavMesh.Raycast refused: the end"},
      {"a path from NaN",
       [] {
         engine::NavMeshPath p;
         NavMesh::CalculatePath({2, kNaN, 8}, {8, 0, 8}, NavMesh::AllAreas, p);
       },
       "NavMesh.CalculatePath refused: the start"},
  };
  for (const Case& c : cases) {
    // Drops earlier lines so that the count below belongs to this call alone.
    d.ClearLogs();
    c.call();
    ASSERT_EQ(d.logs().size(), 1u) << c.what;
    EXPECT_NE(d.logs()[0].text.find(c.line), std::string::npos) << c.what << ": " << d.logs()[0].text;
    NavMeshHit after;
    ASSERT_TRUE(NavMesh::SamplePosition({2, 0, 8}, after, 1, NavMesh::AllAreas)) << c.what;
    EXPECT_EQ(after.position, before.position) << c.what;
  }
}

TEST_F(NavQuery, RaycastReportsBlockedAndTheStopPoint) {
  struct Case {
    const char* what;
    Vector3 from, to;
    int mask;
    bool blocked;
    Vector3 stop;
  };
  // An unblocked ray stops at its own end, a blocked one where the mesh ends: room A reaches z 10,
  // less 0.5 makes 9.5. Mud is an area and not an edge, so masking it out stops the ray at x 4
  // with no erosion. A start off the mesh or a NaN end counts as blocked at the start.
  const Case cases[] = {
      // The wall stands at x 18.8; the bake keeps the agent radius (0.5) off it.
      {"into the wall", {16, 2, 3}, {22, 2, 3}, NavMesh::AllAreas, true, {18.3f, 2, 3}},
      {"past the wall's end", {16, 2, 8}, {18, 2, 8}, NavMesh::AllAreas, false, {18, 2, 8}},
      {"over the gap to room C", {2, 0, 8}, {2, 0, 16}, NavMesh::AllAreas, true, {2, 0, 9.5f}},
      {"across the floor", {1, 0, 8}, {3, 0, 9}, NavMesh::AllAreas, false, {3, 0, 9}},
      {"into mud that is masked out", {2, 0, 3}, {8, 0, 3}, ~(1 << navtest::kMud), true, {4, 0, 3}},
      {"through mud that is allowed", {2, 0, 3}, {8, 0, 3}, NavMesh::AllAreas, false, {8, 0, 3}},
      {"from off the mesh", {50, 0, 50}, {2, 0, 3}, NavMesh::AllAreas, true, {50, 0, 50}},
      {"NaN target", {2, 0, 3}, {kNaN, 0, 3}, NavMesh::AllAreas, true, {2, 0, 3}},
  };
  for (const Case& c : cases) {
    NavMeshHit hit;
    EXPECT_EQ(NavMesh::Raycast(c.from, c.to, hit, c.mask), c.blocked) << c.what;
    // Here the flag means blocked, whereas for SamplePosition it means found.
    EXPECT_EQ(hit.hit, c.blocked) << c.what;
    EXPECT_NEAR(hit.position.x, c.stop.x, 0.2f) << c.what;
    EXPECT_NEAR(hit.position.y, c.stop.y, 0.25f) << c.what;
    EXPECT_NEAR(hit.position.z, c.stop.z, 0.2f) << c.what;
  }
}

TEST_F(NavQuery, CalculatePathPrefersTheCheaperAreaAndClimbsTheRamp) {
  NavMeshPath path;
  // Straight across the mud would be 6 m at cost 10 for 2 of them; the way round its open
  // end (z above 7) is longer and cheaper.
  ASSERT_TRUE(NavMesh::CalculatePath({2, 0, 2}, {8, 0, 2}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
  float highestZ = 0;
  for (const Vector3& c : path.corners) highestZ = std::max(highestZ, c.z);
  EXPECT_GT(highestZ, 7.0f);
  // The straight line is only 6 m. Round the mud's corners at (4, 7) and (6, 7) it is about 5.4 +
  // 2 + 5.4 = 12.8 m, so 10 separates the two.
  EXPECT_GT(PathLength(path), 10.0f);

  // Room B's floor is at y 2 and joins room A by the ramp, so a complete path ending at that
  // height has climbed it.
  ASSERT_TRUE(NavMesh::CalculatePath({2, 0, 5}, {17, 2, 8}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
  EXPECT_NEAR(path.corners.front().x, 2, 0.2f);
  EXPECT_NEAR(path.corners.back().y, 2, 0.25f);
  EXPECT_NEAR(path.corners.back().x, 17, 0.2f);

  // Mud masked out: the way round is the only one.
  ASSERT_TRUE(NavMesh::CalculatePath({2, 0, 2}, {8, 0, 2}, ~(1 << navtest::kMud), path));
  // The box is 0.1 smaller than the mud on its open sides, since a path round it may have corners
  // right on the border.
  for (const Vector3& c : path.corners) EXPECT_FALSE(c.x > 4.1f && c.x < 5.9f && c.z < 6.9f) << c.x << "," << c.z;
}

TEST_F(NavQuery, CalculatePathAnswersForEndsItCannotJoin) {
  struct Case {
    const char* what;
    Vector3 from, to;
    bool result;
    NavMeshPathStatus status;
  };
  // A partial path still returns true and has corners; an invalid one returns false and has none.
  const Case cases[] = {
      {"across the gap", {2, 0, 8}, {2, 0, 18}, true, NavMeshPathStatus::PathPartial},
      {"from off the mesh", {50, 0, 50}, {2, 0, 8}, false, NavMeshPathStatus::PathInvalid},
      {"to off the mesh", {2, 0, 8}, {50, 0, 50}, false, NavMeshPathStatus::PathInvalid},
      {"NaN source", {kNaN, 0, 8}, {2, 0, 8}, false, NavMeshPathStatus::PathInvalid},
  };
  for (const Case& c : cases) {
    NavMeshPath path;
    // Starts with a leftover corner, so an empty list afterwards shows that a failed call cleared
    // it.
    path.corners = {Vector3::one};
    EXPECT_EQ(NavMesh::CalculatePath(c.from, c.to, NavMesh::AllAreas, path), c.result) << c.what;
    EXPECT_EQ(path.status, c.status) << c.what;
    EXPECT_EQ(path.corners.empty(), !c.result) << c.what;
  }
  NavMeshPath partial;
  NavMesh::CalculatePath({2, 0, 8}, {2, 0, 18}, NavMesh::AllAreas, partial);
  ASSERT_FALSE(partial.corners.empty());
  // After erosion room A ends near z 9.5 and room C starts near 13.5, so 10 tells the sides apart.
  EXPECT_LT(partial.corners.back().z, 10.0f);  // ends on room A's side of the gap
}

TEST_F(NavQuery, TriangulationCoversEveryPolygonWithItsArea) {
  const engine::NavMeshTriangulation t = NavMesh::CalculateTriangulation();
  ASSERT_FALSE(t.indices.empty());
  ASSERT_EQ(t.indices.size() % 3, 0u);
  // Three indices make one triangle, and each triangle has one area. These checks stop the test
  // early because the loops below index by them.
  ASSERT_EQ(t.areas.size(), t.indices.size() / 3);
  for (int i : t.indices) ASSERT_TRUE(i >= 0 && i < static_cast<int>(t.vertices.size()));
  const std::set<int> areas(t.areas.begin(), t.areas.end());
  // Comparing whole sets also fails on an area that should not be there.
  EXPECT_EQ(areas, (std::set<int>{0, navtest::kMud, navtest::kCover}));
  // Every cover triangle lies on the ledge.
  for (size_t k = 0; k < t.areas.size(); ++k)
    if (t.areas[k] == navtest::kCover) {
      // Triangle k owns indices 3k to 3k + 2. The tolerance accepts y 2.05 to 2.55, which leaves
      // out room B's floor at 2.
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(t.vertices[t.indices[3 * k + c]].y, 2.3f, 0.25f);
    }

  // Comes last because it empties the world of its only mesh; the sample below would succeed with
  // the mesh in place.
  NavMesh::RemoveNavMeshData(mesh);
  EXPECT_TRUE(NavMesh::CalculateTriangulation().indices.empty());
  NavMeshHit hit;
  EXPECT_FALSE(NavMesh::SamplePosition({2, 0, 8}, hit, 1, NavMesh::AllAreas));
}

TEST(NavWorlds, EachWorldHasItsOwnMeshes) {
  engine::testing::TestWorld other;
  engine::testing::Driver d;
  navtest::AddTestMesh();
  NavMeshHit hit;
  // Shows the mesh is present in the first world, so the miss below can only come from the switch
  // of worlds.
  EXPECT_TRUE(NavMesh::SamplePosition({2, 0, 8}, hit, 1, NavMesh::AllAreas));
  // Makes the other world current until the test ends. Being declared last, the scope is undone
  // before either world is destroyed.
  engine::World::Scope scope(other.world());
  EXPECT_FALSE(NavMesh::SamplePosition({2, 0, 8}, hit, 1, NavMesh::AllAreas));
}

}  // namespace

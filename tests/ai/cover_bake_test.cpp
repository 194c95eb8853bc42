// The cover-point bake over the authored test level data/scenes/CoverTest.scene:
//   floor     x -10..10, z -10..10, top at y 0 (the cover area, 31)
//   TallWall  x -3..3, z 3.8..4.2, 3 m high; its west end closed by SideWall
//   SideWall  x -3.4..-3.0, z 2.0..4.2, 3 m high
//   LowWall   x -2..2, z -4.2..-3.8, 1 m high
//   Crates    x 5.5..6.5, z -0.5..0.5, 2 m high, only on the block layer
// The golden table: each point's flags, position, facing, its distance from the wall it
// faces, and its neighbours; two bakes give identical bytes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "ai/cover_point_bake.h"
#include "ai/environment_query_system.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/nav/nav_bake.h"
#include "engine/physics/physics.h"
#include "engine/prefs/files.h"
#include "engine/testing/driver.h"

namespace cover_bake_test {

using Korvane::CoverPointInfo;

std::string Bake(const std::filesystem::path& folder, const std::string& scene = "CoverTest") {
  std::string text;
  EXPECT_TRUE(engine::ReadFile(std::string(KORVANE_DATA_DIR) + "/scenes/" + scene + ".scene", text));
  const engine::NavBakeResult nav = engine::BakeSceneNavigation(text, scene + ".scene");
  EXPECT_TRUE(nav.ok) << nav.error;
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(engine::WriteFileAtomic(folder / engine::NavMeshFileName(scene), nav.bytes));
  engine::testing::Driver d;
  const Korvane::CoverBakeResult r = Korvane::BakeSceneCoverPoints(text, scene, folder.string(), scene + ".scene");
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(r.asked);
  return r.bytes;
}

// One line per point: id, flags (c crouch, l left edge, r right edge), position, facing,
// neighbours.
std::string Table(const std::vector<CoverPointInfo>& points) {
  const auto Z = [](float v) { return std::fabs(v) < 0.005f ? 0.0 : static_cast<double>(v); };  // no "-0.00"
  std::string out;
  char line[200];
  for (const CoverPointInfo& p : points) {
    std::snprintf(line, sizeof line, "%2d %c%c%c (%6.2f %5.2f %6.2f) (%5.2f %5.2f) [", p.id, p.crouchCovering ? 'c' : '-',
                  p.leftEdgeCovering ? 'l' : '-', p.rightEdgeCovering ? 'r' : '-', Z(p.coveringPosition.x),
                  Z(p.coveringPosition.y), Z(p.coveringPosition.z), Z(p.coveringForward.x), Z(p.coveringForward.z));
    out += line;
    for (std::size_t k = 0; k < p.neighbourCoverPointInfoID.size(); ++k)
      out += (k ? " " : "") + std::to_string(p.neighbourCoverPointInfoID[k]);
    out += "]\n";
  }
  return out;
}

TEST(CoverBake, TheTestLevelGivesTheGoldenTableAndTwoBakesGiveIdenticalBytes) {
  const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "cover_bake_test";
  const std::string bytes = Bake(folder);
  EXPECT_EQ(Bake(folder), bytes);

  engine::testing::Driver d;
  auto* system = engine::GameObject::Create("Cover")->AddComponent<Korvane::EnvironmentQuerySystem>();
  ASSERT_TRUE(system->LoadCoverPoints(bytes, "baked"));
  // The low wall: crouch points 0.65 m off both faces (z -4.85 and -3.15), merged to about
  // one per 0.55 m, its ends 0.6 m in from x = +-2 with the edge on the side it faces; the
  // tall wall: only edge points (x 2.4 at its open end; its west end, with the side wall,
  // reaches x -3.4 on the north face); the side wall's faces at x -4.05 and -2.35; nothing
  // at the crates.
  const std::string golden = R"( 0 cl- ( -1.40  0.00  -4.85) ( 0.00  1.00) [1]
 1 c-- ( -0.89  0.00  -4.85) ( 0.00  1.00) [0 2]
 2 c-- ( -0.34  0.00  -4.85) ( 0.00  1.00) [1 3]
 3 c-- (  0.20  0.00  -4.85) ( 0.00  1.00) [2 4]
 4 c-- (  0.75  0.00  -4.85) ( 0.00  1.00) [3 5]
 5 c-r (  1.40  0.00  -4.85) ( 0.00  1.00) [4]
 6 -l- ( -2.80  0.00   3.15) ( 0.00  1.00) [10]
 7 c-r ( -1.40  0.00  -3.15) ( 0.00 -1.00) [12]
 8 --r ( -4.05  0.00   2.60) ( 1.00  0.00) []
 9 --r (  2.40  0.00   3.15) ( 0.00  1.00) []
10 -l- ( -2.35  0.00   2.60) (-1.00  0.00) [6]
11 cl- (  1.40  0.00  -3.15) ( 0.00 -1.00) [15]
12 c-- ( -0.89  0.00  -3.15) ( 0.00 -1.00) [7 13]
13 c-- ( -0.34  0.00  -3.15) ( 0.00 -1.00) [12 14]
14 c-- (  0.20  0.00  -3.15) ( 0.00 -1.00) [13 15]
15 c-- (  0.75  0.00  -3.15) ( 0.00 -1.00) [11 14]
16 -l- (  2.40  0.00   4.85) ( 0.00 -1.00) []
17 --r ( -2.80  0.00   4.85) ( 0.00 -1.00) []
18 -l- ( -4.05  0.00   3.60) ( 1.00  0.00) []
)";
  EXPECT_EQ(Table(system->coverPointInfos), golden) << Table(system->coverPointInfos);
}

// The shipped match's arena: a low wall before each team's spawn, a tall wall, a row of crates
// and a stack of crates on each half. Each half gives crouching cover and edges to peek from,
// so a soldier of either team finds cover facing the other.
TEST(CoverBake, TheMatchArenaGivesCrouchingAndEdgeCoverOnBothHalves) {
  const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "cover_bake_match";
  engine::LogCapture logs;
  const std::string bytes = Bake(folder, "PvpTestMatch");
  // The bake makes only what it scans: none of the match's own components runs or is refused.
  EXPECT_EQ(logs.Count(engine::LogSeverity::Error, ""), 0u);
  EXPECT_EQ(logs.Count(engine::LogSeverity::Warning, ""), 0u);
  engine::testing::Driver d;
  auto* system = engine::GameObject::Create("Cover")->AddComponent<Korvane::EnvironmentQuerySystem>();
  ASSERT_TRUE(system->LoadCoverPoints(bytes, "baked"));
  struct Half {
    int crouch = 0, edge = 0, facingTheOther = 0;
  } halves[2];
  for (const CoverPointInfo& p : system->coverPointInfos) {
    Half& h = halves[p.coveringPosition.z > 0 ? 1 : 0];
    h.crouch += p.crouchCovering;
    h.edge += p.leftEdgeCovering || p.rightEdgeCovering;
    // A point on the south half that faces north protects from the north half, and so on.
    h.facingTheOther += (p.coveringPosition.z > 0) == (p.coveringForward.z < -0.9f);
  }
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "south half" : "north half");
    EXPECT_GE(halves[i].crouch, 4) << Table(system->coverPointInfos);
    EXPECT_GE(halves[i].edge, 2) << Table(system->coverPointInfos);
    EXPECT_GE(halves[i].facingTheOther, 4) << Table(system->coverPointInfos);
  }
}

}  // namespace cover_bake_test

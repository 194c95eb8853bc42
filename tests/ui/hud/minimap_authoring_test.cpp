// The map's floor plan baked from polygons: united, cut, triangulated into an up-facing mesh.
#include "ui/hud/minimap_authoring.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/testing/driver.h"

namespace {

using Korvane::UI::MapDrawer;
using Korvane::UI::MapPolygon;
using Korvane::UI::MapPolygonType;

// Polygons are added under one drawer, then checked at two stages: ClipPolygons for the outlines
// and their holes, BakeMap for the finished mesh, which is judged by its area and normals because
// the choice of triangles is free.
class MapAuthoringTest : public ::testing::Test {
 protected:
  void Square(float x0, float z0, float side, MapPolygonType type) {
    MapPolygon* polygon = drawer_->AddMapPolygon({0, 0, 0});
    polygon->mapPolygonType = type;
    // The corners run round the square in order. Only the first needs to spell out std::pair, as
    // it fixes the element type of the list.
    for (auto [x, z] : {std::pair{x0, z0}, {x0 + side, z0}, {x0 + side, z0 + side}, {x0, z0 + side}})
      polygon->AddMapPolygonPoint({x, 0, z});
  }
  // Sums half the cross product of two edges of each triangle in the x-z plane; height is ignored.
  // For (0,0), (10,0), (10,10) that is |10 × 10 - 0 × 10| / 2 = 50. The absolute value makes
  // winding irrelevant, and triangles that overlap count twice, so a wrong cover shows as too
  // large an area.
  static double Area(const engine::Mesh& mesh) {
    double area = 0;
    // Written as t + 2 < size so that an empty index list ends the loop at once, with no unsigned
    // subtraction to wrap round.
    for (std::size_t t = 0; t + 2 < mesh.triangles.size(); t += 3) {
      const auto a = mesh.vertices[mesh.triangles[t]], b = mesh.vertices[mesh.triangles[t + 1]],
                 c = mesh.vertices[mesh.triangles[t + 2]];
      area += std::abs((b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x)) / 2;
    }
    return area;
  }
  static void ExpectUp(const engine::Mesh& mesh) {
    // Without the size check a mesh that has no normals would pass, as the loop would have nothing
    // to test.
    ASSERT_EQ(mesh.normals.size(), mesh.vertices.size());
    for (const auto& n : mesh.normals) EXPECT_NEAR(n.y, 1, 1e-4);
  }

  engine::testing::Driver d;
  // Declared after the driver because members are initialised in that order: the driver exists
  // before the first object is created.
  MapDrawer* drawer_ = engine::GameObject::Create("Drawer")->AddComponent<MapDrawer>();
};

TEST_F(MapAuthoringTest, OverlappingSquaresBecomeOneOutlineAndAnInnerCutBecomesAHole) {
  Square(0, 0, 10, MapPolygonType::Additive);
  Square(5, 5, 10, MapPolygonType::Additive);
  auto outlines = drawer_->ClipPolygons();
  ASSERT_EQ(outlines.size(), 1u);
  EXPECT_TRUE(outlines[0].holeClippedPolygons.empty());
  engine::Mesh mesh = drawer_->BakeMap(0);
  // Two squares of 100 share a 5 × 5 corner: 100 + 100 - 25 = 175.
  EXPECT_NEAR(Area(mesh), 175, 1e-2);
  ExpectUp(mesh);

  Square(1, 1, 2, MapPolygonType::Substractive);
  outlines = drawer_->ClipPolygons();
  ASSERT_EQ(outlines.size(), 1u);
  EXPECT_EQ(outlines[0].holeClippedPolygons.size(), 1u);
  mesh = drawer_->BakeMap(0.5f);
  // The cut of 2 × 2 lies wholly inside the first square and clear of the shared corner, so it
  // takes off exactly 4.
  EXPECT_NEAR(Area(mesh), 171, 1e-2);
  ExpectUp(mesh);
  for (const auto& v : mesh.vertices) EXPECT_FLOAT_EQ(v.y, 0.5f);
}

// A cut alone has nothing to be taken from, so the result is empty and not an error.
TEST_F(MapAuthoringTest, NoAdditivePolygonGivesAnEmptyMesh) {
  Square(0, 0, 10, MapPolygonType::Substractive);
  EXPECT_TRUE(drawer_->BakeMap(0).vertices.empty());
}

TEST_F(MapAuthoringTest, PointsAtTheSameHundredthAreOnePoint) {
  MapPolygon* polygon = drawer_->AddMapPolygon({0, 0, 0});
  // At two decimals (4.001, 0.004) becomes (4.00, 0.00), the point before it, so five points leave
  // the four corners of a 4 × 4 square.
  for (auto [x, z] : {std::pair{0.f, 0.f}, {4.f, 0.f}, {4.001f, 0.004f}, {4.f, 4.f}, {0.f, 4.f}})
    polygon->AddMapPolygonPoint({x, 0, z});
  const auto outlines = drawer_->ClipPolygons();
  ASSERT_EQ(outlines.size(), 1u);
  EXPECT_EQ(outlines[0].points.size(), 4u);
  EXPECT_NEAR(Area(drawer_->BakeMap(0)), 16, 1e-3);
}

TEST_F(MapAuthoringTest, APointDroppedUnderAnotherMovesUpToThePolygonWithItsNewName) {
  MapPolygon* polygon = drawer_->AddMapPolygon({0, 0, 0});
  polygon->AddMapPolygonPoint({0, 0, 0});
  Korvane::UI::MapPolygonPoint* second = polygon->AddMapPolygonPoint({4, 0, 0});
  polygon->AddMapPolygonPoint({4, 0, 4});
  Korvane::UI::MapPolygonPoint* last = polygon->AddMapPolygonPoint({0, 0, 4});
  last->transform()->SetParent(second->transform());
  last->gameObject()->SetActive(false);  // inactive points count too
  // This call lists the points and also repairs the hierarchy; the parent and name checked below
  // are what it left behind.
  const auto points = polygon->GetMapPolygonPoints();
  ASSERT_EQ(points.size(), 4u);
  EXPECT_EQ(points[3], last);
  EXPECT_EQ(last->transform()->parent(), polygon->transform());
  EXPECT_EQ(last->gameObject()->name(), "Point 3");
  EXPECT_EQ(polygon->GetMapPolygonPointPositions()[3].z, 4) << "where it was in the world";
  // The area shows that the point kept its place in the order: without the fourth corner only a
  // triangle of 8 would remain.
  EXPECT_NEAR(Area(drawer_->BakeMap(0)), 16, 1e-3);
}

TEST_F(MapAuthoringTest, TheSelectedPolygonIsOutlinedAloneUnlessItsDrawerDrawsAll) {
  Square(0, 0, 10, MapPolygonType::Additive);
  Square(2, 2, 2, MapPolygonType::Substractive);
  MapPolygon* single = drawer_->AddMapPolygon({0, 0, 0});
  single->AddMapPolygonPoint({5, 0, 5});  // one point: no line
  std::vector<MapPolygon*> polygons;
  // The list follows the order in which the polygons were added: the additive one first, the cut
  // second, the single point last.
  drawer_->GetComponentsInChildren(polygons);
  polygons[1]->transform()->SetPosition({0, 2, 0});

  auto outlines = Korvane::UI::MapPolygonOutlines(*polygons[0]);
  ASSERT_EQ(outlines.size(), 2u) << "the drawer draws all by default";
  // Green marks an additive polygon, red a cut.
  EXPECT_EQ(outlines[0].color, (engine::Color{0, 1, 0, 1}));
  EXPECT_EQ(outlines[1].color, (engine::Color{1, 0, 0, 1}));
  ASSERT_EQ(outlines[1].points.size(), 4u);
  for (const auto& p : outlines[1].points) EXPECT_FLOAT_EQ(p.y, 2) << "at the polygon's own height";
  EXPECT_FLOAT_EQ(outlines[1].points[0].x, 2);

  drawer_->drawAllMapPolygon = false;
  outlines = Korvane::UI::MapPolygonOutlines(*polygons[1]);
  ASSERT_EQ(outlines.size(), 1u);
  EXPECT_EQ(outlines[0].color, (engine::Color{1, 0, 0, 1}));
}

}  // namespace
namespace {

// The hole's nearest outer corner lies in line with its diagonal: the bridge must not run
// through the hole's own corner.
TEST(MapTriangulation, AHoleLeavesExactlyItsAreaOut) {
  // The outer square is 100, the hole 2 × 2, so 96 must remain. Both rings are given
  // counter-clockwise.
  Korvane::UI::MapDrawer::ClippedPolygon p{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{{{1, 1}, {3, 1}, {3, 3}, {1, 3}}, {}}}};
  auto t = Korvane::UI::TriangulateWithHoles(p);
  double area = 0;
  // The list is flat, three points to a triangle, and the area is signed, unlike in the fixture
  // above: a triangle wound clockwise takes its area off the sum.
  for (std::size_t i = 0; i + 2 < t.size(); i += 3) area += ((t[i+1].x-t[i].x)*(t[i+2].y-t[i].y)-(t[i+1].y-t[i].y)*(t[i+2].x-t[i].x))/2;
  EXPECT_NEAR(area, 96, 1e-3);  // every triangle counter-clockwise from above, none overlapping
}

}  // namespace

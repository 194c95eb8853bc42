/*
 * Checks the bounds, rect, ray, plane and colour value types against results worked out by hand.
 * Query tests keep a table of inputs with expected answers and loop over it, while mutation tests
 * apply several changes to one object, so there the order of statements matters. Edge rules are
 * the main thing fixed here: boxes include their faces, rects leave out their far edges, and
 * colours clamp in some operations and not in others.
 */
#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

#include "engine/math/bounds.h"
#include "engine/math/color.h"
#include "engine/math/plane.h"
#include "engine/math/ray.h"
#include "engine/math/rect.h"
#include "near.h"

namespace engine {
namespace {

// Copying these types bytewise stays valid only while this holds; a hand-written copy constructor
// or a virtual method would stop the build here.
static_assert(std::is_trivially_copyable_v<Ray> && std::is_trivially_copyable_v<Plane>);
static_assert(std::is_trivially_copyable_v<Bounds> && std::is_trivially_copyable_v<Rect>);
static_assert(std::is_trivially_copyable_v<Color> && std::is_trivially_copyable_v<Color32>);

TEST(BoundsShape, SizeMinMax) {
  // The braces give centre and half-size, so min is (1,2,3) - (1,2,3) = 0 and size is twice the
  // extents.
  Bounds b{{1, 2, 3}, {1, 2, 3}};
  EXPECT_EQ(b.size(), (Vector3{2, 4, 6}));
  EXPECT_EQ(b.min(), Vector3::zero);
  EXPECT_EQ(b.max(), (Vector3{2, 4, 6}));
  // Along x the centre is (-1 + 3) / 2 = 1 and the extent (3 - -1) / 2 = 2.
  b.SetMinMax({-1, -1, -1}, {3, 1, 1});
  EXPECT_EQ(b.center, (Vector3{1, 0, 0}));
  EXPECT_EQ(b.extents, (Vector3{2, 1, 1}));
  // The amount is added to the full size, so each extent grows by half of it: 2 becomes 3, 1
  // becomes 2.
  b.Expand(2);
  EXPECT_EQ(b.extents, (Vector3{3, 2, 2}));
  b.Expand({0, 2, 0});
  EXPECT_EQ(b.extents, (Vector3{3, 3, 2}));
}

TEST(BoundsQueries, ContainsIntersectsClosest) {
  const Bounds b{{0, 0, 0}, {1, 1, 1}};
  // The closest point is the input clamped per axis. (2,2,-1) clamps to (1,1,-1), leaving 1 + 1 =
  // 2 as squared distance; a point inside is its own closest point.
  struct Case { Vector3 point; bool inside; Vector3 closest; float sqrDistance; };
  const std::vector<Case> cases = {
      {{0, 0, 0}, true, {0, 0, 0}, 0},
      {{1, 1, 1}, true, {1, 1, 1}, 0},     // faces count as inside
      {{3, 0, 0}, false, {1, 0, 0}, 4},
      {{2, 2, -1}, false, {1, 1, -1}, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(b.Contains(c.point), c.inside);
    EXPECT_EQ(b.ClosestPoint(c.point), c.closest);
    EXPECT_FLOAT_EQ(b.SqrDistance(c.point), c.sqrDistance);
  }
  EXPECT_TRUE(b.Intersects({{2, 0, 0}, {1, 1, 1}}));    // touching
  EXPECT_FALSE(b.Intersects({{2.1f, 0, 0}, {1, 1, 1}}));
  EXPECT_TRUE(b.Intersects({{0, 0, 0}, {0.1f, 0.1f, 0.1f}}));
}

TEST(BoundsEncapsulate, GrowsToHold) {
  Bounds b{{0, 0, 0}, {1, 1, 1}};
  // Only the max x face moves, from 1 to 3, so the centre shifts to x = 1 as well.
  b.Encapsulate(Vector3{3, 0, 0});
  EXPECT_EQ(b.min(), (Vector3{-1, -1, -1}));
  EXPECT_EQ(b.max(), (Vector3{3, 1, 1}));
  // This box spans y from -6 to -4 and does not touch the other one; the result also covers the
  // gap between them.
  b.Encapsulate(Bounds{{0, -5, 0}, {1, 1, 1}});
  EXPECT_EQ(b.min(), (Vector3{-1, -6, -1}));
  EXPECT_EQ(b.max(), (Vector3{3, 1, 1}));
  // A point already inside must not shrink or move the box.
  b.Encapsulate(Vector3{0, 0, 0});
  EXPECT_EQ(b.max(), (Vector3{3, 1, 1}));
}

TEST(RectQueries, ContainsAndOverlaps) {
  // The arguments are x, y, width and height, so xMax is 10 + 30 and yMax is 20 + 40.
  const Rect r{10, 20, 30, 40};
  EXPECT_EQ(r.xMin(), 10);
  EXPECT_EQ(r.xMax(), 40);
  EXPECT_EQ(r.yMin(), 20);
  EXPECT_EQ(r.yMax(), 60);
  EXPECT_EQ(r.center(), (Vector2{25, 40}));
  EXPECT_EQ(r.size(), (Vector2{30, 40}));
  EXPECT_EQ(Rect::MinMaxRect(10, 20, 40, 60), r);
  // Min edges belong to the rect and max edges do not, so of two rects side by side only one holds
  // a point on the shared edge.
  struct Case { Vector2 point; bool inside; };
  const std::vector<Case> cases = {
      {{10, 20}, true}, {{39.9f, 59.9f}, true}, {{40, 30}, false}, {{20, 60}, false}, {{9.9f, 30}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(r.Contains(c.point), c.inside) << c.point.x << ", " << c.point.y;
  EXPECT_TRUE(r.Overlaps({39, 59, 5, 5}));
  EXPECT_FALSE(r.Overlaps({40, 20, 5, 5}));   // sharing an edge only
  EXPECT_FALSE(r.Overlaps({0, 0, 5, 5}));
  EXPECT_TRUE(r.Overlaps({0, 0, 100, 100}));
}

TEST(RayShape, DirectionIsNormalised) {
  // The length 5 is divided out, which makes the GetPoint argument a true distance: 2 gives z = 2,
  // not 10.
  const Ray ray({1, 0, 0}, {0, 0, 5});
  EXPECT_EQ(ray.direction, Vector3::forward);
  EXPECT_EQ(ray.GetPoint(2), (Vector3{1, 0, 2}));
  EXPECT_EQ(Ray().direction, Vector3::forward);
}

TEST(PlaneQueries, DistanceSideAndClosestPoint) {
  // Built from a normal of any length and a point. The stored distance is -Dot(normal, point) =
  // -3, and a signed distance is Dot(normal, p) + distance, so height 5 gives 2.
  const Plane fromPoint({0, 2, 0}, {0, 3, 0});
  EXPECT_EQ(fromPoint.normal, Vector3::up);
  EXPECT_FLOAT_EQ(fromPoint.distance, -3);
  EXPECT_FLOAT_EQ(fromPoint.GetDistanceToPoint({5, 5, 5}), 2);
  EXPECT_FLOAT_EQ(fromPoint.GetDistanceToPoint({5, 0, 5}), -3);
  EXPECT_TRUE(fromPoint.GetSide({0, 4, 0}));
  EXPECT_FALSE(fromPoint.GetSide({0, 2, 0}));
  EXPECT_EQ(fromPoint.ClosestPointOnPlane({1, 10, 2}), (Vector3{1, 3, 2}));
  // Three points: the normal follows Cross(b - a, c - a).
  const Plane fromPoints({0, 1, 0}, {0, 1, 1}, {1, 1, 0});
  EXPECT_EQ(fromPoints.normal, Vector3::up);
  EXPECT_FLOAT_EQ(fromPoints.distance, -1);
  // Only the normal is scaled to unit length; the distance 2 is kept as given, not divided by 4.
  const Plane withDistance({0, 0, 4}, 2.0f);
  EXPECT_EQ(withDistance.normal, Vector3::forward);
  EXPECT_FLOAT_EQ(withDistance.GetDistanceToPoint(Vector3::zero), 2);
}

TEST(PlaneRaycast, AheadBehindParallel) {
  const Plane ground(Vector3::up, Vector3::zero);
  // enter is the signed distance along the ray. A plane behind the origin gives a negative value
  // and no hit, a parallel ray gives 0 and no hit, and the last row shows that the plane is also
  // hit from below.
  struct Case { Ray ray; bool hit; float enter; };
  const std::vector<Case> cases = {
      {Ray({0, 5, 0}, Vector3::down), true, 5},
      {Ray({0, 5, 0}, {0, -1, 1}), true, 5 * std::sqrt(2.0f)},
      {Ray({0, 5, 0}, Vector3::up), false, -5},
      {Ray({0, 5, 0}, Vector3::right), false, 0},
      {Ray({0, -2, 0}, Vector3::up), true, 2},
  };
  for (const Case& c : cases) {
    // Starts at a value no row expects, which proves that Raycast writes enter even when it
    // returns false.
    float enter = 123;
    EXPECT_EQ(ground.Raycast(c.ray, enter), c.hit);
    EXPECT_NEAR(enter, c.enter, 1e-5f);
  }
}

TEST(ColorConversion, Color32RoundsHalfToEvenAndClamps) {
  struct Case { Color in; Color32 out; };
  const std::vector<Case> cases = {
      {Color::white, {255, 255, 255, 255}},
      {Color::clear, {0, 0, 0, 0}},
      {{0.5f, 0.2f, 1.0f, 1.0f}, {128, 51, 255, 255}},  // 127.5 goes to the even 128
      {{-1.0f, 2.0f, 0.0f, 0.5f}, {0, 255, 0, 128}},
  };
  for (const Case& c : cases) EXPECT_EQ(static_cast<Color32>(c.in), c.out);
  // Going back divides by 255, so 51 gives 0.2 again, but 0.5 became 128 and returns as about
  // 0.502.
  const Color back = Color32{255, 51, 0, 128};
  EXPECT_EQ(back, (Color{1.0f, 0.2f, 0.0f, 128 / 255.0f}));
}

TEST(ColorArithmetic, LerpAndOperators) {
  EXPECT_EQ(Color::Lerp(Color::black, Color::white, 0.5f), (Color{0.5f, 0.5f, 0.5f, 1}));
  EXPECT_EQ(Color::Lerp(Color::black, Color::white, 2.0f), Color::white);
  // Alpha is extrapolated like the other channels: from 0 to 1 at t = 2 gives 2.
  EXPECT_EQ(Color::LerpUnclamped(Color::clear, Color::red, 2.0f), (Color{2, 0, 0, 2}));
  // Sums are not clamped, so two opaque colours add up to alpha 2.
  EXPECT_EQ(Color::red + Color::green, (Color{1, 1, 0, 2}));
  EXPECT_EQ(Color::white * (Color{0.5f, 0.25f, 1, 1}), (Color{0.5f, 0.25f, 1, 1}));
  EXPECT_EQ(Color::white * 0.5f, (Color{0.5f, 0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(Color::white / 2.0f, (Color{0.5f, 0.5f, 0.5f, 0.5f}));
  EXPECT_NE(Color::red, Color::magenta);
  EXPECT_EQ(Color::gray, Color::grey);
}

}  // namespace
}  // namespace engine

/*
 * Fixes the numeric behaviour of the vector types, with weight on inputs at the edge of what the
 * maths can handle. Tests run single expressions or tables of inputs with expected outputs,
 * compared through operator== or through Near() with a tolerance. Zero-length, nearly parallel and
 * opposite vectors come up repeatedly, since they lack a usable direction or can push a division
 * or an arccosine out of range. The SmoothDamp tests pass in a velocity that the call updates.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>
#include <vector>

#include "engine/math/mathf.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"
#include "engine/math/vector4.h"
#include "near.h"

namespace engine {
namespace {

static_assert(std::is_trivially_copyable_v<Vector3> && std::is_aggregate_v<Vector3>);
static_assert(std::is_trivially_copyable_v<Vector2> && std::is_aggregate_v<Vector2>);
static_assert(std::is_trivially_copyable_v<Vector4> && std::is_aggregate_v<Vector4>);
// No padding may follow z, so an array of Vector3 reads as a plain run of floats, three per
// element.
static_assert(sizeof(Vector3) == 3 * sizeof(float));

TEST(Vector3Axes, LeftHandedYUpZForward) {
  // The axes follow one another in the cycle right, up, forward: crossing two neighbours in that
  // order gives the third, and swapping them would flip the sign.
  EXPECT_EQ(Vector3::Cross(Vector3::right, Vector3::up), Vector3::forward);
  EXPECT_EQ(Vector3::Cross(Vector3::up, Vector3::forward), Vector3::right);
  EXPECT_EQ(Vector3::Cross(Vector3::forward, Vector3::right), Vector3::up);
  EXPECT_EQ(-Vector3::forward, Vector3::back);
  EXPECT_EQ(-Vector3::right, Vector3::left);
  EXPECT_EQ(-Vector3::up, Vector3::down);
  // The extra parentheses keep the braced value together as one macro argument, since the
  // preprocessor splits at commas inside braces.
  EXPECT_EQ(Vector3::one, (Vector3{1, 1, 1}));
  EXPECT_EQ(Vector2::up, (Vector2{0, 1}));
  EXPECT_EQ(Vector2::right, (Vector2{1, 0}));
}

TEST(Vector3Equality, WithinOneHundredThousandth) {
  const Vector3 a{1, 2, 3};
  // Floats near 1 lie about 1.2e-7 apart, so both offsets survive rounding and land on their own
  // side of the bound. EXPECT_EQ on vectors in the other tests goes through this operator and
  // carries the same tolerance.
  EXPECT_TRUE(a == (Vector3{1 + 0.9e-5f, 2, 3}));
  EXPECT_FALSE(a == (Vector3{1 + 1.1e-5f, 2, 3}));
  EXPECT_TRUE(a != (Vector3{1, 2, 3.1f}));
  EXPECT_TRUE((Vector2{1, 1}) == (Vector2{1, 1 + 0.5e-5f}));
  EXPECT_FALSE((Vector2{1, 1}) == (Vector2{1, 1 + 2e-5f}));
}

TEST(Vector3Arithmetic, OperatorsAndIndex) {
  Vector3 v{1, 2, 3};
  EXPECT_EQ(v + (Vector3{1, 1, 1}), (Vector3{2, 3, 4}));
  EXPECT_EQ(v - (Vector3{1, 1, 1}), (Vector3{0, 1, 2}));
  EXPECT_EQ(v * 2.0f, (Vector3{2, 4, 6}));
  EXPECT_EQ(2.0f * v, (Vector3{2, 4, 6}));
  EXPECT_EQ(v / 2.0f, (Vector3{0.5f, 1, 1.5f}));
  EXPECT_EQ(-v, (Vector3{-1, -2, -3}));
  EXPECT_EQ(v[0], 1.0f);
  EXPECT_EQ(v[2], 3.0f);
  v[1] = 7;
  EXPECT_EQ(v.y, 7.0f);
  // The products are 4, -10 and 18, which sum to 12.
  EXPECT_FLOAT_EQ(Vector3::Dot({1, 2, 3}, {4, -5, 6}), 12.0f);
  EXPECT_EQ(Vector3::Scale({1, 2, 3}, {2, 3, 4}), (Vector3{2, 6, 12}));
  EXPECT_EQ(Vector3::Min({1, 5, 3}, {2, 4, 3}), (Vector3{1, 4, 3}));
  EXPECT_EQ(Vector3::Max({1, 5, 3}, {2, 4, 3}), (Vector3{2, 5, 3}));
  EXPECT_FLOAT_EQ(Vector3::Distance({1, 1, 1}, {4, 5, 1}), 5.0f);
}

TEST(Vector3Length, TooShortToNormaliseGivesZero) {
  struct Case { Vector3 in; Vector3 out; };
  const std::vector<Case> cases = {
      {{3, 0, 4}, {0.6f, 0, 0.8f}},
      {{0, 0, 0}, {0, 0, 0}},
      {{9e-6f, 0, 0}, {0, 0, 0}},
      {{2e-5f, 0, 0}, {1, 0, 0}},
  };
  // The cut-off lies between 9e-6 and 2e-5: a shorter vector becomes zero instead of being divided
  // by a tiny length. The copying normalized() and the in-place Normalize() must agree on it.
  for (const Case& c : cases) {
    EXPECT_TRUE(Near(c.in.normalized(), c.out, 1e-6f));
    Vector3 v = c.in;
    v.Normalize();
    EXPECT_TRUE(Near(v, c.out, 1e-6f));
  }
  EXPECT_FLOAT_EQ((Vector3{3, 0, 4}).magnitude(), 5.0f);
  EXPECT_FLOAT_EQ((Vector3{3, 0, 4}).sqrMagnitude(), 25.0f);
  EXPECT_TRUE(Near((Vector2{9e-6f, 0}).normalized(), Vector2::zero));
  EXPECT_TRUE(Near((Vector2{0, -2}).normalized(), Vector2{0, -1}));
}

TEST(Vector3Lerp, ClampedAndUnclamped) {
  const Vector3 a{0, 0, 0}, b{10, -10, 2};
  EXPECT_EQ(Vector3::Lerp(a, b, 0.5f), (Vector3{5, -5, 1}));
  // Lerp() holds t to 0..1, so t = 2 gives b and t = -1 gives a. LerpUnclamped() runs on along the
  // line: t = 2 doubles (10, -10, 2).
  EXPECT_EQ(Vector3::Lerp(a, b, 2.0f), b);
  EXPECT_EQ(Vector3::Lerp(a, b, -1.0f), a);
  EXPECT_EQ(Vector3::LerpUnclamped(a, b, 2.0f), (Vector3{20, -20, 4}));
  EXPECT_EQ(Vector2::Lerp({0, 0}, {2, 4}, 3.0f), (Vector2{2, 4}));
}

TEST(Vector3MoveTowards, StepsAtMostTheDelta) {
  struct Case { Vector3 current, target; float maxDelta; Vector3 out; };
  const std::vector<Case> cases = {
      {{0, 0, 0}, {10, 0, 0}, 3, {3, 0, 0}},
      {{0, 0, 0}, {3, 4, 0}, 10, {3, 4, 0}},
      {{0, 0, 0}, {3, 4, 0}, 5, {3, 4, 0}},
      {{0, 0, 0}, {3, 4, 0}, 2.5f, {1.5f, 2, 0}},
      {{1, 1, 1}, {1, 1, 1}, 1, {1, 1, 1}},
  };
  // (3, 4, 0) is 5 away, so a delta of 2.5 goes halfway to (1.5, 2, 0), while 5 and 10 both end on
  // the target. With current equal to target the distance is 0, which must not end up as a
  // divisor.
  for (const Case& c : cases) {
    EXPECT_TRUE(Near(Vector3::MoveTowards(c.current, c.target, c.maxDelta), c.out));
  }
  EXPECT_TRUE(Near(Vector2::MoveTowards({0, 0}, {0, 10}, 4), Vector2{0, 4}));
}

TEST(Vector3Angle, UnsignedInRangeAndSignedByAxis) {
  struct Case { Vector3 from, to; float angle; };
  const std::vector<Case> cases = {
      {{1, 0, 0}, {0, 0, 1}, 90},   {{1, 0, 0}, {-1, 0, 0}, 180}, {{1, 0, 0}, {2, 0, 0}, 0},
      {{1, 0, 0}, {1, 1, 0}, 45},   {{0, 0, 0}, {1, 0, 0}, 0},    {{1e-9f, 0, 0}, {0, 1e-9f, 0}, 0},
      {{1, 2, 3}, {1.0000001f, 2, 3}, 0},
  };
  for (const Case& c : cases) {
    // The last table row holds nearly parallel vectors, whose cosine can round to just above 1,
    // where acos returns NaN. The 1e-9 vectors are too short to have a direction and must give 0.
    const float angle = Vector3::Angle(c.from, c.to);
    EXPECT_FALSE(std::isnan(angle));
    EXPECT_NEAR(angle, c.angle, 0.01f);
    EXPECT_GE(angle, 0.0f);
    EXPECT_LE(angle, 180.0f);
  }
  // Seen from above (axis up), turning from forward to right is positive.
  EXPECT_NEAR(Vector3::SignedAngle(Vector3::forward, Vector3::right, Vector3::up), 90, 1e-3f);
  // Swapping the vectors or turning the axis over flips the sign; the size stays 90.
  EXPECT_NEAR(Vector3::SignedAngle(Vector3::right, Vector3::forward, Vector3::up), -90, 1e-3f);
  EXPECT_NEAR(Vector3::SignedAngle(Vector3::forward, Vector3::right, Vector3::down), -90, 1e-3f);
  // Axis perpendicular to the cross product: the sign of 0 is positive.
  EXPECT_NEAR(Vector3::SignedAngle(Vector3::forward, Vector3::right, Vector3::forward), 90, 1e-3f);
  EXPECT_NEAR(Vector2::Angle({1, 0}, {0, -1}), 90, 1e-3f);
  EXPECT_NEAR(Vector2::SignedAngle({1, 0}, {0, 1}), 90, 1e-3f);
  EXPECT_NEAR(Vector2::SignedAngle({1, 0}, {0, -1}), -90, 1e-3f);
}

TEST(Vector3Slerp, InterpolatesAngleAndLengthSeparately) {
  // Component of a unit vector lying at 45 degrees between two axes, about 0.7071.
  const float r = 1.0f / std::sqrt(2.0f);
  struct Case { Vector3 a, b; float t; Vector3 out; };
  const std::vector<Case> cases = {
      {{2, 0, 0}, {0, 0, 4}, 0.5f, {3 * r, 0, 3 * r}},
      {{2, 0, 0}, {0, 0, 4}, 0.0f, {2, 0, 0}},
      {{2, 0, 0}, {0, 0, 4}, 1.0f, {0, 0, 4}},
      {{2, 0, 0}, {0, 0, 4}, 2.0f, {0, 0, 4}},    // t clamped
      {{2, 0, 0}, {0, 0, 4}, -1.0f, {2, 0, 0}},
      {{1, 0, 0}, {5, 0, 0}, 0.5f, {3, 0, 0}},    // same direction: only the length changes
      {{0, 0, 0}, {0, 0, 4}, 0.25f, {0, 0, 1}},   // no direction to turn: straight line
  };
  // Halfway between lengths 2 and 4 the length is 3, and the turn is 45 of the 90 degrees, which
  // gives (3r, 0, 3r). A straight Lerp would give (1, 0, 2), whose length is only about 2.24.
  for (const Case& c : cases) {
    EXPECT_TRUE(Near(Vector3::Slerp(c.a, c.b, c.t), c.out)) << "t=" << c.t;
  }
  // Opposite directions: halfway is perpendicular to both, with the mean length.
  const Vector3 half = Vector3::Slerp(Vector3::right, Vector3::left * 3.0f, 0.5f);
  // Opposite vectors do not fix the plane of the turn, so the length and the right angle are
  // checked rather than one exact result. The lengths 1 and 3 average to 2.
  EXPECT_NEAR(half.magnitude(), 2.0f, 1e-5f);
  EXPECT_NEAR(Vector3::Dot(half, Vector3::right), 0.0f, 1e-5f);
}

TEST(Vector3RotateTowards, TurnsAndStretchesByAtMostTheirDeltas) {
  const float quarter = Mathf::PI / 2;
  const float r = 1.0f / std::sqrt(2.0f);
  struct Case { Vector3 from, to; float radians, magnitude; Vector3 out; };
  const std::vector<Case> cases = {
      {{2, 0, 0}, {0, 0, 4}, quarter / 2, 0, {2 * r, 0, 2 * r}},  // half the turn, length kept
      {{2, 0, 0}, {0, 0, 4}, quarter / 2, 1, {3 * r, 0, 3 * r}},  // and one unit longer
      {{2, 0, 0}, {0, 0, 4}, 10, 10, {0, 0, 4}},                   // never past the target
      {{2, 0, 0}, {0, 0, 4}, 0, 0, {2, 0, 0}},
      {{0, 0, 0}, {0, 0, 4}, 1, 1, {0, 0, 1}},                     // no direction: a straight step
  };
  // The angle and length limits work apart from each other: a 45 degree turn with a length limit
  // of 0 keeps length 2, and a limit of 1 raises it to 3. Limits of 10 exceed both the quarter
  // turn and the length gap of 2, so the result is the target.
  for (const Case& c : cases) EXPECT_TRUE(Near(Vector3::RotateTowards(c.from, c.to, c.radians, c.magnitude), c.out));
  // Opposite directions turn through some perpendicular.
  const Vector3 turned = Vector3::RotateTowards(Vector3::right, Vector3::left, quarter, 0);
  EXPECT_NEAR(Vector3::Dot(turned, Vector3::right), 0.0f, 1e-5f);
  EXPECT_NEAR(turned.magnitude(), 1.0f, 1e-5f);
}

TEST(Vector3Projection, ProjectPlaneReflectClamp) {
  // The axis need not have unit length: the dot product 8 over the squared length 4 gives 2 times
  // (0, 2, 0). A zero axis gives zero.
  EXPECT_TRUE(Near(Vector3::Project({3, 4, 5}, {0, 2, 0}), {0, 4, 0}));
  EXPECT_TRUE(Near(Vector3::Project({3, 4, 5}, {0, 0, 0}), {0, 0, 0}));
  EXPECT_TRUE(Near(Vector3::ProjectOnPlane({3, 4, 5}, {0, 2, 0}), {3, 0, 5}));
  EXPECT_TRUE(Near(Vector3::Reflect({1, -1, 0}, {0, 1, 0}), {1, 1, 0}));
  // Cutting length 5 to 2.5 halves the components; a limit of 10 leaves the vector as it is.
  EXPECT_TRUE(Near(Vector3::ClampMagnitude({0, 3, 4}, 2.5f), {0, 1.5f, 2}));
  EXPECT_TRUE(Near(Vector3::ClampMagnitude({0, 3, 4}, 10), {0, 3, 4}));
  EXPECT_TRUE(Near(Vector2::Reflect({1, -1}, {0, 1}), {1, 1}));
  EXPECT_TRUE(Near(Vector2::ClampMagnitude({3, 4}, 1), {0.6f, 0.8f}));
  EXPECT_TRUE(Vector4::Project({1, 2, 3, 4}, {0, 0, 0, 2}) == (Vector4{0, 0, 0, 4}));
}

TEST(Vector3SmoothDamp, SameStepAsScalarAlongAnAxis) {
  Vector3 velocity{};
  const Vector3 out =
      Vector3::SmoothDamp({0, 0, 0}, {0, 0, 10}, velocity, 1, Mathf::Infinity, 0.1f);
  // The scalar version starts from the same state, so the vector's step and the velocity it leaves
  // behind must match along the one moving axis.
  float scalarVelocity = 0;
  const float scalar = Mathf::SmoothDamp(0, 10, scalarVelocity, 1, Mathf::Infinity, 0.1f);
  EXPECT_TRUE(Near(out, {0, 0, scalar}, 1e-6f));
  EXPECT_TRUE(Near(velocity, {0, 0, scalarVelocity}, 1e-6f));
  Vector2 velocity2{};
  const Vector2 out2 = Vector2::SmoothDamp({0, 0}, {10, 0}, velocity2, 1, Mathf::Infinity, 0.1f);
  EXPECT_TRUE(Near(out2, {scalar, 0}, 1e-6f));
}

TEST(Vector3SmoothDamp, SpeedLimitIsOnTheMagnitude) {
  // Diagonal target 10 away with a limit of 1 * smoothTime: the same as the scalar case
  // with target 1, along the diagonal.
  const Vector3 diagonal = Vector3{1, 1, 0}.normalized();
  Vector3 velocity{};
  // Limiting x and y one by one would move both by about 0.0173, a step 1.41 times too long.
  // Limiting the magnitude leaves about 0.0122 for each.
  const Vector3 out = Vector3::SmoothDamp({0, 0, 0}, diagonal * 10, velocity, 1, 1, 0.1f);
  EXPECT_TRUE(Near(out, diagonal * 0.017263406f, 1e-6f));
}

TEST(Vector3SmoothDamp, OvershootSnapsToTargetAndStops) {
  // At 50 units a second a 0.1 second step could cover 5 units, while the target is 0.01 away. The
  // result is held at the target and the velocity zeroed, or the next step would carry on past it.
  Vector3 velocity{0, 0, 50};
  const Vector3 out =
      Vector3::SmoothDamp({0, 0, 9.99f}, {0, 0, 10}, velocity, 1, Mathf::Infinity, 0.1f);
  EXPECT_EQ(out, (Vector3{0, 0, 10}));
  EXPECT_EQ(velocity, Vector3::zero);
  // The same overshoot towards negative x, so the check cannot lean on the sign of the movement.
  Vector2 velocity2{-50, 0};
  const Vector2 out2 = Vector2::SmoothDamp({-9.99f, 0}, {-10, 0}, velocity2, 1, Mathf::Infinity, 0.1f);
  EXPECT_EQ(out2, (Vector2{-10, 0}));
  EXPECT_EQ(velocity2, Vector2::zero);
}

}  // namespace
}  // namespace engine

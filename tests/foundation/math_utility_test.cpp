/*
 * Checks angle clamping, vector projection, polar and spherical conversion, directional
 * interpolation and a fast exponential against worked values. Angles passed to the library are in
 * degrees, with theta measured from +y and heading or phi from +x toward +z. Two helpers convert
 * to and from spherical form, so the direction tests can state radius and angles while the
 * functions under test still receive Cartesian vectors. The tests share no state and can run in
 * any order.
 */
#include "foundation/math_utility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Utilities {
namespace {

using engine::Vector3;

// Each component is compared by absolute difference, and a NaN makes its comparison false, so it
// counts as a failure. The returned result carries both vectors, which EXPECT_TRUE prints at the
// calling line.
testing::AssertionResult Near(Vector3 a, Vector3 b, float tolerance = 1e-4f) {
  if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
      std::fabs(a.z - b.z) <= tolerance) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs ("
                                     << b.x << ", " << b.y << ", " << b.z << ")";
}

Vector3 FromSpherical(float r, float theta, float phi) {
  Vector3 v{};
  MathUtility::SphericalToCartesian(r, theta, phi, v.x, v.y, v.z);
  return v;
}

// Angles are compared as plain numbers without wrapping, so the expected phi must use the range
// the conversion returns: -90 for the -z direction, not 270.
void ExpectSpherical(Vector3 v, float r, float theta, float phi) {
  float vr, vtheta, vphi;
  MathUtility::CartesianToSpherical(v.x, v.y, v.z, vr, vtheta, vphi);
  EXPECT_NEAR(vr, r, 1e-4f);
  EXPECT_NEAR(vtheta, theta, 1e-2f);
  EXPECT_NEAR(vphi, phi, 1e-2f);
}

TEST(MathUtilityClampAngle, WrapsByWholeTurnsThenClamps) {
  struct Case { float angle, min, max, out; };
  // Whole turns come off before the bounds apply: 725 - 720 = 5, while -400 + 360 = -40 is clamped
  // to -30. A multiple of a turn keeps one turn, so 720 becomes 360 and not 0. The 1e30f row
  // cannot be solved by repeated subtraction, because 360 is far below the spacing of floats at
  // that size.
  const std::vector<Case> cases = {
      {725, -90, 90, 5},     {-400, -30, 30, -30},  {45, -90, 90, 45},     {370, 0, 360, 10},
      {720, 0, 1000, 360},   {-720, -1000, 0, -360}, {360, 0, 1000, 360},  {-360, -1000, 0, -360},
      {100, -70, 70, 70},    {-100, -70, 70, -70},  {1e30f, -1e9f, 1e9f, std::fmod(1e30f, 360.0f)},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(MathUtility::ClampAngle(c.angle, c.min, c.max), c.out, 1e-3f) << c.angle;
  }
}

TEST(MathUtilityVectors, XZAndY) {
  EXPECT_EQ(MathUtility::XZVector({3, 7, 4}), (Vector3{3, 0, 4}));
  EXPECT_EQ(MathUtility::XZVector({3, 7, 4}, false), (Vector3{3, 0, 4}));
  // The flattened vector (3, 0, 4) has length 5, hence 0.6 and 0.8.
  EXPECT_TRUE(Near(MathUtility::XZVector({3, 7, 4}, true), {0.6f, 0, 0.8f}));
  EXPECT_EQ(MathUtility::XZVector({0, 7, 0}, true), Vector3::zero);  // nothing left to normalise
  EXPECT_EQ(MathUtility::YVector({3, 7, 4}), (Vector3{0, 7, 0}));
}

TEST(MathUtilityCoordinates, PolarAndSpherical) {
  struct Polar { float x, z, r, theta; };
  for (const Polar& p : std::vector<Polar>{{1, 0, 1, 0}, {0, 2, 2, 90}, {-3, 0, 3, 180}, {1, -1, std::sqrt(2.0f), -45}}) {
    float r, theta, x, z;
    MathUtility::CartesianToPolar(p.x, p.z, r, theta);
    EXPECT_NEAR(r, p.r, 1e-5f);
    EXPECT_NEAR(theta, p.theta, 1e-4f);
    // The computed radius and angle are fed back, not the expected ones, so the two conversions
    // must also undo each other.
    MathUtility::PolarToCartesian(r, theta, x, z);
    EXPECT_NEAR(x, p.x, 1e-5f);
    EXPECT_NEAR(z, p.z, 1e-5f);
  }
  // theta from +y, phi from +x toward +z.
  ExpectSpherical({0, 2, 0}, 2, 0, 0);
  // On the y axis x and z are both zero and phi has no geometric meaning; 0 is expected at both
  // poles.
  ExpectSpherical({0, -2, 0}, 2, 180, 0);
  ExpectSpherical({3, 0, 0}, 3, 90, 0);
  ExpectSpherical({0, 0, 3}, 3, 90, 90);
  ExpectSpherical({-1, 0, 0}, 1, 90, 180);
  ExpectSpherical({0, 0, -1}, 1, 90, -90);
  ExpectSpherical({1, 1, 0}, std::sqrt(2.0f), 45, 0);
  EXPECT_TRUE(Near(FromSpherical(2, 90, 90), {0, 0, 2}));
  EXPECT_TRUE(Near(FromSpherical(2, 0, 123), {0, 2, 0}));
  // Negative x puts phi at about 155 degrees, where a plain arctangent of z / x would give about
  // -25.
  const Vector3 v{-1.5f, 2.5f, 0.7f};
  float r, theta, phi;
  MathUtility::CartesianToSpherical(v.x, v.y, v.z, r, theta, phi);
  EXPECT_TRUE(Near(FromSpherical(r, theta, phi), v));
}

TEST(MathUtilityLerpAngle, TurnsOnlyTheRequestedWay) {
  struct Case { float a, b, t; bool clockwise; float out; };
  // The end angle is shifted by a turn when it lies the wrong way: for 0 to 90 anticlockwise, 90
  // counts as -270 and halfway is -135. Results are not wrapped back, so the first row expects
  // 360, not 0.
  const std::vector<Case> cases = {
      {350, 10, 0.5f, true, 360},   // increasing across 360
      {350, 10, 0.5f, false, 180},  // decreasing the long way
      {10, 350, 0.5f, false, 0},
      {10, 350, 0.5f, true, 180},
      {0, 90, 2, true, 90},         // t clamped
      {0, 90, -1, true, 0},
      {0, 90, 0.5f, false, -135},
      {90, 0, 0.5f, true, 225},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(MathUtility::LerpAngle(c.a, c.b, c.t, c.clockwise), c.out, 1e-4f)
        << c.a << " -> " << c.b << (c.clockwise ? " clockwise" : " anticlockwise");
  }
}

TEST(MathUtilityDirectionLerp, SphericalTakesTheShorterWay) {
  // Azimuths 170 and -170: halfway is 180, not 0.
  const Vector3 a = FromSpherical(1, 90, 170);
  const Vector3 b = FromSpherical(3, 90, -170);
  const Vector3 mid = MathUtility::DirectionLerpInSpericalCooridnate(a, b, 0.5f);
  EXPECT_TRUE(Near(mid, FromSpherical(2, 90, 180)));
  EXPECT_TRUE(Near(MathUtility::DirectionLerpInSpericalCooridnate(a, b, 5), b));
  EXPECT_TRUE(Near(MathUtility::DirectionLerpInSpericalCooridnate(a, b, -5), a));
  // Theta and phi both move: from straight ahead (+x) towards up-and-+z.
  const Vector3 c = MathUtility::DirectionLerpInSpericalCooridnate(FromSpherical(1, 90, 0),
                                                                   FromSpherical(1, 30, 90), 0.5f);
  EXPECT_TRUE(Near(c, FromSpherical(1, 60, 45)));
}

TEST(MathUtilityDirectionLerp, CylindricalKeepsHeightLinear) {
  const Vector3 a{-1, 0, 0.1f};    // heading about 174
  const Vector3 b{-2, 4, -0.2f};   // heading about -174
  const Vector3 mid = MathUtility::DirectionLerpInCylindricalCooridnate(a, b, 0.5f);
  float r, angle;
  MathUtility::CartesianToPolar(mid.x, mid.z, r, angle);
  // 180 and -180 are the same heading and rounding may give either sign, so only the size is
  // checked.
  EXPECT_NEAR(std::fabs(angle), 180.0f, 1.0f);  // through 180, not through 0
  EXPECT_LT(mid.x, 0.0f);
  EXPECT_NEAR(mid.y, 2.0f, 1e-5f);
  // Radius 1 to 3 gives 2, heading 0 to 90 gives 45 degrees (0.7853982 radians), and height 0 to 2
  // gives 1. A straight-line blend would put x at 0.5 instead of about 1.41.
  EXPECT_TRUE(Near(MathUtility::DirectionLerpInCylindricalCooridnate({1, 0, 0}, {0, 2, 3}, 0.5f),
                   {2 * std::cos(0.7853982f), 1, 2 * std::sin(0.7853982f)}));
  EXPECT_TRUE(Near(MathUtility::DirectionLerpInCylindricalCooridnate(a, b, 3), b));
}

TEST(MathUtilityDirectionMoveTowards, SphericalStepsEachCoordinate) {
  const Vector3 from = FromSpherical(1, 90, 0);
  const Vector3 to = FromSpherical(5, 30, 60);
  // Radius +1, theta -10, phi with the flag goes down: 0 -> -10 (towards 60 - 360).
  ExpectSpherical(MathUtility::DirectionMoveTowardsInSpericalCooridnate(from, to, 1, 10, true), 2, 80, -10);
  // Without the flag phi goes up: 0 -> 10.
  ExpectSpherical(MathUtility::DirectionMoveTowardsInSpericalCooridnate(from, to, 1, 10, false), 2, 80, 10);
  // Within reach: the target's own coordinates.
  ExpectSpherical(MathUtility::DirectionMoveTowardsInSpericalCooridnate(from, to, 100, 500, false), 5, 30, 60);
  // Nearly equal azimuths are taken as they are, whatever the flag.
  const Vector3 same = FromSpherical(2, 45, 60);
  // Both phi values are about 60 but may differ by rounding; obeying the flag for so small a gap
  // could send phi off on a full turn. Radius still steps from 5 to 4 and theta from 30 to 40.
  ExpectSpherical(MathUtility::DirectionMoveTowardsInSpericalCooridnate(to, same, 1, 10, true), 4, 40, 60);
}

TEST(MathUtilityDirectionMoveTowards, CylindricalShorterWayAndOneWay) {
  const Vector3 from{1, 0, 0};                                           // heading 0
  const Vector3 to{3 * std::cos(-0.5235988f), 10, 3 * std::sin(-0.5235988f)};  // heading -30
  auto heading = [](Vector3 v) {
    float r, angle;
    MathUtility::CartesianToPolar(v.x, v.z, r, angle);
    return angle;
  };
  // The steps are 1 for radius, 2 for height and 10 degrees for heading. Leaving out the last
  // argument picks the shorter way.
  const Vector3 shorter = MathUtility::DirectionMoveTowardsInCylindricalCooridnate(from, to, 1, 2, 10);
  EXPECT_NEAR(heading(shorter), -10, 1e-3f);
  EXPECT_NEAR(std::sqrt(shorter.x * shorter.x + shorter.z * shorter.z), 2, 1e-4f);
  EXPECT_NEAR(shorter.y, 2, 1e-5f);
  // One way: anticlockwise goes up towards 330.
  const Vector3 up = MathUtility::DirectionMoveTowardsInCylindricalCooridnate(from, to, 1, 2, 10, false);
  EXPECT_NEAR(heading(up), 10, 1e-3f);
  // Here true lowers the heading, the reverse of LerpAngle, where true raises the angle.
  const Vector3 down = MathUtility::DirectionMoveTowardsInCylindricalCooridnate(from, to, 1, 2, 10, true);
  EXPECT_NEAR(heading(down), -10, 1e-3f);
  EXPECT_TRUE(Near(MathUtility::DirectionMoveTowardsInCylindricalCooridnate(from, to, 9, 99, 99), to));
}

TEST(MathUtilityFastExp, TableRowsAndShape) {
  struct Row { int index; double factor; };
  const std::vector<Row> rows = {
      {0, 1.040389835},  {1, 1.039159306},  {64, 0.990176903},  {100, 0.981326648},
      {128, 0.981526154}, {192, 1.000675446}, {200, 1.004666901}, {255, 1.040618648},
  };
  for (const Row& row : rows) {
    // The expected factors are written to nine decimals, so the tolerance covers just their
    // rounding.
    EXPECT_NEAR(MathUtility::ExpAdjustment[row.index], row.factor, 5e-10) << "row " << row.index;
  }
  // The rows above are samples; the bounds and the limit on the gap between neighbours reach every
  // entry, so one badly mistyped factor shows up as a jump.
  for (size_t i = 0; i < MathUtility::ExpAdjustment.size(); ++i) {
    EXPECT_GT(MathUtility::ExpAdjustment[i], 0.98) << i;
    EXPECT_LT(MathUtility::ExpAdjustment[i], 1.041) << i;
    if (i > 0) {
      EXPECT_LT(std::fabs(MathUtility::ExpAdjustment[i] - MathUtility::ExpAdjustment[i - 1]), 2e-3) << i;
    }
  }
}

TEST(MathUtilityFastExp, CloseToExp) {
  for (float x = -30.0f; x <= 30.0f; x += 0.0137f) {
    const double exact = std::exp(static_cast<double>(x));
    // Dividing by the exact value makes this a relative error, so the same 0.1 percent applies
    // near e^-30 and near e^30.
    ASSERT_NEAR(MathUtility::FastExp(x) / exact, 1.0, 1e-3) << x;
  }
  EXPECT_NEAR(MathUtility::FastExp(0.0f), 1.0, 1e-3);
  EXPECT_NEAR(MathUtility::FastExp(1.0f), 2.718281828, 3e-3);
  // Beyond the range of doubles it saturates instead of building garbage bits.
  EXPECT_EQ(MathUtility::FastExp(-1000.0f), 0.0);
  EXPECT_TRUE(std::isinf(MathUtility::FastExp(1000.0f)));
  EXPECT_TRUE(std::isnan(MathUtility::FastExp(std::nanf(""))));
}

}  // namespace
}  // namespace Utilities

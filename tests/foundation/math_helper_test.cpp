#include "foundation/math_helper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Korvane {
namespace {

using engine::Vector3;

constexpr float kDegToRad = 0.017453292f;

// Where a projectile launched towards `toward` (horizontally) at angle and speed is after time.
Vector3 Fly(Vector3 start, Vector3 toward, float angle, float speed, float gravity, float time) {
  Vector3 flat{toward.x - start.x, 0, toward.z - start.z};
  flat = flat.normalized();
  const float horizontal = speed * std::cos(angle * kDegToRad) * time;
  const float vertical = speed * std::sin(angle * kDegToRad) * time - gravity * time * time / 2;
  return start + flat * horizontal + Vector3{0, vertical, 0};
}

TEST(MathHelperThrowingAngle, ArcsLandOnTheTarget) {
  struct Case { Vector3 start, end; float velocity, gravity; };
  const std::vector<Case> cases = {
      {{0, 0, 0}, {10, 0, 0}, 20, 9.81f},
      {{1, 2, 3}, {-5, 2, 11}, 15, 9.81f},
      {{0, 0, 0}, {8, 4, 0}, 15, 9.81f},    // uphill
      {{0, 10, 0}, {0, 0, 12}, 8, 9.81f},   // downhill
      {{0, 0, 0}, {30, 0, 0}, 18, 9.81f},   // near the maximum range
  };
  for (const Case& c : cases) {
    float angle = -1, time = -1;
    ASSERT_TRUE(MathHelper::GetThrowingAngle(c.start, c.end, c.velocity, c.gravity, angle, time));
    EXPECT_GT(time, 0.0f);
    const Vector3 landed = Fly(c.start, c.end, angle, c.velocity, c.gravity, time);
    EXPECT_NEAR((landed - c.end).magnitude(), 0.0f, 1e-2f)
        << "landed at " << landed.x << ", " << landed.y << ", " << landed.z;
    float angleOnly = -1;
    EXPECT_TRUE(MathHelper::GetThrowingAngle(c.start, c.end, c.velocity, c.gravity, angleOnly));
    EXPECT_EQ(angleOnly, angle);
  }
}

TEST(MathHelperThrowingAngle, PicksTheFlatterArc) {
  // On level ground the two elevations are a and 90 - a; range formula gives a = asin(g d / v^2) / 2.
  float angle = 0, time = 0;
  ASSERT_TRUE(MathHelper::GetThrowingAngle({0, 0, 0}, {10, 0, 0}, 20, 9.81f, angle, time));
  EXPECT_NEAR(angle, std::asin(9.81f * 10 / 400) / 2 / kDegToRad, 1e-3f);
  EXPECT_NEAR(time, 10 / (20 * std::cos(angle * kDegToRad)), 1e-4f);
}

TEST(MathHelperThrowingAngle, OutOfReachGivesZeros) {
  struct Case { Vector3 start, end; float velocity; };
  const std::vector<Case> cases = {
      {{0, 0, 0}, {100, 0, 0}, 10},   // too far
      {{0, 0, 0}, {0, 50, 0}, 10},    // too high
      {{0, 0, 0}, {0, 0, 0}, 0},      // no speed, no distance
  };
  for (const Case& c : cases) {
    float angle = 5, time = 5;
    EXPECT_FALSE(MathHelper::GetThrowingAngle(c.start, c.end, c.velocity, 9.81f, angle, time));
    EXPECT_EQ(angle, 0.0f);
    EXPECT_EQ(time, 0.0f);
  }
}

TEST(MathHelperThrowingVelocity, InvertsTheAngle) {
  struct Case { Vector3 start, end; float angle; };
  const std::vector<Case> cases = {
      {{0, 0, 0}, {10, 0, 0}, 30}, {{0, 0, 0}, {10, 3, 5}, 40}, {{2, 5, 0}, {12, 0, 0}, 10},
  };
  for (const Case& c : cases) {
    float velocity = 0;
    ASSERT_TRUE(MathHelper::GetThrowingVelocity(c.start, c.end, c.angle, 9.81f, velocity));
    float angle = 0;
    ASSERT_TRUE(MathHelper::GetThrowingAngle(c.start, c.end, velocity, 9.81f, angle));
    EXPECT_NEAR(angle, c.angle, 0.05f);  // all of these are the flatter arc
  }
  float velocity = 0;
  // 45 degrees on level ground: v^2 = g d.
  ASSERT_TRUE(MathHelper::GetThrowingVelocity({0, 0, 0}, {0, 0, 9.81f}, 45, 9.81f, velocity));
  EXPECT_NEAR(velocity, 9.81f, 1e-3f);
}

TEST(MathHelperThrowingVelocity, TargetAboveTheLaunchLineIsUnreachable) {
  float velocity = 7;
  // tan(10 degrees) * 10 is about 1.76, below the target's height of 5.
  EXPECT_FALSE(MathHelper::GetThrowingVelocity({0, 0, 0}, {10, 5, 0}, 10, 9.81f, velocity));
  EXPECT_EQ(velocity, 0.0f);
  velocity = 7;
  EXPECT_FALSE(MathHelper::GetThrowingVelocity({0, 0, 0}, {0, 0, 0}, 30, 9.81f, velocity));
  EXPECT_EQ(velocity, 0.0f);
}

}  // namespace
}  // namespace Korvane

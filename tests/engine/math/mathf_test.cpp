/*
 * Pins the scalar helpers to exact or hand-computed values, mostly through tables of inputs and
 * results. The rows concentrate on places where plausible implementations differ: ties in
 * rounding, negative input to the wrapping functions, the half-turn in angles, empty ranges and
 * overshoot. SmoothDamp is the one helper here with state: the caller owns the velocity and passes
 * it back in on every step. It is therefore checked both one step at a time and over a long run.
 */
#include "engine/math/mathf.h"

#include <gtest/gtest.h>

#include <vector>

namespace engine {
namespace {

TEST(MathfConstants, DegreeFactorsAndEpsilon) {
  EXPECT_EQ(Mathf::Rad2Deg, 57.29578f);
  EXPECT_EQ(Mathf::Deg2Rad, 0.017453292f);
  // This is the smallest denormal, not the gap between 1 and the next float, so adding it to
  // ordinary numbers changes nothing.
  EXPECT_EQ(Mathf::Epsilon, std::numeric_limits<float>::denorm_min());
  EXPECT_GT(Mathf::Epsilon, 0.0f);
  EXPECT_EQ(Mathf::Epsilon / 2.0f, 0.0f);  // nothing smaller is representable
  // Compared as double because floats this small are whole multiples of Epsilon, too coarse to
  // check its digits.
  EXPECT_NEAR(static_cast<double>(Mathf::Epsilon), 1.4e-45, 0.01e-45);
  EXPECT_TRUE(std::isinf(Mathf::Infinity) && Mathf::Infinity > 0);
  EXPECT_TRUE(std::isinf(Mathf::NegativeInfinity) && Mathf::NegativeInfinity < 0);
}

// The rows fit |a - b| < max(1e-6 * max(|a|, |b|), 8 * Epsilon). Against zero the relative part
// all but vanishes and the floor decides: 7 * Epsilon passes, 8 * Epsilon does not.
TEST(MathfApproximately, RelativeToleranceWithDenormalFloor) {
  const float e = Mathf::Epsilon;
  struct Case { float a, b; bool equal; };
  const std::vector<Case> cases = {
      {1.0f, 1.0f, true},
      {1.0f, 1.0000001f, true},
      {1.0f, 1.00001f, false},
      {1e6f, 1e6f + 1.0f, true},    // 1 < 1e-6 * 1000001
      {1e6f, 1e6f + 2.0f, false},
      {-1e6f, -1e6f - 1.0f, true},
      {0.0f, 0.0f, true},
      {0.0f, 7.0f * e, true},       // below eight smallest floats
      {0.0f, 8.0f * e, false},      // the floor is strict
      {0.0f, -7.0f * e, true},
      {0.0f, 1e-40f, false},
      {1e-30f, 1.0000005e-30f, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Mathf::Approximately(c.a, c.b), c.equal) << c.a << " vs " << c.b;
    // Taking the larger magnitude, not that of the first argument, is what keeps the result the
    // same in both orders.
    EXPECT_EQ(Mathf::Approximately(c.b, c.a), c.equal) << "symmetric: " << c.b << " vs " << c.a;
  }
}

TEST(MathfRound, HalvesGoToEven) {
  // 0.49999997 and 4194304.5 catch rounding done as floor(x + 0.5): the first sum rounds up to 1,
  // the second gives 4194305. The result for -0.5 may be negative zero, which compares equal to 0.
  struct Case { float in, out; };
  const std::vector<Case> cases = {
      {0.5f, 0.0f},  {1.5f, 2.0f},   {2.5f, 2.0f},   {3.5f, 4.0f},   {-0.5f, 0.0f},
      {-1.5f, -2.0f}, {-2.5f, -2.0f}, {2.4f, 2.0f},  {2.6f, 3.0f},   {-2.6f, -3.0f},
      {4194304.5f, 4194304.0f}, {0.49999997f, 0.0f}, {7.0f, 7.0f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Mathf::Round(c.in), c.out) << c.in;
    EXPECT_EQ(Mathf::RoundToInt(c.in), static_cast<int>(c.out)) << c.in;
  }
}

TEST(MathfRound, FloorAndCeilToInt) {
  // A plain cast to int truncates toward zero and would give -1 here.
  EXPECT_EQ(Mathf::FloorToInt(-1.5f), -2);
  EXPECT_EQ(Mathf::CeilToInt(-1.5f), -1);
  EXPECT_EQ(Mathf::FloorToInt(1.999f), 1);
  EXPECT_EQ(Mathf::CeilToInt(1.001f), 2);
  EXPECT_EQ(Mathf::FloorToInt(3.0f), 3);
  EXPECT_EQ(Mathf::CeilToInt(3.0f), 3);
}

TEST(MathfSign, ZeroIsPositive) {
  EXPECT_EQ(Mathf::Sign(0.0f), 1.0f);
  // The sign bit of negative zero must be ignored, so the test has to be a comparison with zero.
  // There is no tolerance either: -1e-30 already counts as negative.
  EXPECT_EQ(Mathf::Sign(-0.0f), 1.0f);
  EXPECT_EQ(Mathf::Sign(3.0f), 1.0f);
  EXPECT_EQ(Mathf::Sign(-1e-30f), -1.0f);
}

TEST(MathfLerp, ClampsAndDegenerateInverse) {
  // Each row holds the clamped and the free result for the same t. For 0 to 10 at 1.5 these are 10
  // and 15.
  struct Case { float a, b, t, lerp, unclamped; };
  const std::vector<Case> cases = {
      {0, 10, 0.25f, 2.5f, 2.5f}, {0, 10, 1.5f, 10, 15}, {0, 10, -1, 0, -10},
      {10, 0, 0.25f, 7.5f, 7.5f}, {-4, 4, 2, 4, 12},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(Mathf::Lerp(c.a, c.b, c.t), c.lerp);
    EXPECT_FLOAT_EQ(Mathf::LerpUnclamped(c.a, c.b, c.t), c.unclamped);
  }
  // A reversed range still works: (2.5 - 10) / (0 - 10) = 0.75. With a equal to b the division
  // would be by zero, so the answer is 0 whatever the value.
  struct InverseCase { float a, b, value, t; };
  const std::vector<InverseCase> inverse = {
      {0, 10, 2.5f, 0.25f}, {0, 10, 15, 1}, {0, 10, -5, 0}, {10, 0, 2.5f, 0.75f},
      {5, 5, 7, 0},  {5, 5, 5, 0}, {5, 5, 3, 0},
  };
  for (const InverseCase& c : inverse) {
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(c.a, c.b, c.value), c.t) << c.a << " " << c.b << " " << c.value;
  }
}

TEST(MathfClamp, FloatAndInt) {
  EXPECT_EQ(Mathf::Clamp(5.0f, 0.0f, 3.0f), 3.0f);
  EXPECT_EQ(Mathf::Clamp(-5.0f, 0.0f, 3.0f), 0.0f);
  EXPECT_EQ(Mathf::Clamp(1.5f, 0.0f, 3.0f), 1.5f);
  EXPECT_EQ(Mathf::Clamp(7, 0, 3), 3);
  EXPECT_EQ(Mathf::Clamp(-7, 0, 3), 0);
  EXPECT_EQ(Mathf::Clamp01(1.2f), 1.0f);
  EXPECT_EQ(Mathf::Clamp01(-0.2f), 0.0f);
}

TEST(MathfWrapping, RepeatAndPingPong) {
  // Repeat subtracts floor(t / length) * length, so -0.5 with length 2 gives 1.5, not -0.5.
  // PingPong folds a period of twice the length: 6.5 wraps to 2.5 in 0..4 and comes back as 2 -
  // 0.5 = 1.5. At t = length Repeat is already 0 while PingPong is at its peak.
  struct Case { float t, length, repeat, pingPong; };
  const std::vector<Case> cases = {
      {0.5f, 2, 0.5f, 0.5f}, {5.5f, 2, 1.5f, 1.5f}, {-0.5f, 2, 1.5f, 0.5f},
      {4, 2, 0, 0},         {3, 2, 1, 1},          {2, 2, 0, 2},
      {-1, 2, 1, 1},        {725, 360, 5, 5},      {6.5f, 2, 0.5f, 1.5f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(Mathf::Repeat(c.t, c.length), c.repeat, 1e-5f) << c.t;
    EXPECT_NEAR(Mathf::PingPong(c.t, c.length), c.pingPong, 1e-5f) << c.t;
  }
}

TEST(MathfAngles, DeltaAngleAndLerpAngle) {
  // Results lie above -180 and up to 180, so a half turn is positive in either direction. From 0
  // to 190 the difference 190 exceeds 180 and becomes -170.
  struct Delta { float current, target, delta; };
  const std::vector<Delta> deltas = {
      {10, 350, -20}, {350, 10, 20}, {0, 180, 180}, {0, -180, 180}, {0, 190, -170},
      {0, 540, 180},  {720, 30, 30}, {-90, 90, 180}, {45, 45, 0},
  };
  for (const Delta& d : deltas) {
    EXPECT_NEAR(Mathf::DeltaAngle(d.current, d.target), d.delta, 1e-4f) << d.current << " -> " << d.target;
  }
  // The result is a plus the clamped share of the short difference and is not wrapped afterwards:
  // 350 + 20 * 0.5 = 360, and 0 - 90 * 0.5 = -45.
  struct LerpCase { float a, b, t, out; };
  const std::vector<LerpCase> lerps = {
      {350, 10, 0.5f, 360}, {10, 350, 0.5f, 0}, {0, 90, 2, 90}, {0, 90, -1, 0}, {0, 270, 0.5f, -45},
  };
  for (const LerpCase& l : lerps) {
    EXPECT_NEAR(Mathf::LerpAngle(l.a, l.b, l.t), l.out, 1e-4f) << l.a << " -> " << l.b;
  }
}

TEST(MathfMoveTowards, StepsWithoutPassing) {
  // A negative maxDelta moves away from the target. A target within reach is returned itself, so
  // no rounding error remains.
  struct Case { float current, target, maxDelta, out; };
  const std::vector<Case> cases = {
      {0, 10, 3, 3}, {0, 10, 20, 10}, {10, 0, 3, 7}, {5, 5, 1, 5}, {0, 10, -3, -3}, {0, 10, 10, 10},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(c.current, c.target, c.maxDelta), c.out);
  }
  // With 20 degrees to go, a step of 30 returns the target as given, 10 and not 370; a partial
  // step takes the short way, 350 to 355.
  const std::vector<Case> angles = {
      {350, 10, 5, 355}, {350, 10, 30, 10}, {10, 350, 5, 5}, {0, 180, 90, 90}, {90, 90, 5, 90},
  };
  for (const Case& c : angles) {
    EXPECT_NEAR(Mathf::MoveTowardsAngle(c.current, c.target, c.maxDelta), c.out, 1e-4f)
        << c.current << " -> " << c.target;
  }
}

TEST(MathfSmoothStep, HermiteAndClamped) {
  EXPECT_FLOAT_EQ(Mathf::SmoothStep(0, 10, 0.5f), 5.0f);
  // t * t * (3 - 2t) at 0.25 is 0.0625 * 2.5 = 0.15625, scaled by 10.
  EXPECT_FLOAT_EQ(Mathf::SmoothStep(0, 10, 0.25f), 1.5625f);
  EXPECT_FLOAT_EQ(Mathf::SmoothStep(0, 10, 2.0f), 10.0f);
  EXPECT_FLOAT_EQ(Mathf::SmoothStep(0, 10, -1.0f), 0.0f);
}

TEST(MathfSmoothDamp, MatchesHandComputedSteps) {
  // omega = 2, x = 0.2, k = 1 / 1.22108 for smoothTime 1 and dt 0.1.
  struct Case { float current, target, velocity, smoothTime, maxSpeed, dt, out, newVelocity; };
  // First row: the offset from the target is -10 and the step term (0 + 2 * -10) * 0.1 = -2, so
  // the position is 10 - 12k = 0.1726 and the velocity (0 - 2 * -2)k = 3.2758. The second row
  // feeds these results back in. In the first snapping row the formula alone would land near
  // 14.08, past the target 10.
  const std::vector<Case> cases = {
      {0, 10, 0, 1, Mathf::Infinity, 0.1f, 0.17263406f, 3.2757886f},
      {0.17263406f, 10, 3.2757886f, 1, Mathf::Infinity, 0.1f, 0.61055765f, 5.3653956f},
      // The speed limit treats the target as only maxSpeed * smoothTime = 1 away.
      {0, 10, 0, 1, 1, 0.1f, 0.017263406f, 0.32757886f},
      // A velocity away from the target is not an overshoot.
      {2, -3, 1, 0.5f, Mathf::Infinity, 0.02f, 2.0037282f, -0.62777402f},
      // Passing the target snaps onto it and stops.
      {9.99f, 10, 50, 1, Mathf::Infinity, 0.1f, 10, 0},
      {-9.99f, -10, -50, 1, Mathf::Infinity, 0.1f, -10, 0},
      // No time passes: nothing moves, the velocity is kept.
      {0, 10, 3, 1, Mathf::Infinity, 0, 0, 3},
  };
  for (const Case& c : cases) {
    // SmoothDamp updates the velocity through a reference, so each row works on its own copy.
    float velocity = c.velocity;
    const float out = Mathf::SmoothDamp(c.current, c.target, velocity, c.smoothTime, c.maxSpeed, c.dt);
    EXPECT_NEAR(out, c.out, 1e-5f) << c.current << " -> " << c.target;
    EXPECT_NEAR(velocity, c.newVelocity, 1e-5f) << c.current << " -> " << c.target;
  }
}

TEST(MathfSmoothDamp, ApproachesMonotonicallyAndArrives) {
  // Both values carry over from frame to frame; resetting the velocity would restart the motion
  // each time. 600 frames are 10 seconds, over 30 smooth times.
  float current = 0, velocity = 0;
  for (int frame = 0; frame < 600; ++frame) {
    const float next = Mathf::SmoothDamp(current, 5, velocity, 0.3f, Mathf::Infinity, 1.0f / 60);
    ASSERT_GE(next, current) << "frame " << frame;
    ASSERT_LE(next, 5.0f) << "frame " << frame;
    current = next;
  }
  EXPECT_NEAR(current, 5.0f, 1e-4f);
}

TEST(MathfSmoothDamp, AngleTakesTheShortWay) {
  float velocity = 0;
  const float out = Mathf::SmoothDampAngle(350, 10, velocity, 1, Mathf::Infinity, 0.1f);
  // Same as damping from 350 towards 370.
  float reference = 0;
  // The reference gets its own velocity because the first call has already changed the other one.
  // The result is about 350.35.
  EXPECT_FLOAT_EQ(out, Mathf::SmoothDamp(350, 370, reference, 1, Mathf::Infinity, 0.1f));
  EXPECT_GT(out, 350.0f);
  EXPECT_GT(velocity, 0.0f);
}

}  // namespace
}  // namespace engine

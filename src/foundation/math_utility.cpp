/*
 * Converts vectors to polar, cylindrical or spherical form and back, and blends or steps
 * directions there, so that length and heading change separately instead of along a straight line.
 * Each direction function converts both ends, works on the single components and converts the
 * result back. Angles are in degrees and may leave -180..180 on the way, which the sines and
 * cosines of the return conversion absorb. Apart from these stand the angle clamp and a
 * table-corrected fast exponential.
 */
#include "foundation/math_utility.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/math/mathf.h"

namespace Utilities {

using engine::Mathf;
using engine::Vector3;

namespace {

// A difference between two angles brought into -180..180.
float ShorterWay(float from, float to) { return Mathf::DeltaAngle(from, to); }

// Steps from current towards target by at most maxDelta, the shorter way round.
float StepAngleShorterWay(float current, float target, float maxDelta) {
  const float difference = ShorterWay(current, target);
  // Returning the target itself ends the motion exactly on it, with no overshoot.
  if (std::fabs(difference) <= maxDelta) return target;
  // The sum is not wrapped: from 350 towards 10 with a step of 15 the difference is 20 and the
  // result is 365.
  return current + Mathf::Sign(difference) * maxDelta;
}

// Steps linearly towards a target first moved by a whole turn so that the step goes the
// requested way: down when rotateClockwisely, up otherwise.
float StepAngleOneWay(float current, float target, float maxDelta, bool rotateClockwisely) {
  // This must come before the whole-turn shift. A target a rounding error to the wrong side would
  // otherwise be moved by 360 and send the direction once round.
  if (Mathf::Approximately(current, target)) return target;
  if (rotateClockwisely && current < target) {
    // From 10 to 350 clockwise, the target becomes -10, and a step of 5 gives 5. One turn is
    // enough because the callers pass atan2 angles, which lie within -180..180.
    target -= 360.0f;
  } else if (!rotateClockwisely && current > target) {
    target += 360.0f;
  }
  return Mathf::MoveTowards(current, target, maxDelta);
}

// theta is measured from the +y axis, 0 straight up and 180 straight down; phi runs around y, from
// +x towards +z.
struct Spherical {
  float r, theta, phi;
};

Spherical ToSpherical(Vector3 v) {
  Spherical s{};
  MathUtility::CartesianToSpherical(v.x, v.y, v.z, s.r, s.theta, s.phi);
  return s;
}

Vector3 FromSpherical(const Spherical& s) {
  Vector3 v{};
  MathUtility::SphericalToCartesian(s.r, s.theta, s.phi, v.x, v.y, v.z);
  return v;
}

// r and angle describe the ground-plane part, with the angle running from +x towards +z; y is the
// height, carried through unchanged.
struct Cylindrical {
  float r, angle, y;
};

Cylindrical ToCylindrical(Vector3 v) {
  Cylindrical c{0.0f, 0.0f, v.y};
  MathUtility::CartesianToPolar(v.x, v.z, c.r, c.angle);
  return c;
}

Vector3 FromCylindrical(const Cylindrical& c) {
  Vector3 v{0.0f, c.y, 0.0f};
  MathUtility::PolarToCartesian(c.r, c.angle, v.x, v.z);
  return v;
}

}  // namespace

// FastExp writes x * 2^20 / ln 2 straight into the high word of a double, which makes the
// mantissa a straight line between powers of two. Each factor here is the ratio of the true
// power of two to that line at the middle of its bucket, 2^(f + c) / (1 + f) with
// f = (i + 0.5) / 256 and c = 60800 / 2^20 from the bias, trimmed by under 2e-6 to agree
// with the reference factors the game was tuned with at rows 0, 1, 64, 100, 128, 192, 200
// and 255 (the trim is interpolated linearly between those rows).
const std::array<double, 256> MathUtility::ExpAdjustment = {
    1.040389835, 1.039159306, 1.037945890, 1.036749405, 1.035569678, 1.034406536,
    1.033259811, 1.032129336, 1.031014947, 1.029916483, 1.028833785, 1.027766695,
    1.026715061, 1.025678730, 1.024657553, 1.023651383, 1.022660074, 1.021683485,
    1.020721473, 1.019773901, 1.018840633, 1.017921532, 1.017016468, 1.016125310,
    1.015247928, 1.014384196, 1.013533989, 1.012697185, 1.011873661, 1.011063298,
    1.010265979, 1.009481587, 1.008710007, 1.007951128, 1.007204837, 1.006471025,
    1.005749583, 1.005040406, 1.004343389, 1.003658426, 1.002985418, 1.002324262,
    1.001674859, 1.001037112, 1.000410923, 0.999796199, 0.999192844, 0.998600766,
    0.998019873, 0.997450076, 0.996891286, 0.996343415, 0.995806376, 0.995280084,
    0.994764456, 0.994259407, 0.993764856, 0.993280723, 0.992806927, 0.992343389,
    0.991890033, 0.991446782, 0.991013559, 0.990590291, 0.990176903, 0.989773326,
    0.989379485, 0.988995310, 0.988620731, 0.988255679, 0.987900086, 0.987553885,
    0.987217010, 0.986889394, 0.986570975, 0.986261687, 0.985961468, 0.985670257,
    0.985387990, 0.985114609, 0.984850054, 0.984594265, 0.984347184, 0.984108753,
    0.983878917, 0.983657618, 0.983444802, 0.983240414, 0.983044399, 0.982856706,
    0.982677280, 0.982506070, 0.982343026, 0.982188095, 0.982041228, 0.981902376,
    0.981771490, 0.981648521, 0.981533422, 0.981426147, 0.981326648, 0.981234877,
    0.981150792, 0.981074348, 0.981005500, 0.980944205, 0.980890420, 0.980844102,
    0.980805209, 0.980773699, 0.980749532, 0.980732667, 0.980723064, 0.980720683,
    0.980725486, 0.980737433, 0.980756486, 0.980782608, 0.980815762, 0.980855910,
    0.980903017, 0.980957046, 0.981017963, 0.981085731, 0.981160316, 0.981241685,
    0.981329803, 0.981424637, 0.981526154, 0.981634325, 0.981749115, 0.981870490,
    0.981998421, 0.982132875, 0.982273822, 0.982421232, 0.982575075, 0.982735321,
    0.982901941, 0.983074906, 0.983254187, 0.983439757, 0.983631587, 0.983829649,
    0.984033917, 0.984244364, 0.984460962, 0.984683687, 0.984912511, 0.985147409,
    0.985388356, 0.985635327, 0.985888296, 0.986147240, 0.986412135, 0.986682956,
    0.986959680, 0.987242283, 0.987530744, 0.987825037, 0.988125143, 0.988431037,
    0.988742698, 0.989060105, 0.989383236, 0.989712070, 0.990046585, 0.990386762,
    0.990732580, 0.991084018, 0.991441057, 0.991803678, 0.992171859, 0.992545583,
    0.992924831, 0.993309583, 0.993699821, 0.994095526, 0.994496682, 0.994903269,
    0.995315270, 0.995732668, 0.996155446, 0.996583585, 0.997017071, 0.997455885,
    0.997900012, 0.998349436, 0.998804140, 0.999264108, 0.999729326, 1.000199777,
    1.000675446, 1.001156319, 1.001642381, 1.002133617, 1.002630011, 1.003131551,
    1.003638222, 1.004150010, 1.004666901, 1.005188880, 1.005715935, 1.006248054,
    1.006785222, 1.007327427, 1.007874656, 1.008426897, 1.008984137, 1.009546364,
    1.010113566, 1.010685731, 1.011262847, 1.011844902, 1.012431886, 1.013023786,
    1.013620591, 1.014222291, 1.014828875, 1.015440331, 1.016056650, 1.016677821,
    1.017303833, 1.017934676, 1.018570340, 1.019210816, 1.019856094, 1.020506164,
    1.021161016, 1.021820641, 1.022485031, 1.023154175, 1.023828065, 1.024506693,
    1.025190048, 1.025878124, 1.026570911, 1.027268401, 1.027970585, 1.028677457,
    1.029389007, 1.030105228, 1.030826112, 1.031551652, 1.032281840, 1.033016669,
    1.033756131, 1.034500219, 1.035248926, 1.036002246, 1.036760171, 1.037522695,
    1.038289811, 1.039061513, 1.039837794, 1.040618648,
};

// Reduces the angle to at most one turn and then clamps it, without mapping it to -180..180: 350
// with limits -30 and 30 gives 30, not the -10 that points the same way.
float MathUtility::ClampAngle(float angle, float min, float max) {
  // Whole turns off until the angle lies in -360..360; fmod instead of repeated subtraction
  // so that huge values cannot loop for ever.
  if (angle > 360.0f) {
    angle = std::fmod(angle, 360.0f);
    // Whole multiples of a turn end at 360 rather than 0, just as an input of 360 stays 360. So
    // 720 with limits 0 and 90 gives 90.
    if (angle == 0.0f) angle = 360.0f;
  } else if (angle < -360.0f) {
    angle = std::fmod(angle, 360.0f);
    if (angle == 0.0f) angle = -360.0f;
  }
  return Mathf::Clamp(angle, min, max);
}

Vector3 MathUtility::XZVector(Vector3 vector, bool normalized) {
  // The height goes before normalizing, so the unit length is measured in the ground plane alone.
  const Vector3 flat{vector.x, 0.0f, vector.z};
  return normalized ? flat.normalized() : flat;
}

Vector3 MathUtility::YVector(Vector3 vector) { return {0.0f, vector.y, 0.0f}; }

void MathUtility::CartesianToPolar(float x, float z, float& r, float& theta) {
  r = std::sqrt(x * x + z * z);
  // atan2 covers all four quadrants and needs no special case for x = 0, which a plain z / x
  // would.
  theta = std::atan2(z, x) * Mathf::Rad2Deg;
}

void MathUtility::PolarToCartesian(float r, float theta, float& x, float& z) {
  x = r * std::cos(theta * Mathf::Deg2Rad);
  z = r * std::sin(theta * Mathf::Deg2Rad);
}

void MathUtility::CartesianToSpherical(float x, float y, float z, float& r, float& theta,
                                       float& phi) {
  r = std::sqrt(x * x + y * y + z * z);
  // atan2 avoids the division by r that an arccosine would need, so a zero vector causes no 0/0.
  // The root is never negative, which keeps theta within 0..180.
  theta = std::atan2(std::sqrt(x * x + z * z), y) * Mathf::Rad2Deg;
  // On the y axis x and z are both 0 and the heading is lost: (0, 1, 0) gives phi 0, so a blend
  // that starts there sets out from heading 0.
  phi = std::atan2(z, x) * Mathf::Rad2Deg;
}

void MathUtility::SphericalToCartesian(float r, float theta, float phi, float& x, float& y,
                                       float& z) {
  // sinTheta * r is the length of the ground-plane part, which phi then splits between x and z.
  // For r = 2, theta = 90 and phi = 0 the result is (2, 0, 0) up to rounding.
  const float sinTheta = std::sin(theta * Mathf::Deg2Rad);
  x = sinTheta * r * std::cos(phi * Mathf::Deg2Rad);
  y = std::cos(theta * Mathf::Deg2Rad) * r;
  z = sinTheta * r * std::sin(phi * Mathf::Deg2Rad);
}

// Here rotateClockwisely makes the angle rise, while in StepAngleOneWay it makes the angle fall.
// From 350 to 10 with the flag set, b becomes 370 and t = 0.5 gives 360; the result is not
// wrapped. The single shift assumes that a and b are less than a turn apart.
float MathUtility::LerpAngle(float a, float b, float t, bool rotateClockwisely) {
  if (rotateClockwisely && b < a) {
    b += 360.0f;
  } else if (!rotateClockwisely && b > a) {
    b -= 360.0f;
  }
  return Mathf::Lerp(a, b, t);
}

Vector3 MathUtility::DirectionLerpInSpericalCooridnate(Vector3 a, Vector3 b, float t) {
  // The angle terms below multiply by t directly, so a t outside 0..1 would carry them past the
  // ends.
  t = Mathf::Clamp01(t);
  const Spherical from = ToSpherical(a);
  const Spherical to = ToSpherical(b);
  // Halfway from (1, 0, 0) to (0, 0, 1), phi is 45 and r stays 1, giving about (0.71, 0, 0.71). A
  // straight blend would shrink the length to about 0.71.
  return FromSpherical({Mathf::Lerp(from.r, to.r, t),
                        from.theta + ShorterWay(from.theta, to.theta) * t,
                        from.phi + ShorterWay(from.phi, to.phi) * t});
}

Vector3 MathUtility::DirectionLerpInCylindricalCooridnate(Vector3 a, Vector3 b, float t) {
  t = Mathf::Clamp01(t);
  const Cylindrical from = ToCylindrical(a);
  const Cylindrical to = ToCylindrical(b);
  // Height and ground radius blend independently: halfway from (1, 0, 0) to (0, 2, 1) the radius
  // is 1, the angle 45 and the height 1.
  return FromCylindrical({Mathf::Lerp(from.r, to.r, t),
                          from.angle + ShorterWay(from.angle, to.angle) * t,
                          Mathf::Lerp(from.y, to.y, t)});
}

Vector3 MathUtility::DirectionMoveTowardsInSpericalCooridnate(Vector3 a, Vector3 b,
                                                              float maxMangitdeDelta,
                                                              float maxDeltaAngle,
                                                              bool rotateClockwisely) {
  const Spherical from = ToSpherical(a);
  const Spherical to = ToSpherical(b);
  // The flag steers only phi; theta has a range of 0..180 and takes the direct way. maxDeltaAngle
  // limits each angle by itself, so a step that changes both can turn the vector by more than
  // that.
  return FromSpherical({Mathf::MoveTowards(from.r, to.r, maxMangitdeDelta),
                        StepAngleShorterWay(from.theta, to.theta, maxDeltaAngle),
                        StepAngleOneWay(from.phi, to.phi, maxDeltaAngle, rotateClockwisely)});
}

Vector3 MathUtility::DirectionMoveTowardsInCylindricalCooridnate(Vector3 a, Vector3 b,
                                                                 float maxRDelta, float maxYDelta,
                                                                 float maxDeltaAngle) {
  const Cylindrical from = ToCylindrical(a);
  const Cylindrical to = ToCylindrical(b);
  // Nearly equal angles snap to the target even when maxDeltaAngle is 0.
  const float angle = Mathf::Approximately(from.angle, to.angle)
                          ? to.angle
                          : StepAngleShorterWay(from.angle, to.angle, maxDeltaAngle);
  return FromCylindrical({Mathf::MoveTowards(from.r, to.r, maxRDelta), angle,
                          Mathf::MoveTowards(from.y, to.y, maxYDelta)});
}

Vector3 MathUtility::DirectionMoveTowardsInCylindricalCooridnate(Vector3 a, Vector3 b,
                                                                 float maxRDelta, float maxYDelta,
                                                                 float maxDeltaAngle,
                                                                 bool rotateClockwisely) {
  const Cylindrical from = ToCylindrical(a);
  const Cylindrical to = ToCylindrical(b);
  // Unlike the overload without the flag, this one may take the long way round: from angle 0 to 90
  // clockwise with a step of 10, the target becomes -270 and the result is -10.
  return FromCylindrical({Mathf::MoveTowards(from.r, to.r, maxRDelta),
                          StepAngleOneWay(from.angle, to.angle, maxDeltaAngle, rotateClockwisely),
                          Mathf::MoveTowards(from.y, to.y, maxYDelta)});
}

// Builds the bits of a double whose exponent and mantissa approximate the result, then scales it
// by the factor for its mantissa bucket. The result is approximate even at 0: x = 0 gives about
// 0.97101 before the correction and about 1.0002 after it.
double MathUtility::FastExp(float x) {
  // Formed in single precision, whose rounding the bucket boundaries assume.
  const float high = x * 1512775.0f + 1072632448.0f;
  // Outside the range of finite doubles the bit trick would build a negative number or a NaN,
  // and the integer conversion itself could overflow.
  if (!(high > 0.0f)) return std::isnan(x) ? std::numeric_limits<double>::quiet_NaN() : 0.0;
  // An exponent field of 2047 is reserved for infinity and NaN. x reaches it at about 709.8; at
  // the other end, the result drops to 0 below about -709.
  if (high >= 2047.0f * 1048576.0f) return std::numeric_limits<double>::infinity();
  const auto n = static_cast<int64_t>(high);
  // The shift fills the high word, which holds the sign, 11 exponent bits and the top 20 mantissa
  // bits; the low word stays 0.
  const double y = std::bit_cast<double>(static_cast<uint64_t>(n) << 32);
  // Dropping 12 of those 20 mantissa bits leaves the top 8, which number the 256 buckets. The mask
  // removes the exponent, so one table serves every power of two; x = 0 falls into bucket 241.
  return y * ExpAdjustment[static_cast<size_t>((n >> 12) & 0xFF)];
}

}  // namespace Utilities

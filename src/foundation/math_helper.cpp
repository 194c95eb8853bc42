/*
 * Solves projectile motion in the vertical plane through the two points, reduced to a horizontal
 * distance d and a height difference h. One solver finds the flight time first and takes the
 * launch angle from it; the other turns a given angle into a speed. Outputs are zeroed before the
 * first test, so a false return leaves no stale values.
 */
#include "foundation/math_helper.h"

#include <cmath>

#include "engine/math/mathf.h"

namespace Korvane {

using engine::Mathf;
using engine::Vector3;

namespace {

float HorizontalDistance(Vector3 a, Vector3 b) {
  const float dx = b.x - a.x;
  const float dz = b.z - a.z;
  return std::sqrt(dx * dx + dz * dz);
}

}  // namespace

bool MathHelper::GetThrowingAngle(Vector3 startPoint, Vector3 endPoint, float velocity,
                                  float gravity, float& angle, float& time) {
  angle = 0.0f;
  time = 0.0f;
  const float d = HorizontalDistance(startPoint, endPoint);
  const float h = endPoint.y - startPoint.y;
  const float v2 = velocity * velocity;
  const float g2 = gravity * gravity;

  // The flight time T solves (g^2/4) T^4 - (v^2 - h g) T^2 + (h^2 + d^2) = 0.
  const float disc = (h * gravity - v2) * (h * gravity - v2) - g2 * (h * h + d * d);
  // Zero is refused as well: at the exact limit of reach, where both arcs merge, the result is
  // false.
  if (disc <= 0.0f) return false;
  // With v = 10, gravity = 10, d = 6 and h = 0, disc is 6400, s is 80 and w is 100. T squared is
  // then 0.4, T about 0.63, and the angle about 18.4 degrees.
  const float s = std::sqrt(disc);
  const float w = v2 - h * gravity;
  float tSquared;
  if (w - s > 0.0f) {
    tSquared = 2.0f * (w - s) / g2;  // the shorter, flatter flight
  } else if (w + s > 0.0f) {
    // Reached when the shorter root vanishes, as for identical points: v = 10 and gravity = 10
    // then give 2 s straight up and back at 90 degrees.
    tSquared = 2.0f * (w + s) / g2;
  } else {
    return false;
  }
  const float t = std::sqrt(tSquared);
  angle = std::atan2(h / t + gravity * t / 2.0f, d / t) * Mathf::Rad2Deg;
  time = t;
  return true;
}

bool MathHelper::GetThrowingAngle(Vector3 startPoint, Vector3 endPoint, float velocity,
                                  float gravity, float& angle) {
  float time = 0.0f;
  return GetThrowingAngle(startPoint, endPoint, velocity, gravity, angle, time);
}

bool MathHelper::GetThrowingVelocity(Vector3 startPoint, Vector3 endPoint, float angle,
                                     float gravity, float& throwingVelocity) {
  throwingVelocity = 0.0f;
  const float d = HorizontalDistance(startPoint, endPoint);
  const float h = endPoint.y - startPoint.y;
  const float radians = angle * Mathf::Deg2Rad;
  // k is the square of the horizontal speed. With d = 10, h = 0, 45 degrees and gravity = 10 it is
  // 50, which gives a launch speed of 10. Identical points give 0/0, a NaN that fails the >= test
  // below.
  const float k = d * (d * gravity) / (-2.0f * (h - d * std::tan(radians)));
  // A target on (or above) the launch line, or no distance at all, has no finite speed.
  if (!(k >= 0.0f) || std::isinf(k)) return false;
  throwingVelocity = std::sqrt(k) / std::cos(radians);
  return true;
}

}  // namespace Korvane

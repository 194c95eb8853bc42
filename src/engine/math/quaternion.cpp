#include "engine/math/quaternion.h"

#include <cmath>
#include <numbers>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>

#include "engine/math/mathf.h"

namespace engine {
namespace {

glm::quat ToGlm(Quaternion q) { return glm::quat(q.w, q.x, q.y, q.z); }
Quaternion FromGlm(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
glm::vec3 ToGlm(Vector3 v) { return {v.x, v.y, v.z}; }

// Degrees into [0, 360); the correction catches values that round up to 360 itself.
float WrapDegrees(double degrees) {
  float wrapped = static_cast<float>(std::fmod(degrees, 360.0));
  if (wrapped < 0.0f) wrapped += 360.0f;
  if (wrapped >= 360.0f) wrapped -= 360.0f;
  return wrapped == 0.0f ? 0.0f : wrapped;  // no -0
}

}  // namespace

Quaternion Quaternion::normalized() const {
  const float length = std::sqrt(Dot(*this, *this));
  if (length < Mathf::Epsilon) return identity;
  return {x / length, y / length, z / length, w / length};
}

Quaternion Quaternion::AngleAxis(float angle, Vector3 axis) {
  const float length = axis.magnitude();
  if (length < Mathf::Epsilon) return identity;
  const float half = angle * Mathf::Deg2Rad * 0.5f;
  const float s = std::sin(half) / length;
  return {axis.x * s, axis.y * s, axis.z * s, std::cos(half)};
}

Quaternion Quaternion::Euler(float x, float y, float z) {
  return AngleAxis(y, Vector3::up) * AngleAxis(x, Vector3::right) * AngleAxis(z, Vector3::forward);
}

Vector3 Quaternion::eulerAngles() const {
  // Read the angles off the rotation matrix of q = qy * qx * qz, in double so that the
  // round trip through Euler stays tight.
  const Quaternion n = normalized();
  const double qx = n.x, qy = n.y, qz = n.z, qw = n.w;
  const double sinX = Mathf::Clamp(static_cast<float>(2.0 * (qw * qx - qy * qz)), -1.0f, 1.0f);
  double ex, ey, ez;
  if (std::fabs(sinX) > 0.999999) {
    // Looking straight up or down: yaw and roll turn about the same axis, so keep roll 0.
    ex = std::copysign(std::numbers::pi / 2.0, sinX);
    ey = std::atan2(-2.0 * (qx * qz - qw * qy), 1.0 - 2.0 * (qy * qy + qz * qz));
    ez = 0.0;
  } else {
    ex = std::asin(sinX);
    ey = std::atan2(2.0 * (qx * qz + qw * qy), 1.0 - 2.0 * (qx * qx + qy * qy));
    ez = std::atan2(2.0 * (qx * qy + qw * qz), 1.0 - 2.0 * (qx * qx + qz * qz));
  }
  constexpr double toDegrees = 180.0 / std::numbers::pi;
  return {WrapDegrees(ex * toDegrees), WrapDegrees(ey * toDegrees), WrapDegrees(ez * toDegrees)};
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
  const float lengthFrom = from.magnitude();
  const float lengthTo = to.magnitude();
  if (lengthFrom < Mathf::Epsilon || lengthTo < Mathf::Epsilon) return identity;
  const Vector3 a = from / lengthFrom;
  const Vector3 b = to / lengthTo;
  const float cosine = Vector3::Dot(a, b);
  if (cosine < -0.999999f) {
    // Opposite directions: half a turn about any axis perpendicular to them.
    Vector3 axis = Vector3::Cross(Vector3::right, a);
    if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::up, a);
    return AngleAxis(180.0f, axis);
  }
  const Vector3 c = Vector3::Cross(a, b);
  return Quaternion{c.x, c.y, c.z, 1.0f + cosine}.normalized();
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 upwards) {
  const float length = forward.magnitude();
  if (length < 1e-20f) return identity;
  const Vector3 f = forward / length;
  Vector3 r = Vector3::Cross(upwards, f);
  // No usable up (zero, or along forward): the shortest turn of +Z onto forward.
  if (r.sqrMagnitude() < 1e-12f) return FromToRotation(Vector3::forward, f);
  r = r / r.magnitude();
  const Vector3 u = Vector3::Cross(f, r);
  // Columns are where +X, +Y and +Z end up.
  return FromGlm(glm::quat_cast(glm::mat3(ToGlm(r), ToGlm(u), ToGlm(f)))).normalized();
}

Quaternion Quaternion::Inverse(Quaternion q) {
  const float sqrLength = Dot(q, q);
  if (sqrLength < Mathf::Epsilon) return {-q.x, -q.y, -q.z, q.w};
  return {-q.x / sqrLength, -q.y / sqrLength, -q.z / sqrLength, q.w / sqrLength};
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
  const float cosine = Mathf::Min(std::fabs(Dot(a, b)), 1.0f);
  return cosine > 0.999999f ? 0.0f : std::acos(cosine) * 2.0f * Mathf::Rad2Deg;
}

Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t) {
  return FromGlm(glm::slerp(ToGlm(a), ToGlm(b), t)).normalized();
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
  return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) {
  t = Mathf::Clamp01(t);
  if (Dot(a, b) < 0.0f) b = {-b.x, -b.y, -b.z, -b.w};  // the shorter way round
  return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                    a.w + (b.w - a.w) * t}
      .normalized();
}

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta) {
  const float angle = Angle(from, to);
  if (angle == 0.0f) return to;
  return SlerpUnclamped(from, to, Mathf::Min(1.0f, maxDegreesDelta / angle));
}

}  // namespace engine

/*
 * Implements the Vector3 operations that step, turn, project and smooth. Slerp treats direction
 * and length separately, and RotateTowards reuses it by turning an angular limit into a fraction
 * of the arc. When a vector is too short to have a direction, both fall back to straight-line
 * movement. SmoothDamp keeps its state in the caller's velocity, which must be carried from one
 * step to the next.
 */
#include "engine/math/vector3.h"

#include "engine/math/mathf.h"

namespace engine {

Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta) {
  const Vector3 toTarget = target - current;
  const float sqrDistance = toTarget.sqrMagnitude();
  // Also prevents a zero division below. A negative delta fails the sign test and moves away from
  // target.
  if (sqrDistance == 0.0f ||
      (maxDistanceDelta >= 0.0f && sqrDistance <= maxDistanceDelta * maxDistanceDelta)) {
    return target;
  }
  return current + toTarget / std::sqrt(sqrDistance) * maxDistanceDelta;
}

float Vector3::Angle(Vector3 from, Vector3 to) {
  const float denominator = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
  if (denominator < 1e-15f) return 0.0f;
  // Rounding can push the quotient just past 1, where acos returns NaN.
  const float cosine = Mathf::Clamp(Dot(from, to) / denominator, -1.0f, 1.0f);
  return Mathf::Min(std::acos(cosine) * Mathf::Rad2Deg, 180.0f);
}

float Vector3::SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
  // The axis affects just the sign; the angle is not measured around it.
  return Angle(from, to) * Mathf::Sign(Dot(axis, Cross(from, to)));
}

Vector3 Vector3::Slerp(Vector3 a, Vector3 b, float t) {
  t = Mathf::Clamp01(t);
  const float lengthA = a.magnitude();
  const float lengthB = b.magnitude();
  // Without two directions there is no arc to follow.
  if (lengthA < 1e-6f || lengthB < 1e-6f) return LerpUnclamped(a, b, t);

  // Halfway from (2, 0, 0) to (0, 4, 0), length is 3 and the angle 45 degrees, giving about (2.12,
  // 2.12, 0).
  const float length = lengthA + (lengthB - lengthA) * t;
  const Vector3 dirA = a / lengthA;
  const Vector3 dirB = b / lengthB;
  const float cosine = Mathf::Clamp(Dot(dirA, dirB), -1.0f, 1.0f);
  // Nearly equal directions leave almost nothing to build a perpendicular from, and a straight
  // blend is indistinguishable from the arc.
  if (cosine > 0.9999995f) return LerpUnclamped(dirA, dirB, t).normalized() * length;

  // The unit vector in the plane of the arc, perpendicular to dirA. Opposite directions span
  // no plane, so any perpendicular will do.
  Vector3 perpendicular;
  if (cosine < -0.9999995f) {
    perpendicular = Cross(dirA, up);
    // The first cross product vanishes when dirA lies along up; right is then perpendicular to it.
    if (perpendicular.sqrMagnitude() < 1e-6f) perpendicular = Cross(dirA, right);
    perpendicular = perpendicular.normalized();
  } else {
    // Subtracting the part of dirB along dirA leaves the part at right angles to it.
    perpendicular = (dirB - dirA * cosine).normalized();
  }
  const float angle = std::acos(cosine) * t;
  return (dirA * std::cos(angle) + perpendicular * std::sin(angle)) * length;
}

Vector3 Vector3::RotateTowards(Vector3 current, Vector3 target, float maxRadiansDelta, float maxMagnitudeDelta) {
  const float lengthA = current.magnitude();
  const float lengthB = target.magnitude();
  if (lengthA < 1e-6f || lengthB < 1e-6f) return MoveTowards(current, target, maxMagnitudeDelta);
  const float length = Mathf::MoveTowards(lengthA, lengthB, maxMagnitudeDelta);
  const Vector3 dirA = current / lengthA;
  const float angle = std::acos(Mathf::Clamp(Dot(dirA, target / lengthB), -1.0f, 1.0f));
  // Already aligned, so just the length changes; this also keeps a zero angle out of the division
  // below.
  if (angle < 1e-6f) return target / lengthB * length;
  // The step along the arc is Slerp's over unit vectors.
  const float t = angle <= maxRadiansDelta ? 1.0f : Mathf::Max(0.0f, maxRadiansDelta) / angle;
  // With 90 degrees to turn and a limit of 45, t is 0.5. Normalising removes rounding drift before
  // the separately stepped length is applied.
  return Slerp(dirA, target / lengthB, t).normalized() * length;
}

Vector3 Vector3::Project(Vector3 vector, Vector3 onNormal) {
  const float sqrLength = onNormal.sqrMagnitude();
  // A near-zero normal has no direction to project on; ProjectOnPlane then returns its vector
  // unchanged.
  if (sqrLength < Mathf::Epsilon) return zero;
  // Dividing by the squared length lets onNormal have other lengths than 1: (3, 4, 0) onto (2, 0,
  // 0) scales by 6 / 4 and gives (3, 0, 0).
  return onNormal * (Dot(vector, onNormal) / sqrLength);
}

Vector3 Vector3::ProjectOnPlane(Vector3 vector, Vector3 planeNormal) {
  return vector - Project(vector, planeNormal);
}

Vector3 Vector3::ClampMagnitude(Vector3 vector, float maxLength) {
  if (vector.sqrMagnitude() > maxLength * maxLength) return vector.normalized() * maxLength;
  return vector;
}

Vector3 Vector3::SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime,
                            float maxSpeed, float deltaTime) {
  // The floor keeps omega finite when smoothTime is zero or negative.
  smoothTime = Mathf::Max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  const float k = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);

  // Limiting the gap limits the speed; the step then aims at a nearer point on the line to target.
  const Vector3 change = ClampMagnitude(current - target, maxSpeed * smoothTime);
  const Vector3 reachableTarget = current - change;

  const Vector3 tmp = (velocity + change * omega) * deltaTime;
  velocity = (velocity - tmp * omega) * k;
  Vector3 output = reachableTarget + (change + tmp) * k;

  // Past the target: land on it and clear velocity, so the next step does not carry on beyond.
  if (Dot(target - current, output - target) > 0.0f) {
    output = target;
    velocity = zero;
  }
  return output;
}

}  // namespace engine

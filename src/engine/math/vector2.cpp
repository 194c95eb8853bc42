/*
 * Implements the Vector2 steps, angles and smoothing that need square roots or Mathf helpers.
 * Nothing is kept between calls: SmoothDamp returns its velocity through a reference, and the
 * caller passes it in again on the next step. ClampMagnitude enforces its speed limit, and
 * SignedAngle puts a sign on Angle.
 */
#include "engine/math/vector2.h"

#include "engine/math/mathf.h"

namespace engine {

Vector2 Vector2::MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta) {
  const Vector2 toTarget = target - current;
  const float sqrDistance = toTarget.sqrMagnitude();
  // The zero test prevents a division by zero below. The sign test matters because squaring hides
  // a negative delta, which steps away from target.
  if (sqrDistance == 0.0f ||
      (maxDistanceDelta >= 0.0f && sqrDistance <= maxDistanceDelta * maxDistanceDelta)) {
    return target;
  }
  return current + toTarget / std::sqrt(sqrDistance) * maxDistanceDelta;
}

float Vector2::Angle(Vector2 from, Vector2 to) {
  const float denominator = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
  if (denominator < 1e-15f) return 0.0f;
  const float cosine = Mathf::Clamp(Dot(from, to) / denominator, -1.0f, 1.0f);
  return Mathf::Min(std::acos(cosine) * Mathf::Rad2Deg, 180.0f);
}

float Vector2::SignedAngle(Vector2 from, Vector2 to) {
  // The sign comes from the 2D cross product: right to up gives 1 * 1 - 0 * 0 = 1, so +90.
  return Angle(from, to) * Mathf::Sign(from.x * to.y - from.y * to.x);
}

Vector2 Vector2::ClampMagnitude(Vector2 vector, float maxLength) {
  if (vector.sqrMagnitude() > maxLength * maxLength) return vector.normalized() * maxLength;
  return vector;
}

Vector2 Vector2::SmoothDamp(Vector2 current, Vector2 target, Vector2& velocity, float smoothTime,
                            float maxSpeed, float deltaTime) {
  smoothTime = Mathf::Max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  const float k = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);

  const Vector2 change = ClampMagnitude(current - target, maxSpeed * smoothTime);
  const Vector2 reachableTarget = current - change;

  const Vector2 tmp = (velocity + change * omega) * deltaTime;
  velocity = (velocity - tmp * omega) * k;
  Vector2 output = reachableTarget + (change + tmp) * k;

  // A positive dot product means output has passed target, so it stops there.
  if (Dot(target - current, output - target) > 0.0f) {
    output = target;
    velocity = zero;
  }
  return output;
}

}  // namespace engine

#include "engine/math/mathf.h"

namespace engine {

float Mathf::SmoothDamp(float current, float target, float& velocity, float smoothTime,
                        float maxSpeed, float deltaTime) {
  smoothTime = Max(0.0001f, smoothTime);  // a zero time would divide by zero
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  const float k = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);

  // The speed limit works by pretending the target is no further than maxSpeed * smoothTime.
  const float maxChange = maxSpeed * smoothTime;
  const float change = Clamp(current - target, -maxChange, maxChange);
  const float reachableTarget = current - change;

  const float tmp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * tmp) * k;
  float output = reachableTarget + (change + tmp) * k;

  // Arriving beyond the real target (seen from where we started) means we have arrived.
  if ((target - current > 0.0f) == (output > target)) {
    output = target;
    velocity = 0.0f;
  }
  return output;
}

float Mathf::SmoothDampAngle(float current, float target, float& velocity, float smoothTime,
                             float maxSpeed, float deltaTime) {
  target = current + DeltaAngle(current, target);
  return SmoothDamp(current, target, velocity, smoothTime, maxSpeed, deltaTime);
}

}  // namespace engine

#pragma once
// Scalar helpers shared by game code. Angles are in degrees unless a name says radians.
// Nothing here reads a clock: callers pass their own delta time.

#include <cmath>
#include <limits>

namespace engine {

struct Mathf {
  static constexpr float PI = 3.14159265358979f;
  static constexpr float Infinity = std::numeric_limits<float>::infinity();
  static constexpr float NegativeInfinity = -std::numeric_limits<float>::infinity();
  // The smallest positive (denormal) float; "below the smallest float" tests compare to it.
  static constexpr float Epsilon = std::numeric_limits<float>::denorm_min();
  static constexpr float Deg2Rad = 0.017453292f;
  static constexpr float Rad2Deg = 57.29578f;

  static float Abs(float f) { return std::fabs(f); }
  static int Abs(int i) { return i < 0 ? -i : i; }
  static constexpr float Min(float a, float b) { return a < b ? a : b; }
  static constexpr int Min(int a, int b) { return a < b ? a : b; }
  static constexpr float Max(float a, float b) { return a > b ? a : b; }
  static constexpr int Max(int a, int b) { return a > b ? a : b; }
  // Zero counts as positive.
  static constexpr float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }

  static float Sqrt(float f) { return std::sqrt(f); }
  static float Pow(float f, float p) { return std::pow(f, p); }
  static float Exp(float f) { return std::exp(f); }
  static float Log(float f) { return std::log(f); }
  static float Sin(float radians) { return std::sin(radians); }
  static float Cos(float radians) { return std::cos(radians); }
  static float Tan(float radians) { return std::tan(radians); }
  static float Asin(float f) { return std::asin(f); }
  static float Acos(float f) { return std::acos(f); }
  static float Atan(float f) { return std::atan(f); }
  static float Atan2(float y, float x) { return std::atan2(y, x); }

  static float Floor(float f) { return std::floor(f); }
  static float Ceil(float f) { return std::ceil(f); }
  // Halves go to the even neighbour (2.5 -> 2, 3.5 -> 4), independent of the FPU mode.
  static float Round(float f) {
    const float nearest = std::round(f);  // halves away from zero
    if (std::fabs(f - std::trunc(f)) == 0.5f) return 2.0f * std::round(f * 0.5f);
    return nearest;
  }
  static int RoundToInt(float f) { return static_cast<int>(Round(f)); }
  static int FloorToInt(float f) { return static_cast<int>(std::floor(f)); }
  static int CeilToInt(float f) { return static_cast<int>(std::ceil(f)); }

  static constexpr float Clamp(float value, float min, float max) {
    return value < min ? min : (value > max ? max : value);
  }
  static constexpr int Clamp(int value, int min, int max) {
    return value < min ? min : (value > max ? max : value);
  }
  static constexpr float Clamp01(float value) { return Clamp(value, 0.0f, 1.0f); }

  static constexpr float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
  static constexpr float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
  // A degenerate range maps everything to 0 rather than dividing by zero.
  static constexpr float InverseLerp(float a, float b, float value) {
    return a != b ? Clamp01((value - a) / (b - a)) : 0.0f;
  }

  // t wrapped into [0, length).
  static float Repeat(float t, float length) {
    return Clamp(t - std::floor(t / length) * length, 0.0f, length);
  }
  // t bounced between 0 and length.
  static float PingPong(float t, float length) {
    t = Repeat(t, length * 2.0f);
    return length - std::fabs(t - length);
  }
  // Shortest signed difference from current to target, in (-180, 180].
  static float DeltaAngle(float current, float target) {
    float delta = Repeat(target - current, 360.0f);
    if (delta > 180.0f) delta -= 360.0f;
    return delta;
  }
  // Interpolates along the shorter way round the circle.
  static float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }

  static float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + Sign(target - current) * maxDelta;
  }
  static float MoveTowardsAngle(float current, float target, float maxDelta) {
    const float delta = DeltaAngle(current, target);
    if (-maxDelta < delta && delta < maxDelta) return target;
    return MoveTowards(current, current + delta, maxDelta);
  }

  // Hermite ease between from and to; t is clamped.
  static constexpr float SmoothStep(float from, float to, float t) {
    t = Clamp01(t);
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
  }

  // Critically damped spring towards target; never overshoots it. velocity is the caller's
  // state between calls. Pass Mathf::Infinity as maxSpeed for no speed limit.
  static float SmoothDamp(float current, float target, float& velocity, float smoothTime,
                          float maxSpeed, float deltaTime);
  // As SmoothDamp, but along the shorter way round the circle.
  static float SmoothDampAngle(float current, float target, float& velocity, float smoothTime,
                               float maxSpeed, float deltaTime);

  // Equality with a tolerance relative to the operands' size, with an absolute floor for
  // values near zero.
  static bool Approximately(float a, float b) {
    return std::fabs(b - a) < Max(1e-6f * Max(std::fabs(a), std::fabs(b)), Epsilon * 8.0f);
  }
};

}  // namespace engine

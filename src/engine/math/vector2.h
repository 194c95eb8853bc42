/*
 * A plain value type with componentwise arithmetic, passed mostly by copy. Length queries build on
 * sqrMagnitude(), which avoids the square root, and normalized() builds on magnitude(). The free
 * operators and the constants are defined after the struct, so the inline methods spell out their
 * components instead of using them. Equality is a distance test, not a bitwise one.
 */
#pragma once
// A 2D point or direction (screen, UI and ground-plane coordinates).

#include <cassert>
#include <cmath>

namespace engine {

struct Vector2 {
  float x, y;

  // Declared without values because Vector2 is still incomplete here; the constexpr definitions
  // follow the struct.
  static const Vector2 zero, one, up, right;

  float& operator[](int i) {
    assert(i >= 0 && i < 2);
    return i == 0 ? x : y;
  }
  float operator[](int i) const {
    assert(i >= 0 && i < 2);
    return i == 0 ? x : y;
  }

  constexpr float sqrMagnitude() const { return x * x + y * y; }
  float magnitude() const { return std::sqrt(sqrMagnitude()); }
  // Too short to have a direction (length below 1e-5) gives zero.
  Vector2 normalized() const {
    const float m = magnitude();
    return m > 1e-5f ? Vector2{x / m, y / m} : Vector2{0.0f, 0.0f};
  }
  void Normalize() { *this = normalized(); }

  constexpr Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
  constexpr Vector2& operator-=(Vector2 o) { x -= o.x; y -= o.y; return *this; }
  constexpr Vector2& operator*=(float d) { x *= d; y *= d; return *this; }
  // No check for zero: d must be nonzero for a finite result.
  constexpr Vector2& operator/=(float d) { x /= d; y /= d; return *this; }

  static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
  static float Distance(Vector2 a, Vector2 b) { return Vector2{a.x - b.x, a.y - b.y}.magnitude(); }
  // t outside [0, 1] extrapolates: from (0, 0) to (10, 0), t = 1.5 gives (15, 0), where Lerp stops
  // at (10, 0).
  static constexpr Vector2 LerpUnclamped(Vector2 a, Vector2 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
  }
  static constexpr Vector2 Lerp(Vector2 a, Vector2 b, float t) {
    return LerpUnclamped(a, b, t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t));
  }
  static constexpr Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
  // Works per component, so the result may be neither input: (1, 5) and (3, 2) give (1, 2).
  static constexpr Vector2 Min(Vector2 a, Vector2 b) {
    return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y};
  }
  static constexpr Vector2 Max(Vector2 a, Vector2 b) {
    return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y};
  }
  // Moves in a straight line and returns target itself once it is within reach, so repeated steps
  // do not oscillate around it.
  static Vector2 MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta);
  // Unsigned angle in degrees, in [0, 180]; 0 when either vector is (nearly) zero.
  static float Angle(Vector2 from, Vector2 to);
  // Positive when the turn from `from` to `to` is counter-clockwise (x right, y up).
  static float SignedAngle(Vector2 from, Vector2 to);
  // inNormal must be unit length. Reflecting (1, -1) in (0, 1) gives f = 2 and the result (1, 1);
  // a normal of (0, 2) would give (1, 7).
  static constexpr Vector2 Reflect(Vector2 inDirection, Vector2 inNormal) {
    const float f = -2.0f * Dot(inNormal, inDirection);
    return {f * inNormal.x + inDirection.x, f * inNormal.y + inDirection.y};
  }
  // Keeps the direction when shortening; a vector already within maxLength comes back unchanged.
  static Vector2 ClampMagnitude(Vector2 vector, float maxLength);
  // Vector form of Mathf::SmoothDamp: maxSpeed limits the speed, not each component.
  static Vector2 SmoothDamp(Vector2 current, Vector2 target, Vector2& velocity, float smoothTime,
                            float maxSpeed, float deltaTime);
};

constexpr Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
constexpr Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
constexpr Vector2 operator-(Vector2 a) { return {-a.x, -a.y}; }
constexpr Vector2 operator*(Vector2 a, float d) { return {a.x * d, a.y * d}; }
constexpr Vector2 operator*(float d, Vector2 a) { return {a.x * d, a.y * d}; }
constexpr Vector2 operator/(Vector2 a, float d) { return {a.x / d, a.y / d}; }
// Approximate: closer than 1e-5.
constexpr bool operator==(Vector2 a, Vector2 b) { return (a - b).sqrMagnitude() < 1e-10f; }
// Shares the tolerance of ==, and a NaN component makes two vectors unequal.
constexpr bool operator!=(Vector2 a, Vector2 b) { return !(a == b); }

inline constexpr Vector2 Vector2::zero{0.0f, 0.0f};
inline constexpr Vector2 Vector2::one{1.0f, 1.0f};
inline constexpr Vector2 Vector2::up{0.0f, 1.0f};
inline constexpr Vector2 Vector2::right{1.0f, 0.0f};

}  // namespace engine

#pragma once
// A point or direction in the left-handed, Y-up, Z-forward world space.

#include <cassert>
#include <cmath>

namespace engine {

struct Vector3 {
  float x, y, z;

  static const Vector3 zero, one, up, down, left, right, forward, back;

  float& operator[](int i) {
    assert(i >= 0 && i < 3);
    return i == 0 ? x : (i == 1 ? y : z);
  }
  float operator[](int i) const {
    assert(i >= 0 && i < 3);
    return i == 0 ? x : (i == 1 ? y : z);
  }

  constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }
  float magnitude() const { return std::sqrt(sqrMagnitude()); }
  // Too short to have a direction (length below 1e-5) gives zero.
  Vector3 normalized() const {
    const float m = magnitude();
    return m > 1e-5f ? Vector3{x / m, y / m, z / m} : Vector3{0.0f, 0.0f, 0.0f};
  }
  void Normalize() { *this = normalized(); }

  constexpr Vector3& operator+=(Vector3 o) { x += o.x; y += o.y; z += o.z; return *this; }
  constexpr Vector3& operator-=(Vector3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  constexpr Vector3& operator*=(float d) { x *= d; y *= d; z *= d; return *this; }
  constexpr Vector3& operator/=(float d) { x /= d; y /= d; z /= d; return *this; }

  static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static float Distance(Vector3 a, Vector3 b) {
    return Vector3{a.x - b.x, a.y - b.y, a.z - b.z}.magnitude();
  }
  static constexpr Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
  }
  static constexpr Vector3 Lerp(Vector3 a, Vector3 b, float t) {
    return LerpUnclamped(a, b, t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t));
  }
  static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static constexpr Vector3 Min(Vector3 a, Vector3 b) {
    return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z};
  }
  static constexpr Vector3 Max(Vector3 a, Vector3 b) {
    return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
  }
  // Steps at most maxDistanceDelta towards target without passing it.
  static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta);
  // Turns current towards target by at most maxRadiansDelta and moves its length towards the
  // target's by at most maxMagnitudeDelta, neither passing the target; from or to a (nearly)
  // zero vector it moves in a straight line by at most maxMagnitudeDelta.
  static Vector3 RotateTowards(Vector3 current, Vector3 target, float maxRadiansDelta, float maxMagnitudeDelta);
  // Unsigned angle in degrees, in [0, 180]; 0 when either vector is (nearly) zero.
  static float Angle(Vector3 from, Vector3 to);
  // Angle in degrees, negative when axis points against from x to.
  static float SignedAngle(Vector3 from, Vector3 to, Vector3 axis);
  // Turns from a towards b (t clamped), interpolating the angle and the length separately.
  static Vector3 Slerp(Vector3 a, Vector3 b, float t);
  static Vector3 Project(Vector3 vector, Vector3 onNormal);
  static Vector3 ProjectOnPlane(Vector3 vector, Vector3 planeNormal);
  static constexpr Vector3 Reflect(Vector3 inDirection, Vector3 inNormal) {
    const float f = -2.0f * Dot(inNormal, inDirection);
    return {f * inNormal.x + inDirection.x, f * inNormal.y + inDirection.y,
            f * inNormal.z + inDirection.z};
  }
  static Vector3 ClampMagnitude(Vector3 vector, float maxLength);
  // Vector form of Mathf::SmoothDamp: maxSpeed limits the speed, not each component.
  static Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime,
                            float maxSpeed, float deltaTime);
};

constexpr Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr Vector3 operator-(Vector3 a) { return {-a.x, -a.y, -a.z}; }
constexpr Vector3 operator*(Vector3 a, float d) { return {a.x * d, a.y * d, a.z * d}; }
constexpr Vector3 operator*(float d, Vector3 a) { return {a.x * d, a.y * d, a.z * d}; }
constexpr Vector3 operator/(Vector3 a, float d) { return {a.x / d, a.y / d, a.z / d}; }
// Approximate: closer than 1e-5.
constexpr bool operator==(Vector3 a, Vector3 b) { return (a - b).sqrMagnitude() < 1e-10f; }
constexpr bool operator!=(Vector3 a, Vector3 b) { return !(a == b); }
inline bool IsFinite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

inline constexpr Vector3 Vector3::zero{0.0f, 0.0f, 0.0f};
inline constexpr Vector3 Vector3::one{1.0f, 1.0f, 1.0f};
inline constexpr Vector3 Vector3::up{0.0f, 1.0f, 0.0f};
inline constexpr Vector3 Vector3::down{0.0f, -1.0f, 0.0f};
inline constexpr Vector3 Vector3::left{-1.0f, 0.0f, 0.0f};
inline constexpr Vector3 Vector3::right{1.0f, 0.0f, 0.0f};
inline constexpr Vector3 Vector3::forward{0.0f, 0.0f, 1.0f};
inline constexpr Vector3 Vector3::back{0.0f, 0.0f, -1.0f};

}  // namespace engine

/*
 * Inline float arithmetic on four components, passed and returned by value. w takes part in dot
 * products, lengths and distances like the other three, so two points with w = 1 have a dot
 * product 1 larger than that of their x, y and z. Equality goes by distance with a tolerance. The
 * operators are declared after the struct, so the inline methods spell out the components instead.
 */
#pragma once
// Four floats: homogeneous points and matrix rows and columns.

#include <cassert>
#include <cmath>

namespace engine {

struct Vector4 {
  float x, y, z, w;

  static const Vector4 zero, one;

  float& operator[](int i) {
    // With NDEBUG the check is gone, and any index other than 0, 1 or 2 reaches w.
    assert(i >= 0 && i < 4);
    return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w));
  }
  float operator[](int i) const {
    assert(i >= 0 && i < 4);
    return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w));
  }

  constexpr float sqrMagnitude() const { return x * x + y * y + z * z + w * w; }
  float magnitude() const { return std::sqrt(sqrMagnitude()); }
  // Too short to have a direction (length below 1e-5) gives zero.
  Vector4 normalized() const {
    const float m = magnitude();
    // A NaN length fails the comparison too and gives zero.
    return m > 1e-5f ? Vector4{x / m, y / m, z / m, w / m} : Vector4{0.0f, 0.0f, 0.0f, 0.0f};
  }
  void Normalize() { *this = normalized(); }

  static constexpr float Dot(Vector4 a, Vector4 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  }
  static float Distance(Vector4 a, Vector4 b) {
    return Vector4{a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}.magnitude();
  }
  // Any t is taken, so values outside 0 to 1 extrapolate: from 0 to 10, t = 1.5 gives 15.
  static constexpr Vector4 LerpUnclamped(Vector4 a, Vector4 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
            a.w + (b.w - a.w) * t};
  }
  static constexpr Vector4 Lerp(Vector4 a, Vector4 b, float t) {
    return LerpUnclamped(a, b, t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t));
  }
  static constexpr Vector4 Scale(Vector4 a, Vector4 b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
  }
  // A NaN in either operand makes the comparison false, so b's component is taken.
  static constexpr Vector4 Min(Vector4 a, Vector4 b) {
    return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z,
            a.w < b.w ? a.w : b.w};
  }
  static constexpr Vector4 Max(Vector4 a, Vector4 b) {
    return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z,
            a.w > b.w ? a.w : b.w};
  }
  static Vector4 MoveTowards(Vector4 current, Vector4 target, float maxDistanceDelta);
  static Vector4 Project(Vector4 a, Vector4 b);
};

constexpr Vector4 operator+(Vector4 a, Vector4 b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
constexpr Vector4 operator-(Vector4 a, Vector4 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
constexpr Vector4 operator-(Vector4 a) { return {-a.x, -a.y, -a.z, -a.w}; }
constexpr Vector4 operator*(Vector4 a, float d) { return {a.x * d, a.y * d, a.z * d, a.w * d}; }
constexpr Vector4 operator*(float d, Vector4 a) { return {a.x * d, a.y * d, a.z * d, a.w * d}; }
constexpr Vector4 operator/(Vector4 a, float d) { return {a.x / d, a.y / d, a.z / d, a.w / d}; }
// Approximate: closer than 1e-5.
constexpr bool operator==(Vector4 a, Vector4 b) { return (a - b).sqrMagnitude() < 1e-10f; }
constexpr bool operator!=(Vector4 a, Vector4 b) { return !(a == b); }

// Defined after the struct because a constexpr object needs its complete type; inline allows the
// definition in many source files.
inline constexpr Vector4 Vector4::zero{0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr Vector4 Vector4::one{1.0f, 1.0f, 1.0f, 1.0f};

}  // namespace engine

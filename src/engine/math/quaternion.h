#pragma once
// A rotation. Euler angles are degrees, applied z first, then x, then y; a positive yaw turns
// +Z toward +X and a positive pitch turns +Z toward -Y. a * b applies b first.

#include <cassert>

#include "engine/math/vector3.h"

namespace engine {

struct Quaternion {
  float x, y, z, w;

  static const Quaternion identity;

  float& operator[](int i) {
    assert(i >= 0 && i < 4);
    return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w));
  }
  float operator[](int i) const {
    assert(i >= 0 && i < 4);
    return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w));
  }

  // Euler angles of this rotation, each in [0, 360).
  Vector3 eulerAngles() const;
  // Unit length; a (near) zero quaternion gives identity.
  Quaternion normalized() const;
  void Normalize() { *this = normalized(); }

  static Quaternion Euler(float x, float y, float z);
  static Quaternion Euler(Vector3 euler) { return Euler(euler.x, euler.y, euler.z); }
  // Rotation by angle degrees around axis (which need not be unit length).
  static Quaternion AngleAxis(float angle, Vector3 axis);
  // Turns +Z onto forward with +Y as close to upwards as possible; zero forward gives identity.
  static Quaternion LookRotation(Vector3 forward, Vector3 upwards = Vector3::up);
  // The shortest rotation turning the direction from onto the direction to.
  static Quaternion FromToRotation(Vector3 from, Vector3 to);
  static Quaternion Inverse(Quaternion q);
  static constexpr float Dot(Quaternion a, Quaternion b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  }
  // Angle in degrees between two rotations, in [0, 180].
  static float Angle(Quaternion a, Quaternion b);
  // Spherical interpolation along the shorter arc; t is clamped to [0, 1].
  static Quaternion Slerp(Quaternion a, Quaternion b, float t);
  static Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t);
  // Normalised linear interpolation along the shorter arc; t is clamped to [0, 1].
  static Quaternion Lerp(Quaternion a, Quaternion b, float t);
  // Turns from toward to by at most maxDegreesDelta without passing it.
  static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta);
};

// Composition: the result applies b first, then a.
constexpr Quaternion operator*(Quaternion a, Quaternion b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
          a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
          a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
          a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Rotates the point v (q is assumed unit length).
constexpr Vector3 operator*(Quaternion q, Vector3 v) {
  // v + 2w(u x v) + 2u x (u x v), with u the vector part.
  const Vector3 u{q.x, q.y, q.z};
  const Vector3 t = Vector3::Cross(u, v) * 2.0f;
  return v + t * q.w + Vector3::Cross(u, t);
}

// Approximate: the same rotation with the same sign, by the dot product.
constexpr bool operator==(Quaternion a, Quaternion b) { return Quaternion::Dot(a, b) > 0.999999f; }
constexpr bool operator!=(Quaternion a, Quaternion b) { return !(a == b); }

inline constexpr Quaternion Quaternion::identity{0.0f, 0.0f, 0.0f, 1.0f};

}  // namespace engine

#pragma once
// A 4x4 transform matrix acting on column vectors, stored column by column.

#include <cassert>

#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"
#include "engine/math/vector4.h"

namespace engine {

struct Matrix4x4 {
  float m[16];  // m[column * 4 + row]

  static const Matrix4x4 zero, identity;

  float& operator()(int row, int column) {
    assert(row >= 0 && row < 4 && column >= 0 && column < 4);
    return m[column * 4 + row];
  }
  float operator()(int row, int column) const {
    assert(row >= 0 && row < 4 && column >= 0 && column < 4);
    return m[column * 4 + row];
  }

  // Scales, then rotates, then translates.
  static Matrix4x4 TRS(Vector3 position, Quaternion rotation, Vector3 scale);

  // All zeros when the matrix is singular.
  Matrix4x4 inverse() const;
  Matrix4x4 transpose() const;

  Vector4 GetColumn(int i) const {
    assert(i >= 0 && i < 4);
    return {m[i * 4], m[i * 4 + 1], m[i * 4 + 2], m[i * 4 + 3]};
  }
  Vector4 GetRow(int i) const {
    assert(i >= 0 && i < 4);
    return {m[i], m[4 + i], m[8 + i], m[12 + i]};
  }
  Vector3 GetPosition() const { return {m[12], m[13], m[14]}; }

  // Full projective transform, dividing by the resulting w.
  Vector3 MultiplyPoint(Vector3 p) const;
  // Affine transform: ignores the bottom row.
  Vector3 MultiplyPoint3x4(Vector3 p) const {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
            m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
  }
  // Rotation and scale only: no translation.
  Vector3 MultiplyVector(Vector3 v) const {
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z,
            m[1] * v.x + m[5] * v.y + m[9] * v.z,
            m[2] * v.x + m[6] * v.y + m[10] * v.z};
  }
};

// The result applies b first.
Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b);
Vector4 operator*(const Matrix4x4& a, Vector4 v);
// Approximate: every column within Vector4's tolerance.
bool operator==(const Matrix4x4& a, const Matrix4x4& b);
inline bool operator!=(const Matrix4x4& a, const Matrix4x4& b) { return !(a == b); }

inline constexpr Matrix4x4 Matrix4x4::zero{{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr Matrix4x4 Matrix4x4::identity{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

}  // namespace engine

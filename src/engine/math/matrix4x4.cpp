/*
 * Builds, inverts, transposes and multiplies matrices of 16 floats, where row r of column c sits
 * at m[c * 4 + r]. Products, determinants and inverses are computed by glm on copies, while TRS
 * and transpose work on the array itself.
 */
#include "engine/math/matrix4x4.h"

#include <cmath>
#include <cstring>

#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>

namespace engine {
namespace {

// Both store column by column, so the floats copy straight across.
glm::mat4 ToGlm(const Matrix4x4& a) { return glm::make_mat4(a.m); }
Matrix4x4 FromGlm(const glm::mat4& g) {
  Matrix4x4 r;
  std::memcpy(r.m, glm::value_ptr(g), sizeof r.m);
  return r;
}

}  // namespace

Matrix4x4 Matrix4x4::TRS(Vector3 position, Quaternion rotation, Vector3 scale) {
  // Each column is a rotated axis times its scale, so a point is scaled first, then rotated, and
  // moved last by the fourth column.
  const Vector3 xAxis = rotation * Vector3::right * scale.x;
  const Vector3 yAxis = rotation * Vector3::up * scale.y;
  const Vector3 zAxis = rotation * Vector3::forward * scale.z;
  return {{xAxis.x, xAxis.y, xAxis.z, 0.0f, yAxis.x, yAxis.y, yAxis.z, 0.0f, zAxis.x, zAxis.y,
           zAxis.z, 0.0f, position.x, position.y, position.z, 1.0f}};
}

Matrix4x4 Matrix4x4::inverse() const {
  const glm::mat4 g = ToGlm(*this);
  const float det = glm::determinant(g);
  // A matrix with no usable determinant gives the zero matrix instead of infinities or NaN.
  if (det == 0.0f || !std::isfinite(det)) return zero;
  return FromGlm(glm::inverse(g));
}

Matrix4x4 Matrix4x4::transpose() const {
  Matrix4x4 r;
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) r.m[row * 4 + column] = m[column * 4 + row];
  }
  return r;
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
  const Vector4 h = *this * Vector4{p.x, p.y, p.z, 1.0f};
  // The divide matters for projections; a TRS matrix gives w = 1 and the point is unchanged by it.
  const float inverseW = 1.0f / h.w;
  return {h.x * inverseW, h.y * inverseW, h.z * inverseW};
}

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) { return FromGlm(ToGlm(a) * ToGlm(b)); }

Vector4 operator*(const Matrix4x4& a, Vector4 v) {
  const glm::vec4 r = ToGlm(a) * glm::vec4(v.x, v.y, v.z, v.w);
  return {r.x, r.y, r.z, r.w};
}

bool operator==(const Matrix4x4& a, const Matrix4x4& b) {
  for (int i = 0; i < 4; ++i) {
    if (a.GetColumn(i) != b.GetColumn(i)) return false;
  }
  return true;
}

}  // namespace engine

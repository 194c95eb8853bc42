/*
 * Checks how transform matrices are built, stored, multiplied and inverted. A shared list of poses
 * feeds both the construction and the inverse tests, and expected points come from quaternion and
 * vector arithmetic, independently of the matrix code. Single cases then fix the storage order,
 * the order of a product and the difference between the point and vector multiplications.
 */
#include "engine/math/matrix4x4.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

#include "near.h"

namespace engine {
namespace {

static_assert(std::is_trivially_copyable_v<Matrix4x4> && std::is_aggregate_v<Matrix4x4>);

struct Pose { Vector3 position; Quaternion rotation; Vector3 scale; };

// Built on the first call, so no initialisation order between source files matters. The poses step
// up from identity through uneven scale to a negative scale, whose determinant is negative.
const std::vector<Pose>& Poses() {
  static const std::vector<Pose> poses = {
      {{0, 0, 0}, Quaternion::identity, {1, 1, 1}},
      {{1, 2, 3}, Quaternion::Euler(0, 90, 0), {1, 1, 1}},
      {{-4, 0.5f, 10}, Quaternion::Euler(30, 60, 45), {2, 3, 0.5f}},
      {{0, -7, 0}, Quaternion::Euler(-80, 10, 170), {-1, 1, 1}},  // mirrored
  };
  return poses;
}

TEST(Matrix4x4TRS, ScalesThenRotatesThenTranslates) {
  const Vector3 p{0.3f, -1, 2};
  for (const Pose& pose : Poses()) {
    const Matrix4x4 m = Matrix4x4::TRS(pose.position, pose.rotation, pose.scale);
    const Vector3 expected = pose.position + pose.rotation * Vector3::Scale(pose.scale, p);
    EXPECT_TRUE(Near(m.MultiplyPoint3x4(p), expected));
    // Agrees with the 3x4 form only because the bottom row is (0,0,0,1), which makes w equal to 1.
    EXPECT_TRUE(Near(m.MultiplyPoint(p), expected));
    // A direction has no position, so the translation must drop out.
    EXPECT_TRUE(Near(m.MultiplyVector(p), pose.rotation * Vector3::Scale(pose.scale, p)));
    EXPECT_TRUE(Near(m.GetPosition(), pose.position));
    EXPECT_EQ(m.GetRow(3), (Vector4{0, 0, 0, 1}));
  }
}

TEST(Matrix4x4Inverse, RoundTrips) {
  const Vector3 p{5, -2, 0.25f};
  for (const Pose& pose : Poses()) {
    const Matrix4x4 m = Matrix4x4::TRS(pose.position, pose.rotation, pose.scale);
    const Matrix4x4 inverse = m.inverse();
    EXPECT_EQ(m * inverse, Matrix4x4::identity);
    EXPECT_EQ(inverse * m, Matrix4x4::identity);
    EXPECT_TRUE(Near(inverse.MultiplyPoint3x4(m.MultiplyPoint3x4(p)), p));
    EXPECT_EQ(inverse.inverse(), m);
  }
  // Zero scale on one axis makes the determinant 0; there is no inverse, and the zero matrix is
  // returned.
  EXPECT_EQ(Matrix4x4::TRS({1, 2, 3}, Quaternion::identity, {0, 1, 1}).inverse(), Matrix4x4::zero);
}

TEST(Matrix4x4Product, RightOperandAppliesFirst) {
  const Matrix4x4 move = Matrix4x4::TRS({10, 0, 0}, Quaternion::identity, Vector3::one);
  const Matrix4x4 turn = Matrix4x4::TRS(Vector3::zero, Quaternion::Euler(0, 90, 0), Vector3::one);
  // Forward is turned to (1,0,0) and then moved to x = 11. In the other order (10,0,1) is turned
  // to (1,0,-10).
  EXPECT_TRUE(Near((move * turn).MultiplyPoint3x4(Vector3::forward), {11, 0, 0}));
  EXPECT_TRUE(Near((turn * move).MultiplyPoint3x4(Vector3::forward), {1, 0, -10}));
  const Vector4 h = move * Vector4{0, 0, 1, 1};
  EXPECT_EQ(h, (Vector4{10, 0, 1, 1}));
}

TEST(Matrix4x4Layout, ColumnsRowsAndTranspose) {
  Matrix4x4 m{};
  // Each element holds its own index, so a value tells which slot was read. Storage is by column:
  // row 1, column 2 is 1 + 4 * 2 = 9, and the position sits in 12 to 14.
  for (int i = 0; i < 16; ++i) m.m[i] = static_cast<float>(i);
  EXPECT_EQ(m(1, 2), 9.0f);  // row 1, column 2
  EXPECT_EQ(m.GetColumn(2), (Vector4{8, 9, 10, 11}));
  EXPECT_EQ(m.GetRow(1), (Vector4{1, 5, 9, 13}));
  EXPECT_EQ(m.GetPosition(), (Vector3{12, 13, 14}));
  const Matrix4x4 t = m.transpose();
  EXPECT_EQ(t.GetRow(2), m.GetColumn(2));
  EXPECT_EQ(t.transpose(), m);
}

TEST(Matrix4x4MultiplyPoint, DividesByW) {
  Matrix4x4 m = Matrix4x4::identity;
  // Without this w would be z + 1 = 3. With w = 2, (2,4,2) becomes (1,2,1), while the 3x4 form
  // ignores the bottom row.
  m(3, 3) = 0;
  m(3, 2) = 1;  // w = z
  EXPECT_TRUE(Near(m.MultiplyPoint({2, 4, 2}), {1, 2, 1}));
  EXPECT_TRUE(Near(m.MultiplyPoint3x4({2, 4, 2}), {2, 4, 2}));
}

}  // namespace
}  // namespace engine

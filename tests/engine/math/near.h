/*
 * Gives the math tests readable failures and comparisons with a tolerance. The PrintTo functions
 * let gtest show vectors and quaternions by component, while the comparison helpers return an
 * AssertionResult that carries both values, for use inside EXPECT_TRUE or ASSERT_TRUE.
 */
#pragma once
// Tolerant comparisons that print the components on failure.

#include <gtest/gtest.h>

#include "engine/math/quaternion.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"

namespace engine {

// gtest finds PrintTo by argument-dependent lookup, so it must stay in the namespace of the type
// it prints.
inline void PrintTo(Vector3 v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }
inline void PrintTo(Vector2 v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ")"; }
inline void PrintTo(Quaternion q, std::ostream* os) {
  *os << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}

}  // namespace engine

// The tolerance is absolute, inclusive and applied per axis, so large coordinates may need a wider
// one. A NaN component fails, as its comparison is false. At global scope testing means the gtest
// namespace; inside engine it could resolve to engine::testing.
inline testing::AssertionResult Near(engine::Vector3 a, engine::Vector3 b, float tolerance = 1e-4f) {
  if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
      std::fabs(a.z - b.z) <= tolerance) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs ("
                                     << b.x << ", " << b.y << ", " << b.z << ")";
}

inline testing::AssertionResult Near(engine::Vector2 a, engine::Vector2 b, float tolerance = 1e-4f) {
  if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "(" << a.x << ", " << a.y << ") vs (" << b.x << ", "
                                     << b.y << ")";
}

// Same rotation: q and -q count as equal.
inline testing::AssertionResult SameRotation(engine::Quaternion a, engine::Quaternion b,
                                             float toleranceDegrees = 0.01f) {
  // Measured in degrees, so the tolerance means the same for any pair of rotations.
  const float angle = engine::Quaternion::Angle(a, b);
  if (angle <= toleranceDegrees) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w
                                     << ") vs (" << b.x << ", " << b.y << ", " << b.z << ", "
                                     << b.w << "): " << angle << " degrees apart";
}

#pragma once
// Expectations on positions and rotations that allow for float rounding.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"

namespace foundation_test {

inline void ExpectNear(engine::Vector3 a, engine::Vector3 b, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

// q and -q are the same rotation.
inline void ExpectSameRotation(engine::Quaternion a, engine::Quaternion b, const std::string& what) {
  EXPECT_GT(std::fabs(engine::Quaternion::Dot(a, b)), 0.9999f) << what;
}

}  // namespace foundation_test

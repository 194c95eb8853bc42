#pragma once
// A half-line from origin along a unit direction.

#include "engine/math/vector3.h"

namespace engine {

struct Ray {
  Vector3 origin{};
  Vector3 direction{0.0f, 0.0f, 1.0f};  // unit length

  Ray() = default;
  // The direction is normalised here, so distances along the ray are in world units.
  Ray(Vector3 origin, Vector3 direction) : origin(origin), direction(direction.normalized()) {}

  constexpr Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace engine

/*
 * Intersects a ray with a plane by solving Dot(normal, origin + direction * enter) + distance == 0
 * for enter.
 */
#include "engine/math/plane.h"

#include "engine/math/mathf.h"

namespace engine {

bool Plane::Raycast(const Ray& ray, float& enter) const {
  const float along = Vector3::Dot(ray.direction, normal);
  const float toPlane = -Vector3::Dot(ray.origin, normal) - distance;
  // A nearly parallel ray would divide by almost zero below.
  if (Mathf::Approximately(along, 0.0f)) {
    enter = 0.0f;
    return false;
  }
  enter = toPlane / along;
  return enter > 0.0f;
}

}  // namespace engine

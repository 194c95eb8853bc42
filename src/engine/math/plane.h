#pragma once
// An infinite plane: the points p with Dot(normal, p) + distance == 0.

#include "engine/math/ray.h"
#include "engine/math/vector3.h"

namespace engine {

struct Plane {
  Vector3 normal{0.0f, 1.0f, 0.0f};  // unit length
  float distance = 0.0f;             // signed distance of the origin from the plane

  Plane() = default;
  Plane(Vector3 inNormal, float d) : normal(inNormal.normalized()), distance(d) {}
  Plane(Vector3 inNormal, Vector3 inPoint)
      : normal(inNormal.normalized()), distance(-Vector3::Dot(normal, inPoint)) {}
  // Facing the side from which a, b, c appear clockwise.
  Plane(Vector3 a, Vector3 b, Vector3 c)
      : normal(Vector3::Cross(b - a, c - a).normalized()), distance(-Vector3::Dot(normal, a)) {}

  // Positive on the side the normal points to.
  constexpr float GetDistanceToPoint(Vector3 point) const {
    return Vector3::Dot(normal, point) + distance;
  }
  constexpr bool GetSide(Vector3 point) const { return GetDistanceToPoint(point) > 0.0f; }
  constexpr Vector3 ClosestPointOnPlane(Vector3 point) const {
    return point - normal * GetDistanceToPoint(point);
  }
  // enter receives the signed distance along the ray to the plane (negative when the plane is
  // behind the origin, 0 when the ray runs parallel). True only when the plane lies ahead.
  bool Raycast(const Ray& ray, float& enter) const;
};

}  // namespace engine

#pragma once
// An axis-aligned box given by its centre and half-size.

#include "engine/math/vector3.h"

namespace engine {

struct Bounds {
  Vector3 center;
  Vector3 extents;  // half the size on each axis

  constexpr Vector3 size() const { return extents * 2.0f; }
  constexpr Vector3 min() const { return center - extents; }
  constexpr Vector3 max() const { return center + extents; }
  constexpr void SetMinMax(Vector3 min, Vector3 max) {
    extents = (max - min) * 0.5f;
    center = min + extents;
  }

  // Inclusive of the faces.
  constexpr bool Contains(Vector3 point) const {
    const Vector3 lo = min(), hi = max();
    return point.x >= lo.x && point.x <= hi.x && point.y >= lo.y && point.y <= hi.y &&
           point.z >= lo.z && point.z <= hi.z;
  }
  // Grows the box to hold the point or the other box.
  constexpr void Encapsulate(Vector3 point) { SetMinMax(Vector3::Min(min(), point), Vector3::Max(max(), point)); }
  constexpr void Encapsulate(const Bounds& other) {
    SetMinMax(Vector3::Min(min(), other.min()), Vector3::Max(max(), other.max()));
  }
  // Touching faces count as intersecting.
  constexpr bool Intersects(const Bounds& other) const {
    const Vector3 lo = min(), hi = max(), olo = other.min(), ohi = other.max();
    return lo.x <= ohi.x && hi.x >= olo.x && lo.y <= ohi.y && hi.y >= olo.y && lo.z <= ohi.z &&
           hi.z >= olo.z;
  }
  // The point itself when inside, else the nearest point on the surface.
  constexpr Vector3 ClosestPoint(Vector3 point) const {
    return Vector3::Min(Vector3::Max(point, min()), max());
  }
  // Squared distance from the point to the box; 0 inside.
  constexpr float SqrDistance(Vector3 point) const {
    return (ClosestPoint(point) - point).sqrMagnitude();
  }
  // Grows the size (not the extents) by amount on every axis.
  constexpr void Expand(float amount) { extents += Vector3{amount, amount, amount} * 0.5f; }
  constexpr void Expand(Vector3 amount) { extents += amount * 0.5f; }
};

constexpr bool operator==(const Bounds& a, const Bounds& b) {
  return a.center == b.center && a.extents == b.extents;
}
constexpr bool operator!=(const Bounds& a, const Bounds& b) { return !(a == b); }

}  // namespace engine

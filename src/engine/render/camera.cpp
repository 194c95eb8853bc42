#include "engine/render/camera.h"

#include <cmath>

#include "engine/core/transform.h"
#include "engine/math/mathf.h"

namespace engine {

std::array<Plane, 6> Camera::GetFrustumPlanes() const {
  const Vector3 position = transform()->position();
  const Vector3 forward = transform()->forward();
  const Vector3 right = transform()->right();
  const Vector3 up = transform()->up();
  const float tanY = std::tan(fieldOfView * 0.5f * Mathf::Deg2Rad);
  const float tanX = tanY * aspect;
  // Each side plane passes through the camera; its inward normal is perpendicular to the
  // edge direction of the frustum on that side.
  const auto side = [&](Vector3 edge, Vector3 axis) { return Plane(Vector3::Cross(axis, edge), position); };
  return {
      side(forward - right * tanX, up),        // left
      side(forward + right * tanX, up * -1.0f),  // right
      side(forward - up * tanY, right * -1.0f),  // bottom
      side(forward + up * tanY, right),        // top
      Plane(forward, position + forward * nearClipPlane),
      Plane(forward * -1.0f, position + forward * farClipPlane),
  };
}

}  // namespace engine

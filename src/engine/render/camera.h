#pragma once
// Camera: a perspective view from its transform (looking along +Z, up +Y). Headless: nothing
// is drawn; what depends on the view is computed, such as the frustum that culling groups
// test their spheres against.

#include <array>

#include "engine/core/behaviour.h"
#include "engine/math/plane.h"

namespace engine {

class Camera : public Behaviour {
  KORVANE_TYPE(Camera, Behaviour, "Camera")

 public:
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  float aspect = 16.0f / 9.0f;  // width / height

  // The six planes bounding what the camera sees (left, right, bottom, top, near, far), each
  // facing inwards: a point is inside when it lies on the positive side of all six.
  std::array<Plane, 6> GetFrustumPlanes() const;

  static void DeclareFields(Fields<Camera>& f) {
    f.Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("aspect", &Camera::aspect);
  }
};

}  // namespace engine

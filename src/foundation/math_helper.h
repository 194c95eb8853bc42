#pragma once
// Ballistics for thrown grenades and jump attacks: launch elevation or launch speed for a
// projectile under gravity alone. gravity is a positive magnitude pulling along -y.

#include "engine/math/vector3.h"

namespace Korvane {

class MathHelper {
 public:
  MathHelper() = delete;

  // The launch elevation in degrees for the flatter (quicker) of the two arcs that reach
  // endPoint at speed velocity, and the flight time. False, with both 0, when out of reach.
  static bool GetThrowingAngle(engine::Vector3 startPoint, engine::Vector3 endPoint,
                               float velocity, float gravity, float& angle, float& time);
  static bool GetThrowingAngle(engine::Vector3 startPoint, engine::Vector3 endPoint,
                               float velocity, float gravity, float& angle);

  // The launch speed that reaches endPoint at elevation angle (degrees). False, with 0, when
  // no speed does.
  static bool GetThrowingVelocity(engine::Vector3 startPoint, engine::Vector3 endPoint,
                                  float angle, float gravity, float& throwingVelocity);
};

}  // namespace Korvane

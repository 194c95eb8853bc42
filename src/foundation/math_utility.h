#pragma once
// Angle and coordinate helpers for aiming and facing: conversions between Cartesian, polar and
// spherical forms, and direction blending in those forms. Angles are in degrees; y is up, the
// polar plane is x-z and azimuths run from +x toward +z.

#include <array>

#include "engine/math/vector3.h"

namespace Utilities {

class MathUtility {
 public:
  MathUtility() = delete;

  // Correction factors for FastExp, one per bucket of the top eight mantissa bits.
  static const std::array<double, 256> ExpAdjustment;

  // Brought into -360..360 by whole turns, then clamped to min..max.
  static float ClampAngle(float angle, float min, float max);

  // (x, 0, z); of unit length when normalized is set (zero when too short to normalise).
  static engine::Vector3 XZVector(engine::Vector3 vector, bool normalized = false);
  // (0, y, 0).
  static engine::Vector3 YVector(engine::Vector3 vector);

  static void CartesianToPolar(float x, float z, float& r, float& theta);
  static void PolarToCartesian(float r, float theta, float& x, float& z);
  // theta is measured from +y (0..180), phi in the x-z plane (-180..180).
  static void CartesianToSpherical(float x, float y, float z, float& r, float& theta, float& phi);
  static void SphericalToCartesian(float r, float theta, float phi, float& x, float& y, float& z);

  // Interpolates (t clamped) turning one way only: increasing when rotateClockwisely, else
  // decreasing.
  static float LerpAngle(float a, float b, float t, bool rotateClockwisely);

  // Radius linearly, theta and phi the shorter way round; t clamped to 0..1.
  static engine::Vector3 DirectionLerpInSpericalCooridnate(engine::Vector3 a, engine::Vector3 b,
                                                           float t);
  // Horizontal radius and height linearly, heading the shorter way round; t clamped to 0..1.
  static engine::Vector3 DirectionLerpInCylindricalCooridnate(engine::Vector3 a,
                                                              engine::Vector3 b, float t);

  // Radius by at most maxMangitdeDelta, theta the shorter way by at most maxDeltaAngle, phi by
  // at most maxDeltaAngle turning one way only (decreasing when rotateClockwisely).
  static engine::Vector3 DirectionMoveTowardsInSpericalCooridnate(engine::Vector3 a,
                                                                  engine::Vector3 b,
                                                                  float maxMangitdeDelta,
                                                                  float maxDeltaAngle,
                                                                  bool rotateClockwisely);
  // Horizontal radius, height and heading each step by at most their own limit; the heading
  // goes the shorter way.
  static engine::Vector3 DirectionMoveTowardsInCylindricalCooridnate(engine::Vector3 a,
                                                                     engine::Vector3 b,
                                                                     float maxRDelta,
                                                                     float maxYDelta,
                                                                     float maxDeltaAngle);
  // As above, but the heading turns one way only (decreasing when rotateClockwisely).
  static engine::Vector3 DirectionMoveTowardsInCylindricalCooridnate(
      engine::Vector3 a, engine::Vector3 b, float maxRDelta, float maxYDelta, float maxDeltaAngle,
      bool rotateClockwisely);

  // e^x to about 0.1 %, several times faster than std::exp.
  static double FastExp(float x);
};

}  // namespace Utilities

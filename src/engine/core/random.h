#pragma once
// Game-code random numbers: a static facade over the current world's seeded generator, so
// that every world (and every test driver) draws its own reproducible sequence.

#include "engine/math/quaternion.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"

namespace engine {

class RandomGenerator;

struct Random {
  // Reseeds the current world's generator.
  static void InitState(int seed);

  static float value();                 // [0, 1], both ends possible
  static float Fraction();              // [0, 1)
  static float Range(float a, float b); // [a, b]
  static int Range(int a, int b);       // [a, b); a when b <= a

  static Vector3 insideUnitSphere();    // uniform in the ball of radius 1
  static Vector2 insideUnitCircle();    // uniform in the disc of radius 1
  static Vector3 onUnitSphere();        // uniform on the sphere of radius 1
  static Quaternion rotation();         // uniform random rotation

  // The current world's generator itself.
  static RandomGenerator& generator();
};

}  // namespace engine

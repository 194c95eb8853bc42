/*
 * Draws from the current world's generator and builds the shapes from its plain ranges. The number
 * and order of draws are part of each result: changing either shifts the sequence that a seed
 * gives.
 */
#include "engine/core/random.h"

#include <cmath>

#include "engine/core/world.h"
#include "engine/math/random_generator.h"

namespace engine {
namespace {
RandomGenerator& G() { return World::Current().random(); }
constexpr float kTwoPi = 6.28318530717958647692f;
}  // namespace

RandomGenerator& Random::generator() { return G(); }
void Random::InitState(int seed) { G().InitState(seed); }
float Random::value() { return G().value(); }
float Random::Fraction() { return G().Fraction(); }
float Random::Range(float a, float b) { return G().Range(a, b); }
int Random::Range(int a, int b) { return G().Range(a, b); }

// Draws points in the enclosing cube until one falls inside the ball, which keeps the density
// even. About 52% are accepted, so the number of draws varies.
Vector3 Random::insideUnitSphere() {
  RandomGenerator& g = G();
  for (;;) {
    const Vector3 p{g.Range(-1.0f, 1.0f), g.Range(-1.0f, 1.0f), g.Range(-1.0f, 1.0f)};
    if (p.sqrMagnitude() <= 1.0f) return p;
  }
}

Vector2 Random::insideUnitCircle() {
  RandomGenerator& g = G();
  for (;;) {
    const Vector2 p{g.Range(-1.0f, 1.0f), g.Range(-1.0f, 1.0f)};
    if (p.sqrMagnitude() <= 1.0f) return p;
  }
}

Vector3 Random::onUnitSphere() {
  // Uniform on the sphere: z uniform in [-1, 1], longitude uniform.
  RandomGenerator& g = G();
  const float z = g.Range(-1.0f, 1.0f);
  const float phi = g.Fraction() * kTwoPi;
  // z = 0.6 gives a ring of radius 0.8. The max keeps rounding from putting a negative number
  // under the root.
  const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
  return {r * std::cos(phi), r * std::sin(phi), z};
}

Quaternion Random::rotation() {
  // Shoemake's uniform random unit quaternion.
  RandomGenerator& g = G();
  const float u1 = g.value(), u2 = g.Fraction() * kTwoPi, u3 = g.Fraction() * kTwoPi;
  // The squares of a and b add up to 1, which gives unit length: u1 = 0.25 makes them about 0.866
  // and 0.5.
  const float a = std::sqrt(1.0f - u1), b = std::sqrt(u1);
  return {a * std::sin(u2), a * std::cos(u2), b * std::sin(u3), b * std::cos(u3)};
}

}  // namespace engine

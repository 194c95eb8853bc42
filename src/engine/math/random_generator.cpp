#include "engine/math/random_generator.h"

namespace engine {

float RandomGenerator::Range(float a, float b) {
  const float r = a + (b - a) * value();
  // Rounding in the sum must not step outside the range.
  const float lo = a < b ? a : b;
  const float hi = a < b ? b : a;
  return r < lo ? lo : (r > hi ? hi : r);
}

int RandomGenerator::Range(int a, int b) {
  if (b <= a) return a;
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(b) - a);
  // Scale 32 random bits onto the span: no modulo, and exact for spans up to 2^32.
  const uint64_t offset = (static_cast<uint64_t>(NextUInt()) * span) >> 32;
  return static_cast<int>(static_cast<int64_t>(a) + static_cast<int64_t>(offset));
}

}  // namespace engine

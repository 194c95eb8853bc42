#pragma once
// A pair of floats used for random durations and value windows in content settings.

#include "engine/core/fields.h"
#include "engine/core/random.h"

namespace Korvane {

struct Range {
  float min = 0.0f;
  float max = 0.0f;

  Range() = default;
  Range(float min, float max) : min(min), max(max) {}

  // Uniform between min and max, both ends possible, from the world's generator.
  float GetRandom() const { return engine::Random::Range(min, max); }
  // Both ends excluded.
  bool Contains(float value) const { return min < value && value < max; }

  static void DeclareFields(engine::Fields<Range>& f) { f.Field("min", &Range::min).Field("max", &Range::max); }
};

}  // namespace Korvane

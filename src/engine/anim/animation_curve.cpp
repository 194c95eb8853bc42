/*
 * Samples a keyed curve: a binary search finds the segment around the time, and cubic weights
 * blend its end values and slopes.
 */
#include "engine/anim/animation_curve.h"

#include <algorithm>
#include <cmath>

namespace engine {

float AnimationCurve::Evaluate(float time) const {
  if (keys_.empty()) return 0;
  // A NaN time takes the first key: the search below needs a time strictly inside the keys.
  if (!(time > keys_.front().time)) return keys_.front().value;
  if (time >= keys_.back().time) return keys_.back().value;
  // The guards above leave a time strictly between the first and last key, so upper is neither
  // begin nor end and both neighbours exist.
  auto upper = std::upper_bound(keys_.begin(), keys_.end(), time,
                                [](float t, const CurveKey& k) { return t < k.time; });
  const CurveKey& k1 = *upper;
  const CurveKey& k0 = *(upper - 1);
  const float dt = k1.time - k0.time;
  if (dt <= 0) return k1.value;
  const float m0 = k0.outTangent;
  const float m1 = k1.inTangent;
  if (!std::isfinite(m0) || !std::isfinite(m1)) return k0.value;
  const float s = (time - k0.time) / dt;
  const float s2 = s * s;
  const float s3 = s2 * s;
  const float h00 = 2 * s3 - 3 * s2 + 1;
  const float h10 = s3 - 2 * s2 + s;
  const float h01 = -2 * s3 + 3 * s2;
  const float h11 = s3 - s2;
  // Tangents are slopes per unit of time; dt scales them to s, which runs from 0 to 1.
  return h00 * k0.value + h10 * dt * m0 + h01 * k1.value + h11 * dt * m1;
}

}  // namespace engine

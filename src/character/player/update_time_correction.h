#pragma once
// Time correction of sparse character updates: a unit updated at a coarse level of detail
// gets its updates further apart than the step it is handed; the owed time is paid back a
// little each update (at most maxFactor steps' worth owed, paid at `speed` per second of
// step), so the character keeps pace. Shared by the soldier's and the hub avatar's controllers.

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/math/mathf.h"

namespace Korvane {

// The step to run this update with: deltaTime (0 when it is negative or not a number) plus a
// share of the owed time, which `timeCorrection` keeps between updates. Only an update at a
// level above 0 after an earlier one is corrected.
inline float CorrectUpdateTime(float& timeCorrection, std::optional<float> lastUpdateTime, float now,
                               float deltaTime, int lod, float maxFactor, float speed) {
  if (!std::isfinite(deltaTime) || deltaTime < 0) deltaTime = 0;
  if (lod < 1 || !lastUpdateTime) return deltaTime;
  const float bound = maxFactor * deltaTime;
  timeCorrection = engine::Mathf::Clamp(timeCorrection + (now - *lastUpdateTime) - deltaTime, 0.0f, bound);
  const float step = engine::Mathf::Clamp(engine::Mathf::Lerp(0.0f, timeCorrection, speed * deltaTime), 0.0f, bound);
  timeCorrection = std::max(0.0f, timeCorrection - step);
  return deltaTime + step;
}

}  // namespace Korvane

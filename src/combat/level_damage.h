#pragma once
// The factor of a blow against a computer-driven unit in a cooperative level: a weapon of a
// higher level w than the victim's r deals up to the level's advantage factor (reached at
// its maximum difference), a lower one down to its disadvantage factor; equal levels give 1.

#include <cstdint>

#include "content/items/progression.h"
#include "engine/math/mathf.h"

namespace Korvane {

inline float LevelDamageFactor(const GameLevel& level, std::int32_t w, std::int32_t r) {
  using engine::Mathf;
  if (w > r)
    return Mathf::Lerp(1, level.damageAdvantageMultiplier,
                       Mathf::InverseLerp(0, static_cast<float>(level.maxDamageAdvantageLevel), static_cast<float>(w - r)));
  return Mathf::Lerp(1, level.damageDisadvantageMultiplier,
                     Mathf::InverseLerp(0, static_cast<float>(level.maxDamageDisadvantageLevel), static_cast<float>(r - w)));
}

}  // namespace Korvane

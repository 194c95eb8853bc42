#pragma once
// The factors of cooperative levels that scale a blow by the difference of two PvE levels:
// - LevelDamageFactor, a blow against a computer-driven unit: a weapon of a higher level w
//   than the victim's r deals up to the level's advantage factor (reached at its maximum
//   difference), a lower one down to its disadvantage factor; equal levels give 1;
// - DefenceDamageFactor, a blow of a computer-driven unit of the stage's level d against a
//   player defending at level r: a player above the stage takes down to the level's
//   receiving-advantage factor, one below up to its receiving-disadvantage factor.

#include <cstdint>

#include "content/items/progression.h"
#include "engine/math/mathf.h"

namespace Korvane {

// 1 at equal levels; towards `advantage` as `ahead` outranks `behind` by up to maxAdvantage
// levels, towards `disadvantage` as it trails by up to maxDisadvantage.
inline float LevelDifferenceFactor(std::int32_t ahead, std::int32_t behind, float advantage, std::int32_t maxAdvantage,
                                   float disadvantage, std::int32_t maxDisadvantage) {
  using engine::Mathf;
  if (ahead > behind)
    return Mathf::Lerp(1, advantage,
                       Mathf::InverseLerp(0, static_cast<float>(maxAdvantage), static_cast<float>(ahead - behind)));
  return Mathf::Lerp(1, disadvantage,
                     Mathf::InverseLerp(0, static_cast<float>(maxDisadvantage), static_cast<float>(behind - ahead)));
}

inline float LevelDamageFactor(const GameLevel& level, std::int32_t w, std::int32_t r) {
  return LevelDifferenceFactor(w, r, level.damageAdvantageMultiplier, level.maxDamageAdvantageLevel,
                               level.damageDisadvantageMultiplier, level.maxDamageDisadvantageLevel);
}

inline float DefenceDamageFactor(const GameLevel& level, std::int32_t d, std::int32_t r) {
  return LevelDifferenceFactor(r, d, level.damageReceivingAdvantageMultiplier, level.maxDefenceAdvantageLevel,
                               level.damageReceivingDisadvantageMultiplier, level.maxDefenceDisadvantageLevel);
}

}  // namespace Korvane

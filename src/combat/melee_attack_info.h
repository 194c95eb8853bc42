#pragma once
// The part of a melee hit window's description that damage reads, and the registry that
// turns its byte identifier back into it (the dealer's melee handler implements it).

#include <cstdint>

#include "combat/damage_types.h"

namespace Korvane {

struct MeleeAttackInfo {
  float damageMultiplier = 1;
  bool allowTeamDamaging = false;
  float teamDamageMultiplier = 0;
  DamageLevel damageLevel = DamageLevel::Low;
};

class IMeleeAttackInfoManager {
 public:
  virtual ~IMeleeAttackInfoManager() = default;
  virtual std::uint8_t GetMeleeAttackInfoID(const MeleeAttackInfo* info) const = 0;
  virtual const MeleeAttackInfo* GetMeleeAttackInfoByID(std::uint8_t identifier) const = 0;
};

}  // namespace Korvane

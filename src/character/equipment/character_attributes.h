#pragma once
// What worn equipment does to a character: movement speed and armour, recomputed from the
// equipped pieces whenever they change, and the armour's factor on incoming damage.

#include <cstdint>
#include <vector>

#include "content/items/weapons.h"
#include "engine/core/behaviour.h"

namespace Korvane {

class IDamageDealer;  // the combat code's dealer of damage

inline constexpr int32_t pvpHalfDamageReductionArmor = 300;
inline constexpr int32_t pveHalfDamageReductionArmor = 200;

// Against a player the curve runs from 0.7 at armour 0 towards 0.1; against anything else
// from 1 towards 0. Negative armour raises it.
float CalculateDamageMultiplier(int32_t armor, bool isPVP);

// One worn piece: the equipment item (may be none) and its upgrade level.
struct EquippedPiece {
  const EquipmentItem* item = nullptr;
  uint32_t itemLevel = 0;
};

class CharacterAttributesHandler : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(CharacterAttributesHandler, engine::Behaviour, "Korvane.CharacterAttributesHandler")

 public:
  const CharacterAttributes& characterAttributes() const { return attributes_; }
  void SetCharacterAttributes(const CharacterAttributes& value) { attributes_ = value; }

  // Starts from the first base entry of the character settings and adds each piece's
  // modifier, vest first and full skin last; sorts the list in place.
  virtual void UpdateAttributes(std::vector<EquippedPiece>& currentEquipmentItems);

 private:
  CharacterAttributes attributes_{1.0f, 0};
};

}  // namespace Korvane

/*
 * Turns armour into a damage factor and folds the worn pieces' modifiers into one set of
 * attributes, which replaces the stored set only once all pieces are applied.
 */
#include "character/equipment/character_attributes.h"

#include <algorithm>
#include <cmath>

#include "content/settings/settings_documents.h"

namespace Korvane {

float CalculateDamageMultiplier(int32_t armor, bool isPVP) {
  const float a = static_cast<float>(armor);
  const float absA = std::fabs(a);
  // Armour 300 gives (1 - 0.5) * 0.6 + 0.1 = 0.4. The absolute value keeps the divisor positive
  // for negative armour.
  if (isPVP) return (1.0f - a / (absA + static_cast<float>(pvpHalfDamageReductionArmor))) * 0.6f + 0.1f;
  // Armour 200 gives 0.5 and armour -200 gives 1.5.
  return 1.0f - a / (absA + static_cast<float>(pveHalfDamageReductionArmor));
}

void CharacterAttributesHandler::UpdateAttributes(std::vector<EquippedPiece>& currentEquipmentItems) {
  CharacterAttributes result{1.0f, 0};
  if (const CharacterSettings* settings = CharacterSettings::instance();
      settings && !settings->characterBaseAttributesList.empty())
    result = settings->characterBaseAttributesList.front();
  // Each modifier works on the result of those before it, so order can matter; pieces of equal
  // priority keep the caller's order.
  std::stable_sort(currentEquipmentItems.begin(), currentEquipmentItems.end(),
                   [](const EquippedPiece& a, const EquippedPiece& b) {
                     const int pa = a.item ? a.item->contributionPriority() : 0;
                     const int pb = b.item ? b.item->contributionPriority() : 0;
                     return pa < pb;
                   });
  for (const EquippedPiece& piece : currentEquipmentItems)
    if (piece.item) piece.item->GetCharacterAttributesModifier(static_cast<int32_t>(piece.itemLevel)).Apply(result);
  attributes_ = result;
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::CharacterAttributesHandler)

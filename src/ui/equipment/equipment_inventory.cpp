/*
 * Turns any requested number into a valid position in a table of setups and optionally saves it.
 */
#include "ui/equipment/equipment_inventory.h"

#include <cmath>

#include "engine/prefs/player_prefs.h"

namespace Korvane::EquipmentSetting {

void Equipments::SetIndex(int32_t newIndex, bool save) {
  const auto length = static_cast<float>(equipment.size());
  if (equipment.empty()) {
    index = 0;
  } else {
    // Floor, unlike truncation, also wraps negatives: with 3 entries, -1 gives -1 - (-1 * 3) = 2.
    const float wrapped = static_cast<float>(newIndex) - std::floor(static_cast<float>(newIndex) / length) * length;
    index = static_cast<int32_t>(wrapped);
    if (index < 0 || index >= static_cast<int32_t>(equipment.size())) index = 0;
  }
  if (save) engine::PlayerPrefs::SetInt(key, index);
}

}  // namespace Korvane::EquipmentSetting

KORVANE_DEFINE_TYPE(Korvane::EquipmentSetting::EquipmentInventory)

/*
 * Sorts weapon attachments into kinds by their runtime class and gives the enumerators of both
 * slot enums a printable name. The functions keep no state, so they may be called in whatever
 * order, and the names are string literals that callers must not free.
 */
#include "ui/equipment/equipment_types.h"

namespace Korvane::EquipmentSetting {

// The class decides, not a stored tag, so an object of a subclass of WeaponScopeItem answers true
// for the scope kind. Null is turned away before the switch, which also covers a null attachment
// asked about with kind None.
bool IsOfAttachmentKind(const WeaponAttachmentItem* attachment, Enum_WeaponAttachment kind) {
  if (!attachment) return false;
  switch (kind) {
    case Enum_WeaponAttachment::WeaponMuzzleItem: return dynamic_cast<const WeaponMuzzleItem*>(attachment) != nullptr;
    case Enum_WeaponAttachment::WeaponScopeItem: return dynamic_cast<const WeaponScopeItem*>(attachment) != nullptr;
    case Enum_WeaponAttachment::WeaponRailItem: return dynamic_cast<const WeaponRailItem*>(attachment) != nullptr;
    case Enum_WeaponAttachment::WeaponSideRailItem:
      return dynamic_cast<const WeaponSideRailItem*>(attachment) != nullptr;
    default: return false;
  }
}

const char* ModeName(Enum_EquipmentMode mode) {
  switch (mode) {
    case Enum_EquipmentMode::None: return "None";
    case Enum_EquipmentMode::PrimaryWeapon: return "PrimaryWeapon";
    case Enum_EquipmentMode::SecondaryWeapon: return "SecondaryWeapon";
    case Enum_EquipmentMode::MeleeWeapon: return "MeleeWeapon";
    case Enum_EquipmentMode::Helmet: return "Helmet";
    case Enum_EquipmentMode::Vest: return "Vest";
    case Enum_EquipmentMode::Grenade: return "Grenade";
    case Enum_EquipmentMode::Skin: return "Skin";
    case Enum_EquipmentMode::FullSkin: return "FullSkin";
    case Enum_EquipmentMode::Backpack: return "Backpack";
  }
  // Reached by a number outside the enumerators, such as 10 cast to the mode. The switch has no
  // default, which lets a compiler warn when a new enumerator gets no name.
  return "Unknown";
}

const char* AttachmentName(Enum_WeaponAttachment kind) {
  switch (kind) {
    case Enum_WeaponAttachment::None: return "None";
    case Enum_WeaponAttachment::WeaponMuzzleItem: return "WeaponMuzzleItem";
    case Enum_WeaponAttachment::WeaponScopeItem: return "WeaponScopeItem";
    case Enum_WeaponAttachment::WeaponRailItem: return "WeaponRailItem";
    case Enum_WeaponAttachment::WeaponSideRailItem: return "WeaponSideRailItem";
  }
  return "Unknown";
}

}  // namespace Korvane::EquipmentSetting

KORVANE_DEFINE_TYPE(WeaponAttachButtonPoint)

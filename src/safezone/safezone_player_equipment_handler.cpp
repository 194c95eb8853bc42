/*
 * Dresses a hub character in two steps, worn pieces first and the primary gun after them, and
 * keeps the gun holder in place. OnFinalizedLoadingEquipments picks a mounting point from the
 * loaded pieces, and UpdateUnequippedWeaponMountingPoint asks that point for a pose each time it
 * runs.
 */
#include "safezone/safezone_player_equipment_handler.h"

#include "content/items/weapons.h"

namespace Korvane {

void SafeZonePlayerEquipmentHandler::UpdateEquipment() {
  PlayerEquipmentHandler::UpdateEquipment();
  EquipWeapon();
}

void SafeZonePlayerEquipmentHandler::EquipWeapon() {
  const WeaponWithAttachments& weapon = inventoryData().GetWeaponWithAttachments(static_cast<std::int32_t>(WeaponType::PrimaryWeapon));
  Attachments attachments;
  // Empty attachment slots are dropped here, so the list handed on holds no null entries.
  for (const WeaponAttachmentItem* a : weapon.weaponAttachments)
    if (a) attachments.push_back(a);
  CharacterEquipmentHandler::EquipWeapon(weapon.weapon, attachments, enhancementItems(), weapon.itemLevel,
                                         characterType(), GetRendererLayer(), GetProbeAnchor(), true, {});
}

void SafeZonePlayerEquipmentHandler::OnFinalizedLoadingEquipments(const std::vector<Equipment*>& equipments) {
  // Cleared before the search, so a new outfit without a mounting point does not keep the old
  // outfit's.
  unequippedWeaponMountingPoint_ = nullptr;
  for (Equipment* equipment : equipments) {
    if (!equipment) continue;
    if (UnequippedWeaponMountingPoint* point = equipment->GetUnequippedWeaponMountingPoint()) {
      unequippedWeaponMountingPoint_ = engine::Ref<UnequippedWeaponMountingPoint>(point);
      return;
    }
  }
}

void SafeZonePlayerEquipmentHandler::UpdateUnequippedWeaponMountingPoint() {
  // The holder inside the body (the stand-in the gun holder left behind, when it left).
  engine::Transform* holder = weaponInventoryProxyTransform() ? weaponInventoryProxyTransform() : weaponInventoryTransform.Get();
  if (!holder) return;
  engine::Vector3 position;
  engine::Quaternion rotation;
  // Having a point is not enough: when GetMountingPoint returns false, the holder also falls back
  // to the template pose, which is relative to its parent, not to the world.
  if (const UnequippedWeaponMountingPoint* point = unequippedWeaponMountingPoint();
      point && point->GetMountingPoint(characterBonesMap(), position, rotation)) {
    holder->SetPosition(position);
    holder->SetRotation(rotation);
  } else {
    holder->SetLocalPosition(weaponMountingPointLocalPosition);
    holder->SetLocalRotation(weaponMountingPointLocalRotation);
  }
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::SafeZonePlayerEquipmentHandler)

/*
 * Gives programs that use no equipment class directly one function that touches the static type of
 * each component listed in it.
 */
#include "character/equipment/install.h"

#include "character/equipment/character_equipment_handler.h"
#include "character/equipment/character_preview_equipment_handler.h"
#include "character/equipment/player_inventory.h"

namespace Korvane::character::equipment {

// A new component that templates name needs its own line here, derived classes included: Equipment
// and CountrySpecifiedEquipment are listed separately, as are the character, preview and player
// handlers.
void RegisterTypes() {
  Equipment::StaticType();
  CountrySpecifiedEquipment::StaticType();
  EquipmentMounting::StaticType();
  UnequippedWeaponMountingPoint::StaticType();
  CharacterTypeHandler::StaticType();
  CharacterAttributesHandler::StaticType();
  CharacterWeaponModel::StaticType();
  CharacterMeleeWeaponModel::StaticType();
  CharacterWeaponProxy::StaticType();
  CharacterMeleeWeaponProxy::StaticType();
  OnAnimatorMoveReceiver::StaticType();
  CharacterEquipmentHandler::StaticType();
  CharacterPreviewEquipmentHandler::StaticType();
  PlayerEquipmentHandler::StaticType();
  PlayerInventory::StaticType();
}

}  // namespace Korvane::character::equipment

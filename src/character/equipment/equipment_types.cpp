/*
 * Requests the static type of the worn pieces, weapon models and proxies, handlers and inventory,
 * for the effect of the calls alone, as the results are dropped.
 */
#include "character/equipment/equipment_types.h"

#include "character/equipment/character_equipment_handler.h"
#include "character/equipment/character_preview_equipment_handler.h"
#include "character/equipment/player_inventory.h"

namespace Korvane {

// Names the same types as RegisterTypes in install.cpp; a component added to one list must be
// added to the other to keep them equal.
void RegisterEquipmentTypes() {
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

}  // namespace Korvane

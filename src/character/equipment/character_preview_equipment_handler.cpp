/*
 * Sets up a preview's worn pieces in the name of another handler, looking the local handlers up
 * afresh for each piece, so a later change of local character leaves pieces already set up as they
 * are.
 */
#include "character/equipment/character_preview_equipment_handler.h"

#include "engine/core/world_local.h"

namespace Korvane {

LocalEquipmentHandlers& LocalEquipmentHandlers::Current() {
  static engine::WorldLocal<LocalEquipmentHandlers> slot;
  return slot.Get();
}

void CharacterPreviewEquipmentHandler::SetupEquipment(Equipment* equipment) {
  const LocalEquipmentHandlers& local = LocalEquipmentHandlers::Current();
  // With neither reference set, the preview handler passes itself, so Setup still receives a
  // non-null handler.
  CharacterEquipmentHandler* owner = local.matchPlayer ? local.matchPlayer.Get()
                                     : local.hubAvatar ? local.hubAvatar.Get()
                                                       : this;
  equipment->Setup(owner);
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::CharacterPreviewEquipmentHandler)

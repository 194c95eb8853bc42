#pragma once
// The equipment handler of a menu's three-dimensional preview: its pieces are set up for the
// local player (the match player's handler, else the hub avatar's), so that a preview shows,
// for example, the player's country.

#include "character/equipment/character_equipment_handler.h"
#include "engine/core/ref.h"

namespace Korvane {

// Filled by the player and hub code when their local character starts; empty otherwise.
struct LocalEquipmentHandlers {
  engine::Ref<CharacterEquipmentHandler> matchPlayer;
  engine::Ref<CharacterEquipmentHandler> hubAvatar;
  static LocalEquipmentHandlers& Current();
};

class CharacterPreviewEquipmentHandler : public CharacterEquipmentHandler {
  KORVANE_DECLARE_TYPE(CharacterPreviewEquipmentHandler, CharacterEquipmentHandler, "Korvane.CharacterPreviewEquipmentHandler")

 public:
  void SetupEquipment(Equipment* equipment) override;
};

}  // namespace Korvane

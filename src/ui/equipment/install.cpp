/*
 * Asks the preview, market, battle pass and attachment point classes for their static type, one
 * after another. The results are dropped, so the calls are made for their effect alone.
 */
#include "ui/equipment/install.h"

#include "client/playerdata/player_data_manager.h"
#include "engine/core/debug.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/routines/routine_waits.h"
#include "ui/equipment/equipment_event_manager.h"
#include "ui/equipment/equipment_inventory.h"
#include "ui/equipment/equipment_lists.h"
#include "ui/equipment/preview_handlers.h"
#include "ui/equipment/weapon_skin_ui.h"

namespace Korvane::ui::equipment {

// A class added to these screens needs its own line here to be covered by this call.
void RegisterTypes() {
  using namespace Korvane::UI;  // the screens' names, as their own code writes them
  // Names without a leading :: are found through the using-directive or the enclosing namespaces.
  // The ones written with :: are looked up from the global namespace, so a class of the same name
  // in Korvane::UI cannot be picked by mistake.
  CharacterPreview::StaticType();
  CharacterPreviewManager::StaticType();
  PreviewerAspectRatioFOV::StaticType();
  SelectWeaponPreviewManager::StaticType();
  MarketMeleeWeaponPreviewManager::StaticType();
  MarketPreviewManager::StaticType();
  SafeZoneCharacterPreviewHandler::StaticType();
  MeleeWeaponPreviewHandler::StaticType();
  EquipmentPreviewHandler::StaticType();
  RenderTextureConsumer::StaticType();
  RotationGestureHandler::StaticType();
  Rotator::StaticType();
  WeaponLayerHandler::StaticType();
  ::PreviewCamera::StaticType();
  ::PreviewDrag::StaticType();
  ::PreviewDragItem::StaticType();
  ::WeaponAttachButtonPoint::StaticType();
  ::SafeZonePreviewDataCenter::StaticType();
  ::MarketCharacterPreviewHandler::StaticType();
  ::MarketWeaponPreviewHandler::StaticType();
  ::SafeZoneWeaponPreviewHandler::StaticType();
  ::SelectWeaponSkinUI::StaticType();
  BattlePassCharPreviewer::StaticType();
  BattlePassWeaponPreviewer::StaticType();
}

}  // namespace Korvane::ui::equipment

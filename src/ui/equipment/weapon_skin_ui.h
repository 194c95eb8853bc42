#pragma once
// The skin mode of the equipment selector page: on a gun's page a toggle swaps the list for
// the skins the gun allows at the player's level, tapping one shows it on the gun rig of
// EquipmentInventory, and the skin button equips the shown skin on the gun in loadout 0 (the
// hub saves the loadout when the page closes). Leaving skin mode without equipping changes
// nothing but the view, which goes back to the gun. Enabling the page always starts in the
// normal mode with the toggle off; the toggle shows on the two gun slots only. Main thread.

#include <map>
#include <vector>

#include "content/items/weapons.h"
#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"
#include "ui/equipment/equipment_lists.h"
#include "ui/equipment/equipment_types.h"
#include "ui/toolkit/item_strip.h"

namespace Korvane::EquipmentSetting {
class SelectEquipmentController;
}

class SelectWeaponSkinUI : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(SelectWeaponSkinUI, engine::Behaviour, "SelectWeaponSkinUI")

 public:
  engine::Ref<engine::Toggle> weaponSkinToggle;
  engine::Ref<Korvane::UI::ScrollRectItemController> weaponScrollRect;
  engine::Ref<engine::Button> equipBtn;
  engine::Ref<engine::Button> weaponSkinBtn;
  engine::Ref<engine::Button> equipBackBtn;
  const Korvane::WeaponSkinItem* currentSelectWeaponSkinItem = nullptr;
  std::vector<const Korvane::WeaponSkinItem*> weaponSkinList;
  std::map<const Korvane::WeaponSkinItem*, engine::Ref<Korvane::EquipmentSetting::EquipScrollItemReference>> equipComponentDict;
  engine::Ref<Korvane::EquipmentSetting::EquipScrollItemReference> equipReference;

  Korvane::EquipmentSetting::Enum_EquipmentMode equipmentMode() const;
  const Korvane::WeaponItem* weaponItem() const;
  // The first skin among the attachments on the page's gun in loadout 0, or none.
  const Korvane::WeaponSkinItem* equippedWeaponSkin() const;

  void ToggleSkinToggle(bool show);
  void SwitchButtonActive(bool active);
  void RegisterWeaponSkinToggle();
  void WeaponSkinCallback(engine::GameObject* row, int32_t index);
  void SetWeaponSkin(const Korvane::WeaponSkinItem* skin);
  void EquipWeaponSkin();

  static void DeclareFields(engine::Fields<SelectWeaponSkinUI>& f) {
    f.Field("weaponSkinToggle", &SelectWeaponSkinUI::weaponSkinToggle)
        .Field("weaponScrollRect", &SelectWeaponSkinUI::weaponScrollRect)
        .Field("equipBtn", &SelectWeaponSkinUI::equipBtn)
        .Field("weaponSkinBtn", &SelectWeaponSkinUI::weaponSkinBtn)
        .Field("equipBackBtn", &SelectWeaponSkinUI::equipBackBtn);
  }

 protected:
  void Awake() override;
  void Start() override;
  void OnEnable() override;

 private:
  void OnSkinToggle(bool on);
  engine::Ref<Korvane::EquipmentSetting::SelectEquipmentController> selectEquipmentController_;
  engine::Ref<Korvane::EquipmentSetting::EquipmentSelectorPanel> selectorPanel_;
};

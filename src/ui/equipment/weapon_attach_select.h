#pragma once
// The attachment page of a weapon's selector page: a kind button (WeaponAttachSelector) tells
// the hub which attachment kind was chosen; WeaponAttachSelectController then fills the list
// with the owned attachments of that kind the weapon accepts at its level, preselects the
// equipped one (else the first), shows the tapped one's name and the values it adds, and its
// Equip mounts it on the weapon in loadout 0 and moves the list's mark.
//
// The chosen attachments are mounted on the model of the equipment screen's gun rig (the one
// registered in EquipmentInventory); the page's setup waits for that rig, and the list and
// Equip work without it.
// Main thread only.

#include <vector>

#include "content/items/weapons.h"
#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/routines/routine.h"
#include "engine/ui/ui.h"
#include "ui/equipment/detail_notices.h"
#include "ui/equipment/equipment_lists.h"
#include "ui/equipment/equipment_types.h"

namespace Korvane::UI {

class WeaponAttachSelectController : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(WeaponAttachSelectController, engine::Behaviour, "Korvane.UI.WeaponAttachSelectController")

 public:
  using Enum_WeaponAttachment = EquipmentSetting::Enum_WeaponAttachment;

  engine::Ref<engine::GameObject> selectScrollView;
  engine::Ref<UpgradeDetailNoticeHandler> upgradeDetailNoticeHandler;
  // Taken from the same object when the scene leaves it empty.
  engine::Ref<EquipmentSetting::EquipmentSelectorPanel> selectorPanel;
  const WeaponAttachmentItem* currentWeaponAttachItem = nullptr;
  engine::RoutineHandle resetCor;

  Enum_WeaponAttachment weaponAttachmentMode() const;

  void SetWeaponAttachDisplayEvent(Enum_WeaponAttachment kind);
  void SetWeaponAttachItem(const WeaponAttachmentItem* attachment);
  void EquipAttachBtnAction();
  void ResetWeaponAttach();
  void RefreshWeaponAttachDisplay(Enum_WeaponAttachment kind, const std::vector<const WeaponAttachmentItem*>& list);
  void RefreshWeaponAttachmentPreview();
  void SetWeaponAttachmentMode(Enum_WeaponAttachment kind);
  // The first equipped attachment of the kind on the chosen weapon (loadout 0), or none.
  const WeaponAttachmentItem* GetEquippedWeaponAttachmentItems(Enum_WeaponAttachment kind) const;

  static void DeclareFields(engine::Fields<WeaponAttachSelectController>& f) {
    f.Field("selectScrollView", &WeaponAttachSelectController::selectScrollView)
        .Field("upgradeDetailNoticeHandler", &WeaponAttachSelectController::upgradeDetailNoticeHandler)
        .Field("selectorPanel", &WeaponAttachSelectController::selectorPanel);
  }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override { selectScrollView = nullptr; }

 private:
  engine::Routine SetupWhenReady();
  // The attachments the preview would carry; mounted once a rig shows the weapon.
  void MountOnPreview(const std::vector<const WeaponAttachmentItem*>& list);
  std::vector<EquipmentSetting::WeaponScrollRectCtrl*> Lists() const;
};

}  // namespace Korvane::UI

// One kind button of the attachment page.
class WeaponAttachSelector : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(WeaponAttachSelector, engine::Behaviour, "WeaponAttachSelector")

 public:
  Korvane::EquipmentSetting::Enum_WeaponAttachment attachment_mode = Korvane::EquipmentSetting::Enum_WeaponAttachment::None;
  // The button on the same object when the scene leaves it empty.
  engine::Ref<engine::Button> attachBtn;

  void SendWeapobnAttachMassage(Korvane::EquipmentSetting::Enum_WeaponAttachment mode);

  static void DeclareFields(engine::Fields<WeaponAttachSelector>& f) {
    f.Field("attachment_mode", &WeaponAttachSelector::attachment_mode).Field("attachBtn", &WeaponAttachSelector::attachBtn);
  }

 protected:
  void Awake() override;
};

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
#include "ui/toolkit/panel_motions.h"

namespace engine {
class Camera;
}  // namespace engine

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

// Keeps the kind buttons over the marks of the weapon that the preview rig shows: after each
// frame's updates each shown button moves to where its mark appears in the preview picture
// (the rail button sits on the side rail when the gun has one). The rig is the one
// EquipmentInventory holds; its off-screen camera and the marks (WeaponAttachButtonPoint) are
// found under it.
class WeaponAttachButtonPreview : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(WeaponAttachButtonPreview, engine::Behaviour, "Korvane.UI.WeaponAttachButtonPreview")

 public:
  engine::Ref<CommonUIMotionController> attachButtonCtrl;
  engine::Ref<engine::GameObject> weaponsUI;
  engine::Ref<engine::Button> weaponMuzzleBtn;
  engine::Ref<engine::Button> weaponScopeBtn;
  engine::Ref<engine::Button> weaponRailBtn;
  engine::Ref<engine::RectTransform> equipmentPreviewImage;
  WeaponAttachmentType currentAttachType = WeaponAttachmentType::None;

  void ResetAttachType(PanelMode mode);
  void RefreshAttachButton(engine::Button* button, EquipmentSetting::Enum_WeaponAttachment kind);
  // The button over the world point as the camera sees it in the preview picture; a point
  // behind the camera, whose projection comes out flipped, is mirrored back through the
  // picture's centre so that the button stays on the mark's side.
  void UpdateWeaponAttachmentButton(engine::Button* button, engine::RectTransform* previewRect, const engine::Camera& camera,
                                    engine::Vector3 worldPosition) const;

  static void DeclareFields(engine::Fields<WeaponAttachButtonPreview>& f) {
    f.Field("attachButtonCtrl", &WeaponAttachButtonPreview::attachButtonCtrl)
        .Field("weaponsUI", &WeaponAttachButtonPreview::weaponsUI)
        .Field("weaponMuzzleBtn", &WeaponAttachButtonPreview::weaponMuzzleBtn)
        .Field("weaponScopeBtn", &WeaponAttachButtonPreview::weaponScopeBtn)
        .Field("weaponRailBtn", &WeaponAttachButtonPreview::weaponRailBtn)
        .Field("equipmentPreviewImage", &WeaponAttachButtonPreview::equipmentPreviewImage);
  }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

 private:
  float ScaleFactor() const;
  engine::EventToken motionToken_;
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

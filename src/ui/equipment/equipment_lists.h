#pragma once
// The equipment selector's lists: for one slot at a time a snapping strip of the items the
// player owns for it, in inventory order, with the one equipped in the first loadout marked.
//
// - A list controller (one per kind) is added to the selector's scroll view when the slot is
//   opened and fills the strip; it destroys itself when disabled, so each opening starts
//   empty. An item listed twice gets two rows; its position and row are the first ones. An
//   equipped item the player does not own marks no row and the strip focuses on nothing (-1).
//   Owned identifiers the content does not know give no row and one log line each.
// - The helmet, vest, bag and costume lists draw a row as "wear nothing" (no icon) only for a
//   placeholder item of the content (name key "None"), never for the first owned item.
// - A row's tap, handed to the strip's focus frame, raises the kind's event of the hub; the
//   second helmet row also steps the hub's shop tutorial on (EquipMask) while it runs.
// - EquipmentUIPanel: the screen's root as a hub menu panel.
// - EquipmentSelectorPanel binds the Equip and back buttons per page and shows the attachment
//   buttons of the weapon chosen; EquipmentPanel switches between the overview, the selector
//   and the upgrade page, and floats "Loadout Not Saved" when the hub could not write the
//   loadout file, or the game server's reason when it refused the loadout at admission (the
//   loadout file is left as it was).
// Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "content/items/weapons.h"
#include "engine/core/behaviour.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"
#include "foundation/object_pool.h"
#include "foundation/singleton.h"
#include "ui/equipment/equipment_types.h"
#include "ui/legacy/panel_framework.h"
#include "ui/menus/safe_zone_ui_panel.h"
#include "safezone/safezone_ui_event_handler.h"
#include "ui/toolkit/item_strip.h"

namespace Korvane::EquipmentSetting {

enum class EquipScrollItemType : int32_t { NoneItem = 0, EquipItem = 1 };
enum class Enum_EquipmentPanel : int32_t { EquipmentPanel = 0, InfoPanel = 1, AttachmentPanel = 2 };

class EquipScrollItemReference : public engine::Behaviour, public ObjectPooling::IPoolObjectCallback {
  KORVANE_DECLARE_TYPE(EquipScrollItemReference, engine::Behaviour, "Korvane.EquipmentSetting.EquipScrollItemReference")

 public:
  engine::Ref<engine::Button> itemButton;
  engine::Ref<engine::Text> equipTittle;
  engine::Ref<engine::Image> equipmentImage;
  engine::Ref<engine::GameObject> equippedMask;
  engine::Ref<engine::Text> statusText;
  const WeaponItem* weaponItem = nullptr;

  engine::Button* ItemButton() const { return itemButton.Get(); }

  void SetWeaponView(const WeaponItem* item, bool isEquipped);
  void SetMeleeWeaponView(const MeleeWeaponItem* item, bool isEquipped);
  void SetWeaponAttachment(const WeaponAttachmentItem* item, bool isEquipped);
  void SetWeaponSkin(const WeaponSkinItem* item, std::function<void(const WeaponSkinItem*)> onClickCallback,
                     bool isEquipped);
  void SetHelmetView(const HelmetItem* item, int32_t scrollIndex, bool isEquipped, EquipScrollItemType type);
  void SetVestView(const VestItem* item, bool isEquipped, EquipScrollItemType type);
  void SetBagView(const BagItem* item, bool isEquipped, EquipScrollItemType type);
  void SetFullSkinView(const FullSkinItem* item, bool isEquipped, EquipScrollItemType type);
  void SetSkinView(const SkinItem* item, bool isEquipped, EquipScrollItemType type);
  void SetGrenadeView(const GrenadeItem* item, bool isEquipped, EquipScrollItemType type);
  void SetEquippedView(bool isEquipped, bool resetStatusText);
  void RefeshEquipImage(const std::string& sprite);

  void OnSpawned(ObjectPooling::SpawnPool*) override {}
  void OnDespawned() override { ClearSprite(); }

  static void DeclareFields(engine::Fields<EquipScrollItemReference>& f) {
    f.Field("itemButton", &EquipScrollItemReference::itemButton)
        .Field("equipTittle", &EquipScrollItemReference::equipTittle)
        .Field("equipmentImage", &EquipScrollItemReference::equipmentImage)
        .Field("equippedMask", &EquipScrollItemReference::equippedMask)
        .Field("statusText", &EquipScrollItemReference::statusText);
  }

 protected:
  // Hands a waiting tap action to the row's focus displayer once the strip has made it.
  void LateUpdate() override;
  void OnDestroy() override { ClearSprite(); }

 private:
  void SharedView(const ItemSystem::Item* item, bool isEquipped, EquipScrollItemType type, std::function<void()> click);
  void HandOverClick(std::function<void()> action);
  void ClearSprite();

  std::function<void()> pendingClick_;
};

// What every list controller keeps: the items in order, the first position of each and the
// first row shown for each.
template <class TItem>
class EquipListBase : public engine::Behaviour {
 public:
  engine::Ref<Korvane::UI::ScrollRectItemController> scrollRectItemCtrl;
  std::vector<const TItem*> itemList;
  std::map<const TItem*, int32_t> indexDict;
  std::map<const TItem*, engine::Ref<EquipScrollItemReference>> scrollRefDict;

  // The position of the item in the list, -1 when absent.
  int32_t IndexOf(const TItem* item) const {
    auto found = item ? indexDict.find(item) : indexDict.end();
    return found == indexDict.end() ? -1 : found->second;
  }
  // The first row shown for the item, or null.
  EquipScrollItemReference* RowOf(const TItem* item) const {
    auto found = item ? scrollRefDict.find(item) : scrollRefDict.end();
    return found == scrollRefDict.end() ? nullptr : found->second.Get();
  }

 protected:
  void Awake() override { Strip(); }
  void OnDisable() override { engine::Object::Destroy(this); }

  Korvane::UI::ScrollRectItemController* Strip() {
    if (!scrollRectItemCtrl.Get())
      scrollRectItemCtrl =
          engine::Ref<Korvane::UI::ScrollRectItemController>(gameObject()->GetComponent<Korvane::UI::ScrollRectItemController>());
    return scrollRectItemCtrl.Get();
  }
  virtual const TItem* EquippedItem() const = 0;
  virtual void View(EquipScrollItemReference* row, const TItem* item, int32_t index, bool isEquipped) = 0;

  // Refills the strip; focus -1 asks for the equipped position.
  void Fill(const std::vector<const TItem*>& items, std::optional<int32_t> focus, bool hasAnim);
  void SetStatus(const TItem* item, bool equipped) {
    if (EquipScrollItemReference* row = RowOf(item)) row->SetEquippedView(equipped, false);
  }
};

// Logs each owned identifier the content does not know, once per list filling.
void LogUnknownOwnedItems();

template <class TItem>
void EquipListBase<TItem>::Fill(const std::vector<const TItem*>& items, std::optional<int32_t> focus, bool hasAnim) {
  LogUnknownOwnedItems();
  itemList.clear();
  indexDict.clear();
  for (const TItem* item : items) {
    indexDict.emplace(item, static_cast<int32_t>(itemList.size()));
    itemList.push_back(item);
  }
  Korvane::UI::ScrollRectItemController* strip = Strip();
  if (!strip) return engine::Debug::LogError("The equipment list has no strip");
  engine::Ref<EquipListBase<TItem>> self(this);
  strip->Setup(
      static_cast<int32_t>(itemList.size()),
      [self](engine::GameObject* row, int32_t index) {
        EquipListBase<TItem>* list = self.Get();
        auto* reference = row ? row->GetComponent<EquipScrollItemReference>() : nullptr;
        if (!list || !reference || index < 0 || static_cast<std::size_t>(index) >= list->itemList.size()) return;
        const TItem* item = list->itemList[static_cast<std::size_t>(index)];
        list->View(reference, item, index, index == list->IndexOf(list->EquippedItem()));
        list->scrollRefDict.emplace(item, engine::Ref<EquipScrollItemReference>(reference));
      },
      focus.value_or(IndexOf(EquippedItem())), hasAnim);
}

class WeaponScrollRectCtrl : public EquipListBase<WeaponItem> {
  KORVANE_DECLARE_TYPE(WeaponScrollRectCtrl, engine::Behaviour, "Korvane.EquipmentSetting.WeaponScrollRectCtrl")

 public:
  WeaponType weaponType = WeaponType::PrimaryWeapon;
  // The attachment mode: the attachments of one kind for the weapon chosen on the page.
  std::vector<const WeaponAttachmentItem*> attachItemList;
  std::map<const WeaponAttachmentItem*, engine::Ref<EquipScrollItemReference>> weaponAttachScrollRefDict;
  std::vector<const WeaponAttachmentItem*> WeaponMuzzleList, WeaponScopeList, WeaponRailList, WeaponSideRailList;
  Enum_WeaponAttachment currentWeaponAttachMode = Enum_WeaponAttachment::None;

  void SetWeaponData(WeaponType type) {
    weaponType = type;
    SetWeaponData();
  }
  void SetWeaponData();
  // Refills focused on the weapon, without animation.
  void SetWeaponData(const WeaponItem* weapon);
  void SetEquipStatus(const WeaponItem* item) { SetStatus(item, true); }
  void ReleaseEquipStatus(const WeaponItem* item) { SetStatus(item, false); }
  int32_t GetWeaponItemIndex(const WeaponItem* item) const { return IndexOf(item); }
  int32_t GetTargetWeponIndex(const WeaponItem* item) const { return IndexOf(item); }
  void ClearWeaponAttachScrollRefDict() { weaponAttachScrollRefDict.clear(); }
  // Fills the strip with the attachments, focused on the one of the mode's kind equipped on
  // the chosen weapon in loadout 0 (-1 when none).
  void SetWeaponAttachData(const std::vector<const WeaponAttachmentItem*>& attachList, Enum_WeaponAttachment mode);
  void SetWeaponAttachStatus(const WeaponAttachmentItem* attachment);
  void ReleaseWeaponAttachStatus(const WeaponAttachmentItem* attachment);
  void ClearAttachItemList();
  // The position of the mode's equipped attachment in its kind's list, -1 when none.
  int32_t GetEquippedAttachmentIndex();
  // The first of `equipped` of the kind, else the first such of `defaults`, else none.
  static const WeaponAttachmentItem* GetEquippedWeaponAttachmentItems(const std::vector<const WeaponAttachmentItem*>& equipped,
                                                                      const std::vector<const WeaponAttachmentItem*>& defaults,
                                                                      Enum_WeaponAttachment attachmentType);

 protected:
  const WeaponItem* EquippedItem() const override;
  void View(EquipScrollItemReference* row, const WeaponItem* item, int32_t index, bool isEquipped) override;

 private:
  void AttachmentRow(engine::GameObject* row, int32_t index);
  std::vector<const WeaponAttachmentItem*>* KindList(Enum_WeaponAttachment kind);
};

class MeleeWeaponScrollRectCtrl : public EquipListBase<MeleeWeaponItem> {
  KORVANE_DECLARE_TYPE(MeleeWeaponScrollRectCtrl, engine::Behaviour, "Korvane.EquipmentSetting.MeleeWeaponScrollRectCtrl")

 public:
  void SetMeleeWeaponData();
  void SetMeleeItemStatus(const MeleeWeaponItem* item) { SetStatus(item, true); }
  void ReleasMeleeItemStatus(const MeleeWeaponItem* item) { SetStatus(item, false); }

 protected:
  const MeleeWeaponItem* EquippedItem() const override;
  void View(EquipScrollItemReference* row, const MeleeWeaponItem* item, int32_t index, bool isEquipped) override;
};

class GrenadeScrollRectCtrl : public EquipListBase<GrenadeItem> {
  KORVANE_DECLARE_TYPE(GrenadeScrollRectCtrl, engine::Behaviour, "Korvane.EquipmentSetting.GrenadeScrollRectCtrl")

 public:
  void SetGrenadeData();
  void SetGrenadeItemStatus(const GrenadeItem* item) { SetStatus(item, true); }
  void ReleasGrenadeItemStatus(const GrenadeItem* item) { SetStatus(item, false); }

 protected:
  const GrenadeItem* EquippedItem() const override;
  void View(EquipScrollItemReference* row, const GrenadeItem* item, int32_t index, bool isEquipped) override;
};

class HelmetScrollRectCtrl : public EquipListBase<HelmetItem> {
  KORVANE_DECLARE_TYPE(HelmetScrollRectCtrl, engine::Behaviour, "Korvane.EquipmentSetting.HelmetScrollRectCtrl")

 public:
  void SetHelmetData();
  void SetHelmetItemStatus(const HelmetItem* item) { SetStatus(item, true); }
  void ReleasHelmetItemStatus(const HelmetItem* item) { SetStatus(item, false); }

 protected:
  const HelmetItem* EquippedItem() const override;
  void View(EquipScrollItemReference* row, const HelmetItem* item, int32_t index, bool isEquipped) override;
};

class BagScrollRectCtrl : public EquipListBase<BagItem> {
  KORVANE_DECLARE_TYPE(BagScrollRectCtrl, engine::Behaviour, "Korvane.EquipmentSetting.BagScrollRectCtrl")

 public:
  void SetBagData();
  void SetBagItemStatus(const BagItem* item) { SetStatus(item, true); }
  void ReleasBagItemStatus(const BagItem* item) { SetStatus(item, false); }

 protected:
  const BagItem* EquippedItem() const override;
  void View(EquipScrollItemReference* row, const BagItem* item, int32_t index, bool isEquipped) override;
};

class FullSkinScrollRectCtrl : public EquipListBase<FullSkinItem> {
  KORVANE_DECLARE_TYPE(FullSkinScrollRectCtrl, engine::Behaviour, "Korvane.EquipmentSetting.FullSkinScrollRectCtrl")

 public:
  void SetFullSkinsData();
  void SetBootsItemStatus(const FullSkinItem* item) { SetStatus(item, true); }
  void ReleasBootsItemStatus(const FullSkinItem* item) { SetStatus(item, false); }

 protected:
  const FullSkinItem* EquippedItem() const override;
  void View(EquipScrollItemReference* row, const FullSkinItem* item, int32_t index, bool isEquipped) override;
};

// The base of the vest and skin lists.
class EquipmentScrollRectCtrl : public EquipListBase<EquipmentItem> {
  KORVANE_DECLARE_TYPE(EquipmentScrollRectCtrl, engine::Behaviour, "Korvane.EquipmentSetting.EquipmentScrollRectCtrl")

 public:
  virtual void SetData() {
    itemList.clear();
    indexDict.clear();
  }
  virtual void SetView(EquipScrollItemReference*, int32_t) {}
  virtual int32_t GetEquippedIndex() const { return -1; }
  void SetItemStatus(const EquipmentItem* item) { SetStatus(item, true); }
  void ReleaseItemStatus(const EquipmentItem* item) { SetStatus(item, false); }

 protected:
  const EquipmentItem* EquippedItem() const override { return nullptr; }
  void View(EquipScrollItemReference*, const EquipmentItem*, int32_t, bool) override {}
};

class VestScrollRectCtrl : public EquipmentScrollRectCtrl {
  KORVANE_DECLARE_TYPE(VestScrollRectCtrl, EquipmentScrollRectCtrl, "Korvane.EquipmentSetting.VestScrollRectCtrl")

 public:
  void SetData() override;
  int32_t GetEquippedIndex() const override { return IndexOf(EquippedItem()); }

 protected:
  const EquipmentItem* EquippedItem() const override;
  void View(EquipScrollItemReference* row, const EquipmentItem* item, int32_t index, bool isEquipped) override;
};

class SkinScrollRectCtrl : public EquipmentScrollRectCtrl {
  KORVANE_DECLARE_TYPE(SkinScrollRectCtrl, EquipmentScrollRectCtrl, "Korvane.EquipmentSetting.SkinScrollRectCtrl")

 public:
  void SetData() override;
  int32_t GetEquippedIndex() const override { return IndexOf(EquippedItem()); }

 protected:
  const EquipmentItem* EquippedItem() const override;
  void View(EquipScrollItemReference* row, const EquipmentItem* item, int32_t index, bool isEquipped) override;
};

class EquipInfoDisplayer : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(EquipInfoDisplayer, engine::Behaviour, "Korvane.EquipmentSetting.EquipInfoDisplayer")

 public:
  engine::Ref<engine::Text> titleText;
  engine::Ref<engine::Text> descriptonText;
  void SetInfoView(const std::string& title, const std::string& descripton) {
    if (auto* t = titleText.Get()) t->text = title;
    if (auto* t = descriptonText.Get()) t->text = descripton;
  }
  static void DeclareFields(engine::Fields<EquipInfoDisplayer>& f) {
    f.Field("titleText", &EquipInfoDisplayer::titleText).Field("descriptonText", &EquipInfoDisplayer::descriptonText);
  }
};

// The equipment screen as one of the hub's menu panels: it opens and closes as they all do.
class EquipmentUIPanel : public Korvane::UI::SafeZoneUIPanel {
  KORVANE_DECLARE_TYPE(EquipmentUIPanel, Korvane::UI::SafeZoneUIPanel, "Korvane.EquipmentSetting.EquipmentUIPanel")
};

class EquipmentPanel : public PanelBase {
  KORVANE_DECLARE_TYPE(EquipmentPanel, PanelBase, "Korvane.EquipmentSetting.EquipmentPanel")

 public:
  engine::Ref<engine::GameObject> equipmentPanelObj;
  engine::Ref<engine::GameObject> selectorPanelObj;
  engine::Ref<engine::GameObject> upgradePanelObj;
  // The floating text that tells the player the loadout file could not be written, or that
  // a game server refused the loadout.
  engine::Ref<engine::Text> saveFailureText;

  void ShowSaveFailure();
  void ShowRefusal(const std::string& reason);
  void SwitchEquipmentPanel() { ShowOnly(equipmentPanelObj.Get()); }
  void SwitchSelectorPanel() { ShowOnly(selectorPanelObj.Get()); }
  void SwitchUpdatePanel() { ShowOnly(upgradePanelObj.Get()); }

  static void DeclareFields(engine::Fields<EquipmentPanel>& f) {
    f.Field("equipmentPanelObj", &EquipmentPanel::equipmentPanelObj)
        .Field("selectorPanelObj", &EquipmentPanel::selectorPanelObj)
        .Field("upgradePanelObj", &EquipmentPanel::upgradePanelObj)
        .Field("saveFailureText", &EquipmentPanel::saveFailureText);
  }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void ShowOnly(engine::GameObject* shown);
  void Float(const std::string& term);
  engine::EventToken saveFailureToken_;
  engine::EventToken refusalToken_;
  engine::Ref<Korvane::SafeZoneUIEventHandler> listened_;
};

class EquipmentSelectorPanel : public Singleton<EquipmentSelectorPanel> {
  KORVANE_DECLARE_TYPE(EquipmentSelectorPanel, engine::Behaviour, "Korvane.EquipmentSetting.EquipmentSelectorPanel")

 public:
  engine::Ref<engine::Button> equipBtn;
  engine::Ref<engine::Button> backButton;
  engine::Ref<EquipmentPanel> equipmentPanel;
  engine::Ref<Korvane::UI::ScrollRectItemController> scrollRectItemController;
  engine::Ref<engine::Button> weaponMuzzleBtn;
  engine::Ref<engine::Button> WeaponScopeBtn;
  engine::Ref<engine::Button> weaponRailBtn;
  engine::Ref<engine::Button> weaponSideRailBtn;
  // The identifiers of the attachments that do not count as choices.
  std::vector<uint32_t> attachmentIds;

  Enum_WeaponAttachment weaponAttachmentMode() const { return _weaponAttachmentMode; }
  void SetWeaponAttachmentMode(Enum_WeaponAttachment mode) { _weaponAttachmentMode = mode; }
  bool isWeaponAttachActive() const { return _isWeaponAttachActive; }

  void RefreshEquipmentButton(Enum_EquipmentPanel mode);
  void RegisterEquipmentButton(Enum_EquipmentPanel mode);
  void RegisterBackbuttonListen(Enum_EquipmentPanel mode);
  void DisplayWeaponAttach(const WeaponItem* weapon);
  void ResetPreviewButton();
  void ToggleAttachmentButton(bool isShow);
  std::vector<const WeaponAttachmentItem*> GetTargetWeaponAttachmentItems(const WeaponItem* weapon,
                                                                          Enum_WeaponAttachment type) const;
  bool IsAttachmentExist(const std::vector<const WeaponAttachmentItem*>& list) const;

  static void DeclareFields(engine::Fields<EquipmentSelectorPanel>& f) {
    f.Field("equipBtn", &EquipmentSelectorPanel::equipBtn)
        .Field("backButton", &EquipmentSelectorPanel::backButton)
        .Field("equipmentPanel", &EquipmentSelectorPanel::equipmentPanel)
        .Field("scrollRectItemController", &EquipmentSelectorPanel::scrollRectItemController)
        .Field("weaponMuzzleBtn", &EquipmentSelectorPanel::weaponMuzzleBtn)
        .Field("WeaponScopeBtn", &EquipmentSelectorPanel::WeaponScopeBtn)
        .Field("weaponRailBtn", &EquipmentSelectorPanel::weaponRailBtn)
        .Field("weaponSideRailBtn", &EquipmentSelectorPanel::weaponSideRailBtn)
        .Field("attachmentIds", &EquipmentSelectorPanel::attachmentIds);
  }

 protected:
  void OnEnable() override;
  // Hidden during the shop tutorial: the tutorial hears the loadout was closed.
  void OnDisable() override;
  void Start() override { RegisterBackbuttonListen(Enum_EquipmentPanel::EquipmentPanel); }

 private:
  engine::Button* KindButton(Enum_WeaponAttachment kind) const;

  Enum_WeaponAttachment _weaponAttachmentMode = Enum_WeaponAttachment::None;
  bool _isWeaponAttachActive = false;
};

}  // namespace Korvane::EquipmentSetting

#pragma once
// The hub's upgrade panel: a category page (primary weapon, secondary weapon, helmet, vest)
// leading to the weapon page or the equipment page. A page lists the owned items of its
// kind, shows the chosen one's name, its level as "LV  L+1 / N+1" and what the next step
// costs (the cost view: coins grouped in thousands, the other currencies as "x n"), and the
// level reset box beside it. Upgrading is confirmed in a dialog and sent to the master as
// an item upgrade (5402); a reset is confirmed in its own dialog and sent as a
// disintegration (5404). The client changes nothing itself: the pages redraw from the
// inventory the master pushes back. A refusal or time-out closes the loading box and shows
// the master's text translated, with the error sound.
//
// The panel carries the hub tutorial's upgrade lesson: during it only the primary-weapon
// button is usable and the lesson's steps are reported. UpgradeServices is what the pages ask
// of the hub around them (the coin page, the sounds). Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "content/items/currency.h"
#include "content/items/weapons.h"
#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"
#include "foundation/singleton.h"
#include "ui/equipment/detail_notices.h"
#include "ui/menus/safe_zone_ui_panel.h"
#include "ui/toolkit/scroll_list_bases.h"
#include "ui/toolkit/ui_sound.h"

namespace Korvane::UI {

struct UpgradeServices {
  std::function<void()> openShoppingCoinUIPanel;
  // Empty: the interface's own clips.
  std::function<void(UISoundType)> playSound;

  static UpgradeServices& Get();
  static void PlaySFX(UISoundType type);
  static void OpenShoppingCoinUIPanel();
};

enum class UpgradeEquipmentType : int32_t { Helmet = 0, Vest = 1 };
enum class RequireCostType : int32_t { Coin = 0, Copper = 1, Sliver = 2, Gold = 3, Medal = 4 };

// "12,500": the amount grouped in thousands.
std::string FormatCurrencyAmount(uint32_t amount);
// The "LV  3 / 11" label of an item at level L of N steps.
std::string UpgradeLevelText(uint32_t level, uint32_t steps);

struct RequireUIElement {
  engine::Ref<engine::GameObject> requireView;
  RequireCostType costType = RequireCostType::Coin;
  static void DeclareFields(engine::Fields<RequireUIElement>& f) {
    f.Field("requireView", &RequireUIElement::requireView).Field("costType", &RequireUIElement::costType);
  }
};

// The cost view: one view per currency, hidden when that amount is 0.
class UpgradeRequireItemScrollRect : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(UpgradeRequireItemScrollRect, engine::Behaviour, "Korvane.UI.UpgradeRequireItemScrollRect")

 public:
  std::vector<RequireUIElement> elementList;

  void SetupRequireItem(const CurrencyAmount& upgradeCost);
  void ResetRequireItem();
  void RequireItemProcess(RequireCostType costType, const CurrencyAmount& amount);
  static void SetRequireItem(uint32_t amount, engine::GameObject* targetView, bool isCurrency);
  engine::GameObject* GetTargetRequireView(RequireCostType costType) const;

  static void DeclareFields(engine::Fields<UpgradeRequireItemScrollRect>& f) {
    f.Field("elementList", &UpgradeRequireItemScrollRect::elementList);
  }
};

// A row of the item lists.
class UpgradeItemComponent : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(UpgradeItemComponent, engine::Behaviour, "Korvane.UI.UpgradeItemComponent")

 public:
  engine::Ref<engine::Text> itemNameText;
  engine::Ref<engine::Image> weaponIconImage;
  engine::Ref<engine::Button> button;

  void Setup(const UpgradableItem* item, std::function<void(const UpgradableItem*)> btnCallback);

  static void DeclareFields(engine::Fields<UpgradeItemComponent>& f) {
    f.Field("itemNameText", &UpgradeItemComponent::itemNameText)
        .Field("weaponIconImage", &UpgradeItemComponent::weaponIconImage)
        .Field("button", &UpgradeItemComponent::button);
  }

 protected:
  void OnDestroy() override;
};

// The list of a page's owned items, in inventory order; a tap chooses the row's item.
class UpgradeItemScrollRect : public ScrollRectBase {
  KORVANE_DECLARE_TYPE(UpgradeItemScrollRect, ScrollRectBase, "Korvane.UI.UpgradeItemScrollRect")

 public:
  std::vector<const UpgradableItem*> list;
  std::function<void(const UpgradableItem*)> btnCallback;

  void SetItemList(std::vector<const UpgradableItem*> items, std::function<void(const UpgradableItem*)> callback);
  void SetupCallback(engine::GameObject* itemObj, int32_t index) override;
};

class UpgradeLevelReset;

// A row of the list of attachments the next weapon step unlocks.
class UpgradeUnlockItemComponent : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(UpgradeUnlockItemComponent, engine::Behaviour, "Korvane.UI.UpgradeUnlockItemComponent")

 public:
  engine::Ref<engine::Image> bgImage;
  engine::Ref<engine::Image> image;
  engine::Ref<engine::Text> itemNameText;
  engine::Ref<engine::Button> button;

  void Setup(const WeaponAttachmentItem* item, std::function<void(const WeaponAttachmentItem*)> btnCallback,
             const std::string& bgSprite);

  static void DeclareFields(engine::Fields<UpgradeUnlockItemComponent>& f) {
    f.Field("bgImage", &UpgradeUnlockItemComponent::bgImage)
        .Field("image", &UpgradeUnlockItemComponent::image)
        .Field("itemNameText", &UpgradeUnlockItemComponent::itemNameText)
        .Field("button", &UpgradeUnlockItemComponent::button);
  }

 protected:
  void OnDestroy() override;
};

// The first row gets its own background, the others the middle one.
class UpgradeUnlockItemScrollRect : public ScrollRectBase {
  KORVANE_DECLARE_TYPE(UpgradeUnlockItemScrollRect, ScrollRectBase, "Korvane.UI.UpgradeUnlockItemScrollRect")

 public:
  std::string firstBgSprite;
  std::string middleBgSprite;
  std::vector<const WeaponAttachmentItem*> list;
  std::function<void(const WeaponAttachmentItem*)> btnCallback;

  void SetupUnlockItem(std::vector<const WeaponAttachmentItem*> itemList,
                       std::function<void(const WeaponAttachmentItem*)> callback);
  // Fills the row; the set-up-done event is not raised for these rows.
  void SetupCallback(engine::GameObject* itemObj, int32_t index) override;

  static void DeclareFields(engine::Fields<UpgradeUnlockItemScrollRect>& f) {
    f.Field("firstBgSprite", &UpgradeUnlockItemScrollRect::firstBgSprite)
        .Field("middleBgSprite", &UpgradeUnlockItemScrollRect::middleBgSprite);
  }
};

// What the weapon and the equipment page share: the chosen item's labels, the cost view, the
// details, the reset box, the confirmation and the request.
class UpgradePageBase : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(UpgradePageBase, engine::Behaviour, "Korvane.UI.UpgradePageBase")

 public:
  engine::Ref<UpgradeDetailNoticeHandler> upgradeDetailNoticeHandler;
  engine::Ref<UpgradeItemScrollRect> upgradeItemScrollRect;
  engine::Ref<UpgradeRequireItemScrollRect> upgradeRequireItemScrollRect;
  engine::Ref<UpgradeLevelReset> upgradeLevelReset;
  engine::Ref<engine::Text> typeText;
  engine::Ref<engine::Text> nameText;
  engine::Ref<engine::Text> levelText;
  engine::Ref<engine::Button> unlockButton;

  const UpgradableItem* currentSelectItem() const { return chosen_; }
  void SetItem(const UpgradableItem* item);
  void RefreshItemDetail();
  void UpgradeButtonCallback();

  static void DeclareFields(engine::Fields<UpgradePageBase>& f) {
    f.Field("upgradeDetailNoticeHandler", &UpgradePageBase::upgradeDetailNoticeHandler)
        .Field("upgradeItemScrollRect", &UpgradePageBase::upgradeItemScrollRect)
        .Field("upgradeRequireItemScrollRect", &UpgradePageBase::upgradeRequireItemScrollRect)
        .Field("upgradeLevelReset", &UpgradePageBase::upgradeLevelReset)
        .Field("typeText", &UpgradePageBase::typeText)
        .Field("nameText", &UpgradePageBase::nameText)
        .Field("levelText", &UpgradePageBase::levelText)
        .Field("unlockButton", &UpgradePageBase::unlockButton);
  }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  // Shows the list and chooses `chosen` (none: the labels stay empty).
  void ShowList(const std::string& typeTerm, std::vector<const UpgradableItem*> items, const UpgradableItem* chosen);
  virtual void ShowDetail(const UpgradableItem* item) = 0;
  virtual void OnChosen() {}
  virtual void OnUpgraded() {}
  virtual std::string LevelLabel(uint32_t level, uint32_t steps) const { return UpgradeLevelText(level, steps); }
  // The costume page asks quietly: no sound, no loading box, the error dialog on refusal.
  virtual bool quietRequest() const { return false; }

 private:
  const UpgradableItem* chosen_ = nullptr;
  engine::EventToken inventoryToken_;
};

class UpgradeWeaponsUI : public UpgradePageBase {
  KORVANE_DECLARE_TYPE(UpgradeWeaponsUI, UpgradePageBase, "Korvane.UI.UpgradeWeaponsUI")

 public:
  engine::Ref<UpgradeUnlockItemScrollRect> upgradeUnlockItemScrollRect;
  WeaponType currentWeaponMode = WeaponType::PrimaryWeapon;

  void DisplayUpgradeWeaponsList(WeaponType weaponType);
  void CheckTutorial();
  void UnlockItemCallback(const WeaponAttachmentItem* attachment);

  static void DeclareFields(engine::Fields<UpgradeWeaponsUI>& f) {
    f.Field("upgradeUnlockItemScrollRect", &UpgradeWeaponsUI::upgradeUnlockItemScrollRect);
  }

 protected:
  void ShowDetail(const UpgradableItem* item) override;
  void OnChosen() override { CheckTutorial(); }
  void OnUpgraded() override;
};

class UpgradeEquipmentUI : public UpgradePageBase {
  KORVANE_DECLARE_TYPE(UpgradeEquipmentUI, UpgradePageBase, "Korvane.UI.UpgradeEquipmentUI")

 public:
  UpgradeEquipmentType currentEquipmentMode = UpgradeEquipmentType::Helmet;

  void DisplayUpgradeEquipmentList(UpgradeEquipmentType equipmentType);

 protected:
  void ShowDetail(const UpgradableItem* item) override;
};

// Full skins: the level reads "Max" at the top.
class UpgradeCostumeUI : public UpgradePageBase {
  KORVANE_DECLARE_TYPE(UpgradeCostumeUI, UpgradePageBase, "Korvane.UI.UpgradeCostumeUI")

 public:
  // Never listed.
  uint32_t filterItemID = 0;

  void DisplayUpgradeCostumeList();

  static void DeclareFields(engine::Fields<UpgradeCostumeUI>& f) {
    f.Field("filterItemID", &UpgradeCostumeUI::filterItemID);
  }

 protected:
  void OnEnable() override;
  void ShowDetail(const UpgradableItem*) override {}
  std::string LevelLabel(uint32_t level, uint32_t steps) const override;
  bool quietRequest() const override { return true; }
};

class UpgradeNotificationUI : public Korvane::Singleton<UpgradeNotificationUI> {
  KORVANE_DECLARE_TYPE(UpgradeNotificationUI, engine::Behaviour, "Korvane.UI.UpgradeNotificationUI")

 public:
  engine::Ref<engine::GameObject> panel;
  engine::Ref<engine::Text> equipmentText;

  void Show(bool flag, const std::string& equipmentType);

  static void DeclareFields(engine::Fields<UpgradeNotificationUI>& f) {
    f.Field("panel", &UpgradeNotificationUI::panel).Field("equipmentText", &UpgradeNotificationUI::equipmentText);
  }
};

class UpgradeUIPanel : public SafeZoneUIPanel {
  KORVANE_DECLARE_TYPE(UpgradeUIPanel, SafeZoneUIPanel, "Korvane.UI.UpgradeUIPanel")

 public:
  engine::Ref<engine::GameObject> upgradeSelectCategoryUI;
  engine::Ref<UpgradeWeaponsUI> upgradeWeaponsUI;
  engine::Ref<UpgradeEquipmentUI> upgradeEquipmentUI;
  engine::Ref<engine::GameObject> infoPanel;

  void OpenSelectUpgradePanel(bool playUISound);
  void OpenUpgradeWeaponPanel(WeaponType weaponType);
  void OpenUpgradeEquipmentPanel(UpgradeEquipmentType equipmentType);

  static void DeclareFields(engine::Fields<UpgradeUIPanel>& f) {
    f.Field("upgradeSelectCategoryUI", &UpgradeUIPanel::upgradeSelectCategoryUI)
        .Field("upgradeWeaponsUI", &UpgradeUIPanel::upgradeWeaponsUI)
        .Field("upgradeEquipmentUI", &UpgradeUIPanel::upgradeEquipmentUI)
        .Field("infoPanel", &UpgradeUIPanel::infoPanel);
  }

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

class UpgradeSelectCategoryUI : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(UpgradeSelectCategoryUI, engine::Behaviour, "Korvane.UI.UpgradeSelectCategoryUI")

 public:
  engine::Ref<UpgradeUIPanel> upgradeUIPanel;
  engine::Ref<engine::Button> primaryWeaponBtn;
  engine::Ref<engine::Button> secondaryWeaponBtn;
  engine::Ref<engine::Button> helmeltBtn;
  engine::Ref<engine::Button> vestBtn;

  void RegisterSelectButtonListener();

  static void DeclareFields(engine::Fields<UpgradeSelectCategoryUI>& f) {
    f.Field("upgradeUIPanel", &UpgradeSelectCategoryUI::upgradeUIPanel)
        .Field("primaryWeaponBtn", &UpgradeSelectCategoryUI::primaryWeaponBtn)
        .Field("secondaryWeaponBtn", &UpgradeSelectCategoryUI::secondaryWeaponBtn)
        .Field("helmeltBtn", &UpgradeSelectCategoryUI::helmeltBtn)
        .Field("vestBtn", &UpgradeSelectCategoryUI::vestBtn);
  }

 protected:
  void Awake() override { RegisterSelectButtonListener(); }
  void OnEnable() override;
};

// The reset box beside the chosen item: its level, the price of going back to the first
// level and the steel and copper that come back.
class UpgradeLevelReset : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(UpgradeLevelReset, engine::Behaviour, "Korvane.UI.UpgradeLevelReset")

 public:
  engine::Ref<engine::Text> currentLevelText;
  engine::Ref<engine::Text> resetCostText;
  engine::Ref<engine::Text> copperReturnCount;
  engine::Ref<engine::Text> steelReturnCount;
  engine::Ref<engine::Button> resetButton;

  void Setup(const ItemSystem::Item* item);
  void ResetOnClick();

  static void DeclareFields(engine::Fields<UpgradeLevelReset>& f) {
    f.Field("currentLevelText", &UpgradeLevelReset::currentLevelText)
        .Field("resetCostText", &UpgradeLevelReset::resetCostText)
        .Field("copperReturnCount", &UpgradeLevelReset::copperReturnCount)
        .Field("steelReturnCount", &UpgradeLevelReset::steelReturnCount)
        .Field("resetButton", &UpgradeLevelReset::resetButton);
  }

 private:
  const ItemSystem::Item* item_ = nullptr;
  CurrencyAmount cost_;
};

class LevelResetDialog : public Korvane::Singleton<LevelResetDialog> {
  KORVANE_DECLARE_TYPE(LevelResetDialog, engine::Behaviour, "Korvane.UI.LevelResetDialog")

 public:
  engine::Ref<engine::GameObject> content;
  engine::Ref<engine::Text> levelDescText;
  engine::Ref<engine::Text> costText;
  engine::Ref<engine::Text> copperCountText;
  engine::Ref<engine::Text> steelCountText;
  engine::Ref<engine::Button> yesButton;
  engine::Ref<engine::Button> noButton;
  engine::Ref<engine::Button> closeButton;

  bool shown() const { return content && content->activeSelf(); }
  void Show(const std::string& levelDesc, const std::string& cost, const std::string& copperCount,
            const std::string& steelCount, std::function<void()> onConfirm);
  void Confirm();
  void Close(bool playSound);

  static void DeclareFields(engine::Fields<LevelResetDialog>& f) {
    f.Field("content", &LevelResetDialog::content)
        .Field("levelDescText", &LevelResetDialog::levelDescText)
        .Field("costText", &LevelResetDialog::costText)
        .Field("copperCountText", &LevelResetDialog::copperCountText)
        .Field("steelCountText", &LevelResetDialog::steelCountText)
        .Field("yesButton", &LevelResetDialog::yesButton)
        .Field("noButton", &LevelResetDialog::noButton)
        .Field("closeButton", &LevelResetDialog::closeButton);
  }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void BackKey() { Close(true); }
  std::function<void()> onConfirm_;
};

}  // namespace Korvane::UI

#pragma once
// The earlier panel system's prototype shop, over the mock balance of FakeUserInventory.
//
// - ShopPanel: tabs that switch one content object at a time (the on-sale one when it opens);
//   Shop_Close goes back to the main panel through UIManager.
// - PremiumStoreController: the goods set on it in the scene as a strip of rows, the selected
//   good's title, picture and description with its price, and the buy button that opens the
//   payment popup. While shown it follows row taps (PremiumStoreEventManager) and the
//   balance notice of GameUISettingCenter.
// - PaymentConfirmPopupBase: the two-press payment popup. After PayItemSetup the first
//   confirm only marks the focus; the second lowers the mock balance by the price, raises the
//   balance notice, runs the one confirm callback and hides the popup. Showing it again needs
//   a new set-up. A balance short of the price (at set-up or when paying, so that two popups
//   cannot spend the same money twice) and a negative price refuse every confirm with the
//   rising refusal text; nothing is paid.
// Prices show as currency without decimals in the fixed culture ("$16,000"). Nothing is sent
// or stored. Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/world_local.h"
#include "engine/ui/ui.h"
#include "foundation/singleton.h"
#include "ui/legacy/panel_framework.h"
#include "ui/toolkit/item_strip.h"

namespace Korvane::UI {

struct PremiumStoreItem {
  std::string _itemName;
  std::string _icon;  // a sprite name
  int32_t _price = 0;
  std::string _description;

  const std::string& itemName() const { return _itemName; }
  const std::string& icon() const { return _icon; }
  const std::string& description() const { return _description; }
  int32_t Price() const { return _price; }
  void SetPrice(int32_t price) { _price = price; }

  static void DeclareFields(engine::Fields<PremiumStoreItem>& f) {
    f.Field("_itemName", &PremiumStoreItem::_itemName)
        .Field("_icon", &PremiumStoreItem::_icon)
        .Field("_price", &PremiumStoreItem::_price)
        .Field("_description", &PremiumStoreItem::_description);
  }
};

}  // namespace Korvane::UI

class PremiumStoreEventManager : public Korvane::Singleton<PremiumStoreEventManager> {
  KORVANE_DECLARE_TYPE(PremiumStoreEventManager, engine::Behaviour, "PremiumStoreEventManager")

 public:
  using PremiumStoreItemAction = engine::Event<const Korvane::UI::PremiumStoreItem&>;
  // Per world, so that it needs no instance in the scene to be subscribed to.
  static PremiumStoreItemAction& OnPremiumStoreItem() { return onPremiumStoreItem_.Get(); }
  static void PremiumStoreItemReposene(const Korvane::UI::PremiumStoreItem& item) { OnPremiumStoreItem().Invoke(item); }

 private:
  static inline engine::WorldLocal<PremiumStoreItemAction> onPremiumStoreItem_;
};

class PaymentConfirmPopupBase : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(PaymentConfirmPopupBase, engine::Behaviour, "PaymentConfirmPopupBase")

 public:
  static constexpr const char* kNotSetUp = "not setup popup data yet";

  bool isPressConfirm = false;
  engine::Ref<engine::Text> itemNameText, itemDetailText, rejectBuyMessageText;
  engine::Ref<engine::Button> confirmBtn, cancelBtn;
  engine::Ref<engine::Image> focusImage;
  bool installed = false;
  bool allowConfirm = false;
  int32_t price = 0;

  virtual void PayItemSetup(const std::string& itemName, const std::string& itemDetail, int32_t price);
  // Replaces the callback: only the last one given runs.
  void AddConfrimListener(std::function<void()> action) { confrimCallback_ = std::move(action); }
  void RemoveConfrimListener() { confrimCallback_ = nullptr; }
  void Confirm();
  void Cancel();

  static void DeclareFields(engine::Fields<PaymentConfirmPopupBase>& f) {
    f.Field("itemNameText", &PaymentConfirmPopupBase::itemNameText)
        .Field("itemDetailText", &PaymentConfirmPopupBase::itemDetailText)
        .Field("rejectBuyMessageText", &PaymentConfirmPopupBase::rejectBuyMessageText)
        .Field("confirmBtn", &PaymentConfirmPopupBase::confirmBtn)
        .Field("cancelBtn", &PaymentConfirmPopupBase::cancelBtn)
        .Field("focusImage", &PaymentConfirmPopupBase::focusImage);
  }

 protected:
  void Awake() override;
  void OnEnable() override;

 private:
  void Refuse();
  std::function<void()> confrimCallback_;
};

class PremiumStoreConfirmReference : public PaymentConfirmPopupBase {
  KORVANE_DECLARE_TYPE(PremiumStoreConfirmReference, PaymentConfirmPopupBase, "PremiumStoreConfirmReference")

 public:
  // The good's name, and name + "  " + the price in plain digits as the detail.
  void SetupPremiumStoreData(const Korvane::UI::PremiumStoreItem& item);
};

class PremiumStoreItemReference : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(PremiumStoreItemReference, engine::Behaviour, "PremiumStoreItemReference")

 public:
  std::optional<Korvane::UI::PremiumStoreItem> premiumStoreItem;
  engine::Ref<engine::Text> itemNameText;
  engine::Ref<engine::Image> iconImage;
  engine::Ref<engine::Button> itemBtn;

  void SetPremiumStoreItem(const Korvane::UI::PremiumStoreItem& item);
  void Display();
  void SetupButton();
  void SetFocus();

  static void DeclareFields(engine::Fields<PremiumStoreItemReference>& f) {
    f.Field("itemNameText", &PremiumStoreItemReference::itemNameText)
        .Field("iconImage", &PremiumStoreItemReference::iconImage)
        .Field("itemBtn", &PremiumStoreItemReference::itemBtn);
  }

 private:
  void OnClick();
};

namespace Korvane::UI {

class PremiumStoreController : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(PremiumStoreController, engine::Behaviour, "Korvane.UI.PremiumStoreController")

 public:
  engine::Ref<engine::Text> bankAccountText;
  engine::Ref<engine::Button> buyButton;
  engine::Ref<PremiumStoreConfirmReference> confirmPopup;
  engine::Ref<engine::Text> itemTitleText;
  engine::Ref<engine::Image> itemTitleImage;
  engine::Ref<engine::Text> itemDescriptionText;
  engine::Ref<engine::RectTransform> midPointRect;
  std::vector<PremiumStoreItem> fakeList;
  int32_t defaultIndex = 0;
  engine::Ref<ScrollRectItemController> scrollRectItemCtrl;
  std::optional<PremiumStoreItem> selectPremiumStoreItem;

  void Register() { SetupItem(); }
  void SetupItem();
  void SetBackAccountView(int32_t balance);
  void SetPremiumStoreView(const PremiumStoreItem& item);
  void PremiumStoreItemCallBack(engine::GameObject* row, int32_t index);
  void BuyAction();

  static void DeclareFields(engine::Fields<PremiumStoreController>& f) {
    f.Field("bankAccountText", &PremiumStoreController::bankAccountText)
        .Field("buyButton", &PremiumStoreController::buyButton)
        .Field("confirmPopup", &PremiumStoreController::confirmPopup)
        .Field("itemTitleText", &PremiumStoreController::itemTitleText)
        .Field("itemTitleImage", &PremiumStoreController::itemTitleImage)
        .Field("itemDescriptionText", &PremiumStoreController::itemDescriptionText)
        .Field("midPointRect", &PremiumStoreController::midPointRect)
        .Field("fakeList", &PremiumStoreController::fakeList)
        .Field("defaultIndex", &PremiumStoreController::defaultIndex)
        .Field("scrollRectItemCtrl", &PremiumStoreController::scrollRectItemCtrl);
  }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace Korvane::UI

class ShopPanel : public PanelBase {
  KORVANE_DECLARE_TYPE(ShopPanel, PanelBase, "ShopPanel")

 public:
  engine::Ref<engine::GameObject> onSaleContent, lootBoxContent, weaponContent, armorContent, gearContent, bankContent;
  engine::Ref<engine::GameObject> currentContent;

  void OpenPanel() override;
  void ChangeContent(engine::GameObject* content);
  void OpenOnSaleContent() { ChangeContent(onSaleContent.Get()); }
  void OpenLootBoxContent() { ChangeContent(lootBoxContent.Get()); }
  void OpenWeaponContent() { ChangeContent(weaponContent.Get()); }
  void OpenArmorContent() { ChangeContent(armorContent.Get()); }
  void OpenGearContent() { ChangeContent(gearContent.Get()); }
  void OpenBankContent() { ChangeContent(bankContent.Get()); }

  static void DeclareFields(engine::Fields<ShopPanel>& f) {
    f.Field("onSaleContent", &ShopPanel::onSaleContent)
        .Field("lootBoxContent", &ShopPanel::lootBoxContent)
        .Field("weaponContent", &ShopPanel::weaponContent)
        .Field("armorContent", &ShopPanel::armorContent)
        .Field("gearContent", &ShopPanel::gearContent)
        .Field("bankContent", &ShopPanel::bankContent);
  }
};

class Shop_Close : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(Shop_Close, engine::Behaviour, "Shop_Close")

 public:
  engine::Ref<engine::GameObject> msgPanel;  // kept for the scene's sake; the one activated is found by name
  void CloseOnClick();

  static void DeclareFields(engine::Fields<Shop_Close>& f) { f.Field("msgPanel", &Shop_Close::msgPanel); }

 protected:
  // Its own object's button, when it has one, closes the shop.
  void Awake() override;
};

class PremiumStorePanel : public PanelBase {
  KORVANE_DECLARE_TYPE(PremiumStorePanel, PanelBase, "PremiumStorePanel")
};

class Transaction : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(Transaction, engine::Behaviour, "Transaction")
};

#pragma once
// The bundle page: the catalogue's available bundles in content order, one row each with its
// price, its sold-out mark and, for a bundle sold for a limited time after the player's
// registration, a countdown that hides the row at the end (a row past its window is hidden
// at once; the master checks no window, this is the phone's rule only). A bundle whose goods
// name an item the content does not know is left out and logged once.
//
// MarketBundlePurchaseCallback decides what buying a bundle means when the player owns part
// of it: an owned good that may not be doubled refuses ("NAV", nothing sent), owned goods
// with compensation go through the duplicate dialog straight to the purchase, other owned
// goods show the no-refund notice and then the price confirmation (no balance test on that
// path); with nothing owned the balance is tested and the confirmation shown. A purchase
// queues the page's refresh of the row, which the next inventory or battle-pass change runs:
// the row turns sold out only when the master's push arrives; a failed purchase drops it.
// Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"
#include "ui/market/market_database.h"
#include "ui/market/time_count_down.h"
#include "ui/toolkit/scroll_list_bases.h"

namespace Korvane::UI {

// The name of a bundle's VIP time: hours up to a day, else days (rounded half away from zero).
std::string GetVIPPassItemName(const MarketItem& entry);
// Whether the bundle can no longer be bought: an owned good that may not be doubled, or an
// owned battle pass that may not be bought twice.
bool IsSoldOutMarketItem(const MarketItem& entry);

struct MarketItemBackgroundType {
  DisplayInfoBackground backgroundType = DisplayInfoBackground::Default;
  std::string sprite;
  static void DeclareFields(engine::Fields<MarketItemBackgroundType>& f) {
    f.Field("backgroundType", &MarketItemBackgroundType::backgroundType).Field("sprite", &MarketItemBackgroundType::sprite);
  }
};

struct BundleItemUIElement {
  std::string itemName;
  std::string itemTypeSpr;  // empty: no icon
};

class MarketBundlePurchaseCallback : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(MarketBundlePurchaseCallback, engine::Behaviour, "Korvane.UI.MarketBundlePurchaseCallback")

 public:
  using Queue = std::vector<std::function<void()>>;

  // `queue` (may be none) belongs to the page that serves the helper.
  void SetupCallback(Queue* queue, std::function<void(const MarketItem&)> onInventoryRefresh);
  void PurchaseCallback(const MarketItem* entry);
  void EpicPassPurchaseCallback(const std::string& battlePassIdentifier);

 private:
  void Confirm(const MarketItem* entry);
  void Purchase(const MarketItem* entry);

  Queue* actionAfterInventoryRefresh_ = nullptr;
  std::function<void(const MarketItem&)> onInventoryRefresh_;
};

class MarketBundleComponent : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(MarketBundleComponent, engine::Behaviour, "MarketBundleComponent")

 public:
  engine::Ref<engine::Text> bundleNameText, ownedItemText, bundleValueText;
  engine::Ref<TimeCountDownDisplayer> countTimer;
  engine::Ref<engine::Image> iconImage, bgImage, costIcon;
  engine::Ref<engine::Button> bundleDetailBtn, bundlePurchaseBtn;
  engine::Ref<engine::GameObject> soldOutNotice;

  const MarketItem* marketItem() const { return marketItem_; }
  void Setup(const MarketItem* entry, std::function<void(const MarketItem*)> detailCallback,
             std::function<void(const MarketItem*)> purchaseCallback, const std::string& background);
  void ActiveSoldOutMask(bool active);

  static void DeclareFields(engine::Fields<MarketBundleComponent>& f) {
    f.Field("bundleNameText", &MarketBundleComponent::bundleNameText)
        .Field("ownedItemText", &MarketBundleComponent::ownedItemText)
        .Field("bundleValueText", &MarketBundleComponent::bundleValueText)
        .Field("countTimer", &MarketBundleComponent::countTimer)
        .Field("iconImage", &MarketBundleComponent::iconImage)
        .Field("bgImage", &MarketBundleComponent::bgImage)
        .Field("costIcon", &MarketBundleComponent::costIcon)
        .Field("bundleDetailBtn", &MarketBundleComponent::bundleDetailBtn)
        .Field("bundlePurchaseBtn", &MarketBundleComponent::bundlePurchaseBtn)
        .Field("soldOutNotice", &MarketBundleComponent::soldOutNotice);
  }

 private:
  const MarketItem* marketItem_ = nullptr;
};

class MarketBundleDetailHandler : public ScrollRectBase {
  KORVANE_DECLARE_TYPE(MarketBundleDetailHandler, ScrollRectBase, "Korvane.UI.MarketBundleDetailHandler")

 public:
  engine::Ref<engine::Text> bundleItemText;
  engine::Ref<engine::Button> purchaseBtn, backBtn;
  std::vector<BundleItemUIElement> packList;

  void SetBundleDetail(const std::string& bundleName, std::vector<BundleItemUIElement> lines);
  void SetBundlePurchase(const MarketItem* entry, std::function<void(const MarketItem*)> callback, bool isPurchashed);
  void SetupCallback(engine::GameObject* itemObj, int32_t index) override;

  static void DeclareFields(engine::Fields<MarketBundleDetailHandler>& f) {
    f.Field("bundleItemText", &MarketBundleDetailHandler::bundleItemText)
        .Field("purchaseBtn", &MarketBundleDetailHandler::purchaseBtn)
        .Field("backBtn", &MarketBundleDetailHandler::backBtn);
  }

 protected:
  void Start() override;
};

class MarketBundleUI : public ScrollRectBase {
  KORVANE_DECLARE_TYPE(MarketBundleUI, ScrollRectBase, "Korvane.UI.MarketBundleUI")

 public:
  engine::Ref<MarketBundleDetailHandler> marketBundleDetailHandler;
  std::vector<MarketItemBackgroundType> itemBackgrounds;
  std::vector<const MarketItem*> bundleList;
  std::vector<std::pair<const MarketItem*, engine::Ref<MarketBundleComponent>>> marketBundleDict;
  MarketBundlePurchaseCallback::Queue actionAfterInventoryRefresh;
  engine::Ref<MarketBundlePurchaseCallback> purchaseCallback;

  void SetupBundleItem();
  void OnInventoryDataUpdate();
  void OnBattlePassPurchasedInfoUpdate(const std::string& identifier);
  void BundleDetailCallback(const MarketItem* entry);
  void RefreshSoldOutNotice(const MarketItem& entry);
  void SetupCallback(engine::GameObject* itemObj, int32_t index) override;

  static void DeclareFields(engine::Fields<MarketBundleUI>& f) {
    f.Field("marketBundleDetailHandler", &MarketBundleUI::marketBundleDetailHandler)
        .Field("itemBackgrounds", &MarketBundleUI::itemBackgrounds);
  }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace Korvane::UI

#pragma once
// The base of every market page that sells goods, and its row.
//
// DisplayMarketItem(entries) keeps the entries the player's character may see (a male
// character never sees FemaleOnly entries, any other type never MaleOnly ones) that are
// available, ordered by unlock level, then diamond price, content order among equals; it
// makes one MarketItemComponent row per entry and shows them all at once when every row's
// picture is ready, then selects the first row (or the one already selected).
//
// BuyItem(entry) runs the buy flow on the cached player data, in this order: owned goods (a
// notice, or the shop tutorial's step during the tutorial), too low a level, missing
// required items (error dialogs), then the payment: the shop tutorial's coin confirmation,
// or by buyCurrencyMethod the diamond-or-coin choice or the medal confirmation. A balance
// below the price offers the coin page instead of buying (medals: an error); otherwise the
// entry's purchase goes to the master, and its answer plays the purchase sound and shows
// the purchase notice, or shows the server's text in the error dialog. The balances are a
// snapshot taken when buy is pressed; the master's push brings the new ones, and the
// selected row's owned mark follows the inventory event.
//
// Prices are plain decimal numbers: the device's money format never reaches them.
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
#include "ui/market/market_detail_notice.h"
#include "ui/toolkit/scroll_list_bases.h"

namespace Korvane::UI {

struct MarketItemElementInfo {
  const MarketItem* marketItem = nullptr;
  std::function<void(const MarketItem*)> onclick;
  std::string itemTypeSpr;
  bool isOwnedItem = false;
  bool isRequireItem = false;
};

class MarketItemComponent : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(MarketItemComponent, engine::Behaviour, "Korvane.UI.MarketItemComponent")

 public:
  engine::Ref<engine::Button> itemBtn, buyButton;
  engine::Ref<engine::Text> itemNameText, ownedItemNameText;
  engine::Ref<engine::Image> itemTypeImage, itemImage, selectImage;
  engine::Ref<engine::GameObject> priceView, coinView, lockItemView;
  engine::Ref<engine::Text> lockItemText, itemDiamondText, itemCoinText, itemEventCoinText;
  engine::Ref<engine::GameObject> playerOwnedView, requireItemLockView;
  engine::Ref<engine::Text> requireItemLockText;

  const MarketItem* marketItem() const { return _marketItem; }

  void Setup(const MarketItemElementInfo& info, std::function<void(MarketItemComponent*)> selectCallback,
             std::function<void(const MarketItem*)> buyAction, std::function<void()> onImageLoaded);
  void SelectImageActive(bool active);
  void DisplayPlayerOwnedView(bool owned);
  // Runs the row button's handlers as if it were pressed.
  void ButtonInvoke();
  engine::GameObject* GetBuyButton() const;

  static void DeclareFields(engine::Fields<MarketItemComponent>& f) {
    f.Field("itemBtn", &MarketItemComponent::itemBtn)
        .Field("buyButton", &MarketItemComponent::buyButton)
        .Field("itemNameText", &MarketItemComponent::itemNameText)
        .Field("ownedItemNameText", &MarketItemComponent::ownedItemNameText)
        .Field("itemTypeImage", &MarketItemComponent::itemTypeImage)
        .Field("itemImage", &MarketItemComponent::itemImage)
        .Field("selectImage", &MarketItemComponent::selectImage)
        .Field("priceView", &MarketItemComponent::priceView)
        .Field("coinView", &MarketItemComponent::coinView)
        .Field("lockItemView", &MarketItemComponent::lockItemView)
        .Field("lockItemText", &MarketItemComponent::lockItemText)
        .Field("itemDiamondText", &MarketItemComponent::itemDiamondText)
        .Field("itemCoinText", &MarketItemComponent::itemCoinText)
        .Field("itemEventCoinText", &MarketItemComponent::itemEventCoinText)
        .Field("playerOwnedView", &MarketItemComponent::playerOwnedView)
        .Field("requireItemLockView", &MarketItemComponent::requireItemLockView)
        .Field("requireItemLockText", &MarketItemComponent::requireItemLockText);
  }

 protected:
  void OnDestroy() override;

 private:
  void Unbuyable();

  const MarketItem* _marketItem = nullptr;
};

// The goods' names joined with nothing between them, put into the translation of
// "Requires Item Unlock".
std::string RequiresItemUnlockText(const std::vector<const ItemSystem::Item*>& items);

}  // namespace Korvane::UI

enum class BuyCurrencyMethod : int32_t { CoinAndDiamond = 0, EventCoin = 1 };

class MarketScrollRectBase : public ScrollRectBase {
  KORVANE_DECLARE_TYPE(MarketScrollRectBase, ScrollRectBase, "MarketScrollRectBase")

 public:
  using MarketItem = Korvane::MarketItem;
  using MarketItemComponent = Korvane::UI::MarketItemComponent;

  engine::Ref<Korvane::UI::MarketDetailNoticeHandler> marketDetailNoticeHandler;
  std::vector<const MarketItem*> itemList;
  std::string marketTypeSpr;
  engine::Ref<engine::GameObject> loadingIndicator;
  BuyCurrencyMethod buyCurrencyMethod = BuyCurrencyMethod::CoinAndDiamond;
  // Each entry's row, in the order the rows were made.
  std::vector<std::pair<const MarketItem*, engine::Ref<MarketItemComponent>>> marketComponentDict;
  const MarketItem* currentSelectedItem = nullptr;
  int32_t currentItemCount = 0;
  int32_t itemListCount = 0;
  engine::Ref<MarketItemComponent> currentSelectComponent;

  void SetupCallback(engine::GameObject* itemObj, int32_t index) override;
  virtual void DisplayMarketItem(const std::vector<const MarketItem*>& entries);
  virtual void SetupMarketItemComponent(MarketItemComponent& component, const Korvane::UI::MarketItemElementInfo& info,
                                        std::function<void()> onImageLoaded);
  virtual void RefreshOwnedItemView();
  virtual void SetPreview(const MarketItem*) {}
  virtual void SetDetailNotice(const ItemSystem::Item*) {}

  void SelectMarketItem(MarketItemComponent* component);
  void ClearSelectComponent();
  void SetDefaultMarketItem();
  void SetCurrentSelectedItem(const MarketItem* item) { currentSelectedItem = item; }
  void BuyItem(const MarketItem* entry);
  static void SetFinishedTutorial(const MarketItem* entry);

  static void DeclareFields(engine::Fields<MarketScrollRectBase>& f) {
    f.Field("marketDetailNoticeHandler", &MarketScrollRectBase::marketDetailNoticeHandler)
        .Field("marketTypeSpr", &MarketScrollRectBase::marketTypeSpr)
        .Field("loadingIndicator", &MarketScrollRectBase::loadingIndicator)
        .Field("buyCurrencyMethod", &MarketScrollRectBase::buyCurrencyMethod);
  }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  MarketItemComponent* RowOf(const MarketItem* entry) const;
  void ImageReady();
  void PaymentStep(const MarketItem* entry);
};

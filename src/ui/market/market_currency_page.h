#pragma once
// The currency page: the catalogue's available currency items, one row each, showing what
// the item gives (a diamond item without its bonus, which a badge shows apart), its price and
// the payment currency's icon. Buying checks the cached balance (a notice when short),
// confirms in the diamond confirmation dialog, sends the currency-item purchase behind the
// loading dialog and answers with the purchase sound and notice or the error dialog; the new
// balances come with the master's push.
//
// A currency item priced in medals cannot be bought for game currency: its row shows no
// purchase button. Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/math/color.h"
#include "engine/ui/ui.h"
#include "ui/market/market_database.h"
#include "ui/toolkit/scroll_list_bases.h"

class MarketCurrenyComponent : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(MarketCurrenyComponent, engine::Behaviour, "MarketCurrenyComponent")

 public:
  engine::Ref<engine::Image> backgroundImage, iconImage;
  engine::Ref<engine::Text> currenyItemText;
  engine::Ref<engine::Image> currenyItemIconImage;
  engine::Ref<engine::Text> paymentValueText;
  engine::Ref<engine::Image> paymentIconImage;
  engine::Ref<engine::Button> purchaseButton;
  engine::Color diamondTextColor = engine::Color::white;
  engine::Color normalTextColor = engine::Color::white;
  engine::Ref<engine::GameObject> extralBonus;
  engine::Ref<engine::Text> bonusText;

  void Setup(const Korvane::MarketCurrencyItem* entry, std::function<void(const Korvane::MarketCurrencyItem*)> purchase);

  static void DeclareFields(engine::Fields<MarketCurrenyComponent>& f) {
    f.Field("backgroundImage", &MarketCurrenyComponent::backgroundImage)
        .Field("iconImage", &MarketCurrenyComponent::iconImage)
        .Field("currenyItemText", &MarketCurrenyComponent::currenyItemText)
        .Field("currenyItemIconImage", &MarketCurrenyComponent::currenyItemIconImage)
        .Field("paymentValueText", &MarketCurrenyComponent::paymentValueText)
        .Field("paymentIconImage", &MarketCurrenyComponent::paymentIconImage)
        .Field("purchaseButton", &MarketCurrenyComponent::purchaseButton)
        .Field("diamondTextColor", &MarketCurrenyComponent::diamondTextColor)
        .Field("normalTextColor", &MarketCurrenyComponent::normalTextColor)
        .Field("extralBonus", &MarketCurrenyComponent::extralBonus)
        .Field("bonusText", &MarketCurrenyComponent::bonusText);
  }
};

class MarketCurrenyUI : public ScrollRectBase {
  KORVANE_DECLARE_TYPE(MarketCurrenyUI, ScrollRectBase, "MarketCurrenyUI")

 public:
  std::vector<const Korvane::MarketCurrencyItem*> currencyItemList;

  void GenCurrenyItem();
  void PurchaseCallback(const Korvane::MarketCurrencyItem* entry);
  void SetupCallback(engine::GameObject* itemObj, int32_t index) override;

 protected:
  void OnEnable() override;
};

#pragma once
// What the market asks of the hub around it: the shop tutorial's state and steps, the
// opening of the coin page, the purchase analytics and the interface sounds. The hub fills
// these in for its world when it builds its menus; each one left empty does nothing (no
// tutorial runs, no coin page opens, nothing is recorded), and the sounds go to
// UISoundEffectClipManager until replaced. Main thread only.

#include <cstdint>
#include <functional>

#include "playerdata/transactions.h"
#include "ui/toolkit/ui_sound.h"

namespace Korvane {

class MarketItem;
class MarketCurrencyItem;

// The shop tutorial's steps the market reports.
enum class SafezoneTutorialState : int32_t { BuyMaskOnShop = 15, BuyMaskConfirmOnShop = 16, MaskBought = 22 };

struct MarketServices {
  std::function<bool()> isShopTutorialInProgress;
  std::function<void(SafezoneTutorialState, bool ignoreLastState)> setTutorialInteraction;
  std::function<void()> openShoppingCoinUIPanel;
  std::function<void(const MarketItem&, InGameTransactionCurrency)> recordPurchaseMarketItem;
  std::function<void(const MarketCurrencyItem&, InGameTransactionCurrency)> recordPurchaseMarketCurrencyItem;
  std::function<void(UI::UISoundType)> playSound;

  // This world's services.
  static MarketServices& Get();

  static bool ShopTutorialInProgress();
  static void SetTutorialInteraction(SafezoneTutorialState state, bool ignoreLastState);
  static void OpenShoppingCoinUIPanel();
  static void PlaySFX(UI::UISoundType type);
};

}  // namespace Korvane

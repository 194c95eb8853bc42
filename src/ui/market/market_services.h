#pragma once
// What the market asks of the hub around it: the shop tutorial's state and steps, the
// opening of the coin page, the purchase analytics and the interface sounds. The hub fills
// these in for its world when it builds its menus; each one left empty does nothing (no
// tutorial runs, no coin page opens, nothing is recorded), and the sounds go to
// UISoundEffectClipManager until replaced. Main thread only.

#include <cstdint>
#include <functional>
#include <vector>

#include "playerdata/transactions.h"
#include "ui/toolkit/ui_sound.h"

namespace engine {
class RawImage;
}
namespace ItemSystem {
class Item;
}

namespace Korvane {

class MarketItem;
class MarketCurrencyItem;

// The shop tutorial's steps the market reports.
enum class SafezoneTutorialState : int32_t {
  OpenShop = 14,
  BuyMaskOnShop = 15,
  BuyMaskConfirmOnShop = 16,
  MaskBought = 22,
  ShopClosed = 23
};

// What a page asks the preview seam to show.
enum class MarketPreviewKind : int32_t { Character = 0, Gun = 1, Melee = 2 };

struct MarketServices {
  std::function<bool()> isShopTutorialInProgress;
  // Any step of the hub tutorial shows (the market then narrows its pages).
  std::function<bool()> isHubTutorialShowing;
  std::function<void(SafezoneTutorialState, bool ignoreLastState)> setTutorialInteraction;
  std::function<void()> openShoppingCoinUIPanel;
  std::function<void(const MarketItem&, InGameTransactionCurrency)> recordPurchaseMarketItem;
  std::function<void(const MarketCurrencyItem&, InGameTransactionCurrency)> recordPurchaseMarketCurrencyItem;
  std::function<void(UI::UISoundType)> playSound;
  // Dresses a page's render-texture slot with the items (the preview rigs are not the
  // market's) and calls `loaded` once the picture is ready. None: the pages show no preview.
  std::function<void(MarketPreviewKind, const std::vector<const ItemSystem::Item*>&, engine::RawImage* slot,
                     std::function<void()> loaded)>
      showPreview;

  // This world's services.
  static MarketServices& Get();

  static bool ShopTutorialInProgress();
  static bool HubTutorialShowing();
  static void SetTutorialInteraction(SafezoneTutorialState state, bool ignoreLastState);
  static void OpenShoppingCoinUIPanel();
  static void PlaySFX(UI::UISoundType type);
};

}  // namespace Korvane

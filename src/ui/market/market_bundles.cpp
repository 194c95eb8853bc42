/*
 * Lists the market's bundles, shows what each one holds and takes the player through buying one.
 * The page builds a row per catalogue entry, and both the row and the contents view send a
 * purchase to one helper on the page's object. The helper checks what the player already owns and
 * can pay, asks for confirmation and sends the purchase, after queueing a step on the page. The
 * page runs the queued steps when the inventory or the battle pass data changes, which is when a
 * bought bundle may turn sold out. Entries are held by pointer from the catalogue, so only the
 * queued step takes a copy.
 */
#include "ui/market/market_bundles.h"

#include <chrono>
#include <cmath>
#include <exception>
#include <set>

#include "client/playerdata/operations/battle_pass_manager.h"
#include "client/playerdata/player_data_manager.h"
#include "content/items/progression.h"
#include "content/localization/localization_message_center.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/world_local.h"
#include "ui/market/market_buy_helpers.h"
#include "ui/market/market_dialogs.h"
#include "ui/market/market_services.h"
#include "ui/toolkit/dialogs.h"
#include "ui/toolkit/game_ui_setting_center.h"
#include "ui/toolkit/system_msg_terms.h"
#include "ui/toolkit/ui_helpers.h"

namespace Korvane::UI {

namespace {

using LMC = ::LocalizationMessageCenter;

// Bundles already reported for naming an item the content does not know, per world.
engine::WorldLocal<std::set<std::string>> reportedBundles;

// Null is never owned, so a good without an item passes through the ownership checks.
bool Owns(const ItemSystem::Item* item) { return item && PlayerDataManager::GetOwnedItem(item->GetID()) != nullptr; }

// The goods that count: every good but the placeholders (an empty good counts).
std::vector<const TransactionItem*> CountedGoods(const MarketItem& entry) {
  // The result points into entry.transactionItems, so it must not outlive the entry.
  std::vector<const TransactionItem*> goods;
  for (const TransactionItem& good : entry.transactionItems)
    if (!IsPlaceholderGood(good.item.item)) goods.push_back(&good);
  return goods;
}

// False for a bundle that sells no battle pass, so callers need not test for one first.
bool EpicPassOwned(const MarketItem& entry) {
  const BattlePass* pass = entry.battlePassToPurchase.item;
  return pass && PlayerBattlePassManager::instance().IsEpicPassOwned(pass->identifier);
}

// A good whose item the content does not hold (the reader resolves known identifiers only).
bool NamesUnknownItem(const MarketItem& entry) {
  // A good that names an item has an id of 0 or more; such an id with a null item means the lookup
  // failed. A negative id with no item is just an empty good and does not count.
  for (const TransactionItem& good : entry.transactionItems)
    if (good.item.id >= 0 && !good.item.item) return true;
  return false;
}

// Picks the one currency the bundle is sold for; the row and the confirm dialog share this text,
// so both show the same price.
std::string PriceText(const MarketItem& entry) {
  return entry.saleInfo.saleForDiamond ? MarketBuy::DiamondColored(std::to_string(entry.saleInfo.diamondNeeded))
                                       : MarketBuy::CoinColored(std::to_string(entry.saleInfo.coinNeeded));
}

}  // namespace

std::string GetVIPPassItemName(const MarketItem& entry) {
  // Exactly 24 hours still read in hours; days begin above that, so 25 hours already read as 1 day
  // and 72 as 3.
  const int32_t hours = entry.vipSubscriptionInHrs;
  if (hours > 24) {
    // Whole days: 36 hours are 1.5 days and read 2, half away from zero.
    const long days = std::lround(static_cast<double>(hours) / 24.0);
    return LMC::VIPPassString() + " - " + std::to_string(days) + " " + LMC::DaysString();
  }
  return LMC::VIPPassString() + " - " + std::to_string(hours) + " " + LMC::HrsString();
}

// Sold out means that buying again is forbidden, not merely that something is owned: one owned
// good marked strictlyAvoidDoubleItem is enough, as is an owned epic pass the entry forbids buying
// twice. Owned goods without the mark leave the bundle on sale, and PurchaseCallback deals with
// them.
bool IsSoldOutMarketItem(const MarketItem& entry) {
  for (const TransactionItem& good : entry.transactionItems)
    if (good.strictlyAvoidDoubleItem && Owns(good.item.item)) return true;
  return entry.avoidDoubleBattlePassPurchase && EpicPassOwned(entry);
}

// ---- the purchase helper ---------------------------------------------------------------------

void MarketBundlePurchaseCallback::SetupCallback(Queue* queue, std::function<void(const MarketItem&)> onInventoryRefresh) {
  // The helper keeps only a pointer to the queue. The queue belongs to the caller and has to live
  // as long as the helper may use it.
  actionAfterInventoryRefresh_ = queue;
  onInventoryRefresh_ = std::move(onInventoryRefresh);
}

// Decides what stands between the buy button and the purchase. An epic pass that may not be bought
// twice stops it first; with nothing owned, the balance is checked and Confirm follows; otherwise
// the owned goods choose between a refusal, the compensation dialog and a plain notice. Each path
// ends in exactly one sound or dialog chain, so the order of the tests matters.
void MarketBundlePurchaseCallback::PurchaseCallback(const MarketItem* entry) {
  if (!entry) return;
  if (EpicPassOwned(*entry) && entry->avoidDoubleBattlePassPurchase) {
    if (auto* notice = NoticeDialog::instance()) notice->Show(LMC::YouhaveOwnedTheItemAlreadyString(), nullptr);
    MarketServices::PlaySFX(UISoundType::Error);
    return;
  }
  std::vector<const TransactionItem*> owned;
  for (const TransactionItem* good : CountedGoods(*entry))
    if (Owns(good->item.item)) owned.push_back(good);

  if (owned.empty()) {
    const ReadOnlyCurrencyData currency = PlayerDataManager::GetCurrencyData();
    // Only the currency the bundle is sold for is compared, and the exact price is enough: 500
    // coins buy a bundle of 500.
    const bool shortOf = entry->saleInfo.saleForDiamond ? currency.diamond < entry->saleInfo.diamondNeeded
                                                        : currency.coin < entry->saleInfo.coinNeeded;
    if (shortOf) return MarketBuy::ShowCoinPageOffer();
    MarketServices::PlaySFX(UISoundType::Popup);
    return Confirm(entry);
  }
  // Tested over all owned goods before any compensation is worked out, since a single strict good
  // forbids the purchase whatever the others allow.
  for (const TransactionItem* good : owned)
    if (good->strictlyAvoidDoubleItem) return MarketBuy::ShowError(SystemMsg::GetTranslateSystemTerm("NAV"));

  // Holds copies, because the dialog takes the goods by value while owned holds pointers.
  std::vector<TransactionItem> compensated;
  for (const TransactionItem* good : owned)
    if (good->enableCompensation) compensated.push_back(*good);
  // One good with compensation is enough to choose this dialog, and it lists only the compensated
  // goods. Its confirm goes straight to Purchase, while the notice in the other branch leads to
  // Confirm, where the price is still shown.
  if (!compensated.empty()) {
    if (auto* dialog = MarketDuplicateItemDialog::instance()) {
      dialog->Show({}, {[this, entry](MarketDuplicateItemDialog&) { Purchase(entry); }});
      dialog->DisplayDuplicateItem(compensated);
    }
  } else if (auto* notice = NoticeDialog::instance()) {
    // Joins the names with commas, adding one only once there is text before it: two owned goods
    // read "A,B".
    std::string names;
    for (const TransactionItem* good : owned) {
      if (!names.empty()) names += ",";
      if (good->item.item) names += good->item.item->itemName();
    }
    // The notice can outlast the page, so the helper is reached through a Ref and nothing happens
    // once it is gone.
    engine::Ref<MarketBundlePurchaseCallback> self(this);
    notice->Show(LMC::YouAlreadyOwnedTheFollowingItem() + "\n" + names + "\n" + LMC::DupicateItemNoRefund(),
                 [self, entry](bool) {
                   if (auto* helper = self.Get()) helper->Confirm(entry);
                 });
  }
  MarketServices::PlaySFX(UISoundType::Error);
}

// Shows the price and the name in the dialog of the bundle's currency. The order of the messages
// is the order in which the dialog receives them, price first. Without that dialog nothing is
// bought.
void MarketBundlePurchaseCallback::Confirm(const MarketItem* entry) {
  const std::vector<std::string> messages{PriceText(*entry), entry->name()};
  engine::Ref<MarketBundlePurchaseCallback> self(this);
  const auto buy = [self, entry] {
    if (auto* helper = self.Get()) helper->Purchase(entry);
  };
  if (entry->saleInfo.saleForDiamond) {
    if (auto* dialog = MarketDiamondConfirmDialog::instance()) {
      // Show comes before RefreshImage, in both branches, so the icon is set on a dialog that
      // already holds this purchase's texts.
      dialog->Show(messages, {[buy](MarketDiamondConfirmDialog&) { buy(); }});
      dialog->RefreshImage({MarketBuy::DiamondIcon(), std::string()});
    }
  } else if (auto* dialog = MarketCoinConfirmDialog::instance()) {
    dialog->Show(messages, {[buy](MarketCoinConfirmDialog&) { buy(); }});
    dialog->RefreshImage({MarketBuy::CoinIcon()});
  }
}

// Queues the sold-out refresh before sending the purchase, so that an inventory push that comes
// ahead of the purchase answer already finds the step waiting.
void MarketBundlePurchaseCallback::Purchase(const MarketItem* entry) {
  Queue* queue = actionAfterInventoryRefresh_;
  if (queue) {
    // A copy of the entry: the push may come after the catalogue was replaced.
    queue->push_back([refresh = onInventoryRefresh_, bought = *entry] {
      if (refresh) refresh(bought);
    });
  }
  engine::Ref<MarketBundlePurchaseCallback> self(this);
  entry->Purchase(entry->saleInfo.saleForDiamond ? PurchaseMethod::Diamond : PurchaseMethod::Coin,
                  MarketBuy::Answer({}, [self, queue] {
                    // The queue lives with the page on this helper's object.
                    if (self.Get() && queue) queue->clear();
                  }));
}

// Lets a caller that knows only the pass buy it through its bundle. The first bundle that sells
// the pass is taken and goes through PurchaseCallback, so the ownership and balance checks apply
// here as well.
void MarketBundlePurchaseCallback::EpicPassPurchaseCallback(const std::string& battlePassIdentifier) {
  if (const MarketDatabase* market = MarketDatabase::instance()) {
    for (const MarketItem* entry : market->GetMarketItems(MarketItemCategory::Bundle)) {
      const BattlePass* pass = entry->battlePassToPurchase.item;
      if (pass && pass->identifier == battlePassIdentifier) return PurchaseCallback(entry);
    }
  }
  engine::Debug::Log("Market Item not found!");
}

// ---- the row ---------------------------------------------------------------------------------

void MarketBundleComponent::Setup(const MarketItem* entry, std::function<void(const MarketItem*)> detailCallback,
                                  std::function<void(const MarketItem*)> purchaseCallback, const std::string& background) {
  // Set before the null test, so a null entry also clears the row's link to the bundle it showed
  // before, though its texts and buttons stay as they were.
  marketItem_ = entry;
  if (!entry) return;
  if (auto* label = bundleNameText.Get()) label->text = entry->name();
  if (auto* label = ownedItemText.Get()) label->text = entry->name();
  const SaleInfo& sale = entry->saleInfo;
  if (auto* icon = costIcon.Get()) icon->sprite = sale.saleForDiamond ? MarketBuy::DiamondIcon() : MarketBuy::CoinIcon();
  if (auto* label = bundleValueText.Get()) label->text = PriceText(*entry);
  if (auto* image = iconImage.Get()) image->sprite = entry->displayInfo.largeSprite.assetName;
  // An empty background means that the page found no match; the image then keeps the sprite it
  // has.
  if (auto* image = bgImage.Get(); image && !background.empty()) image->sprite = background;
  if (auto* button = bundleDetailBtn.Get()) {
    // Rows are set up again whenever the list is rebuilt. Without clearing, one press would also
    // act on the bundle the row showed earlier.
    button->onClick.Clear();
    button->onClick.Subscribe([entry, detailCallback = std::move(detailCallback)] {
      if (detailCallback) detailCallback(entry);
    });
  }
  if (auto* button = bundlePurchaseBtn.Get()) {
    button->onClick.Clear();
    button->onClick.Subscribe([entry, purchaseCallback = std::move(purchaseCallback)] {
      if (purchaseCallback) purchaseCallback(entry);
    });
  }
  auto* timer = countTimer.Get();
  if (!timer) return;
  // Without a time limit the count is switched off outright, since the row may have shown a
  // limited bundle before.
  if (!sale.limitedTime) return timer->DisableTimeCountText();
  using namespace std::chrono;
  // The offer runs from the player's registration, not from a calendar date, and is measured with
  // the device's clock. A window of 48 hours for a player registered 47 hours ago leaves 3600
  // seconds on the timer.
  const auto elapsed = duration_cast<seconds>(system_clock::now() - PlayerDataManager::registerTime());
  const seconds window = hours(sale.limitTimeInHrs);
  // An offer that ends at this very second counts as over, so the timer is never started with zero
  // or less.
  if (window <= elapsed) {
    gameObject()->SetActive(false);
    return;
  }
  // The timer may fire after the row has been destroyed, so it holds a Ref to the object instead
  // of the row itself.
  engine::Ref<engine::GameObject> row(gameObject());
  timer->EnableTimeCountText(window - elapsed, [row] {
    if (auto* obj = row.Get()) obj->SetActive(false);
  });
}

// The notice and the buy button exclude each other. Passing false undoes the mask, which a row
// needs when it is set up for a bundle that is still on sale.
void MarketBundleComponent::ActiveSoldOutMask(bool active) {
  if (auto* notice = soldOutNotice.Get(); notice && notice->activeSelf() != active) notice->SetActive(active);
  if (auto* button = bundlePurchaseBtn.Get()) button->gameObject()->SetActive(!active);
}

// ---- the contents view -----------------------------------------------------------------------

void MarketBundleDetailHandler::Start() {
  if (auto* button = backBtn.Get())
    button->onClick.Subscribe([this] { gameObject()->SetActive(false); });
}

// Replaces packList before calling Setup, because the row callback reads the lines by index from
// packList and the count must match it.
void MarketBundleDetailHandler::SetBundleDetail(const std::string& bundleName, std::vector<BundleItemUIElement> lines) {
  UIExtensions::SetLocalizeText(bundleItemText.Get(), bundleName);
  packList = std::move(lines);
  Setup(static_cast<int32_t>(packList.size()), [this](engine::GameObject* row, int32_t index) { SetupCallback(row, index); },
        true);
}

void MarketBundleDetailHandler::SetupCallback(engine::GameObject* itemObj, int32_t index) {
  ScrollRectBase::SetupCallback(itemObj, index);
  // A row index outside the current lines is ignored, which guards the cast to an unsigned index
  // below.
  if (!itemObj || index < 0 || index >= static_cast<int32_t>(packList.size())) return;
  const BundleItemUIElement& line = packList[static_cast<std::size_t>(index)];
  UIExtensions::SetLocalizeText(itemObj->GetComponentInChildren<engine::Text>(true), line.itemName);
  auto* image = itemObj->GetComponentInChildren<engine::Image>(true);
  if (!image) {
    engine::Debug::Log("can't find image");
    return;
  }
  // Set both ways on each call: a line without a sprite hides the image, and the same row must
  // show it again when it later gets a line that has one.
  image->gameObject()->SetActive(!line.itemTypeSpr.empty());
  image->sprite = line.itemTypeSpr;
}

void MarketBundleDetailHandler::SetBundlePurchase(const MarketItem* entry, std::function<void(const MarketItem*)> callback,
                                                  bool isPurchashed) {
  // Prepares the one buy button that serves every bundle shown in this view. It is hidden for a
  // sold-out bundle, and the former bundle's handler is cleared so that a press buys only the
  // entry now on view.
  auto* button = purchaseBtn.Get();
  if (!button) return;
  button->gameObject()->SetActive(!isPurchashed);
  button->onClick.Clear();
  button->onClick.Subscribe([entry, callback = std::move(callback)] {
    if (callback) callback(entry);
  });
}

// ---- the page --------------------------------------------------------------------------------

void MarketBundleUI::Awake() {
  ScrollRectBase::Awake();
  // A helper already placed on the object is used; otherwise one is added, so purchaseCallback is
  // set before any row is built in OnEnable.
  MarketBundlePurchaseCallback* helper = gameObject()->GetComponent<MarketBundlePurchaseCallback>();
  if (!helper) helper = gameObject()->AddComponent<MarketBundlePurchaseCallback>();
  purchaseCallback = engine::Ref<MarketBundlePurchaseCallback>(helper);
  // The queue is a member of this page, and the helper sits on the same object, which is what lets
  // the helper hold a bare pointer to it and the callback capture this.
  helper->SetupCallback(&actionAfterInventoryRefresh, [this](const MarketItem& entry) { RefreshSoldOutNotice(entry); });
}

void MarketBundleUI::OnEnable() {
  ScrollRectBase::OnEnable();
  // Rebuilt on every showing, so the sold-out marks reflect what is owned now, including changes
  // that came while the page was hidden and not subscribed.
  SetupBundleItem();
  PlayerDataManager::onInventoryDataUpdate().Add(this, &MarketBundleUI::OnInventoryDataUpdate);
  PlayerBattlePassManager::instance().onPuchasedInfoUpdated.Add(this, &MarketBundleUI::OnBattlePassPurchasedInfoUpdate);
}

// Undoes OnEnable: both subscriptions are removed so that a hidden page gets no events and showing
// it again does not subscribe twice. Waiting steps are dropped too; the next OnEnable works out
// the sold-out state afresh.
void MarketBundleUI::OnDisable() {
  ScrollRectBase::OnDisable();
  if (auto* detail = marketBundleDetailHandler.Get()) detail->gameObject()->SetActive(false);
  bundleList.clear();
  marketBundleDict.clear();
  actionAfterInventoryRefresh.clear();
  PlayerDataManager::onInventoryDataUpdate().Remove(this, &MarketBundleUI::OnInventoryDataUpdate);
  PlayerBattlePassManager::instance().onPuchasedInfoUpdated.Remove(this, &MarketBundleUI::OnBattlePassPurchasedInfoUpdate);
}

void MarketBundleUI::SetupBundleItem() {
  bundleList.clear();
  if (const MarketDatabase* market = MarketDatabase::instance()) {
    for (const MarketItem* entry : market->GetMarketItems(MarketItemCategory::Bundle)) {
      // A bundle with an unknown good is left out of the list entirely, since its contents could
      // not be shown in full.
      if (NamesUnknownItem(*entry)) {
        // insert reports true only the first time an id is added, so each bundle is logged once
        // per world and not at every rebuild.
        if (reportedBundles.Get().insert(entry->id).second)
          engine::Debug::LogWarning("market: bundle " + entry->nameKey + " names an item the content does not know");
        continue;
      }
      bundleList.push_back(entry);
    }
  }
  // The old pairs must go before Setup, whose row callbacks fill the list again.
  marketBundleDict.clear();
  Setup(static_cast<int32_t>(bundleList.size()), [this](engine::GameObject* row, int32_t index) { SetupCallback(row, index); },
        true);
}

void MarketBundleUI::OnInventoryDataUpdate() {
  // The steps may queue again: run what was queued before this change only.
  MarketBundlePurchaseCallback::Queue steps = std::move(actionAfterInventoryRefresh);
  // A moved-from vector is valid but its content is not specified, so it is cleared to be
  // certainly empty before the steps add to it.
  actionAfterInventoryRefresh.clear();
  for (auto& step : steps) {
    // Each step is guarded on its own, so one that throws does not keep the others from running.
    try {
      if (step) step();
    } catch (const std::exception& e) {
      engine::Debug::LogError(std::string("market: a bundle refresh failed: ") + e.what());
    }
  }
}

// A bundle can also sell out through its battle pass, so news of a bought pass runs the same
// queued steps. The pass identifier is not needed, as each step carries its own entry.
void MarketBundleUI::OnBattlePassPurchasedInfoUpdate(const std::string&) { OnInventoryDataUpdate(); }

// Binds one row to one bundle: finds its background, hands over the two button callbacks, sets the
// mask and records the row so that RefreshSoldOutNotice can find it later.
void MarketBundleUI::SetupCallback(engine::GameObject* itemObj, int32_t index) {
  ScrollRectBase::SetupCallback(itemObj, index);
  auto* component = itemObj ? itemObj->GetComponent<MarketBundleComponent>() : nullptr;
  if (!component || index < 0 || index >= static_cast<int32_t>(bundleList.size())) return;
  const MarketItem* entry = bundleList[static_cast<std::size_t>(index)];
  std::string background;
  // The first entry with the bundle's background type wins; with no match the string stays empty.
  for (const MarketItemBackgroundType& type : itemBackgrounds)
    if (type.backgroundType == entry->displayInfo.backgroundType) {
      background = type.sprite;
      break;
    }
  engine::Ref<MarketBundlePurchaseCallback> helper = purchaseCallback;
  component->Setup(
      entry, [this](const MarketItem* item) { BundleDetailCallback(item); },
      [helper](const MarketItem* item) {
        if (auto* h = helper.Get()) h->PurchaseCallback(item);
      },
      background);
  // Called after Setup and for both outcomes, so a reused row loses the mask of the bundle it
  // showed before.
  component->ActiveSoldOutMask(IsSoldOutMarketItem(*entry));
  // The old pair of this entry is removed first, which keeps one row per entry when the same
  // bundle is set up again.
  std::erase_if(marketBundleDict, [entry](const auto& pair) { return pair.first == entry; });
  marketBundleDict.emplace_back(entry, engine::Ref<MarketBundleComponent>(component));
}

// Runs as a queued step after a purchase. It only ever puts the mask on: a bundle that may be
// bought again is left alone.
void MarketBundleUI::RefreshSoldOutNotice(const MarketItem& entry) {
  engine::Debug::Log("RefreshSoldOutNotice:" + entry.nameKey);
  if (!IsSoldOutMarketItem(entry)) return;
  engine::Debug::Log("SoldOut");
  // Compared by id and not by pointer, because the entry passed in is a copy taken when the
  // purchase was sent. Rows that are gone yield null and are skipped.
  for (const auto& [item, row] : marketBundleDict)
    if (item && item->id == entry.id)
      if (auto* component = row.Get()) component->ActiveSoldOutMask(true);
}

void MarketBundleUI::BundleDetailCallback(const MarketItem* entry) {
  if (!entry) return;
  const auto* center = GameUISettingCenter::instance();
  const auto sprite = [center](std::string GameUISettingCenter::*field) { return center ? center->*field : std::string(); };
  // The lines follow a fixed order: goods, description, currencies, battle pass, VIP time.
  // Placeholder goods and amounts of 0 add no line, so a bundle with one item and 200 copper and
  // no description shows two lines.
  std::vector<BundleItemUIElement> lines;
  for (const TransactionItem& good : entry->transactionItems) {
    const ItemSystem::Item* item = good.item.item;
    if (item && !IsPlaceholderGood(item)) lines.push_back({item->itemName(), center ? center->GetItemTypeSprite(item) : ""});
  }
  if (!entry->displayInfo.description.empty())
    lines.push_back({LMC::GetTermTranslation(entry->displayInfo.description), ""});
  const CurrencyAmount& gives = entry->currencyAmount;
  if (gives.coinAmount) lines.push_back({std::to_string(gives.coinAmount), sprite(&GameUISettingCenter::freeIconSprite)});
  if (gives.copperAmount) lines.push_back({std::to_string(gives.copperAmount), sprite(&GameUISettingCenter::copperSprite)});
  if (gives.steelAmount) lines.push_back({std::to_string(gives.steelAmount), sprite(&GameUISettingCenter::steelSprite)});
  if (gives.staminaAmount) lines.push_back({std::to_string(gives.staminaAmount), sprite(&GameUISettingCenter::staminaSprite)});
  if (gives.arenaTicketAmount)
    lines.push_back({"x " + std::to_string(gives.arenaTicketAmount) + " " + LMC::ArenaTicketString(),
                     sprite(&GameUISettingCenter::arenaTicketSprite)});
  if (const BattlePass* pass = entry->battlePassToPurchase.item) {
    const std::string description = pass->description();
    // The description is joined only when there is one, so a pass without it does not end in a
    // dangling " - ".
    lines.push_back({description.empty() ? pass->itemName() : pass->itemName() + " - " + description, ""});
  }
  if (entry->vipSubscriptionInHrs != 0) {
    lines.push_back({GetVIPPassItemName(*entry), ""});
    lines.push_back({LMC::VIPDescriptionString(), ""});
  }
  // Without the contents view nothing is shown, and the purchase remains possible from the row.
  auto* detail = marketBundleDetailHandler.Get();
  if (!detail) return;
  detail->gameObject()->SetActive(true);
  detail->SetBundleDetail(entry->name(), std::move(lines));
  engine::Ref<MarketBundlePurchaseCallback> helper = purchaseCallback;
  // Buying from here takes the same route as the row's button, through the helper's checks. The
  // sold-out state is read when the view opens and decides whether the button is shown.
  detail->SetBundlePurchase(
      entry,
      [helper](const MarketItem* item) {
        if (auto* h = helper.Get()) h->PurchaseCallback(item);
      },
      IsSoldOutMarketItem(*entry));
}

KORVANE_DEFINE_TYPE(MarketBundlePurchaseCallback)
KORVANE_DEFINE_TYPE(MarketBundleComponent)
KORVANE_DEFINE_TYPE(MarketBundleDetailHandler)
KORVANE_DEFINE_TYPE(MarketBundleUI)

}  // namespace Korvane::UI

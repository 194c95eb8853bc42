/*
 * Shows a market page's entries as rows and takes a purchase from the click to the payment
 * request. DisplayMarketItem filters and sorts the entries into itemList, and SetupCallback then
 * fills one MarketItemComponent per index and records the pair in marketComponentDict. Rows stay
 * hidden until ImageReady has counted them all. A click on a row previews and selects its entry,
 * while the buy button leads to BuyItem, whose checks must pass before PaymentStep opens a dialog
 * that ends in one of the purchase functions. Entries are held as raw pointers throughout, so they
 * must outlive the rows and the open dialogs.
 */
#include "ui/market/market_scroll_rect_base.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "client/playerdata/operations/battle_pass_manager.h"
#include "client/playerdata/player_data_manager.h"
#include "content/localization/composite_format.h"
#include "content/localization/localization_message_center.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/world_local.h"
#include "masterserver/net/refusal_text.h"
#include "ui/market/market_buy_helpers.h"
#include "ui/market/market_dialogs.h"
#include "ui/market/market_services.h"
#include "ui/toolkit/game_ui_setting_center.h"
#include "ui/toolkit/multi_message_dialog.h"

namespace {
// A null item counts as not owned, so a requirement whose item is null is treated as unmet by both
// callers.
bool Owns(const ItemSystem::Item* item) {
  return item && Korvane::PlayerDataManager::GetOwnedItem(item->GetID()) != nullptr;
}
}  // namespace

namespace Korvane::UI {

namespace {

std::string Join(const std::vector<const ItemSystem::Item*>& items) {
  std::string names;
  for (const ItemSystem::Item* item : items)
    if (item) names += item->itemName();
  return names;
}

}  // namespace

// With the format "Needs {0}" and one item named Helmet this gives "Needs Helmet". When formatting
// throws std::invalid_argument, the raw format, a space and the names are returned, so the player
// still sees what is required.
std::string RequiresItemUnlockText(const std::vector<const ItemSystem::Item*>& items) {
  const std::string format = LocalizationMessageCenter::RequiresItemUnlock();
  try {
    return FormatComposite(format, {Join(items)});
  } catch (const std::invalid_argument&) {
    // A translation without its place for the names still names them.
    engine::Debug::LogError("Requires Item Unlock: the translation \"" + format + "\" is not a format");
    return format + " " + Join(items);
  }
}

// ---- the row ---------------------------------------------------------------------------------

void MarketItemComponent::Setup(const MarketItemElementInfo& info, std::function<void(MarketItemComponent*)> selectCallback,
                                std::function<void(const MarketItem*)> buyAction, std::function<void()> onImageLoaded) {
  // Stored before any check, because the click handlers read this member when they run and not the
  // entry passed to Setup.
  _marketItem = info.marketItem;
  DisplayPlayerOwnedView(info.isOwnedItem);
  const MarketItem* entry = info.marketItem;
  // The load callback must run on this path too: the page counts one call per row, and a missing
  // one would keep all its rows hidden.
  if (!entry || !entry->mainItem()) {
    engine::Debug::LogError("item is null");
    Unbuyable();
    if (onImageLoaded) onImageLoaded();
    return;
  }
  const SaleInfo& sale = entry->saleInfo;
  if (auto* label = itemNameText.Get()) label->text = entry->name();
  if (auto* label = ownedItemNameText.Get()) label->text = entry->name();

  if (auto* picture = itemImage.Get()) picture->sprite = entry->displayInfo.sprite.assetName;
  // Called once the picture's name is set, or at once when the row has no picture. For the last
  // row counted this makes the page show its rows while the rest of this method has yet to run.
  if (onImageLoaded) onImageLoaded();

  if (auto* label = itemDiamondText.Get()) label->text = std::to_string(sale.diamondNeeded);
  SelectImageActive(false);
  // A price of zero coins hides the coin view, so its text can be left as it was. The diamond and
  // medal texts are written even when they are 0.
  if (auto* coins = coinView.Get()) coins->SetActive(sale.coinNeeded != 0);
  if (auto* label = itemCoinText.Get(); label && sale.coinNeeded != 0) label->text = std::to_string(sale.coinNeeded);
  if (auto* label = itemEventCoinText.Get()) label->text = std::to_string(sale.medalNeeded);

  if (auto* button = itemBtn.Get()) {
    // Rows are reused: without clearing, a click would also run the handlers of the entry shown
    // before. The same goes for the buy button below.
    button->onClick.Clear();
    button->onClick.Subscribe([this, onclick = info.onclick, selectCallback = std::move(selectCallback)] {
      // The preview callback comes first, so it runs while the page's previous selection is still
      // in place.
      if (onclick) onclick(_marketItem);
      if (selectCallback) selectCallback(this);
    });
  }
  if (auto* button = buyButton.Get()) {
    button->onClick.Clear();
    button->onClick.Subscribe([this, buyAction = std::move(buyAction)] {
      if (buyAction) buyAction(_marketItem);
    });
  }

  if (auto* badge = itemTypeImage.Get()) {
    badge->gameObject()->SetActive(!info.itemTypeSpr.empty());
    if (!info.itemTypeSpr.empty()) badge->sprite = info.itemTypeSpr;
  }

  // At level 4 an entry with unlock level 5 is locked; at level 5 it is open. A locked row hides
  // its price, and the buy button shows only when the row is neither locked nor owned.
  const bool locked = PlayerDataManager::GetLevelingData().level < entry->unlockLevel;
  if (auto* label = lockItemText.Get()) label->text = "Lv " + std::to_string(entry->unlockLevel);
  if (auto* lock = lockItemView.Get()) lock->SetActive(locked);
  if (auto* price = priceView.Get()) price->SetActive(!locked);
  if (auto* button = buyButton.Get()) button->gameObject()->SetActive(!locked && !info.isOwnedItem);
  DisplayPlayerOwnedView(info.isOwnedItem);

  if (auto* lock = requireItemLockView.Get()) lock->SetActive(info.isRequireItem);
  // The text is built only when the lock shows. It names each required item, owned or not, whereas
  // BuyItem's message names just the missing ones.
  if (auto* label = requireItemLockText.Get(); label && info.isRequireItem) {
    std::vector<const ItemSystem::Item*> required;
    for (const auto& ref : entry->requiredItems) required.push_back(ref.item);
    label->text = RequiresItemUnlockText(required);
  }
}

// A reused row keeps nothing of its earlier entry: a row without goods shows no name or
// picture and can be neither picked nor bought.
void MarketItemComponent::Unbuyable() {
  if (auto* label = itemNameText.Get()) label->text.clear();
  if (auto* label = ownedItemNameText.Get()) label->text.clear();
  if (auto* picture = itemImage.Get()) picture->sprite.clear();
  // With its handlers gone, ButtonInvoke on such a row neither previews nor selects.
  if (auto* button = itemBtn.Get()) button->onClick.Clear();
  if (auto* button = buyButton.Get()) {
    button->onClick.Clear();
    button->gameObject()->SetActive(false);
  }
}

void MarketItemComponent::SelectImageActive(bool active) {
  if (auto* frame = selectImage.Get()) frame->gameObject()->SetActive(active);
}

void MarketItemComponent::DisplayPlayerOwnedView(bool owned) {
  if (auto* view = playerOwnedView.Get()) view->SetActive(owned);
}

// Runs the same handlers as a click, so a row chosen by code is both previewed and selected.
void MarketItemComponent::ButtonInvoke() {
  if (auto* button = itemBtn.Get()) button->onClick.Invoke();
}

engine::GameObject* MarketItemComponent::GetBuyButton() const {
  auto* button = buyButton.Get();
  return button ? button->gameObject() : nullptr;
}

void MarketItemComponent::OnDestroy() {
  if (auto* picture = itemImage.Get()) picture->sprite.clear();
}

}  // namespace Korvane::UI

// ---- the page --------------------------------------------------------------------------------

namespace {

using Korvane::MarketItem;
using Korvane::PlayerDataManager;
using Korvane::UI::UISoundType;
namespace UI = Korvane::UI;

// Identifiers of owned items the content does not know, each logged once per world.
engine::WorldLocal<std::set<std::uint32_t>> reportedUnknownItems;

void ReportUnknownOwnedItems() {
  const Korvane::ItemDatabase* items = Korvane::ItemDatabase::instance();
  // Without the database every owned item would look unknown and be marked as reported.
  if (!items) return;
  for (const Korvane::OwnedItemInfo& owned : PlayerDataManager::GetOwnedItems()) {
    if (items->GetItemByID(owned.itemID)) continue;
    if (reportedUnknownItems.Get().insert(owned.itemID).second)
      engine::Debug::LogWarning("market: owned item " + std::to_string(owned.itemID) + " is not in the content");
  }
}

// One owned good is enough: a bundle of three goods with one of them owned counts as owned.
// Placeholder goods are passed over, so they can't make an entry look owned.
bool OwnsAnyGood(const MarketItem& entry) {
  for (const auto& good : entry.transactionItems)
    if (!Korvane::IsPlaceholderGood(good.item.item) && good.item.item &&
        PlayerDataManager::GetOwnedItem(good.item.item->GetID()))
      return true;
  return false;
}

// Collects the goods whose item pointer is in the player's allowed list. This is a separate test
// from OwnsAnyGood, which asks for an owned item by ID: SetupCallback uses that one, BuyItem and
// RefreshOwnedItemView use this one, so a change to either does not reach the other.
std::vector<const ItemSystem::Item*> AllowedGoods(const MarketItem& entry) {
  const std::vector<const ItemSystem::Item*> allowed = PlayerDataManager::GetAllowedItems();
  std::vector<const ItemSystem::Item*> owned;
  for (const auto& good : entry.transactionItems) {
    const ItemSystem::Item* item = good.item.item;
    if (item && !Korvane::IsPlaceholderGood(item) && std::find(allowed.begin(), allowed.end(), item) != allowed.end())
      owned.push_back(item);
  }
  return owned;
}

using Korvane::UI::MarketBuy::ShowCoinPageOffer;
using Korvane::UI::MarketBuy::ShowError;

// The answer of a diamond or coin purchase.
// It keeps a copy of the entry: the answer may come after the catalogue was replaced.
Korvane::SuccessCallback PurchaseAnswer(const MarketItem* entry) {
  // The pointer passed on is to the copy inside the callback and is valid only during that call.
  // The entry is dereferenced here, so it must not be null.
  return UI::MarketBuy::Answer([bought = *entry] { MarketScrollRectBase::SetFinishedTutorial(&bought); });
}

// Copied by value into the dialogs' actions, so the price checks use the balances read when
// PaymentStep began.
struct Balances {
  std::uint32_t diamond = 0, coin = 0, medal = 0;
};

void DiamondPurchase(const MarketItem* entry, Balances snapshot) {
  // A balance equal to the price is enough: 50 diamonds buy an entry at 50, while 49 lead to the
  // offer of the coin page and no request is made.
  if (snapshot.diamond < entry->saleInfo.diamondNeeded) return ShowCoinPageOffer();
  entry->Purchase(Korvane::PurchaseMethod::Diamond, PurchaseAnswer(entry));
}

void CoinPurchase(const MarketItem* entry, Balances snapshot) {
  if (snapshot.coin < entry->saleInfo.coinNeeded) return ShowCoinPageOffer();
  entry->Purchase(Korvane::PurchaseMethod::Coin, PurchaseAnswer(entry));
}

void MedalPurchase(const MarketItem* entry, Balances snapshot) {
  // A shortage of medals shows an error instead of the coin page offer that the other two
  // currencies lead to.
  if (snapshot.medal < entry->saleInfo.medalNeeded) {
    ShowError(LocalizationMessageCenter::MedalNotEnoughString());
    Korvane::MarketServices::PlaySFX(UISoundType::Popup);
    return;
  }
  // The answer is wrapped only to log a success; both outcomes are passed on. Its empty callback
  // means a medal purchase doesn't touch the tutorial, unlike one made through PurchaseAnswer.
  entry->Purchase(Korvane::PurchaseMethod::Medal, [answer = UI::MarketBuy::Answer({})](
                                                     bool ok, const Korvane::OptionalText& error) {
    if (ok) engine::Debug::Log("Form Purchase Medal");
    answer(ok, error);
  });
}

using UI::MarketBuy::CoinIcon;
using UI::MarketBuy::DiamondColored;
using UI::MarketBuy::DiamondIcon;

void ShowCoinConfirmation(const MarketItem* entry, Balances snapshot,
                          std::vector<MarketCoinConfirmDialog::Action> extraActions = {}) {
  auto* dialog = MarketCoinConfirmDialog::instance();
  if (!dialog) return;
  // The main item is used without a check: BuyItem has already turned away entries that have none.
  const std::string mainName = entry->mainItem()->itemName();
  // The purchase is always the first action and the extra ones are appended after it, so callers
  // can add steps without moving it.
  std::vector<MarketCoinConfirmDialog::Action> actions{
      [entry, snapshot](MarketCoinConfirmDialog&) { CoinPurchase(entry, snapshot); }};
  for (auto& action : extraActions) actions.push_back(std::move(action));
  dialog->Show({std::to_string(entry->saleInfo.coinNeeded), mainName}, std::move(actions));
  dialog->RefreshImage({CoinIcon()});
}

}  // namespace

void MarketScrollRectBase::OnEnable() {
  ScrollRectBase::OnEnable();
  PlayerDataManager::onInventoryDataUpdate().Add(this, &MarketScrollRectBase::RefreshOwnedItemView);
}

// Mirrors OnEnable and also drops the rows, entries and selection, so a page enabled again needs a
// new DisplayMarketItem.
void MarketScrollRectBase::OnDisable() {
  itemList.clear();
  marketComponentDict.clear();
  ClearSelectComponent();
  PlayerDataManager::onInventoryDataUpdate().Remove(this, &MarketScrollRectBase::RefreshOwnedItemView);
  // The page may be switched off before its setup is done, in which case SetDefaultMarketItem has
  // not yet removed itself.
  OnSetupDoneAction.Remove(this, &MarketScrollRectBase::SetDefaultMarketItem);
  ScrollRectBase::OnDisable();
}

void MarketScrollRectBase::DisplayMarketItem(const std::vector<const MarketItem*>& entries) {
  // Removing first keeps a single registration when a new list arrives before the previous setup
  // has finished.
  OnSetupDoneAction.Remove(this, &MarketScrollRectBase::SetDefaultMarketItem);
  OnSetupDoneAction.Add(this, &MarketScrollRectBase::SetDefaultMarketItem);
  marketComponentDict.clear();
  const Korvane::CharacterType character = PlayerDataManager::GetCharacterType();
  // One target group is hidden per character: Male and Male2 hide FemaleOnly, every other type
  // hides MaleOnly. Entries with any other target pass for all characters.
  const Korvane::TargetCustomer hidden =
      character == Korvane::CharacterType::Male || character == Korvane::CharacterType::Male2
          ? Korvane::TargetCustomer::FemaleOnly
          : Korvane::TargetCustomer::MaleOnly;
  std::vector<const MarketItem*> shown;
  for (const MarketItem* entry : entries)
    if (entry && entry->targetCustomer != hidden && entry->available) shown.push_back(entry);
  // Unlock level decides first, then the diamond price; full ties keep the order of the incoming
  // list. Entries of level 5 at 10 diamonds, level 1 at 90 and level 1 at 20 come out as 20, 90,
  // 10.
  std::stable_sort(shown.begin(), shown.end(), [](const MarketItem* a, const MarketItem* b) {
    if (a->unlockLevel != b->unlockLevel) return a->unlockLevel < b->unlockLevel;
    return a->saleInfo.diamondNeeded < b->saleInfo.diamondNeeded;
  });
  itemList = std::move(shown);
  // Both counters must be in place before Setup, because ImageReady compares them as the rows are
  // filled.
  currentItemCount = 0;
  itemListCount = static_cast<int32_t>(itemList.size());
  if (auto* indicator = loadingIndicator.Get()) indicator->SetActive(true);
  Setup(itemListCount, [this](engine::GameObject* row, int32_t index) { SetupCallback(row, index); }, true);
}

void MarketScrollRectBase::SetupCallback(engine::GameObject* itemObj, int32_t index) {
  auto* component = itemObj ? itemObj->GetComponent<MarketItemComponent>() : nullptr;
  // Nothing is recorded or counted for a row without the component or for an index outside the
  // list.
  if (!component || index < 0 || index >= static_cast<int32_t>(itemList.size())) return;
  const MarketItem* entry = itemList[static_cast<std::size_t>(index)];
  bool isOwned = OwnsAnyGood(*entry);
  // The battle pass is checked only when the entry asks to avoid a second purchase; an entry that
  // may be bought again stays buyable for its owner.
  if (!isOwned && entry->battlePassToPurchase.item && entry->avoidDoubleBattlePassPurchase)
    isOwned = Korvane::PlayerBattlePassManager::instance().IsEpicPassOwned(entry->battlePassToPurchase.item->identifier);
  bool isRequire = false;
  for (const auto& required : entry->requiredItems)
    if (!Owns(required.item)) isRequire = true;
  // Keeps one pair per entry when a row is set up again. New pairs go to the end, and
  // SetDefaultMarketItem takes the front one as the first row.
  std::erase_if(marketComponentDict, [entry](const auto& pair) { return pair.first == entry; });
  marketComponentDict.emplace_back(entry, engine::Ref<MarketItemComponent>(component));
  // Must come before the component is set up: the last row's setup triggers ImageReady, which
  // switches all recorded rows on, and hiding this row afterwards would undo that. The pair is
  // recorded before it for the same reason.
  itemObj->SetActive(false);
  Korvane::UI::MarketItemElementInfo info;
  info.marketItem = entry;
  info.onclick = [this](const MarketItem* item) { SetPreview(item); };
  info.itemTypeSpr = marketTypeSpr;
  info.isOwnedItem = isOwned;
  info.isRequireItem = isRequire;
  SetupMarketItemComponent(*component, info, [this] { ImageReady(); });
  ScrollRectBase::SetupCallback(itemObj, index);
}

void MarketScrollRectBase::ImageReady() {
  // With three rows the calls that bring the count to 1 and 2 return here, and the third hides the
  // indicator and shows all the rows together.
  if (++currentItemCount != itemListCount) return;
  if (auto* indicator = loadingIndicator.Get()) indicator->SetActive(false);
  for (const auto& [entry, row] : marketComponentDict)
    if (auto* component = row.Get()) component->gameObject()->SetActive(true);
}

void MarketScrollRectBase::SetupMarketItemComponent(MarketItemComponent& component,
                                                    const Korvane::UI::MarketItemElementInfo& info,
                                                    std::function<void()> onImageLoaded) {
  component.Setup(
      info, [this](MarketItemComponent* row) { SelectMarketItem(row); },
      [this](const MarketItem* entry) { BuyItem(entry); }, std::move(onImageLoaded));
}

void MarketScrollRectBase::SelectMarketItem(MarketItemComponent* component) {
  // The old frame goes off before the new one goes on, so picking the same row again leaves it
  // lit.
  if (auto* old = currentSelectComponent.Get()) old->SelectImageActive(false);
  currentSelectComponent = engine::Ref<MarketItemComponent>(component);
  // A null component clears the selected row but leaves currentSelectedItem as it was;
  // ClearSelectComponent resets both.
  if (!component) return;
  component->SelectImageActive(true);
  currentSelectedItem = component->marketItem();
}

void MarketScrollRectBase::ClearSelectComponent() {
  if (auto* old = currentSelectComponent.Get()) old->SelectImageActive(false);
  currentSelectComponent = nullptr;
  currentSelectedItem = nullptr;
}

// Null when the entry has no row on this page and also when its row object is gone.
MarketScrollRectBase::MarketItemComponent* MarketScrollRectBase::RowOf(const MarketItem* entry) const {
  for (const auto& [item, row] : marketComponentDict)
    if (item == entry) return row.Get();
  return nullptr;
}

void MarketScrollRectBase::SetDefaultMarketItem() {
  // An entry already in currentSelectedItem takes precedence over the first row. If it has no row
  // in this list, nothing is pressed.
  if (!currentSelectedItem) {
    MarketItemComponent* first = marketComponentDict.empty() ? nullptr : marketComponentDict.front().second.Get();
    if (first) first->ButtonInvoke();
    else engine::Debug::LogError("not marketComponentDict data");
  } else if (auto* row = RowOf(currentSelectedItem)) {
    row->ButtonInvoke();
  }
  // The default is applied once per DisplayMarketItem, so a later setup signal doesn't override
  // what the player has picked since.
  OnSetupDoneAction.Remove(this, &MarketScrollRectBase::SetDefaultMarketItem);
}

void MarketScrollRectBase::RefreshOwnedItemView() {
  ReportUnknownOwnedItems();
  // Only the selected row is redrawn after an inventory change; without one there is nothing to
  // update.
  auto* row = currentSelectComponent.Get();
  if (!row || !row->marketItem()) return;
  engine::Debug::Log("currentSelectComponent || " + row->marketItem()->name());
  currentSelectedItem = row->marketItem();
  row->DisplayPlayerOwnedView(!AllowedGoods(*currentSelectedItem).empty());
}

void MarketScrollRectBase::BuyItem(const MarketItem* entry) {
  if (!entry) return;
  // The buy button can be pressed on a row that is not selected. Selecting and previewing it first
  // makes the page show what is being bought.
  if (entry != currentSelectedItem) {
    if (auto* row = RowOf(entry)) {
      SelectMarketItem(row);
      SetPreview(entry);
    }
  }
  const ItemSystem::Item* mainItem = entry->mainItem();
  if (!mainItem) {
    engine::Debug::Log("Market Item is not Item" + entry->name());
    return;
  }
  const std::uint32_t level = PlayerDataManager::GetLevelingData().level;
  // Ownership is tested before level and requirements, so an owner gets no complaint about those.
  // In the shop tutorial, owning the goods counts as the purchase: the tutorial is told so and no
  // notice appears.
  if (!AllowedGoods(*entry).empty()) {
    if (Korvane::MarketServices::ShopTutorialInProgress()) {
      SetFinishedTutorial(entry);
    } else if (auto* notice = UI::NoticeDialog::instance()) {
      notice->Show(LocalizationMessageCenter::YouhaveOwnedTheItemAlreadyString(), nullptr);
    }
    Korvane::MarketServices::PlaySFX(UISoundType::Popup);
    return;
  }
  if (level < entry->unlockLevel) {
    ShowError(entry->name() + " " + LocalizationMessageCenter::RequireString() + " " +
              LocalizationMessageCenter::LevelString() + " " + std::to_string(entry->unlockLevel));
    Korvane::MarketServices::PlaySFX(UISoundType::Error);
    return;
  }
  // Just the unmet requirements are collected for the message. A null one blocks the purchase too,
  // though it adds no name to the text.
  std::vector<const ItemSystem::Item*> missing;
  for (const auto& required : entry->requiredItems)
    if (!Owns(required.item)) missing.push_back(required.item);
  if (!missing.empty()) {
    ShowError(Korvane::UI::RequiresItemUnlockText(missing));
    Korvane::MarketServices::PlaySFX(UISoundType::Error);
    return;
  }
  PaymentStep(entry);
  Korvane::MarketServices::PlaySFX(UISoundType::Popup);
}

// Expects the checks of BuyItem to have passed and the entry to have a main item. There are three
// routes: coin confirmation in the tutorial, a choice between diamonds and coins, and medals for
// every other currency method.
void MarketScrollRectBase::PaymentStep(const MarketItem* entry) {
  const Korvane::ReadOnlyCurrencyData currency = PlayerDataManager::GetCurrencyData();
  const Balances snapshot{currency.diamond, currency.coin, currency.medal};
  const bool tutorial = Korvane::MarketServices::ShopTutorialInProgress();
  const std::string mainName = entry->mainItem()->itemName();
  // Tested first, so the tutorial uses the coin dialog whatever currency method the page has.
  if (tutorial) {
    const auto step = [](MarketCoinConfirmDialog&) {
      Korvane::MarketServices::SetTutorialInteraction(Korvane::SafezoneTutorialState::BuyMaskOnShop, true);
    };
    // The step is appended twice behind the purchase, so both the second and the third action put
    // the tutorial back to BuyMaskOnShop.
    ShowCoinConfirmation(entry, snapshot, {step, step});
  } else if (buyCurrencyMethod == BuyCurrencyMethod::CoinAndDiamond) {
    if (auto* dialog = MarketPaymentMethodDialog::instance()) {
      // The two prices and the two actions share one order, diamonds first and coins second. The
      // diamond action opens a further confirmation before it buys.
      dialog->Show({std::to_string(entry->saleInfo.diamondNeeded), std::to_string(entry->saleInfo.coinNeeded)},
                   {[entry, snapshot, mainName](MarketPaymentMethodDialog&) {
                      auto* confirm = MarketDiamondConfirmDialog::instance();
                      if (!confirm) return;
                      confirm->Show({DiamondColored(std::to_string(entry->saleInfo.diamondNeeded)), mainName},
                                    {[entry, snapshot](MarketDiamondConfirmDialog&) { DiamondPurchase(entry, snapshot); }});
                      confirm->RefreshImage({DiamondIcon(), std::string()});
                    },
                    [entry, snapshot](MarketPaymentMethodDialog&) { ShowCoinConfirmation(entry, snapshot); }});
    }
  } else if (auto* dialog = MarketEventCoinConfirmDialog::instance()) {
    dialog->Show({std::to_string(entry->saleInfo.medalNeeded), mainName},
                 {[entry, snapshot](MarketEventCoinConfirmDialog&) { MedalPurchase(entry, snapshot); }});
  }
  // Only the running shop tutorial has a confirmation step to mark.
  if (tutorial)
    Korvane::MarketServices::SetTutorialInteraction(Korvane::SafezoneTutorialState::BuyMaskConfirmOnShop, true);
}

void MarketScrollRectBase::SetFinishedTutorial(const MarketItem* entry) {
  // Called both after an answered purchase and when the goods are owned already, so it tests for
  // itself that the tutorial is running. Entries outside the Helmet category and null leave the
  // tutorial where it is.
  if (entry && entry->category == Korvane::MarketItemCategory::Helmet && Korvane::MarketServices::ShopTutorialInProgress())
    Korvane::MarketServices::SetTutorialInteraction(Korvane::SafezoneTutorialState::MaskBought, false);
}

KORVANE_DEFINE_TYPE(Korvane::UI::MarketItemComponent)
KORVANE_DEFINE_TYPE(MarketScrollRectBase)

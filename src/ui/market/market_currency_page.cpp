/*
 * Fills the currency page with one row per currency item of the market database and takes a tap on
 * a row through to the purchase. Enabling the page reads the items into currencyItemList and sets
 * up the scroll list, whose row callback hands the matching entry to the row component. The row's
 * button leads back to the page, which tests the balance, asks for confirmation and sends the
 * purchase. Rows, buttons and dialogs share plain pointers to the database's entries, so those
 * must stay valid while any of them is in use.
 */
#include "ui/market/market_currency_page.h"

#include "client/playerdata/player_data_manager.h"
#include "content/localization/localization_message_center.h"
#include "content/settings/settings_documents.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "masterserver/net/refusal_text.h"
#include "ui/market/market_dialogs.h"
#include "ui/market/market_services.h"
#include "ui/toolkit/game_ui_setting_center.h"

namespace {

using Korvane::MarketCurrencyItem;
namespace UI = Korvane::UI;

// Expresses a stamina amount as a share of the maximum offline stamina; without rest settings the
// maximum passed on is 0.
int32_t StaminaPercentage(const Korvane::CurrencyAmount& amount) {
  const auto* rest = Korvane::RestSettings::instance();
  return amount.GetStaminaPercentage(rest ? rest->maxOfflineStamina : 0);
}

std::string CurrencyIcon(const Korvane::CurrencyAmount& amount) {
  const auto* center = UI::GameUISettingCenter::instance();
  return center ? center->GetCurrenyIcon(amount) : std::string();
}

// The payment icon: only diamonds and coins have one.
std::string CurrencyIcon(Korvane::SaleFor saleFor) {
  const auto* center = UI::GameUISettingCenter::instance();
  if (!center) return {};
  if (saleFor == Korvane::SaleFor::Diamond) return center->GetCurrenyIcon(UI::SaleFor::Diamond);
  if (saleFor == Korvane::SaleFor::Coin) return center->GetCurrenyIcon(UI::SaleFor::Coin);
  return {};
}

std::string CurrencyDiamondColored(const std::string& text) {
  const auto* center = UI::GameUISettingCenter::instance();
  return center ? center->ConvertDiamondColorStr(text) : text;
}

// An empty sprite name hides the whole icon object and leaves its old sprite in place, so a row
// that showed an icon before does not keep it visible for a gain without one.
void ShowCurrencyIcon(engine::Image* image, const std::string& sprite) {
  if (!image) return;
  image->gameObject()->SetActive(!sprite.empty());
  if (!sprite.empty()) image->sprite = sprite;
}

// Lays out the icon's parent box at once, since switching the icon or changing the text beside it
// alters the space they take. Call it after both are set, or the box is measured with the old
// content.
void RebuildAround(engine::Image* image) {
  if (!image) return;
  engine::Transform* parent = image->transform()->parent();
  if (auto* box = parent ? parent->gameObject()->GetComponent<engine::RectTransform>() : nullptr)
    engine::LayoutRebuilder::ForceRebuildLayoutImmediate(box);
}

}  // namespace

void MarketCurrenyComponent::Setup(const MarketCurrencyItem* entry,
                                   std::function<void(const MarketCurrencyItem*)> purchase) {
  if (!entry) return;
  if (auto* icon = iconImage.Get()) icon->sprite = entry->displayInfo.sprite.assetName;
  const Korvane::CurrencyAmount& gives = entry->currencyAmount;
  const auto* center = UI::GameUISettingCenter::instance();
  engine::Image* gainIcon = currenyItemIconImage.Get();
  std::string gain;
  // Only the first non-zero amount is shown, in the order coin, diamond, copper, steel, stamina.
  // Copper, steel and stamina have no icon here and are named in the text instead.
  if (gives.coinAmount != 0) {
    ShowCurrencyIcon(gainIcon, center ? center->freeIconSprite : std::string());
    gain = std::to_string(gives.coinAmount);
  } else if (gives.diamondAmount != 0) {
    ShowCurrencyIcon(gainIcon, center ? center->goldCoinIconSprite : std::string());
    // The row shows the amount without its bonus, which the badge below shows separately: 1200
    // diamonds with a bonus of 200 read as 1000 plus a badge of 200. The amounts are unsigned,
    // hence the comparison before the subtraction.
    const std::uint32_t bonus = entry->specialSaleInfo.bonus.diamondAmount;
    // A bonus above the amount is a content slip: the row shows none rather than wrapping.
    gain = std::to_string(gives.diamondAmount > bonus ? gives.diamondAmount - bonus : 0);
  } else if (gives.copperAmount != 0) {
    ShowCurrencyIcon(gainIcon, {});
    gain = LocalizationMessageCenter::CopperString() + " x" + std::to_string(gives.copperAmount);
  } else if (gives.steelAmount != 0) {
    ShowCurrencyIcon(gainIcon, {});
    gain = LocalizationMessageCenter::SteelString() + " x" + std::to_string(gives.steelAmount);
  } else if (gives.staminaAmount != 0) {
    ShowCurrencyIcon(gainIcon, {});
    gain = LocalizationMessageCenter::StaminaString() + " +" + std::to_string(StaminaPercentage(gives)) + "%";
  }
  auto* gainLabel = currenyItemText.Get();
  if (gainLabel) gainLabel->text = gain;
  RebuildAround(gainIcon);

  auto* price = paymentValueText.Get();
  bool buyable = true;
  switch (entry->saleInfo.saleFor) {
    case Korvane::SaleFor::Diamond:
      ShowCurrencyIcon(paymentIconImage.Get(), CurrencyIcon(Korvane::SaleFor::Diamond));
      if (price) price->text = std::to_string(entry->saleInfo.amount);
      if (gainLabel) gainLabel->color = normalTextColor;
      if (price) price->color = diamondTextColor;
      break;
    case Korvane::SaleFor::Coin:
      ShowCurrencyIcon(paymentIconImage.Get(), CurrencyIcon(Korvane::SaleFor::Coin));
      if (price) price->text = std::to_string(entry->saleInfo.amount);
      if (gainLabel) gainLabel->color = normalTextColor;
      if (price) price->color = normalTextColor;
      break;
    // Any other payment kind has no price display here, so the purchase button is hidden further
    // down.
    default: buyable = false; break;
  }
  RebuildAround(paymentIconImage.Get());
  if (auto* background = backgroundImage.Get()) background->sprite = entry->displayInfo.largeSprite.assetName;

  const std::uint32_t bonus = entry->specialSaleInfo.bonus.diamondAmount;
  if (auto* badge = extralBonus.Get()) badge->SetActive(bonus != 0);
  if (auto* label = bonusText.Get(); label && bonus != 0) label->text = std::to_string(bonus);

  if (auto* button = purchaseButton.Get()) {
    // A row object can be set up more than once; without the clear, one tap would also run the
    // purchase of the entry it held before.
    button->onClick.Clear();
    button->onClick.Subscribe([entry, purchase = std::move(purchase)] {
      if (purchase) purchase(entry);
    });
    button->gameObject()->SetActive(buyable);
  }
}

void MarketCurrenyUI::OnEnable() {
  ScrollRectBase::OnEnable();
  GenCurrenyItem();
}

// The list must be filled before the scroll setup, which takes its size as the row count and whose
// callback indexes into it. Without a database the page has zero rows.
void MarketCurrenyUI::GenCurrenyItem() {
  const Korvane::MarketDatabase* database = Korvane::MarketDatabase::instance();
  currencyItemList = database ? database->GetCurrencyItems() : std::vector<const MarketCurrencyItem*>{};
  Setup(static_cast<int32_t>(currencyItemList.size()),
        [this](engine::GameObject* row, int32_t index) { SetupCallback(row, index); }, true);
}

void MarketCurrenyUI::SetupCallback(engine::GameObject* itemObj, int32_t index) {
  ScrollRectBase::SetupCallback(itemObj, index);
  auto* component = itemObj ? itemObj->GetComponent<MarketCurrenyComponent>() : nullptr;
  // The index is checked against the current list because the row callback reads currencyItemList
  // when it runs, not a copy taken at setup.
  if (!component || index < 0 || index >= static_cast<int32_t>(currencyItemList.size())) return;
  component->Setup(currencyItemList[static_cast<std::size_t>(index)],
                   [this](const MarketCurrencyItem* entry) { PurchaseCallback(entry); });
}

// Tests the balance, builds the price and gain texts, then opens the confirmation; nothing is sent
// until the player confirms. A balance equal to the price is enough: at a price of 300, a balance
// of 300 goes on, while 299 shows the notice and stops.
void MarketCurrenyUI::PurchaseCallback(const MarketCurrencyItem* entry) {
  if (!entry) return;
  const Korvane::ReadOnlyCurrencyData balance = Korvane::PlayerDataManager::GetCurrencyData();
  const std::uint32_t amount = entry->saleInfo.amount;
  std::string priceText = std::to_string(amount);
  switch (entry->saleInfo.saleFor) {
    case Korvane::SaleFor::Diamond:
      if (balance.diamond < amount) {
        if (auto* notice = UI::NoticeDialog::instance())
          notice->Show(LocalizationMessageCenter::DiamondNotEnoughString(), nullptr);
        return;
      }
      priceText = CurrencyDiamondColored(priceText);
      break;
    case Korvane::SaleFor::Coin:
      if (balance.coin < amount) {
        if (auto* notice = UI::NoticeDialog::instance())
          notice->Show(LocalizationMessageCenter::CoinNotEnoughString(), nullptr);
        return;
      }
      break;
    default: break;
  }
  const Korvane::CurrencyAmount& gives = entry->currencyAmount;
  std::uint32_t first = 0;
  // Takes the first non-zero amount in the listed order as the gain. Diamonds count in full here,
  // bonus included, so the entry shown as 1000 plus 200 in its row reads 1200 in the dialog.
  for (std::uint32_t part : {gives.coinAmount, gives.copperAmount, gives.diamondAmount, gives.medalAmount,
                             gives.steelAmount, gives.staminaAmount})
    if (part != 0) {
      first = part;
      break;
    }
  std::string gainText = std::to_string(first);
  // Stamina replaces the raw number with its percentage. Colouring comes last because it wraps the
  // finished text.
  if (gives.staminaAmount != 0) gainText = std::to_string(StaminaPercentage(gives)) + "%";
  if (gives.diamondAmount != 0) gainText = CurrencyDiamondColored(gainText);

  auto* dialog = MarketDiamondConfirmDialog::instance();
  if (!dialog) return;
  // The closure captures the entry but not the page, so confirming does not depend on the page
  // object still existing.
  dialog->Show({priceText, gainText}, {[entry](MarketDiamondConfirmDialog&) {
                 if (auto* loading = UI::LoadingDialog::instance()) loading->Show("Processing", nullptr);
                 // Whatever is sold for neither diamonds nor coins is requested as a medal
                 // purchase.
                 const Korvane::PurchaseMethod method = entry->saleInfo.saleFor == Korvane::SaleFor::Diamond
                                                            ? Korvane::PurchaseMethod::Diamond
                                                        : entry->saleInfo.saleFor == Korvane::SaleFor::Coin
                                                            ? Korvane::PurchaseMethod::Coin
                                                            : Korvane::PurchaseMethod::Medal;
                 entry->Purchase(method, [](bool ok, const Korvane::OptionalText& error) {
                   // The loading dialog is closed before the result is looked at, so success and
                   // failure both end the wait.
                   if (auto* loading = UI::LoadingDialog::instance()) loading->Close();
                   if (!ok) {
                     if (auto* failed = UI::ErrorDialog::instance())
                       failed->Show(error.value_or(LocalizationMessageCenter::GetTermTranslation(
                                        Vessik::Networking::UnknownErrorText)),
                                    nullptr);
                     return;
                   }
                   Korvane::MarketServices::PlaySFX(UI::UISoundType::Purchase);
                   if (auto* notice = UI::PurchaseNotification::instance()) notice->Show(true);
                 });
               }});
  // The icons follow the order of the texts above: the payment first, then what is gained. The
  // payment icon is empty for anything but diamonds and coins.
  dialog->RefreshImage({CurrencyIcon(entry->saleInfo.saleFor), CurrencyIcon(gives)});
}

KORVANE_DEFINE_TYPE(MarketCurrenyComponent)
KORVANE_DEFINE_TYPE(MarketCurrenyUI)

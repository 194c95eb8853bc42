/*
 * Each helper looks up the dialog or settings centre it needs at the moment of the call and
 * null-checks it, so no state is kept between purchases. A buy flow passes the callback built by
 * Answer to its request, and that callback leads either to the purchase notice or to ShowError.
 */
#include "ui/market/market_buy_helpers.h"

#include "content/localization/localization_message_center.h"
#include "masterserver/net/refusal_text.h"
#include "ui/market/market_dialogs.h"
#include "ui/market/market_services.h"
#include "ui/toolkit/dialogs.h"
#include "ui/toolkit/game_ui_setting_center.h"
#include "ui/toolkit/multi_message_dialog.h"

namespace Korvane::UI::MarketBuy {

std::string UnknownError() { return ::LocalizationMessageCenter::GetTermTranslation(Vessik::Networking::UnknownErrorText); }

void ShowError(const std::string& text) {
  if (auto* dialog = ErrorDialog::instance()) dialog->Show(text, nullptr);
}

void ShowCoinPageOffer() {
  if (auto* dialog = CommonConfirmDialog::instance())
    dialog->Show({::LocalizationMessageCenter::NoticeString(),
                  ::LocalizationMessageCenter::YouDonTHaveEnoughCoinsDoYouWishToProceedToCoinMarket()},
                 {[](CommonConfirmDialog&) { MarketServices::OpenShoppingCoinUIPanel(); }});
  MarketServices::PlaySFX(UISoundType::Popup);
}

// The diamond sprite is kept in goldCoinIconSprite and the coin sprite in freeIconSprite, so go by
// these two functions rather than by the field names.
std::string DiamondIcon() {
  const auto* center = GameUISettingCenter::instance();
  return center ? center->goldCoinIconSprite : std::string();
}

std::string CoinIcon() {
  const auto* center = GameUISettingCenter::instance();
  return center ? center->freeIconSprite : std::string();
}

std::string DiamondColored(const std::string& text) {
  const auto* center = GameUISettingCenter::instance();
  return center ? center->ConvertDiamondColorStr(text) : text;
}

std::string CoinColored(const std::string& text) {
  const auto* center = GameUISettingCenter::instance();
  return center ? center->ConvertCoinColorStr(text) : text;
}

// Both callbacks are moved into the returned closure because the answer may come after the caller
// has returned; whatever they capture must live until then.
SuccessCallback Answer(std::function<void()> onBought, std::function<void()> onFailed) {
  return [onBought = std::move(onBought), onFailed = std::move(onFailed)](bool ok, const OptionalText& error) {
    if (!ok) {
      // The failure hook runs before the error dialog opens.
      if (onFailed) onFailed();
      return ShowError(error.value_or(UnknownError()));
    }
    MarketServices::PlaySFX(UISoundType::Purchase);
    if (auto* notice = PurchaseNotification::instance()) notice->Show(true);
    if (onBought) onBought();
  };
}

}  // namespace Korvane::UI::MarketBuy

#pragma once
// What every buy flow of the market shares: the error dialog with the server's text, the
// offer of the coin page when the balance is short, the price colours and currency icons of
// the hub's settings centre (the text unchanged and no icon without one), and the answer of
// a bought entry (the purchase sound and notice, or the error). Main thread only.

#include <string>

#include "client/playerdata/operations/player_operations.h"

namespace Korvane::UI::MarketBuy {

// The translation of the text a failed request carries when the server gave none.
std::string UnknownError();
void ShowError(const std::string& text);
void ShowCoinPageOffer();
std::string DiamondIcon();
std::string CoinIcon();
std::string DiamondColored(const std::string& text);
std::string CoinColored(const std::string& text);
// Success: the purchase sound, the purchase notice, then `onBought` when set; failure: the
// server's text (or the unknown-error text) in the error dialog, then `onFailed` when set.
SuccessCallback Answer(std::function<void()> onBought, std::function<void()> onFailed = {});

}  // namespace Korvane::UI::MarketBuy

/*
 * Restarts the purchase notice's panel, logs and forwards the payment-method dialog, and hands
 * duplicate goods to their display when one is assigned.
 */
#include "ui/market/market_dialogs.h"

namespace Korvane::UI {

void PurchaseNotification::Show(bool isShow) {
  engine::GameObject* shown = panel.Get();
  if (!shown) return;
  // Switching off first makes the next line a real activation even when the panel is already
  // showing; with isShow false it simply stays hidden.
  shown->SetActive(false);
  shown->SetActive(isShow);
}

}  // namespace Korvane::UI

void MarketPaymentMethodDialog::Show(const std::vector<std::string>& message, std::vector<Action> onConfirm) {
  engine::Debug::Log("MarketPaymentMethodDialog");
  MarketClaimingDialog::Show(message, std::move(onConfirm));
}

void MarketDuplicateItemDialog::DisplayDuplicateItem(const std::vector<Korvane::TransactionItem>& goods) {
  if (auto* shown = marketDuplicateItemUI.Get()) shown->SetupDuplicateItemDisplay(goods);
}

KORVANE_DEFINE_TYPE(Korvane::UI::PurchaseNotification)
KORVANE_DEFINE_TYPE(MarketPaymentMethodDialog)
KORVANE_DEFINE_TYPE(MarketDiamondConfirmDialog)
KORVANE_DEFINE_TYPE(MarketCoinConfirmDialog)
KORVANE_DEFINE_TYPE(MarketEventCoinConfirmDialog)
KORVANE_DEFINE_TYPE(MarketDuplicateItemDialog)

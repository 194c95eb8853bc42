#pragma once
// The market's small dialogs and its purchase notice.
//
// MarketPaymentMethodDialog (diamond or coin?), MarketDiamondConfirmDialog,
// MarketCoinConfirmDialog, MarketEventCoinConfirmDialog and MarketDuplicateItemDialog are
// multi-message dialogs (one per world) that hold one claim on the ScreenBlocker while open
// and give it back on every way of closing, destruction included. The duplicate-item dialog
// has no texts: it lists the owned goods of a purchase and their compensation, and its
// action 0 goes on with the purchase.
//
// PurchaseNotification::Show(isShow) hides its panel and then sets it, so a notice already
// showing starts again. Main thread only.

#include <string>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/ref.h"
#include "ui/market/market_database.h"
#include "ui/market/market_duplicate_items.h"
#include "ui/toolkit/dialogs.h"
#include "ui/toolkit/multi_message_dialog.h"

namespace Korvane::UI {

template <class T>
class MarketClaimingDialog : public MultiMessageDialog<T> {
 public:
  using Action = typename MultiMessageDialog<T>::Action;

  void Show(const std::vector<std::string>& message, std::vector<Action> onConfirm) override {
    // Without a panel it never opens, so it never closes either: it claims nothing.
    if (!this->opened() && !claimed_ && this->content.Get()) {
      if (auto* blocker = ScreenBlocker::instance()) {
        blocker->Claim();
        claimed_ = true;
      }
    }
    MultiMessageDialog<T>::Show(message, std::move(onConfirm));
  }

  void Close(int btnIndex) override {
    // Released before the action runs: an action that opens the dialog again claims anew.
    if (this->opened() && claimed_) Release();
    MultiMessageDialog<T>::Close(btnIndex);
  }

 protected:
  void OnDestroy() override {
    if (claimed_) Release();
    MultiMessageDialog<T>::OnDestroy();
  }

 private:
  void Release() {
    if (auto* blocker = ScreenBlocker::instance()) blocker->Unclaim();
    claimed_ = false;
  }
  bool claimed_ = false;
};

class PurchaseNotification : public Korvane::Singleton<PurchaseNotification> {
  KORVANE_DECLARE_TYPE(PurchaseNotification, engine::Behaviour, "Korvane.UI.PurchaseNotification")

 public:
  engine::Ref<engine::GameObject> panel;

  void Show(bool isShow);

  static void DeclareFields(engine::Fields<PurchaseNotification>& f) { f.Field("panel", &PurchaseNotification::panel); }
};

}  // namespace Korvane::UI

class MarketPaymentMethodDialog : public Korvane::UI::MarketClaimingDialog<MarketPaymentMethodDialog> {
  KORVANE_DECLARE_TYPE(MarketPaymentMethodDialog, engine::Behaviour, "MarketPaymentMethodDialog")

 public:
  void Show(const std::vector<std::string>& message, std::vector<Action> onConfirm) override;
};

class MarketDiamondConfirmDialog : public Korvane::UI::MarketClaimingDialog<MarketDiamondConfirmDialog> {
  KORVANE_DECLARE_TYPE(MarketDiamondConfirmDialog, engine::Behaviour, "MarketDiamondConfirmDialog")
};

class MarketCoinConfirmDialog : public Korvane::UI::MarketClaimingDialog<MarketCoinConfirmDialog> {
  KORVANE_DECLARE_TYPE(MarketCoinConfirmDialog, engine::Behaviour, "MarketCoinConfirmDialog")
};

class MarketEventCoinConfirmDialog : public Korvane::UI::MarketClaimingDialog<MarketEventCoinConfirmDialog> {
  KORVANE_DECLARE_TYPE(MarketEventCoinConfirmDialog, engine::Behaviour, "MarketEventCoinConfirmDialog")
};

class MarketDuplicateItemDialog : public Korvane::UI::MarketClaimingDialog<MarketDuplicateItemDialog> {
  KORVANE_DECLARE_TYPE(MarketDuplicateItemDialog, engine::Behaviour, "MarketDuplicateItemDialog")

 public:
  engine::Ref<MarketDuplicateItemUI> marketDuplicateItemUI;

  void DisplayDuplicateItem(const std::vector<Korvane::TransactionItem>& goods);

  static void DeclareFields(engine::Fields<MarketDuplicateItemDialog>& f) {
    MarketClaimingDialog::DeclareFields(f);
    f.Field("marketDuplicateItemUI", &MarketDuplicateItemDialog::marketDuplicateItemUI);
  }
};

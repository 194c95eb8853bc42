/*
 * Runs a store against a mock balance held by FakeUserInventory. PremiumStoreController fills a
 * strip of rows from fakeList, keeps the item last shown in the detail view as the selection, and
 * passes it to the confirm popup when the buy button is pressed. The popup checks the price
 * against the balance, asks for two presses, then takes the money and reports the new balance
 * through GameUISettingCenter. The shop panel classes are separate from that path and only switch
 * which content or panel is visible.
 */
#include "ui/legacy/store.h"

#include "engine/core/debug.h"
#include "ui/legacy/mock_store.h"
#include "ui/legacy/utility.h"
#include "ui/toolkit/common_messages.h"
#include "ui/toolkit/game_ui_setting_center.h"

using Korvane::UI::FakeUserInventory;
using Korvane::UI::GameUISettingCenter;
using Korvane::UI::PremiumStoreItem;

namespace {

// The mock balance, or none (logged) when the scene holds no mock store.
FakeUserInventory* MockStore() {
  FakeUserInventory* store = FakeUserInventory::instance();
  if (!store) engine::Debug::LogError("no FakeUserInventory in the scene: the mock balance is unknown");
  return store;
}

// An unassigned label is skipped, so a layout may leave out texts it does not need.
void SetText(const engine::Ref<engine::Text>& label, const std::string& text) {
  if (engine::Text* t = label.Get()) t->text = text;
}

void Show(engine::GameObject* object, bool on) {
  if (object) object->SetActive(on);
}

}  // namespace

// ---- payment popup ------------------------------------------------------------------------

void PaymentConfirmPopupBase::Awake() {
  if (engine::Button* button = confirmBtn.Get()) button->onClick.Add(this, &PaymentConfirmPopupBase::Confirm);
  if (engine::Button* button = cancelBtn.Get()) button->onClick.Add(this, &PaymentConfirmPopupBase::Cancel);
}

// Every showing starts unconfirmed and not set up. PayItemSetup must therefore come after the
// popup is activated; called before, its installed flag would be cleared here and Confirm would
// only log an error.
void PaymentConfirmPopupBase::OnEnable() {
  isPressConfirm = false;
  installed = false;
  if (engine::Image* image = focusImage.Get()) image->gameObject()->SetActive(false);
}

void PaymentConfirmPopupBase::PayItemSetup(const std::string& itemName, const std::string& itemDetail, int32_t itemPrice) {
  price = itemPrice;
  const FakeUserInventory* store = MockStore();
  // A missing store or a negative price refuses the purchase. The negative check matters because
  // subtracting such a price would raise the balance. A price equal to the balance is allowed, and
  // so is zero.
  allowConfirm = store && itemPrice >= 0 && store->userBankAccount >= itemPrice;
  SetText(itemNameText, itemName);
  SetText(itemDetailText, itemDetail);
  installed = true;
}

// The timed message needs both the label and the message manager. Without the manager the label is
// simply switched on; without the label nothing is shown.
void PaymentConfirmPopupBase::Refuse() {
  engine::Text* reject = rejectBuyMessageText.Get();
  CommonMessageManager* messages = CommonMessageManager::instance();
  if (reject && messages) messages->ShowVerticalMeassge(reject, 0, 30, 0.5f);
  else if (reject) reject->gameObject()->SetActive(true);
}

// Paying takes two presses: the first only lights the focus image, the second pays. With a balance
// of 500 and a price of 300, the first press leaves 500 and the second leaves 200. Funds are
// checked on both presses, and a refusal leaves the popup open.
void PaymentConfirmPopupBase::Confirm() {
  if (!installed) return engine::Debug::LogError(kNotSetUp);
  FakeUserInventory* store = FakeUserInventory::instance();
  // Checked again when paying: another popup may have spent the balance since the set-up.
  if (!allowConfirm || !store || store->userBankAccount < price) return Refuse();
  if (!isPressConfirm) {
    if (engine::Image* image = focusImage.Get()) image->gameObject()->SetActive(true);
    isPressConfirm = true;
    return;
  }
  // The balance is reduced and announced before the callback runs, so the callback sees the new
  // amount. The popup is still active at that point and is hidden only afterwards.
  store->userBankAccount -= price;
  GameUISettingCenter::BankAccountNoticeResponse(store->userBankAccount);
  if (confrimCallback_) confrimCallback_();
  gameObject()->SetActive(false);
  isPressConfirm = false;
}

// Takes no money. A first press made before cancelling does not carry over, because OnEnable
// clears it at the next showing.
void PaymentConfirmPopupBase::Cancel() { gameObject()->SetActive(false); }

void PremiumStoreConfirmReference::SetupPremiumStoreData(const PremiumStoreItem& item) {
  // The detail line is the name, two spaces and the plain number, for example "Sword  300",
  // without the currency format the store view uses.
  PayItemSetup(item.itemName(), item.itemName() + "  " + std::to_string(item.Price()), item.Price());
}

// ---- rows ---------------------------------------------------------------------------------

void PremiumStoreItemReference::SetPremiumStoreItem(const PremiumStoreItem& item) {
  premiumStoreItem = item;
  Display();
  SetupButton();
}

void PremiumStoreItemReference::Display() {
  if (!premiumStoreItem) return engine::Debug::LogError("premiumStoreItem is null.can't display premium store item infomation");
  SetText(itemNameText, premiumStoreItem->itemName());
  if (engine::Image* image = iconImage.Get()) image->sprite = premiumStoreItem->icon();
}

void PremiumStoreItemReference::SetupButton() {
  engine::Button* button = itemBtn.Get();
  if (!button) return;
  // A row can be given an item more than once. Removing the handler first keeps one registration,
  // so one click reports the item once.
  button->onClick.Remove(this, &PremiumStoreItemReference::OnClick);
  button->onClick.Add(this, &PremiumStoreItemReference::OnClick);
}

void PremiumStoreItemReference::OnClick() {
  if (premiumStoreItem) PremiumStoreEventManager::PremiumStoreItemReposene(*premiumStoreItem);
}

void PremiumStoreItemReference::SetFocus() {
  engine::Button* button = itemBtn.Get();
  if (!button || !button->gameObject()->GetComponent<Korvane::UI::ScrollRectFocusDisplayer>())
    engine::Debug::LogError("it not ScrollRectFocusDisplayer component");
}

// ---- the premium store --------------------------------------------------------------------

namespace Korvane::UI {

void PremiumStoreController::Awake() {
  if (engine::Button* button = buyButton.Get()) button->onClick.Add(this, &PremiumStoreController::BuyAction);
}

// The handlers are held only while the store is enabled, and OnDisable must remove the same two.
// SetupItem reads the balance afresh, which covers changes made while the store was hidden and not
// listening.
void PremiumStoreController::OnEnable() {
  PremiumStoreEventManager::OnPremiumStoreItem().Add(this, &PremiumStoreController::SetPremiumStoreView);
  GameUISettingCenter::OnPriceNoticeAction().Add(this, &PremiumStoreController::SetBackAccountView);
  SetupItem();
}

void PremiumStoreController::OnDisable() {
  PremiumStoreEventManager::OnPremiumStoreItem().Remove(this, &PremiumStoreController::SetPremiumStoreView);
  GameUISettingCenter::OnPriceNoticeAction().Remove(this, &PremiumStoreController::SetBackAccountView);
}

void PremiumStoreController::SetupItem() {
  // Without a mock store the balance label keeps its old text, but the rows are still built.
  if (const FakeUserInventory* store = MockStore()) SetBackAccountView(store->userBankAccount);
  ScrollRectItemController* strip = scrollRectItemCtrl.Get();
  if (!strip) return;
  strip->Setup(static_cast<int32_t>(fakeList.size()),
               [this](engine::GameObject* row, int32_t index) { PremiumStoreItemCallBack(row, index); }, 0, true);
}

void PremiumStoreController::SetBackAccountView(int32_t balance) {
  SetText(bankAccountText, Utility::FormatRelate::Currency(balance));
}

void PremiumStoreController::SetPremiumStoreView(const PremiumStoreItem& item) {
  SetText(itemTitleText, item.itemName());
  if (engine::Image* image = itemTitleImage.Get()) image->sprite = item.icon();
  SetText(itemDescriptionText, item.description() + "\n" + Utility::FormatRelate::Currency(item.Price()));
  // The selection changes together with the view, so BuyAction offers the item whose details are
  // on screen.
  selectPremiumStoreItem = item;
}

void PremiumStoreController::PremiumStoreItemCallBack(engine::GameObject* row, int32_t index) {
  auto* reference = row ? row->GetComponent<PremiumStoreItemReference>() : nullptr;
  // The negative test comes before the cast, since -1 as a size_t would be a huge number. Rows
  // without the reference component are left untouched.
  if (!reference || index < 0 || static_cast<std::size_t>(index) >= fakeList.size()) return;
  const PremiumStoreItem& item = fakeList[static_cast<std::size_t>(index)];
  reference->SetPremiumStoreItem(item);
  if (auto* scale = row->GetComponent<ScrollItemScale>(); scale && midPointRect.Get())
    scale->Setup(midPointRect.Get()->transform()->position());
  // The default row also fills the detail view, which gives BuyAction a selection before any row
  // is clicked. If defaultIndex matches no row, nothing is selected here.
  if (index != defaultIndex) return;
  SetPremiumStoreView(item);
  reference->SetFocus();
}

void PremiumStoreController::BuyAction() {
  PremiumStoreConfirmReference* popup = confirmPopup.Get();
  if (!selectPremiumStoreItem || !popup) return;
  // Activation comes first because the popup's OnEnable clears the state that the set-up on the
  // next line fills in.
  popup->gameObject()->SetActive(true);
  popup->SetupPremiumStoreData(*selectPremiumStoreItem);
}

}  // namespace Korvane::UI

// ---- shop panel ---------------------------------------------------------------------------

void ShopPanel::OpenPanel() {
  PanelBase::OpenPanel();
  // Each opening returns to the on-sale content, whatever was showing when the panel was last
  // closed.
  ChangeContent(onSaleContent.Get());
}

// Hiding the old content before showing the new means that passing the current content again still
// leaves it visible. A null content hides the old one and leaves none current.
void ShopPanel::ChangeContent(engine::GameObject* content) {
  Show(currentContent.Get(), false);
  currentContent = engine::Ref<engine::GameObject>(content);
  Show(content, true);
}

void Shop_Close::Awake() {
  if (auto* button = gameObject()->GetComponent<engine::Button>()) button->onClick.Add(this, &Shop_Close::CloseOnClick);
}

void Shop_Close::CloseOnClick() {
  UIManager& ui = UIManager::Instance();
  ui.ClosePanel("ShopPanel");
  ui.ShowPanel("PanelMain");
  // Show accepts null, so a scene without a "msgPanel" object passes through here unharmed.
  Show(engine::GameObject::Find("msgPanel"), true);
}

KORVANE_DEFINE_TYPE(PremiumStoreEventManager)
KORVANE_DEFINE_TYPE(PaymentConfirmPopupBase)
KORVANE_DEFINE_TYPE(PremiumStoreConfirmReference)
KORVANE_DEFINE_TYPE(PremiumStoreItemReference)
KORVANE_DEFINE_TYPE(Korvane::UI::PremiumStoreController)
KORVANE_DEFINE_TYPE(ShopPanel)
KORVANE_DEFINE_TYPE(Shop_Close)
KORVANE_DEFINE_TYPE(PremiumStorePanel)
KORVANE_DEFINE_TYPE(Transaction)

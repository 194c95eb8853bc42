// The legacy prototype shop from its templates over the mock balance of 16000: the two-press
// payment popup, the refusal of a short balance, the balance labels of every shown store, the
// row selection and the shop panel's tabs.

#include <string>

#include "../toolkit/toolkit_test_support.h"
#include "legacy_test_support.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/ui/ui.h"
#include "ui/legacy/mock_store.h"
#include "ui/legacy/panel_framework.h"
#include "ui/legacy/store.h"

namespace legacystoretest {
namespace {

using Korvane::UI::FakeUserInventory;
using Korvane::UI::UIProbe;

using legacytest::Click;
using legacytest::Tap;

// True only while every line logged so far is Info. It reads the whole log each time, so one
// warning or error keeps it false for the rest of the test.
bool NoErrors(const engine::testing::Driver& d) {
  for (const auto& line : d.logs())
    if (line.severity != engine::LogSeverity::Info) return false;
  return true;
}

// Each test starts from a freshly loaded mock balance and shop. A failed ASSERT in SetUp keeps the
// test body from running, so the tests use store without checking it for null.
class Store : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fixed seed keeps draws from the engine's generator the same from run to run.
    engine::Random::InitState(5);
    ASSERT_TRUE(toolkittest::LoadTemplate("ui/CommonMessageManager.prefab"));
    ASSERT_TRUE(toolkittest::LoadTemplate("legacy/MockStore.prefab"));
    d.Step();
    // The balance is fetched and checked before the shop is loaded, so a missing one fails here
    // and not later as a wrong label.
    store = FakeUserInventory::instance();
    ASSERT_NE(store, nullptr);
    ASSERT_TRUE(toolkittest::LoadTemplate("legacy/LegacyStore.prefab"));
    d.Step();
    ASSERT_TRUE(NoErrors(d));
  }
  // Selects the good of the row (its strip names rows by index; the strip's rows are its own
  // business) and opens the popup on it with a tap.
  void Buy(int row) {
    // Rows count from 0: row 0 costs 5000, row 1 costs 16000 and row 2 costs 20000. The ASSERT
    // macros return without a value, so a helper that uses them has to be void.
    ASSERT_TRUE(Click("LegacyStore/Goods/Content/" + std::to_string(row)));
    ASSERT_TRUE(Tap(d, "LegacyStore/Buy"));
    ASSERT_TRUE(UIProbe::Read("LegacyStore/Popup").active);
  }
  // The popup is looked up anew on each call and the result is used unchecked, so the shop must
  // already be loaded.
  PaymentConfirmPopupBase* popup() { return UIProbe::Find("LegacyStore/Popup")->GetComponent<PaymentConfirmPopupBase>(); }

  engine::testing::Driver d;
  // Borrowed from the loaded mock store. Tests read the balance from it directly, to tell what was
  // paid apart from what the labels show.
  FakeUserInventory* store = nullptr;
};

TEST_F(Store, TheFirstGoodIsSelectedAndTheBalanceShownAsCurrency) {
  EXPECT_EQ(UIProbe::Read("LegacyStore/Bank").text, "$16,000");
  EXPECT_EQ(UIProbe::Read("LegacyStore/Title").text, "Gold Pack");
  EXPECT_EQ(UIProbe::Read("LegacyStore/Picture").sprite, "StoreGold");
  // The good's text and its price share one label, with the price on the second line.
  EXPECT_EQ(UIProbe::Read("LegacyStore/Description").text, "A pack of gold for the armoury\n$5,000");
  EXPECT_EQ(UIProbe::Read("LegacyStore/Goods/Content/2/Name").text, "Legend Crate");

  ASSERT_TRUE(Click("LegacyStore/Goods/Content/1"));
  EXPECT_EQ(UIProbe::Read("LegacyStore/Title").text, "Diamond Chest") << "a row tap shows its good";
  ASSERT_TRUE(Tap(d, "LegacyStore/Buy"));
  EXPECT_EQ(UIProbe::Read("LegacyStore/Popup/Name").text, "Diamond Chest");
  // The popup's detail writes the price as a bare number after two spaces, without the dollar sign
  // and comma that the shop's labels use.
  EXPECT_EQ(UIProbe::Read("LegacyStore/Popup/Detail").text, "Diamond Chest  16000");
}

TEST_F(Store, OneConfirmMarksTheFocusTheSecondPaysAndCancellingStartsOver) {
  Buy(0);
  EXPECT_FALSE(UIProbe::Read("LegacyStore/Popup/Focus").active);
  ASSERT_TRUE(Tap(d, "LegacyStore/Popup/Confirm"));
  EXPECT_TRUE(UIProbe::Read("LegacyStore/Popup/Focus").active);
  EXPECT_EQ(store->userBankAccount, 16000) << "the first press only marks the focus";

  // Cancelling after one press must drop the mark. If it stayed, the first press after reopening
  // would already pay.
  ASSERT_TRUE(Tap(d, "LegacyStore/Popup/Cancel"));
  EXPECT_FALSE(UIProbe::Read("LegacyStore/Popup").active);
  Buy(0);
  EXPECT_FALSE(UIProbe::Read("LegacyStore/Popup/Focus").active) << "showing again starts over";
  ASSERT_TRUE(Tap(d, "LegacyStore/Popup/Confirm"));
  EXPECT_EQ(store->userBankAccount, 16000);
  ASSERT_TRUE(Tap(d, "LegacyStore/Popup/Confirm"));
  // The second press in a row takes the price: 16000 - 5000 = 11000. It also closes the popup and
  // redraws the bank label.
  EXPECT_EQ(store->userBankAccount, 11000);
  EXPECT_FALSE(UIProbe::Read("LegacyStore/Popup").active);
  EXPECT_EQ(UIProbe::Read("LegacyStore/Bank").text, "$11,000");
  EXPECT_TRUE(NoErrors(d));
}

TEST_F(Store, APriceEqualToTheBalanceLeavesNothingAndAShortBalanceIsRefusedEveryTime) {
  Buy(2);  // 20000 against 16000
  // Two presses would pay for an affordable good, so three show that a refusal never counts as the
  // first one. The popup stays open throughout.
  for (int press = 0; press < 3; ++press) {
    ASSERT_TRUE(Tap(d, "LegacyStore/Popup/Confirm"));
    EXPECT_FALSE(UIProbe::Read("LegacyStore/Popup/Focus").active) << press;
    EXPECT_TRUE(UIProbe::Read("LegacyStore/Popup").active);
  }
  EXPECT_TRUE(UIProbe::Read("LegacyStore/Popup/Reject").active) << "the refusal rises";
  EXPECT_EQ(store->userBankAccount, 16000);

  // A refusal leaves the popup open, so it has to be cancelled before another row is chosen.
  ASSERT_TRUE(Tap(d, "LegacyStore/Popup/Cancel"));
  Buy(1);  // 16000
  ASSERT_TRUE(Tap(d, "LegacyStore/Popup/Confirm"));
  ASSERT_TRUE(Tap(d, "LegacyStore/Popup/Confirm"));
  // A price equal to the balance is allowed: 16000 - 16000 = 0.
  EXPECT_EQ(store->userBankAccount, 0);
  EXPECT_EQ(UIProbe::Read("LegacyStore/Bank").text, "$0");

  Buy(0);
  ASSERT_TRUE(Tap(d, "LegacyStore/Popup/Confirm"));
  EXPECT_EQ(store->userBankAccount, 0) << "an empty balance buys nothing";
}

TEST_F(Store, TwoPopupsSetUpOnOneBalanceCannotBothSpendIt) {
  // The copy is taken before the first popup is opened. It is driven through its component
  // pointer, while the taps go on reaching the original by path.
  auto* other = engine::Object::Instantiate(UIProbe::Find("LegacyStore/Popup"));
  auto* second = other->GetComponent<PaymentConfirmPopupBase>();
  Buy(1);
  other->SetActive(true);
  second->PayItemSetup("Again", "Again", 16000);
  // Both popups were set up while the balance was 16000, so each has found its price affordable.
  ASSERT_TRUE(second->allowConfirm);
  ASSERT_TRUE(Tap(d, "LegacyStore/Popup/Confirm"));
  ASSERT_TRUE(Tap(d, "LegacyStore/Popup/Confirm"));
  ASSERT_EQ(store->userBankAccount, 0);
  // The earlier approval still stands here although the balance is now 0. Without a second look at
  // payment time these two calls would take it to -16000.
  second->Confirm();
  second->Confirm();
  EXPECT_EQ(store->userBankAccount, 0) << "the balance is looked at again when paying";

  // Subtracting -500 would turn 0 into 500, so a negative price must not go through as a payment.
  second->PayItemSetup("Refund", "Refund", -500);
  second->Confirm();
  second->Confirm();
  EXPECT_EQ(store->userBankAccount, 0) << "a negative price never raises the balance";
}

TEST_F(Store, EveryShownStoreFollowsEachPaymentAndOnlyTheLastCallbackRuns) {
  ASSERT_TRUE(toolkittest::LoadTemplate("legacy/LegacyStore.prefab"));
  d.Step();
  std::vector<engine::GameObject*> stores;
  std::vector<engine::GameObject*> roots;
  // Both shops have the same name, and a lookup by path yields a single object, so they are
  // gathered from the scene's roots.
  UIProbe::Roots(roots);
  for (engine::GameObject* root : roots)
    if (root->name() == "LegacyStore") stores.push_back(root);
  ASSERT_EQ(stores.size(), 2u);

  // The second store lies over the first, so the first is driven by its buttons' clicks.
  int first = 0, last = 0;
  ASSERT_TRUE(Click("LegacyStore/Buy"));
  // Adding a listener replaces the one before it, so after the payment first is still 0 and last
  // is 1.
  popup()->AddConfrimListener([&] { ++first; });
  popup()->AddConfrimListener([&] { ++last; });
  ASSERT_TRUE(Click("LegacyStore/Popup/Confirm"));
  ASSERT_TRUE(Click("LegacyStore/Popup/Confirm"));
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 1);
  for (engine::GameObject* shown : stores)
    EXPECT_EQ(UIProbe::Read(shown->transform()->Find("Bank")->gameObject()).text, "$11,000");

  // With the upper shop hidden, the tap inside Buy can reach the lower one again.
  stores[1]->SetActive(false);
  Buy(0);
  ASSERT_TRUE(Click("LegacyStore/Popup/Confirm"));
  ASSERT_TRUE(Click("LegacyStore/Popup/Confirm"));
  // The second payment gives 11000 - 5000 = 6000. The hidden shop keeps its old text until it is
  // shown, and then redraws at once, without a step.
  EXPECT_EQ(UIProbe::Read(stores[0]->transform()->Find("Bank")->gameObject()).text, "$6,000");
  EXPECT_EQ(UIProbe::Read(stores[1]->transform()->Find("Bank")->gameObject()).text, "$11,000")
      << "a hidden store no longer listens";
  stores[1]->SetActive(true);
  EXPECT_EQ(UIProbe::Read(stores[1]->transform()->Find("Bank")->gameObject()).text, "$6,000") << "and redraws when shown";
}

TEST_F(Store, AConfirmBeforeTheSetUpLogsTheError) {
  engine::GameObject* shown = UIProbe::Find("LegacyStore/Popup");
  // The popup is switched on directly, past the shop's buy button, so it has no item or price when
  // Confirm is pressed.
  shown->SetActive(true);
  ASSERT_TRUE(Tap(d, "LegacyStore/Popup/Confirm"));
  EXPECT_TRUE(toolkittest::HasLog(d, PaymentConfirmPopupBase::kNotSetUp));
  EXPECT_EQ(store->userBankAccount, 16000);
}

TEST(LegacyShopPanel, OpensOnSaleAndEachTabShowsItsContentAlone) {
  engine::testing::Driver d;
  ASSERT_TRUE(toolkittest::LoadTemplate("ui/LegacyMenu.prefab"));
  d.Step();
  auto* manager = PanelManager::instance();
  ASSERT_NE(manager, nullptr);
  manager->OpenShopPanel();
  // The trailing slash lets child names be appended. The substr calls cut it off again to get the
  // path of the panel itself.
  const std::string shop = "LegacyCanvas/Panels/ShopPanel/";
  EXPECT_TRUE(UIProbe::Read(shop.substr(0, shop.size() - 1)).active);
  EXPECT_TRUE(UIProbe::Read(shop + "OnSale").active);
  auto* panel = UIProbe::Find(shop.substr(0, shop.size() - 1))->GetComponent<ShopPanel>();
  // Each opener hides the content shown before it, so the test checks both the tab left and the
  // tab entered.
  panel->OpenWeaponContent();
  EXPECT_FALSE(UIProbe::Read(shop + "OnSale").active);
  EXPECT_TRUE(UIProbe::Read(shop + "Weapon").active);
  panel->OpenBankContent();
  EXPECT_FALSE(UIProbe::Read(shop + "Weapon").active);
  EXPECT_TRUE(UIProbe::Read(shop + "Bank").active);
  // A null content is accepted: the last tab is hidden and nothing takes its place.
  panel->ChangeContent(nullptr);
  EXPECT_FALSE(UIProbe::Read(shop + "Bank").active) << "no content hides the last one";
}

}  // namespace
}  // namespace legacystoretest

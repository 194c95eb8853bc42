// The bundle page against the real master on loopback, on the shipped catalogue: the weekly
// bundle bought with diamonds, and its row turning sold out when the master's push brings
// the bundle's strict good, not before.

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "gameops/economy_ops_module.h"
#include "gameops/game_ops_module.h"
#include "gameops/market_catalog.h"
#include "market_test_support.h"
#include "ui/market/market_bundles.h"
#include "ui/market/market_dialogs.h"
#include "ui/toolkit/dialogs.h"

namespace marketbundleroadtest {
namespace {

using namespace Korvane;
using UI::UIProbe;

TEST(MarketBundleRoad, TheWeeklyBundleIsBoughtWithDiamondsAndTurnsSoldOutWithThePush) {
  // This set-up works on the master's own object, before a client exists, so the catalogue and the
  // sign-in change are in place when Ann logs in.
  Testing::SessionFixture f([](engine::GameObject& master) {
    auto* core = master.GetComponent<GameOps::GameOpsModule>();
    const auto market = GameOps::LoadMarketContent(KORVANE_DATA_DIR "/marketdatabase/MarketDatabase.json", *core->Content);
    ASSERT_TRUE(market.ok()) << market.ErrorText();
    master.GetComponent<GameOps::EconomyOpsModule>()->Catalog() = market.content->Catalog();
    // 60 diamonds and none of the bundle's goods (a new guest starts with some of them).
    core->AddSignInRecordChange([](GameOps::GameOpsModule&, PlayerData& record) {
      // Exactly the price of one weekly bundle, which is why the balance must end at 0.
      record.CurrencyData->Diamond = 60;
      // A good already owned could show the row as sold out or bring up another dialog before the
      // price confirmation.
      std::erase_if(record.InventoryData->items, [](const OwnedItemInfo& item) {
        return item.itemID == 600 || item.itemID == 310;
      });
      // Names both parts of the record changed above, the currency and the inventory; a further
      // change to another part needs its flag here too.
      return static_cast<std::uint32_t>(CurrencyPart | InventoryPart);
    });
  });
  Testing::ClientWorld& client = f.NewClient();
  ASSERT_TRUE(f.Connect(client));
  ASSERT_TRUE(f.GuestLogin(client, f.RegisterGuest(client, "Ann")).hadAccount);
  // Proves that the changed record has reached the client before the purchase relies on it.
  ASSERT_EQ(client.Get([] { return PlayerDataManager::GetCurrencyData().diamond; }), 60u);

  std::vector<std::string> sent;
  int row = -1;
  client.Do([&] {
    for (const char* file : {"ui/Dialogs.prefab", "ui/GameUISettingCenter.prefab", "ui/MarketDialogs.prefab",
                             "ui/MarketBundlePage.prefab"})
      ASSERT_TRUE(markettest::LoadTemplate(file)) << file;
    // The same file as the master loaded, so both sides agree on the bundle's id and price.
    ASSERT_NE(markettest::InstallCatalogue(markettest::ReadData("marketdatabase/MarketDatabase.json")), nullptr);
    MarketServices::Get().recordPurchaseMarketItem = [&](const MarketItem& item, InGameTransactionCurrency currency) {
      sent.push_back(item.id + " " + std::to_string(static_cast<int>(currency)));
    };
    UIProbe::Find("MarketBundlePage")->SetActive(true);
    auto* page = UIProbe::Find("MarketBundlePage")->GetComponent<UI::MarketBundleUI>();
    // The place in bundleList is also the name of the row's object under Content, so the index
    // found here builds the paths below.
    for (std::size_t i = 0; i < page->bundleList.size(); ++i)
      if (page->bundleList[i]->id == "mi_weekly_bundle") row = static_cast<int>(i);
    ASSERT_GE(row, 0);
    const std::string path = "MarketBundlePage/Content/" + std::to_string(row);
    EXPECT_FALSE(UIProbe::Read(path + "/SoldOut").active);
    ASSERT_TRUE(UIProbe::Find(path + "/PurchaseButton")->GetComponent<engine::Button>()->Click());
    ASSERT_TRUE(MarketDiamondConfirmDialog::instance()->opened()) << "nothing owned: the diamond confirmation";
    // Closing with 0 accepts the price and lets the purchase go on.
    MarketDiamondConfirmDialog::instance()->Close(0);
  });
  const std::string soldOut = "MarketBundlePage/Content/" + std::to_string(row) + "/SoldOut";
  const auto owned = [] { return PlayerDataManager::GetOwnedItem(600) != nullptr; };
  // The answer: the purchase notice; the row is not sold out before the push has brought the good.
  ASSERT_TRUE(f.Pump([&] { return client.Get([] { return UI::PurchaseNotification::instance()->panel.Get()->activeSelf(); }); }));
  client.Do([&] {
    // The answer and the push are separate messages, and the push may already be in when this
    // runs. The row is tested as not sold out only while the good is still missing.
    if (!owned()) {
      EXPECT_FALSE(UIProbe::Read(soldOut).active) << "not before the push";
    }
    EXPECT_FALSE(UI::ErrorDialog::instance()->opened());
  });
  // One entry means one purchase went out, and the 0 after the id is the number of the currency
  // used.
  EXPECT_EQ(sent, std::vector<std::string>{"mi_weekly_bundle 0"}) << "5400 with the diamond byte";
  // Both are read in one client.Get, so the good and the row's look are seen at the same moment.
  ASSERT_TRUE(f.Pump([&] { return client.Get([&] { return owned() && UIProbe::Read(soldOut).active; }); }));
  client.Do([&] {
    EXPECT_EQ(PlayerDataManager::GetCurrencyData().diamond, 0u);
    EXPECT_FALSE(UIProbe::Read("MarketBundlePage/Content/" + std::to_string(row) + "/PurchaseButton").active);
  });
}

}  // namespace
}  // namespace marketbundleroadtest

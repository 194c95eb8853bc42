// The bundle page over a test catalogue without a master: which bundles are listed and how
// their rows look, the limited-time windows, the contents view, and the purchase helper's
// rules for goods the player owns (each proved to go on to the purchase or not by the
// purchase record the market gives the hub before it sends).

#include <chrono>
#include <string>
#include <vector>

#include "client/playerdata/player_data_manager.h"
#include "content/localization/localization_message_center.h"
#include "engine/core/game_object.h"
#include "engine/testing/driver.h"
#include "market_page_catalogue.h"
#include "market_test_support.h"
#include "ui/market/market_bundles.h"
#include "ui/market/market_dialogs.h"
#include "ui/toolkit/dialogs.h"
#include "ui/toolkit/game_ui_setting_center.h"
#include "ui/toolkit/system_msg_terms.h"

namespace marketbundletest {
namespace {

using namespace Korvane;
using markettest::HasLog;
using markettest::Player;
using UI::UIProbe;
using LMC = ::LocalizationMessageCenter;
using namespace std::chrono_literals;

void Click(const std::string& path) {
  engine::GameObject* object = UIProbe::Find(path);
  ASSERT_NE(object, nullptr) << path;
  ASSERT_TRUE(object->GetComponent<engine::Button>()->Click()) << path;
}

class BundlePage : public ::testing::Test {
 protected:
  void SetUp() override {
    Testing::GameContent().Install();
    for (const char* file : {"ui/Dialogs.prefab", "ui/GameUISettingCenter.prefab", "ui/MarketDialogs.prefab",
                             "ui/MarketBundlePage.prefab"})
      ASSERT_TRUE(markettest::LoadTemplate(file)) << file;
    market = markettest::InstallCatalogue(markettest::kBundleCatalogue);
    ASSERT_NE(market, nullptr);
    hub.Install();
    MarketServices::Get().recordPurchaseMarketItem = [this](const MarketItem& item, InGameTransactionCurrency currency) {
      purchases.push_back(item.id + " " + std::to_string(static_cast<int>(currency)));
    };
    markettest::SetPlayer(Player{});
    // Registered 2 h 59 min 30 s ago: "gone" (1 h) is past its window, "soon" (3 h) has 30 s left.
    PlayerDataManager::SetRegisterTime(std::chrono::system_clock::now() - (3h - 30s));
  }
  void TearDown() override {
    MarketDatabase::Uninstall();
    Testing::GameContent().Uninstall();
  }

  void Show() {
    UIProbe::Find("MarketBundlePage")->SetActive(true);
    d.Step();
  }
  static UI::UIProbeReading Row(int index, const std::string& leaf = "") {
    return UIProbe::Read("MarketBundlePage/Content/" + std::to_string(index) + (leaf.empty() ? "" : "/" + leaf));
  }
  // The names of the rows that show, in row order.
  static std::vector<std::string> Shown() {
    std::vector<std::string> names;
    for (int i = 0; Row(i).found; ++i)
      if (Row(i).active) names.push_back(Row(i, "Name").text);
    return names;
  }
  static int RowOf(const std::string& name) {
    for (int i = 0; Row(i).found; ++i)
      if (Row(i, "Name").text == name) return i;
    return -1;
  }
  // The row's purchase button; a sold-out row has none, and the helper is asked directly, as
  // the battle pass screen does.
  void Buy(const std::string& name) {
    const int row = RowOf(name);
    ASSERT_GE(row, 0) << name;
    const std::string button = "MarketBundlePage/Content/" + std::to_string(row) + "/PurchaseButton";
    if (UIProbe::Read(button).active) return Click(button);
    auto* page = UIProbe::Find("MarketBundlePage")->GetComponent<UI::MarketBundleUI>();
    page->purchaseCallback.Get()->PurchaseCallback(page->bundleList[static_cast<std::size_t>(row)]);
  }

  engine::testing::Driver d;
  const MarketDatabase* market = nullptr;
  markettest::HubRecorder hub;
  std::vector<std::string> purchases;
};

TEST_F(BundlePage, RowsKeepContentOrderWithoutTheUnavailableOrExpiredAndALimitedOneHidesAtItsEnd) {
  Show();
  EXPECT_EQ(Shown(), (std::vector<std::string>{"STRICT", "COMP", "PLAIN", "SOON", "PASSBUNDLE"}));
  // Prices in their currency's colour and icon, the row's background by its display type.
  const auto* center = UI::GameUISettingCenter::instance();
  EXPECT_EQ(Row(0, "Price").text, center->ConvertDiamondColorStr("60"));
  EXPECT_EQ(Row(0, "CostIcon").sprite, center->goldCoinIconSprite);
  EXPECT_EQ(Row(1, "Price").text, center->ConvertCoinColorStr("500"));
  EXPECT_EQ(Row(1, "CostIcon").sprite, center->freeIconSprite);
  EXPECT_EQ(Row(2, "Background").sprite, "BundleBg_1");
  // Only the limited one counts down: 30 s reads as hours and minutes.
  const int soon = RowOf("SOON");
  EXPECT_TRUE(Row(soon, "Timer/TimerView").active);
  EXPECT_EQ(Row(soon, "Timer/TimerView/TimerText").text, "00:00");
  EXPECT_FALSE(Row(0, "Timer/TimerView").active);
  EXPECT_TRUE(Row(0, "PurchaseButton").active);
  EXPECT_FALSE(Row(0, "SoldOut").active);
  for (int i = 0; i < 20 * 60 && Row(soon).active; ++i) d.Step(0.1);
  EXPECT_FALSE(Row(soon).active) << "hidden at the end of its window";
  EXPECT_EQ(Shown(), (std::vector<std::string>{"STRICT", "COMP", "PLAIN", "PASSBUNDLE"}));
}

TEST_F(BundlePage, ABundleNamingAnUnknownItemIsLeftOutAndLoggedOnce) {
  auto catalogue = std::make_shared<MarketDatabase>(*market);
  MarketItem broken("BROKEN", MarketItemCategory::Bundle);
  broken.id = "broken";
  TransactionItem good;
  good.item.id = 987654;  // the content holds no such item
  broken.transactionItems.push_back(good);
  catalogue->marketItems.push_back(broken);
  catalogue->OnEnable();
  MarketDatabase::Install(catalogue);
  Show();
  EXPECT_EQ(RowOf("BROKEN"), -1);
  UIProbe::Find("MarketBundlePage")->SetActive(false);
  Show();
  int warnings = 0;
  for (const auto& line : d.logs())
    if (line.text.find("BROKEN") != std::string::npos) ++warnings;
  EXPECT_EQ(warnings, 1);
}

TEST_F(BundlePage, OwnedGoodsDecideBetweenRefusalDuplicateDialogNoRefundNoticeAndConfirmation) {
  struct Case {
    const char* bundle;
    std::vector<std::uint32_t> owned;
    std::string dialog;  // what opens first
    bool confirmThen;    // the price confirmation follows once the first dialog closes
    std::vector<std::string> sent;
  };
  const std::string nav = SystemMsg::GetTranslateSystemTerm("NAV");
  const Case cases[] = {
      // The strict helmet is owned: the refusal, nothing sent.
      {"STRICT", {410}, "error " + nav, false, {}},
      // A compensated duplicate: the duplicate dialog goes straight to the purchase.
      {"COMP", {202}, "duplicate", false, {"comp 1"}},
      // A good with neither flag: the no-refund notice, then the confirmation (no balance test).
      {"PLAIN", {203}, "notice", true, {"plain 0"}},
      // Nothing owned and too few diamonds: the coin page offer, nothing sent.
      {"PLAIN", {}, "offer", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bundle);
    Player player;
    player.owned = c.owned;
    markettest::SetPlayer(player);
    purchases.clear();
    Show();
    Buy(c.bundle);
    if (c.dialog.starts_with("error")) {
      ASSERT_TRUE(UI::ErrorDialog::instance()->opened());
      EXPECT_EQ("error " + UIProbe::Read("Dialogs/ErrorDialog/Content/Text").text, c.dialog);
    } else if (c.dialog == "duplicate") {
      ASSERT_TRUE(MarketDuplicateItemDialog::instance()->opened());
      EXPECT_FALSE(MarketCoinConfirmDialog::instance()->opened());
      MarketDuplicateItemDialog::instance()->Close(0);
      EXPECT_FALSE(MarketCoinConfirmDialog::instance()->opened()) << "no price confirmation";
    } else if (c.dialog == "notice") {
      ASSERT_TRUE(UI::NoticeDialog::instance()->opened());
      const std::string text = UIProbe::Read("Dialogs/NoticeDialog/Content/Text").text;
      EXPECT_NE(text.find(ItemDatabase::instance()->GetItemByID(203)->itemName()), std::string::npos) << text;
      EXPECT_NE(text.find(LMC::DupicateItemNoRefund()), std::string::npos) << text;
      EXPECT_TRUE(purchases.empty());
      Click("Dialogs/NoticeDialog/Content/CloseButton");
    } else if (c.dialog == "offer") {
      EXPECT_TRUE(UI::CommonConfirmDialog::instance()->opened());
      EXPECT_FALSE(MarketDiamondConfirmDialog::instance()->opened());
    }
    EXPECT_EQ(MarketDiamondConfirmDialog::instance()->opened(), c.confirmThen);
    if (c.confirmThen) MarketDiamondConfirmDialog::instance()->Close(0);
    EXPECT_EQ(purchases, c.sent);
    UI::ErrorDialog::instance()->Close();
    UI::NoticeDialog::instance()->Close();
    UI::CommonConfirmDialog::instance()->Close(-1);
    MarketDuplicateItemDialog::instance()->Close(-1);
    UIProbe::Find("MarketBundlePage")->SetActive(false);
  }
}

TEST_F(BundlePage, SoldOutRowsAndAFailedPurchaseDropsTheQueuedRefresh) {
  Player player;
  player.owned = {410};
  player.diamond = 1000;
  markettest::SetPlayer(player);
  Show();
  EXPECT_TRUE(Row(RowOf("STRICT"), "SoldOut").active) << "its strict good is owned";
  EXPECT_FALSE(Row(RowOf("STRICT"), "PurchaseButton").active);
  EXPECT_FALSE(Row(RowOf("COMP"), "SoldOut").active);
  // Nothing owned of "plain": the confirmation, then the purchase, which fails without a
  // master: the error text shows and the row's refresh is dropped.
  Buy("PLAIN");
  ASSERT_TRUE(MarketDiamondConfirmDialog::instance()->opened());
  MarketDiamondConfirmDialog::instance()->Close(0);
  EXPECT_EQ(purchases, std::vector<std::string>{"plain 0"});
  auto* page = UIProbe::Find("MarketBundlePage")->GetComponent<UI::MarketBundleUI>();
  ASSERT_TRUE(d.RunUntil([] { return UI::ErrorDialog::instance()->opened(); }));
  EXPECT_TRUE(page->actionAfterInventoryRefresh.empty());
}

TEST_F(BundlePage, TheContentsViewListsGoodsCurrenciesPassAndVipTime) {
  Show();
  Click("MarketBundlePage/Content/" + std::to_string(RowOf("PLAIN")) + "/DetailButton");
  d.Step();
  ASSERT_TRUE(UIProbe::Read("MarketBundlePage/Detail").active);
  EXPECT_EQ(UIProbe::Read("MarketBundlePage/Detail/Title").text, "PLAIN");
  const auto line = [](int i, const char* leaf) {
    return UIProbe::Read("MarketBundlePage/Detail/Content/" + std::to_string(i) + "/" + leaf);
  };
  const auto* items = ItemDatabase::instance();
  const auto* center = UI::GameUISettingCenter::instance();
  EXPECT_EQ(line(0, "Label").text, items->GetItemByID(203)->itemName());
  EXPECT_EQ(line(1, "Label").text, items->GetItemByID(430)->itemName());
  EXPECT_EQ(line(2, "Label").text, "1000");
  EXPECT_EQ(line(2, "Icon").sprite, center->freeIconSprite);
  EXPECT_EQ(line(3, "Label").text, "x 3 " + LMC::ArenaTicketString());
  EXPECT_FALSE(line(4, "").found && line(4, "").active);
  EXPECT_TRUE(UIProbe::Read("MarketBundlePage/Detail/PurchaseButton").active);
  Click("MarketBundlePage/Detail/BackButton");
  EXPECT_FALSE(UIProbe::Read("MarketBundlePage/Detail").active);

  d.Step();
  Click("MarketBundlePage/Content/" + std::to_string(RowOf("PASSBUNDLE")) + "/DetailButton");
  d.Step();
  EXPECT_EQ(line(1, "Label").text, UI::GetVIPPassItemName(*market->GetMarketItemByID("pass")));
  EXPECT_EQ(line(2, "Label").text, LMC::VIPDescriptionString());
  EXPECT_FALSE(line(1, "Icon").active);
}

TEST(BundleVipTime, HoursUpToADayThenWholeDaysRoundedHalfAwayFromZero) {
  engine::testing::Driver d;
  struct Case {
    int hours;
    std::string name;
  };
  const Case cases[] = {{24, LMC::VIPPassString() + " - 24 " + LMC::HrsString()},
                        {48, LMC::VIPPassString() + " - 2 " + LMC::DaysString()},
                        {36, LMC::VIPPassString() + " - 2 " + LMC::DaysString()},
                        {60, LMC::VIPPassString() + " - 3 " + LMC::DaysString()},
                        {30, LMC::VIPPassString() + " - 1 " + LMC::DaysString()}};
  for (const Case& c : cases) {
    MarketItem entry("VIP", MarketItemCategory::Bundle);
    entry.vipSubscriptionInHrs = c.hours;
    EXPECT_EQ(UI::GetVIPPassItemName(entry), c.name) << c.hours;
  }
}

}  // namespace
}  // namespace marketbundletest

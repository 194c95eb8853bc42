// The currency page over the test catalogue without a master: its rows, its checks of the
// cached balance and its confirmation.

#include <string>

#include "content/localization/localization_message_center.h"
#include "content/settings/settings_documents.h"
#include "engine/core/game_object.h"
#include "engine/testing/driver.h"
#include "engine/ui/event_system.h"
#include "market_page_catalogue.h"
#include "market_test_support.h"
#include "ui/market/market_currency_page.h"
#include "ui/market/market_dialogs.h"
#include "ui/toolkit/dialogs.h"

namespace marketcurrencypagetest {
namespace {

using namespace Korvane;
using markettest::Player;
using UI::UIProbe;

class CurrencyPage : public ::testing::Test {
 protected:
  // The content is installed first because the catalogue's entries refer to its items. The page is
  // turned on last, when catalogue, hub and player are ready for it, and one step then lets it run
  // before a test reads its rows.
  void SetUp() override {
    Testing::GameContent().Install();
    for (const char* file : {"ui/Dialogs.prefab", "ui/GameUISettingCenter.prefab", "ui/MarketDialogs.prefab",
                             "ui/MarketCurrencyPage.prefab"})
      ASSERT_TRUE(markettest::LoadTemplate(file)) << file;
    market = markettest::InstallCatalogue(markettest::kPageCatalogue);
    ASSERT_NE(market, nullptr);
    hub.Install();
    markettest::SetPlayer(Player{});
    engine::GameObject* root = UIProbe::Find("MarketCurrencyPage");
    ASSERT_NE(root, nullptr);
    root->SetActive(true);
    page = root->GetComponent<MarketCurrenyUI>();
    d.Step();
  }
  // Undone in reverse: the catalogue's entries point at the content's items, so it goes before the
  // content does.
  void TearDown() override {
    MarketDatabase::Uninstall();
    Testing::GameContent().Uninstall();
  }
  // Reads the screen afresh on each call, so a test can compare the same row before and after an
  // action.
  static UI::UIProbeReading Row(int index, const std::string& leaf) {
    return UIProbe::Read("MarketCurrencyPage/Content/" + std::to_string(index) + "/" + leaf);
  }
  static UI::UIProbeReading Confirm(const std::string& leaf) {
    return UIProbe::Read("MarketDialogs/MarketDiamondConfirmDialog/Content/" + leaf);
  }
  // The expected share is worked out from the settings, so it follows a change of the maximum: 25
  // stamina is 25% of a maximum of 100 and 50% of a maximum of 50.
  static std::string Stamina() {
    return std::to_string(25 * 100 / RestSettings::instance()->maxOfflineStamina);
  }
  // Clicks the button component directly, without asking whether a tap would reach it; the tap
  // test covers that part.
  void Buy(int index) {
    auto* button = UIProbe::Find("MarketCurrencyPage/Content/" + std::to_string(index) + "/PurchaseButton");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->GetComponent<engine::Button>()->Click());
  }

  // Declared first, so it exists before SetUp loads anything and outlives the other members.
  engine::testing::Driver d;
  const MarketDatabase* market = nullptr;
  MarketCurrenyUI* page = nullptr;
  markettest::HubRecorder hub;
};

TEST_F(CurrencyPage, RowsShowWhatEachItemGivesItsPriceAndItsBonusApart) {
  // The list and the rows on the page share their order, so index n here is Row(n) below. The size
  // is asserted because the next line reads the first entry.
  ASSERT_EQ(page->currencyItemList.size(), 6u) << "the unavailable item is not listed";
  EXPECT_EQ(page->currencyItemList[0]->id, "diamonds");
  // 550 diamonds with a bonus of 50, priced in coins.
  EXPECT_EQ(Row(0, "GainBox/Gain").text, "500");
  EXPECT_EQ(Row(0, "GainBox/GainIcon").sprite, "Icon_Diamond");
  EXPECT_TRUE(Row(0, "Bonus").active);
  EXPECT_EQ(Row(0, "Bonus/BonusText").text, "50");
  // This 550 is the price in coins and happens to equal the full gain in diamonds; the payment
  // icon on the next line tells the two apart.
  EXPECT_EQ(Row(0, "PaymentBox/Price").text, "550");
  EXPECT_EQ(Row(0, "PaymentBox/PaymentIcon").sprite, "Icon_Coin");
  EXPECT_EQ(Row(0, "Icon").sprite, "Pack_Diamonds");
  EXPECT_EQ(Row(0, "Background").sprite, "PackBg_Diamonds");
  EXPECT_TRUE(Row(0, "PurchaseButton").active);
  const auto* row1 = UIProbe::Find("MarketCurrencyPage/Content/1/PaymentBox/Price")->GetComponent<engine::Text>();
  const auto* component = UIProbe::Find("MarketCurrencyPage/Content/1")->GetComponent<MarketCurrenyComponent>();
  // Coins priced in diamonds: the price in the diamond colour.
  EXPECT_EQ(Row(1, "GainBox/Gain").text, "5000");
  EXPECT_EQ(Row(1, "GainBox/GainIcon").sprite, "Icon_Coin");
  EXPECT_EQ(Row(1, "PaymentBox/PaymentIcon").sprite, "Icon_Diamond");
  // Compared with the colour set on the row's own component, so a restyled template does not break
  // the test.
  EXPECT_EQ(row1->color, component->diamondTextColor);
  EXPECT_FALSE(Row(1, "Bonus").active);
  // Stamina as its share of the most offline stamina; steel by name.
  EXPECT_EQ(Row(2, "GainBox/Gain").text, LocalizationMessageCenter::StaminaString() + " +" + Stamina() + "%");
  EXPECT_FALSE(Row(2, "GainBox/GainIcon").active);
  EXPECT_EQ(Row(3, "GainBox/Gain").text, LocalizationMessageCenter::SteelString() + " x12");
  // This item gives some diamonds too, yet the row names just the coins.
  EXPECT_EQ(Row(4, "GainBox/Gain").text, "300") << "coins come first";
  // Priced in medals: nothing the game's currencies can buy, so no button.
  EXPECT_EQ(Row(5, "GainBox/Gain").text, LocalizationMessageCenter::CopperString() + " x9");
  EXPECT_FALSE(Row(5, "PurchaseButton").active);
}

// The page is a canvas of its own with its rows side by side: a tap where a row's button is
// drawn reaches that button and opens that row's confirmation, whose yes lies above the
// screen blocker the confirmation claims.
TEST_F(CurrencyPage, TapsWhereTheRowsAreDrawnReachTheirButtonsAndTheConfirmation) {
  const auto rect = [](const std::string& path) {
    return UIProbe::Find(path)->GetComponent<engine::RectTransform>()->screenRect();
  };
  const engine::Rect first = rect("MarketCurrencyPage/Content/0"), second = rect("MarketCurrencyPage/Content/1");
  // The second row begins exactly where the first one ends. Overlapping rows could let one row's
  // button take the tap meant for its neighbour.
  EXPECT_FLOAT_EQ(second.x - first.x, first.width) << "side by side";
  EXPECT_FLOAT_EQ(second.y, first.y);
  Player rich;
  // Exactly the price of the second row, so the balance check lets the confirmation open.
  rich.diamond = 50;
  markettest::SetPlayer(rich);
  engine::GameObject* buy = UIProbe::Find("MarketCurrencyPage/Content/1/PurchaseButton");
  // Tap goes through the event system and hits whatever lies on top at that place. Click on a
  // button would succeed even under a blocker, so it could not show a wrong drawing order.
  EXPECT_TRUE(engine::EventSystem::Tap(buy).Reached(buy));
  ASSERT_TRUE(MarketDiamondConfirmDialog::instance()->opened());
  EXPECT_EQ(Confirm("Name").text, "5000") << "the second row's coins";
  engine::GameObject* yes = UIProbe::Find("MarketDialogs/MarketDiamondConfirmDialog/Content/ConfirmButton");
  const engine::TapResult confirmed = engine::EventSystem::Tap(yes);
  // On failure the message names the object that took the tap, which points at the layer lying too
  // high.
  EXPECT_TRUE(confirmed.Reached(yes)) << (confirmed.hit ? confirmed.hit->name() : "nothing") << " took it";
}

TEST_F(CurrencyPage, TheConfirmationShowsTheFullPriceAndGainAndAShortBalanceOnlyANotice) {
  // The expected price, gain and icons are read just for rows that open the confirmation; a row
  // with a notice leaves them empty.
  struct Case {
    const char* what;
    int row;
    Player player;
    std::string notice;  // empty: the confirmation opens
    std::string price, gain, priceIcon, gainIcon;
  };
  const auto P = [](std::uint32_t diamond, std::uint32_t coin) {
    Player p;
    p.diamond = diamond;
    p.coin = coin;
    return p;
  };
  // Diamond prices and gains that include diamonds are wrapped in this colour, while plain coin
  // amounts are not: the first item costs "550" coins and gives a coloured 550. The item that
  // gives both is coloured as well, although its number and icon are those of the coins.
  const std::string gold = "<color=#FFD700FF>";
  // A balance equal to the price is enough, and one less is refused: 550 against 549 coins, 50
  // against 49 diamonds. The short rows hold plenty of the other currency, which must not help.
  // The confirmation shows the whole gain of 550, where the page row shows 500 and the bonus
  // apart.
  const Case cases[] = {
      {"diamonds for exactly the coins", 0, P(0, 550), "", "550", gold + "550</color>", "Icon_Coin", "Icon_Diamond"},
      {"one coin short", 0, P(999, 549), LocalizationMessageCenter::CoinNotEnoughString(), "", "", "", ""},
      {"coins for diamonds", 1, P(50, 0), "", gold + "50</color>", "5000", "Icon_Diamond", "Icon_Coin"},
      {"one diamond short", 1, P(49, 9999), LocalizationMessageCenter::DiamondNotEnoughString(), "", "", "", ""},
      {"stamina", 2, P(10, 0), "", gold + "10</color>", Stamina() + "%", "Icon_Diamond", "Currency_Stamina"},
      {"coins with some diamonds", 4, P(0, 20), "", "20", gold + "300</color>", "Icon_Coin", "Icon_Coin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both dialogs outlive a case, so they are closed first; otherwise the check that the
    // confirmation stayed shut could meet the one opened by the case before.
    UI::NoticeDialog::instance()->Close();
    MarketDiamondConfirmDialog::instance()->Close(-1);
    markettest::SetPlayer(c.player);
    Buy(c.row);
    if (!c.notice.empty()) {
      EXPECT_FALSE(MarketDiamondConfirmDialog::instance()->opened());
      ASSERT_TRUE(UI::NoticeDialog::instance()->opened());
      EXPECT_EQ(UIProbe::Read("Dialogs/NoticeDialog/Content/Text").text, c.notice);
      continue;
    }
    ASSERT_TRUE(MarketDiamondConfirmDialog::instance()->opened());
    EXPECT_EQ(Confirm("Price").text, c.price);
    EXPECT_EQ(Confirm("Name").text, c.gain);
    EXPECT_EQ(Confirm("PriceIcon").active, !c.priceIcon.empty());
    if (!c.priceIcon.empty()) {
      EXPECT_EQ(Confirm("PriceIcon").sprite, c.priceIcon);
    }
    EXPECT_EQ(Confirm("GainIcon").active, !c.gainIcon.empty());
    if (!c.gainIcon.empty()) {
      EXPECT_EQ(Confirm("GainIcon").sprite, c.gainIcon);
    }
  }
}

TEST_F(CurrencyPage, WithoutAConnectionThePurchaseEndsInTheErrorDialogAndTheLoadingDialogCloses) {
  Player player;
  // Exactly the price, so the purchase passes the balance check and fails at the sending.
  player.coin = 550;
  markettest::SetPlayer(player);
  Buy(0);
  // No step or wait follows the click: without a connection the failure has to be reported, and
  // the loading dialog closed, before Click returns.
  ASSERT_TRUE(UIProbe::Find("MarketDialogs/MarketDiamondConfirmDialog/Content/ConfirmButton")
                  ->GetComponent<engine::Button>()
                  ->Click());
  EXPECT_FALSE(UI::LoadingDialog::instance()->opened());
  ASSERT_TRUE(UI::ErrorDialog::instance()->opened());
  EXPECT_EQ(UIProbe::Read("Dialogs/ErrorDialog/Content/Text").text,
            LocalizationMessageCenter::GetTermTranslation("Unknown error"));
  EXPECT_FALSE(UI::PurchaseNotification::instance()->panel.Get()->activeSelf());
  EXPECT_EQ(PlayerDataManager::GetCurrencyData().coin, 550u);
  // Each open dialog holds a claim on the blocker. A confirmation or loading dialog that closed
  // without giving its claim back would raise the count above 1 and leave the screen blocked after
  // the error is dismissed.
  EXPECT_EQ(UI::ScreenBlocker::instance()->claimCount, 1) << "only the error dialog holds the blocker";
}

}  // namespace
}  // namespace marketcurrencypagetest

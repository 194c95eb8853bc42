// A goods page over a test catalogue without a master: what it lists and in which order,
// what each row shows, the selection, the inventory refresh and the steps of the buy flow
// that stay on the phone.

#include <string>
#include <vector>

#include "client/playerdata/operations/battle_pass_manager.h"
#include "engine/core/game_object.h"
#include "engine/testing/driver.h"
#include "market_page_catalogue.h"
#include "market_test_support.h"
#include "ui/market/market_dialogs.h"
#include "ui/market/market_scroll_rect_base.h"
#include "ui/toolkit/dialogs.h"

namespace marketpagetest {
namespace {

using namespace Korvane;
using markettest::HasLog;
using markettest::Player;
using UI::UIProbe;

// Fixture that runs one goods page against kPageCatalogue, with a recorder in place of the hub.
// Tests choose a player, call Show with a category and read the rows back by their position on the
// page.
class GoodsPage : public ::testing::Test {
 protected:
  // Content and templates come first, then the catalogue that names the content's items, then the
  // hub and a default player. The page is activated last, so it wakes up with all of these in
  // place.
  void SetUp() override {
    Testing::GameContent().Install();
    for (const char* file : {"ui/Dialogs.prefab", "ui/GameUISettingCenter.prefab", "ui/MarketDialogs.prefab",
                             "ui/MarketItemPage.prefab"})
      ASSERT_TRUE(markettest::LoadTemplate(file)) << file;
    market = markettest::InstallCatalogue(markettest::kPageCatalogue);
    ASSERT_NE(market, nullptr);
    hub.Install();
    // Gives every test the same default player to start from, whatever an earlier test has set.
    markettest::SetPlayer(Player{});
    engine::GameObject* root = UIProbe::Find("MarketItemPage");
    ASSERT_NE(root, nullptr);
    root->SetActive(true);
    page = root->GetComponent<MarketScrollRectBase>();
    ASSERT_NE(page, nullptr);
    d.Step();
  }
  // Takes the catalogue away before the content, the reverse of the setup, because its entries
  // refer to the content's items.
  void TearDown() override {
    MarketDatabase::Uninstall();
    Testing::GameContent().Uninstall();
  }

  // Fetches the category's entries and hands them to the page, which leaves out those not meant
  // for the current player and sorts the rest. A player must therefore be set before this call.
  void Show(MarketItemCategory category) { page->DisplayMarketItem(market->GetMarketItems(category)); }
  // An empty leaf reads the row object itself, which is how ShownNames learns whether a row exists
  // and is active.
  static UI::UIProbeReading Row(int index, const std::string& leaf) {
    return UIProbe::Read("MarketItemPage/Content/" + std::to_string(index) + (leaf.empty() ? "" : "/" + leaf));
  }
  // Walks the rows from 0 until an index is not found. Inactive rows are passed over without
  // ending the walk, since a page that reuses its rows can have hidden ones among those it keeps.
  std::vector<std::string> ShownNames() const {
    std::vector<std::string> names;
    for (int i = 0;; ++i) {
      const auto row = Row(i, "");
      if (!row.found) break;
      if (row.active) names.push_back(Row(i, "Name").text);
    }
    return names;
  }
  // Gives null when the row does not exist, so a test that is unsure of the row checks the result
  // before using it.
  UI::MarketItemComponent* RowComponent(int index) {
    auto* row = UIProbe::Find("MarketItemPage/Content/" + std::to_string(index));
    return row ? row->GetComponent<UI::MarketItemComponent>() : nullptr;
  }

  // Declared first, so it is built before the other members and destroyed after them.
  engine::testing::Driver d;
  // Belongs to the market database, not to the fixture, and is usable until TearDown uninstalls
  // the catalogue.
  const MarketDatabase* market = nullptr;
  MarketScrollRectBase* page = nullptr;
  markettest::HubRecorder hub;
};

// One page object is shown five times for different characters, so the test also proves that a new
// showing fully replaces the rows of the last one.
TEST_F(GoodsPage, EachCharacterSeesItsEntriesOrderedByLevelThenDiamondPriceThenContentOrder) {
  struct Case {
    CharacterType character;
    std::vector<std::string> names;
  };
  const std::vector<std::string> male{"SMG", "SHOTGUN", "MALE", "NEEDS", "RIFLE", "LOCKED"};
  // FEMALE leads at 10 diamonds, while MALE at 90 falls between SHOTGUN at 80 and NEEDS at 200. A
  // player with no character gets this list too.
  const std::vector<std::string> female{"FEMALE", "SMG", "SHOTGUN", "NEEDS", "RIFLE", "LOCKED"};
  const Case cases[] = {{CharacterType::Male, male},
                        {CharacterType::Male2, male},
                        {CharacterType::Female, female},
                        {CharacterType::Female2, female},
                        {CharacterType::None, female}};
  for (const Case& c : cases) {
    Player player;
    player.character = c.character;
    markettest::SetPlayer(player);
    Show(MarketItemCategory::PrimaryWeapon);
    EXPECT_EQ(ShownNames(), c.names) << static_cast<int>(c.character);
    // The page's own list is compared as well, since hidden leftover rows would not show up in the
    // names.
    ASSERT_EQ(page->itemList.size(), c.names.size());
  }
}

// Reads all six weapon rows of a level 1 player from a single showing. The row numbers follow the
// sorted order, not the order in the catalogue.
TEST_F(GoodsPage, RowsShowPlainPricesLocksOwnershipAndRequiredItemsAndTheFirstIsSelected) {
  // Sets the wording here so that the expected text is independent of the game's translations. It
  // must be in place before the rows are filled.
  LocalizationTable::instance().SetTerm("Requires Item Unlock", {"Needs {0} first"});
  Player player;
  player.owned = {210};  // LOCKED is owned and still locked
  markettest::SetPlayer(player);
  Show(MarketItemCategory::PrimaryWeapon);
  EXPECT_FALSE(UIProbe::Read("MarketItemPage/Loading").active) << "every picture is ready";

  // 0 SMG: no coin price.
  EXPECT_EQ(Row(0, "PriceView/DiamondPrice").text, "80");
  EXPECT_FALSE(Row(0, "PriceView/CoinView").active);
  // SMG has no medal price, yet its text is still written, as "0".
  EXPECT_EQ(Row(0, "PriceView/MedalPrice").text, "0");
  EXPECT_TRUE(Row(0, "BuyButton").active);
  EXPECT_TRUE(Row(0, "TypeBadge").active);
  EXPECT_EQ(Row(0, "TypeBadge").sprite, "MarketType_MarketItemPage");
  // 1 SHOTGUN: both prices, as plain numbers.
  EXPECT_TRUE(Row(1, "PriceView/CoinView").active);
  EXPECT_EQ(Row(1, "PriceView/CoinView/CoinPrice").text, "1000");
  // 3 NEEDS: the missing required items, named.
  const auto* items = ItemDatabase::instance();
  // The player owns neither 121 nor 130, so both names fill the single placeholder, one directly
  // after the other with no separator.
  EXPECT_TRUE(Row(3, "RequireLock").active);
  EXPECT_EQ(Row(3, "RequireLock/RequireText").text,
            "Needs " + items->GetItemByID(121)->itemName() + items->GetItemByID(130)->itemName() + " first");
  EXPECT_FALSE(Row(1, "RequireLock").active);
  // 4 RIFLE: level 2 needed, the player has 1.
  EXPECT_EQ(Row(4, "Picture").sprite, "Market_Rifle");
  EXPECT_TRUE(Row(4, "LockView").active);
  EXPECT_EQ(Row(4, "LockView/LockText").text, "Lv 2");
  EXPECT_FALSE(Row(4, "PriceView").active);
  EXPECT_FALSE(Row(4, "BuyButton").active);
  // The price view is hidden by the lock, but its texts are filled all the same.
  EXPECT_EQ(Row(4, "PriceView/DiamondPrice").text, "120");
  EXPECT_EQ(Row(4, "PriceView/CoinView/CoinPrice").text, "3000");
  // 5 LOCKED and owned: the lock and the owned mark, no buy button.
  EXPECT_EQ(Row(5, "LockView/LockText").text, "Lv 10");
  EXPECT_TRUE(Row(5, "LockView").active);
  EXPECT_TRUE(Row(5, "OwnedMark").active);
  EXPECT_FALSE(Row(5, "BuyButton").active);
  EXPECT_FALSE(Row(0, "OwnedMark").active);

  EXPECT_TRUE(Row(0, "SelectFrame").active) << "the first row is selected once the rows are set up";
  // The selection follows the sorted rows: "smg" is row 0 although "rifle" stands first in the
  // catalogue.
  EXPECT_EQ(page->currentSelectedItem, market->GetMarketItemByID("smg"));
  EXPECT_FALSE(Row(1, "SelectFrame").active);
}

// With nothing to list, no row is set up, so the loading indicator stays on and no entry becomes
// selected.
TEST_F(GoodsPage, APageWithoutEntriesKeepsItsLoadingIndicatorAndShowsNoRows) {
  page->DisplayMarketItem({});
  EXPECT_TRUE(UIProbe::Read("MarketItemPage/Loading").active);
  EXPECT_TRUE(ShownNames().empty());
  EXPECT_EQ(page->currentSelectedItem, nullptr);
}

// Weapons are shown before the event goods so that row 0 already carries a name and a buy handler.
// That makes leftovers from the earlier entry visible if the row is not reset.
TEST_F(GoodsPage, AnEntryWithoutGoodsLeavesAnUnfilledRowThatCannotBeBoughtEvenWhenTheRowIsReused) {
  Show(MarketItemCategory::PrimaryWeapon);  // rows 0 and 1 get SMG's and SHOTGUN's handlers
  d.ClearLogs();
  Show(MarketItemCategory::Event);          // EMPTY (no goods) first, MEDALGOOD second, on reused rows
  // Counts the message instead of just looking for it: EMPTY must log it once, and the two entries
  // that have goods must not add to it.
  int nullLogs = 0;
  for (const auto& line : d.logs()) nullLogs += line.text == "item is null";
  EXPECT_EQ(nullLogs, 1);
  EXPECT_FALSE(Row(0, "BuyButton").active);
  EXPECT_EQ(Row(0, "Name").text, "") << "no name of the row's earlier entry";
  UI::MarketItemComponent* empty = RowComponent(0);
  ASSERT_NE(empty, nullptr);
  // The row still knows which entry it stands for, even though nothing of that entry is displayed.
  EXPECT_EQ(empty->marketItem(), market->GetMarketItemByID("empty"));
  // Invoking the event calls its listeners directly, so the hidden button does not stop the call
  // and only the handlers decide. Neither the payment dialog nor the sound heard in a normal
  // purchase may follow.
  empty->buyButton.Get()->onClick.Invoke();  // even pressed by force it buys nothing
  EXPECT_FALSE(MarketPaymentMethodDialog::instance()->opened());
  EXPECT_FALSE(hub.Has("sound 5"));
  EXPECT_EQ(Row(1, "Name").text, "MEDALGOOD");
}

// For an entry that sells a pass, owning the item inside it says nothing about owning the pass.
// The test gives the player the item first and the pass second, and only the second may mark the
// row.
TEST_F(GoodsPage, AnOwnedPassMarksItsEntryOwnedWhileAnOwnedPlaceholderGoodNeverDoes) {
  Player player;
  player.owned = {601};  // the pass entry's placeholder good
  markettest::SetPlayer(player);
  Show(MarketItemCategory::Event);
  // PASS is third: EMPTY names no level and leads, and MEDALGOOD has no diamond price, so it sorts
  // ahead of 500 diamonds.
  ASSERT_EQ(Row(2, "Name").text, "PASS");
  EXPECT_FALSE(Row(2, "OwnedMark").active);
  EXPECT_TRUE(Row(2, "BuyButton").active);
  PlayerBattlePassSeasonData season;
  season.BattlePasses.push_back({"bp_s1_premium", true, {}});
  // The pass data goes to its own manager and not into the player's items. The category is then
  // shown again to read the new state.
  PlayerBattlePassManager::instance().SetPlayerBattlePassSeasonData(season);
  Show(MarketItemCategory::Event);
  EXPECT_TRUE(Row(2, "OwnedMark").active);
  EXPECT_FALSE(Row(2, "BuyButton").active) << "sold out once the pass is owned";
}

// Follows a purchase from the row's button to the confirmation and closes it there, so nothing is
// paid. The 500 diamonds cover the price of 80.
TEST_F(GoodsPage, BuyingOnAnUnselectedRowSelectsItFirstAndOffersBothCurrencies) {
  Player player;
  player.diamond = 500;
  markettest::SetPlayer(player);
  Show(MarketItemCategory::PrimaryWeapon);
  ASSERT_TRUE(Row(0, "SelectFrame").active);
  // Row 0 holds the selection at this point, so the click has to move it to row 1 as well as open
  // the dialog.
  ASSERT_TRUE(RowComponent(1)->buyButton.Get()->Click());
  EXPECT_TRUE(Row(1, "SelectFrame").active);
  EXPECT_FALSE(Row(0, "SelectFrame").active);
  EXPECT_EQ(page->currentSelectedItem, market->GetMarketItemByID("shotgun"));
  ASSERT_TRUE(MarketPaymentMethodDialog::instance()->opened());
  EXPECT_EQ(UIProbe::Read("MarketDialogs/MarketPaymentMethodDialog/Content/DiamondPrice").text, "80");
  EXPECT_EQ(UIProbe::Read("MarketDialogs/MarketPaymentMethodDialog/Content/CoinPrice").text, "1000");
  EXPECT_TRUE(HasLog(d, "MarketPaymentMethodDialog"));
  EXPECT_EQ(UI::ScreenBlocker::instance()->claimCount, 1);
  EXPECT_TRUE(hub.Has("sound 5"));
  EXPECT_FALSE(hub.Has("tutorial 16 ignore")) << "no tutorial runs";

  // The diamond choice: the price in the diamond colour with the diamond icon.
  ASSERT_TRUE(UIProbe::Find("MarketDialogs/MarketPaymentMethodDialog/Content/DiamondButton")->GetComponent<engine::Button>()->Click());
  // The choice of currency closes this dialog as the confirmation opens, which is why the
  // blocker's claim count stays at 1 and does not reach 2.
  EXPECT_FALSE(MarketPaymentMethodDialog::instance()->opened());
  ASSERT_TRUE(MarketDiamondConfirmDialog::instance()->opened());
  EXPECT_EQ(UIProbe::Read("MarketDialogs/MarketDiamondConfirmDialog/Content/Price").text, "<color=#FFD700FF>80</color>");
  // The confirmation shows the name of item 203 itself, while the row shows the entry's own name
  // key, SHOTGUN.
  EXPECT_EQ(UIProbe::Read("MarketDialogs/MarketDiamondConfirmDialog/Content/Name").text,
            ItemDatabase::instance()->GetItemByID(203)->itemName());
  EXPECT_TRUE(UIProbe::Read("MarketDialogs/MarketDiamondConfirmDialog/Content/PriceIcon").active);
  EXPECT_EQ(UIProbe::Read("MarketDialogs/MarketDiamondConfirmDialog/Content/PriceIcon").sprite, "Icon_Diamond");
  EXPECT_FALSE(UIProbe::Read("MarketDialogs/MarketDiamondConfirmDialog/Content/GainIcon").active);
  EXPECT_EQ(UI::ScreenBlocker::instance()->claimCount, 1) << "one dialog open, one claim";
  MarketDiamondConfirmDialog::instance()->Close(1);
  EXPECT_EQ(UI::ScreenBlocker::instance()->claimCount, 0);
}

// Buys the same entry twice, without and then with the tutorial running, to compare the two paths.
// The 5000 coins cover the price of 1000 that the tutorial path uses.
TEST_F(GoodsPage, TheConfirmationStepIsMarkedOnlyWhileTheShopTutorialRuns) {
  Player player;
  player.coin = 5000;
  markettest::SetPlayer(player);
  Show(MarketItemCategory::PrimaryWeapon);
  page->BuyItem(market->GetMarketItemByID("shotgun"));
  EXPECT_FALSE(hub.Has("tutorial 16 ignore"));
  // Closes the dialog of the first purchase. Left open, it would make the later check that the
  // tutorial skips this dialog fail.
  MarketPaymentMethodDialog::instance()->Close(-1);

  hub.tutorial = true;
  // Empties the record so that what is found from here on was reported by the second purchase.
  hub.calls.clear();
  page->BuyItem(market->GetMarketItemByID("shotgun"));
  EXPECT_TRUE(hub.Has("tutorial 16 ignore"));
  EXPECT_FALSE(MarketPaymentMethodDialog::instance()->opened()) << "the tutorial pays in coins";
  ASSERT_TRUE(MarketCoinConfirmDialog::instance()->opened());
  EXPECT_EQ(UIProbe::Read("MarketDialogs/MarketCoinConfirmDialog/Content/Price").text, "1000");
  EXPECT_EQ(UIProbe::Read("MarketDialogs/MarketCoinConfirmDialog/Content/PriceIcon").sprite, "Icon_Coin");
  ASSERT_TRUE(UIProbe::Find("MarketDialogs/MarketCoinConfirmDialog/Content/OutsideButton")->GetComponent<engine::Button>()->Click());
  // Clicking outside the confirmation reports step 15, the one before the step 16 reported when it
  // opened.
  EXPECT_TRUE(hub.Has("tutorial 15 ignore"));
}

// Changes the player while the page is open and does not call Show again, so what changes on the
// rows comes from the page listening to the inventory.
TEST_F(GoodsPage, AnInventoryChangeRefreshesTheSelectedRowAndAnUnknownOwnedItemIsLoggedOnce) {
  Show(MarketItemCategory::PrimaryWeapon);
  // Moves the selection from row 0 to row 1, so that the refreshed row is not simply the first
  // one.
  ASSERT_TRUE(RowComponent(1)->itemBtn.Get()->Click());
  ASSERT_FALSE(Row(1, "OwnedMark").active);
  d.ClearLogs();
  Player player;
  player.owned = {203, 202, 99999};  // SHOTGUN (selected), SMG (not selected), an unknown item
  markettest::SetPlayer(player);
  EXPECT_TRUE(Row(1, "OwnedMark").active);
  EXPECT_FALSE(Row(0, "OwnedMark").active) << "other rows wait for the next showing";
  EXPECT_TRUE(HasLog(d, "currentSelectComponent || SHOTGUN"));
  // Sets the same player a second time. The unknown item is met again, but the count of its
  // message must still be 1.
  markettest::SetPlayer(player);
  int unknownLogs = 0;
  for (const auto& line : d.logs()) unknownLogs += line.text == "market: owned item 99999 is not in the content";
  EXPECT_EQ(unknownLogs, 1);

  page->gameObject()->SetActive(false);  // hidden: no longer listening, nothing kept
  EXPECT_TRUE(page->itemList.empty());
  EXPECT_EQ(page->currentSelectedItem, nullptr);
  // One more inventory change after the page is hidden and its list emptied. There is nothing to
  // compare; the test expects the call to pass without the page taking part.
  markettest::SetPlayer(Player{});
}

}  // namespace
}  // namespace marketpagetest

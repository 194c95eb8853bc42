// The market panel assembled from data/ui: the tab menu and its pages, the shop tutorial's
// narrowing to Gear, the goods pages' lists and the front page's promoted cards.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/testing/driver.h"
#include "engine/ui/event_system.h"
#include "market_page_catalogue.h"
#include "market_test_support.h"
#include "ui/market/market_bundles.h"
#include "ui/market/market_item_pages.h"
#include "ui/market/market_panels.h"
#include "ui/menus/main_menu_panel_manager.h"
#include "ui/toolkit/focus_mask.h"

namespace marketpaneltest {
namespace {

using namespace Korvane;
using markettest::HasLog;
using markettest::Player;
using UI::MarketMenuType;
using UI::UIProbe;

// Puts the assembled shop in one world and checks it from outside. SetUp installs the content, a
// test catalogue, recorded services and a default player, then finds the panel and its manager. A
// test opens the shop through the manager, switches tabs through Menu() or pages through Pages(),
// lets the driver run frames and reads what shows by object path through UIProbe. The tutorial
// flag, a page's filter, another catalogue or the preview service have to be set before Open(),
// since pages fill themselves on opening.
class MarketPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    Testing::GameContent().Install();
    for (const char* file : {"ui/Dialogs.prefab", "ui/GameUISettingCenter.prefab", "ui/MarketDialogs.prefab",
                             "ui/ShoppingPanel.prefab", "ui/MarketBundlePage.prefab", "ui/MarketCurrencyPage.prefab"})
      ASSERT_TRUE(markettest::LoadTemplate(file)) << file;
    // Comes after the content is installed, because the catalogue is read against the content's
    // databases; a document that fails to load gives null.
    market = markettest::InstallCatalogue(markettest::kPanelCatalogue);
    ASSERT_NE(market, nullptr);
    hub.Install();
    // HubRecorder::Install() leaves this service alone; answering it from the same flag lets one
    // assignment to hub.tutorial switch both tutorial questions.
    MarketServices::Get().isHubTutorialShowing = [this] { return hub.tutorial; };
    markettest::SetPlayer(Player{});
    d.Step();
    menus = UI::MainMenuPanelManager::instance();
    ASSERT_NE(menus, nullptr);
    shop = UIProbe::Find("ShoppingPanel/Panel")->GetComponent<UI::ShoppingPanel>();
    ASSERT_EQ(menus->shoppingPanel.Get(), shop) << "the template's manager names its panel";
  }
  void TearDown() override {
    MarketDatabase::Uninstall();
    Testing::GameContent().Uninstall();
  }

  // OpenShoppingUIPanel() is a toggle, so this opens the shop only when it is closed; on an open
  // shop it would close it.
  void Open() {
    menus->OpenShoppingUIPanel();
    d.Steps(3);
  }
  // The front page's "more" button slides the tab menu in (on the bundle tab).
  void OpenMenu() {
    engine::GameObject* more = UIProbe::Find(Page("FeaturePage/MoreButton"));
    ASSERT_TRUE(more->GetComponent<engine::Button>()->Click());
    d.Step();
    ASSERT_TRUE(UIProbe::Read("ShoppingPanel/Panel/Menu").active);
  }
  UI::MarketMenuMotionController* Menu() const { return shop->marketMenuMotionController.Get(); }
  UI::MarketPanelManager* Pages() const { return shop->marketPanelManager.Get(); }
  // Only for pages inside the shopping panel: Page("ArmorPage") gives
  // "ShoppingPanel/Panel/Pages/ArmorPage". The bundle and currency pages stand outside it, so
  // tests name them without this prefix.
  static std::string Page(const std::string& name) { return "ShoppingPanel/Panel/Pages/" + name; }
  // The names on the rows of a goods page that show.
  static std::vector<std::string> Rows(const std::string& page) {
    std::vector<std::string> names;
    // Rows are children named 0, 1, 2 and so on; the first missing number ends the walk, while a
    // hidden row is only skipped. With rows 0 to 3 present and 2 hidden, the names of 0, 1 and 3
    // come back.
    for (int i = 0;; ++i) {
      const auto row = UIProbe::Read(Page(page) + "/Content/" + std::to_string(i));
      if (!row.found) break;
      if (row.active) names.push_back(UIProbe::Read(Page(page) + "/Content/" + std::to_string(i) + "/Name").text);
    }
    return names;
  }
  std::vector<std::string> Cards() const {
    std::vector<std::string> ids;
    auto* front = UIProbe::Find(Page("FeaturePage"))->GetComponent<UI::MarketFeatureUI>();
    for (const MarketItem* entry : front->featureList) ids.push_back(entry->id);
    return ids;
  }

  engine::testing::Driver d;
  // Points at the catalogue from SetUp; a test that installs another has to use the pointer
  // InstallCatalogue() returns instead.
  const MarketDatabase* market = nullptr;
  markettest::HubRecorder hub;
  UI::MainMenuPanelManager* menus = nullptr;
  UI::ShoppingPanel* shop = nullptr;
};

TEST_F(MarketPanel, OpeningShowsTheFrontPageAndEachTabOpensItsPage) {
  Open();
  EXPECT_TRUE(UIProbe::Read(Page("FeaturePage")).active);
  EXPECT_EQ(UIProbe::Read("ShoppingPanel/Panel/Title").text, "HOT SALE");
  EXPECT_FALSE(UIProbe::Read("ShoppingPanel/Panel/Menu").active);
  OpenMenu();
  EXPECT_TRUE(UIProbe::Read("MarketBundlePage").active) << "the menu opens on the bundle tab";
  ASSERT_EQ(Menu()->toggleList().size(), 10U);
  // The menu has already opened the bundle page and the first case selects that same tab, so the
  // check for a closed predecessor is skipped once.
  std::string previous = "MarketBundlePage";
  // `caption` tells whether the panel's PreviewText shows with the page: it does for the seven
  // goods pages, not for bundles, currency or the front page.
  struct Case {
    MarketMenuType tab;
    std::string page;
    bool caption;
  };
  const Case cases[] = {{MarketMenuType::Bunble, "MarketBundlePage", false},
                        {MarketMenuType::Coin, "MarketCurrencyPage", false},
                        {MarketMenuType::PrimaryWeapon, Page("PrimaryPage"), true},
                        {MarketMenuType::SecondaryWeapon, Page("SecondaryPage"), true},
                        {MarketMenuType::MeleeWeapon, Page("MeleePage"), true},
                        {MarketMenuType::Gear, Page("ArmorPage"), true},
                        {MarketMenuType::Skin, Page("SkinPage"), true},
                        {MarketMenuType::FullSkin, Page("CostumePage"), true},
                        {MarketMenuType::EventShop, Page("EventShopPage"), true},
                        {MarketMenuType::HotSale, Page("FeaturePage"), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    Menu()->ToggleOf(c.tab)->SetIsOn(true);
    d.Step();
    EXPECT_TRUE(UIProbe::Read(c.page).active);
    if (previous != c.page) {
      EXPECT_FALSE(UIProbe::Read(previous).active) << "one page at a time";
    }
    EXPECT_EQ(UIProbe::Read("ShoppingPanel/Panel/PreviewText").active, c.caption);
    previous = c.page;
  }
  EXPECT_EQ(Rows("PrimaryPage").size(), 0U) << "the page forgot its rows when it closed";
  Menu()->ToggleOf(MarketMenuType::Gear)->SetIsOn(true);
  d.Step();
  EXPECT_EQ(Rows("ArmorPage"), (std::vector<std::string>{"HELMET1", "HELMET2", "VEST", "BAG"}));
}

TEST_F(MarketPanel, SelectDefaultMenuOpensTheBundleTabAndTheTabAlreadyOnStillRunsItsOpener) {
  Open();
  OpenMenu();
  Pages()->OpenMarketCoinPanel();
  d.Step();
  Menu()->SelectDefaultMenu();
  d.Step();
  EXPECT_TRUE(UIProbe::Read("MarketBundlePage").active);
  EXPECT_TRUE(Menu()->ToggleOf(MarketMenuType::Bunble)->isOn());
  EXPECT_FALSE(UIProbe::Read(Page("FeaturePage")).active);
  // The front page by another way; the bundle tab stays on and still opens its page.
  Pages()->OpenMarketFeaturePanel();
  d.Step();
  // This has to hold for the next call to mean anything: with the tab off, selecting it would be
  // an ordinary change of toggle and would not show that a tab already on still opens its page.
  ASSERT_TRUE(Menu()->ToggleOf(MarketMenuType::Bunble)->isOn());
  Menu()->SelectTargetMenu(MarketMenuType::Bunble, nullptr);
  d.Step();
  EXPECT_TRUE(UIProbe::Read("MarketBundlePage").active);
  EXPECT_EQ(Pages()->currentPanel(), UIProbe::Find("MarketBundlePage")->GetComponent<MarketBundlePanel>());
}

TEST_F(MarketPanel, TheShopTutorialLeavesOnlyGearAndMovesOnWhenTheShopClosesWithTwoHelmets) {
  struct Case {
    std::vector<std::uint32_t> owned;
    std::string closing;
  };
  // The strings follow HubRecorder's format: the state as a number, then " ignore" when ignoreLast
  // is true. Owning both helmets, 410 and 411, must record state 23 on closing; owning only 410
  // must record state 14 with ignoreLast set.
  const Case cases[] = {{{410, 411}, "tutorial 23"}, {{410}, "tutorial 14 ignore"}};
  // Made before the shop opens, so the mask is there when the page gives it a button to focus;
  // both cases share it.
  auto* mask = engine::GameObject::Create("Mask")->AddComponent<KorvaneUI::UIEventMask>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.closing);
    hub.tutorial = true;
    // Without this the second case could pass on calls recorded in the first, such as "tutorial
    // 15".
    hub.calls.clear();
    Open();
    d.Steps(3);
    EXPECT_TRUE(UIProbe::Read(Page("ArmorPage")).active);
    EXPECT_FALSE(UIProbe::Read(Page("FeaturePage")).active);
    EXPECT_FALSE(UIProbe::Read("ShoppingPanel/Panel/Menu/BackButton").interactable);
    for (int i = 0; i < UI::kMarketMenuTypeCount; ++i)
      EXPECT_EQ(Menu()->toggleList()[static_cast<std::size_t>(i)]->interactable, i == static_cast<int>(MarketMenuType::Gear))
          << i;
    EXPECT_TRUE(hub.Has("tutorial 15")) << "the buy mask";
    // The second case opens with both helmets still owned from the first, so this also shows that
    // owned helmets stay listed.
    EXPECT_EQ(Rows("ArmorPage"), (std::vector<std::string>{"HELMET1", "HELMET2"})) << "helmets only";
    ASSERT_NE(mask->focus(), nullptr);
    EXPECT_EQ(mask->focus(), UIProbe::Find(Page("ArmorPage/Content/0/BuyButton"))) << "the first row's buy button";
    // Stands in for buying: the inventory changes while the shop is open, and the closing step is
    // judged by what is owned at that moment.
    Player player;
    player.owned = c.owned;
    markettest::SetPlayer(player);
    menus->OpenShoppingUIPanel();  // a second press closes it
    d.Step();
    EXPECT_FALSE(UIProbe::Read("ShoppingPanel/Panel").active);
    EXPECT_TRUE(hub.Has(c.closing));
  }
}

TEST_F(MarketPanel, AFilteredEntryNeverAppears) {
  auto* armour = UIProbe::Find(Page("ArmorPage"))->GetComponent<UI::MarketArmorUI>();
  // Set before the page opens and fills its list. The filter takes item ids, and 411 is HELMET2,
  // the one name missing from the four rows Gear otherwise shows.
  armour->filterItems = {411};
  Open();
  OpenMenu();
  Menu()->ToggleOf(MarketMenuType::Gear)->SetIsOn(true);
  d.Step();
  EXPECT_EQ(Rows("ArmorPage"), (std::vector<std::string>{"HELMET1", "VEST", "BAG"}));
}

TEST_F(MarketPanel, TheFrontPageShowsFourPromotedCardsInANewOrderNeverEventGoodsNorThePass) {
  Open();
  // Five entries qualify for four places, so each showing leaves one of them out.
  const std::set<std::string> allowed{"h1", "v", "rifle", "skin", "melee"};
  std::map<std::string, int> first;
  std::set<std::vector<std::string>> orders;
  // Enough showings for a narrow tolerance: each entry should lead about 1000 times in 5000, with
  // a standard deviation near 28, so the allowed 850 to 1150 reaches about five deviations either
  // side.
  constexpr int kShowings = 5000;
  for (int i = 0; i < kShowings; ++i) {
    UIProbe::Find(Page("FeaturePage"))->GetComponent<UI::MarketFeatureUI>()->GenFeatureData();
    const std::vector<std::string> cards = Cards();
    ASSERT_EQ(cards.size(), 4U);
    for (const std::string& id : cards) ASSERT_TRUE(allowed.contains(id)) << id;
    ++first[cards.front()];
    orders.insert(cards);
  }
  EXPECT_GT(orders.size(), 1U) << "a new order at each showing";
  // Each of the five leads about a fifth of the time.
  for (const std::string& id : allowed) EXPECT_NEAR(first[id] / static_cast<double>(kShowings), 0.2, 0.03) << id;
  EXPECT_EQ(UIProbe::Read(Page("FeaturePage/BundleButton/Price")).text, "500");
}

TEST_F(MarketPanel, OnTheShippedCatalogueTheFrontPageShowsItsOneRecommendedBundle) {
  ASSERT_NE(markettest::InstallCatalogue(markettest::ReadData("marketdatabase/MarketDatabase.json")), nullptr);
  Open();
  EXPECT_EQ(Cards(), std::vector<std::string>{"mi_weekly_bundle"}) << "fewer than four: all of them";
  EXPECT_TRUE(UIProbe::Read(Page("FeaturePage/Content/0")).active);
  // The card names the bundle's first good.
  EXPECT_EQ(UIProbe::Read(Page("FeaturePage/Content/0/Name")).text, ItemDatabase::instance()->GetItemByID(600)->itemName());
  // A bundle's card opens the bundle tab, whatever its first good is.
  ASSERT_TRUE(UIProbe::Find(Page("FeaturePage/Content/0"))->GetComponent<engine::Button>()->Click());
  d.Step();
  EXPECT_TRUE(UIProbe::Read("MarketBundlePage").active);
  EXPECT_FALSE(HasLog(d, "other FeatureCallback"));
}

TEST_F(MarketPanel, ACardJumpsToTheTabOfItsEntryAndAMeleeCardOnlyLogs) {
  Open();
  auto* front = UIProbe::Find(Page("FeaturePage"))->GetComponent<UI::MarketFeatureUI>();
  // Called with the entry itself, because the front page shows four of five entries at random and
  // the wanted card may not be there to click.
  front->FeatureCallback(market->GetMarketItemByID("v"));
  d.Step();
  EXPECT_TRUE(UIProbe::Read(Page("ArmorPage")).active);
  EXPECT_EQ(Menu()->lastSelectedMenu(), MarketMenuType::Gear);
  front->FeatureCallback(market->GetMarketItemByID("rifle"));
  d.Step();
  EXPECT_TRUE(UIProbe::Read(Page("PrimaryPage")).active);
  // The menu has a melee tab, yet the callback does not go there; it logs, and the page opened for
  // the rifle stays.
  front->FeatureCallback(market->GetMarketItemByID("melee"));
  EXPECT_TRUE(HasLog(d, "other FeatureCallback"));
  EXPECT_TRUE(UIProbe::Read(Page("PrimaryPage")).active) << "no jump";
}

// A page's rows lie side by side, under nothing the page draws (its preview sits above
// them), so a tap where a row's buy button is drawn reaches it; the bundle page (the menu
// opens on it), a canvas of its own, takes taps on its rows' purchase buttons the same way.
TEST_F(MarketPanel, TapsWhereThePagesRowsAreDrawnReachTheirButtons) {
  Open();
  OpenMenu();
  const auto rect = [](const std::string& path) {
    return UIProbe::Find(path)->GetComponent<engine::RectTransform>()->screenRect();
  };
  Menu()->ToggleOf(MarketMenuType::Gear)->SetIsOn(true);
  d.Steps(2);
  ASSERT_GE(Rows("ArmorPage").size(), 2U);
  const engine::Rect first = rect(Page("ArmorPage/Content/0")), second = rect(Page("ArmorPage/Content/1"));
  // Exactly one row width apart means neither a gap nor an overlap: a row 300 wide at x 100 puts
  // the next at 400.
  EXPECT_FLOAT_EQ(second.x - first.x, first.width) << "side by side";
  EXPECT_FLOAT_EQ(second.y, first.y);
  engine::GameObject* buy = UIProbe::Find(Page("ArmorPage/Content/1/BuyButton"));
  // Goes through the event system, unlike Button::Click(), so an object lying over the button
  // would take the tap and be named in the message.
  const engine::TapResult tap = engine::EventSystem::Tap(buy);
  EXPECT_TRUE(tap.Reached(buy)) << (tap.hit ? tap.hit->name() : "nothing") << " took it";
}

TEST_F(MarketPanel, TapsWhereTheBundleRowsAreDrawnReachTheirButtons) {
  Open();
  OpenMenu();
  engine::GameObject* bundle = UIProbe::Find("MarketBundlePage/Content/0/PurchaseButton");
  ASSERT_NE(bundle, nullptr);
  const engine::TapResult bought = engine::EventSystem::Tap(bundle);
  EXPECT_TRUE(bought.Reached(bundle)) << (bought.hit ? bought.hit->name() : "nothing") << " took it";
}

TEST_F(MarketPanel, ASelectedRowFillsTheAbilityTableAndHandsThePreviewSeamItsItemsAndSlot) {
  struct Asked {
    MarketPreviewKind kind;
    std::vector<const ItemSystem::Item*> items;
    engine::RawImage* slot;
  };
  std::vector<Asked> asked;
  std::function<void()> loaded;
  // Installed before the shop opens so the first row's request is caught. It refers to this test's
  // locals, so it may run only while they live.
  MarketServices::Get().showPreview = [&](MarketPreviewKind kind, const std::vector<const ItemSystem::Item*>& items,
                                          engine::RawImage* slot, std::function<void()> done) {
    asked.push_back({kind, items, slot});
    // Kept rather than called, which holds the page in its loading state until the test ends it; a
    // later request replaces it.
    loaded = std::move(done);
  };
  Open();
  OpenMenu();
  Menu()->ToggleOf(MarketMenuType::Gear)->SetIsOn(true);
  d.Steps(2);
  ASSERT_FALSE(asked.empty()) << "the first row is selected";
  EXPECT_EQ(asked.back().kind, MarketPreviewKind::Character);
  EXPECT_EQ(asked.back().items, std::vector<const ItemSystem::Item*>{ItemDatabase::instance()->GetItemByID(410)});
  EXPECT_EQ(asked.back().slot, UIProbe::Find(Page("ArmorPage/PreviewImage"))->GetComponent<engine::RawImage>());
  EXPECT_TRUE(UIProbe::Read(Page("ArmorPage/Loading")).active) << "until the preview is ready";
  loaded();
  EXPECT_FALSE(UIProbe::Read(Page("ArmorPage/Loading")).active);
  auto* page = UIProbe::Find(Page("ArmorPage"))->GetComponent<UI::MarketArmorUI>();
  EXPECT_GT(page->marketDetailNoticeHandler.Get()->rowCount(), 0) << "the helmet's abilities";

  Menu()->ToggleOf(MarketMenuType::PrimaryWeapon)->SetIsOn(true);
  d.Steps(2);
  EXPECT_EQ(asked.back().kind, MarketPreviewKind::Gun);
  EXPECT_EQ(asked.back().items, std::vector<const ItemSystem::Item*>{ItemDatabase::instance()->GetItemByID(200)});
}

}  // namespace
}  // namespace marketpaneltest

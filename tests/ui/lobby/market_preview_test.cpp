// The market's goods pages show their selected row in the preview rigs of the interface
// bundle: the shipped shopping panel of data/ui, its catalogue of data/marketdatabase, with
// the hub's services as the hub's menu loading fills them.

#include "../equipment/preview_test_support.h"
#include "../market/market_test_support.h"
#include "ui/lobby/hub_menu_loading.h"
#include "ui/market/market_item_pages.h"
#include "ui/market/market_panels.h"
#include "ui/menus/main_menu_panel_manager.h"
#include "ui/toolkit/probe.h"

namespace marketpreviewtest {
namespace {

using namespace Korvane;
using namespace Korvane::UI;

// Opens the shipped shopping panel on a catalogue read from data, switches its tabs and checks
// what the preview rigs wear or hold and which texture they render into. SetUp puts the catalogue,
// the hub's services and a player in place before the panel opens, so the pages find them at their
// first showing. Tests reach the rigs through Holder(), and since a rig can go with its page, they
// fetch it after the Tab call and not before. TearDown looks through the whole test's log for rigs
// dressed too early, then takes the services and the catalogue out again.
class MarketPreviews : public previewtest::Previews {
 protected:
  void SetUp() override {
    Previews::SetUp();
    // A failed ASSERT ends SetUp here; googletest then skips the test body but still runs
    // TearDown.
    for (const char* file : {"ui/Dialogs.prefab", "ui/GameUISettingCenter.prefab", "ui/MarketDialogs.prefab",
                             "ui/ShoppingPanel.prefab", "ui/MarketBundlePage.prefab", "ui/MarketCurrencyPage.prefab"})
      ASSERT_TRUE(toolkittest::LoadTemplate(file)) << file;
    const auto loaded = ReadMarketDatabase(toolkittest::ReadData("marketdatabase/MarketDatabase.json"),
                                           "marketdatabase/MarketDatabase.json", equipment_test::DataContent().databases());
    // A catalogue that cannot be read stops here with its error text, not later as a page without
    // rows.
    ASSERT_TRUE(loaded.ok()) << loaded.ErrorText();
    MarketDatabase::Install(loaded.database);
    HubMenuLoading::Install();
    markettest::SetPlayer(markettest::Player{});
    d.Step();
    MainMenuPanelManager::instance()->OpenShoppingUIPanel();
    d.Steps(3);
    ASSERT_TRUE(UIProbe::Find(Page("FeaturePage/MoreButton"))->GetComponent<engine::Button>()->Click());
    d.Step();
  }
  void TearDown() override {
    // A rig that dresses from a bundle not open yet shows nothing and says so.
    EXPECT_EQ(d.capture().Count(engine::LogSeverity::Error, "is not loaded yet"), 0u);
    HubMenuLoading::Uninstall();
    MarketDatabase::Uninstall();
    Previews::TearDown();
  }
  void Tab(MarketMenuType tab) {
    auto* shop = UIProbe::Find("ShoppingPanel/Panel")->GetComponent<ShoppingPanel>();
    // Two steps follow the switch, so the old page has closed and the new one has shown itself
    // before the caller reads either.
    shop->marketMenuMotionController.Get()->ToggleOf(tab)->SetIsOn(true);
    d.Steps(2);
  }
  static std::string Page(const std::string& name) { return "ShoppingPanel/Panel/Pages/" + name; }
  static MarketPreviewManager* Holder() { return MarketPreviewManager::instance(); }
  // The page's slot draws what `camera` renders.
  static void ExpectSlotShows(const std::string& page, engine::Camera* camera) {
    // An ASSERT leaves this helper only and the calling test runs on, which is why the tests check
    // a rig for null themselves before using it.
    ASSERT_NE(camera, nullptr) << page;
    auto* slot = UIProbe::Find(Page(page + "/PreviewImage"))->GetComponent<engine::RawImage>();
    ASSERT_TRUE(slot->renderTexture) << page;
    EXPECT_EQ(camera->targetTexture, slot->renderTexture) << page;
    EXPECT_TRUE(slot->enabled()) << page;
    EXPECT_GT(slot->renderTexture->width, 0) << page;
  }
};

TEST_F(MarketPreviews, TheGearPageDressesTheCharacterRigWithTheSelectedRowAndHidesItsLoadingSign) {
  ASSERT_NE(Holder(), nullptr) << "the shopping panel carries the market's holder";
  Tab(MarketMenuType::Gear);
  CharacterPreviewManager* rig = Holder()->characterPreviewManager.Get();
  ASSERT_NE(rig, nullptr);
  ExpectSlotShows("ArmorPage", rig->GetOffscreenCamera());
  EXPECT_FALSE(UIProbe::Read(Page("ArmorPage/Loading")).active) << "the preview is ready";
  bool wears = false;
  // The rig may wear other pieces of the player's outfit too, so the vest is searched for among
  // them.
  for (const auto& piece : rig->activePreview()->equipmentHandler()->currentEquippedItems())
    wears |= piece.item == Item<VestItem>(401);
  EXPECT_TRUE(wears) << "the catalogue's vest, the armour page's only row";
}

// Right after the hub starts the model bundles may still be opening: every dressing of a rig,
// the player's own outfit as the page first shows included, waits for its bundle, and the
// page's loading sign stays on till the row is shown.
TEST_F(MarketPreviews, APageWhoseModelsBundleIsNotOpenYetWaitsForItAndThenShowsItsRow) {
  struct Case {
    const char* bundle;
    MarketMenuType tab;
    const char* page;
  };
  // The gear page is tried with either bundle closed because its rig wears armour and holds a gun;
  // the gun page is tried with the weapons alone.
  for (const Case& c : {Case{"character/equipment", MarketMenuType::Gear, "ArmorPage"},
                        Case{"character/weapons", MarketMenuType::Gear, "ArmorPage"},
                        Case{"character/weapons", MarketMenuType::PrimaryWeapon, "PrimaryPage"}}) {
    SCOPED_TRACE(std::string(c.bundle) + " on " + c.page);
    // Leaves the preview pages first, so that none is open while its bundle goes and Tab(c.tab)
    // really opens the page anew. The second case would otherwise start on the gear tab left on by
    // the first.
    Tab(MarketMenuType::Bunble);
    AssetBundles::AssetBundleManager::UnloadAssetBundle(c.bundle, true);
    std::string error;
    // Proves the bundle is gone; if it were still open, the page would have nothing to wait for
    // and the case would show nothing.
    ASSERT_FALSE(AssetBundles::AssetBundleManager::GetLoadedAssetBundle(c.bundle, error));
    Tab(c.tab);
    // The loading sign going off is the signal that the row is shown; the limit turns an endless
    // wait into a failure.
    ASSERT_TRUE(d.RunUntil([&] { return !UIProbe::Read(Page(std::string(c.page) + "/Loading")).active; }, 600))
        << "the bundle opens and the rig shows the row";
    EXPECT_TRUE(AssetBundles::AssetBundleManager::GetLoadedAssetBundle(c.bundle, error));
    if (c.tab == MarketMenuType::Gear) {
      CharacterPreviewManager* rig = Holder()->characterPreviewManager.Get();
      ASSERT_NE(rig, nullptr);
      CharacterPreview* body = rig->activePreview();
      bool wearsVest = false;
      for (const auto& piece : body->equipmentHandler()->currentEquippedItems()) wearsVest |= piece.item == Item<VestItem>(401);
      EXPECT_TRUE(wearsVest);
      // The item list tells what the rig was given, this list what it has put on, so both are
      // checked.
      EXPECT_FALSE(body->equipmentHandler()->currentEquipments().empty()) << "the vest's model is on";
      // Made a std::string so that the texts are compared and not two char pointers.
      if (c.bundle == std::string("character/weapons")) {
        EXPECT_NE(body->currentWeapon(), nullptr) << "the held gun is on";
      }
    } else {
      SelectWeaponPreviewManager* rig = Holder()->selectWeaponPreviewManager.Get();
      ASSERT_NE(rig, nullptr);
      ASSERT_NE(rig->currentWeaponProxy(), nullptr);
      EXPECT_EQ(rig->currentWeaponProxy()->GetID(), 200u);
      // The proxy can be there with the right id before its model is, so the weapon is checked on
      // its own.
      EXPECT_NE(rig->currentWeaponProxy()->weapon(), nullptr) << "the rifle's model is on";
    }
  }
}

TEST_F(MarketPreviews, TheGunPageShowsItsRifleInTheGunRigAndTheCharacterRigGoesWithTheGearPage) {
  Tab(MarketMenuType::Gear);
  // Seen here first, so that the null after the switch means the rig went away and not that it was
  // never made.
  ASSERT_NE(Holder()->characterPreviewManager.Get(), nullptr);
  Tab(MarketMenuType::PrimaryWeapon);
  EXPECT_EQ(Holder()->characterPreviewManager.Get(), nullptr) << "the closed page's rig is gone";
  SelectWeaponPreviewManager* rig = Holder()->selectWeaponPreviewManager.Get();
  ASSERT_NE(rig, nullptr);
  ASSERT_NE(rig->currentWeaponProxy(), nullptr);
  EXPECT_EQ(rig->currentWeaponProxy()->GetID(), 200u);
  ExpectSlotShows("PrimaryPage", rig->GetOffscreenCamera());
  EXPECT_FALSE(UIProbe::Read(Page("PrimaryPage/Loading")).active);
}

}  // namespace
}  // namespace marketpreviewtest

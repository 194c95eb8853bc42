// The earlier menus' panel system from its templates in data/ui: the panel switch that
// keeps panels already open, the home button, and the loader of named panels under the
// canvas root with its refusals.

#include <string>
#include <vector>

#include "../toolkit/toolkit_test_support.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/scene/scene_manager.h"
#include "ui/legacy/panel_framework.h"
#include "ui/legacy/utility.h"

namespace panelframeworktest {
namespace {

using Korvane::UI::UIProbe;

// A root of the active scene by name, inactive ones included.
engine::GameObject* Root(const std::string& name) {
  std::vector<engine::GameObject*> roots;
  engine::SceneManager::GetActiveScene().GetRootGameObjects(roots);
  // The first root with the name wins, and nullptr means there is none, which SetUp asserts
  // against before it registers the object.
  for (engine::GameObject* root : roots)
    if (root->name() == name) return root;
  return nullptr;
}

// Counts the opens and closes each panel gets.
class CountingPanel : public PanelBase {
  KORVANE_TYPE(CountingPanel, PanelBase, "Test.LegacyPanels.CountingPanel")

 public:
  int opened = 0;
  int closed = 0;
  // The counter goes up before the base call, so it counts requests to open, even one that changes
  // nothing. The call is passed on so that the panel otherwise acts like an ordinary one.
  void OpenPanel() override {
    ++opened;
    PanelBase::OpenPanel();
  }
  void ClosePanel() override {
    ++closed;
    PanelBase::ClosePanel();
  }
};

// Tests two separate systems on one canvas: PanelManager, which switches among panels already in
// the scene, and UIManager, which makes panels from named resources. The second template only
// supplies the originals for UIManager.
class LegacyPanels : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(toolkittest::LoadTemplate("ui/LegacyMenu.prefab"));
    ASSERT_TRUE(toolkittest::LoadTemplate("ui/LegacyGamePanels.prefab"));
    for (const char* name : {"PanelMain", "top", "MenuPanel"}) {
      engine::GameObject* asset = Root(name);
      ASSERT_NE(asset, nullptr) << name;
      // UIManager looks a panel up by this root plus its name, so the key must be built the same
      // way. A name without an entry here, such as "Nowhere", is refused with a log line.
      Utility::AssetRelate::RegisterResource(std::string(UIManager::UI_GAMEPANEL_ROOT) + name, asset);
    }
    d.Step();
  }
  // Makes a hidden panel under the manager, so that if it is active later, opening it made it so.
  // The pointer returned belongs to the new object, not to the caller.
  CountingPanel* Counting(const std::string& name) {
    engine::GameObject* object = engine::GameObject::Create(name, PanelManager::instance()->transform());
    object->SetActive(false);
    return object->AddComponent<CountingPanel>();
  }

  engine::testing::Driver d;
};

TEST_F(LegacyPanels, TheSceneStartsOnTheStartPanelWithoutTheHomeButton) {
  EXPECT_TRUE(toolkittest::HasLog(d, "test")) << "the old test script says it started";
  EXPECT_TRUE(UIProbe::Read("LegacyCanvas/Panels/StartPanel").active);
  EXPECT_FALSE(UIProbe::Read("LegacyCanvas/Panels/HomeButton").active);
  PanelManager* manager = PanelManager::instance();
  // The start panel is already recorded as the open set, which is why the next switch closes it.
  ASSERT_EQ(manager->currentPanels.size(), 1u);
  EXPECT_EQ(manager->currentPanels[0].Get(), manager->startPanel.Get());

  manager->OpenMenuPanel();
  EXPECT_FALSE(UIProbe::Read("LegacyCanvas/Panels/StartPanel").active);
  EXPECT_TRUE(UIProbe::Read("LegacyCanvas/Panels/MenuPanel").active);
  EXPECT_TRUE(UIProbe::Read("LegacyCanvas/Panels/HomeButton").active) << "any panel but the main one shows it";
  manager->OpenMainPanel();
  EXPECT_FALSE(UIProbe::Read("LegacyCanvas/Panels/HomeButton").active) << "the main panel hides it";
  // The null entry must neither be opened nor stop the shop panel beside it from opening.
  manager->ShowPanel(std::vector<PanelBase*>{manager->shopPanel.Get(), nullptr});
  EXPECT_TRUE(UIProbe::Read("LegacyCanvas/Panels/ShopPanel").active) << "empty entries are skipped";
}

// ShowPanel works on the difference between two sets. Going from {B, C} to {A, B}, C only leaves,
// A only enters, and B is in both, so it gets neither call.
TEST_F(LegacyPanels, ShowingASetClosesOnlyThePanelsLeavingAndOpensOnlyTheNewOnes) {
  PanelManager* manager = PanelManager::instance();
  CountingPanel* a = Counting("A");
  CountingPanel* b = Counting("B");
  CountingPanel* c = Counting("C");
  manager->ShowPanel({b, c});
  ASSERT_EQ(b->opened, 1);
  ASSERT_EQ(c->opened, 1);

  manager->ShowPanel({a, b});
  EXPECT_EQ(c->closed, 1);
  EXPECT_EQ(b->opened, 1) << "kept open, untouched";
  EXPECT_EQ(b->closed, 0);
  EXPECT_EQ(a->opened, 1);
  EXPECT_TRUE(a->gameObject()->activeSelf());
  EXPECT_FALSE(c->gameObject()->activeSelf());

  // Neither A nor B is the main panel, so working the button out again would show it. Hiding it by
  // hand first means that it stays hidden only if the repeated set leaves it alone.
  manager->homeButton.Get()->SetActive(false);
  manager->ShowPanel({a, b});
  // One open each for A and B from before, none added by the repeat.
  EXPECT_EQ(a->opened + b->opened, 2) << "nothing new opens";
  EXPECT_FALSE(manager->homeButton.Get()->activeSelf()) << "with nothing new the home button keeps its state";
}

TEST_F(LegacyPanels, TheWeaponListOpensForWeaponsOrArmourAndTheMailboxStaysOutsideTheOpenSet) {
  PanelManager* manager = PanelManager::instance();
  WeaponListPanel* list = manager->weaponListPanel.Get();
  ASSERT_NE(list, nullptr);
  manager->OpenWeaponListPanel(true);
  EXPECT_TRUE(list->isWeapon);
  EXPECT_TRUE(UIProbe::Read("LegacyCanvas/Panels/WeaponListPanel").active);
  EXPECT_FALSE(UIProbe::Read("LegacyCanvas/Panels/StartPanel").active);
  // One panel serves both lists, and isWeapon tells which. The panel is already in the open set
  // and is not opened again, so the flag has to change apart from opening.
  manager->OpenAmrorListPanel(true);
  EXPECT_FALSE(list->isWeapon) << "the armour list whatever it is asked";
  EXPECT_TRUE(UIProbe::Read("LegacyCanvas/Panels/WeaponListPanel").active) << "already open, kept";

  // The mailbox lies over the current panel: opening it neither closes the weapon list nor enters
  // currentPanels, and it goes away by its own close call.
  manager->OpenMailBoxPanel();
  EXPECT_TRUE(UIProbe::Read("LegacyCanvas/Panels/MailBoxPanel").active);
  ASSERT_EQ(manager->currentPanels.size(), 1u);
  EXPECT_EQ(manager->currentPanels[0].Get(), list);
  manager->CloseMailBoxPanel();
  EXPECT_FALSE(UIProbe::Read("LegacyCanvas/Panels/MailBoxPanel").active);
  EXPECT_TRUE(UIProbe::Read("LegacyCanvas/Panels/WeaponListPanel").active);
}

TEST_F(LegacyPanels, TheLoaderMakesNamedPanelsUnderTheCanvasAndRefusesTwice) {
  UIManager& ui = UIManager::Instance();
  // ShowPanel returns the object it made, or nullptr when it refuses: here first for a name
  // already showing, then for one with no resource.
  engine::GameObject* panel = ui.ShowPanel("PanelMain");
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(UIProbe::Read("LegacyCanvas/PanelMain").active);
  const auto* rect = panel->GetComponent<engine::RectTransform>();
  EXPECT_EQ(rect->sizeDelta.x, 0) << "a stretched panel fills the canvas";
  EXPECT_EQ(ui.ShowPanel("PanelMain"), nullptr);
  EXPECT_TRUE(toolkittest::HasLog(d, "[PanelMain] is Showing, if you want to show, please close first!!"));
  EXPECT_EQ(ui.ShowPanel("Nowhere"), nullptr);
  EXPECT_TRUE(toolkittest::HasLog(d, "Resources.Load [ Prefabs/GamePanel/Nowhere ] is Null !!"));
  ui.TogglePanel("Nowhere", true);
  EXPECT_TRUE(toolkittest::HasLog(d, "TogglePanel [Nowhere] not found."));
  ui.ClosePanel("Nowhere");
  EXPECT_TRUE(toolkittest::HasLog(d, "ClosePanel [Nowhere] not found."));
  ui.TogglePanel("PanelMain", false);
  EXPECT_FALSE(UIProbe::Read("LegacyCanvas/PanelMain").active);
  // The width comes from the canvas root; without one the answer is -1, as the last test checks.
  EXPECT_EQ(ui.GetCanvasSize().x, 1280);
}

TEST_F(LegacyPanels, HomeLeavesTheMainPanelAndTheTopBar) {
  UIManager& ui = UIManager::Instance();
  ASSERT_NE(ui.ShowPanel("MenuPanel"), nullptr);
  // Only MenuPanel is listed at this point, so Home has to do both halves: close it, and show
  // PanelMain and top, which were never opened here.
  engine::GameObject::Find("Buttons")->GetComponent<Top_OptionOpen>()->Home();
  d.Step();
  std::vector<std::string> names;
  // The comparison below depends on order: PanelMain has to be met before top, as in byte order,
  // where capitals precede small letters.
  for (const auto& [name, ref] : ui.m_PanelList) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"PanelMain", "top"}));
  EXPECT_FALSE(UIProbe::Read("LegacyCanvas/MenuPanel").found);
  // Home has already closed the menu, so closing it again finds nothing and only logs.
  engine::GameObject::Find("Buttons")->GetComponent<Menu_Close>()->Close_Menu();
  EXPECT_TRUE(toolkittest::HasLog(d, "ClosePanel [MenuPanel] not found."));
}

// Uses plain TEST and its own driver, so that no template is loaded and no canvas root exists. The
// loader then has to refuse with a message instead of making a panel without a parent.
TEST(LegacyLoader, WithoutACanvasRootNothingIsMade) {
  engine::testing::Driver d;
  EXPECT_EQ(UIManager::Instance().ShowPanel("top"), nullptr);
  EXPECT_TRUE(toolkittest::HasLog(d, "m_CanvasRoot is Null, Please in your Canvas add UIRootHandler"));
  EXPECT_EQ(UIManager::Instance().GetCanvasSize().x, -1);
}

}  // namespace
}  // namespace panelframeworktest

// The legacy upgrade prototype from its template over the mock balance, its records placed by
// the debug menu, and the inventory and weapon list panels that switch their objects.

#include <string>

#include "../toolkit/toolkit_test_support.h"
#include "legacy_test_support.h"
#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/ui/ui.h"
#include "ui/equipment/equipment_inventory.h"
#include "ui/equipment/legacy_upgrade.h"
#include "ui/legacy/mock_store.h"
#include "ui/legacy/upgrade_panels.h"

namespace legacyupgradetest {
namespace {

using Korvane::UI::FakeUserInventory;
using Korvane::UI::UIProbe;

using legacytest::Click;
using legacytest::Tap;

// Text looks below the Upgrade page, while Shown starts one level higher at the root. The same
// label therefore needs an "Upgrade/" prefix when it is passed to Shown.
std::string Text(const std::string& rest) { return UIProbe::Read("LegacyUpgrade/Upgrade/" + rest).text; }
bool Shown(const std::string& rest) { return UIProbe::Read("LegacyUpgrade/" + rest).active; }

// The fixture loads the balance before the upgrade screens and leaves the pages closed. No
// equipment record is placed until a test calls Choose.
class Upgrade : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Random::InitState(3);
    ASSERT_TRUE(toolkittest::LoadTemplate("legacy/MockStore.prefab"));
    ASSERT_TRUE(toolkittest::LoadTemplate("legacy/LegacyUpgrade.prefab"));
    d.Step();
    store = FakeUserInventory::instance();
    ASSERT_NE(store, nullptr);
    panel = UIProbe::Find("LegacyUpgrade")->GetComponent<UpgradePanel>();
    ASSERT_NE(Korvane::EquipmentSetting::EquipmentInventory::instance(), nullptr);
    ASSERT_NE(UIProbe::Find("LegacyUpgrade/Upgrade")->GetComponent<UpgradeEquipmentCtrl>(), nullptr);
    // The message after << is evaluated only when the assertion fails, so front() is not called on
    // an empty log.
    ASSERT_TRUE(d.logs().empty()) << d.logs().front().text;
    // OpenPanel hides the pages, which gives every test the same starting point.
    panel->OpenPanel();
  }
  // The debug menu placed on screen (it stores its first pair) and a choice of it pressed,
  // then the upgrade page shown again, as it reads the records when it is shown.
  void Choose(const std::string& choice) {
    UIProbe::Find("LegacyUpgrade/Debug")->SetActive(true);
    ASSERT_TRUE(Tap(d, "LegacyUpgrade/Debug/" + choice));
    // The page reads its records on being shown, so it must be hidden first. Otherwise a second
    // Choose in the same test would leave the previous choice's texts on it.
    UIProbe::Find("LegacyUpgrade/Upgrade")->SetActive(false);
    panel->OpenUpgradePanel();
    d.Step();
  }
  engine::testing::Driver d;
  FakeUserInventory* store = nullptr;
  UpgradePanel* panel = nullptr;
};

TEST_F(Upgrade, OpeningHidesThePagesAndEachOpenerShowsItsOwn) {
  EXPECT_FALSE(Shown("Upgrade"));
  EXPECT_FALSE(Shown("Evolution"));
  // The openers do not close each other's pages, so Evolution and Synthesize are both visible
  // until OpenPanel hides them.
  panel->OpenEvolutionPanel();
  panel->OpenSynthesizePanel();
  EXPECT_TRUE(Shown("Evolution"));
  EXPECT_TRUE(Shown("Synthesize"));
  panel->OpenPanel();
  EXPECT_FALSE(Shown("Evolution"));
  EXPECT_FALSE(Shown("Synthesize"));
}

TEST_F(Upgrade, WithNoRecordsNothingShowsAndConfirmingLogsTheError) {
  // The page is opened without Choose, so there is no record to read and its labels stay empty.
  panel->OpenUpgradePanel();
  d.Step();
  EXPECT_EQ(Text("Title"), "");
  EXPECT_EQ(Text("MaterialRequire"), "");
  EXPECT_EQ(Text("Bank"), "");
  // Confirm can still be tapped here. The missing equipment has to be caught by the handler, which
  // logs the error and leaves the payment popup closed.
  ASSERT_TRUE(Tap(d, "LegacyUpgrade/Upgrade/Confirm"));
  EXPECT_TRUE(toolkittest::HasLog(d, UpgradeEquipmentCtrl::kNoEquipment));
  EXPECT_FALSE(Shown("ConfirmNotice")) << "no empty payment popup";
}

TEST_F(Upgrade, EqualMaterialIsPlainAndAllowsConfirmingWhichPaysOnTheSecondPress) {
  Choose("Both Enough");  // 5 of 5 parts, 3000 of a 16000 holding
  EXPECT_EQ(Text("Title"), "UPGRADE [AK-47]");
  EXPECT_EQ(Text("Bank"), "Bank Account $16,000");
  EXPECT_EQ(Text("MaterialName"), "Gun Parts");
  EXPECT_EQ(UIProbe::Read("LegacyUpgrade/Upgrade/Material").sprite, "UpgradeGunParts");
  EXPECT_EQ(Text("MaterialRequire"), "5/5") << "no colour when equal";
  EXPECT_FALSE(Shown("Upgrade/NotEnough"));
  EXPECT_EQ(Text("Money"), "UPGRADE COST \n $3,000");
  // A full green channel tells that the cost is not tinted red.
  EXPECT_EQ(UIProbe::Find("LegacyUpgrade/Upgrade/Money")->GetComponent<engine::Text>()->color.g, 1.0f);
  EXPECT_FALSE(Shown("Upgrade/BuyMore"));
  EXPECT_EQ(Text("Description"), "Faster reload and a steadier aim");
  EXPECT_TRUE(Shown("Upgrade/Confirm"));
  EXPECT_TRUE(Shown("Upgrade/Cancel"));

  // This Confirm belongs to the page and only opens the notice. The notice has its own Confirm,
  // which needs two presses before anything is paid.
  ASSERT_TRUE(Tap(d, "LegacyUpgrade/Upgrade/Confirm"));
  ASSERT_TRUE(Shown("ConfirmNotice"));
  EXPECT_EQ(UIProbe::Read("LegacyUpgrade/ConfirmNotice/Name").text, "Upgrade AK-47");
  EXPECT_EQ(UIProbe::Read("LegacyUpgrade/ConfirmNotice/Detail").text, "Upgrade  AK-47 will expend $3,000");
  ASSERT_TRUE(Tap(d, "LegacyUpgrade/ConfirmNotice/Confirm"));
  EXPECT_FALSE(Shown("Success"));
  ASSERT_TRUE(Tap(d, "LegacyUpgrade/ConfirmNotice/Confirm"));
  // 16000 - 3000 = 13000, taken on the notice's second press. The page is not reopened, so its
  // bank line must have been redrawn by the payment.
  EXPECT_EQ(store->userBankAccount, 13000);
  EXPECT_TRUE(Shown("Success"));
  EXPECT_EQ(Text("Bank"), "Bank Account $13,000") << "the bank line follows the balance notice";

  ASSERT_TRUE(Tap(d, "LegacyUpgrade/Upgrade/Cancel"));
  EXPECT_FALSE(Shown("Upgrade"));
}

// One debug choice with the texts and the visibility it should lead to. The material text includes
// its colour tags, so a wrong colour fails as well.
struct Case {
  const char* choice;
  const char* material;
  bool missingShown;
  const char* money;
  bool buyMore;
  bool confirm;
};

TEST_F(Upgrade, EachDebugChoiceShowsItsMaterialAndMoneyForms) {
  // Material and money are judged apart: NotEnough follows the parts and BuyMore follows the
  // funds. Confirm needs both, so it is hidden in all three rows. With 9 of 4 parts the count is
  // green, with 5 of 6 it is red.
  const Case cases[] = {
      {"Material Enough", " <color=green>9</color>/4", false, "not enough funds \n$4,000", true, false},
      {"Money Enough", " <color=red>5</color>/6", true, "UPGRADE COST \n $16,000", false, false},
      {"Both Not Enough", " <color=red>2</color>/8", true, "not enough funds \n$14,000", true, false},
  };
  for (const Case& c : cases) {
    // Adds the choice's name to any failure below, as the rows share the same checks.
    SCOPED_TRACE(c.choice);
    Choose(c.choice);
    EXPECT_EQ(Text("MaterialRequire"), c.material);
    EXPECT_EQ(Shown("Upgrade/NotEnough"), c.missingShown);
    EXPECT_EQ(Text("Money"), c.money);
    EXPECT_EQ(Shown("Upgrade/BuyMore"), c.buyMore);
    EXPECT_EQ(Shown("Upgrade/Confirm"), c.confirm);
  }
  // The loop ended on another choice, so this one is placed again. It has 5 of 6 parts, hence the
  // 1 component still to find.
  Choose("Money Enough");
  EXPECT_EQ(Text("NotEnough"), "You need to find 1 component in order to upgrade");
  EXPECT_EQ(UIProbe::Find("LegacyUpgrade/Upgrade/Money")->GetComponent<engine::Text>()->color.g, 1.0f)
      << "a holding equal to the price is enough";
}

TEST(LegacyInventory, TheListsAndSetsSwitchTheirObjects) {
  engine::testing::Driver d;
  ASSERT_TRUE(toolkittest::LoadTemplate("legacy/LegacyInventory.prefab"));
  d.Step();
  ASSERT_TRUE(d.logs().empty()) << d.logs().front().text;
  auto* inventory = UIProbe::Find("LegacyInventory/Inventory")->GetComponent<InventoryPanel>();
  const auto shown = [](const std::string& rest) { return UIProbe::Read("LegacyInventory/" + rest).active; };
  // Opening shows the weapon and the armour panel together. Only choosing one of them hides the
  // other.
  inventory->OpenPanel();
  EXPECT_TRUE(shown("Inventory/WeaponPanel"));
  EXPECT_TRUE(shown("Inventory/AmrorPanel"));
  inventory->OpenAmrorPanel();
  EXPECT_FALSE(shown("Inventory/WeaponPanel"));
  EXPECT_FALSE(inventory->isWeapon);

  // A set index drives two lists at once: index 1 shows WeaponSet1 alone among the three, and
  // AmrorSet1 with it.
  inventory->OpenWeaponSet(1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(shown("Inventory/WeaponSet" + std::to_string(i)), i == 1) << i;
  EXPECT_TRUE(shown("Inventory/AmrorSet1"));
  EXPECT_FALSE(shown("Inventory/AmrorSet0"));
  // Index 2 has a weapon set but no armour set. The armour set shown before is still hidden, and
  // currentAmrorIndex still moves to 2.
  inventory->OpenWeaponSet(2);
  EXPECT_TRUE(shown("Inventory/WeaponSet2")) << "a set without an armour entry skips it";
  EXPECT_FALSE(shown("Inventory/AmrorSet1"));
  EXPECT_EQ(inventory->currentAmrorIndex, 2);

  // A list takes the place of the whole inventory page, so the page's own object goes inactive.
  inventory->OpenWeaponList(true);
  EXPECT_FALSE(shown("Inventory"));
  EXPECT_TRUE(shown("WeaponList"));
  inventory->OpenAmrorList();
  // Back hides both lists, whichever was opened last, and brings the inventory page back.
  inventory->Back();
  EXPECT_TRUE(shown("Inventory"));
  EXPECT_FALSE(shown("WeaponList"));
  EXPECT_FALSE(shown("AmrorList"));
}

TEST(LegacyWeaponList, OpensOnItsKindAndSlidesOutForTheUpgradeAndLevelPages) {
  engine::testing::Driver d;
  ASSERT_TRUE(toolkittest::LoadTemplate("legacy/LegacyInventory.prefab"));
  const auto controller =
      engine::AnimatorController::Load(toolkittest::ReadData("legacy/WeaponListSlide.controller"), "WeaponListSlide.controller");
  ASSERT_TRUE(controller) << controller.error;
  auto* animator = UIProbe::Find("LegacyInventory/WeaponListPanel/Weapons")->GetComponent<engine::Animator>();
  // The slide's controller is read from its data file and attached before the panel opens, so the
  // animator has the "Out" parameter when the panel sets it.
  animator->SetController(controller.asset);
  const auto shown = [](const std::string& rest) { return UIProbe::Read("LegacyInventory/WeaponListPanel/" + rest).active; };
  auto* list = UIProbe::Find("LegacyInventory/WeaponListPanel")->GetComponent<WeaponListPanel>();
  // The flag has to be set before OpenPanel, which uses it to choose between Weapons and Armours.
  list->isWeapon = true;
  list->OpenPanel();
  d.Step();
  EXPECT_TRUE(shown("Weapons"));
  EXPECT_FALSE(shown("Armours"));
  EXPECT_TRUE(shown("Bottom"));
  EXPECT_TRUE(toolkittest::HasLog(d, "False"));
  EXPECT_TRUE(toolkittest::HasLog(d, "123"));

  list->OpenUpgrade();
  EXPECT_TRUE(shown("UpgradePage"));
  EXPECT_FALSE(shown("Bottom"));
  // The list slides out by way of the animator's "Out" flag, while the bottom bar is simply
  // switched off.
  EXPECT_TRUE(animator->GetBool("Out"));
  // The kind is changed while the upgrade page covers the list. Back reads the flag again, so it
  // returns to Armours although Weapons was open before.
  list->isWeapon = false;
  list->Back();
  EXPECT_FALSE(animator->GetBool("Out"));
  EXPECT_FALSE(shown("UpgradePage"));
  EXPECT_TRUE(shown("Armours"));
  EXPECT_FALSE(shown("Weapons"));
  list->OpenLevelUp();
  EXPECT_TRUE(shown("LevelUp"));
  EXPECT_TRUE(list->first);
}

}  // namespace
}  // namespace legacyupgradetest

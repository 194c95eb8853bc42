// The duplicate-item dialog and the market's detail notice, from their templates of data/ui.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/anim/animator_controller.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/testing/driver.h"
#include "market_test_support.h"
#include "ui/market/market_detail_notice.h"
#include "ui/market/market_dialogs.h"
#include "ui/toolkit/dialogs.h"

namespace marketduplicatenoticetest {
namespace {

using namespace Korvane;
using UI::UIProbe;

// Fixture for the market pieces that need only the game content and three templates, with no
// catalogue or player set. DetailNotice builds on it, so what is loaded here is also what the
// notice tests find.
class MarketPieces : public ::testing::Test {
 protected:
  // The content goes in before the templates, and one step runs before a test body starts. A
  // template that does not load ends the setup with its file name in the message.
  void SetUp() override {
    Testing::GameContent().Install();
    for (const char* file : {"ui/Dialogs.prefab", "ui/MarketDialogs.prefab", "ui/MarketItemPage.prefab"})
      ASSERT_TRUE(markettest::LoadTemplate(file)) << file;
    d.Step();
  }
  void TearDown() override { Testing::GameContent().Uninstall(); }

  // Builds a good with compensation switched on but no amounts, so a test fills in just the
  // currencies it checks. Both the id and the item pointer are set from the same number.
  static TransactionItem Good(std::uint32_t id) {
    TransactionItem good;
    good.item.id = id;
    good.item.item = ItemDatabase::instance()->GetItemByID(id);
    good.enableCompensation = true;
    return good;
  }
  // The compensation entries a slot shows: "<template name>=<text>", in order.
  static std::vector<std::string> Entries(int slot) {
    std::vector<std::string> shown;
    engine::GameObject* box = UIProbe::Find("MarketDialogs/MarketDuplicateItemDialog/Content/List/Slots/" +
                                            std::to_string(slot) + "/Content");
    // A missing slot answers with a marker text, so it cannot be mistaken for a slot that is there
    // and shows no entries.
    if (!box) return {"no slot"};
    for (int i = 0; i < box->transform()->childCount(); ++i) {
      engine::GameObject* entry = box->transform()->GetChild(i)->gameObject();
      // Entries that are switched off are skipped, so the result is what the player would see and
      // not what the box holds.
      if (!entry->activeSelf()) continue;
      std::string name = entry->name();
      // Cuts a copy's suffix from its name: "Coin(Clone)" becomes "Coin". Without a bracket, find
      // returns npos and the whole name stays.
      name = name.substr(0, name.find('('));
      shown.push_back(name + "=" + UIProbe::Read(entry).text);
    }
    return shown;
  }

  engine::testing::Driver d;
};

// Follows one dialog through two fillings and two ways of closing. The plain good stands for the
// empty case; the rich one carries amounts in all three compensations, including two kinds that
// the dialog leaves out.
TEST_F(MarketPieces, TheDuplicateDialogListsEachGoodsCompensationInItsOrderOrTheEmptyMarker) {
  TransactionItem plain = Good(401);
  TransactionItem rich = Good(410);
  rich.compensationForCoin = {.diamondAmount = 5, .coinAmount = 100};
  // Coins appear here as well as in the coin compensation, so the expected list has two separate
  // coin entries, 100 and 7, and not a sum of 107. Stamina and tickets are set to prove that they
  // are left out.
  rich.compensationForDiamond = {.coinAmount = 7, .steelAmount = 3, .staminaAmount = 9, .arenaTicketAmount = 2};
  rich.compensationForMedal = {.medalAmount = 1, .copperAmount = 4};
  auto* dialog = MarketDuplicateItemDialog::instance();
  ASSERT_NE(dialog, nullptr);
  int confirmed = 0;
  // The list holds a single handler. The confirm button runs it, while the Close(1) at the end of
  // the test does not.
  dialog->Show({}, {[&](MarketDuplicateItemDialog&) { ++confirmed; }});
  dialog->DisplayDuplicateItem({plain, rich});
  // An open dialog holds one claim on the screen blocker. Filling it adds none, and confirming
  // brings the count back to 0.
  EXPECT_EQ(UI::ScreenBlocker::instance()->claimCount, 1);

  const std::string slots = "MarketDialogs/MarketDuplicateItemDialog/Content/List/Slots/";
  EXPECT_EQ(UIProbe::Read(slots + "0/Name").text, ItemDatabase::instance()->GetItemByID(401)->itemName());
  EXPECT_EQ(UIProbe::Read(slots + "0/Icon").sprite, ItemDatabase::instance()->GetItemByID(401)->icon.assetName);
  EXPECT_TRUE(Entries(0).empty());
  EXPECT_TRUE(UIProbe::Read(slots + "0/Empty").active) << "nothing to compensate: the empty marker only";
  EXPECT_EQ(Entries(1), (std::vector<std::string>{"Diamond=x 5", "Coin=x 100", "Coin=x 7", "Steel=x 3", "Medal=x 1",
                                                  "Copper=x 4"}))
      << "the coin compensation first, diamonds before coins within one; no stamina or tickets";
  EXPECT_FALSE(UIProbe::Read(slots + "1/Empty").active);
  const auto* slotBox = UIProbe::Find(slots + "1")->GetComponent<engine::RectTransform>();
  EXPECT_FLOAT_EQ(slotBox->sizeDelta.y, 40 + 60) << "the entries' box and the padding";

  // Shown again with one good: the reused slot keeps none of its earlier entries.
  dialog->DisplayDuplicateItem({rich});
  d.Step();
  // Two entries from each of the three compensations. Slot 0 held the plain good before and now
  // shows the rich one in full.
  EXPECT_EQ(Entries(0).size(), 6u);
  ASSERT_TRUE(UIProbe::Find("MarketDialogs/MarketDuplicateItemDialog/Content/ConfirmButton")
                  ->GetComponent<engine::Button>()
                  ->Click());
  EXPECT_EQ(confirmed, 1);
  EXPECT_EQ(UI::ScreenBlocker::instance()->claimCount, 0);
  dialog->Show({}, {[&](MarketDuplicateItemDialog&) { ++confirmed; }});
  dialog->Close(1);
  EXPECT_EQ(confirmed, 1) << "closing otherwise does nothing";
}

// Adds the notice's animator controller and an active item page to the base fixture, since the
// notice reports its open state and height through animator parameters.
class DetailNotice : public MarketPieces {
 protected:
  void SetUp() override {
    // Must come first: it loads the item page template in which the panel is looked up below.
    MarketPieces::SetUp();
    const auto load = engine::AnimatorController::Load(markettest::ReadData("ui/MarketDetailNotice.controller"),
                                                       "MarketDetailNotice.controller");
    ASSERT_TRUE(load) << load.error;
    panel = UIProbe::Find("MarketItemPage/DetailNotice/Panel");
    ASSERT_NE(panel, nullptr);
    // The controller is attached before the page is activated, so code that runs on activation
    // already finds the isOpen and height parameters.
    panel->GetComponent<engine::Animator>()->SetController(load.asset);
    UIProbe::Find("MarketItemPage")->SetActive(true);
    notice = UIProbe::Find("MarketItemPage/DetailNotice")->GetComponent<UI::MarketDetailNoticeHandler>();
    ASSERT_NE(notice, nullptr);
  }
  // Looked up on each call through the panel, so it is valid only after SetUp has found the panel.
  engine::Animator* anim() const { return panel->GetComponent<engine::Animator>(); }
  std::string MaxLevel() const { return UIProbe::Read("MarketItemPage/DetailNotice/Panel/MaxLevelText").text; }

  engine::GameObject* panel = nullptr;
  UI::MarketDetailNoticeHandler* notice = nullptr;
};

// The steps build on each other: the notice is opened empty, gets three rows, is maximized and
// minimized, and is hidden last. The expected heights come from the two measures checked at the
// start, 100 for the bare panel and 50 for a row.
TEST_F(DetailNotice, ItGrowsWithItsRowsAndCollapsesFromItsButtons) {
  EXPECT_TRUE(notice->isInit);
  EXPECT_EQ(UIProbe::Read("MarketItemPage/DetailNotice/Panel/Level1Text").text, "LV 1");
  EXPECT_FLOAT_EQ(notice->defaultPos, 300 - 200) << "the panel's y less its height";
  EXPECT_FLOAT_EQ(notice->itemHeight, 40 + 10) << "a row and the spacing";
  notice->Show(true);
  EXPECT_TRUE(anim()->GetBool("isOpen"));
  EXPECT_FLOAT_EQ(anim()->GetFloat("height"), notice->defaultPos) << "no rows";

  // The database hands out general items, so the cast both yields the equipment type and proves
  // that item 401 is equipment.
  const auto* vest = dynamic_cast<const EquipmentItem*>(ItemDatabase::instance()->GetItemByID(401));
  ASSERT_NE(vest, nullptr);
  notice->SetEquipmentDetail(vest, false);
  ASSERT_EQ(notice->rowCount(), 3);
  // Level index 0 is the first level. The rows show these strings in the list's order, the third
  // with a percent sign appended.
  const auto values = vest->GetAbilityValueList(0);
  EXPECT_EQ(UIProbe::Read("MarketItemPage/DetailNotice/Panel/Rows/0/Value").text, values[0]) << "the first level";
  EXPECT_EQ(UIProbe::Read("MarketItemPage/DetailNotice/Panel/Rows/2/Value").text, values[2] + "%");
  auto* row = UIProbe::Find("MarketItemPage/DetailNotice/Panel/Rows/1")->GetComponent<MarketDetailNoticeComponent>();
  EXPECT_EQ(row->backgroundImage.Get()->color, row->positiveValueColor);
  // Fills an existing row again with a negative value, which must swap the background colour as
  // well as the text. The value is printed without padding zeros, as "-2.5".
  row->Setup("Armor", -2.5f);
  EXPECT_EQ(row->backgroundImage.Get()->color, row->negativeValueColor);
  EXPECT_EQ(UIProbe::Read("MarketItemPage/DetailNotice/Panel/Rows/1/Value").text, "-2.5");
  ASSERT_TRUE(UIProbe::Find("MarketItemPage/DetailNotice/Panel/MaximizeButton")->GetComponent<engine::Button>()->Click());
  // The height now counts the rows: 100 + 3 * 50 = 250, where the empty notice gave 100.
  EXPECT_FLOAT_EQ(anim()->GetFloat("height"), 100 + 3 * 50);
  ASSERT_TRUE(UIProbe::Find("MarketItemPage/DetailNotice/Panel/MinimizeButton")->GetComponent<engine::Button>()->Click());
  EXPECT_FALSE(anim()->GetBool("isOpen"));

  notice->gameObject()->SetActive(false);  // hidden: the rows go
  EXPECT_EQ(notice->rowCount(), 0);
  // The row count drops to 0 at once, but the row objects are looked for only after a step has
  // run.
  d.Step();
  EXPECT_FALSE(UIProbe::Find("MarketItemPage/DetailNotice/Panel/Rows/0"));
}

// Upgrade steps lead from one level to the next, so the highest level is the number of steps plus
// one: 4 steps give level 5. The rule is checked on the text setter alone, then through equipment
// and a weapon.
TEST_F(DetailNotice, TheHighestLevelIsADashWithoutStepsAndOneMoreThanTheStepsOtherwise) {
  notice->SetMaxLevelText(0);
  EXPECT_EQ(MaxLevel(), "-");
  notice->SetMaxLevelText(4);
  EXPECT_EQ(MaxLevel(), "LV 5(Max)");
  const auto* skin = dynamic_cast<const EquipmentItem*>(ItemDatabase::instance()->GetItemByID(430));
  ASSERT_NE(skin, nullptr);
  // With the flag set, the skin ends at the dash, replacing the "LV 5(Max)" left by the call
  // before.
  notice->SetEquipmentDetail(skin, true);
  EXPECT_EQ(MaxLevel(), "-");
  // A helmet made on the spot fixes the number of steps at 4, so this case does not depend on the
  // content's upgrade data.
  HelmetItem helmet;
  helmet.upgradeInfos.resize(4);
  notice->SetEquipmentDetail(&helmet, false);
  EXPECT_EQ(MaxLevel(), "LV 5(Max)");
  notice->SetWeaponDetail(dynamic_cast<const WeaponItem*>(ItemDatabase::instance()->GetItemByID(200)), false, true);
  EXPECT_EQ(MaxLevel(), "LV 4(Max)") << "three steps";
}

}  // namespace
}  // namespace marketduplicatenoticetest

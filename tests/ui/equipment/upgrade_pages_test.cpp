// The upgrade panel from its template in data/ui: the category page and the lesson's steps,
// the weapon and equipment pages' level labels and cost views, the confirmation that sends
// the upgrade, and the level reset box with its dialog.

#include "equipment_test_support.h"
#include "tutorial_test_support.h"
#include "ui/equipment/upgrade_pages.h"
#include "ui/toolkit/back_button_detector.h"
#include "ui/toolkit/dialogs.h"
#include "ui/toolkit/multi_message_dialog.h"

namespace equipmenttest {
namespace {

using Korvane::UI::UIProbe;
namespace ui = Korvane::UI;

// Runs the upgrade panel on items and a player record set up by the test, with no master to
// answer. The base fixture registers the items, loads the prefabs and hooks the sounds and the
// coin page; a test opens the panel, clicks buttons by path and reads the labels back through
// UIProbe. Own plays the pushed inventory, so calling it again in mid-test is how levels change.
// Two derived fixtures add the tutorial mission, one in progress and one not pushed, to check
// which steps are reported.
constexpr const char* kPanel = "UpgradeUI/UpgradePanel";
constexpr const char* kWeapon = "UpgradeUI/UpgradePanel/WeaponPage";

// Fields not named here keep CurrencyAmount's defaults; the tests expect their views, Diamond
// among them, to stay hidden.
CurrencyAmount Cost(uint32_t coin, uint32_t copper = 0, uint32_t steel = 0) {
  CurrencyAmount c;
  c.coinAmount = coin;
  c.copperAmount = copper;
  c.steelAmount = steel;
  return c;
}

class UpgradePanel : public ::testing::Test {
 protected:
  UpgradePanel() {
    ItemDatabase::SetInstance(&items.database);
    gun = items.Add<GenericWeaponItem>(200, "Gun");
    // Ten identical steps, so sums are plain multiples: each costs 12,500 coins, 3 copper and 5
    // steel, and four of them hold 12 copper and 20 steel.
    for (int i = 0; i < 10; ++i) gun->upgradeInfos.push_back({0, {}, {}, Cost(12500, 3, 5)});
    plain = items.Add<GenericWeaponItem>(201, "Plain");
    helmet = items.Add<HelmetItem>(301, "Helmet");
    helmet->upgradeInfos.resize(2);
    // The second list gives the levels in the order of the items: the gun is at 2, the plain gun
    // and the helmet at 0.
    Own({gun, plain, helmet}, {2, 0, 0});
    PlayerDataManager::EquipWeaponItem(0, gun);
    PlayerDataManager::EquipHelmet(0, helmet);
    SetCoins(100000);
    // Both hooks capture this fixture, which is why the destructor puts empty services back before
    // the members go.
    ui::UpgradeServices::Get().playSound = [this](ui::UISoundType type) { sounds.push_back(type); };
    ui::UpgradeServices::Get().openShoppingCoinUIPanel = [this] { ++coinPages; };
    for (const char* file : {"ui/GameUISettingCenter.prefab", "ui/Dialogs.prefab", "ui/UpgradePanel.prefab"})
      EXPECT_TRUE(toolkittest::LoadTemplate(file)) << file;
    d.Step();
  }
  ~UpgradePanel() override {
    ui::UpgradeServices::Get() = {};
    ItemDatabase::SetInstance(nullptr);
  }

  // Replaces the whole currency record, so steel and copper fall back to their defaults on each
  // call.
  static void SetCoins(uint32_t coins) {
    auto currency = std::make_shared<CurrencyData>();
    currency->Coin = coins;
    PlayerDataManager::SetCurrencyData(currency);
  }
  ui::UpgradeUIPanel* Panel() { return UIProbe::Find(kPanel)->GetComponent<ui::UpgradeUIPanel>(); }
  void Open() {
    UIProbe::Find(kPanel)->SetActive(true);
    d.Step();
  }
  // The frame after the click lets the page react before the caller reads it; the result is the
  // button's own, taken before that frame. The path must name an existing object with a Button.
  bool Click(const std::string& path) {
    const bool clicked = UIProbe::Find(path)->GetComponent<engine::Button>()->Click();
    d.Step();
    return clicked;
  }
  std::string Read(const std::string& leaf) { return UIProbe::Read(std::string(kWeapon) + "/" + leaf).text; }
  bool Shown(const std::string& path) { return UIProbe::Read(path).active; }
  bool Heard(ui::UISoundType type) const { return std::find(sounds.begin(), sounds.end(), type) != sounds.end(); }

  Items items;
  GenericWeaponItem *gun, *plain;
  HelmetItem* helmet;
  std::vector<ui::UISoundType> sounds;
  int coinPages = 0;
  // Declared last, so it is destroyed first, while the items and the sound list are still alive.
  engine::testing::Driver d;
};

TEST_F(UpgradePanel, TheWeaponPageReadsTheLevelAndTheNextStepsCost) {
  Open();
  EXPECT_TRUE(Shown(std::string(kPanel) + "/Category"));
  ASSERT_TRUE(Click(std::string(kPanel) + "/Category/PrimaryWeapon"));
  EXPECT_FALSE(Shown(std::string(kPanel) + "/Category"));
  EXPECT_TRUE(Shown(std::string(kPanel) + "/Info"));
  EXPECT_EQ(Read("Name"), "Gun");
  // Labels count from one: stored level 2 reads 3, and ten steps give 10 + 1 = 11 levels.
  EXPECT_EQ(Read("Level"), "LV  3 / 11") << "level 2 of 10 steps";
  EXPECT_EQ(Read("Costs/Coin/Amount"), "12,500");
  EXPECT_EQ(Read("Costs/Copper/Amount"), "x 3");
  EXPECT_EQ(Read("Costs/Steel/Amount"), "x 5");
  EXPECT_FALSE(Shown(std::string(kWeapon) + "/Costs/Diamond"));
  EXPECT_TRUE(Shown(std::string(kWeapon) + "/UpgradeButton"));
  EXPECT_EQ(Read("List/Content/0/Name"), "Gun") << "owned guns in inventory order";
  EXPECT_EQ(Read("List/Content/1/Name"), "Plain");

  ASSERT_TRUE(Click(std::string(kWeapon) + "/List/Content/1/Button"));
  EXPECT_EQ(Read("Level"), "LV  1 / 1") << "an item without upgrade steps";
  EXPECT_FALSE(Shown(std::string(kWeapon) + "/UpgradeButton"));
  EXPECT_FALSE(Shown(std::string(kWeapon) + "/Costs"));
  EXPECT_FALSE(Shown(std::string(kWeapon) + "/LevelReset")) << "level 0 has nothing to reset";

  Own({gun, plain, helmet}, {10, 0, 0});  // the master's push: the top level
  ASSERT_TRUE(Click(std::string(kWeapon) + "/List/Content/0/Button"));
  EXPECT_EQ(Read("Level"), "LV  11 / 11");
  EXPECT_FALSE(Shown(std::string(kWeapon) + "/UpgradeButton")) << "at the top no button and no costs";
  EXPECT_FALSE(Shown(std::string(kWeapon) + "/Costs"));
}

TEST_F(UpgradePanel, TheUnlockListShowsWhatTheNextStepUnlocksAndATapShowsItsGains) {
  auto* muzzle = items.Add<WeaponMuzzleItem>(901, "Muzzle");
  auto* scope = items.Add<WeaponScopeItem>(902, "Scope");
  // The steps are indexed by the current level: the gun is at 2, so entry 2 is the step to level
  // 3. It is filled before the panel opens, so the first drawing already has it.
  gun->upgradeInfos[2].weaponAttachmentItemUnlocks = {{static_cast<int64_t>(muzzle->GetID()), muzzle},
                                                      {static_cast<int64_t>(scope->GetID()), scope}};
  Open();
  Panel()->OpenUpgradeWeaponPanel(WeaponType::PrimaryWeapon);
  d.Step();
  const std::string rows = std::string(kWeapon) + "/Unlocks/Content/";
  EXPECT_EQ(Read("Unlocks/Content/0/Name"), "Muzzle") << "step 2 leads from level 2";
  EXPECT_EQ(UIProbe::Read(rows + "0/Background").sprite, "UnlockRowFirst");
  EXPECT_EQ(UIProbe::Read(rows + "1/Background").sprite, "UnlockRowMiddle");
  ASSERT_TRUE(Click(rows + "1/Button"));
  EXPECT_TRUE(Shown(std::string(kWeapon) + "/DetailNotice/Rows/0")) << "the notice shows the scope's gains";

  // The page is on the gun and listens to the inventory, so no click is needed here: entry 3 has
  // an empty unlock list and row 0 goes.
  Own({gun, plain, helmet}, {3, 0, 0});  // step 3 unlocks nothing
  EXPECT_FALSE(Shown(rows + "0"));
  Own({gun, plain, helmet}, {10, 0, 0});
  EXPECT_FALSE(Shown(std::string(kWeapon) + "/Unlocks")) << "nothing left to unlock at the top";
}

TEST_F(UpgradePanel, ThePageRedrawsFromThePushedInventory) {
  Open();
  Panel()->OpenUpgradeWeaponPanel(WeaponType::PrimaryWeapon);
  d.Step();
  Own({gun, plain, helmet}, {3, 0, 0});  // the master's record arrives
  EXPECT_EQ(Read("Level"), "LV  4 / 11");
  // Once hidden, the page keeps its last text: the stored level becomes 4, which would read 5 /
  // 11, yet the label stays at 4.
  UIProbe::Find(kWeapon)->SetActive(false);
  Own({gun, plain, helmet}, {4, 0, 0});
  EXPECT_EQ(Read("Level"), "LV  4 / 11") << "a hidden page does not listen";
}

TEST_F(UpgradePanel, NoWeaponOfTheTypeGivesAnEmptyListAndALogLine) {
  Open();
  Panel()->OpenUpgradeWeaponPanel(WeaponType::SecondaryWeapon);
  d.Step();
  EXPECT_TRUE(toolkittest::HasLog(d, "weaponItem is null"));
  EXPECT_EQ(Read("Name"), "");
  EXPECT_EQ(Read("Level"), "");
  EXPECT_FALSE(Shown(std::string(kWeapon) + "/Unlocks"));
  EXPECT_FALSE(UIProbe::Find(std::string(kWeapon) + "/List/Content/0"));
  EXPECT_FALSE(Shown(std::string(kWeapon) + "/UpgradeButton"));
}

TEST_F(UpgradePanel, CostViewsShowOnlyTheCurrenciesAsked) {
  Open();
  Panel()->OpenUpgradeWeaponPanel(WeaponType::PrimaryWeapon);
  d.Step();
  // Drives the cost view directly, so the currencies come from this call and not from the gun's
  // next step.
  auto* costs = UIProbe::Find(std::string(kWeapon) + "/Costs")->GetComponent<ui::UpgradeRequireItemScrollRect>();
  costs->SetupRequireItem(Cost(500));
  EXPECT_TRUE(Shown(std::string(kWeapon) + "/Costs/Coin"));
  for (const char* other : {"Copper", "Steel", "Diamond", "Medal"})
    EXPECT_FALSE(Shown(std::string(kWeapon) + "/Costs/" + other)) << other;
  costs->SetupRequireItem(Cost(0));
  EXPECT_FALSE(Shown(std::string(kWeapon) + "/Costs/Coin")) << "all zero hides every view";
}

TEST_F(UpgradePanel, ARefusedUpgradeShowsTheWarningWithTheErrorSound) {
  Open();
  Panel()->OpenUpgradeWeaponPanel(WeaponType::PrimaryWeapon);
  d.Step();
  ASSERT_TRUE(Click(std::string(kWeapon) + "/UpgradeButton"));
  EXPECT_TRUE(Shown("Dialogs/CommonConfirmDialog/Content"));
  EXPECT_EQ(UIProbe::Read("Dialogs/CommonConfirmDialog/Content/Title").text, "UPGRADE");
  EXPECT_TRUE(Heard(ui::UISoundType::Popup));
  ASSERT_TRUE(Click("Dialogs/CommonConfirmDialog/Content/ConfirmButton"));
  d.Steps(3);
  // No master to send to: the request fails at once.
  EXPECT_FALSE(Shown("Dialogs/LoadingDialog/Content")) << "the loading box closes with the answer";
  EXPECT_TRUE(Shown("Dialogs/WarningDialog/Content"));
  EXPECT_FALSE(UIProbe::Read("Dialogs/WarningDialog/Content/Text").text.empty());
  EXPECT_TRUE(Heard(ui::UISoundType::Error));
  EXPECT_EQ(Read("Level"), "LV  3 / 11") << "nothing changes on the client";
}

TEST_F(UpgradePanel, TheResetBoxAndDialogReadTheLevelAndTheBackKeyClosesOnce) {
  // Level 4 makes the refund a sum over steps 0 to 3, and the label reads 4 + 1 = 5.
  Own({gun, plain, helmet}, {4, 0, 0});
  Open();
  Panel()->OpenUpgradeWeaponPanel(WeaponType::PrimaryWeapon);
  d.Step();
  EXPECT_TRUE(Shown(std::string(kWeapon) + "/LevelReset"));
  EXPECT_EQ(Read("LevelReset/Level"), "5");
  EXPECT_EQ(Read("LevelReset/Copper"), "x 12") << "four steps of 3 copper come back";
  EXPECT_EQ(Read("LevelReset/Steel"), "x 20");
  ASSERT_TRUE(Click(std::string(kWeapon) + "/LevelReset/ResetButton"));
  EXPECT_TRUE(Shown("UpgradeUI/LevelResetDialog/Content"));
  EXPECT_EQ(UIProbe::Read("UpgradeUI/LevelResetDialog/Content/LevelDesc").text, "LV 5 >> LV 1");
  // base 250 + 4 x (5 steel x 100 + 3 copper x 10)
  EXPECT_NE(UIProbe::Read("UpgradeUI/LevelResetDialog/Content/Cost").text.find("2,370"), std::string::npos);

  // Drops the sounds of opening, so the exact comparison below sees the back key's alone.
  sounds.clear();
  AndriodBackButtonDetector::AndriodDialogBackReposene();
  d.Step();
  EXPECT_FALSE(Shown("UpgradeUI/LevelResetDialog/Content"));
  EXPECT_EQ(sounds, (std::vector<ui::UISoundType>{ui::UISoundType::StandardButton}));
  AndriodBackButtonDetector::AndriodDialogBackReposene();
  EXPECT_EQ(sounds.size(), 1u) << "once closed the back key no longer reaches it";
}

TEST_F(UpgradePanel, TooFewCoinsOffersTheCoinPageAndSendsNothing) {
  Own({gun, plain, helmet}, {4, 0, 0});
  // The reset would cost 2,370 coins at this level, as the test above works out, so 100 falls
  // short and the coin offer appears instead of the reset dialog.
  SetCoins(100);
  Open();
  Panel()->OpenUpgradeWeaponPanel(WeaponType::PrimaryWeapon);
  d.Step();
  ASSERT_TRUE(Click(std::string(kWeapon) + "/LevelReset/ResetButton"));
  EXPECT_FALSE(Shown("UpgradeUI/LevelResetDialog/Content"));
  EXPECT_TRUE(Shown("Dialogs/CommonConfirmDialog/Content"));
  EXPECT_EQ(UIProbe::Read("Dialogs/CommonConfirmDialog/Content/Title").text, "NOTICE");
  ASSERT_TRUE(Click("Dialogs/CommonConfirmDialog/Content/ConfirmButton"));
  EXPECT_EQ(coinPages, 1);
}

TEST_F(UpgradePanel, TheConfirmationShownTwiceClaimsTheBlockerOnce) {
  Open();
  Panel()->OpenUpgradeWeaponPanel(WeaponType::PrimaryWeapon);
  d.Step();
  ASSERT_TRUE(Click(std::string(kWeapon) + "/UpgradeButton"));
  // The button is clicked while the confirmation is already up. A second claim would leave the
  // count at 1 after the single cancel, and the blocker would stay.
  ASSERT_TRUE(Click(std::string(kWeapon) + "/UpgradeButton"));
  EXPECT_EQ(ui::ScreenBlocker::instance()->claimCount, 1);
  ASSERT_TRUE(Click("Dialogs/CommonConfirmDialog/Content/CancelButton"));
  EXPECT_EQ(ui::ScreenBlocker::instance()->claimCount, 0);
}

TEST_F(UpgradePanel, TheEquipmentPageOffersTheFirstListedForTheStartingHelmet) {
  HelmetItem* starting = items.Add<HelmetItem>(31, "StartingHelmet");
  // The starting helmet comes first here and is listed first; the other, at level 2 of its 2
  // steps, is row 1 and reads 3 / 3.
  Own({gun, starting, helmet}, {0, 0, 2});
  PlayerDataManager::EquipHelmet(0, starting);
  Open();
  ASSERT_TRUE(Click(std::string(kPanel) + "/Category/Helmet"));
  const std::string page = std::string(kPanel) + "/EquipmentPage/";
  EXPECT_EQ(UIProbe::Read(page + "Type").text, "Helmet");
  EXPECT_EQ(UIProbe::Read(page + "Name").text, "StartingHelmet") << "the first listed, which is the starting one";
  ASSERT_TRUE(Click(page + "List/Content/1/Button"));
  EXPECT_EQ(UIProbe::Read(page + "Name").text, "Helmet");
  EXPECT_EQ(UIProbe::Read(page + "Level").text, "LV  3 / 3") << "the top of two steps";
  EXPECT_FALSE(UIProbe::Read(page + "UpgradeButton").active);
  EXPECT_FALSE(UIProbe::Read(page + "Costs").active);
}

TEST_F(UpgradePanel, TheCostumePageReadsMaxAtTheTop) {
  FullSkinItem* suit = items.Add<FullSkinItem>(801, "Suit");
  suit->upgradeInfos.resize(2);
  for (auto& info : suit->upgradeInfos) info.upgradeCost = Cost(900);
  Own({gun, suit}, {0, 1});
  PlayerDataManager::EquipFullSkin(0, suit);
  UIProbe::Find("UpgradeUI/CostumePage")->SetActive(true);
  d.Step();
  // The suit is at level 1, shown as 1 + 1, and the cost is that of entry 1. Once the level equals
  // the number of steps, 2, the number gives way to Max and the button and costs go.
  EXPECT_EQ(UIProbe::Read("UpgradeUI/CostumePage/Level").text, "2");
  EXPECT_EQ(UIProbe::Read("UpgradeUI/CostumePage/Costs/Coin/Amount").text, "900");
  Own({gun, suit}, {0, 2});
  EXPECT_EQ(UIProbe::Read("UpgradeUI/CostumePage/Level").text, "Max");
  EXPECT_FALSE(UIProbe::Read("UpgradeUI/CostumePage/UpgradeButton").active);
  EXPECT_FALSE(UIProbe::Read("UpgradeUI/CostumePage/Costs").active);
}

// The base constructor has loaded the templates before the tutorial member is made, and the member
// is destroyed before the base's driver, so the manager goes while the world still exists.
class UpgradeLesson : public UpgradePanel {
 protected:
  UpgradeLesson() {
    d.Step();
    // Clears whatever the manager reported while starting, so that opening the panel is the first
    // step the test sees.
    tutorial.manager->interactionState = TutorialInteractionState::None;
  }
  OneMissionTutorial tutorial{TutorialMissionType::Upgrade};
};

TEST_F(UpgradeLesson, OnlyThePrimaryWeaponIsUsableAndTheStepsAreReported) {
  Open();
  const std::string category = std::string(kPanel) + "/Category/";
  EXPECT_EQ(tutorial.manager->interactionState, TutorialInteractionState::SelectPrimaryWeapon);
  EXPECT_TRUE(UIProbe::Read(category + "PrimaryWeapon").interactable);
  for (const char* other : {"SecondaryWeapon", "Helmet", "Vest"})
    EXPECT_FALSE(UIProbe::Read(category + other).interactable) << other;
  // At level 0 choosing the gun asks for the upgrade; at level 1, below, the same choice reports
  // it as done. The level is therefore taken down from the fixture's 2 first.
  Own({gun, plain, helmet}, {0, 0, 0});
  ASSERT_TRUE(Click(category + "PrimaryWeapon"));
  EXPECT_EQ(tutorial.manager->interactionState, TutorialInteractionState::UpgradeWeapon);

  Own({gun, plain, helmet}, {1, 0, 0});  // chosen again once upgraded
  ASSERT_TRUE(Click(std::string(kWeapon) + "/List/Content/0/Button"));
  EXPECT_EQ(tutorial.manager->interactionState, TutorialInteractionState::WeaponUpgraded);

  tutorial.services->fulfilled = true;
  // The new flag has to reach the manager before the panel closes, since closing reports
  // UpgradeClosed against a fulfilled mission.
  SafezoneTutorialManager::RefreshMissions();
  UIProbe::Find(kPanel)->SetActive(false);
  d.Step();
  EXPECT_EQ(tutorial.manager->interactionState, TutorialInteractionState::UpgradeClosed);
}

class UpgradeOutsideTheLesson : public UpgradePanel {
 protected:
  UpgradeOutsideTheLesson() {
    // Set before the frame below, so that frame already runs with an empty mission list.
    tutorial.services->pushed = false;  // no tutorial mission in progress
    d.Step();
    tutorial.manager->interactionState = TutorialInteractionState::None;
  }
  OneMissionTutorial tutorial{TutorialMissionType::Upgrade};
};

TEST_F(UpgradeOutsideTheLesson, TheConfirmationLeavesTheTutorialsStateAlone) {
  Open();
  ASSERT_FALSE(tutorial.manager->IsTutorialInProgress(TutorialMissionType::Upgrade));
  Panel()->OpenUpgradeWeaponPanel(WeaponType::PrimaryWeapon);
  d.Step();
  // Opening the page may report a step of its own; the reset makes the final check speak of the
  // upgrade click alone. In the lesson that click reports DisableTheBlocker.
  tutorial.manager->interactionState = TutorialInteractionState::None;
  ASSERT_TRUE(Click(std::string(kWeapon) + "/UpgradeButton"));
  EXPECT_TRUE(Shown("Dialogs/CommonConfirmDialog/Content"));
  EXPECT_EQ(tutorial.manager->interactionState, TutorialInteractionState::None) << "no blocker step outside the lesson";
}

}  // namespace
}  // namespace equipmenttest

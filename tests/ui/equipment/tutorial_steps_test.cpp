// The hub's shop tutorial on the equipment screens: the second helmet row, equipping the
// helmet, and hiding the selector step the tutorial on while it runs, and leave it alone
// outside it.

#include "equipment_test_support.h"
#include "safezone/safezone_tutorial_manager.h"
#include "tutorial_test_support.h"

namespace equipmenttest {
namespace {

using State = TutorialInteractionState;

// Drives the helmet selector while a shop tutorial mission runs, and reads the tutorial manager's
// interactionState after the steps. The constructor owns two helmets, wears the first and lets one
// frame pass; the tests then open the selector, tap rows, equip and close. Flags on the shared
// services decide whether the mission is in progress, fulfilled or absent.
class ShopTutorial : public SelectorPage {
 protected:
  ShopTutorial() {
    helmetA = items.Add<HelmetItem>(301, "HelmetA");
    helmetB = items.Add<HelmetItem>(302, "HelmetB");
    Own({helmetA, helmetB});
    PlayerDataManager::EquipHelmet(0, helmetA);
    d.Step();
    // The frame above may already have moved the state, so a test starts from None and sees its
    // own transitions only.
    tutorial->interactionState = State::None;
  }

  // Must stay ahead of the two members below, which are initialised from it.
  OneMissionTutorial shop{TutorialMissionType::Shop};
  std::shared_ptr<OneMissionTutorialServices> services = shop.services;
  SafezoneTutorialManager* tutorial = shop.manager;
  HelmetItem *helmetA, *helmetB;
};

TEST_F(ShopTutorial, TheSecondHelmetRowStepsTheRunningTutorialOnAndOnlyIt) {
  ASSERT_TRUE(tutorial->IsTutorialInProgress(TutorialMissionType::Shop));
  Open(Enum_EquipmentMode::Helmet);
  ASSERT_EQ(Titles(), (std::vector<std::string>{"HelmetA", "HelmetB"}));
  EXPECT_EQ(Controller()->GetHelmetTutorialObject(), engine::GameObject::Find(Row(1, "Button")));
  Tap(0);
  EXPECT_EQ(tutorial->interactionState, State::None) << "the first row is not the tutorial's";
  Tap(1);
  EXPECT_EQ(tutorial->interactionState, State::EquipMask);

  tutorial->interactionState = State::None;
  // LatestMissionStates now gives an empty list, so the same tap that gave EquipMask must leave
  // the state at None.
  services->pushed = false;  // no tutorial runs
  Tap(1);
  EXPECT_EQ(tutorial->interactionState, State::None);
  EXPECT_EQ(EquipmentInventory::instance()->currentSelectHelmetItem, helmetB) << "the row still raises its event";
}

TEST_F(ShopTutorial, EquippingTheHelmetFinishesTheShopTutorialAndHidingTheSelectorTellsItTheShopClosed) {
  Open(Enum_EquipmentMode::Helmet);
  Tap(1);
  EXPECT_TRUE(PressEquip());
  EXPECT_EQ(PlayerDataManager::GetEquippedHelmet(0), helmetB);
  EXPECT_EQ(tutorial->interactionState, State::MaskEquipped);
  Close();
  EXPECT_EQ(tutorial->interactionState, State::ShopClosed);
}

TEST_F(ShopTutorial, HidingTheSelectorWithTheTutorialFulfilledTellsItTheLoadoutClosed) {
  // With the mission fulfilled the close reports LoadoutClosed, where the test above gets
  // ShopClosed.
  services->fulfilled = true;
  Open(Enum_EquipmentMode::Helmet);
  Close();
  EXPECT_EQ(tutorial->interactionState, State::LoadoutClosed);
}

TEST_F(ShopTutorial, OutsideTheTutorialTheSelectorLeavesItAlone) {
  services->pushed = false;
  services->stageOpen = false;  // the chain is done
  Open(Enum_EquipmentMode::Helmet);
  Tap(1);
  EXPECT_TRUE(PressEquip());
  Close();
  EXPECT_EQ(tutorial->interactionState, State::None);
}

}  // namespace
}  // namespace equipmenttest

// The hub's shop tutorial on the equipment screens: the second helmet row, equipping the
// helmet, and hiding the selector step the tutorial on while it runs, and leave it alone
// outside it.

#include "equipment_test_support.h"
#include "safezone/safezone_tutorial_manager.h"

namespace equipmenttest {
namespace {

using State = TutorialInteractionState;

constexpr std::uint32_t kShopMission = 9, kShopStage = 3;

// The hub's side of the tutorial: the shop mission's state as the last push left it.
class ShopTutorialServices final : public SafezoneTutorialServices {
 public:
  const MissionItem* mission = nullptr;
  bool pushed = true;
  bool fulfilled = false;
  bool stageOpen = true;
  std::optional<std::vector<TutorialMissionProgress>> LatestMissionStates() override {
    if (!pushed) return std::vector<TutorialMissionProgress>{};
    return std::vector<TutorialMissionProgress>{{mission, fulfilled}};
  }
  bool IsStageAvailable(const BaseStage*) override { return stageOpen; }
  int PlayerLevel() override { return 1; }
  int AllowedHelmetCount() override { return 1; }
  void TryProgressMission(const std::string&) override {}
  void SubmitMissionProgressionsToMasterServer() override {}
};

class ShopTutorial : public SelectorPage {
 protected:
  ShopTutorial() {
    helmetA = items.Add<HelmetItem>(301, "HelmetA");
    helmetB = items.Add<HelmetItem>(302, "HelmetB");
    Own({helmetA, helmetB});
    PlayerDataManager::EquipHelmet(0, helmetA);

    auto mission = std::make_unique<MissionItem>();
    mission->Setup("BuyMask", kShopMission);
    mission->isTutorial = true;
    services->mission = mission.get();
    missions.items.push_back(std::move(mission));
    auto stage = std::make_unique<TutorialStage>();
    stage->Setup("ShopStage", kShopStage);
    stages.items.push_back(std::move(stage));
    MissionItemDatabase::SetInstance(&missions);
    StageDatabase::SetInstance(&stages);

    SafezoneTutorialManager::SetServices(services);
    engine::GameObject* object = engine::GameObject::Create("Tutorial");
    object->SetActive(false);
    tutorial = object->AddComponent<SafezoneTutorialManager>();
    tutorial->missionItems = {{TutorialMissionType::Shop, kShopMission, kShopStage, 0}};
    object->SetActive(true);
    d.Step();
    tutorial->interactionState = State::None;
  }
  ~ShopTutorial() override {
    MissionItemDatabase::SetInstance(nullptr);
    StageDatabase::SetInstance(nullptr);
  }

  MissionItemDatabase missions;
  StageDatabase stages;
  std::shared_ptr<ShopTutorialServices> services = std::make_shared<ShopTutorialServices>();
  SafezoneTutorialManager* tutorial = nullptr;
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

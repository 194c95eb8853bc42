#pragma once
// One hub tutorial mission, in progress or fulfilled as the test says, with a tutorial
// manager in the scene that the equipment and upgrade screens step on.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/items/databases.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "safezone/safezone_tutorial_manager.h"

namespace equipmenttest {

using namespace Korvane;

// The hub's side of the tutorial: the mission's state as the last push left it.
class OneMissionTutorialServices final : public SafezoneTutorialServices {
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

// Made after the world's driver; call Start() once the screens' templates are in.
struct OneMissionTutorial {
  static constexpr std::uint32_t kMission = 9, kStage = 3;

  explicit OneMissionTutorial(TutorialMissionType type) {
    auto item = std::make_unique<MissionItem>();
    item->Setup("TutorialMission", kMission);
    item->isTutorial = true;
    services->mission = item.get();
    missions.items.push_back(std::move(item));
    auto stage = std::make_unique<TutorialStage>();
    stage->Setup("TutorialStage", kStage);
    stages.items.push_back(std::move(stage));
    MissionItemDatabase::SetInstance(&missions);
    StageDatabase::SetInstance(&stages);
    SafezoneTutorialManager::SetServices(services);
    engine::GameObject* object = engine::GameObject::Create("Tutorial");
    object->SetActive(false);
    manager = object->AddComponent<SafezoneTutorialManager>();
    manager->missionItems = {{type, kMission, kStage, 0}};
    object->SetActive(true);
  }
  // The manager goes first: the screens that close with the world would have it read the
  // missions freed here.
  ~OneMissionTutorial() {
    if (manager) engine::Object::DestroyImmediate(manager->gameObject());
    MissionItemDatabase::SetInstance(nullptr);
    StageDatabase::SetInstance(nullptr);
  }

  MissionItemDatabase missions;
  StageDatabase stages;
  std::shared_ptr<OneMissionTutorialServices> services = std::make_shared<OneMissionTutorialServices>();
  SafezoneTutorialManager* manager = nullptr;
};

}  // namespace equipmenttest

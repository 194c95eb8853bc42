// The hub tutorial's guides from data/ui/HubTutorialGuides.prefab over the hub tutorial
// manager of data/safezone: the arrow's tracked spot, the objects shown while a tutorial runs
// or once the chain is done, and the one-time instruction slides with "FirstInstall".

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "client/session/session_fixture.h"
#include "content/items/databases.h"
#include "engine/core/game_object.h"
#include "engine/prefs/player_prefs.h"
#include "engine/scene/scene_document.h"
#include "safezone/safezone_player_controller.h"
#include "safezone/safezone_tutorial_indicator.h"
#include "safezone/safezone_tutorial_manager.h"
#include "safezone/safezone_tutorial_toggles.h"
#include "ui/menus/safezone_tutorial_toggle_object.h"

namespace Korvane::UI {
namespace {

using Testing::ClientWorld;

// Checks the hub tutorial's guides in a client world: which objects a tutorial's state switches
// on, which spot the arrow tracks, and when the instruction slides write their preference. Prefabs
// are parsed from the data directory and instantiated inside client.Do, and stepping the client
// then lets their components react. Tutorial state comes from a scripted service that has to be
// installed before the tutorial manager's prefab is loaded. Results are read back from the
// components through Do or Get.
bool Instantiate(const std::string& relative) {
  std::ifstream in(std::string(KORVANE_DATA_DIR) + "/" + relative);
  std::stringstream text;
  text << in.rdbuf();
  engine::SceneDocument document;
  if (!document.Parse(text.str(), relative)) return false;
  document.Instantiate();
  return true;
}

// The player's tutorial missions and stages as the test sets them.
class ScriptedTutorialServices final : public SafezoneTutorialServices {
 public:
  // Unset makes LatestMissionStates return nullopt, whereas a set but empty list is a real answer
  // with no missions in it. The case of the finished chain uses the empty list.
  std::optional<std::vector<std::pair<std::uint32_t, bool>>> states;  // mission, fulfilled
  std::vector<std::uint32_t> stages;
  int level = 1;
  // Builds the list anew from states at each call, looking every mission up by id. An id that is
  // unknown or does not name a MissionItem yields an entry with a null mission, so the ids have to
  // exist in the database.
  std::optional<std::vector<TutorialMissionProgress>> LatestMissionStates() override {
    if (!states) return std::nullopt;
    std::vector<TutorialMissionProgress> out;
    for (const auto& [mission, fulfilled] : *states)
      out.push_back({dynamic_cast<const MissionItem*>(MissionItemDatabase::instance()->GetItemByID(mission)), fulfilled});
    return out;
  }
  // A null stage counts as unavailable; otherwise the stage's id must be listed in stages.
  bool IsStageAvailable(const BaseStage* stage) override {
    return stage && std::find(stages.begin(), stages.end(), stage->id) != stages.end();
  }
  int PlayerLevel() override { return level; }
  int AllowedHelmetCount() override { return 1; }
  // Progress is swallowed, so the mission states stay exactly as the case set them.
  void TryProgressMission(const std::string&) override {}
  void SubmitMissionProgressionsToMasterServer() override {}
};

engine::GameObject* Find(const char* path) { return engine::GameObject::Find(path); }

TEST(HubTutorialGuides, ObjectsFollowTheTutorialThatRunsAndTheEndOfTheChain) {
  constexpr std::uint32_t kPvEMission = 7, kPvEStage = 2;
  struct Case {
    const char* what;
    std::optional<std::vector<std::pair<std::uint32_t, bool>>> states;
    std::vector<std::uint32_t> stages;
    int level;
    // Expected active state of the first object of the tutorial component and of the first object
    // of the toggle, in that order.
    bool pveSigns, afterChain;
  };
  // The first two cases share an empty mission list: with no stage at level 5 the chain counts as
  // done, but with stage 2 available at level 1 it does not. The last two differ only in the
  // fulfilled flag, which turns the signs off without ending the chain.
  const std::vector<Case> cases = {
      {"the chain is done", std::vector<std::pair<std::uint32_t, bool>>{}, {}, 5, false, true},
      {"a stage open below its level", std::vector<std::pair<std::uint32_t, bool>>{}, {kPvEStage}, 1, false, false},
      {"the cooperative tutorial accepted", std::vector<std::pair<std::uint32_t, bool>>{{kPvEMission, false}},
       {kPvEStage}, 2, true, false},
      {"the cooperative tutorial accepted and fulfilled", std::vector<std::pair<std::uint32_t, bool>>{{kPvEMission, true}},
       {kPvEStage}, 2, false, false},
  };
  // A new client world for each case keeps one case's objects from being found by the next.
  for (const Case& c : cases) {
    ClientWorld client;
    auto services = std::make_shared<ScriptedTutorialServices>();
    services->states = c.states;
    services->stages = c.stages;
    services->level = c.level;
    client.Do([&] {
      // Set before the prefab is instantiated and with no frame between, so the manager never runs
      // a frame without the scripted state.
      SafezoneTutorialManager::SetServices(services);
      ASSERT_TRUE(Instantiate("safezone/SafeZoneTutorialUI.prefab"));
    });
    client.Step(1.0 / 60);
    client.Do([&] { ASSERT_TRUE(Instantiate("ui/HubTutorialGuides.prefab")); });
    client.Step(1.0 / 60);  // the toggle checks once the first frame has ended
    client.Step(1.0 / 60);
    client.Do([&] {
      auto* component = engine::GameObject::FindObjectOfType<SafezoneTutorialComponent>();
      auto* toggle = engine::GameObject::FindObjectOfType<SafezoneTutorialToggleObject>();
      // Guards the dereferences below. A failure returns from the lambda alone, so the remaining
      // cases still run.
      ASSERT_TRUE(component && toggle && component->childToEnable[0] && toggle->toggleObject[0]);
      EXPECT_EQ(component->childToEnable[0]->activeSelf(), c.pveSigns) << c.what;
      EXPECT_EQ(toggle->toggleObject[0]->activeSelf(), c.afterChain) << c.what;
    });
  }
}

TEST(HubTutorialGuides, TheArrowTracksTheNearestSpotOfItsDestination) {
  ClientWorld client;
  SafezoneTutorialIndicator* indicator = nullptr;
  client.Do([&] {
    ASSERT_TRUE(Instantiate("ui/HubTutorialGuides.prefab"));
    indicator = SafezoneTutorialIndicator::instance();
    ASSERT_TRUE(indicator);
  });
  // Compares transforms by identity, so two spots at the same place would still be told apart.
  const auto tracked = [&] { return client.Get([&] { return indicator->checkPointLocation.Get(); }); };
  const auto spot = [&](const char* name) {
    return client.Get([&] { return Find((std::string("HubTutorialGuides/") + name).c_str())->transform(); });
  };
  client.Do([&] {
    indicator->ShowIndicator(SafeZoneTargetId::Mission);
    EXPECT_TRUE(indicator->WaitingToTrigger());
  });
  EXPECT_EQ(tracked(), spot("MissionBoardSpot")) << "no avatar yet: the main spot";
  // The arrow keeps both its spot and its showing state when the requested destination has no
  // entry.
  client.Do([&] { indicator->ShowIndicator(SafeZoneTargetId::Clan); });
  EXPECT_EQ(tracked(), spot("MissionBoardSpot")) << "a destination the hub lacks changes nothing";
  EXPECT_TRUE(client.Get([&] { return indicator->isShowingIndicator; }));

  // The local avatar: at equal distances the main spot, then the earlier alternative wins.
  client.Do([&] {
    engine::GameObject* go = engine::GameObject::Create("Mine");
    go->AddComponent<SafeZonePlayerController>();
  });
  client.Step(1.0 / 60);
  ASSERT_TRUE(client.Get([] { return SafeZonePlayerController::mine() != nullptr; }));
  // The step after the move is needed: the nearest spot is chosen anew as frames run, so reading
  // it straight after the move could give the previous choice.
  const auto placeAvatar = [&](engine::Vector3 at) {
    client.Do([&] { SafeZonePlayerController::mine()->transform()->SetPosition(at); });
    client.Step(1.0 / 60);
  };
  // The distances noted further down put the left spot at (-4, 0, 4), 1 away from this point and
  // nearer than the main spot.
  placeAvatar({-5, 0, 4});
  EXPECT_EQ(tracked(), spot("MissionBoardSpotLeft"));
  placeAvatar({-2, 0, 0});  // main spot 4 away, the alternatives farther
  EXPECT_EQ(tracked(), spot("MissionBoardSpot"));
  placeAvatar({-3, 0, 4});  // main and left both 1 away
  EXPECT_EQ(tracked(), spot("MissionBoardSpot"));
  placeAvatar({-2, 0, 10});  // the two alternatives at equal distance, the main one nearer
  EXPECT_EQ(tracked(), spot("MissionBoardSpot"));
  // Moves the arrow off the mission spots, so the check after it can tell "unchanged" from a
  // mission spot being picked.
  client.Do([&] { indicator->ShowIndicator(SafeZoneTargetId::PVP); });
  placeAvatar({-2, 0, 10});
  EXPECT_EQ(tracked(), spot("PvPEntranceSpot"));
  client.Do([&] {
    // Entry 0 has to be the Mission destination for this to test anything.
    indicator->safezoneTargets[0].target = nullptr;  // a destination without its main spot
    indicator->ShowIndicator(SafeZoneTargetId::Mission);
  });
  placeAvatar({-2, 0, 10});
  EXPECT_EQ(tracked(), spot("PvPEntranceSpot")) << "a destination without its main spot changes nothing";
  client.Do([&] {
    // Goes past the destination table through SetTarget. Here a missing main spot is accepted and
    // the alternatives compete; the right one is listed first, so it wins the tie.
    SafeZoneTarget onlyAlternatives;
    onlyAlternatives.alternativeTargets = {spot("MissionBoardSpotRight"), spot("MissionBoardSpotLeft")};
    indicator->SetTarget(onlyAlternatives);
  });
  placeAvatar({-2, 0, 4});  // both alternatives 2 away: the earlier one
  EXPECT_EQ(tracked(), spot("MissionBoardSpotRight"));
  client.Do([&] {
    indicator->DisableIndicator();
    EXPECT_FALSE(indicator->WaitingToTrigger());
  });
}

TEST(HubTutorialGuides, TheSlidesMarkTheFirstInstallOnceAndCloseWithTheirButton) {
  ClientWorld client;
  int finished = 0;
  client.Do([&] {
    // The first load must find no key, or the write checked below would not take place.
    ASSERT_FALSE(engine::PlayerPrefs::HasKey("FirstInstall"));
    ASSERT_TRUE(Instantiate("ui/HubTutorialGuides.prefab"));
  });
  client.Step(1.0 / 60);
  client.Do([&] {
    EXPECT_EQ(engine::PlayerPrefs::GetInt("FirstInstall", 0), 1);
    // A value other than 1 makes a second write visible: writing 1 over 1 could not be detected.
    engine::PlayerPrefs::SetInt("FirstInstall", 7);  // whatever it holds is never written again
    auto* detector = SafezoneTutorialDisplayDetector::instance();
    ASSERT_TRUE(detector);
    detector->onTutorialFinished.Subscribe([&] { ++finished; });
    ASSERT_TRUE(detector->closeButton->Click());
    // Holds within the click itself, before another frame is stepped.
    EXPECT_FALSE(Find("HubTutorialGuides/InstructionSlides"));
    EXPECT_EQ(finished, 1);
    // The first set of guides is destroyed and given a frame to go before the prefab is loaded
    // again, so the second load runs its start-up on its own.
    engine::Object::Destroy(detector->gameObject());
  });
  client.Step(1.0 / 60);
  client.Do([&] { ASSERT_TRUE(Instantiate("ui/HubTutorialGuides.prefab")); });
  client.Step(1.0 / 60);
  client.Do([&] { EXPECT_EQ(engine::PlayerPrefs::GetInt("FirstInstall", 0), 7); });
}

}  // namespace
}  // namespace Korvane::UI

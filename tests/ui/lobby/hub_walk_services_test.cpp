// The hub's walk and cooperative services as the client installs them, over the cooperative
// screens of data/ui/PveLobby.prefab for a signed-in player: the cooperative area's warning
// opens the stage screen, and a walk to a hub place closes the open menus and tells the hub's
// dialogue to stop.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/ui/flowchart.h"
#include "pve_test_support.h"
#include "safezone/area_warning.h"
#include "safezone/auto_navigation.h"
#include "ui/lobby/cooperative_hub_services.h"
#include "ui/lobby/hub_walk_services.h"
#include "ui/lobby/pve_stage_screen.h"

namespace hubwalkservicestest {
namespace {

using Korvane::UI::PvEUI;

class HubWalkServices : public pvetest::PveRoad {};

TEST_F(HubWalkServices, TheAreaWarningOpensTheStageScreenAndAWalkClosesIt) {
  Korvane::Testing::ClientWorld& ann = SignedIn("Ann");
  ShowScreens(ann, {10, 12});
  ann.Do([] {
    ASSERT_FALSE(PvEUI::instance()->IsOpen());
    Korvane::UI::InstallHubWalkServices();
    auto* warning = engine::GameObject::Create("Warning")->AddComponent<Korvane::WarningAreaNotice>();
    warning->Interact();
  });
  ASSERT_TRUE(PumpFor(ann, [] { return PvEUI::instance()->IsOpen(); }));

  std::vector<std::string> heard;
  ann.Do([&heard] {
    auto* dialogue = engine::GameObject::Create("Dialogue")->AddComponent<engine::Flowchart>();
    dialogue->onMessage.Subscribe([&heard](const std::string& message) { heard.push_back(message); });
    auto* places = engine::GameObject::Create("Places")->AddComponent<Korvane::SafezoneAutoNavigation>();
    Korvane::SafeZoneTarget raid;
    raid.id = Korvane::SafeZoneTargetId::PVE_RAID;
    raid.target = engine::Ref<engine::Transform>(engine::GameObject::Create("RaidEntrance")->transform());
    places->safezoneTargets.push_back(raid);
    Korvane::UI::CooperativeHubServices::GotoTarget(Korvane::SafeZoneTargetId::PVE_RAID, nullptr);
  });
  EXPECT_TRUE(PumpFor(ann, [] { return !PvEUI::instance()->IsOpen(); })) << "the walk closed the hub's menus";
  EXPECT_EQ(heard, std::vector<std::string>{"StopAllDialog"});
}

}  // namespace
}  // namespace hubwalkservicestest

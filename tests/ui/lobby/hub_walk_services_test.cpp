// The hub's walk and cooperative services as the client installs them, over the cooperative
// screens of data/ui/PveLobby.prefab for a signed-in player: the cooperative area's warning
// opens the stage screen, and a walk to a hub place closes the open menus.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/game_object.h"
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

  ann.Do([] {
    auto* places = engine::GameObject::Create("Places")->AddComponent<Korvane::SafezoneAutoNavigation>();
    Korvane::SafeZoneTarget raid;
    raid.id = Korvane::SafeZoneTargetId::PVE_RAID;
    raid.target = engine::Ref<engine::Transform>(engine::GameObject::Create("RaidEntrance")->transform());
    places->safezoneTargets.push_back(raid);
    Korvane::UI::CooperativeHubServices::GotoTarget(Korvane::SafeZoneTargetId::PVE_RAID, nullptr);
  });
  EXPECT_TRUE(PumpFor(ann, [] { return !PvEUI::instance()->IsOpen(); })) << "the walk closed the hub's menus";
}

}  // namespace
}  // namespace hubwalkservicestest

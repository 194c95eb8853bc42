/*
 * Connects the hub's objects to the menu shell, the cooperative screen, the tutorial indicator and
 * auto navigation by filling service tables with callbacks. No callback keeps a screen: it looks
 * one up when called, so installing may come before the screens exist and a remade screen is
 * picked up. A missing screen makes an action do nothing and isPVEOpen answer false.
 */
#include "ui/lobby/hub_walk_services.h"

#include "client/session/network_event_listener.h"
#include "engine/ui/flowchart.h"
#include "safezone/area_warning.h"
#include "safezone/auto_navigation.h"
#include "safezone/safezone_tutorial_indicator.h"
#include "ui/lobby/cooperative_hub_services.h"
#include "ui/lobby/pve_stage_screen.h"
#include "ui/menus/main_menu_panel_manager.h"

namespace Korvane::UI {

void InstallHubWalkServices() {
  HubNavigationServices& walks = HubNavigationServices::Current();
  walks.closeHubMenus = [] {
    if (MainMenuPanelManager* menus = MainMenuPanelManager::instance()) menus->CloseOthersAndOpenPanel({});
  };
  walks.sendDialogueMessage = [](const std::string& message) { engine::Flowchart::BroadcastFlowchartMessage(message); };
  walks.hideTutorialIndicator = [] {
    if (SafezoneTutorialIndicator* indicator = SafezoneTutorialIndicator::instance()) indicator->DisableIndicator();
  };
  HubCooperativeServices& cooperative = HubCooperativeServices::Current();
  cooperative.openPVEPanel = [](HubCooperativeMap map) {
    PvEUI* screen = PvEUI::instance();
    MainMenuPanelManager* menus = MainMenuPanelManager::instance();
    // Both are needed: with the screen alone its map would change while no panel opened.
    if (!screen || !menus) return;
    // A raid map without a running raid is refused; the screen then shows the map it had.
    screen->OpenMap(map == HubCooperativeMap::RaidBoss ? PvEMapType::RaidBoss : PvEMapType::Normal);
    menus->CloseOthersAndOpenPanel({screen});
  };
  cooperative.isPVEOpen = [] {
    const PvEUI* screen = PvEUI::instance();
    return screen && screen->IsOpen();
  };
  // InTeam is the plain member's status; a leader has TeamLeader, so comparing with InTeam leaves
  // leaders out.
  cooperative.isTeamMemberNotLeader = [] { return NetworkEventListener::teamStatus() == TeamStatus::InTeam; };
  CooperativeHubServices::Get().gotoTarget = [](SafeZoneTargetId target, std::function<void()> onCancelled) {
    if (SafezoneAutoNavigation* places = SafezoneAutoNavigation::instance())
      places->Goto(target, std::move(onCancelled), false);
  };
}

}  // namespace Korvane::UI

/*
 * Opens the rewarded-video panel on use, checking for the local avatar first and then for the
 * panel manager.
 */
#include "ui/market/tv_ads.h"

#include "safezone/safezone_player_motor.h"
#include "ui/menus/main_menu_panel_manager.h"

namespace Korvane::UI {

void TVAds::Interact() {
  if (!SafeZonePlayerMotor::playerInstance()) return;
  if (MainMenuPanelManager* menus = MainMenuPanelManager::instance()) menus->OpenAdRewardUI();
}

}  // namespace Korvane::UI

KORVANE_DEFINE_TYPE(Korvane::UI::TVAds)

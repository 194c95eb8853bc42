#pragma once
// Where the phone's hub menus come from. The hub scene is the hub server's scene too, and a
// hub server has no screen and no interface bundle, so the scene names no menu. On the phone,
// each scene that the content's hub mode plays gets the hub's menu templates of the interface
// bundle "ui" made in it (kTemplates, in that order: the menu shell first, whose panel manager
// is the one that registers and takes the names of every later template's panels; last the
// phone's player camera and input receiver, which the avatar reads); then the hub's map (the
// scene's map document, see MakeSceneMap) and the minimap ("Minimap"), which follows the
// avatar. They go when that scene unloads. Each loading screen between scenes gets the
// backgrounds template (kLoadingBackgrounds).
//
//   Korvane::UI::HubMenuLoading::Install();   // once per world at start-up, on a phone only
//
// Installing also tells the session whether the hub's menus are up (a team invitation that
// arrives without them is declined) and fills the market's services of the world. A template
// the loaded bundles do not hold is an error line naming it; the hub then opens without it.
// Main thread.

#include <array>

#include "engine/core/scene.h"

namespace Korvane::UI {

struct HubMenuLoading {
  static constexpr const char* kBundle = "ui";
  static constexpr const char* kLoadingBackgrounds = "LoadingBackgrounds";
  static constexpr std::array<const char*, 37> kTemplates = {
      "HubMenu",           "ShoppingPanel",   "PvpLobby",          "PveLobby",         "SafeZoneChat",
      "SafeZoneGameChatWindow", "SafeZoneClanPanel", "MarketItemPage", "MarketEventPage", "MarketCurrencyPage",
      "MarketBundlePage",  "MarketDialogs",   "AdRewardPanel",     "EquipmentSelector", "UpgradePanel",
      "MissionBoard",      "DailyRewards",    "BattlePass",        "RankRewards",      "EmotionActionsMenu",
      "FriendPanel", "TeamPanel", "TeamReadiness", "MailBox", "CustomRoomLobby", "AccountPanels", "HubStatus", "EmotesPanel", "AndroidUtils", "WatchAdsPopup", "SettingsPanel",
      "NotificationPanel", "RankRecord", "Standings",
      // The dialogs and the back key's detector: the main menu's went with its scene.
      "Dialogs", "Reminders", "PlayerControls"};

  // A second call in the same world changes nothing.
  static void Install();
  static void Uninstall();
  // Whether the hub mode of the installed game settings plays this scene.
  static bool IsHubScene(const engine::Scene& scene);
  // Whether the hub's menus are up in this world.
  static bool MenusPresent();
};


}  // namespace Korvane::UI

#pragma once
// The hub's menu shell.
//
// MainMenuPanelManager: the one per-scene owner of the hub panels, each known by a named
// reference set in the scene. It keeps the panels that count as open (currentPanels, no
// history) and plays their slides through the UI motion manager: every main-menu button goes
// through CloseOthersAndOpenPanel, which closes what is open in one group and opens the given
// panels that were not open in a second, so a button toggles its panel and opening one closes
// the others. The back key (a panel back action while the manager is shown) closes the open
// panels in one group, does nothing while the piano is among them, and with nothing open asks
// whether to leave the game. onMenuOpened tells whether the menu was closed (false) or a
// panel opened (true); OnOpenClosePanelAction, which belongs to the world, hears every panel
// switching on or off.
//
// The hub is made of several templates, each naming its own panels in a manager of its own
// (the menu shell, the lobbies, the chat window, the equipment screen). Only the first to wake
// registers; every later one hands the panels it names to it before it goes, so that the one
// manager names every panel of the hub (a later name of a panel takes the place of an earlier
// one, so a template's real panel replaces the shell's stand-in).
//
// MainMenuMotionController: the main menu's slide-out bar; its object stays on and only
// slides, open so far that its first button still shows. Its buttons open their panels
// through the manager; EnableButton is the hub tutorial's lock on them.
//
// SafeZoneButtonPanelManager: the hub's button bar, hidden while a panel is switched on.
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "client/session/matching_room_info.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"
#include "foundation/singleton.h"
#include "ui/menus/safe_zone_ui_panel.h"

namespace Korvane::UI {

class MainMenuMotionController;

// The hub panels the manager names, in the scene's field names.
#define KORVANE_MAIN_MENU_PANELS(X)                                                                               \
  X(newsPanel) X(mailBoxPanel) X(equipmentUIPanel) X(mainTeamUIPanel) X(teamInvitePanel) X(profileUIPanel)        \
  X(emotesPanel) X(settingPanal) X(friendUIPanel) X(safeZoneClanPanel) X(safeZoneGameChatPanel) X(pianoUIPanel)   \
  X(shoppingPanel) X(depositPanel) X(rankingPanel) X(upgradeUIPanel) X(missionPanel) X(pvpPanel) X(pvePanel)       \
  X(pveRoomPanel) X(pveMemberPanel) X(restPanel) X(battlePassPanel) X(battlePassMissionPanel) X(rankUIPanel)       \
  X(rankRewardPanel) X(rankRecordPanel) X(rankHistoryPanel) X(redeemPanel) X(standingUI) X(adRewardUI)             \
  X(watchAdsPopup) X(notificationUI) X(battlePassNewsPanel) X(dailyRewardsPanel)

class MainMenuPanelManager : public Korvane::Singleton<MainMenuPanelManager> {
  KORVANE_DECLARE_TYPE(MainMenuPanelManager, engine::Behaviour, "Korvane.UI.MainMenuPanelManager")

 public:
  using Panels = std::vector<SafeZoneUIPanel*>;

#define KORVANE_PANEL_FIELD(name) engine::Ref<SafeZoneUIPanel> name;
  KORVANE_MAIN_MENU_PANELS(KORVANE_PANEL_FIELD)
#undef KORVANE_PANEL_FIELD
  engine::Ref<engine::GameObject> teamInviteNotice;
  engine::Ref<MainMenuMotionController> mainMenuButton;
  engine::Ref<engine::Button> adsButton;
  // The hub's rest button: toggles the rest panel.
  engine::Ref<engine::Button> restButton;
  engine::Event<bool> onMenuOpened;

  // Raised with true when any panel switches on, false when one switches off.
  static engine::Event<bool>& OnOpenClosePanelAction();

  const std::vector<engine::Ref<SafeZoneUIPanel>>& currentPanels() const { return currentPanels_; }
  bool hasPanelActive() const { return !currentPanels_.empty(); }
  bool isOpenTargetPanel(const SafeZoneUIPanel* panel) const;

  void CloseOthersAndOpenPanel(const Panels& panels);
  void OpenPanel(const Panels& panels);
  void ClosePanel(const Panels& panels);
  void ShowPanel(const Panels& panels);
  void TogglePanel(SafeZoneUIPanel* panel);
  // The back key's action.
  void CloseCurrentPanel();
  void OpenClosePanelReposene(bool panelActive);
  void OpenTeamInviteNotice();
  // Shows the notice and sets it up for the invitation of `inviter`.
  void OpenTeamInviteNotice(const PlayerTeamMemberInfo& inviter);
  void CloseTeamInviteNotice();

  void OpenMailBoxPanel() { Open(mailBoxPanel); }
  void CloseMailBoxPanel() { Close(mailBoxPanel); }
  void OpenNewsUIPanel() { Open(newsPanel); }
  void OpenTeamUIPanel() { Open(mainTeamUIPanel); }
  void OpenProfileUIPanel() { Open(profileUIPanel); }
  void OpenSettingPanal() { Open(settingPanal); }
  void OpenFriendPanel() { Open(friendUIPanel); }
  void OpenGameChatPanel() { Open(safeZoneGameChatPanel); }
  void OpenSafeZoneClanPanel() { Open(safeZoneClanPanel); }
  void OpenEmotesUIPanel() { Open(emotesPanel); }
  void OpenEquipmentPanel() { Open(equipmentUIPanel); }
  void OpenPianoUIPanel() { Open(pianoUIPanel); }
  void ClosePianoUIPanel() { Close(pianoUIPanel); }
  void OpenDepositUIPanel() { Open(depositPanel); }
  void OpenShoppingUIPanel() { Open(shoppingPanel); }
  void OpenRankingPanel() { Open(rankingPanel); }
  void OpenUpgradeUIPanel() { Open(upgradeUIPanel); }
  void OpenMissionPanelUIPanel() { Open(missionPanel); }
  void OpenPVPPanel() { Open(pvpPanel); }
  void ClosePVEPanel() { Close(pvePanel); }
  void OpenAdRewardUI() { Open(adRewardUI); }
  void CloseAdRewardUI() { Close(adRewardUI); }
  void OpenWatchAdsPopup() { Open(watchAdsPopup); }
  void CloseWatchAdsPopup() { Close(watchAdsPopup); }
  void OpenBattlePassUI() { Open(battlePassPanel); }
  void OpenRedeemPanel() { Open(redeemPanel); }
  void OpenBattlePassMissionUI() { Open(battlePassMissionPanel); }
  void OpenBattlePassNewsUI() { Open(battlePassNewsPanel); }
  void OpenRankRewardUI() { Open(rankRewardPanel); }
  void OpenRankUI() { Open(rankUIPanel); }
  void OpenRankingRecordUI() { Open(rankRecordPanel); }
  void OpenRankHistoryUI() { Open(rankHistoryPanel); }
  void OpenStandingUI() { Open(standingUI); }
  void OpenNotificationUI() { Open(notificationUI); }
  void OpenDailyrewardUI() { Open(dailyRewardsPanel); }
  void ToggleTeamInvitePanel() { TogglePanel(teamInvitePanel.Get()); }
  void CloseTeamInvitePanel() { Close(teamInvitePanel); }
  // Closes every panel, then opens or closes the rest panel.
  void ToggleRestPanel();
  // While the rest panel shows: its mask returns as panels close (true), steps aside as one opens.
  void CheckRestPanel(bool isClosing);

  static void DeclareFields(engine::Fields<MainMenuPanelManager>& f) {
#define KORVANE_PANEL_DECLARE(name) f.Field(#name, &MainMenuPanelManager::name);
    KORVANE_MAIN_MENU_PANELS(KORVANE_PANEL_DECLARE)
#undef KORVANE_PANEL_DECLARE
    f.Field("teamInviteNotice", &MainMenuPanelManager::teamInviteNotice)
        .Field("mainMenuButton", &MainMenuPanelManager::mainMenuButton)
        .Field("adsButton", &MainMenuPanelManager::adsButton)
        .Field("restButton", &MainMenuPanelManager::restButton);
  }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void Open(const engine::Ref<SafeZoneUIPanel>& panel) { CloseOthersAndOpenPanel(One(panel)); }
  void Close(const engine::Ref<SafeZoneUIPanel>& panel) { ClosePanel(One(panel)); }
  static Panels One(const engine::Ref<SafeZoneUIPanel>& panel);
  // A later manager's names, taken before it goes.
  void TakeNamesOf(const MainMenuPanelManager& later);
  bool IsCurrent(const SafeZoneUIPanel* panel) const;
  void RemoveCurrent(const SafeZoneUIPanel* panel);

  std::vector<engine::Ref<SafeZoneUIPanel>> currentPanels_;
  bool backActionRegistered_ = false;
};

enum class MainMenuButtonType : int32_t {
  Market = 0,
  Profile = 1,
  Rank = 2,
  Equpment = 3,
  News = 4,
  Team = 5,
  Emoji = 6,
  Friend = 7,
  BattlePass = 8,
  Setting = 9,
};

struct MainMenuButton {
  engine::Ref<engine::Button> button;
  MainMenuButtonType type = MainMenuButtonType::Market;
  static void DeclareFields(engine::Fields<MainMenuButton>& f) {
    f.Field("button", &MainMenuButton::button).Field("type", &MainMenuButton::type);
  }
};

class MainMenuMotionController : public SafeZoneUIPanel {
  KORVANE_DECLARE_TYPE(MainMenuMotionController, SafeZoneUIPanel, "Korvane.UI.MainMenuMotionController")

 public:
  engine::Ref<engine::RectTransform> contentRect;
  engine::Ref<engine::Button> contentBtn;
  std::vector<MainMenuButton> buttons;

  PanelMode panelMode() const { return panelMode_; }
  // The base position plus the width of the bar's first button.
  float openMainMenuPosX() override;
  // The bar only slides: its object stays as it is.
  void OpenPanel() override {}
  void ClosePanel() override {}
  void OnClickMotion();
  void CloseMainMenuNavigation();
  void ButtonListener();
  // Profile and settings stay usable, and `type` too; the others only without disableOther.
  // The news button keeps its state.
  void EnableButton(MainMenuButtonType type, bool disableOther);

  static void DeclareFields(engine::Fields<MainMenuMotionController>& f) {
    f.Field("contentRect", &MainMenuMotionController::contentRect)
        .Field("contentBtn", &MainMenuMotionController::contentBtn)
        .Field("buttons", &MainMenuMotionController::buttons);
  }

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  PanelMode panelMode_ = PanelMode::CloseMode;
  std::vector<std::pair<engine::Ref<engine::Button>, engine::EventToken>> bound_;
};

}  // namespace Korvane::UI

class SafeZoneButtonPanelManager : public Korvane::Singleton<SafeZoneButtonPanelManager> {
  KORVANE_DECLARE_TYPE(SafeZoneButtonPanelManager, engine::Behaviour, "SafeZoneButtonPanelManager")

 public:
  engine::Ref<engine::GameObject> activeObject;

  void SetOpenClosePanelAction(bool panelActive);
  void DisplaySafeZoneButtonPanel(bool active);

  static void DeclareFields(engine::Fields<SafeZoneButtonPanelManager>& f) {
    f.Field("activeObject", &SafeZoneButtonPanelManager::activeObject);
  }

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

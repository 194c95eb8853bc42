#pragma once
// The hub's player-against-player menu.
//
// PVPDirectlyGameModeUI: the mode screen inside the PvP panel. Each showing lists one card per
// configured "PVP" mode (the game settings' enabled modes), then the announced ones, checks
// whether ranked play is open, goes back to the lobby tab and writes the season line and the
// ticket count. Choosing a card starts the matching of that mode's index in the settings'
// array (all map types), alone, or for a team leader once the readiness query found everybody
// ready; a plain member sends nothing. isMatching follows what the screen asked for, not the
// session: true once a start went out (or a member chose), false when the session refused it,
// when the screen shows again or when the master connection drops.
//
// PVPDirectlyGameModeComponent: one mode card. PVPPanel: the hub panel that holds the screen,
// with its loading notice. Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "client/session/client_event_listener.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"
#include "ui/menus/safe_zone_ui_panel.h"
#include "ui/toolkit/common_messages.h"
#include "ui/toolkit/item_strip.h"
#include "ui/toolkit/scroll_list_bases.h"

namespace Korvane::UI {

enum class PVPTab : int32_t { Lobby = 0, Casual = 1, Ranked = 2, Custom = 3 };

struct PVPTabElement {
  PVPTab tab = PVPTab::Lobby;
  std::vector<engine::Ref<engine::GameObject>> toggleObject;
  static void DeclareFields(engine::Fields<PVPTabElement>& f) {
    f.Field("tab", &PVPTabElement::tab).Field("toggleObject", &PVPTabElement::toggleObject);
  }
};

struct PVPGameModeUIElement {
  std::string modeName;
  std::string sprite;
  bool isLocked = false;
  static void DeclareFields(engine::Fields<PVPGameModeUIElement>& f) {
    f.Field("modeName", &PVPGameModeUIElement::modeName)
        .Field("sprite", &PVPGameModeUIElement::sprite)
        .Field("isLocked", &PVPGameModeUIElement::isLocked);
  }
};

class PVPDirectlyGameModeComponent : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(PVPDirectlyGameModeComponent, engine::Behaviour, "Korvane.UI.PVPDirectlyGameModeComponent")

 public:
  engine::Ref<engine::Image> gameModeImage;
  engine::Ref<engine::Text> modeText;
  engine::Ref<engine::Button> modeBtn;
  engine::Ref<engine::GameObject> lockedBg;

  const std::string& modeName() const { return modeName_; }
  void Setup(const std::string& sprite, const std::string& modeName, bool isLocked,
             std::function<void(const std::string&)> callback);
  engine::Button* GetButton() const { return modeBtn.Get(); }
  ::ScrollItemScale* scrollItemScale();

  static void DeclareFields(engine::Fields<PVPDirectlyGameModeComponent>& f) {
    f.Field("gameModeImage", &PVPDirectlyGameModeComponent::gameModeImage)
        .Field("modeText", &PVPDirectlyGameModeComponent::modeText)
        .Field("modeBtn", &PVPDirectlyGameModeComponent::modeBtn)
        .Field("lockedBg", &PVPDirectlyGameModeComponent::lockedBg);
  }

 protected:
  void OnDestroy() override;

 private:
  void Clicked();
  std::string modeName_;
  std::function<void(const std::string&)> donecallback_;
  engine::Ref<::ScrollItemScale> scrollItemScale_;
  bool lookedUp_ = false;
  bool bound_ = false;
};

class PVPDirectlyGameModeUI : public ScrollRectBase, public IClientEventListener {
  KORVANE_DECLARE_TYPE(PVPDirectlyGameModeUI, ScrollRectBase, "Korvane.UI.PVPDirectlyGameModeUI")

 public:
  std::vector<PVPGameModeUIElement> futureGameModeList;
  engine::Ref<engine::Button> casualGameType, customGameType, rankedGameType, backToLobbyButton, standingButton,
      rankButton, battlePassButton, rankRewardButton;
  // The custom tab's two ways on: making a room and the room browser.
  engine::Ref<engine::Button> createRoomButton, joinRoomButton;
  engine::Ref<engine::Text> titleText, subTitleText, rankStartTimeText, rankRemainingTimeText, rankBattleCost,
      ownedTicketCount, roundText;
  engine::Ref<engine::GameObject> rankLocked, rankUnlocked, rankAvailableTime, createRoomPanel, joinRoomPanel;
  std::vector<PVPTabElement> tabs;
  engine::Ref<engine::GameObject> midPoint;

  // The last screen made in this world.
  static PVPDirectlyGameModeUI* instance();

  const std::vector<PVPGameModeUIElement>& gameModeUIElementList() const { return gameModeUIElementList_; }
  int32_t gameModeIndex() const { return gameModeIndex_; }
  bool isRanked() const { return isRanked_; }
  bool isMatching() const { return isMatching_; }
  bool queryingForReadiness() const { return queryingForReadiness_; }

  void StartPVP(bool isRanked);
  void SwitchTab(PVPTab tab);
  void SwitchToCasual();
  void SetModeIndex(const std::string& modeName);
  void OpenCreateRoomPanel();
  void OpenJoinRoomPanel();
  void UpdateTicket();
  void SetupCallback(engine::GameObject* itemObj, int32_t index) override;

  void OnDisconnected() override;
  void OnRefreshTeamReadinessState(const std::vector<PlayerTeamReadinessInfo>* readinessInfos,
                                   RefreshTeamReadinessQueryStatus status) override;
  void OnRefreshTeamInfo(TeamStatus status, std::uint64_t teamId, const std::vector<PlayerTeamMemberInfo>& teamMembers,
                         const std::vector<PlayerTeamMemberInfo>& pendingTeamMembers) override;

  static void DeclareFields(engine::Fields<PVPDirectlyGameModeUI>& f) {
    f.Field("futureGameModeList", &PVPDirectlyGameModeUI::futureGameModeList)
        .Field("casualGameType", &PVPDirectlyGameModeUI::casualGameType)
        .Field("customGameType", &PVPDirectlyGameModeUI::customGameType)
        .Field("rankedGameType", &PVPDirectlyGameModeUI::rankedGameType)
        .Field("backToLobbyButton", &PVPDirectlyGameModeUI::backToLobbyButton)
        .Field("standingButton", &PVPDirectlyGameModeUI::standingButton)
        .Field("rankButton", &PVPDirectlyGameModeUI::rankButton)
        .Field("battlePassButton", &PVPDirectlyGameModeUI::battlePassButton)
        .Field("rankRewardButton", &PVPDirectlyGameModeUI::rankRewardButton)
        .Field("createRoomButton", &PVPDirectlyGameModeUI::createRoomButton)
        .Field("joinRoomButton", &PVPDirectlyGameModeUI::joinRoomButton)
        .Field("titleText", &PVPDirectlyGameModeUI::titleText)
        .Field("subTitleText", &PVPDirectlyGameModeUI::subTitleText)
        .Field("rankStartTimeText", &PVPDirectlyGameModeUI::rankStartTimeText)
        .Field("rankRemainingTimeText", &PVPDirectlyGameModeUI::rankRemainingTimeText)
        .Field("rankBattleCost", &PVPDirectlyGameModeUI::rankBattleCost)
        .Field("ownedTicketCount", &PVPDirectlyGameModeUI::ownedTicketCount)
        .Field("roundText", &PVPDirectlyGameModeUI::roundText)
        .Field("rankLocked", &PVPDirectlyGameModeUI::rankLocked)
        .Field("rankUnlocked", &PVPDirectlyGameModeUI::rankUnlocked)
        .Field("rankAvailableTime", &PVPDirectlyGameModeUI::rankAvailableTime)
        .Field("createRoomPanel", &PVPDirectlyGameModeUI::createRoomPanel)
        .Field("joinRoomPanel", &PVPDirectlyGameModeUI::joinRoomPanel)
        .Field("tabs", &PVPDirectlyGameModeUI::tabs)
        .Field("midPoint", &PVPDirectlyGameModeUI::midPoint);
  }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void CheckForRankedPvpAvailablity();
  void UpdateSeasonTime();
  void SendStart(bool isRanked, bool withTeam);
  void Bind(const engine::Ref<engine::Button>& button, std::function<void()> action);

  std::vector<PVPGameModeUIElement> gameModeUIElementList_;
  int32_t gameModeIndex_ = -1;
  bool isRanked_ = false;
  bool isMatching_ = false;
  bool queryingForReadiness_ = false;
  bool currencySubscribed_ = false;
  std::vector<std::pair<engine::Ref<engine::Button>, engine::EventToken>> bound_;
};

class PVPPanel : public SafeZoneUIPanel {
  KORVANE_DECLARE_TYPE(PVPPanel, SafeZoneUIPanel, "Korvane.UI.PVPPanel")

 public:
  std::string currentMessage;
  // The box with its running dots is the toolkit's loading message.
  engine::Ref<LoadingMessageUI> loadingNotice;

  void AddAbortListener(std::function<void()> callback);
  void SetLoadingStatus(const std::string& message, LoadingMenuMode mode);
  void SetLoadingMeassage(const std::string& message);
  void CloseLoadingMeassage(const std::string& message);

  static void DeclareFields(engine::Fields<PVPPanel>& f) {
    f.Field("currentMessage", &PVPPanel::currentMessage).Field("loadingNotice", &PVPPanel::loadingNotice);
  }
};

}  // namespace Korvane::UI

#pragma once
// The custom tab of the player-against-player menu.
//
// CreateRoomUI: mode (PvP modes only), map, player limit 2..10, a description of at most 50
// and a password of at most 10 UTF-16 units; confirming starts a "CustomPVP" matching.
// JoinRoomUI: the open custom rooms (5505), one CustomRoomComponent row each, read from the
// room's description record; a protected room asks its password before the join (5506).
// CustomPVPUI: the lobby strip that the "CustomPVP" matching pushes open: one seat per allowed
// player, by team, the team change (5515), the leader's start and leave. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "client/session/client_event_listener.h"
#include "client/session/matching_room_info.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"
#include "masterserver/net/serialization_extensions.h"
#include "playerdata/custom_room_record.h"
#include "playerdata/matching_packets.h"
#include "ui/toolkit/list_panel.h"
#include "ui/toolkit/tabs_and_selectors.h"

namespace Korvane::UI {

// Characters as the text field counts them: UTF-16 code units.
std::size_t Utf16Length(const std::string& utf8);

// The lobby panels' small steps, shared with the earlier lobby's panels.
namespace customrooms_detail {
void Show(const engine::Ref<engine::GameObject>& object, bool shown);
void Bind(std::vector<std::pair<engine::Ref<engine::Button>, engine::EventToken>>& bound,
          const engine::Ref<engine::Button>& button, std::function<void()> action);
void Unbind(std::vector<std::pair<engine::Ref<engine::Button>, engine::EventToken>>& bound);
}  // namespace customrooms_detail

class CreateRoomUI : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(CreateRoomUI, engine::Behaviour, "Korvane.UI.CreateRoomUI")

 public:
  static constexpr int32_t k_minPlayers = 2;
  static constexpr int32_t k_maxPlayers = 10;
  static constexpr std::size_t kDescriptionMax = 50;
  static constexpr std::size_t kPasswordMax = 10;

  engine::Ref<IndexedOptionSelector> mapSelector, gameModeSelecotr;
  engine::Ref<engine::InputField> descriptionInputField, passwordInputField;
  engine::Ref<engine::Slider> maxPlayersSlider;
  engine::Ref<engine::Text> maxPlayersDisplay;
  engine::Ref<engine::Button> okButton;

  const std::vector<int32_t>& gameModeIndexMap() const { return gameModeIndexMap_; }
  void CreateRoom();
  void RefreshMapSelector(int32_t gameModeSelectorIndex);
  bool validate(bool showPopup) const;
  int32_t GetMaxPlayers() const;

  static void DeclareFields(engine::Fields<CreateRoomUI>& f) {
    f.Field("mapSelector", &CreateRoomUI::mapSelector)
        .Field("gameModeSelecotr", &CreateRoomUI::gameModeSelecotr)
        .Field("descriptionInputField", &CreateRoomUI::descriptionInputField)
        .Field("passwordInputField", &CreateRoomUI::passwordInputField)
        .Field("maxPlayersSlider", &CreateRoomUI::maxPlayersSlider)
        .Field("maxPlayersDisplay", &CreateRoomUI::maxPlayersDisplay)
        .Field("okButton", &CreateRoomUI::okButton);
  }

 protected:
  void Awake() override;
  void OnEnable() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  std::vector<int32_t> gameModeIndexMap_;
  engine::EventToken modeToken_{};
  engine::EventToken okToken_{};
  bool subscribed_ = false;
};

struct CustomPVPRoomElement {
  SimpleMatchingRoomDataPacket packet;
  // Empty when the room's record cannot be read.
  std::optional<CustomPVPRoomInfo> roomInfo;
};

class CustomRoomComponent;

struct CustomPVPRoomElementInfo {
  engine::RectTransform* transform = nullptr;
  CustomPVPRoomElement element;
  CustomRoomComponent* component = nullptr;
};

class CustomRoomComponent : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(CustomRoomComponent, engine::Behaviour, "Korvane.UI.CustomRoomComponent")

 public:
  engine::Ref<engine::Text> gameModeText, leaderText, descriptionText, mapText, playersText, maxPlayersText;
  engine::Ref<engine::Image> lockImage, backgroundImage;
  engine::Ref<engine::Button> joinButton;
  std::vector<std::string> gameModeBackgroundSprites;

  void Setup(int32_t gameModeIndex, const std::string& leader, const std::string& description, int32_t mapIndex,
             int32_t players, int32_t maxPlayers, bool hasPassword, std::function<void()> joinAction);

  static void DeclareFields(engine::Fields<CustomRoomComponent>& f) {
    f.Field("gameModeText", &CustomRoomComponent::gameModeText)
        .Field("leaderText", &CustomRoomComponent::leaderText)
        .Field("descriptionText", &CustomRoomComponent::descriptionText)
        .Field("mapText", &CustomRoomComponent::mapText)
        .Field("playersText", &CustomRoomComponent::playersText)
        .Field("maxPlayersText", &CustomRoomComponent::maxPlayersText)
        .Field("lockImage", &CustomRoomComponent::lockImage)
        .Field("joinButton", &CustomRoomComponent::joinButton)
        .Field("backgroundImage", &CustomRoomComponent::backgroundImage)
        .Field("gameModeBackgroundSprites", &CustomRoomComponent::gameModeBackgroundSprites);
  }

 protected:
  void OnDestroy() override;

 private:
  void Unbind();
  engine::EventToken joinToken_{};
  bool bound_ = false;
};

class JoinRoomUI;

class CustomPVPRoomList : public ListPanel<CustomPVPRoomElement, CustomPVPRoomElementInfo> {
  KORVANE_DECLARE_TYPE(CustomPVPRoomList, engine::Behaviour, "Korvane.UI.CustomPVPRoomList")

 public:
  engine::Ref<JoinRoomUI> joinRoomUI;
  void Setup(JoinRoomUI* browser) { joinRoomUI = engine::Ref<JoinRoomUI>(browser); }

  static void DeclareFields(engine::Fields<CustomPVPRoomList>& f) {
    f.Field("content", &CustomPVPRoomList::content)
        .Field("scrollbar", &CustomPVPRoomList::scrollbar)
        .Field("spawnPool", &CustomPVPRoomList::spawnPool)
        .Field("elementPrefab", &CustomPVPRoomList::elementPrefab);
  }

 protected:
  CustomPVPRoomElementInfo OnAddListElement(const CustomPVPRoomElement& element, engine::GameObject* row) override;
};

class JoinRoomUI : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(JoinRoomUI, engine::Behaviour, "KorvaneUI.JoinRoomUI")

 public:
  engine::Ref<CustomPVPRoomList> roomList;
  engine::Ref<engine::GameObject> enterPasswordUI;
  engine::Ref<engine::InputField> passwordInputField;
  engine::Ref<engine::Button> enterPasswordButton, cancelPasswordButton, refreshButton;
  // Shown while the list holds no room.
  engine::Ref<engine::GameObject> noRoomsText;

  bool refreshing() const { return refreshing_; }
  void RefreshRoomList();
  void JoinRoom(const CustomPVPRoomElement& room);
  void EnterPassword();
  void CancelEnterPassword();

  static void DeclareFields(engine::Fields<JoinRoomUI>& f) {
    f.Field("roomList", &JoinRoomUI::roomList)
        .Field("enterPasswordUI", &JoinRoomUI::enterPasswordUI)
        .Field("passwordInputField", &JoinRoomUI::passwordInputField)
        .Field("enterPasswordButton", &JoinRoomUI::enterPasswordButton)
        .Field("cancelPasswordButton", &JoinRoomUI::cancelPasswordButton)
        .Field("refreshButton", &JoinRoomUI::refreshButton)
        .Field("noRoomsText", &JoinRoomUI::noRoomsText);
  }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void OnRooms(bool success, const std::vector<SimpleMatchingRoomDataPacket>* rooms);
  void OnJoined(bool success, const OptionalText& error);
  std::vector<std::pair<engine::Ref<engine::Button>, engine::EventToken>> bound_;
  bool refreshing_ = false;
  std::optional<CustomPVPRoomElement> matchingRoomToJoin_;
};

class CustomPVPMemberUI : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(CustomPVPMemberUI, engine::Behaviour, "Korvane.UI.CustomPVPMemberUI")

 public:
  engine::Ref<engine::GameObject> selfMark, ready, notReady, teamNeutral, teamA, teamB;
  engine::Ref<engine::Text> nameText, levelText;
  engine::Ref<engine::Image> rankImage;

  void Setup(bool isReady, const std::string& playerName, uint32_t level, uint8_t teamID, uint32_t ladderRank);
  void Reset();

  static void DeclareFields(engine::Fields<CustomPVPMemberUI>& f) {
    f.Field("selfMark", &CustomPVPMemberUI::selfMark)
        .Field("ready", &CustomPVPMemberUI::ready)
        .Field("notReady", &CustomPVPMemberUI::notReady)
        .Field("teamNeutral", &CustomPVPMemberUI::teamNeutral)
        .Field("teamA", &CustomPVPMemberUI::teamA)
        .Field("teamB", &CustomPVPMemberUI::teamB)
        .Field("nameText", &CustomPVPMemberUI::nameText)
        .Field("levelText", &CustomPVPMemberUI::levelText)
        .Field("rankImage", &CustomPVPMemberUI::rankImage);
  }
};

struct CustomPVPMemberElement {
  uint32_t level = 0;
  uint32_t ladderRank = 0;
  std::string nickname;
  uint8_t teamID = 0;
};

class CustomPVPUI : public engine::Behaviour, public IClientMatchingEventListener {
  KORVANE_DECLARE_TYPE(CustomPVPUI, engine::Behaviour, "Korvane.UI.CustomPVPUI")

 public:
  static constexpr const char* matchingType = "CustomPVP";

  engine::Ref<engine::GameObject> content;
  engine::Ref<engine::RectTransform> pivotTransform;
  float menuTopHeight = 50;
  float menuSlideSpeed = 1000;
  engine::Ref<engine::GameObject> showIcon, hideIcon, startingIcon;
  engine::Ref<engine::Text> gameModeText, membersCountText;
  engine::Ref<engine::Button> startButton, quitButton, changeTeamButton, toggleButton;
  std::vector<engine::Ref<CustomPVPMemberUI>> CustomPVPMemberUIs;

  bool isCurrentlyMatching() const { return isCurrentlyMatching_; }
  uint8_t myTeamID() const { return myTeamID_; }
  bool switchingTeam() const { return switchingTeam_; }
  bool show() const { return show_; }

  void OnStartMatching(const MatchingRoomInfo& info) override;
  void OnRefreshMatchingRoomData(const MatchingRoomInfo& info) override;
  void OnStopMatching(bool success) override;

  void ToggleShow();
  void ShowOrHide(bool show);
  void ChangeTeam();
  void SetPlayerTeam(uint8_t teamID);
  void StartGame();
  void LeaveMatching();
  static uint8_t GetTeamID(const MatchingRoomMember& member);

  static void DeclareFields(engine::Fields<CustomPVPUI>& f) {
    f.Field("content", &CustomPVPUI::content)
        .Field("pivotTransform", &CustomPVPUI::pivotTransform)
        .Field("menuTopHeight", &CustomPVPUI::menuTopHeight)
        .Field("menuSlideSpeed", &CustomPVPUI::menuSlideSpeed)
        .Field("showIcon", &CustomPVPUI::showIcon)
        .Field("hideIcon", &CustomPVPUI::hideIcon)
        .Field("startingIcon", &CustomPVPUI::startingIcon)
        .Field("gameModeText", &CustomPVPUI::gameModeText)
        .Field("membersCountText", &CustomPVPUI::membersCountText)
        .Field("startButton", &CustomPVPUI::startButton)
        .Field("quitButton", &CustomPVPUI::quitButton)
        .Field("changeTeamButton", &CustomPVPUI::changeTeamButton)
        .Field("toggleButton", &CustomPVPUI::toggleButton)
        .Field("CustomPVPMemberUIs", &CustomPVPUI::CustomPVPMemberUIs);
  }

 protected:
  void Awake() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  void RefreshMatchinRoomInfo(const MatchingRoomInfo& info);
  void RefreshCustomPVPUIs(const std::vector<CustomPVPMemberElement>& members);
  void RefreshButtons();
  void RefreshIcons();
  void SetInteractable(engine::Button* button, bool interactable, bool onlyLeader);
  bool IsTeamMode(std::size_t modeIndex);
  void OnStartAnswered(bool success, const OptionalText& error, StartGameResponse response);

  std::vector<std::pair<engine::Ref<engine::Button>, engine::EventToken>> bound_;
  Vessik::Networking::StringMap request_;
  MatchingRoomInfo roomInfo_;
  std::map<std::size_t, bool> teamModes_;
  bool isCurrentlyMatching_ = false;
  bool switchingTeam_ = false;
  bool show_ = false;
  bool registered_ = false;
  uint8_t myTeamID_ = 0;
};

}  // namespace Korvane::UI

/*
 * Declares the room widgets and the state each one keeps between callbacks; apart from small
 * getters and the field tables, the methods are declarations. On the list side, OnRoomRefreshed
 * takes the packets, data_ holds them as models, and Refresh brings rows_ in line with data_. The
 * two windows are SafeZoneUIPanels that also implement a session listener interface, so their
 * overrides are driven by the session as well as by buttons. Both keep registration flags and
 * button tokens for that reason.
 */
#pragma once
// The cooperative rooms of the hub.
//
// PvERoomUI: the room choice that opens over the stage screen: create a room (alone or, for
// a team leader, with the team once everybody is ready), quick-match, or open the join tab,
// where PvERoomListUI lists the open rooms of the chosen stage (RoomListItemModel rows drawn
// by RoomListItemViewHolder) and filters them by the leader's name.
//
// PvEMemberUI: the matching-room window of a cooperative room, from the master's 5507 to its
// 5509: the stage's name, one MemberItemComponent row per member, the room's status, start
// for the leader, quit, and the room's advert on the hub channel at most every 30 s.
// Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "client/playerdata/operations/player_operations.h"
#include "client/session/client_event_listener.h"
#include "client/session/matching_room_info.h"
#include "content/items/progression.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"
#include "playerdata/matching_packets.h"
#include "ui/menus/safe_zone_ui_panel.h"

namespace Korvane::UI {

// A value copy of the four packet fields a row needs, the name included, so a model stays valid
// after the packet vector is gone. There are no setters; a changed room is represented by a new
// model.
class RoomListItemModel {
 public:
  explicit RoomListItemModel(const SimpleMatchingRoomDataPacket& room)
      : leaderName_(room.leader.username),
        leaderLevel_(room.leader.level),
        memberCount_(room.membersCount),
        matchingId_(room.matchingRoomID) {}
  const std::string& leaderName() const { return leaderName_; }
  uint32_t leaderLevel() const { return leaderLevel_; }
  int16_t memberCount() const { return memberCount_; }
  int32_t matchingId() const { return matchingId_; }

 private:
  std::string leaderName_;
  uint32_t leaderLevel_;
  int16_t memberCount_;
  int32_t matchingId_;
};

// Unlike the panels below, this type has no DeclareFields table: its references are not declared
// as fields, and CollectViews is the method meant for finding them.
class RoomListItemViewHolder : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(RoomListItemViewHolder, engine::Behaviour, "Korvane.UI.RoomListItemViewHolder")

 public:
  engine::Ref<engine::Text> levelText, leaderNameText, playerCountText;
  engine::Ref<engine::Button> joinButton;

  int32_t matchingId() const { return matchingId_; }
  void CollectViews();
  void Setup(const RoomListItemModel& model);

 protected:
  void OnDestroy() override;

 private:
  // Starts at 0, so matchingId() returns 0 on a row that has not been given a room yet.
  int32_t matchingId_ = 0;
  engine::EventToken joinToken_{};
};

class PvERoomListUI : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(PvERoomListUI, engine::Behaviour, "Korvane.UI.PvERoomListUI")

 public:
  engine::Ref<engine::GameObject> blocker;
  // The row template (with the four named child paths) and where rows go.
  engine::Ref<engine::GameObject> itemPrefab;
  engine::Ref<engine::Transform> content;

  static PvERoomListUI* instance();
  // Both accessors return the live vectors, not copies. Iterators and element references taken
  // from them can become invalid as soon as the list changes, so do not keep them across a
  // refresh.
  const std::vector<RoomListItemModel>& data() const { return data_; }
  const std::vector<RoomListItemViewHolder*>& rows() const { return rows_; }

  void FindRoom(uint32_t gameLevelId);
  // The list arrives by pointer, so a call can carry no list at all, which is a different case
  // from an empty list. Test the pointer as well as isSucced before reading it.
  void OnRoomRefreshed(bool isSucced, const std::vector<SimpleMatchingRoomDataPacket>* rooms);
  void FilterList(const std::string& leaderName);
  void OnJoinedRoom(bool isFinished);

  // Lists just the three references; data_ and rows_ are runtime state and stay out of the table.
  static void DeclareFields(engine::Fields<PvERoomListUI>& f) {
    f.Field("blocker", &PvERoomListUI::blocker)
        .Field("itemPrefab", &PvERoomListUI::itemPrefab)
        .Field("content", &PvERoomListUI::content);
  }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;

 private:
  // The scroll view's rows follow the list: one shown row per model, the rest kept hidden.
  void Refresh();
  std::vector<RoomListItemModel> data_;
  // Plain pointers, in contrast to the engine::Ref members: nothing here notices when a row object
  // is destroyed, so an entry must not outlive its row.
  std::vector<RoomListItemViewHolder*> rows_;
};

// The listener base delivers team changes through OnRefreshTeamInfo; its status has the same type
// that RefreshButtons takes.
class PvERoomUI : public SafeZoneUIPanel, public IClientEventListener {
  KORVANE_DECLARE_TYPE(PvERoomUI, SafeZoneUIPanel, "Korvane.UI.PvERoomUI")

 public:
  enum class Tab : int32_t { RoomChoice = 0, JoinRoom = 1, QuickMatch = 2 };

  engine::Ref<engine::GameObject> roomChoice, joinRoom, blocker;
  engine::Ref<engine::Button> joinRoomButton, createRoomButton, quickMatchButton, backButton, searchButton,
      refreshButton;
  engine::Ref<engine::InputField> leaderNameInput;

  static PvERoomUI* instance();
  Tab currentTab() const { return currentTab_; }

  void SwitchTab(Tab tab);
  void RefreshButtons(TeamStatus status);
  void CreateMatch(bool isQuickMatch);
  // The outcome is handed to the callback instead of being returned, so the caller must not assume
  // a result when this call comes back. JoinRoom has the same shape.
  void StartPVEMatching(bool isQuickMatch, std::function<void(bool)> onSucced);
  void JoinRoom(int32_t matchingRoomId, std::function<void(bool)> onFinished);
  void UpdateRoomList();
  void SearchRoom();
  void Back();

  void OnRefreshTeamInfo(TeamStatus status, std::uint64_t teamId, const std::vector<PlayerTeamMemberInfo>& teamMembers,
                         const std::vector<PlayerTeamMemberInfo>& pendingTeamMembers) override;

  static void DeclareFields(engine::Fields<PvERoomUI>& f) {
    f.Field("roomChoice", &PvERoomUI::roomChoice)
        .Field("joinRoom", &PvERoomUI::joinRoom)
        .Field("blocker", &PvERoomUI::blocker)
        .Field("joinRoomButton", &PvERoomUI::joinRoomButton)
        .Field("createRoomButton", &PvERoomUI::createRoomButton)
        .Field("quickMatchButton", &PvERoomUI::quickMatchButton)
        .Field("backButton", &PvERoomUI::backButton)
        .Field("searchButton", &PvERoomUI::searchButton)
        .Field("refreshButton", &PvERoomUI::refreshButton)
        .Field("leaderNameInput", &PvERoomUI::leaderNameInput);
  }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void CheckTutorial(bool isOpen);
  void Hide();
  void Bind(const engine::Ref<engine::Button>& button, std::function<void()> action);
  Tab currentTab_ = Tab::RoomChoice;
  // Records whether the listener is registered, so that enable and disable can be paired without
  // adding or removing it twice. backRegistered_ does the same for the back handler.
  bool listening_ = false;
  bool backRegistered_ = false;
  // Pairs each button with its subscription token. The button is held as a Ref because it may be
  // destroyed before this panel, and the token is what Unsubscribe needs.
  std::vector<std::pair<engine::Ref<engine::Button>, engine::EventToken>> bound_;
};

// One row's view. Setup receives plain values and not a packet, and the component stores none of
// them: its data members are references to views.
class MemberItemComponent : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(MemberItemComponent, engine::Behaviour, "Korvane.UI.MemberItemComponent")

 public:
  engine::Ref<engine::GameObject> selfMark, ready, notReady;
  engine::Ref<engine::Image> rankImage;
  engine::Ref<engine::Text> nameText, levelText;

  void Setup(bool isReady, const std::string& playerName, uint32_t level, uint32_t ladderRank);

  static void DeclareFields(engine::Fields<MemberItemComponent>& f) {
    f.Field("selfMark", &MemberItemComponent::selfMark)
        .Field("ready", &MemberItemComponent::ready)
        .Field("notReady", &MemberItemComponent::notReady)
        .Field("rankImage", &MemberItemComponent::rankImage)
        .Field("nameText", &MemberItemComponent::nameText)
        .Field("levelText", &MemberItemComponent::levelText);
  }
};

// Driven by three matching events: start, refresh and stop. The first two carry a whole
// MatchingRoomInfo, not a difference, so each can replace the stored room outright.
class PvEMemberUI : public SafeZoneUIPanel, public IClientMatchingEventListener {
  KORVANE_DECLARE_TYPE(PvEMemberUI, SafeZoneUIPanel, "Korvane.UI.PvEMemberUI")

 public:
  engine::Ref<engine::GameObject> content, bg, missionStarting, foldedContent;
  engine::Ref<engine::Text> chapterText;
  engine::Ref<engine::Button> cancelButton, readyButton, quitButton, startButton, openWindowButton, closeWindowButton,
      broadcastButton;
  // The rows are a declared field, unlike the list panel's rows_, which is left out of that
  // panel's table. Entries are Refs and may resolve to null.
  std::vector<engine::Ref<MemberItemComponent>> members;
  // In seconds. It is also listed in DeclareFields, so 30 is a starting value and not a constant;
  // code should read the member and not repeat the number.
  float minBroadcastInterval = 30;

  static PvEMemberUI* instance();
  bool isShown() const;
  bool isFolded() const { return folded_; }
  const MatchingRoomInfo& roomInfo() const { return roomInfo_; }
  // Can be null: the pointer starts as nullptr, so check it before use.
  const GameLevel* gameLevel() const { return gameLevel_; }
  bool isBroadcasting() const { return isBroadcasting_; }

  void OpenContent();
  void CloseContent();
  void OnPvEUIOpen(bool isOpen);
  void ShowOrHide(bool show);
  void UpdatePlayerList();
  void RefreshStatus(bool initial);
  // Takes a raw button pointer, so callers resolve their Ref first. onlyLeader is a separate
  // argument from interactable, which lets one call express both the state and the restriction to
  // the leader.
  void SetInteractable(engine::Button* button, bool interactable, bool onlyLeader);
  void StartGame();
  // The master's answer to the leader's start.
  void OnGameStartAnswered(bool success, const OptionalText& error, StartGameResponse response);
  void Quit();
  void BroadCastRoom();
  void ToggleBroadcastButton(bool isEnable);

  void OnStartMatching(const MatchingRoomInfo& info) override;
  void OnRefreshMatchingRoomData(const MatchingRoomInfo& info) override;
  void OnStopMatching(bool success) override;

  static void DeclareFields(engine::Fields<PvEMemberUI>& f) {
    f.Field("content", &PvEMemberUI::content)
        .Field("bg", &PvEMemberUI::bg)
        .Field("missionStarting", &PvEMemberUI::missionStarting)
        .Field("foldedContent", &PvEMemberUI::foldedContent)
        .Field("chapterText", &PvEMemberUI::chapterText)
        .Field("cancelButton", &PvEMemberUI::cancelButton)
        .Field("readyButton", &PvEMemberUI::readyButton)
        .Field("quitButton", &PvEMemberUI::quitButton)
        .Field("startButton", &PvEMemberUI::startButton)
        .Field("openWindowButton", &PvEMemberUI::openWindowButton)
        .Field("closeWindowButton", &PvEMemberUI::closeWindowButton)
        .Field("broadcastButton", &PvEMemberUI::broadcastButton)
        .Field("members", &PvEMemberUI::members)
        .Field("minBroadcastInterval", &PvEMemberUI::minBroadcastInterval);
  }

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void CheckTutorial(bool isOpen);
  void Bind(const engine::Ref<engine::Button>& button, std::function<void()> action);
  // Held by value, so the window can redraw between events without depending on the lifetime of
  // the event's argument.
  MatchingRoomInfo roomInfo_;
  const GameLevel* gameLevel_ = nullptr;
  // Together with lastStatus_ this remembers the previous state, which makes it possible to tell a
  // change from a repeated refresh.
  bool wasLeader_ = false;
  uint8_t lastStatus_ = 0;
  float lastBroadcastTime_ = 0;
  bool isBroadcasting_ = false;
  bool folded_ = false;
  bool registered_ = false;
  bool backRegistered_ = false;
  std::vector<std::pair<engine::Ref<engine::Button>, engine::EventToken>> bound_;
};

}  // namespace Korvane::UI

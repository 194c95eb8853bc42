#pragma once
// The hub's chat over the master's chat service, filed by chat mode.
//
// SafeZoneGameChatManager: the one per-scene door to the chat client; joins the scene's mode
// channels when created and sends lines. A failed send (not connected, too long, refused)
// becomes one system line with the translated reason, and the sender's callback hears it, so
// the window can keep the text.
// SafeZoneGameChatDataCenter: the lines of the scene, per mode, with the input and view modes,
// the mode colours and the private target.
// SafeZoneChatRoomManager: follows the team pushes into the "Team_<id>" channel and joins the
// safe-zone instance's "Region_<room>" channel.
// SafeZoneGameChatMessageReceiver: files what the chat client delivers.
// SafeZoneClanChatRoomManager: keeps the player in the clan's channel, "Clan_" + the clan's
// name, so that no clan name can stand for a mode or a team channel.
//
// Nothing joins in a spawned game-server process. Lines live as long as the scene. Main
// thread only; the events are raised synchronously from the call that files a line.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/playerdata/operations/player_operations.h"
#include "client/session/client_event_listener.h"
#include "client/session/korvane_clan_manager.h"
#include "engine/core/event.h"
#include "engine/math/color.h"
#include "foundation/singleton.h"
#include "match/player_properties.h"

namespace Vessik::MasterServer {
struct ChatMessagePacket;
}

namespace Korvane::UI {

enum class SafeZoneChatmode : std::int32_t { ALL = 0, World = 1, Team = 2, Clan = 3, Private = 4, Region = 5, System = 6 };

// The value name ("World"), which is also the mode channel's name and the mode's label.
std::string_view ModeName(SafeZoneChatmode mode);
// The mode a value name stands for, case ignored; none for anything else.
std::optional<SafeZoneChatmode> ModeOfName(std::string_view name);

struct SafeZoneGameChatData {
  SafeZoneChatmode safeZoneChatmode = SafeZoneChatmode::ALL;
  std::string senderUsername;
  LadderRank senderLadderRank = LadderRank::Undetermined;
  std::string messsage;
  // The mode's name, or the addressee of a private line.
  std::string receiver;
  bool isMine = false;
  std::chrono::system_clock::time_point dateTime;
};

struct ChatRoomData {
  std::uint64_t chatID = 0;
  std::string joinRoomName;
  bool isTeam = false;
};

class SafeZoneChatRoomManager;

class SafeZoneGameChatDataCenter : public Korvane::Singleton<SafeZoneGameChatDataCenter> {
  KORVANE_DECLARE_TYPE(SafeZoneGameChatDataCenter, engine::Behaviour, "Korvane.UI.SafeZoneGameChatDataCenter")

 public:
  SafeZoneChatmode currentInputMode = SafeZoneChatmode::World;
  SafeZoneChatmode currentViewMode = SafeZoneChatmode::ALL;
  std::string privateUserName;

  static engine::Event<const std::string&>& OnPrivateUserRegistration();

  SafeZoneChatRoomManager* safeZoneChatRoomManager() const;
  // "Region_" + the room id of the held room access; "" without one.
  static std::string regionRoomName();
  static std::string clanChatRoomName();
  static bool isJoinedClan() { return !clanChatRoomName().empty(); }
  bool isJoinedChatRoom() const;
  std::string joinRoomName() const;

  void SetGameChatMessageData(const std::string& sender, LadderRank ladderRank, const std::string& channel,
                              const std::string& message, bool isOurMessage);
  void SetGameChatPrivateMessageData(const std::string& sender, LadderRank ladderRank, const std::string& receiver,
                                     const std::string& message, bool isOurMessage);
  // None for a channel of no mode (a "KRM_" channel of the chat-room client, say).
  static std::optional<SafeZoneChatmode> GetChatRoomMode(const std::string& channelname);
  // The lines a view shows, oldest first; none for a mode without lines of its own.
  std::optional<std::vector<SafeZoneGameChatData>> GetTargetChannelMessageList(SafeZoneChatmode mode) const;
  const std::map<SafeZoneChatmode, std::vector<SafeZoneGameChatData>>& messagedict() const { return messagedict_; }

  void SetGameChatInputMode(SafeZoneChatmode mode) { currentInputMode = mode; }
  void SetGameChatViewMode(SafeZoneChatmode mode) { currentViewMode = mode; }
  void SetPrivateUserName(const std::string& username);
  // A second colour for a mode is an error and leaves the first.
  void SetGameChatColorData(SafeZoneChatmode chatmode, engine::Color color);
  engine::Color GetGameChatColor(SafeZoneChatmode mode) const;
  void RegisterInputDropdownChatRoomMode(const std::string& tremName, SafeZoneChatmode targetMode);
  SafeZoneChatmode GetInputDropdownChatRoomMode(const std::string& channelname) const;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void File(SafeZoneGameChatData data);

  std::map<SafeZoneChatmode, std::vector<SafeZoneGameChatData>> messagedict_;
  std::map<SafeZoneChatmode, engine::Color> gameChatColorDataDict_;
  std::vector<std::pair<std::string, SafeZoneChatmode>> inputDropDownChatTermdict_;
  engine::EventToken inputToken_, viewToken_;
  bool subscribed_ = false;
};

class SafeZoneGameChatManager : public Korvane::Singleton<SafeZoneGameChatManager> {
  KORVANE_DECLARE_TYPE(SafeZoneGameChatManager, engine::Behaviour, "Korvane.UI.SafeZoneGameChatManager")

 public:
  std::vector<SafeZoneChatmode> chatRoomList;

  // Every join's answer: the channel and whether it was joined.
  using JoinCallback = std::function<void(bool joined)>;
  static void JoinChatRoom(const std::string& channalName, JoinCallback callback = {});
  static void LeaveChannel(const std::string& channalName);
  static void RegisterDefaultChatRoom(const std::string& channalName, SuccessCallback successCallback);
  // The callback (may be absent) hears the outcome; a failure is also filed as a system line.
  static void SendMessageToTargetChannel(const std::string& channalName, const std::string& message,
                                         SuccessCallback callback = {});
  static void SendMessageToTargetUser(const std::string& receiverUsername, const std::string& message,
                                      SuccessCallback callback = {});
  static void SendMessageToDefaultChannel(const std::string& message, SuccessCallback successCallback);
  static void SendSystemMessageToUser(const std::string& sysMessage);
  static void SendSystemMessageToUser(const std::string& sysMessage, const std::string& arg0);
  void OpenPrivateGameChat(const std::string& privateUsername);
  static void UnRegisterJoinRoomList(const std::vector<SafeZoneChatmode>& modes);

  static engine::Event<SafeZoneChatmode, const SafeZoneGameChatData&>& OnUpdateGameChatMessageHandle();
  static engine::Event<SafeZoneChatmode>& OnRefreshGameChatViewHandler();
  static engine::Event<SafeZoneChatmode>& OnRefreshGameChatInputHandler();
  static void UpdateGameChatMessageResponse(SafeZoneChatmode mode, const SafeZoneGameChatData& data);
  static void RefreshGameChatViewResponse(SafeZoneChatmode mode);
  static void RefreshGameChatInputResponse(SafeZoneChatmode mode);

  static void DeclareFields(engine::Fields<SafeZoneGameChatManager>& f) {
    f.Field("chatRoomList", &SafeZoneGameChatManager::chatRoomList);
  }

 protected:
  void Awake() override;
};

class SafeZoneChatRoomManager : public engine::Behaviour, public IClientEventListener {
  KORVANE_DECLARE_TYPE(SafeZoneChatRoomManager, engine::Behaviour, "Korvane.UI.SafeZoneChatRoomManager")

 public:
  const ChatRoomData& teamEntry() const { return chatRoomDataDict_.at(SafeZoneChatmode::Team); }
  bool isTeam() const { return teamEntry().isTeam; }
  std::string JoinRoomName() const { return teamEntry().joinRoomName; }
  const std::vector<PlayerTeamMemberInfo>& beforeTeamMembersList() const { return beforeTeamMembersList_; }
  void JoinRegionChatRoom();

  void OnRefreshTeamInfo(TeamStatus status, std::uint64_t teamId, const std::vector<PlayerTeamMemberInfo>& teamMembers,
                         const std::vector<PlayerTeamMemberInfo>& pendingTeamMembers) override;

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void CheckMembers(const std::vector<PlayerTeamMemberInfo>& teamMembers);

  std::map<SafeZoneChatmode, ChatRoomData> chatRoomDataDict_;
  std::vector<PlayerTeamMemberInfo> beforeTeamMembersList_;
  // The team channel the master confirmed; a refused or lost join is tried again on the
  // next team push.
  std::string joinedTeamChannel_;
};

class SafeZoneGameChatMessageReceiver : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(SafeZoneGameChatMessageReceiver, engine::Behaviour, "Korvane.UI.SafeZoneGameChatMessageReceiver")

 public:
  static void Receive(const Vessik::MasterServer::ChatMessagePacket& packet);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  engine::EventToken token_;
  bool subscribed_ = false;
};

}  // namespace Korvane::UI

// The clan's channel: joined through the chat-room client under the Clan alias, so its lines
// reach the room windows too, and left the same way so the alias goes with it.
class SafeZoneClanChatRoomManager : public Korvane::Singleton<SafeZoneClanChatRoomManager>,
                                    public Korvane::IClientClanEventListener {
  KORVANE_DECLARE_TYPE(SafeZoneClanChatRoomManager, engine::Behaviour, "SafeZoneClanChatRoomManager")

 public:
  static constexpr std::string_view ChannelPrefix = "Clan_";
  // The clan's channel name; "" without a clan.
  static std::string ChannelOf(const std::string& clanName);

  std::string clanChatRoomName;

  void JoinClanRoom(Korvane::PlayerProperties& properties);
  void RefreshClanChatRoom(const std::string& clanName);
  void LeaveClanChatRoom();

  void OnRefreshClanInfo(Korvane::ClanUserStatus status, const Korvane::PlayerClanInfo* info) override;
  void OnRefreshLeaveClan() override { LeaveClanChatRoom(); }
  void OnRefreshBeKickClan() override { LeaveClanChatRoom(); }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::EventToken propertiesToken_;
  bool subscribed_ = false;
};

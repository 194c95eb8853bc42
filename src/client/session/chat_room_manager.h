#pragma once
// The phone's chat over the master's chat service. ChatRoomManager follows the channels
// being joined, joined and being left, names each joined channel by an alias (world,
// region, team, clan) so screens reach the team's channel without knowing its name, keeps
// the last 512 lines it received or made, each of one kind, answers filtered queries on
// them, sends channel and private lines, writes its own system lines and shows cooperative
// room adverts as lines that carry a room to join. ChatRoomChannelJoinHandler decides the
// channels: the world and region channels at the scene's start, the team's from the team
// pushes and a cooperative matching room's from the matching events.
//
// Main thread only: the chat client raises its events there, and the answers come through
// the master connection's polling.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "client/playerdata/operations/player_operations.h"
#include "client/session/client_event_listener.h"
#include "client/session/matching_room_info.h"
#include "engine/core/event.h"
#include "engine/math/color.h"
#include "foundation/singleton.h"
#include "masterserver/net/chat_message_packet.h"
#include "masterserver/net/serialization_extensions.h"

namespace Korvane {

enum class ChannelAlias : std::int32_t { World = 1, Region = 4, Team = 8, Clan = 16, End = 32 };

namespace ChannelFilter {
inline constexpr std::int32_t All = -1;
inline constexpr std::int32_t WORLD = 1;
inline constexpr std::int32_t REGION = 4;
inline constexpr std::int32_t TEAM = 8;
inline constexpr std::int32_t CLAN = 16;
inline constexpr std::int32_t PRIVATE = 32;
inline constexpr std::int32_t SYSTEM = 64;
inline constexpr std::int32_t INVITE = 128;
}  // namespace ChannelFilter

struct ReceivedMessage {
  std::int32_t filter = 0;  // one ChannelFilter bit
  std::optional<std::string> sender;
  std::optional<std::string> receiver;
  LadderRank senderLadderRank = LadderRank::Undetermined;
  std::string message;
  std::chrono::system_clock::time_point time;
  engine::Color color{0, 0, 0, 0};
  std::optional<std::int32_t> matchingRoomID;
  bool matchingRoomAvailable = false;
};

class ChatRoomManager : public Singleton<ChatRoomManager> {
  KORVANE_DECLARE_TYPE(ChatRoomManager, engine::Behaviour, "Korvane.ChatRoomManager")

 public:
  static constexpr std::size_t maxReceivedMessageRecordCount = 512;
  static constexpr const char* WorldChannelName = "KRM_World";

  void JoinChannel(const std::string& channel, std::optional<ChannelAlias> alias, SuccessCallback callback = {});
  void LeaveChannel(const std::string& channel, SuccessCallback callback = {});
  void LeaveChannel(ChannelAlias alias, SuccessCallback callback = {});
  bool IsInChannel(const std::string& channel, bool includeJoiningOrLeaving) const;
  bool IsInChannel(ChannelAlias alias, bool includeJoiningOrLeaving) const;
  // Empty when the alias names no channel.
  std::string GetChannel(ChannelAlias alias) const;
  std::optional<ChannelAlias> GetChannelAlias(const std::string& channel) const;
  std::int32_t GetAvailableChannelFilter() const;
  // Replaces `result` with at most `messageCount` of the newest lines of the filter's kinds,
  // oldest first.
  void RetriveReceivedMessagesRecord(std::int32_t filter, std::vector<ReceivedMessage>& result,
                                     std::int32_t messageCount) const;
  void SetPrivateMessageTarget(const std::optional<std::string>& target);
  const std::optional<std::string>& privateMessageTarget() const { return privateMessageTarget_; }
  bool SendPrivateMessage(const std::string& message);
  bool SendChannelMessage(ChannelAlias channelAlias, const std::string& message);
  void InvokeSystemMessage(const std::string& message, bool persistance);
  void InvokeLocalPrivateMessage(const std::string& sender, const std::string& receiver, LadderRank senderLadderRank,
                                 const std::string& message);

  // Every line the chat client delivers; a line of unknown kind, or of a channel without an
  // alias, is dropped.
  void MessageReceived(const Vessik::MasterServer::ChatMessagePacket& packet);
  // A cooperative room advert as an invitation line; any other advert is dropped.
  void OnReceiveMatchingRoomAdvertising(const std::string& username, LadderRank ladderRank, std::int32_t matchingRoomID,
                                        const Vessik::Networking::StringMap& properties);

  const std::vector<ReceivedMessage>& receivedMessages() const { return receivedMessages_; }
  const std::vector<std::string>& joinnedChannels() const { return joinnedChannels_; }
  // The server's system lines, kept for the whole process (here: the world).
  static std::vector<ReceivedMessage>& persistanceReceivedMessages();

  engine::Event<const ReceivedMessage&>& onReceiveMessage() { return onReceiveMessage_; }
  engine::Event<const std::string&>& onJoinChannel() { return onJoinChannel_; }
  engine::Event<const std::string&>& onLeaveChannel() { return onLeaveChannel_; }
  engine::Event<const std::string&>& onPrivateMessageTargetChanged() { return onPrivateMessageTargetChanged_; }

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void RememberChannelAlias(const std::string& channel, ChannelAlias alias);
  void RemoveChannelAlias(const std::string& channel);
  void OnReceivePrivateMessage(const std::string& sender, const std::string& receiver, LadderRank rank,
                               const std::string& message);
  void OnReceiveMessage(ReceivedMessage receivedMessage, bool persistance);
  void SendMessageCallback(bool success, const OptionalText& error);

  std::vector<std::string> joiningChannels_;
  std::vector<std::string> leavingChannels_;
  std::vector<std::string> joinnedChannels_;
  std::map<ChannelAlias, std::string> aliasToChanelDictionary_;
  std::map<std::string, ChannelAlias> channelToAliasDictionary_;
  std::vector<ReceivedMessage> receivedMessages_;
  engine::Event<const ReceivedMessage&> onReceiveMessage_;
  engine::Event<const std::string&> onJoinChannel_;
  engine::Event<const std::string&> onLeaveChannel_;
  engine::Event<const std::string&> onPrivateMessageTargetChanged_;
  std::optional<std::string> privateMessageTarget_;
  engine::EventToken chatToken_;
  engine::EventToken advertToken_;
  bool subscribedChat_ = false;
  bool subscribedAdverts_ = false;
};

class ChatRoomChannelJoinHandler : public engine::Behaviour, public IClientEventListener, public IClientMatchingEventListener {
  KORVANE_DECLARE_TYPE(ChatRoomChannelJoinHandler, engine::Behaviour, "Korvane.ChatRoomChannelJoinHandler")

 public:
  static constexpr const char* worldChannelName = ChatRoomManager::WorldChannelName;
  static constexpr const char* RegionChannelPrefix = "KRM_Region_";
  static constexpr const char* DefaultRegionChannel = "KRM_DefaultRegion";
  static constexpr const char* TeamChannelPrefix = "KRM_TEAM_";
  static constexpr const char* RoomChannelPrefix = "KRM_ROOM_";

  // The region channel of the room access the client holds, else the default one.
  static std::string RegionChannel();

  void OnRefreshTeamInfo(TeamStatus status, std::uint64_t teamId, const std::vector<PlayerTeamMemberInfo>& teamMembers,
                         const std::vector<PlayerTeamMemberInfo>& pendingTeamMembers) override;
  void OnStartMatching(const MatchingRoomInfo& info) override;
  void OnStopMatching(bool endedSuccessfully) override;

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  TeamStatus lastTeamStatus_ = TeamStatus::NotInTeam;
  std::vector<PlayerTeamMemberInfo> lastTeamMembers_;
  std::optional<MatchingRoomInfo> lastMatchingRoomInfo_;
};

}  // namespace Korvane

#pragma once
// The master's chat module: answers the chat requests of signed-in users, owns the
// channels (made on first join, dropped when the last member leaves) and routes private
// lines to the signed-in user of that name.
//
// Names come from the accounts: a user chats under the account's user name, and the module
// writes `Sender` and `ladderRank` of every line itself. Lines are held to the clients'
// length limit here as well, and lines and channel names that are not valid UTF-8 are
// refused, since they are passed on to other clients. Channels of a team, a matching room
// or a region are open only to their members, as IsMember decides; every other well-formed
// name is open to all.
// A chat-suspended account may join and listen but not send. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "masterserver/modules/chat/chat_channel.h"
#include "masterserver/modules/chat/chat_user_extension.h"
#include "masterserver/modules/user_extension.h"
#include "masterserver/net/incomming_message.h"
#include "masterserver/net/server_module_behaviour.h"

namespace Vessik::MasterServer {

class AuthModule;

class ChatModule : public ServerModuleBehaviour {
  KORVANE_DECLARE_TYPE(ChatModule, ServerModuleBehaviour, "Vessik.MasterServer.ChatModule")

 public:
  // Names whose channels only their members may join or list, each followed by an id.
  static constexpr const char* TeamChannelPrefix = "KRM_TEAM_";
  static constexpr const char* RoomChannelPrefix = "KRM_ROOM_";
  static constexpr const char* RegionChannelPrefix = "KRM_Region_";
  static constexpr std::size_t MaxChannelNameLength = 64;
  // Channels are made by joining them, so a client could otherwise fill the master's memory.
  static constexpr std::size_t MaxChannelsPerUser = 32;

  ChatModule();
  ~ChatModule() override;

  // The rank written into the user's lines; unset: Undetermined.
  std::function<LadderRank(IUserExtension& user)> LadderRankOf;
  // Whether the user belongs to a team, room or region channel; unset: nobody does.
  std::function<bool(IUserExtension& user, const std::string& channel)> IsMember;

  // Registers the chat handlers with the host. Throws std::logic_error without an AuthModule.
  void Initialize(IServer& server) override;

  // The channel of that name; null when it has no members.
  std::shared_ptr<ChatChannel> GetChannel(const std::string& name) const;

  static bool IsValidChannelName(const std::string& name);
  static bool IsRestrictedChannelName(const std::string& name);

 private:
  class Channel;

  // The requester's chat record, made on first use; answers "YMSF" and gives null when the
  // peer is not signed in.
  std::shared_ptr<ChatUserExtension> RequireUser(const Networking::IncommingMessagePtr& message);
  // Answers the refusal and gives false when the user may not use that channel.
  bool CheckAccess(const Networking::IncommingMessagePtr& message, ChatUserExtension& user, const std::string& name);
  // Joins, making the channel when needed; answers a refusal and gives null.
  std::shared_ptr<ChatChannel> Join(const Networking::IncommingMessagePtr& message,
                                    const std::shared_ptr<ChatUserExtension>& user, const std::string& name);
  void ChannelLeft(ChatChannel& channel);

  void HandlePickUsername(const Networking::IncommingMessagePtr& message);
  void HandleJoinChannel(const Networking::IncommingMessagePtr& message);
  void HandleLeaveChannel(const Networking::IncommingMessagePtr& message);
  void HandleGetCurrentChannels(const Networking::IncommingMessagePtr& message);
  void HandleChatMessage(const Networking::IncommingMessagePtr& message);
  void HandleGetUsersInChannel(const Networking::IncommingMessagePtr& message);
  void HandleSetDefaultChannel(const Networking::IncommingMessagePtr& message);
  void SendPrivateMessage(const Networking::IncommingMessagePtr& message, ChatMessagePacket& packet);

  AuthModule* auth_ = nullptr;
  std::map<std::string, std::shared_ptr<ChatChannel>> channels_;
  // Lets handlers that the host calls after the module is gone do nothing.
  std::shared_ptr<ChatModule*> self_;
};

}  // namespace Vessik::MasterServer

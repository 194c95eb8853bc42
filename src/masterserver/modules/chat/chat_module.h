#pragma once
// The master's chat module: answers the chat requests of signed-in users, owns the
// channels (made on first join, dropped when the last member leaves) and routes private
// lines to the signed-in user of that name.
//
// Names come from the accounts: a user chats under the account's user name, and the module
// writes `Sender` and `ladderRank` of every line itself. Lines are held to the clients'
// length limit here as well, and lines and channel names that are not valid UTF-8 are
// refused, since they are passed on to other clients. Channels of a team, a matching room
// or a region, and those named by RestrictedPrefixes, are open only to their members, as
// IsMember (or, when it does not admit the user, IsMemberAsync) decides; every other
// well-formed name is open to all.
// A chat-suspended account may join and listen but not send. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
  // More names that only their members may join or list: the host's own channel families,
  // which the framework does not know. Set before the first request.
  std::vector<std::string> RestrictedPrefixes;
  // Whether the user belongs to a restricted channel; unset: nobody does.
  std::function<bool(IUserExtension& user, const std::string& channel)> IsMember;
  // For members that only a slow look-up knows: asked when IsMember does not admit the user;
  // `answer` is called once, on the main thread, at once or later. Unset: IsMember decides.
  using MembershipAnswer = std::function<void(bool member)>;
  std::function<void(IUserExtension& user, const std::string& channel, MembershipAnswer answer)> IsMemberAsync;
  // Membership look-ups one user may have under way; more are refused.
  static constexpr std::size_t MaxPendingChecksPerUser = 4;

  // Registers the chat handlers with the host. Throws std::logic_error without an AuthModule.
  void Initialize(IServer& server) override;

  // The channel of that name; null when it has no members.
  std::shared_ptr<ChatChannel> GetChannel(const std::string& name) const;

  // Takes the signed-in user of that name out of each of its channels that `leaves` names:
  // membership is checked when joining, so whoever ends a membership calls this, before the
  // channel's name can mean another group. Nothing when the user is not in the chat.
  void RemoveFromChannels(const std::string& username, const std::function<bool(const std::string& channel)>& leaves);

  static bool IsValidChannelName(const std::string& name);
  static bool IsRestrictedChannelName(const std::string& name);
  // The built-in names and those of RestrictedPrefixes.
  bool IsRestricted(const std::string& name) const;

 private:
  class Channel;

  // The requester's chat record, made on first use; answers "YMSF" and gives null when the
  // peer is not signed in.
  std::shared_ptr<ChatUserExtension> RequireUser(const Networking::IncommingMessagePtr& message);
  // Runs `allowed` (at once or once the look-up is back) when the user may use that channel;
  // answers the refusal otherwise. A peer gone meanwhile gets neither.
  void CheckAccess(const Networking::IncommingMessagePtr& message, const std::shared_ptr<ChatUserExtension>& user,
                   const std::string& name, std::function<void(const std::shared_ptr<ChatUserExtension>&)> allowed);
  // Joins, making the channel when needed, once access is checked; answers a refusal, or
  // runs `joined` with the channel.
  void Join(const Networking::IncommingMessagePtr& message, const std::shared_ptr<ChatUserExtension>& user,
            const std::string& name, std::function<void(ChatUserExtension& user, ChatChannel& channel)> joined);
  std::shared_ptr<ChatChannel> JoinChecked(const Networking::IncommingMessagePtr& message,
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

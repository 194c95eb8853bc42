#pragma once
// One named chat channel on the master: admits users, tells the other members when someone
// joins or leaves, and relays lines to its members. A member who loses the connection
// leaves every channel by itself.
//
// Channels must be held by std::shared_ptr (AddUser refuses otherwise): a member's
// disconnection keeps the channel alive while it is handled, even when its owner lets go
// of the channel then. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "masterserver/modules/chat/chat_user_extension.h"
#include "masterserver/net/chat_message_packet.h"
#include "masterserver/net/peer.h"

namespace Vessik::MasterServer {

class ChatChannel : public std::enable_shared_from_this<ChatChannel> {
 public:
  explicit ChatChannel(std::string name);
  virtual ~ChatChannel();
  ChatChannel(const ChatChannel&) = delete;
  ChatChannel& operator=(const ChatChannel&) = delete;

  const std::string& Name() const { return name_; }
  // The members' user names, in the order of their keys. Members are kept by the name's
  // lookup key (account_names.h), as the signed-in table keeps users.
  std::vector<std::string> Users() const;
  bool HasUser(const ChatUserExtension& user) const;

  // False, changing nothing, when IsUserAllowed refuses the user. Throws std::logic_error
  // when the channel is not held by a std::shared_ptr.
  bool AddUser(const std::shared_ptr<ChatUserExtension>& user);
  // Nothing when the user is not a member.
  void RemoveUser(ChatUserExtension& user);

  virtual void OnJoined(ChatUserExtension& user);
  virtual void OnLeft(ChatUserExtension& user);
  // Refuses a second member of the same user name, in any letter case.
  virtual bool IsUserAllowed(ChatUserExtension& user);
  virtual void OnUserDisconnect(Networking::IPeer& peer);
  // To every member, the sender included, with `Receiver` set to this channel's name.
  virtual void BroadcastMessage(ChatMessagePacket& packet);
  // To `target` only, when it is a member, with `Receiver` set to this channel's name.
  virtual void SendMessage(ChatMessagePacket& packet, ChatUserExtension* target);

 private:
  struct Member {
    std::shared_ptr<ChatUserExtension> user;
    engine::EventToken disconnectToken;
  };

  // A [channel, user] notice under `opCode` to every member but `except`.
  void Notify(std::int16_t opCode, const ChatUserExtension& about, const ChatUserExtension* except);

  std::string name_;
  // By UsernameKey of the member's name.
  std::map<std::string, Member> users_;
};

}  // namespace Vessik::MasterServer

/*
 * Keeps the members of one channel and sends them its notices and lines. Membership is recorded
 * twice, in the channel's table and in each user's CurrentChannels and DefaultChannel, and
 * joining, leaving and destruction update both sides together. Those back references are raw
 * pointers, so a channel must clear them before it goes away. Notices and lines are serialized
 * once and then sent to a snapshot of the members.
 */
#include "masterserver/modules/chat/chat_channel.h"

#include <stdexcept>
#include <utility>

#include "masterserver/modules/account_names.h"
#include "masterserver/net/hrx_op_codes.h"
#include "masterserver/net/message_helper.h"
#include "masterserver/net/serialization_extensions.h"

namespace Vessik::MasterServer {
namespace {

using Networking::DeliveryMethod;
using Networking::HrxOpCodes;

}  // namespace

ChatChannel::ChatChannel(std::string name) : name_(std::move(name)) {}

ChatChannel::~ChatChannel() {
  // The members' peers may be gone by now (the host's teardown): only the records are
  // touched, and the disconnect handlers left behind find the channel expired.
  for (auto& [name, member] : users_) {
    member.user->CurrentChannels.erase(this);
    if (member.user->DefaultChannel == this) member.user->DefaultChannel = nullptr;
  }
}

std::vector<std::string> ChatChannel::Users() const {
  std::vector<std::string> names;
  names.reserve(users_.size());
  for (const auto& [key, member] : users_) names.push_back(member.user->Username);
  return names;
}

// The key alone is not enough: another record with the same name may hold the place, so the object
// itself is compared.
bool ChatChannel::HasUser(const ChatUserExtension& user) const {
  auto it = users_.find(UsernameKey(user.Username));
  return it != users_.end() && it->second.user.get() == &user;
}

// The ownership check comes first because the disconnect handler needs a valid weak pointer. A
// refusal leaves before anything is subscribed or recorded.
bool ChatChannel::AddUser(const std::shared_ptr<ChatUserExtension>& user) {
  std::weak_ptr<ChatChannel> weak = weak_from_this();
  if (weak.expired()) throw std::logic_error("ChatChannel: a channel must be held by a std::shared_ptr");
  if (!user || !IsUserAllowed(*user)) return false;
  Member member;
  member.user = user;
  member.disconnectToken = user->Peer.Disconnected().Subscribe([weak](Networking::IPeer& peer) {
    if (auto channel = weak.lock()) channel->OnUserDisconnect(peer);
  });
  // emplace never replaces an entry, so this relies on IsUserAllowed having refused a name whose
  // key is taken.
  users_.emplace(UsernameKey(user->Username), std::move(member));
  user->CurrentChannels.insert(this);
  OnJoined(*user);
  return true;
}

void ChatChannel::RemoveUser(ChatUserExtension& user) {
  auto it = users_.find(UsernameKey(user.Username));
  if (it == users_.end() || it->second.user.get() != &user) return;
  // Kept until OnLeft has run: the map entry may hold the last reference.
  std::shared_ptr<ChatUserExtension> keep = it->second.user;
  // Unsubscribing needs the token in the map entry, so it comes before the erase. OnLeft runs
  // last, when both sides already show the user as gone; an override may therefore test whether
  // the channel is empty.
  user.Peer.Disconnected().Unsubscribe(it->second.disconnectToken);
  user.CurrentChannels.erase(this);
  users_.erase(it);
  if (user.DefaultChannel == this) user.DefaultChannel = nullptr;
  OnLeft(user);
}

void ChatChannel::OnUserDisconnect(Networking::IPeer& peer) {
  if (auto user = peer.GetExtension<ChatUserExtension>()) RemoveUser(*user);
}

bool ChatChannel::IsUserAllowed(ChatUserExtension& user) {
  return users_.find(UsernameKey(user.Username)) == users_.end();
}

// The joining user is already in the table here, hence the exception for it.
void ChatChannel::OnJoined(ChatUserExtension& user) { Notify(HrxOpCodes::UserJoinedChannel, user, &user); }

// The leaver is already out of the table, so nobody has to be excepted.
void ChatChannel::OnLeft(ChatUserExtension& user) { Notify(HrxOpCodes::UserLeftChannel, user, nullptr); }

void ChatChannel::Notify(std::int16_t opCode, const ChatUserExtension& about, const ChatUserExtension* except) {
  const std::vector<std::uint8_t> bytes = Networking::SerializationExtensions::ToBytes(
      std::vector<std::string>{name_, about.Username});
  // A snapshot: a send may end a connection and so change the members.
  std::vector<std::shared_ptr<ChatUserExtension>> receivers;
  receivers.reserve(users_.size());
  for (const auto& [name, member] : users_)
    if (member.user.get() != except) receivers.push_back(member.user);
  for (const auto& receiver : receivers) {
    Networking::Message message = Networking::MessageHelper::Create(opCode, std::span<const std::uint8_t>(bytes));
    receiver->Peer.SendMessage(message, DeliveryMethod::Reliable);
  }
}

// Overwrites the caller's packet: Receiver is set before serializing, so every member gets the
// same bytes naming this channel.
void ChatChannel::BroadcastMessage(ChatMessagePacket& packet) {
  packet.Receiver = name_;
  const std::vector<std::uint8_t> bytes = packet.ToBytes();
  std::vector<std::shared_ptr<ChatUserExtension>> receivers;
  receivers.reserve(users_.size());
  for (const auto& [name, member] : users_) receivers.push_back(member.user);
  for (const auto& receiver : receivers) {
    Networking::Message message =
        Networking::MessageHelper::Create(HrxOpCodes::ChatMessage, std::span<const std::uint8_t>(bytes));
    receiver->Peer.SendMessage(message, DeliveryMethod::Reliable);
  }
}

// A null target or a non-member is passed over silently, with the packet left unchanged.
void ChatChannel::SendMessage(ChatMessagePacket& packet, ChatUserExtension* target) {
  if (!target || !HasUser(*target)) return;
  packet.Receiver = name_;
  Networking::Message message = Networking::MessageHelper::Create(HrxOpCodes::ChatMessage, packet);
  target->Peer.SendMessage(message, DeliveryMethod::Reliable);
}

}  // namespace Vessik::MasterServer

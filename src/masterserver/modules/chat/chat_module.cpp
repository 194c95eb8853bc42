/*
 * Answers the chat requests of signed-in users: joining and leaving channels, listing them and
 * their members, choosing a default channel, and sending channel or private lines. A handler first
 * gets the peer's chat record through RequireUser; requests that enter or inspect a channel then
 * pass CheckAccess, which may finish later when membership has to be looked up. Channels are
 * created by the first join and dropped when the last member leaves. Handlers and look-up answers
 * reach the module through a weak pointer to self_, so they do nothing once it is destroyed.
 */
#include "masterserver/modules/chat/chat_module.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>
#include <vector>

#include "foundation/utf8.h"
#include "masterserver/modules/auth_module.h"
#include "masterserver/modules/system_msg.h"
#include "masterserver/net/hrx_chat_client.h"
#include "masterserver/net/hrx_op_codes.h"
#include "masterserver/net/message_helper.h"
#include "masterserver/net/serialization_extensions.h"

namespace Vessik::MasterServer {
namespace {

using Networking::HrxOpCodes;
using Networking::IncommingMessagePtr;
using Networking::ResponseStatus;

// An exact, case-sensitive comparison; a text shorter than the prefix never matches.
bool StartsWith(const std::string& text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

// Tells the module when its last member has left, so that empty channels do not pile up.
// Whoever makes a member leave holds the channel meanwhile, so dropping it here is safe.
class ChatModule::Channel final : public ChatChannel {
 public:
  Channel(std::string name, std::weak_ptr<ChatModule*> module)
      : ChatChannel(std::move(name)), module_(std::move(module)) {}

  // The base call comes first, so the remaining members are told before the module may drop the
  // channel. By then the leaver is out of the table, which is what lets ChannelLeft see an empty
  // channel.
  void OnLeft(ChatUserExtension& user) override {
    ChatChannel::OnLeft(user);
    if (auto module = module_.lock()) (**module).ChannelLeft(*this);
  }

 private:
  std::weak_ptr<ChatModule*> module_;
};

// self_ owns only a cell holding this object's address. Locking a weak pointer to it shows that
// the module still exists but does not keep it alive, so the module must not be destroyed on
// another thread while a handler runs.
ChatModule::ChatModule()
    : LadderRankOf([](IUserExtension&) { return LadderRank::Undetermined; }),
      self_(std::make_shared<ChatModule*>(this)) {
  AddDependency<AuthModule>();
}

ChatModule::~ChatModule() {
  // Reset before the channels go: from here on handlers still registered with the server, late
  // look-up answers and channels held elsewhere find no module to call.
  self_.reset();
  channels_.clear();
}

void ChatModule::Initialize(IServer& server) {
  auth_ = server.GetModule<AuthModule>();
  // Thrown before any handler is bound, so a failed start leaves no chat handler behind.
  // SendPrivateMessage relies on auth_ being set.
  if (!auth_) throw std::logic_error("ChatModule: the server has no AuthModule");
  std::weak_ptr<ChatModule*> weak = self_;
  const auto bind = [&server, weak](std::int16_t opCode, void (ChatModule::*handler)(const IncommingMessagePtr&)) {
    server.SetHandler(opCode, [weak, handler](const IncommingMessagePtr& message) {
      if (auto self = weak.lock()) ((**self).*handler)(message);
    });
  };
  bind(HrxOpCodes::PickUsername, &ChatModule::HandlePickUsername);
  bind(HrxOpCodes::JoinChannel, &ChatModule::HandleJoinChannel);
  bind(HrxOpCodes::LeaveChannel, &ChatModule::HandleLeaveChannel);
  bind(HrxOpCodes::GetCurrentChannels, &ChatModule::HandleGetCurrentChannels);
  bind(HrxOpCodes::ChatMessage, &ChatModule::HandleChatMessage);
  bind(HrxOpCodes::GetUsersInChannel, &ChatModule::HandleGetUsersInChannel);
  bind(HrxOpCodes::SetDefaultChannel, &ChatModule::HandleSetDefaultChannel);
}

std::shared_ptr<ChatChannel> ChatModule::GetChannel(const std::string& name) const {
  auto it = channels_.find(name);
  return it == channels_.end() ? nullptr : it->second;
}

// Does nothing for a user who is not signed in or has not used chat yet. `leaves` is asked once
// per current channel, before the first removal.
void ChatModule::RemoveFromChannels(const std::string& username,
                                    const std::function<bool(const std::string& channel)>& leaves) {
  const std::shared_ptr<IUserExtension> user = auth_ ? auth_->GetLoggedInUser(username) : nullptr;
  const std::shared_ptr<ChatUserExtension> chat = user ? user->Peer().GetExtension<ChatUserExtension>() : nullptr;
  if (!chat) return;
  // Names are collected first because RemoveUser erases from CurrentChannels, which would disturb
  // the loop over it.
  std::vector<std::string> names;
  for (const ChatChannel* channel : chat->CurrentChannels)
    if (leaves(channel->Name())) names.push_back(channel->Name());
  for (const std::string& name : names) {
    // Held here: the channel may drop out of the module while the user leaves it.
    if (std::shared_ptr<ChatChannel> channel = GetChannel(name)) channel->RemoveUser(*chat);
  }
}

bool ChatModule::IsValidChannelName(const std::string& name) {
  // The name reaches the other members in every notice and line of the channel.
  if (name.empty() || name.size() > MaxChannelNameLength || !Korvane::Utf8::IsValid(name)) return false;
  // Refuses control characters. The cast matters where char is signed: the UTF-8 byte 0xC3 would
  // be -61, below 0x20, and every non-ASCII name would be refused.
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

bool ChatModule::IsRestrictedChannelName(const std::string& name) {
  return StartsWith(name, TeamChannelPrefix) || StartsWith(name, RoomChannelPrefix) ||
         StartsWith(name, RegionChannelPrefix);
}

// Adds the configured prefixes to the built-in ones. An empty prefix is skipped, since it would
// match every name and restrict all channels.
bool ChatModule::IsRestricted(const std::string& name) const {
  return IsRestrictedChannelName(name) ||
         std::any_of(RestrictedPrefixes.begin(), RestrictedPrefixes.end(),
                     [&name](const std::string& prefix) { return !prefix.empty() && StartsWith(name, prefix); });
}

// ---- shared steps ----

std::shared_ptr<ChatUserExtension> ChatModule::RequireUser(const IncommingMessagePtr& message) {
  // A null result means the request is finished: either the peer is gone and nobody can be
  // answered, or the refusal has been sent. Callers just return.
  std::shared_ptr<Networking::IPeer> peer = message->Peer();
  if (!peer) return nullptr;
  if (auto chat = peer->GetExtension<ChatUserExtension>()) return chat;
  auto user = peer->GetExtension<IUserExtension>();
  if (!user || user->Username().empty()) {
    message->Respond(SystemMsg::YouMustSigninFirst, ResponseStatus::Failed);
    return nullptr;
  }
  // The chat record is made on the peer's first chat request and found again by the later ones, so
  // channels and pending checks are kept per connection.
  return peer->AddExtension<ChatUserExtension>(std::make_shared<ChatUserExtension>(std::move(user)));
}

// Runs `allowed` at once for an open channel or a member known to IsMember, otherwise after
// IsMemberAsync has answered. On a refusal it answers the message itself and `allowed` never runs,
// so callers must put everything that depends on access inside it.
void ChatModule::CheckAccess(const IncommingMessagePtr& message, const std::shared_ptr<ChatUserExtension>& user,
                             const std::string& name,
                             std::function<void(const std::shared_ptr<ChatUserExtension>&)> allowed) {
  if (!IsValidChannelName(name)) {
    message->Respond(SystemMsg::InvalidRequest, ResponseStatus::Invalid);
    return;
  }
  if (!IsRestricted(name) || (IsMember && IsMember(*user->UserExtension, name))) return allowed(user);
  if (!IsMemberAsync) {
    message->Respond(SystemMsg::NotPermitted, ResponseStatus::Unauthorized);
    return;
  }
  // Each look-up may cost the store a read, so one peer cannot queue them without end.
  if (user->PendingChecks >= MaxPendingChecksPerUser) {
    message->Respond(SystemMsg::InvalidRequest, ResponseStatus::Failed);
    return;
  }
  // Counted before the call, so that an IsMemberAsync that answers immediately finds its own check
  // to take off. The callback has to run for failed look-ups too, or the place stays taken and the
  // user eventually reaches the limit.
  ++user->PendingChecks;
  std::weak_ptr<ChatModule*> weak = self_;
  // Held weakly so that a slow look-up does not keep the record of a departed user alive.
  std::weak_ptr<ChatUserExtension> weakUser = user;
  IsMemberAsync(*user->UserExtension, name,
                [weak, weakUser, message, allowed = std::move(allowed)](bool member) {
                  const std::shared_ptr<ChatUserExtension> chatUser = weakUser.lock();
                  // The place is given back before any early return, whatever the answer is.
                  if (chatUser && chatUser->PendingChecks > 0) --chatUser->PendingChecks;
                  if (!weak.lock() || !chatUser) return;
                  // Gone meanwhile: nobody to answer, and joining would leave a member that
                  // never disconnects.
                  const std::shared_ptr<Networking::IPeer> peer = message->Peer();
                  // Comparing the record as well makes sure the peer still carries the one that
                  // asked.
                  if (!peer || !peer->IsConnected() || peer->GetExtension<ChatUserExtension>() != chatUser) return;
                  if (!member) {
                    message->Respond(SystemMsg::NotPermitted, ResponseStatus::Unauthorized);
                    return;
                  }
                  allowed(chatUser);
                });
}

// `joined` runs only when the user is in the channel, newly or from before, and has to send the
// success answer; each refusal has been answered by then.
void ChatModule::Join(const IncommingMessagePtr& message, const std::shared_ptr<ChatUserExtension>& user,
                      const std::string& name, std::function<void(ChatUserExtension& user, ChatChannel& channel)> joined) {
  // Called only while the module lives: CheckAccess drops answers that come after it.
  CheckAccess(message, user, name,
              [this, message, name, joined = std::move(joined)](const std::shared_ptr<ChatUserExtension>& member) {
                if (std::shared_ptr<ChatChannel> channel = JoinChecked(message, member, name)) joined(*member, *channel);
              });
}

std::shared_ptr<ChatChannel> ChatModule::JoinChecked(const IncommingMessagePtr& message,
                                                     const std::shared_ptr<ChatUserExtension>& user,
                                                     const std::string& name) {
  std::shared_ptr<ChatChannel> channel = GetChannel(name);
  // The limit is tested here, after any look-up, because other joins may have completed while it
  // ran. Someone at the limit may still repeat a join to a channel they are in, and testing before
  // the channel is created leaves no empty one behind.
  if (!(channel && channel->HasUser(*user)) && user->CurrentChannels.size() >= MaxChannelsPerUser) {
    message->Respond(SystemMsg::InvalidRequest, ResponseStatus::Failed);
    return nullptr;
  }
  if (!channel) channel = channels_.emplace(name, std::make_shared<Channel>(name, self_)).first->second;
  if (channel->HasUser(*user)) return channel;
  if (!channel->AddUser(user)) {
    // A channel just created for a refused user has no member whose leaving would remove it, so it
    // is removed here.
    if (channel->Users().empty()) channels_.erase(name);
    message->Respond(SystemMsg::NotPermitted, ResponseStatus::Unauthorized);
    return nullptr;
  }
  return channel;
}

void ChatModule::ChannelLeft(ChatChannel& channel) {
  if (!channel.Users().empty()) return;
  auto it = channels_.find(channel.Name());
  // The identity check protects a newer channel of the same name from being dropped on behalf of
  // an old one that something still held.
  if (it != channels_.end() && it->second.get() == &channel) channels_.erase(it);
}

// ---- handlers ----

void ChatModule::HandlePickUsername(const IncommingMessagePtr& message) {
  // Chat names are the accounts' user names.
  message->Respond(SystemMsg::InvalidRequest, ResponseStatus::Failed);
}

void ChatModule::HandleJoinChannel(const IncommingMessagePtr& message) {
  auto user = RequireUser(message);
  if (!user) return;
  Join(message, user, message->AsString(),
       [message](ChatUserExtension&, ChatChannel&) { message->Respond(ResponseStatus::Success); });
}

// Needs no access check, since it reveals nothing: leaving a channel that does not exist, or that
// the user is not in, also answers Success.
void ChatModule::HandleLeaveChannel(const IncommingMessagePtr& message) {
  auto user = RequireUser(message);
  if (!user) return;
  const std::string name = message->AsString();
  if (!IsValidChannelName(name)) {
    message->Respond(SystemMsg::InvalidRequest, ResponseStatus::Invalid);
    return;
  }
  // Held here: the channel may drop out of the module while the user leaves it.
  if (std::shared_ptr<ChatChannel> channel = GetChannel(name)) channel->RemoveUser(*user);
  message->Respond(ResponseStatus::Success);
}

void ChatModule::HandleGetCurrentChannels(const IncommingMessagePtr& message) {
  auto user = RequireUser(message);
  if (!user) return;
  std::vector<std::string> names;
  names.reserve(user->CurrentChannels.size());
  for (const ChatChannel* channel : user->CurrentChannels) names.push_back(channel->Name());
  // Sorted so that the answer does not depend on how CurrentChannels orders its pointers.
  std::sort(names.begin(), names.end());
  message->Respond(Networking::SerializationExtensions::ToBytes(names), ResponseStatus::Success);
}

void ChatModule::HandleGetUsersInChannel(const IncommingMessagePtr& message) {
  auto user = RequireUser(message);
  if (!user) return;
  const std::string name = message->AsString();
  // A channel that does not exist gives an empty list with Success. It is looked up inside the
  // callback because it may appear or vanish during a membership check.
  CheckAccess(message, user, name, [this, message, name](const std::shared_ptr<ChatUserExtension>&) {
    std::shared_ptr<ChatChannel> channel = GetChannel(name);
    const std::vector<std::string> users = channel ? channel->Users() : std::vector<std::string>{};
    message->Respond(Networking::SerializationExtensions::ToBytes(users), ResponseStatus::Success);
  });
}

void ChatModule::HandleSetDefaultChannel(const IncommingMessagePtr& message) {
  auto user = RequireUser(message);
  if (!user) return;
  Join(message, user, message->AsString(), [message](ChatUserExtension& member, ChatChannel& channel) {
    // A raw pointer is enough: the user is a member at this point, and both RemoveUser and the
    // channel's destructor clear it.
    member.DefaultChannel = &channel;
    message->Respond(ResponseStatus::Success);
  });
}

// Validates the packet before acting on it, then replaces the sender and rank, so both kinds of
// line go out with the server's values. Each path answers the message exactly once.
void ChatModule::HandleChatMessage(const IncommingMessagePtr& message) {
  auto user = RequireUser(message);
  if (!user) return;
  ChatMessagePacket packet;
  try {
    message->Deserialize(packet);
  } catch (const std::exception&) {
    message->Respond(SystemMsg::InvalidRequest, ResponseStatus::Invalid);
    return;
  }
  // What reaches other clients is text they can read; the receiver names a channel or user.
  if (!Korvane::Utf8::IsValid(packet.Message) || !Korvane::Utf8::IsValid(packet.Receiver)) {
    message->Respond(SystemMsg::InvalidRequest, ResponseStatus::Invalid);
    return;
  }
  if (user->IsForbidden()) {
    message->Respond(SystemMsg::NotPermitted, ResponseStatus::Unauthorized);
    return;
  }
  if (HrxChatClient::IsTooLong(packet.Message)) {
    message->Respond(HrxChatClient::MessageTooLong, ResponseStatus::Failed);
    return;
  }
  // Whatever the client wrote there: nobody speaks under another name or rank.
  packet.Sender = user->Username;
  packet.ladderRank = LadderRankOf ? LadderRankOf(*user->UserExtension) : LadderRank::Undetermined;

  switch (packet.Type) {
    case ChatMessageType::ChannelMessage: {
      std::shared_ptr<ChatChannel> channel;
      // An empty receiver means the default channel; BroadcastMessage later fills in its real name
      // for the members.
      if (packet.Receiver.empty()) {
        if (!user->DefaultChannel) {
          message->Respond(SystemMsg::InvalidRequest, ResponseStatus::Failed);
          return;
        }
        // Takes shared ownership, because a send may end connections and the last member leaving
        // would otherwise destroy the channel during the broadcast.
        channel = user->DefaultChannel->shared_from_this();
      } else {
        channel = GetChannel(packet.Receiver);
      }
      // A channel the user is not in looks the same whether it exists or not.
      if (!channel || !channel->HasUser(*user)) {
        message->Respond(SystemMsg::NotPermitted, ResponseStatus::Unauthorized);
        return;
      }
      channel->BroadcastMessage(packet);
      message->Respond(ResponseStatus::Success);
      return;
    }
    case ChatMessageType::PrivateMessage:
      SendPrivateMessage(message, packet);
      return;
    default:
      message->Respond(SystemMsg::InvalidRequest, ResponseStatus::Invalid);
      return;
  }
}

// Expects a packet whose text, sender and rank HandleChatMessage has already settled. An empty
// name, an unknown user and one whose connection is gone get the same answer.
void ChatModule::SendPrivateMessage(const IncommingMessagePtr& message, ChatMessagePacket& packet) {
  std::shared_ptr<IUserExtension> receiver = packet.Receiver.empty() ? nullptr : auth_->GetLoggedInUser(packet.Receiver);
  if (!receiver || !receiver->Peer().IsConnected()) {
    message->Respond(SystemMsg::AccountNotFound, ResponseStatus::Failed);
    return;
  }
  // Replaces what the client typed with the account's own spelling of the name. Only the receiver
  // is sent the line; the sender just gets Success.
  packet.Receiver = receiver->Username();
  Networking::Message line = Networking::MessageHelper::Create(HrxOpCodes::ChatMessage, packet);
  receiver->Peer().SendMessage(line, Networking::DeliveryMethod::Reliable);
  message->Respond(ResponseStatus::Success);
}

}  // namespace Vessik::MasterServer

KORVANE_DEFINE_TYPE(Vessik::MasterServer::ChatModule)

/*
 * Turns chat packets, room adverts and local notices into one record of lines, and keeps track of
 * which channels the client is in. Each source builds a ReceivedMessage that ends in
 * OnReceiveMessage, which announces the line and then records it. Joins and leaves wait in pending
 * lists until their answer arrives, and two mirrored maps tie a channel to an alias whose number
 * doubles as the filter bit of its lines. The join handler at the end drives the manager from the
 * scene's start, team pushes and matching events, and does nothing to the channels while no
 * manager instance exists.
 */
#include "client/session/chat_room_manager.h"

#include <algorithm>
#include <charconv>

#include "client/session/korvane_game_manager.h"
#include "client/session/matching_room_advertising_manager.h"
#include "client/session/network_event_listener.h"
#include "content/items/databases.h"
#include "content/localization/localization_table.h"
#include "content/settings/settings_documents.h"
#include "engine/core/world_local.h"
#include "gameserver/network/qe_unet_hrx_network_manager.h"
#include "masterserver/net/hrx.h"
#include "masterserver/net/hrx_chat_client.h"
#include "match/player_properties.h"

namespace Korvane {

namespace ms = Vessik::MasterServer;

namespace chat_room_detail {

// Lives outside the manager, so lines stored here outlast a destroyed manager and seed the record
// of the next one in Awake.
engine::WorldLocal<std::vector<ReceivedMessage>> persisted;

// Looked up afresh at each use and null while no Hrx exists, so each caller tests the result
// first.
ms::HrxChatClient* Chat() { return ms::Hrx::Exists() ? ms::Hrx::Client().Get<ms::HrxChatClient>().get() : nullptr; }

bool Holds(const std::vector<std::string>& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// Removes every equal entry, so a name pushed twice goes with one answer; a name that is not in
// the list changes nothing.
void Drop(std::vector<std::string>& list, const std::string& name) { std::erase(list, name); }

// The term's text in the current language; empty when the tables lack it.
std::string Term(std::string_view term) {
  const LocalizationTable& table = LocalizationTable::instance();
  return table.HasTranslation(term) ? table.GetTranslation(term) : std::string();
}

template <typename T>
bool ParseWhole(const std::string& text, T& value) {
  // The parse has to succeed and use up the whole text: "12" passes, while "12a", " 12" and an
  // empty text fail. A number too large for T fails as well, such as "300" for a std::uint8_t.
  // After "12a" the value already holds 12, so it must not be used when the result is false.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && error == std::errc{} && end == text.data() + text.size();
}

}  // namespace chat_room_detail

using namespace chat_room_detail;

std::vector<ReceivedMessage>& ChatRoomManager::persistanceReceivedMessages() { return persisted.Get(); }

void ChatRoomManager::Awake() {
  Singleton<ChatRoomManager>::Awake();
  receivedMessages_.reserve(16);
  // A copy, taken before the subscription below, so the stored lines stand ahead of anything
  // received from now on.
  receivedMessages_ = persistanceReceivedMessages();
  if (ms::HrxChatClient* chat = Chat()) {
    // The callback holds a Ref and tests it on each packet, so it does nothing once the manager
    // can no longer be reached through it.
    engine::Ref<ChatRoomManager> self(this);
    chatToken_ = chat->MessageReceived().Subscribe([self](const ms::ChatMessagePacket& packet) {
      if (ChatRoomManager* alive = self.Get()) alive->MessageReceived(packet);
    });
    // Marks chatToken_ as a real subscription; OnDestroy unsubscribes only when this is set.
    subscribedChat_ = true;
  }
}

void ChatRoomManager::Start() {
  if (MatchingRoomAdvertisingManager* adverts = MatchingRoomAdvertisingManager::instance()) {
    engine::Ref<ChatRoomManager> self(this);
    advertToken_ = adverts->onReceiveMatchingRoomAdvertising().Subscribe(
        [self](const std::string& username, LadderRank rank, std::int32_t roomId, const Vessik::Networking::StringMap& p) {
          if (ChatRoomManager* alive = self.Get()) alive->OnReceiveMatchingRoomAdvertising(username, rank, roomId, p);
        });
    subscribedAdverts_ = true;
  }
}

void ChatRoomManager::OnDestroy() {
  ms::HrxChatClient* chat = Chat();
  if (chat && subscribedChat_) chat->MessageReceived().Unsubscribe(chatToken_);
  if (chat) {
    // Channels still being joined are left too, since the master may grant the join after this
    // object is gone. The requests go straight to the chat client with an empty answer, so neither
    // the lists nor onLeaveChannel_ are touched during destruction.
    std::vector<std::string> leaving = joiningChannels_;
    leaving.insert(leaving.end(), joinnedChannels_.begin(), joinnedChannels_.end());
    for (const auto& channel : leaving) chat->LeaveChannel(channel, [](bool, const std::optional<std::string>&) {});
  }
  if (MatchingRoomAdvertisingManager* adverts = MatchingRoomAdvertisingManager::instance(); adverts && subscribedAdverts_)
    adverts->onReceiveMatchingRoomAdvertising().Unsubscribe(advertToken_);
  Singleton<ChatRoomManager>::OnDestroy();
}

void ChatRoomManager::JoinChannel(const std::string& channel, std::optional<ChannelAlias> alias, SuccessCallback callback) {
  // A channel that is joined or being joined counts as success at once: no request goes out,
  // onJoinChannel_ does not fire, and the channel keeps the alias state it has. A channel being
  // left does not count, so it can be joined again before the leave is answered.
  if (IsInChannel(channel, true)) {
    if (callback) callback(true, std::nullopt);
    return;
  }
  // Entered before the request, so a second call made while the answer is pending stops at the
  // check above.
  joiningChannels_.push_back(channel);
  ms::HrxChatClient* chat = Chat();
  engine::Ref<ChatRoomManager> self(this);
  // Settles the join: the lists and alias are updated first, so the callback and the event's
  // listeners already see the new state.
  auto answer = [self, channel, alias, callback = std::move(callback)](bool success, const std::optional<std::string>& error) {
    ChatRoomManager* alive = self.Get();
    if (!alive) return;
    Drop(alive->joiningChannels_, channel);
    if (success) {
      if (alias) alive->RememberChannelAlias(channel, *alias);
      // A channel rejoined while its leave is pending is still in the joined list, so the check
      // keeps it from being entered twice.
      if (!Holds(alive->joinnedChannels_, channel)) alive->joinnedChannels_.push_back(channel);
    }
    if (callback) callback(success, error);
    // Fires after a refusal as well and carries only the name; a listener that needs the outcome
    // has to ask IsInChannel.
    alive->onJoinChannel_(channel);
  };
  // Without a chat client the same answer runs immediately, which also takes the channel back out
  // of the joining list.
  if (!chat) return answer(false, std::string(ms::HrxChatClient::NotConnected));
  chat->JoinChannel(channel, std::move(answer));
}

void ChatRoomManager::LeaveChannel(const std::string& channel, SuccessCallback callback) {
  // Leaving a channel that is not held, or whose leave is already pending, reports success without
  // a request or an event.
  if (!IsInChannel(channel, true)) {
    if (callback) callback(true, std::nullopt);
    return;
  }
  leavingChannels_.push_back(channel);
  ms::HrxChatClient* chat = Chat();
  engine::Ref<ChatRoomManager> self(this);
  auto answer = [self, channel, callback = std::move(callback)](bool success, const std::optional<std::string>& error) {
    ChatRoomManager* alive = self.Get();
    if (!alive) return;
    Drop(alive->leavingChannels_, channel);
    // A refused leave keeps both the channel and its alias. With the leaving mark already gone,
    // IsInChannel reports the channel as held again.
    if (success) {
      alive->RemoveChannelAlias(channel);
      Drop(alive->joinnedChannels_, channel);
    }
    if (callback) callback(success, error);
    alive->onLeaveChannel_(channel);
  };
  if (!chat) return answer(false, std::string(ms::HrxChatClient::NotConnected));
  chat->LeaveChannel(channel, std::move(answer));
}

void ChatRoomManager::LeaveChannel(ChannelAlias alias, SuccessCallback callback) {
  // An alias without a channel yields an empty name, which is treated like any other name that is
  // not in the lists.
  LeaveChannel(GetChannel(alias), std::move(callback));
}

bool ChatRoomManager::IsInChannel(const std::string& channel, bool includeJoiningOrLeaving) const {
  // Counts only confirmed joins, so a channel being left still answers true here until the master
  // agrees.
  if (!includeJoiningOrLeaving) return Holds(joinnedChannels_, channel);
  // A pending leave outweighs the other two lists: a joined channel that is being left answers
  // false with the flag set and true without it.
  if (Holds(leavingChannels_, channel)) return false;
  return Holds(joiningChannels_, channel) || Holds(joinnedChannels_, channel);
}

bool ChatRoomManager::IsInChannel(ChannelAlias alias, bool includeJoiningOrLeaving) const {
  // JoinChannel records an alias only when the join succeeds, so a first join that is still
  // pending is not found by alias, only by name.
  const std::string channel = GetChannel(alias);
  return !channel.empty() && IsInChannel(channel, includeJoiningOrLeaving);
}

std::string ChatRoomManager::GetChannel(ChannelAlias alias) const {
  const auto it = aliasToChanelDictionary_.find(alias);
  return it == aliasToChanelDictionary_.end() ? std::string() : it->second;
}

std::optional<ChannelAlias> ChatRoomManager::GetChannelAlias(const std::string& channel) const {
  if (channel.empty()) return std::nullopt;
  const auto it = channelToAliasDictionary_.find(channel);
  if (it == channelToAliasDictionary_.end()) return std::nullopt;
  return it->second;
}

// Builds the mask from the lines the player can currently use. With the world and team channels
// joined and no private target it is 64 | 1 | 8 = 73; a target adds 32 and makes 105. The cast
// works because each channel alias has the same number as its ChannelFilter bit, so the two must
// stay equal.
std::int32_t ChatRoomManager::GetAvailableChannelFilter() const {
  std::int32_t filter = ChannelFilter::SYSTEM;
  if (privateMessageTarget_ && !privateMessageTarget_->empty()) filter |= ChannelFilter::PRIVATE;
  for (const auto& channel : joinnedChannels_)
    if (const auto alias = GetChannelAlias(channel)) filter |= static_cast<std::int32_t>(*alias);
  return filter;
}

void ChatRoomManager::RetriveReceivedMessagesRecord(std::int32_t filter, std::vector<ReceivedMessage>& result,
                                                    std::int32_t messageCount) const {
  result.clear();
  // Walks from the newest line back, so the limit cuts off the oldest matches, and the final
  // reverse restores reading order. For kinds 64, 1, 64, 64 with filter 64 and a count of 2, the
  // fourth and third lines are taken and returned as third, fourth. A count of zero or less gives
  // an empty result.
  for (auto it = receivedMessages_.rbegin(); it != receivedMessages_.rend(); ++it) {
    if (static_cast<std::int32_t>(result.size()) >= messageCount) break;
    if ((filter & it->filter) != 0) result.push_back(*it);
  }
  std::reverse(result.begin(), result.end());
}

void ChatRoomManager::SetPrivateMessageTarget(const std::optional<std::string>& target) {
  privateMessageTarget_ = target;
  // Listeners receive an empty string when the target is cleared.
  onPrivateMessageTargetChanged_(target.value_or(std::string()));
}

// True means only that the request was handed to the chat client. A refusal shows up later as a
// system line, and a success as the player's own line, built here from the local name and rank.
bool ChatRoomManager::SendPrivateMessage(const std::string& message) {
  if (!privateMessageTarget_ || privateMessageTarget_->empty()) return false;
  ms::HrxChatClient* chat = Chat();
  if (!chat) return false;
  engine::Ref<ChatRoomManager> self(this);
  chat->SendPrivateMessage(*privateMessageTarget_, message,
                           [self, message](bool success, const std::optional<std::string>& error) {
                             ChatRoomManager* alive = self.Get();
                             if (!alive) return;
                             if (!success) return alive->InvokeSystemMessage(error.value_or(std::string()), false);
                             const PlayerProperties* own = PlayerProperties::mine();
                             const LadderRank rank = own ? static_cast<LadderRank>(own->ladderRank()) : LadderRank::Undetermined;
                             alive->OnReceivePrivateMessage(KorvaneGameManager::state().username.value_or(std::string()),
                                                            alive->privateMessageTarget_.value_or(std::string()), rank,
                                                            message);
                           });
  return true;
}

bool ChatRoomManager::SendChannelMessage(ChannelAlias channelAlias, const std::string& message) {
  const std::string channel = GetChannel(channelAlias);
  if (channel.empty()) return false;
  ms::HrxChatClient* chat = Chat();
  if (!chat) return false;
  engine::Ref<ChatRoomManager> self(this);
  // Unlike a private message, a success adds no line here; only a failure is shown, through
  // SendMessageCallback.
  chat->SendChannelMessage(channel, message, [self](bool success, const std::optional<std::string>& error) {
    if (ChatRoomManager* alive = self.Get()) alive->SendMessageCallback(success, error);
  });
  return true;
}

void ChatRoomManager::SendMessageCallback(bool success, const OptionalText& error) {
  if (!success) InvokeSystemMessage(error.value_or(std::string()), false);
}

void ChatRoomManager::InvokeSystemMessage(const std::string& message, bool persistance) {
  ReceivedMessage line;
  line.filter = ChannelFilter::SYSTEM;
  line.message = message;
  line.time = std::chrono::system_clock::now();
  OnReceiveMessage(std::move(line), persistance);
}

void ChatRoomManager::InvokeLocalPrivateMessage(const std::string& sender, const std::string& receiver,
                                                LadderRank senderLadderRank, const std::string& message) {
  // Sends nothing to the master; the line takes the same path as a received private message.
  OnReceivePrivateMessage(sender, receiver, senderLadderRank, message);
}

void ChatRoomManager::OnReceivePrivateMessage(const std::string& sender, const std::string& receiver, LadderRank rank,
                                              const std::string& message) {
  ReceivedMessage line;
  line.filter = ChannelFilter::PRIVATE;
  line.sender = sender;
  line.receiver = receiver;
  line.senderLadderRank = rank;
  line.message = message;
  line.time = std::chrono::system_clock::now();
  OnReceiveMessage(std::move(line), false);
}

void ChatRoomManager::MessageReceived(const ms::ChatMessagePacket& packet) {
  switch (packet.Type) {
    case ms::ChatMessageType::PrivateMessage:
      return OnReceivePrivateMessage(packet.Sender, packet.Receiver, packet.ladderRank, packet.Message);
    case ms::ChatMessageType::ChannelMessage: {
      // For a channel message the packet's Receiver holds the channel name, and its alias decides
      // the filter bit.
      const auto alias = GetChannelAlias(packet.Receiver);
      if (!alias) return;
      ReceivedMessage line;
      line.filter = static_cast<std::int32_t>(*alias);
      line.sender = packet.Sender;
      line.senderLadderRank = packet.ladderRank;
      line.message = packet.Message;
      line.time = std::chrono::system_clock::now();
      return OnReceiveMessage(std::move(line), false);
    }
    case ms::ChatMessageType::SystemMessage:
      // The packet carries a term rather than finished text. This is the one call here that asks
      // for the line to be stored beyond the manager's life.
      return InvokeSystemMessage(Term(packet.Message), true);
    default:
      return;
  }
}

void ChatRoomManager::OnReceiveMatchingRoomAdvertising(const std::string& username, LadderRank ladderRank,
                                                       std::int32_t matchingRoomID,
                                                       const Vessik::Networking::StringMap& properties) {
  const auto mapType = properties.find("mapType");
  const auto levelId = properties.find("gameLevelId");
  if (mapType == properties.end() || levelId == properties.end()) return;
  std::uint8_t type = 0;
  std::uint32_t id = 0;
  // Both values arrive as text, so a malformed or out-of-range number drops the advert just as
  // another map type does.
  if (!ParseWhole(mapType->second, type) || type != static_cast<std::uint8_t>(MapType::PVE) ||
      !ParseWhole(levelId->second, id))
    return;
  const GameLevelDatabase* levels = GameLevelDatabase::instance();
  // The cast gives null both for an id the database does not know and for an item that is not a
  // GameLevel.
  const auto* level = levels ? dynamic_cast<const GameLevel*>(levels->GetItemByID(id)) : nullptr;
  if (!level) return;
  ReceivedMessage line;
  line.filter = ChannelFilter::INVITE;
  line.sender = username;
  line.senderLadderRank = ladderRank;
  line.message = level->itemName();
  line.time = std::chrono::system_clock::now();
  line.matchingRoomID = matchingRoomID;
  // Worked out once on arrival and stored with the line; it does not follow later changes in stage
  // availability.
  line.matchingRoomAvailable = level->IsAvailable(false, [](const BaseStage& stage) {
    return ClientStageManager::instance().IsStageAvailable(&stage);
  });
  OnReceiveMessage(std::move(line), false);
}

void ChatRoomManager::OnReceiveMessage(ReceivedMessage receivedMessage, bool persistance) {
  // Listeners hear the line before it is recorded, so receivedMessages() does not contain it yet
  // during the event.
  onReceiveMessage_(receivedMessage);
  // Checked after the event, so lines a listener added meanwhile are counted. With 512 lines held,
  // the oldest goes and the new one brings the count back to 512.
  if (receivedMessages_.size() >= maxReceivedMessageRecordCount) receivedMessages_.erase(receivedMessages_.begin());
  // Copied before the move below empties the line.
  if (persistance) persistanceReceivedMessages().push_back(receivedMessage);
  receivedMessages_.push_back(std::move(receivedMessage));
}

// Keeps the two maps exact mirrors, with one channel per alias and one alias per channel. If Team
// names KRM_TEAM_5 and KRM_TEAM_7 takes it over, the entry of KRM_TEAM_5 is removed, so its lines
// no longer count as team lines. That channel stays in the joined list, only without an alias.
void ChatRoomManager::RememberChannelAlias(const std::string& channel, ChannelAlias alias) {
  if (const auto old = channelToAliasDictionary_.find(channel); old != channelToAliasDictionary_.end()) {
    // The partner entry is erased first because its key is read through the iterator that the next
    // line invalidates.
    aliasToChanelDictionary_.erase(old->second);
    channelToAliasDictionary_.erase(old);
  }
  if (const auto old = aliasToChanelDictionary_.find(alias); old != aliasToChanelDictionary_.end()) {
    channelToAliasDictionary_.erase(old->second);
    aliasToChanelDictionary_.erase(old);
  }
  channelToAliasDictionary_[channel] = alias;
  aliasToChanelDictionary_[alias] = channel;
}

void ChatRoomManager::RemoveChannelAlias(const std::string& channel) {
  const auto it = channelToAliasDictionary_.find(channel);
  // A channel that lost its alias to another stops here, so leaving KRM_TEAM_5 late does not take
  // Team away from KRM_TEAM_7.
  if (it == channelToAliasDictionary_.end()) return;
  aliasToChanelDictionary_.erase(it->second);
  channelToAliasDictionary_.erase(it);
}

// ---- the automatic channels ----

std::string ChatRoomChannelJoinHandler::RegionChannel() {
  // With a room access whose RoomId is 12 the name is KRM_Region_12.
  const auto& access = QeHrx::QeUnetHrxNetworkManager::Class().roomAccessPacket;
  return access ? RegionChannelPrefix + std::to_string(access->RoomId) : std::string(DefaultRegionChannel);
}

void ChatRoomChannelJoinHandler::Awake() {
  KorvaneGameManager::RegisterEventListener(this);
  KorvaneGameManager::RegisterMatchingEventListener(this);
}

void ChatRoomChannelJoinHandler::OnDestroy() {
  // Mirrors Awake: the listener lists were given this object's own pointer, so both entries must
  // go with it.
  KorvaneGameManager::UnregisterEventListener(this);
  KorvaneGameManager::UnregisterMatchingEventListener(this);
}

void ChatRoomChannelJoinHandler::Start() {
  ChatRoomManager* chat = ChatRoomManager::instance();
  if (!chat) return;
  chat->JoinChannel(worldChannelName, ChannelAlias::World);
  // The region is chosen once, from the room access held at this moment.
  chat->JoinChannel(RegionChannel(), ChannelAlias::Region);
}

// Compares each team push with the one before it to find what changed. The first push has no
// earlier members to compare, so it reports nobody as having left.
void ChatRoomChannelJoinHandler::OnRefreshTeamInfo(TeamStatus status, std::uint64_t teamId,
                                                   const std::vector<PlayerTeamMemberInfo>& teamMembers,
                                                   const std::vector<PlayerTeamMemberInfo>&) {
  ChatRoomManager* chat = ChatRoomManager::instance();
  if (chat) {
    const std::string channel = TeamChannelPrefix + std::to_string(teamId);
    if (status == TeamStatus::NotInTeam && lastTeamStatus_ != TeamStatus::NotInTeam) {
      chat->InvokeSystemMessage(Term("YOU_HAVE_LEFT_THE_TEAM"), false);
      // Left by alias because the handler does not keep the id of the former team.
      chat->LeaveChannel(ChannelAlias::Team);
    }
    // Pending joins count too, so repeated pushes for the same team do not send further requests.
    if (status != TeamStatus::NotInTeam && !chat->IsInChannel(channel, true)) chat->JoinChannel(channel, ChannelAlias::Team);
    if (status != TeamStatus::NotInTeam) {
      for (const auto& old : lastTeamMembers_) {
        // Members are matched by username: with A and B before and only A now, one line is written
        // for B.
        const bool stays = std::any_of(teamMembers.begin(), teamMembers.end(),
                                       [&](const PlayerTeamMemberInfo& member) { return member.username == old.username; });
        if (stays) continue;
        std::string text = Term("TEAM_MEMBER_HAS_LEFT");
        // Replaces the first placeholder only; a text without one is shown unchanged.
        if (const auto at = text.find("{0}"); at != std::string::npos) text.replace(at, 3, old.username);
        chat->InvokeSystemMessage(text, false);
      }
    }
  }
  // Stored even when there is no chat manager, so the next push is compared with this one and not
  // with an older state.
  lastTeamStatus_ = status;
  lastTeamMembers_ = teamMembers;
}

void ChatRoomChannelJoinHandler::OnStartMatching(const MatchingRoomInfo& info) {
  ChatRoomManager* chat = ChatRoomManager::instance();
  // The room's channel borrows the Team alias, so it is joined only while the player has no team
  // and that alias is not in use. Room 42 gives KRM_ROOM_42.
  if (!chat || NetworkEventListener::teamStatus() != TeamStatus::NotInTeam || chat->IsInChannel(ChannelAlias::Team, true) ||
      info.matchingType != "PVE")
    return;
  chat->JoinChannel(RoomChannelPrefix + std::to_string(info.matchingRoomID), ChannelAlias::Team);
  // Kept only when a join was requested, so OnStopMatching has nothing to leave after a matching
  // that was passed over.
  lastMatchingRoomInfo_ = info;
}

void ChatRoomChannelJoinHandler::OnStopMatching(bool) {
  ChatRoomManager* chat = ChatRoomManager::instance();
  if (!lastMatchingRoomInfo_) return;
  // Left by name, since the Team alias may have moved to a real team's channel in the meantime.
  if (chat) chat->LeaveChannel(RoomChannelPrefix + std::to_string(lastMatchingRoomInfo_->matchingRoomID));
  lastMatchingRoomInfo_.reset();
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::ChatRoomManager)
KORVANE_DEFINE_TYPE(Korvane::ChatRoomChannelJoinHandler)

/*
 * Carries chat lines between the master's chat client and the hub's windows. Delivered packets
 * enter through Receive, accepted private sends through their own answer, and failures as system
 * lines; all of them end in the data center's File, which stamps, stores and announces them. A
 * channel line is not filed when sent, only when it comes back as a packet. The static events link
 * the manager, the data center and their listeners, so neither side needs the other's instance.
 * The team and clan managers turn pushes into joins and leaves, and the channel names they hold
 * also help to sort incoming lines by mode.
 */
#include "ui/social/safe_zone_chat.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "client/session/chat_room_manager.h"
#include "client/session/korvane_game_manager.h"
#include "content/localization/localization_table.h"
#include "engine/core/debug.h"
#include "engine/core/world_local.h"
#include "masterserver/modules/spawners/hrx_spawners_server.h"
#include "gameserver/network/qe_unet_hrx_network_manager.h"
#include "masterserver/net/chat_message_packet.h"
#include "masterserver/net/hrx.h"
#include "masterserver/net/hrx_chat_client.h"
#include "ui/menus/main_menu_panel_manager.h"
#include "ui/social/social_text.h"

namespace Korvane::UI {

namespace ms = Vessik::MasterServer;

namespace safe_zone_chat_detail {

// Indexed by the enum's value, so the order must match SafeZoneChatmode: World is 1 and
// kModeNames[1] is "World". The names are also the channels that are joined, so renaming one
// changes the channel as well as the label.
constexpr std::array<std::string_view, 7> kModeNames = {"ALL", "World", "Team", "Clan", "Private", "Region", "System"};

// The manager's and the data center's static accessors hand out these members, so a listener can
// subscribe before either component exists.
struct ChatEvents {
  engine::Event<SafeZoneChatmode, const SafeZoneGameChatData&> update;
  engine::Event<SafeZoneChatmode> view;
  engine::Event<SafeZoneChatmode> input;
  engine::Event<const std::string&> privateUser;
};
engine::WorldLocal<ChatEvents> events;

// Null while there is no Hrx; each caller checks for that and treats it as not connected or has
// nothing to do. Exists is asked first so that Client is not reached without it.
ms::HrxChatClient* Chat() { return ms::Hrx::Exists() ? ms::Hrx::Client().Get<ms::HrxChatClient>().get() : nullptr; }

bool IsSpawnedProcess() { return ms::HrxSpawnersServer::IsSpawnedProcess(); }

LadderRank OwnRank() {
  const PlayerProperties* own = PlayerProperties::mine();
  return own ? static_cast<LadderRank>(own->ladderRank()) : LadderRank::Undetermined;
}

// Text that is no known term comes back unchanged, so a system line may be given either a term or
// finished text.
std::string Translated(const std::string& term) {
  const LocalizationTable& table = LocalizationTable::instance();
  return table.HasTranslation(term) ? table.GetTranslation(term) : term;
}

// The chat client's reason of a failure, or the generic one.
std::string Reason(const std::optional<std::string>& error) {
  return error && !error->empty() ? *error : std::string(ms::HrxChatClient::UnknownError);
}

// Relays a send's outcome; a failure becomes one system line first.
ms::HrxChatClient::SuccessCallback Relay(SuccessCallback callback) {
  // The system line is filed before the callback runs, so the callback already finds it in the
  // data center. The callback gets the untranslated reason on failure and no error at all on
  // success, whatever the client passed.
  return [callback = std::move(callback)](bool success, const std::optional<std::string>& error) {
    if (!success) SafeZoneGameChatManager::SendSystemMessageToUser(Reason(error));
    if (callback) callback(success, success ? std::nullopt : std::optional<std::string>(Reason(error)));
  };
}

}  // namespace safe_zone_chat_detail

using namespace safe_zone_chat_detail;
using SocialText::OwnName;

std::string_view ModeName(SafeZoneChatmode mode) {
  // A negative value turns into a huge index here, so the one bound check covers both ends; a
  // value of 7 or -1 gives an empty name.
  const auto index = static_cast<std::size_t>(mode);
  return index < kModeNames.size() ? kModeNames[index] : std::string_view();
}

std::optional<SafeZoneChatmode> ModeOfName(std::string_view name) {
  for (std::size_t i = 0; i < kModeNames.size(); ++i) {
    const std::string_view candidate = kModeNames[i];
    // The comparison below reads as many characters from the name as the candidate has, so unequal
    // lengths must be ruled out first. It also keeps "Wor" from passing for "World".
    if (candidate.size() != name.size()) continue;
    const bool same = std::equal(candidate.begin(), candidate.end(), name.begin(), [](char a, char b) {
      // tolower is undefined for negative values, which a plain char can hold for non-ASCII text,
      // hence the casts.
      return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
    if (same) return static_cast<SafeZoneChatmode>(i);
  }
  return std::nullopt;
}

// ---- data center ----

engine::Event<const std::string&>& SafeZoneGameChatDataCenter::OnPrivateUserRegistration() { return events.Get().privateUser; }

void SafeZoneGameChatDataCenter::Awake() {
  Singleton<SafeZoneGameChatDataCenter>::Awake();
  // Creates the empty System list. GetTargetChannelMessageList reads it with at(), which would
  // throw if a mode's view were asked for before any system line was filed.
  messagedict_[SafeZoneChatmode::System];
}

void SafeZoneGameChatDataCenter::OnEnable() {
  if (subscribed_) return;
  // The handlers hold a Ref instead of this, so an event raised after the component is gone does
  // nothing.
  engine::Ref<SafeZoneGameChatDataCenter> self(this);
  inputToken_ = SafeZoneGameChatManager::OnRefreshGameChatInputHandler().Subscribe([self](SafeZoneChatmode mode) {
    if (auto* alive = self.Get()) alive->SetGameChatInputMode(mode);
  });
  viewToken_ = SafeZoneGameChatManager::OnRefreshGameChatViewHandler().Subscribe([self](SafeZoneChatmode mode) {
    if (auto* alive = self.Get()) alive->SetGameChatViewMode(mode);
  });
  // The flag pairs each subscription with one removal: a repeated enable adds no second handler,
  // and a disable without a subscription does not use empty tokens.
  subscribed_ = true;
}

void SafeZoneGameChatDataCenter::OnDisable() {
  if (!subscribed_) return;
  SafeZoneGameChatManager::OnRefreshGameChatInputHandler().Unsubscribe(inputToken_);
  SafeZoneGameChatManager::OnRefreshGameChatViewHandler().Unsubscribe(viewToken_);
  subscribed_ = false;
}

SafeZoneChatRoomManager* SafeZoneGameChatDataCenter::safeZoneChatRoomManager() const {
  // The team's room manager is looked up on the same game object. Without it the player counts as
  // being in no team and the room name is empty.
  return gameObject() ? gameObject()->GetComponent<SafeZoneChatRoomManager>() : nullptr;
}

std::string SafeZoneGameChatDataCenter::regionRoomName() {
  // Room 12 gives "Region_12". The empty name without a held access makes JoinChatRoom return
  // without joining.
  const auto& access = QeHrx::QeUnetHrxNetworkManager::Class().roomAccessPacket;
  return access ? "Region_" + std::to_string(access->RoomId) : std::string();
}

std::string SafeZoneGameChatDataCenter::clanChatRoomName() {
  const SafeZoneClanChatRoomManager* clan = SafeZoneClanChatRoomManager::instance();
  return clan ? clan->clanChatRoomName : std::string();
}

bool SafeZoneGameChatDataCenter::isJoinedChatRoom() const {
  const SafeZoneChatRoomManager* rooms = safeZoneChatRoomManager();
  return rooms && rooms->isTeam();
}

std::string SafeZoneGameChatDataCenter::joinRoomName() const {
  const SafeZoneChatRoomManager* rooms = safeZoneChatRoomManager();
  // The name stays set after the team is left, so isJoinedChatRoom, not an empty name, tells
  // whether there is a team now.
  return rooms ? rooms->JoinRoomName() : std::string();
}

std::optional<SafeZoneChatmode> SafeZoneGameChatDataCenter::GetChatRoomMode(const std::string& channelname) {
  // Must come first: without a room access or a clan the names compared below are empty too, and
  // an empty channel would pass for Region.
  if (channelname.empty()) return std::nullopt;
  if (channelname == regionRoomName()) return SafeZoneChatmode::Region;
  if (channelname == clanChatRoomName()) return SafeZoneChatmode::Clan;
  // The part before the first underscore names the mode: "Team_42" gives "Team", while "World" has
  // no underscore and is taken whole. "KRM_7" gives "KRM", which is no mode, so the result is
  // none.
  return ModeOfName(std::string_view(channelname).substr(0, channelname.find('_')));
}

void SafeZoneGameChatDataCenter::File(SafeZoneGameChatData data) {
  // The time is this client's clock at filing and replaces whatever the caller set. Views sort by
  // it, so lines appear in the order they were filed here, not the order they were sent.
  data.dateTime = std::chrono::system_clock::now();
  const SafeZoneChatmode mode = data.safeZoneChatmode;
  messagedict_[mode].push_back(data);
  // The listeners get their own copy: one of them may file another line meanwhile.
  SafeZoneGameChatManager::UpdateGameChatMessageResponse(mode, data);
}

void SafeZoneGameChatDataCenter::SetGameChatMessageData(const std::string& sender, LadderRank ladderRank,
                                                        const std::string& channel, const std::string& message,
                                                        bool isOurMessage) {
  const auto mode = GetChatRoomMode(channel);
  if (!mode) {
    engine::Debug::LogWarning("Chat line of channel \"" + channel + "\" has no chat mode; not filed");
    return;
  }
  // The receiver becomes the mode's name, not the channel's: a line from "Team_42" is stored with
  // "Team". The last empty value is the time, which File fills in.
  File({*mode, sender, ladderRank, message, std::string(ModeName(*mode)), isOurMessage, {}});
}

void SafeZoneGameChatDataCenter::SetGameChatPrivateMessageData(const std::string& sender, LadderRank ladderRank,
                                                               const std::string& receiver, const std::string& message,
                                                               bool isOurMessage) {
  // A private line has no channel to look up, so its mode is set directly and it cannot be dropped
  // for an unknown channel.
  File({SafeZoneChatmode::Private, sender, ladderRank, message, receiver, isOurMessage, {}});
}

std::optional<std::vector<SafeZoneGameChatData>> SafeZoneGameChatDataCenter::GetTargetChannelMessageList(
    SafeZoneChatmode mode) const {
  std::vector<SafeZoneGameChatData> lines;
  if (mode == SafeZoneChatmode::ALL) {
    // The System list is one of the lists walked here, so this branch must not add it again.
    for (const auto& [_, list] : messagedict_) lines.insert(lines.end(), list.begin(), list.end());
  } else {
    const auto own = messagedict_.find(mode);
    // None means no line of this mode has been filed yet, even if system lines exist; those alone
    // do not make a view for the mode.
    if (own == messagedict_.end()) return std::nullopt;
    lines = own->second;
    // Every other single-mode view mixes in the system lines, so a failed send shows up where the
    // player is looking. The System view already holds them and would show each twice.
    if (mode != SafeZoneChatmode::System) {
      const auto& system = messagedict_.at(SafeZoneChatmode::System);
      lines.insert(lines.end(), system.begin(), system.end());
    }
  }
  // The lists are joined one after another, so they need sorting by time. Being stable, the sort
  // keeps lines with equal times in the order they were filed within their mode.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const SafeZoneGameChatData& a, const SafeZoneGameChatData& b) { return a.dateTime < b.dateTime; });
  return lines;
}

void SafeZoneGameChatDataCenter::SetPrivateUserName(const std::string& username) {
  privateUserName = username;
  // Raised after the name is stored, so a listener that reads privateUserName sees the new one.
  OnPrivateUserRegistration()(username);
}

void SafeZoneGameChatDataCenter::SetGameChatColorData(SafeZoneChatmode chatmode, engine::Color color) {
  if (!gameChatColorDataDict_.emplace(chatmode, color).second)
    engine::Debug::LogError("Chat mode " + std::string(ModeName(chatmode)) + " already has a colour");
}

engine::Color SafeZoneGameChatDataCenter::GetGameChatColor(SafeZoneChatmode mode) const {
  const auto it = gameChatColorDataDict_.find(mode);
  // A mode without a registered colour gets this default instead of an error.
  return it == gameChatColorDataDict_.end() ? engine::Color{0, 0, 0, 1} : it->second;
}

void SafeZoneGameChatDataCenter::RegisterInputDropdownChatRoomMode(const std::string& tremName,
                                                                   SafeZoneChatmode targetMode) {
  // The term itself is kept and translated only at lookup, so entries still match after a change
  // of language.
  inputDropDownChatTermdict_.emplace_back(tremName, targetMode);
}

SafeZoneChatmode SafeZoneGameChatDataCenter::GetInputDropdownChatRoomMode(const std::string& channelname) const {
  for (const auto& [term, mode] : inputDropDownChatTermdict_)
    if (Translated(term) == channelname) return mode;
  // Text that matches no entry falls back to ALL. If two terms translate to the same text, the one
  // registered first wins.
  return SafeZoneChatmode::ALL;
}

// ---- manager ----

void SafeZoneGameChatManager::Awake() {
  Singleton<SafeZoneGameChatManager>::Awake();
  // A component that is not the singleton's instance stops here, so the scene's channels are not
  // joined a second time.
  if (instance() != this) return;
  for (SafeZoneChatmode mode : chatRoomList) JoinChatRoom(std::string(ModeName(mode)));
}

void SafeZoneGameChatManager::JoinChatRoom(const std::string& channalName, JoinCallback callback) {
  // The callback is not called in either case, so a caller must not wait for an answer when the
  // name may be empty or the process is a spawned server.
  if (IsSpawnedProcess() || channalName.empty()) return;
  ms::HrxChatClient* chat = Chat();
  // Captures copies, because the answer may come after this call has returned and the caller's
  // string is gone.
  auto answer = [channalName, callback = std::move(callback)](bool success, const std::optional<std::string>& error) {
    engine::Debug::Log("Join Chat room " + channalName + " successfully: " + (success ? "True" : "False") +
                       (success ? std::string() : " (" + Reason(error) + ")"));
    if (callback) callback(success);
  };
  // Without a client the answer runs at once, before JoinChatRoom returns, so callers must be
  // ready for their callback during the call.
  if (!chat) return answer(false, std::string(ms::HrxChatClient::NotConnected));
  chat->JoinChannel(channalName, std::move(answer));
}

void SafeZoneGameChatManager::LeaveChannel(const std::string& channalName) {
  ms::HrxChatClient* chat = Chat();
  // The outcome is only logged. Callers go on without waiting and cannot learn that a leave
  // failed.
  auto answer = [channalName](bool success, const std::optional<std::string>& error) {
    if (success) engine::Debug::Log("Leave Chat Room Successful || " + channalName);
    else engine::Debug::Log("Leave Chat Room Failed ||" + Reason(error));
  };
  if (!chat) return answer(false, std::string(ms::HrxChatClient::NotConnected));
  chat->LeaveChannel(channalName, std::move(answer));
}

void SafeZoneGameChatManager::RegisterDefaultChatRoom(const std::string& channalName, SuccessCallback successCallback) {
  ms::HrxChatClient* chat = Chat();
  // Unlike a send, a failure here files no system line; only the callback hears of it.
  auto answer = [successCallback = std::move(successCallback)](bool success, const std::optional<std::string>& error) {
    if (successCallback) successCallback(success, success ? std::nullopt : std::optional<std::string>(Reason(error)));
  };
  if (!chat) return answer(false, std::string(ms::HrxChatClient::NotConnected));
  chat->SetDefaultChannel(channalName, std::move(answer));
}

void SafeZoneGameChatManager::SendMessageToTargetChannel(const std::string& channalName, const std::string& message,
                                                         SuccessCallback callback) {
  auto relay = Relay(std::move(callback));
  ms::HrxChatClient* chat = Chat();
  // Being offline takes the same path as a refusal: a system line first, then the callback, both
  // before this returns.
  if (!chat) return relay(false, std::string(ms::HrxChatClient::NotConnected));
  chat->SendChannelMessage(channalName, message, std::move(relay));
}

void SafeZoneGameChatManager::SendMessageToTargetUser(const std::string& receiverUsername, const std::string& message,
                                                      SuccessCallback callback) {
  // Name and rank are taken at the time of sending, so the filed line shows them as they were even
  // if they change before the answer comes.
  const std::string own = OwnName();
  const LadderRank rank = OwnRank();
  auto relay = Relay(std::move(callback));
  ms::HrxChatClient* chat = Chat();
  if (!chat) return relay(false, std::string(ms::HrxChatClient::NotConnected));
  chat->SendPrivateMessage(receiverUsername, message,
                           [own, rank, receiverUsername, message, relay = std::move(relay)](
                               bool success, const std::optional<std::string>& error) {
                             // Filed only once accepted, so a refused line never shows as sent.
                             // The data center is looked up again now, because the one from the
                             // time of sending may be gone.
                             if (success)
                               if (auto* center = SafeZoneGameChatDataCenter::instance())
                                 center->SetGameChatPrivateMessageData(own, rank, receiverUsername, message, true);
                             relay(success, error);
                           });
}

void SafeZoneGameChatManager::SendMessageToDefaultChannel(const std::string& message, SuccessCallback successCallback) {
  auto relay = Relay(std::move(successCallback));
  ms::HrxChatClient* chat = Chat();
  if (!chat) return relay(false, std::string(ms::HrxChatClient::NotConnected));
  chat->SendToDefaultChannel(message, std::move(relay));
}

// The mode name "System" is passed as the channel, and GetChatRoomMode turns it back into the
// mode. The sender is the player's own name, yet the line is marked as not theirs.
void SafeZoneGameChatManager::SendSystemMessageToUser(const std::string& sysMessage) {
  if (auto* center = SafeZoneGameChatDataCenter::instance())
    center->SetGameChatMessageData(OwnName(), LadderRank::Undetermined, std::string(ModeName(SafeZoneChatmode::System)),
                                   Translated(sysMessage), false);
}

void SafeZoneGameChatManager::SendSystemMessageToUser(const std::string& sysMessage, const std::string& arg0) {
  std::string text = Translated(sysMessage);
  // Only the first placeholder is replaced, and 3 is the length of "{0}": "{0} left" with
  // "Kestrel7" becomes "Kestrel7 left". A translation without it is filed unchanged. The argument
  // goes in after translation, so it is not itself looked up as a term.
  if (const auto at = text.find("{0}"); at != std::string::npos) text.replace(at, 3, arg0);
  if (auto* center = SafeZoneGameChatDataCenter::instance())
    center->SetGameChatMessageData(OwnName(), LadderRank::Undetermined, std::string(ModeName(SafeZoneChatmode::System)),
                                   text, false);
}

void SafeZoneGameChatManager::OpenPrivateGameChat(const std::string& privateUsername) {
  if (auto* panels = MainMenuPanelManager::instance()) panels->OpenGameChatPanel();
  // The target goes to ChatRoomManager; the data center's privateUserName is not changed here.
  // Each step is skipped when its manager is absent.
  if (auto* rooms = ChatRoomManager::instance()) rooms->SetPrivateMessageTarget(privateUsername);
}

void SafeZoneGameChatManager::UnRegisterJoinRoomList(const std::vector<SafeZoneChatmode>& modes) {
  // Leaves channels named after the mode alone, the kind Awake joins. For Team this is "Team", not
  // the "Team_<id>" channel of the current team.
  for (SafeZoneChatmode mode : modes) LeaveChannel(std::string(ModeName(mode)));
}

engine::Event<SafeZoneChatmode, const SafeZoneGameChatData&>& SafeZoneGameChatManager::OnUpdateGameChatMessageHandle() {
  return events.Get().update;
}
engine::Event<SafeZoneChatmode>& SafeZoneGameChatManager::OnRefreshGameChatViewHandler() { return events.Get().view; }
engine::Event<SafeZoneChatmode>& SafeZoneGameChatManager::OnRefreshGameChatInputHandler() { return events.Get().input; }

void SafeZoneGameChatManager::UpdateGameChatMessageResponse(SafeZoneChatmode mode, const SafeZoneGameChatData& data) {
  OnUpdateGameChatMessageHandle()(mode, data);
}
// Raising this event is also what changes the mode in an enabled data center, which subscribes to
// it in OnEnable; the input event below works the same way.
void SafeZoneGameChatManager::RefreshGameChatViewResponse(SafeZoneChatmode mode) { OnRefreshGameChatViewHandler()(mode); }
void SafeZoneGameChatManager::RefreshGameChatInputResponse(SafeZoneChatmode mode) { OnRefreshGameChatInputHandler()(mode); }

// ---- team and region channels ----

void SafeZoneChatRoomManager::Awake() {
  // The entry must exist before isTeam or JoinRoomName is called, since teamEntry reads it with
  // at() and would throw.
  chatRoomDataDict_[SafeZoneChatmode::Team] = ChatRoomData{};
  KorvaneGameManager::RegisterEventListener(this);
}

void SafeZoneChatRoomManager::Start() { JoinRegionChatRoom(); }

void SafeZoneChatRoomManager::OnDestroy() { KorvaneGameManager::UnregisterEventListener(this); }

void SafeZoneChatRoomManager::JoinRegionChatRoom() { SafeZoneGameChatManager::JoinChatRoom(SafeZoneGameChatDataCenter::regionRoomName()); }

void SafeZoneChatRoomManager::OnRefreshTeamInfo(TeamStatus status, std::uint64_t teamId,
                                                const std::vector<PlayerTeamMemberInfo>& teamMembers,
                                                const std::vector<PlayerTeamMemberInfo>&) {
  ChatRoomData& entry = chatRoomDataDict_[SafeZoneChatmode::Team];
  // Both values are read before the entry is overwritten: one tells a real departure from a
  // repeated push of no team, the other names the channel to leave.
  const bool wasInTeam = entry.isTeam;
  const std::string previousChannel = entry.joinRoomName;
  // Every status but NotInTeam counts as being in the team. Team 42 gives the channel "Team_42".
  if (status != TeamStatus::NotInTeam) {
    entry.chatID = teamId;
    entry.joinRoomName = "Team_" + std::to_string(teamId);
    entry.isTeam = true;
    CheckMembers(teamMembers);
  } else {
    entry.chatID = 0;
    entry.isTeam = false;
    // Emptied so that the next team's first push is not compared with the members of this one.
    beforeTeamMembersList_.clear();
    // A push of no team to a player who was in none says nothing.
    if (!wasInTeam) return;
    // The team channel is about to be left, so input moves to World.
    if (auto* center = SafeZoneGameChatDataCenter::instance()) center->currentInputMode = SafeZoneChatmode::World;
    SafeZoneGameChatManager::SendSystemMessageToUser("YOU_HAVE_LEFT_THE_TEAM");
  }
  if (entry.isTeam) {
    // A new team's channel replaces the old one's.
    if (!joinedTeamChannel_.empty() && joinedTeamChannel_ != entry.joinRoomName) {
      // With "Team_42" joined and a push for team 57, 42 is left and forgotten here, then
      // "Team_57" is joined below.
      SafeZoneGameChatManager::LeaveChannel(joinedTeamChannel_);
      joinedTeamChannel_.clear();
    }
    // Pushes repeat for the same team, and a confirmed channel needs no second join. Until it is
    // confirmed, each push sends another request.
    if (joinedTeamChannel_ == entry.joinRoomName) return;
    engine::Ref<SafeZoneChatRoomManager> self(this);
    const std::string channel = entry.joinRoomName;
    SafeZoneGameChatManager::JoinChatRoom(channel, [self, channel](bool joined) {
      auto* alive = self.Get();
      // The team may have changed before the answer came. A late yes for "Team_42" is not recorded
      // once the player is in team 57 or in none, so the join for the present team is not held up.
      if (alive && joined && alive->isTeam() && alive->JoinRoomName() == channel) alive->joinedTeamChannel_ = channel;
    });
  } else {
    // Uses the entry's name, not the confirmed one, so a join whose answer is still pending is
    // left as well.
    SafeZoneGameChatManager::LeaveChannel(previousChannel);
    joinedTeamChannel_.clear();
  }
}

void SafeZoneChatRoomManager::CheckMembers(const std::vector<PlayerTeamMemberInfo>& teamMembers) {
  // Members are compared only when their number changes. Going from three members to two announces
  // the one with no match; a push that only adds members finds everyone and says nothing.
  if (teamMembers.size() != beforeTeamMembersList_.size()) {
    const std::string own = OwnName();
    // Marks the new entries already paired, so that one entry cannot account for two earlier
    // members.
    std::vector<bool> matched(teamMembers.size(), false);
    for (const auto& before : beforeTeamMembersList_) {
      bool found = false;
      for (std::size_t i = 0; i < teamMembers.size() && !found; ++i) {
        if (matched[i] || teamMembers[i].username != before.username || teamMembers[i].isLeader != before.isLeader)
          continue;
        matched[i] = found = true;
      }
      // The player's own departure is left out, as OnRefreshTeamInfo reports it with its own line.
      if (!found && before.username != own)
        SafeZoneGameChatManager::SendSystemMessageToUser("TEAM_MEMBER_HAS_LEFT", before.username);
    }
  }
  beforeTeamMembersList_ = teamMembers;
}

// ---- receiver ----

void SafeZoneGameChatMessageReceiver::Awake() {
  if (ms::HrxChatClient* chat = Chat()) {
    // The handler calls a static method and holds no pointer to this component, so it needs no
    // Ref. The flag is set only if a client existed to subscribe to.
    token_ = chat->MessageReceived().Subscribe([](const ms::ChatMessagePacket& packet) { Receive(packet); });
    subscribed_ = true;
  }
}

void SafeZoneGameChatMessageReceiver::OnDestroy() {
  // The client is asked for again because it may be gone by now, in which case there is nothing to
  // unsubscribe from.
  if (ms::HrxChatClient* chat = Chat(); chat && subscribed_) chat->MessageReceived().Unsubscribe(token_);
  subscribed_ = false;
}

void SafeZoneGameChatMessageReceiver::Receive(const ms::ChatMessagePacket& packet) {
  auto* center = SafeZoneGameChatDataCenter::instance();
  if (!center) return;
  const bool isOurMessage = packet.Sender == OwnName();
  const auto rank = static_cast<LadderRank>(packet.ladderRank);
  switch (packet.Type) {
    case ms::ChatMessageType::PrivateMessage:
      // The sender files its own private line when the master accepts it.
      if (isOurMessage) return;
      return center->SetGameChatPrivateMessageData(packet.Sender, rank, packet.Receiver, packet.Message, false);
    case ms::ChatMessageType::ChannelMessage:
      // For a channel line the packet's receiver is the channel's name, from which the mode is
      // found. The player's own lines are filed here too, marked as theirs, since sending did not
      // file them.
      return center->SetGameChatMessageData(packet.Sender, rank, packet.Receiver, packet.Message, isOurMessage);
    case ms::ChatMessageType::SystemMessage:
      return SafeZoneGameChatManager::SendSystemMessageToUser(packet.Message);
    default:
      return;
  }
}

}  // namespace Korvane::UI

// ---- clan channel ----

std::string SafeZoneClanChatRoomManager::ChannelOf(const std::string& clanName) {
  // "Wolves" gives "Clan_Wolves". No clan stays an empty string rather than a bare prefix, because
  // the rest of the class takes an empty name as no channel.
  return clanName.empty() ? std::string() : std::string(ChannelPrefix) + clanName;
}

void SafeZoneClanChatRoomManager::OnEnable() {
  if (subscribed_) return;
  engine::Ref<SafeZoneClanChatRoomManager> self(this);
  // The clan's name can come from the player's properties or from a clan push. Both end in
  // RefreshClanChatRoom, which ignores a repeated name, so their order does not matter.
  propertiesToken_ = Korvane::PlayerProperties::onObtainAuthoritativePlayerProperties().Subscribe(
      [self](Korvane::PlayerProperties& properties) {
        if (auto* alive = self.Get()) alive->JoinClanRoom(properties);
      });
  Korvane::KorvaneClanManager::RegisterEventListener(this);
  subscribed_ = true;
}

void SafeZoneClanChatRoomManager::OnDisable() {
  if (!subscribed_) return;
  Korvane::PlayerProperties::onObtainAuthoritativePlayerProperties().Unsubscribe(propertiesToken_);
  Korvane::KorvaneClanManager::UnregisterEventListener(this);
  subscribed_ = false;
}

void SafeZoneClanChatRoomManager::JoinClanRoom(Korvane::PlayerProperties& properties) {
  // Properties without clan data change nothing; the channel is then left through the leave and
  // kick events.
  if (const auto& clan = properties.playerClanData()) RefreshClanChatRoom(clan->Clanname);
}

void SafeZoneClanChatRoomManager::RefreshClanChatRoom(const std::string& clanName) {
  Korvane::ChatRoomManager* rooms = Korvane::ChatRoomManager::instance();
  const std::string channel = ChannelOf(clanName);
  // The same clan again: only a join that failed is tried once more.
  if (channel == clanChatRoomName && (channel.empty() || !rooms || rooms->IsInChannel(channel, true))) return;
  // The old clan's channel is left before the new one is joined, so the Clan alias is not asked
  // for by two channels at once.
  if (!clanChatRoomName.empty() && channel != clanChatRoomName && rooms) rooms->LeaveChannel(clanChatRoomName);
  if (!channel.empty() && rooms) rooms->JoinChannel(channel, Korvane::ChannelAlias::Clan);
  // Stored even if there was no room manager or the join fails later. The next refresh with the
  // same name then finds the channel not joined and tries again.
  clanChatRoomName = channel;
}

void SafeZoneClanChatRoomManager::LeaveClanChatRoom() {
  if (!clanChatRoomName.empty())
    if (Korvane::ChatRoomManager* rooms = Korvane::ChatRoomManager::instance()) rooms->LeaveChannel(clanChatRoomName);
  // Cleared even when no room manager is there to leave through, because isJoinedClan goes by this
  // name alone.
  clanChatRoomName.clear();
}

void SafeZoneClanChatRoomManager::OnRefreshClanInfo(Korvane::ClanUserStatus, const Korvane::PlayerClanInfo* info) {
  // A push without clan info keeps the current channel; it is not taken as having left the clan.
  if (info) RefreshClanChatRoom(info->clanname);
}

KORVANE_DEFINE_TYPE(Korvane::UI::SafeZoneGameChatDataCenter)
KORVANE_DEFINE_TYPE(Korvane::UI::SafeZoneGameChatManager)
KORVANE_DEFINE_TYPE(Korvane::UI::SafeZoneChatRoomManager)
KORVANE_DEFINE_TYPE(Korvane::UI::SafeZoneGameChatMessageReceiver)
KORVANE_DEFINE_TYPE(SafeZoneClanChatRoomManager)

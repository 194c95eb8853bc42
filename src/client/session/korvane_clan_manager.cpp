/*
 * Carries the clan traffic between the client and the master server. The public request methods
 * pack a body and pass it to Send, which reports the reply to the caller's callback and, for some
 * requests, to a notice hook. Pushes take the other way: RegisterHandlers binds an opcode to a
 * reader function, Handle parses the message, and PopulateEvent passes the result to the
 * listeners. Listeners, hook and handler flag share one ClanState per world, and the handlers are
 * bound on first use. ClanDataOperations stands apart, because its callbacks receive the data of
 * the reply itself.
 */
#include "client/session/korvane_clan_manager.h"

#include "client/playerdata/operations/operation_replies.h"
#include "client/session/korvane_game_manager.h"
#include "engine/core/debug.h"
#include "engine/core/world_local.h"
#include "foundation/system_msg.h"
#include "masterserver/net/hrx.h"
#include "masterserver/net/refusal_text.h"
#include "masterserver/net/system_terms.h"
#include "playerdata/clan_packets.h"
#include "playerdata/korvane_op_code.h"

namespace Korvane {

namespace ms = Vessik::MasterServer;
namespace net = Vessik::Networking;
using net::IncommingMessagePtr;
using net::ResponseStatus;

namespace {

// Kept per world through WorldLocal, so the static methods of KorvaneClanManager need no instance.
struct ClanState {
  ListenerList<IClientClanEventListener> listeners;
  // Turns true only once a master client existed to take the handlers.
  bool handlersSet = false;
  std::optional<PlayerClanData> lastClanData;
  // Optional hook that shows a failure to the player; while it is empty, failures are logged
  // instead.
  std::function<void(const std::string&)> refusalNotice;
};
engine::WorldLocal<ClanState> clanState;

void EnsureHandlers() {
  // Runs before each Send and each listener registration, so binding is tried again until a master
  // client exists.
  if (!clanState.Get().handlersSet) KorvaneClanManager::RegisterHandlers();
}

// The reply's text translated, "Unknown error" translated for a reply without one.
std::string Translated(const IncommingMessagePtr& message) {
  const auto bytes = AnswerBytes(message);
  return net::SystemTerms::Translate(bytes.empty() ? std::string(net::UnknownErrorText)
                                                   : std::string(bytes.begin(), bytes.end()));
}

// How a failed request is reported. Standard gives the translated text to the callback alone,
// Notice also shows it before the callback runs, and NoticeAfter shows it once the callback has
// returned. Untranslated passes on the reply's own words and shows no notice.
enum class FailureForm { Standard, Notice, NoticeAfter, Untranslated };

// Common path of the clan requests. The callback gets true without a text, or false with an error
// text; the body of a successful reply is not passed on. It may be empty, in which case the
// outcome reaches only the listeners or the notice, where the request uses them.
void Send(std::int16_t opCode, std::vector<std::uint8_t> body, SuccessCallback callback,
          FailureForm form = FailureForm::Standard, bool leaving = false) {
  // Done before sending, so that pushes that follow the request already have a handler where a
  // master client exists.
  EnsureHandlers();
  SendToMaster(opCode, std::move(body), [callback = std::move(callback), form, leaving](ResponseStatus status,
                                                                                     const IncommingMessagePtr& message) {
    if (status == ResponseStatus::Success) {
      // Listeners hear about the departure before the caller's callback runs.
      if (leaving) KorvaneClanManager::PopulateEvent([](IClientClanEventListener& l) { l.OnRefreshLeaveClan(); });
      if (callback) callback(true, std::nullopt);
      return;
    }
    std::string error;
    // Applies only to a reply without text. A NotConnected reply that does carry words is treated
    // like any other refusal below.
    if (status == ResponseStatus::NotConnected && AnswerBytes(message).empty()) {
      // Sent while the master connection is down: say so rather than an unknown error.
      error = net::SystemTerms::Translate(std::string(SystemMsg::NotConnectedToServer));
    } else if (form == FailureForm::Untranslated) {
      const auto bytes = AnswerBytes(message);
      engine::Debug::Log("response || " + std::to_string(static_cast<int>(status)));
      // A refusal without words (a time-out) reads as the translated unknown error.
      error = bytes.empty() ? Translated(message) : std::string(bytes.begin(), bytes.end());
    } else {
      error = Translated(message);
    }
    // The clan notice of the hub shows a join's or an answer's failure as well; outside the
    // hub it is only logged.
    const auto notice = [&error] {
      // The hook is read when the reply arrives, so one set or cleared after sending still decides
      // where the text goes.
      if (const auto& show = clanState.Get().refusalNotice) return show(error);
      engine::Debug::Log("Clan notice: " + error);
    };
    // At most one of the two notice calls runs, as each request has a single form; the callback
    // always stands between them.
    if (form == FailureForm::Notice) notice();
    if (callback) callback(false, error);
    if (form == FailureForm::NoticeAfter) notice();
  });
}

// The body is the bare bytes of the text, with no length or terminator, so an empty text gives an
// empty body.
std::vector<std::uint8_t> TextOf(const std::string& text) { return std::vector<std::uint8_t>(text.begin(), text.end()); }

// Shared by creating and modifying a clan, so a change to the layout affects both requests.
std::vector<std::uint8_t> DetailBody(const std::string& clanname, const std::string& clanDescription, std::int32_t frameID,
                                     std::int32_t clanIconID, std::int32_t colorID, ClanStatus clanStatus) {
  ms::ClanDetailPacket packet;
  packet.clanName = clanname;
  packet.clanDescription = clanDescription;
  packet.clanFrameID = frameID;
  packet.clanIconID = clanIconID;
  packet.clanColorID = colorID;
  packet.clanStatus = static_cast<std::uint32_t>(clanStatus);
  return packet.ToBytes();
}

// Accepting and rejecting send this same body; only the opcode tells them apart.
std::vector<std::uint8_t> JoinBody(const std::string& clanname, const std::string& username) {
  JoinClanRequestPacket packet;
  packet.clanname = clanname;
  packet.username = username;
  return packet.ToBytes();
}

// A count of entries that each take at least one byte: none beyond the data.
std::uint32_t CountOf(engine::NetworkReader& reader) {
  const std::uint32_t count = reader.ReadPackedUInt32();
  // A claimed count of 1000 with 20 bytes left marks the reader as failed and returns 0, so the
  // caller's loop never starts and no memory is filled for entries that cannot be there.
  if (count > static_cast<std::uint32_t>(reader.Remaining())) reader.Fail("count beyond the data");
  return reader.Failed() ? 0 : count;
}

std::vector<PlayerClanInfo> ReadClans(engine::NetworkReader& reader) {
  std::vector<PlayerClanInfo> clans;
  const std::uint32_t count = CountOf(reader);
  // Stops at the first entry that does not read. The partial list is still returned, but the
  // failed reader makes Handle discard it.
  for (std::uint32_t i = 0; i < count && !reader.Failed(); ++i) clans.emplace_back().Deserialize(reader);
  return clans;
}

// Reads a push whole before any listener hears it: one that does not read is logged and
// dropped.
template <class Read>
void Handle(const char* what, const IncommingMessagePtr& message, Read read) {
  engine::NetworkReader reader(AnswerBytes(message));
  // The read function returns a closure that owns the parsed values, so nothing has been told yet
  // when the failure check below runs. A reader function therefore must not call listeners itself.
  auto tell = read(reader);
  if (reader.Failed()) return engine::Debug::LogError(std::string("Unreadable clan push: ") + what);
  KorvaneClanManager::PopulateEvent(tell);
}

void OnClanList(const IncommingMessagePtr& message) {
  Handle("clan list", message, [](engine::NetworkReader& reader) {
    // The statements follow the order on the wire, clans first and then the page total, so they
    // cannot be swapped.
    auto clans = ReadClans(reader);
    const std::uint32_t pageTotal = reader.ReadPackedUInt32();
    return [clans = std::move(clans), pageTotal](IClientClanEventListener& l) { l.OnRefreshClanList(clans, pageTotal); };
  });
}

void OnInvitees(const IncommingMessagePtr& message) {
  Handle("invitees", message, [](engine::NetworkReader& reader) {
    std::vector<PlayerClanInviteeInfo> invitees;
    const std::uint32_t count = CountOf(reader);
    // Each entry is a single string, which becomes the invitee's only given field.
    for (std::uint32_t i = 0; i < count && !reader.Failed(); ++i) invitees.push_back({reader.ReadString()});
    return [invitees = std::move(invitees)](IClientClanEventListener& l) { l.OnRefreshInviteeList(invitees); };
  });
}

void OnClanInfo(const IncommingMessagePtr& message) {
  Handle("clan info", message, [](engine::NetworkReader& reader) {
    // Status 0 means no clan, and no record is read after it; any other value is followed by one
    // clan record and counts as InClan.
    const std::uint32_t status = reader.ReadPackedUInt32();
    std::optional<PlayerClanInfo> info;
    if (status != 0) info.emplace().Deserialize(reader);
    const auto userStatus = status == 0 ? ClanUserStatus::NotInClan : ClanUserStatus::InClan;
    return [userStatus, info = std::move(info)](IClientClanEventListener& l) {
      // Listeners get null when the player has no clan. Otherwise the pointer leads into the
      // closure, which ends with the push, so a listener that needs the record later must copy it.
      l.OnRefreshClanInfo(userStatus, info ? &*info : nullptr);
    };
  });
}

void OnOtherClans(const IncommingMessagePtr& message) {
  Handle("other clans", message, [](engine::NetworkReader& reader) {
    // The same list layout as in OnClanList, but without a page total behind it.
    auto clans = ReadClans(reader);
    return [clans = std::move(clans)](IClientClanEventListener& l) { l.OnRefreshOtherClanInfo(clans); };
  });
}

void OnPendingMembers(const IncommingMessagePtr& message) {
  Handle("pending members", message, [](engine::NetworkReader& reader) {
    std::vector<ClanInviteeProfile> profiles;
    const std::uint32_t count = CountOf(reader);
    for (std::uint32_t i = 0; i < count && !reader.Failed(); ++i) {
      // Each entry is a name followed by a packed level, read in that order.
      ClanInviteeProfile profile;
      profile.username = reader.ReadString();
      profile.level = reader.ReadPackedUInt32();
      profiles.push_back(std::move(profile));
    }
    return [profiles = std::move(profiles)](IClientClanEventListener& l) { l.OnRefreshPendingMembers(profiles); };
  });
}

void OnClanMembers(const IncommingMessagePtr& message) {
  Handle("clan members", message, [](engine::NetworkReader& reader) {
    std::vector<ClanMemberProfile> profiles;
    const std::uint32_t count = CountOf(reader);
    for (std::uint32_t i = 0; i < count && !reader.Failed(); ++i) {
      ClanMemberProfile profile;
      profile.username = reader.ReadString();
      profile.level = reader.ReadPackedUInt32();
      const std::uint32_t position = reader.ReadPackedUInt32();
      // The number is checked against the highest accepted position before it becomes a
      // ClanPosition. One unknown position fails the reader and so drops the whole member list,
      // not just that entry.
      if (position > static_cast<std::uint32_t>(ClanPosition::Manager)) reader.Fail("unknown clan position");
      profile.clanPosition = static_cast<ClanPosition>(position);
      profiles.push_back(std::move(profile));
    }
    // Names are logged only when the whole push was readable; a failed one gets just the error
    // from Handle.
    if (!reader.Failed())
      for (const auto& profile : profiles) engine::Debug::Log("clanMembers username || " + profile.username);
    return [profiles = std::move(profiles)](IClientClanEventListener& l) { l.OnRefreshClanMembers(profiles); };
  });
}

// The push itself is the message: its body is not read, so there is nothing for Handle to parse or
// reject.
void OnBeKicked(const IncommingMessagePtr&) {
  KorvaneClanManager::PopulateEvent([](IClientClanEventListener& l) { l.OnRefreshBeKickClan(); });
}

void OnPendingStatus(const IncommingMessagePtr& message) {
  Handle("pending status", message, [](engine::NetworkReader& reader) {
    const bool pending = reader.ReadBoolean();
    return [pending](IClientClanEventListener& l) { l.OnRefreshClanPendingStatus(pending); };
  });
}

}  // namespace

void KorvaneClanManager::RegisterHandlers() {
  // Returns before the flag is set, which leaves EnsureHandlers free to try again once the master
  // client exists.
  if (!ms::Hrx::Exists()) return;
  clanState.Get().handlersSet = true;
  auto& client = ms::Hrx::Client();
  // Each opcode is tied to the function that knows its layout; a new push needs both a reader
  // function and a line here.
  client.SetHandler(KorvaneOpCode::ClientRefreshClanList, &OnClanList);
  client.SetHandler(KorvaneOpCode::ClientRefreshClanInvite, &OnInvitees);
  client.SetHandler(KorvaneOpCode::ClientRefreshClanInfo, &OnClanInfo);
  client.SetHandler(KorvaneOpCode::ClientRefreshTargetClanList, &OnOtherClans);
  client.SetHandler(KorvaneOpCode::ClientRefreshPendingMembers, &OnPendingMembers);
  client.SetHandler(KorvaneOpCode::ClientRefreshClanMembers, &OnClanMembers);
  client.SetHandler(KorvaneOpCode::ClientRefreshBeKickClan, &OnBeKicked);
  client.SetHandler(KorvaneOpCode::ClientRefreshClanPendingStatus, &OnPendingStatus);
}

void KorvaneClanManager::SetRefusalNotice(std::function<void(const std::string&)> show) {
  // Replaces the earlier hook; an empty function brings back plain logging.
  clanState.Get().refusalNotice = std::move(show);
}

void KorvaneClanManager::RegisterEventListener(IClientClanEventListener* listener) {
  // A screen that only listens and never sends still gets the push handlers bound this way.
  EnsureHandlers();
  auto& listeners = clanState.Get().listeners;
  const std::size_t before = listeners.size();
  listeners.Add(listener);
  // Logged only when the list grew, so an Add that changes nothing stays silent.
  if (listeners.size() != before)
    engine::Debug::Log("Event Listenger Registered (Totally " + std::to_string(listeners.size()) + " Registered)");
}

void KorvaneClanManager::UnregisterEventListener(IClientClanEventListener* listener) {
  auto& listeners = clanState.Get().listeners;
  listeners.Remove(listener);
  engine::Debug::Log("Event Listenger Unregistered (Totally " + std::to_string(listeners.size()) + " Registered)");
}

std::size_t KorvaneClanManager::ListenerCount() { return clanState.Get().listeners.size(); }

void KorvaneClanManager::PopulateEvent(const std::function<void(IClientClanEventListener&)>& action) {
  // Used for pushes as well as for the departure notice in Send, so both reach the same listeners.
  clanState.Get().listeners.ForEach(action);
}

void KorvaneClanManager::SendJoinClanRequest(const std::string& clanname, SuccessCallback callback) {
  // The notice comes up before the caller's callback learns of the failure.
  Send(KorvaneOpCode::JoinClanRequest, TextOf(clanname), std::move(callback), FailureForm::Notice);
}

void KorvaneClanManager::SendCreateClanRequest(const std::string& clanname, const std::string& clanDescription,
                                               std::int32_t frameID, std::int32_t clanIconID, std::int32_t colorID,
                                               ClanStatus clanStatus, SuccessCallback callback) {
  // The callback receives the master's refusal in its own words, without a pass through the
  // translation tables.
  Send(KorvaneOpCode::CreateClan, DetailBody(clanname, clanDescription, frameID, clanIconID, colorID, clanStatus),
       std::move(callback), FailureForm::Untranslated);
}

void KorvaneClanManager::SendClanListRequest(std::int32_t clanPage, SuccessCallback callback) {
  Send(KorvaneOpCode::ClientRefreshClanListRequest, Int32Body(clanPage), std::move(callback));
}

void KorvaneClanManager::SendUserClanInfoRequest(SuccessCallback callback) {
  // Sends an empty body, so the request itself names no player.
  Send(KorvaneOpCode::ClientRefreshUserClanInfoRequest, {}, std::move(callback));
}

void KorvaneClanManager::SendTargetClanInfoRequest(const std::string& clanname, bool matchWholeWord,
                                                   SuccessCallback callback, ClanStatus clanStatus) {
  ms::FindTargetClanRequestPacket packet;
  packet.clanname = clanname;
  packet.matchWholeWord = matchWholeWord;
  // The status travels as a plain 32-bit number, as it does in DetailBody.
  packet.clanStatus = static_cast<std::uint32_t>(clanStatus);
  Send(KorvaneOpCode::ClientRefreshTargetClanRequest, packet.ToBytes(), std::move(callback));
}

void KorvaneClanManager::SendAcceptJoinClanRequest(const std::string& clanname, const std::string& username,
                                                   SuccessCallback callback) {
  engine::Debug::Log("SendAcceptJoinClanRequest");
  // The callback runs first and the notice follows, unlike in SendJoinClanRequest.
  Send(KorvaneOpCode::ClientAcceptJoinClan, JoinBody(clanname, username), std::move(callback), FailureForm::NoticeAfter);
}

void KorvaneClanManager::SendRejectJoinClanRequest(const std::string& clanname, const std::string& username,
                                                   SuccessCallback callback) {
  Send(KorvaneOpCode::ClientRejectJoinClan, JoinBody(clanname, username), std::move(callback), FailureForm::NoticeAfter);
}

void KorvaneClanManager::SendResignClanRequest(const std::string& clanname, SuccessCallback callback) {
  // The last argument makes a successful reply raise OnRefreshLeaveClan; Standard is spelled out
  // only to reach that parameter.
  Send(KorvaneOpCode::ClientResignClanRequest, TextOf(clanname), std::move(callback), FailureForm::Standard, true);
}

void KorvaneClanManager::SendKickMemberRequest(const std::string& kickedUsername, SuccessCallback callback) {
  // Names only the member, without the clan, unlike the accept and reject requests.
  Send(KorvaneOpCode::ClientKickMemberRequest, TextOf(kickedUsername), std::move(callback));
}

void KorvaneClanManager::SendUserRemovePendingRequest(SuccessCallback callback) {
  Send(KorvaneOpCode::ClientRemovePendingRequest, {}, std::move(callback));
}

void KorvaneClanManager::SendModifyClanDetailRequest(const std::string& clanname, const std::string& clanDescription,
                                                     std::int32_t frameID, std::int32_t clanIconID, std::int32_t colorID,
                                                     ClanStatus clanStatus, SuccessCallback callback) {
  // Sends the full set of details, so a caller that changes one field has to supply the others
  // too.
  Send(KorvaneOpCode::ClientModifyClanDetailRequest,
       DetailBody(clanname, clanDescription, frameID, clanIconID, colorID, clanStatus), std::move(callback),
       FailureForm::Untranslated);
}

void KorvaneClanManager::SendModifyClanPositionRequest(const std::string& clanname, const std::string& targetusername,
                                                       ClanPosition targetPosition, SuccessCallback callback) {
  ms::ModifyClanPositionPacket packet;
  packet.clanname = clanname;
  packet.targetMembername = targetusername;
  // The same numbering that OnClanMembers reads back, so the values of ClanPosition are part of
  // the protocol.
  packet.clanPosition = static_cast<std::uint32_t>(targetPosition);
  Send(KorvaneOpCode::ClientModifyClanPositionRequest, packet.ToBytes(), std::move(callback));
}

std::optional<PlayerClanData> KorvaneClanManager::GetPlayerClanData() {
  // Cleared before asking, so the record of an earlier call cannot be taken for this one's.
  clanState.Get().lastClanData.reset();
  ClanDataOperations::GetPlayerClanData(KorvaneGameManager::state().username.value_or(""),
                                        [](const std::optional<PlayerClanData>& data, const OptionalText&) {
                                          // A failure arrives here with empty data and leaves the
                                          // stored record empty; its error text is not kept.
                                          clanState.Get().lastClanData = data;
                                        });
  return clanState.Get().lastClanData;
}

// ---- the player's clan data ----

void ClanDataOperations::GetPlayerClanData(const std::string& username, GetPlayerClanDataCallback callback) {
  // Goes to SendToMaster directly because Send would not pass on the reply's body. The callback
  // gets either data or an error text, never both.
  SendToMaster(KorvaneOpCode::GetPlayerClanData, TextOf(username),
               [callback = std::move(callback)](ResponseStatus status, const IncommingMessagePtr& message) {
                 if (!callback) return;
                 if (status != ResponseStatus::Success) return callback(std::nullopt, Translated(message));
                 const auto bytes = AnswerBytes(message);
                 // A successful reply with no bytes is the answer for a player without a clan, so
                 // it has its own text and is told apart from an unreadable record.
                 if (bytes.empty()) return callback(std::nullopt, net::SystemTerms::Translate(NotInClan));
                 PlayerClanData data;
                 // Bytes that do not form a clan record are reported as an unknown error, and the
                 // half-read data is not handed out.
                 if (!data.Deserialize(bytes)) return callback(std::nullopt, net::SystemTerms::Translate(net::UnknownErrorText));
                 callback(data, std::nullopt);
               });
}

void ClanDataOperations::GetClanPendingData(GetPlayerClanPendingDataCallback callback) {
  // Works like GetPlayerClanData but sends no name, and an empty successful reply is reported with
  // NotInData.
  SendToMaster(KorvaneOpCode::GetClanPendingData, {},
               [callback = std::move(callback)](ResponseStatus status, const IncommingMessagePtr& message) {
                 if (!callback) return;
                 if (status != ResponseStatus::Success) return callback(std::nullopt, Translated(message));
                 const auto bytes = AnswerBytes(message);
                 if (bytes.empty()) return callback(std::nullopt, net::SystemTerms::Translate(NotInData));
                 PlayerClanPendingData data;
                 if (!data.Deserialize(bytes)) return callback(std::nullopt, net::SystemTerms::Translate(net::UnknownErrorText));
                 callback(data, std::nullopt);
               });
}

void KorvaneClanEventLogin::OnLogin() {
  // The action is optional; without one a login leaves only a log line. It stays set after
  // running, so each further login runs it again.
  if (!clanAction_) return engine::Debug::Log("clanAction is Null");
  clanAction_();
}

}  // namespace Korvane

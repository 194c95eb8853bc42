/*
 * Keeps friend lists, clans and server notices in a SocialStore and tells the players concerned
 * when they change. A handler first reads the request body, then returns work that changes the
 * documents inside one store Step. After the step it reads the stored result back and builds the
 * pushes from it, so clients see what was saved. Friendship, clan membership and join requests are
 * each recorded in two documents, and both sides must change in the same step. Register creates
 * the store that the handlers of each module rely on, and subscriptions and timed checks start
 * from there too.
 */
#include "gameops/social_ops_module.h"

#include <algorithm>
#include <chrono>

#include "engine/net/network_writer.h"
#include "foundation/system_msg.h"
#include "foundation/utf8.h"
#include "gameops/korvane_op_codes.h"
#include "gameops/request_forms.h"
#include "masterserver/docdb/object_id.h"
#include "masterserver/modules/account_names.h"
#include "masterserver/modules/auth_module.h"
#include "masterserver/modules/user_extension.h"
#include "masterserver/net/endian_binary_reader.h"
#include "playerdata/binary_form.h"
#include "playerdata/clan_data.h"
#include "playerdata/clan_packets.h"

namespace Korvane::GameOps {

namespace social_ops_detail {

namespace ms = Vessik::MasterServer;
namespace DocDb = Vessik::MasterServer::DocDb;
using Vessik::Networking::ResponseStatus;
using Call = GameOpsModule::Call;
using Reply = GameOpsModule::Reply;
using Push = GameOpsModule::Push;
using Sender = GameOpsModule::Sender;
using Work = GameOpsModule::Work;
using json = nlohmann::json;
using namespace SocialCollections;

constexpr const char* kInvalidRequest = GameOpsMsg::InvalidRequest;

Reply Refused(std::string_view code) { return Reply::Refused(ResponseStatus::Failed, code); }
// Hands out the bare pointer of the view, so the code must be null-terminated and outlive the step
// that returns it, as a constant does.
const char* Code(std::string_view code) { return code.data(); }

// The one form in which names are compared and looked up here. Clan names go through it as well,
// both for ClanNameLower and for comparisons.
std::string Key(const std::string& name) { return ms::UsernameKey(name); }

// The key must already have gone through Key; only the stored text is converted here. A value that
// is not a string counts as no match instead of throwing.
bool SameName(const json& text, const std::string& key) { return text.is_string() && Key(text.get<std::string>()) == key; }

// A store over the connection the work reads through.
SocialStore StoreOf(const Call& call) {
  // The shared pointer is built on an empty owner, so it points at the database without keeping it
  // alive. The store must therefore not outlast the call's connection.
  return SocialStore(std::shared_ptr<DocDb::Database>(std::shared_ptr<DocDb::Database>{}, &call.Store().Database()));
}

// ---- friends ----------------------------------------------------------------------------------

struct FriendEntry {
  // The spelling held in the friends list, not the folded key.
  std::string username;
  // Stays 0 when the friend has no player record.
  std::uint32_t level = 0;
};

// The starting document of a player who has none yet. Both lists exist from the start, so callers
// can count and append at once.
json FreshFriends(const std::string& username) {
  return {{"Username", username}, {"Friends", json::array()}, {"FriendInvitations", json::array()}};
}

// Fetches a player's friends document for change, creating it when there is none. A missing or
// malformed list becomes an empty array, which callers depend on for size and push_back. Callers
// hold two of these references at once, so they rely on a later Get leaving the earlier reference
// usable.
json& FriendsOf(SocialStep& step, const std::string& username) {
  json& document = step.Get(kFriends, "UsernameKey", Key(username));
  if (document.is_null()) document = FreshFriends(username);
  if (!document["Friends"].is_array()) document["Friends"] = json::array();
  if (!document["FriendInvitations"].is_array()) document["FriendInvitations"] = json::array();
  return document;
}

// Compares by key, so a name in other letter forms of the same key is found. Entries that are not
// strings are skipped.
bool ListHolds(const json& list, const std::string& key) {
  return std::any_of(list.begin(), list.end(), [&](const json& name) { return SameName(name, key); });
}

// Expects a document that came through FriendsOf, because the read-only look-up needs the
// invitation list to be present.
bool InvitedBy(const json& document, const std::string& key) {
  const json& invitations = document["FriendInvitations"];
  return std::any_of(invitations.begin(), invitations.end(),
                     [&](const json& invitation) { return invitation.is_object() && SameName(invitation["Inviter"], key); });
}

// Erasing yields the next position, so nothing is skipped and duplicates of the name go as well. A
// name that is not listed changes nothing.
void DropName(json& list, const std::string& key) {
  for (auto it = list.begin(); it != list.end();) it = SameName(*it, key) ? list.erase(it) : std::next(it);
}

// Does for invitations what DropName does for friends. These are objects, so the name is compared
// through their Inviter field.
void DropInvitation(json& document, const std::string& key) {
  json& invitations = document["FriendInvitations"];
  for (auto it = invitations.begin(); it != invitations.end();)
    it = it->is_object() && SameName((*it)["Inviter"], key) ? invitations.erase(it) : std::next(it);
}

// Pairs each stored friend with a level, in stored order, at the cost of one player look-up per
// friend. No document or no list gives an empty result. Who is online is left out, as that is
// settled only when the list is sent.
std::vector<FriendEntry> ReadFriends(const SocialStore& store, const std::string& username) {
  std::vector<FriendEntry> entries;
  const auto document = store.Friends(username);
  if (!document || !(*document)["Friends"].is_array()) return entries;
  for (const json& name : (*document)["Friends"]) {
    if (!name.is_string()) continue;
    const auto player = store.PlayerOf(name.get<std::string>());
    entries.push_back({name.get<std::string>(), player ? player->level : 0});
  }
  return entries;
}

// Collects the names before writing because the count comes first on the wire. Malformed entries
// are dropped beforehand, so the count matches the names that follow.
std::vector<std::uint8_t> InvitationsBytes(const SocialStore& store, const std::string& username) {
  std::vector<std::string> inviters;
  if (const auto document = store.Friends(username); document && (*document)["FriendInvitations"].is_array()) {
    for (const json& invitation : (*document)["FriendInvitations"])
      if (invitation.is_object() && invitation["Inviter"].is_string()) inviters.push_back(invitation["Inviter"]);
  }
  engine::NetworkWriter writer;
  writer.WritePackedUInt32(static_cast<std::uint32_t>(inviters.size()));
  for (const auto& name : inviters) writer.Write(name);
  return writer.ToArray();
}

// Main thread: the friends list as its owner sees it now, online friends first.
std::vector<std::uint8_t> FriendsListBytes(GameOpsModule& core, const std::function<bool(const std::string&)>& inTeam,
                                           const std::vector<FriendEntry>& entries, const std::string& leavingKey) {
  // The two lists point into entries rather than copying it. A player whose key equals leavingKey
  // goes to the offline side whatever IsSignedIn says; an empty leavingKey is passed when nobody
  // is leaving.
  std::vector<const FriendEntry*> online, offline;
  for (const auto& entry : entries)
    (Key(entry.username) != leavingKey && core.IsSignedIn(entry.username) ? online : offline).push_back(&entry);
  engine::NetworkWriter writer;
  writer.WritePackedUInt32(static_cast<std::uint32_t>(online.size()));
  for (const FriendEntry* entry : online) {
    writer.Write(entry->username);
    // Without an inTeam callback the friend is written as not in a team.
    writer.Write(inTeam && inTeam(entry->username));
    writer.WritePackedUInt32(entry->level);
  }
  // Offline friends are sent by name alone. With A and C online and B offline the order is 2, A
  // with team flag and level, C likewise, then 1, B.
  writer.WritePackedUInt32(static_cast<std::uint32_t>(offline.size()));
  for (const FriendEntry* entry : offline) writer.Write(entry->username);
  return writer.ToArray();
}

// What a friends change pushes: each named owner's list (5004), read on the strand and sent
// from the main thread with who is online then.
struct FriendsPushes {
  // Owner and friends as read from the store, not yet turned into bytes, because the online state
  // is added in Send.
  std::vector<std::pair<std::string, std::vector<FriendEntry>>> lists;
  // These are complete when added, as invitations do not depend on who is online.
  std::vector<Push> invitations;

  // Reads the store, so it belongs in the work and not in Send.
  void AddList(const SocialStore& store, const std::string& owner) { lists.emplace_back(owner, ReadFriends(store, owner)); }
  void AddInvitations(const SocialStore& store, const std::string& owner) {
    invitations.push_back({owner, KorvaneOpCode::ClientRefreshFriendInvitations, InvitationsBytes(store, owner)});
  }
  // Main thread.
  void Send(GameOpsModule& core, const std::function<bool(const std::string&)>& inTeam, const std::string& leavingKey) {
    for (auto& [owner, entries] : lists)
      core.PushToUser(owner, KorvaneOpCode::ClientRefreshFriendsList, FriendsListBytes(core, inTeam, entries, leavingKey));
    // The data is moved out of the stored pushes, so Send is meant to run once per object.
    for (auto& push : invitations) core.PushToUser(push.username, push.opCode, std::move(push.data));
  }
};

// ---- clans ------------------------------------------------------------------------------------

// What the clan of a membership is, or none.
struct Membership {
  std::string clanId;
  // Used when the stored position is unusable: the lowest rights rather than a refusal.
  ClanPosition position = ClanPosition::Member;
};

// Reads a player's clan document. A null document, the sign of having no clan, gives nothing, and
// so does one without a text ClanId. A position outside 0 to 2, such as 7, is taken as Member, so
// damaged data never grants rights. The result is a copy and stays usable after the document is
// changed.
std::optional<Membership> MembershipOf(const json& document) {
  if (!document.is_object() || !document["ClanId"].is_string()) return std::nullopt;
  const auto position = document.value("ClanPosition", 1);
  return Membership{document["ClanId"].get<std::string>(),
                    position >= 0 && position <= 2 ? static_cast<ClanPosition>(position) : ClanPosition::Member};
}

// Returns the clan's member list for change, putting an empty array in place when the field is
// missing or of another type. New members are appended, so the order is the order of joining.
json& MembersOf(json& clan) {
  if (!clan["clanMembers"].is_array()) clan["clanMembers"] = json::array();
  return clan["clanMembers"];
}
// Same repair as MembersOf, for the requests waiting to be answered. Each entry should have its
// counterpart in the applicant's own kClanPendings document.
json& PendingsOf(json& clan) {
  if (!clan["pendingClanMembers"].is_array()) clan["pendingClanMembers"] = json::array();
  return clan["pendingClanMembers"];
}

// Points into the clan's own array, so a change made through it is saved with the step. The
// pointer must not be used after members are added or removed.
json* MemberIn(json& clan, const std::string& key) {
  for (json& member : MembersOf(clan))
    if (member.is_object() && SameName(member["username"], key)) return &member;
  return nullptr;
}

// The counterpart of DropName for lists of objects with a username, used for both members and
// pending requests.
void DropByName(json& list, const std::string& key) {
  for (auto it = list.begin(); it != list.end();)
    it = it->is_object() && SameName((*it)["username"], key) ? list.erase(it) : std::next(it);
}

// Reads the position held in the clan's member list, with the same fallback to Member as
// MembershipOf uses for the player's own document.
ClanPosition PositionOf(const json& member) {
  const auto position = member.value("clanPosition", 1);
  return position >= 0 && position <= 2 ? static_cast<ClanPosition>(position) : ClanPosition::Member;
}

bool Leads(const json& member) {
  const ClanPosition position = PositionOf(member);
  return position == ClanPosition::Leader || position == ClanPosition::Manager;
}

// The id of the clan of that name, read inside the step; every change of a clan goes
// through its id, so one document never stands in a step twice.
std::optional<std::string> ClanIdByName(SocialStep& step, const std::string& name) {
  // The name is folded with Key to match ClanNameLower. A clan without a text id counts as not
  // found, since it could not be fetched for change.
  const auto clan = step.Find(kClans, "ClanNameLower", Key(name));
  if (!clan || !(*clan)["_id"].is_string()) return std::nullopt;
  return (*clan)["_id"].get<std::string>();
}

// Writes only the player's side, replacing the whole document. The clan's clanMembers holds the
// same fact, so a caller must set the position there too, in the same step; otherwise the rights
// checked here and the list shown to members drift apart.
void SetMembership(SocialStep& step, const std::string& username, const std::string& clanId, ClanPosition position) {
  step.Get(kPlayerClans, "UsernameKey", Key(username)) =
      json{{"Username", username}, {"ClanId", clanId}, {"ClanPosition", static_cast<int>(position)}};
}

// Builds the form sent to clients from a stored clan, with defaults for missing fields. Levels are
// not kept in the clan: each member and each pending player costs a player look-up, which makes
// long lists of clans costly.
PlayerClanInfo InfoOf(const SocialStore& store, const json& clan) {
  PlayerClanInfo info;
  info.clanname = clan.value("clanname", std::string());
  info.clanLevel = clan.value("clanLevel", 1);
  info.description = clan.value("clanDescription", std::string());
  info.clanFrameID = clan.value("clanFrameID", 0);
  info.clanIconID = clan.value("clanIconID", 0);
  info.customClanIconID = clan.value("customClanIconID", 0);
  info.clanColorID = clan.value("clanColorID", 0);
  // Clamped before the cast so that stored data cannot yield a status outside the enum: 5 becomes
  // 2 and -1 becomes 0.
  info.clanStatus = static_cast<ClanStatus>(std::clamp(clan.value("clanStatus", 1), 0, 2));
  // A player without a record is shown with level 0 rather than left out.
  const auto levelOf = [&store](const std::string& name) {
    const auto player = store.PlayerOf(name);
    return player ? player->level : 0U;
  };
  if (clan["clanMembers"].is_array()) {
    for (const json& member : clan["clanMembers"]) {
      // Malformed entries are left out of the list. The count sent later is taken from this
      // result, so it still agrees.
      if (!member.is_object() || !member["username"].is_string()) continue;
      const std::string name = member["username"];
      info.clanMembers.push_back({0, name, levelOf(name), PositionOf(member)});
    }
  }
  if (clan["pendingClanMembers"].is_array()) {
    for (const json& pending : clan["pendingClanMembers"]) {
      if (!pending.is_object() || !pending["username"].is_string()) continue;
      const std::string name = pending["username"];
      info.pendingClanMembers.push_back({0, name, levelOf(name)});
    }
  }
  return info;
}

// Starts with a status that tells the reader whether clan details follow. Without a clan, the
// NotInClan status is all there is.
std::vector<std::uint8_t> ClanInfoBytes(const SocialStore& store, const std::optional<json>& clan) {
  engine::NetworkWriter writer;
  writer.WritePackedUInt32(static_cast<std::uint32_t>(clan ? ClanUserStatus::InClan : ClanUserStatus::NotInClan));
  if (clan) InfoOf(store, *clan).Serialize(writer);
  return writer.ToArray();
}

// Writes the count, the clans and, when given, a closing page total. The paged list passes a total
// and the search passes none, so the two replies differ in their last field.
std::vector<std::uint8_t> ClanListBytes(const SocialStore& store, const std::vector<json>& clans,
                                        std::optional<std::uint32_t> pageTotal) {
  engine::NetworkWriter writer;
  writer.WritePackedUInt32(static_cast<std::uint32_t>(clans.size()));
  for (const json& clan : clans) InfoOf(store, clan).Serialize(writer);
  if (pageTotal) writer.WritePackedUInt32(*pageTotal);
  return writer.ToArray();
}

// What a change of a clan pushes, from the clan as committed.
struct ClanPushes {
  // Gathered here during the work, then moved into the reply.
  std::vector<Push> pushes;

  // 6015 to every member.
  void Members(const SocialStore& store, const json& clan) {
    // One message is built and then copied for each member, the one whose change caused it
    // included.
    const PlayerClanInfo info = InfoOf(store, clan);
    engine::NetworkWriter writer;
    writer.WritePackedUInt32(static_cast<std::uint32_t>(info.clanMembers.size()));
    for (const auto& member : info.clanMembers) {
      writer.Write(member.username);
      writer.WritePackedUInt32(member.level);
      writer.WritePackedUInt32(static_cast<std::uint32_t>(member.clanPosition));
    }
    const auto data = writer.ToArray();
    for (const auto& member : info.clanMembers) pushes.push_back({member.username, KorvaneOpCode::ClientRefreshClanMembers, data});
  }
  // 6012 and 6006 to the leader and the managers.
  void Pendings(const SocialStore& store, const json& clan) {
    // Builds two messages from the same list: profiles with name and level, and names alone. Both
    // are written before the receivers are chosen.
    const PlayerClanInfo info = InfoOf(store, clan);
    engine::NetworkWriter profiles, names;
    profiles.WritePackedUInt32(static_cast<std::uint32_t>(info.pendingClanMembers.size()));
    names.WritePackedUInt32(static_cast<std::uint32_t>(info.pendingClanMembers.size()));
    for (const auto& pending : info.pendingClanMembers) {
      profiles.Write(pending.username);
      profiles.WritePackedUInt32(pending.level);
      names.Write(pending.username);
    }
    for (const auto& member : info.clanMembers) {
      // Ordinary members cannot answer requests, so they are not told about them.
      if (member.clanPosition == ClanPosition::Member) continue;
      pushes.push_back({member.username, KorvaneOpCode::ClientRefreshPendingMembers, profiles.ToArray()});
      pushes.push_back({member.username, KorvaneOpCode::ClientRefreshClanInvite, names.ToArray()});
    }
  }
  // Passing no clan tells the player that they are in none, which is how leaving is reported.
  void Info(const SocialStore& store, const std::string& username, const std::optional<json>& clan) {
    pushes.push_back({username, KorvaneOpCode::ClientRefreshClanInfo, ClanInfoBytes(store, clan)});
  }
  void InfoToMembers(const SocialStore& store, const json& clan) {
    // The bytes are built once for all members, because each build looks up the level of everybody
    // in the clan.
    const auto data = ClanInfoBytes(store, clan);
    if (!clan["clanMembers"].is_array()) return;
    for (const json& member : clan["clanMembers"])
      if (member.is_object() && member["username"].is_string())
        pushes.push_back({member["username"].get<std::string>(), KorvaneOpCode::ClientRefreshClanInfo, data});
  }
  // Tells an applicant whether a join request is waiting: true after applying to a private clan,
  // false once it is answered or withdrawn.
  void PendingStatus(const std::string& username, bool pending) {
    engine::NetworkWriter writer;
    writer.Write(pending);
    pushes.push_back({username, KorvaneOpCode::ClientRefreshClanPendingStatus, writer.ToArray()});
  }
};

// The clan details of 6001 and 6021, read cleanly and within their bounds; else the reason
// in plain words, which the client shows as it stands.
struct ClanDetail {
  // Meaningful only while problem is empty; after a failed read it holds defaults.
  Vessik::MasterServer::ClanDetailPacket packet;
  // Empty when the details passed. Handlers must test it before using the packet.
  std::string problem;
};

// Checks the details in a fixed order and keeps the first problem found. A body that cannot be
// read is also reported as a problem and not as a rejected request, so the client gets a sentence
// to show.
ClanDetail ReadClanDetail(std::span<const std::uint8_t> body, const ContentSet& content) {
  ClanDetail detail;
  const auto packet = PacketBody<Vessik::MasterServer::ClanDetailPacket>(body);
  if (!packet) {
    detail.problem = "The clan details could not be read.";
    return detail;
  }
  detail.packet = *packet;
  const auto& p = detail.packet;
  // The name is decoded so that its length is counted in characters: a two-byte letter such as é
  // counts once. Text that is not valid UTF-8 fails here.
  const auto points = Utf8::Decode(p.clanName);
  if (!points || points->size() < ClanOpsModule::kNameMinChars || points->size() > ClanOpsModule::kNameMaxChars ||
      !ms::IsPrintableName(p.clanName))
    detail.problem = "A clan name has 2 to 16 characters.";
  else if (p.clanDescription.size() > ClanOpsModule::kDescriptionMaxBytes || !IsBoundedText(p.clanDescription, 4096))
    detail.problem = "A clan description has at most 140 bytes.";
  else if (p.clanStatus != static_cast<std::uint32_t>(ClanStatus::Open) &&
           p.clanStatus != static_cast<std::uint32_t>(ClanStatus::Private))
    detail.problem = "A clan is open or private.";
  else if (!content.clanSettings.FitsEmblem(p.clanFrameID, p.clanIconID, p.clanColorID, 0))
    detail.problem = "The clan emblem is not one of the choices.";
  return detail;
}

// The English text of a message code, as the content's first language gives it; the code
// itself without one.
std::string PlainText(const ContentSet& content, std::string_view code) {
  // Searches the sources in order and takes the first term with a non-empty first text. An empty
  // translation does not end the search.
  for (const auto& source : content.languageSettings.languageSources)
    for (const auto& term : source.terms)
      if (term.term == code && !term.texts.empty() && !term.texts.front().empty()) return term.texts.front();
  return std::string(code);
}

}  // namespace social_ops_detail

using namespace social_ops_detail;

// ==== friends ====================================================================================

bool FriendsOpsModule::TakeInvitation(const Call& call) {
  // The parser runs before the call is given its sender's name.
  const auto peer = call.message->Peer();
  const auto user = peer ? peer->GetExtension<Vessik::MasterServer::IUserExtension>() : nullptr;
  const std::string username = user ? user->Username() : std::string();
  if (username.empty()) return true;  // refused as not signed in before it counts
  // Without a clock the time stands at 0, so no tokens come back between calls.
  const double now = Core().Realtime ? Core().Realtime() : 0;
  // The bucket is kept per name key, so it is shared by the two ways of inviting and survives a
  // reconnect.
  InvitationBucket& bucket = invitationBuckets_[Key(username)];
  // Refills evenly with the time passed and stops at kInvitationsPerMinute. A bucket just emptied
  // holds half of that after 30 seconds and is full after 60.
  bucket.tokens = std::min(kInvitationsPerMinute, bucket.tokens + (now - bucket.at) * kInvitationsPerMinute / 60);
  bucket.at = now;
  // Tokens are fractional, and an invitation needs a whole one. A refusal takes nothing, so
  // repeated tries do not push the next allowed invitation further away.
  if (bucket.tokens < 1) return false;
  bucket.tokens -= 1;
  return true;
}

// Sets up the store first, then the handlers, then the sign-in and sign-out events. The handlers
// use store_ and keep references to this module and core, so both must be there for as long as
// requests are served.
void FriendsOpsModule::Register(GameOpsModule& core) {
  store_ = std::make_unique<SocialStore>(core.Database);
  store_->Setup();

  // 5006 and 5007: the invitee by id or by name.
  const auto invite = [this, &core](std::optional<std::int32_t> inviteeId, std::string inviteeName, bool allowed) -> Work {
    return [this, &core, inviteeId, inviteeName, allowed](const Call& call) {
      // The allowance was settled when the request was parsed; the work only reports it, before
      // any store access.
      if (!allowed) return Refused(GameOpsMsg::PleaseTryAgainLater);
      SocialStore store = StoreOf(call);
      // An id is first turned into a name, so both requests go through the same checks. An unknown
      // id and an unknown name are answered alike.
      std::optional<std::string> name = inviteeId ? store.NameOfUserId(*inviteeId) : std::optional(inviteeName);
      const auto invitee = name ? store.PlayerOf(*name) : std::nullopt;
      if (!invitee) return Refused(SystemMsg::PlayerNotFound);
      const std::string senderKey = Key(call.username);
      // Compared after the player was found, so inviting oneself is caught by id as well as by
      // name.
      if (Key(invitee->username) == senderKey) return Refused(kInvalidRequest);
      // A null result means the step succeeded, any other is the refusal to send. The step can be
      // attempted again after a clash with another change, so its checks read the documents
      // through the step each time.
      const char* refusal = store_->Step([&](SocialStep& step) -> const char* {
        json& mine = FriendsOf(step, call.username);
        json& theirs = FriendsOf(step, invitee->username);
        // Being friends already and having invited already get the same answer. This also keeps
        // one inviter from standing in the list twice.
        if (ListHolds(mine["Friends"], Key(invitee->username)) || InvitedBy(theirs, senderKey))
          return Code(SystemMsg::AlreadyInvited);
        // Both players need a free place, as a friendship is added to both lists. Accepting checks
        // this again, because the lists may fill up while the invitation waits.
        if (mine["Friends"].size() >= kMaxFriends || theirs["Friends"].size() >= kMaxFriends) return GameOpsMsg::InvalidOperation;
        if (theirs["FriendInvitations"].size() >= kMaxPendingInvitations) return GameOpsMsg::InvalidOperation;
        theirs["FriendInvitations"].push_back({{"Inviter", call.username}});
        return nullptr;
      });
      if (refusal) return Refused(refusal);
      Reply reply = Reply::Ok();
      // Read from the store after the step, so the invitee's list holds the new invitation.
      reply.pushes.push_back({invitee->username, KorvaneOpCode::ClientRefreshFriendInvitations,
                              InvitationsBytes(*store_, invitee->username)});
      return reply;
    };
  };
  core.Handle(KorvaneOpCode::FriendInvitationByInviteeId, Sender::Self, [this, invite](Call& call) -> std::optional<Work> {
    const auto id = Int32Body(call.message->AsBytes());
    if (!id) return std::nullopt;
    // The token is taken only after the body was read, so a malformed request does not use up the
    // sender's allowance.
    return invite(*id, std::string(), TakeInvitation(call));
  });
  core.Handle(KorvaneOpCode::FriendInvitationByInviteeName, Sender::Self, [this, invite](Call& call) -> std::optional<Work> {
    const auto name = NameBody(call.message->AsBytes());
    if (!name) return std::nullopt;
    return invite(std::nullopt, *name, TakeInvitation(call));
  });

  // 5008-5010: the other player by name.
  enum class Answer { Accept, Decline, Remove };
  // Builds the handler for one of the three answers. They share parsing and pushes and part ways
  // inside the step.
  const auto answer = [this, &core](Answer what) {
    return [this, &core, what](Call& call) -> std::optional<Work> {
      const auto other = NameBody(call.message->AsBytes());
      if (!other) return std::nullopt;
      return [this, &core, what, other = *other](const Call& call) {
        const std::string otherKey = Key(other);
        // Starts as the request spells it and is replaced by the stored spelling inside the step,
        // so lists and pushes carry the real name.
        std::string otherName = other;
        const char* refusal = store_->Step([&](SocialStep& step) -> const char* {
          json& mine = FriendsOf(step, call.username);
          if (what == Answer::Remove) {
            if (!ListHolds(mine["Friends"], otherKey)) return kInvalidRequest;
            // The friend's name as stored, not as this request spells it.
            for (const json& name : mine["Friends"])
              if (SameName(name, otherKey)) otherName = name.get<std::string>();
            DropName(mine["Friends"], otherKey);
            // Friendship stands in both documents, so the sender is removed from the friend's list
            // in the same step; otherwise it would remain one-sided.
            DropName(FriendsOf(step, otherName)["Friends"], Key(call.username));
            return nullptr;
          }
          // Accepting needs an invitation that is really waiting, so nobody can add a player who
          // has not asked for it.
          if (!InvitedBy(mine, otherKey)) return kInvalidRequest;
          for (const json& invitation : mine["FriendInvitations"])
            if (invitation.is_object() && SameName(invitation["Inviter"], otherKey))
              otherName = invitation["Inviter"].get<std::string>();
          DropInvitation(mine, otherKey);
          // Declining ends here: the invitation is gone and the inviter's document is not touched.
          if (what == Answer::Decline) return nullptr;
          json& theirs = FriendsOf(step, otherName);
          if (mine["Friends"].size() >= kMaxFriends || theirs["Friends"].size() >= kMaxFriends)
            return GameOpsMsg::InvalidOperation;
          // An invitation of the other way goes with it.
          DropInvitation(theirs, Key(call.username));
          // Each side is checked separately, so a friendship recorded on one side only is
          // completed without a duplicate.
          if (!ListHolds(mine["Friends"], otherKey)) mine["Friends"].push_back(otherName);
          if (!ListHolds(theirs["Friends"], Key(call.username))) theirs["Friends"].push_back(call.username);
          return nullptr;
        });
        if (refusal) return Refused(refusal);
        auto pushes = std::make_shared<FriendsPushes>();
        // Only what changed is sent. Accepting refreshes the friends and the invitations of both,
        // declining refreshes the sender's invitations, and removing refreshes both friends lists.
        if (what != Answer::Decline) {
          pushes->AddList(*store_, call.username);
          pushes->AddList(*store_, otherName);
        }
        if (what != Answer::Remove) pushes->AddInvitations(*store_, call.username);
        if (what == Answer::Accept) pushes->AddInvitations(*store_, otherName);
        Reply reply = Reply::Ok();
        // The lists are turned into bytes only here, so they show who is online at the moment of
        // sending. Nobody is leaving, hence the empty key.
        reply.then = [this, &core, pushes] { pushes->Send(core, InTeam, std::string()); };
        return reply;
      };
    };
  };
  core.Handle(KorvaneOpCode::AcceptFriendInvitation, Sender::Self, answer(Answer::Accept));
  core.Handle(KorvaneOpCode::DeclineFriendInvitation, Sender::Self, answer(Answer::Decline));
  core.Handle(KorvaneOpCode::RemoveFriend, Sender::Self, answer(Answer::Remove));

  // Sign-in: the player's own lists, and each online friend's list with the player in it.
  if (auto* auth = Server()->GetModule<Vessik::MasterServer::AuthModule>()) {
    signedInToken_ = auth->LoggedIn().Subscribe([this, &core](Vessik::MasterServer::IUserExtension& user) {
      const std::string username = user.Username();
      if (username.empty()) return;
      // Reading the lists blocks on the store, so it runs as the user's own work and not inside
      // the sign-in event.
      core.RunForUser(username, [this, &core, username](GameOpsModule::Outcome& outcome) {
        auto pushes = std::make_shared<FriendsPushes>();
        try {
          pushes->AddList(*store_, username);
          pushes->AddInvitations(*store_, username);
          for (const auto& entry : pushes->lists.front().second)
            if (core.IsSignedIn(entry.username)) pushes->AddList(*store_, entry.username);
        } catch (const std::exception& error) {
          core.Logger().Error(std::string("a sign-in's friends failed: ") + error.what());
          // A failed read leaves before Then is set, so no partial lists go out. The sign-in
          // itself is not undone here.
          return;
        }
        outcome.Then([this, &core, username, pushes] {
          // The lists wait until the player's sign-in chain is through, so they do not arrive
          // ahead of what that chain sends.
          core.AfterSignInChain(username, [this, &core, pushes] { pushes->Send(core, InTeam, std::string()); });
        });
      });
    });
    loggedOutToken_ = auth->LoggedOut().Subscribe([this](Vessik::MasterServer::IUserExtension& user) {
      if (user.Username().empty()) return;
      OnLoggedOut(user.Username());
      // Only a bucket that is full again may go: a new connection must not refill it.
      const auto bucket = invitationBuckets_.find(Key(user.Username()));
      // Uses the same refill sum as TakeInvitation, without storing it. Removing full buckets
      // keeps the map from growing with each player who ever invited; one that is not yet full
      // stays until a later sign-out.
      const double now = Core().Realtime ? Core().Realtime() : 0;
      if (bucket != invitationBuckets_.end() &&
          bucket->second.tokens + (now - bucket->second.at) * kInvitationsPerMinute / 60 >= kInvitationsPerMinute)
        invitationBuckets_.erase(bucket);
    });
  }
}

// Refreshes the lists of online friends only; the player leaving gets nothing. The key is handed
// to Send so that the player is shown as offline even if still counted as signed in at that
// moment.
void FriendsOpsModule::OnLoggedOut(const std::string& username) {
  GameOpsModule& core = Core();
  core.RunForUser(username, [this, &core, username](GameOpsModule::Outcome& outcome) {
    auto pushes = std::make_shared<FriendsPushes>();
    try {
      for (const auto& entry : ReadFriends(*store_, username))
        if (core.IsSignedIn(entry.username)) pushes->AddList(*store_, entry.username);
    } catch (const std::exception& error) {
      core.Logger().Error(std::string("a sign-out's friends failed: ") + error.what());
      return;
    }
    outcome.Then([this, &core, key = Key(username), pushes] { pushes->Send(core, InTeam, key); });
  });
}

void FriendsOpsModule::OnDestroy() {
  // The event handlers hold this module's pointer, so they are removed before the base class is
  // torn down. Without a server or auth module there is nothing to remove.
  if (auto* auth = Server() ? Server()->GetModule<Vessik::MasterServer::AuthModule>() : nullptr) {
    auth->LoggedIn().Unsubscribe(signedInToken_);
    auth->LoggedOut().Unsubscribe(loggedOutToken_);
  }
  GameOpsFamily::OnDestroy();
}

// ==== clans ======================================================================================

void ClanOpsModule::IsChannelMember(const std::string& username, const std::string& channel,
                                    std::function<void(bool)> answer) {
  // A clan channel is the prefix followed by the clan's name. The prefix alone names no clan and
  // is answered with false at once, as is a question before the store exists.
  const std::string_view prefix(ChatChannelPrefix);
  if (!store_ || channel.size() <= prefix.size() || channel.compare(0, prefix.size(), prefix) != 0)
    return answer(false);
  GameOpsModule& core = Core();
  // The store blocks, so the look-up waits its turn on the user's strand like a request.
  core.RunForUser(username, [&core, username, clanKey = Key(channel.substr(prefix.size())),
                             answer = std::move(answer)](GameOpsModule::Outcome& outcome) mutable {
    bool member = false;
    try {
      SocialStore store(std::shared_ptr<DocDb::Database>(std::shared_ptr<DocDb::Database>{}, &core.Store().Database()));
      const auto membership = store.Membership(username);
      // Goes from the player's membership to the clan by id and only then compares names, because
      // the membership holds no name. Any missing link on the way means no member.
      const auto of = membership ? MembershipOf(*membership) : std::nullopt;
      const auto clan = of ? store.Clan(of->clanId) : std::nullopt;
      member = clan && SameName((*clan)["clanname"], clanKey);
    } catch (const std::exception& error) {
      core.Logger().Error(std::string("clan channel membership: ") + error.what());
    }
    // The answer is given in Finally, so it comes after a failed read too, then as false. It is
    // true only if the work was also reported durable.
    outcome.Finally([member, answer = std::move(answer)](bool durable) { answer(member && durable); });
  });
}

// Compares names only and does not ask whether the clan exists. The prefix must match exactly,
// while the clan name is compared by key.
bool ClanOpsModule::IsChannelOf(const std::string& channel, const std::string& clanName) {
  const std::string_view prefix(ChatChannelPrefix);
  return !clanName.empty() && channel.size() > prefix.size() && channel.compare(0, prefix.size(), prefix) == 0 &&
         Key(channel.substr(prefix.size())) == Key(clanName);
}

std::function<void()> ClanOpsModule::LeftClanChannel(const std::string& username, const std::string& clanName) {
  return [self = engine::Ref<ClanOpsModule>(this), username, clanName] {
    // The action runs later, so the module may be gone by then, and the LeftClan callback may not
    // be set. Either way nothing happens.
    ClanOpsModule* alive = self.Get();
    if (alive && alive->LeftClan) alive->LeftClan(username, clanName);
  };
}

void ClanOpsModule::Register(GameOpsModule& core) {
  store_ = std::make_unique<SocialStore>(core.Database);
  store_->Setup();
  // Several handlers below keep this reference, so the content must stay in place while they are
  // registered.
  const ContentSet& content = core.GameContent();

  // 6016: anybody's clan record; membership is public in the clan lists anyway.
  core.HandleRead(KorvaneOpCode::GetPlayerClanData, Sender::AnyName, [](Call& call) -> std::optional<Work> {
    const auto name = NameBody(call.message->AsBytes());
    if (!name) return std::nullopt;
    // The call is turned to the named player, so the work below reads that player's record and not
    // the sender's.
    call.username = *name;
    return [](const Call& call) {
      SocialStore store = StoreOf(call);
      const auto membership = store.Membership(call.username);
      const auto member = membership ? MembershipOf(*membership) : std::nullopt;
      const auto clan = member ? store.Clan(member->clanId) : std::nullopt;
      // An unknown player, one without a clan and one whose clan document is gone all get the same
      // empty success.
      if (!clan) return Reply::Ok();
      PlayerClanData data;
      data.Clanname = clan->value("clanname", std::string());
      data.ClanFrameID = clan->value("clanFrameID", 0);
      data.ClanIconID = clan->value("clanIconID", 0);
      data.CustomClanIconID = clan->value("customClanIconID", 0);
      data.ClanColorID = clan->value("clanColorID", 0);
      // Taken from the player's own membership document rather than from the clan's member list,
      // which must hold the same value.
      data.ClanPosition = member->position;
      return Reply::Ok(data.Serialize());
    };
  });

  // 6017: the sender's own pending request.
  core.HandleRead(KorvaneOpCode::GetClanPendingData, Sender::Self, [](Call& call) {
    return GameOpsModule::WithEmptyBody(call, [](const Call& call) {
      const auto pending = StoreOf(call).Pending(call.username);
      // No waiting request is a normal state and gives an empty success.
      if (!pending || !(*pending)["clanname"].is_string()) return Reply::Ok();
      PlayerClanPendingData data;
      data.username = pending->value("username", call.username);
      data.clanname = (*pending)["clanname"];
      return Reply::Ok(data.Serialize());
    });
  });

  // 6001: a new clan led by its maker.
  auto* auth = Server()->GetModule<Vessik::MasterServer::AuthModule>();
  core.Handle(KorvaneOpCode::CreateClan, Sender::Self, [this, auth, &content](Call& call) -> std::optional<Work> {
    ClanDetail detail = ReadClanDetail(call.message->AsBytes(), content);
    return [this, auth, &content, detail = std::move(detail)](const Call& call) {
      const auto plain = [&content](std::string_view code) { return Refused(PlainText(content, code)); };
      // Reported here and not by the parser, so the sender gets the reason as text. The problem
      // texts are sentences already, while message codes go through PlainText.
      if (!detail.problem.empty()) return Refused(detail.problem);
      const auto& p = detail.packet;
      if (auth && auth->HoldsForbiddenWord(p.clanName)) return plain(SystemMsg::ForbiddenWordUsedInUsername);
      // The id and the order value are made before the step, so a repeated attempt writes the same
      // clan and does not start another one.
      const std::string clanId = DocDb::NewObjectId();
      const std::int64_t order = std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::system_clock::now().time_since_epoch()).count();
      const char* refusal = store_->Step([&](SocialStep& step) -> const char* {
        // A player belongs to one clan at a time, and a missing document reads as null. Checking
        // inside the step means a clan joined in the meantime is noticed.
        json& membership = step.Get(kPlayerClans, "UsernameKey", Key(call.username));
        if (!membership.is_null()) return Code(SystemMsg::AlreadyJoinedClan);
        // The unique name key turns away a clan of that name made meanwhile: the next attempt
        // finds it here.
        if (ClanIdByName(step, p.clanName)) return Code(SystemMsg::ClanNameAlreadyExist);
        // The maker stands in clanMembers as Leader from the start, and SetMembership below
        // records the same on the player's side.
        json clan = {{"clanname", p.clanName}, {"ClanNameLower", Key(p.clanName)}, {"clanLevel", 1},
                     {"clanDescription", p.clanDescription}, {"clanFrameID", p.clanFrameID},
                     {"clanIconID", p.clanIconID}, {"customClanIconID", 0}, {"clanColorID", p.clanColorID},
                     {"clanStatus", p.clanStatus}, {"Order", order},
                     {"clanMembers", json::array({{{"username", call.username},
                                                   {"clanPosition", static_cast<int>(ClanPosition::Leader)}}})},
                     {"pendingClanMembers", json::array()}};
        step.Get(kClans, "_id", clanId) = std::move(clan);
        SetMembership(step, call.username, clanId, ClanPosition::Leader);
        // A request the maker had waiting elsewhere goes.
        json& pending = step.Get(kClanPendings, "UsernameKey", Key(call.username));
        // The request is stored with the other clan as well, so it is removed there before the
        // player's own record goes. A document set to null inside a step is removed.
        if (pending.is_object() && pending["ClanId"].is_string()) {
          json& other = step.Get(kClans, "_id", pending["ClanId"].get<std::string>());
          if (other.is_object()) DropByName(PendingsOf(other), Key(call.username));
          pending = nullptr;
        }
        return nullptr;
      });
      if (refusal) return plain(refusal);
      ClanPushes pushes;
      // Read back from the store, so the maker sees the clan as saved.
      pushes.Info(*store_, call.username, store_->Clan(clanId));
      Reply reply = Reply::Ok();
      reply.pushes = std::move(pushes.pushes);
      return reply;
    };
  });

  // 6021: the leader edits the clan's details; its name stays.
  core.Handle(KorvaneOpCode::ClientModifyClanDetailRequest, Sender::Self, [this, &content](Call& call) -> std::optional<Work> {
    ClanDetail detail = ReadClanDetail(call.message->AsBytes(), content);
    return [this, &content, detail = std::move(detail)](const Call& call) {
      if (!detail.problem.empty()) return Refused(detail.problem);
      const auto& p = detail.packet;
      std::string clanId;
      const char* refusal = store_->Step([&](SocialStep& step) -> const char* {
        // The rights are read inside the step, so a leader replaced while the request waited can
        // no longer edit.
        const auto member = MembershipOf(step.Get(kPlayerClans, "UsernameKey", Key(call.username)));
        if (!member || member->position != ClanPosition::Leader) return Code(SystemMsg::NoPermission);
        json& clan = step.Get(kClans, "_id", member->clanId);
        // The name in the request must be that of the sender's own clan. It serves as a check only
        // and is not written.
        if (!clan.is_object() || !SameName(clan["clanname"], Key(p.clanName))) return Code(SystemMsg::NoPermission);
        // Only these five fields change. Level, members, pending requests and the custom icon keep
        // their values.
        clan["clanDescription"] = p.clanDescription;
        clan["clanFrameID"] = p.clanFrameID;
        clan["clanIconID"] = p.clanIconID;
        clan["clanColorID"] = p.clanColorID;
        clan["clanStatus"] = p.clanStatus;
        // Carried out of the step so that the clan can be read again for the pushes.
        clanId = member->clanId;
        return nullptr;
      });
      if (refusal) return Refused(PlainText(content, refusal));
      ClanPushes pushes;
      if (const auto clan = store_->Clan(clanId)) pushes.InfoToMembers(*store_, *clan);
      Reply reply = Reply::Ok();
      reply.pushes = std::move(pushes.pushes);
      return reply;
    };
  });

  // 6000: joining an open clan, or asking a private one.
  core.Handle(KorvaneOpCode::JoinClanRequest, Sender::Self, [this](Call& call) -> std::optional<Work> {
    const auto body = call.message->AsBytes();
    // The body is the clan name itself, without a length in front.
    const std::string name(body.begin(), body.end());
    if (!IsBoundedText(name, kNameMaxChars) || name.empty()) return std::nullopt;
    return [this, name](const Call& call) {
      const std::string key = Key(call.username);
      std::string clanId;
      bool pending = false;
      const char* refusal = store_->Step([&](SocialStep& step) -> const char* {
        // The sender must have neither a clan nor a request waiting, so there is at most one of
        // the two per player. Creating a clan keeps to the same rule by dropping the request.
        if (!step.Get(kPlayerClans, "UsernameKey", key).is_null()) return Code(SystemMsg::PlayerAlreadyJoinedClan);
        json& request = step.Get(kClanPendings, "UsernameKey", key);
        if (!request.is_null()) return Code(SystemMsg::YouAlreadyAppliedClan);
        const auto found = ClanIdByName(step, name);
        if (!found) return kInvalidRequest;
        clanId = *found;
        json& clan = step.Get(kClans, "_id", clanId);
        if (!clan.is_object()) return kInvalidRequest;
        // A full clan turns away requests too, not only direct joins.
        if (MembersOf(clan).size() >= kMaxMembers) return Code(SystemMsg::ClanAlreadyFull);
        if (clan.value("clanStatus", 1) == static_cast<int>(ClanStatus::Private)) {
          pending = true;
          // The request is written on both sides: in the clan for those who answer it, and in the
          // sender's own document for the limit of one. Answering or withdrawing it must clear
          // both.
          PendingsOf(clan).push_back({{"username", call.username}});
          request = json{{"username", call.username}, {"clanname", clan["clanname"]}, {"ClanId", clanId}};
        } else {
          // Any status other than Private admits at once. The member is added to the clan and the
          // membership to the player in the same step.
          MembersOf(clan).push_back({{"username", call.username}, {"clanPosition", static_cast<int>(ClanPosition::Member)}});
          SetMembership(step, call.username, clanId, ClanPosition::Member);
        }
        return nullptr;
      });
      if (refusal) return Refused(refusal);
      ClanPushes pushes;
      // Read after the step, so the lists sent below already contain the newcomer or the request.
      const auto clan = store_->Clan(clanId);
      // A request tells the applicant that it is waiting and informs the leader and managers. A
      // direct join sends the newcomer the clan and all members the new list.
      if (pending) {
        pushes.PendingStatus(call.username, true);
        if (clan) pushes.Pendings(*store_, *clan);
      } else {
        pushes.Info(*store_, call.username, clan);
        if (clan) pushes.Members(*store_, *clan);
      }
      Reply reply = Reply::Ok();
      reply.pushes = std::move(pushes.pushes);
      return reply;
    };
  });

  // 6002: a page of every clan.
  core.HandleRead(KorvaneOpCode::ClientRefreshClanListRequest, Sender::Self, [](Call& call) -> std::optional<Work> {
    const auto page = Int32Body(call.message->AsBytes());
    // Pages count from 0. Negative numbers are refused before the cast, which would turn them into
    // huge offsets.
    if (!page || *page < 0) return std::nullopt;
    return [page = static_cast<std::size_t>(*page)](const Call& call) {
      SocialStore store = StoreOf(call);
      const auto clans = store.ClanPage(page * kPageSize, kPageSize);
      // Rounds up so that a partly filled last page counts: if a page held 10 clans, 21 clans
      // would make 3 pages. No clans make 0 pages.
      const auto total = static_cast<std::uint32_t>((store.ClanCount() + kPageSize - 1) / kPageSize);
      Reply reply = Reply::Ok();
      // The list travels as a push next to a plain success, not as the body of the reply. The
      // other refresh requests below do the same.
      reply.pushes.push_back({call.username, KorvaneOpCode::ClientRefreshClanList, ClanListBytes(store, clans, total)});
      return reply;
    };
  });

  // 6007: the sender's own clan.
  core.HandleRead(KorvaneOpCode::ClientRefreshUserClanInfoRequest, Sender::Self, [](Call& call) {
    return GameOpsModule::WithEmptyBody(call, [](const Call& call) {
      SocialStore store = StoreOf(call);
      const auto membership = store.Membership(call.username);
      // A membership whose clan cannot be found is shown like no membership at all: the push then
      // says NotInClan.
      const auto member = membership ? MembershipOf(*membership) : std::nullopt;
      Reply reply = Reply::Ok();
      reply.pushes.push_back({call.username, KorvaneOpCode::ClientRefreshClanInfo,
                              ClanInfoBytes(store, member ? store.Clan(member->clanId) : std::nullopt)});
      return reply;
    });
  });

  // 6008: clans by a part of their name, or by the whole of it.
  core.HandleRead(KorvaneOpCode::ClientRefreshTargetClanRequest, Sender::Self, [](Call& call) -> std::optional<Work> {
    const auto read = PacketBody<Vessik::MasterServer::FindTargetClanRequestPacket>(call.message->AsBytes());
    if (!read) return std::nullopt;
    const Vessik::MasterServer::FindTargetClanRequestPacket& packet = *read;
    // Private is the highest status that may be asked for; anything above is refused as malformed.
    if (!IsBoundedText(packet.clanname, kNameMaxChars) || packet.clanStatus > static_cast<std::uint32_t>(ClanStatus::Private))
      return std::nullopt;
    return [packet](const Call& call) {
      SocialStore store = StoreOf(call);
      std::vector<json> clans;
      if (packet.matchWholeWord) {
        // Status 0 accepts a clan of any status here. An unknown name leaves the list empty, which
        // is still a success.
        if (auto clan = store.ClanByName(packet.clanname);
            clan && (packet.clanStatus == 0 || clan->value("clanStatus", 0) == static_cast<int>(packet.clanStatus)))
          clans.push_back(std::move(*clan));
      } else {
        // The number of results is capped by kSearchResults, since each clan listed costs a
        // look-up for each of its members.
        clans = store.ClansContaining(packet.clanname, packet.clanStatus, kSearchResults);
      }
      Reply reply = Reply::Ok();
      reply.pushes.push_back({call.username, KorvaneOpCode::ClientRefreshTargetClanList, ClanListBytes(store, clans, std::nullopt)});
      return reply;
    };
  });

  // 6010 and 6011: the leader or a manager answers a request to join.
  const auto answerRequest = [this](bool admit) {
    // Accepting and rejecting share the checks and the removal of the request, and differ only in
    // whether the player is then added.
    return [this, admit](Call& call) -> std::optional<Work> {
      const auto read = PacketBody<JoinClanRequestPacket>(call.message->AsBytes());
      if (!read) return std::nullopt;
      const JoinClanRequestPacket& packet = *read;
      // The player name inside the packet is viewed as bytes so that it passes the same check as a
      // name sent as a whole body.
      if (!IsBoundedText(packet.clanname, kNameMaxChars) || !NameBody(std::span(
              reinterpret_cast<const std::uint8_t*>(packet.username.data()), packet.username.size())))
        return std::nullopt;
      return [this, admit, packet](const Call& call) {
        const std::string targetKey = Key(packet.username);
        std::string clanId, target = packet.username;
        const char* refusal = store_->Step([&](SocialStep& step) -> const char* {
          // The sender's rights come from its membership as stored now, not from anything in the
          // packet. Ordinary members are refused.
          const auto member = MembershipOf(step.Get(kPlayerClans, "UsernameKey", Key(call.username)));
          if (!member || member->position == ClanPosition::Member) return Code(SystemMsg::NoPermission);
          json& clan = step.Get(kClans, "_id", member->clanId);
          // The clan named must be the sender's own, so an answer prepared before changing clans
          // does not apply to the new one.
          if (!clan.is_object() || !SameName(clan["clanname"], Key(packet.clanname))) return Code(SystemMsg::NoPermission);
          json& request = step.Get(kClanPendings, "UsernameKey", targetKey);
          // The request must be addressed to this clan; otherwise a manager could settle a request
          // made to another one.
          if (!request.is_object() || request["ClanId"] != member->clanId) return kInvalidRequest;
          // The stored spelling has to be taken before the request is cleared on the next line. It
          // is the name added to the clan and used for the pushes.
          target = request.value("username", packet.username);
          request = nullptr;
          // Clears the clan's side of the request, matching the applicant's side cleared just
          // above.
          DropByName(PendingsOf(clan), targetKey);
          clanId = member->clanId;
          if (!admit) return nullptr;
          if (!step.Get(kPlayerClans, "UsernameKey", targetKey).is_null()) return Code(SystemMsg::PlayerAlreadyJoinedClan);
          // Checked again although applying checked it, because the clan may have filled up while
          // the request waited.
          if (MembersOf(clan).size() >= kMaxMembers) return Code(SystemMsg::ClanAlreadyFull);
          // The player joins at the end of the list as an ordinary member. The membership document
          // written next must carry the same position.
          MembersOf(clan).push_back({{"username", target}, {"clanPosition", static_cast<int>(ClanPosition::Member)}});
          SetMembership(step, target, clanId, ClanPosition::Member);
          return nullptr;
        });
        if (refusal) return Refused(refusal);
        ClanPushes pushes;
        const auto clan = store_->Clan(clanId);
        // The applicant is told that nothing is waiting any more, whichever way the answer went.
        // Only an accepted one also gets the clan.
        pushes.PendingStatus(target, false);
        if (clan) pushes.Pendings(*store_, *clan);
        if (admit) {
          pushes.Info(*store_, target, clan);
          if (clan) pushes.Members(*store_, *clan);
        }
        Reply reply = Reply::Ok();
        reply.pushes = std::move(pushes.pushes);
        return reply;
      };
    };
  };
  core.Handle(KorvaneOpCode::ClientAcceptJoinClan, Sender::Self, answerRequest(true));
  core.Handle(KorvaneOpCode::ClientRejectJoinClan, Sender::Self, answerRequest(false));

  // 6019: the sender withdraws its own request.
  core.Handle(KorvaneOpCode::ClientRemovePendingRequest, Sender::Self, [this](Call& call) {
    return GameOpsModule::WithEmptyBody(call, [this](const Call& call) {
      std::string clanId;
      const char* refusal = store_->Step([&](SocialStep& step) -> const char* {
        json& request = step.Get(kClanPendings, "UsernameKey", Key(call.username));
        // Without a waiting request there is nothing to withdraw, so a second withdrawal is
        // refused.
        if (!request.is_object()) return kInvalidRequest;
        if (request["ClanId"].is_string()) {
          clanId = request["ClanId"].get<std::string>();
          // The clan may have gone in the meantime. Its side is then skipped, and the sender's own
          // record is still removed.
          json& clan = step.Get(kClans, "_id", clanId);
          if (clan.is_object()) DropByName(PendingsOf(clan), Key(call.username));
        }
        request = nullptr;
        return nullptr;
      });
      if (refusal) return Refused(refusal);
      ClanPushes pushes;
      pushes.PendingStatus(call.username, false);
      if (const auto clan = store_->Clan(clanId)) pushes.Pendings(*store_, *clan);
      Reply reply = Reply::Ok();
      reply.pushes = std::move(pushes.pushes);
      return reply;
    });
  });

  // 6013 and 6014: a member leaves, or is sent away.
  const auto leave = [this](const std::string& leaverKey, const std::string& deciderKey, const std::string& clanName,
                            std::string& leaver, std::string& clanId, std::string& leftClan, bool& deleted) -> const char* {
    deleted = false;
    // Serves both leaving and being sent away: equal keys for leaver and decider mean that the
    // player leaves on its own. Results come back through the reference parameters and are of use
    // only when no refusal is returned.
    return store_->Step([&](SocialStep& step) -> const char* {
      json& leaving = step.Get(kPlayerClans, "UsernameKey", leaverKey);
      // A copy of the values, which is why member can still be read after the document itself is
      // cleared below.
      const auto member = MembershipOf(leaving);
      if (!member) return kInvalidRequest;
      json& clan = step.Get(kClans, "_id", member->clanId);
      if (!clan.is_object()) return kInvalidRequest;
      // Leaving names the clan, and it must be the player's own. Sending somebody away passes an
      // empty name, which skips this check.
      if (!clanName.empty() && !SameName(clan["clanname"], Key(clanName))) return kInvalidRequest;
      if (deciderKey != leaverKey) {
        // The decider must be in the same clan and hold a rank. A manager can send away a member
        // but not another manager; the leader can send away both; the leader cannot be sent away
        // by anyone.
        const auto decider = MembershipOf(step.Get(kPlayerClans, "UsernameKey", deciderKey));
        if (!decider || decider->clanId != member->clanId || decider->position == ClanPosition::Member)
          return Code(SystemMsg::NoPermission);
        // Managers send members away, only the leader a manager.
        if (member->position == ClanPosition::Leader ||
            (decider->position == ClanPosition::Manager && member->position != ClanPosition::Member))
          return Code(SystemMsg::NoPermission);
      }
      // What the caller needs for pushes and for the clan's channel is taken here, before the
      // documents are cleared. The clan itself may not exist afterwards.
      clanId = member->clanId;
      leftClan = clan.value("clanname", std::string());
      leaver = leaving.value("Username", leaver);
      // Removes the player's side, and the member entry is dropped from the clan right after. Both
      // must go, or the player could not join elsewhere or would still be listed.
      leaving = nullptr;
      json& members = MembersOf(clan);
      DropByName(members, leaverKey);
      if (members.empty()) {
        // The last one out: the clan goes, and the requests waiting for it.
        for (const json& pending : PendingsOf(clan))
          if (pending.is_object() && pending["username"].is_string())
            step.Get(kClanPendings, "UsernameKey", Key(pending["username"].get<std::string>())) = nullptr;
        // Cleared after the pending list was read, since that list lives in this document.
        // Clearing those requests lets their players apply elsewhere.
        clan = nullptr;
        deleted = true;
        return nullptr;
      }
      // A clan with members must have a leader, so a leaving one is replaced in the same step.
      if (member->position == ClanPosition::Leader) {
        // The longest-serving manager leads, else the longest-serving member.
        json* next = nullptr;
        // The list is in order of joining, so the first manager met is the one who joined
        // earliest. With leader A, member B and manager C, A's leaving makes C leader; without C
        // it would be B.
        for (json& candidate : members)
          if (PositionOf(candidate) == ClanPosition::Manager) {
            next = &candidate;
            break;
          }
        if (!next) next = &members.front();
        (*next)["clanPosition"] = static_cast<int>(ClanPosition::Leader);
        // The new rank is written in the clan and in the heir's own document, because rights are
        // checked against the latter.
        const std::string heir = (*next)["username"].get<std::string>();
        SetMembership(step, heir, clanId, ClanPosition::Leader);
      }
      return nullptr;
    });
  };
  core.Handle(KorvaneOpCode::ClientResignClanRequest, Sender::Self, [this, leave](Call& call) -> std::optional<Work> {
    const auto body = call.message->AsBytes();
    const std::string name(body.begin(), body.end());
    if (!IsBoundedText(name, kNameMaxChars) || name.empty()) return std::nullopt;
    return [this, leave, name](const Call& call) {
      std::string leaver = call.username, clanId, leftClan;
      bool deleted = false;
      // Passing the same key twice marks this as the player's own decision, so no rank is needed.
      const char* refusal = leave(Key(call.username), Key(call.username), name, leaver, clanId, leftClan, deleted);
      if (refusal) return Refused(refusal);
      ClanPushes pushes;
      // The player who left is told that they are in no clan. The remaining members get the
      // shortened list unless the clan went with its last member.
      pushes.Info(*store_, call.username, std::nullopt);
      if (const auto clan = deleted ? std::nullopt : store_->Clan(clanId)) pushes.Members(*store_, *clan);
      Reply reply = Reply::Ok();
      reply.pushes = std::move(pushes.pushes);
      // Built after the step, with the clan name saved there, as the clan may no longer exist to
      // ask.
      reply.then = LeftClanChannel(leaver, leftClan);
      return reply;
    };
  });
  core.Handle(KorvaneOpCode::ClientKickMemberRequest, Sender::Self, [this, leave](Call& call) -> std::optional<Work> {
    const auto kicked = NameBody(call.message->AsBytes());
    if (!kicked) return std::nullopt;
    return [this, leave, kicked = *kicked](const Call& call) {
      // With equal keys, leave would treat this as a resignation and skip the rights check, so it
      // is refused beforehand.
      if (Key(kicked) == Key(call.username)) return Refused(kInvalidRequest);
      std::string leaver = kicked, clanId, leftClan;
      bool deleted = false;
      // The empty clan name tells leave not to compare names; the clan is the one both players
      // belong to.
      const char* refusal = leave(Key(kicked), Key(call.username), std::string(), leaver, clanId, leftClan, deleted);
      if (refusal) return Refused(refusal);
      ClanPushes pushes;
      // The player sent away gets a push of its own, without data, in place of the clan info that
      // a player who resigns receives.
      pushes.pushes.push_back({leaver, KorvaneOpCode::ClientRefreshBeKickClan, {}});
      if (const auto clan = store_->Clan(clanId)) pushes.Members(*store_, *clan);
      Reply reply = Reply::Ok();
      reply.pushes = std::move(pushes.pushes);
      reply.then = LeftClanChannel(leaver, leftClan);
      return reply;
    };
  });

  // 6022: the leader sets a member's position; a new leader makes the old one a manager.
  core.Handle(KorvaneOpCode::ClientModifyClanPositionRequest, Sender::Self, [this](Call& call) -> std::optional<Work> {
    const auto read = PacketBody<Vessik::MasterServer::ModifyClanPositionPacket>(call.message->AsBytes());
    if (!read) return std::nullopt;
    const Vessik::MasterServer::ModifyClanPositionPacket& packet = *read;
    if (!IsBoundedText(packet.clanname, kNameMaxChars) || !IsBoundedText(packet.targetMembername, kUsernameMaxChars))
      return std::nullopt;
    return [this, packet](const Call& call) {
      const std::string targetKey = Key(packet.targetMembername);
      // The leader cannot change its own rank this way. It gives up the lead only by naming
      // another leader, or by leaving.
      if (targetKey == Key(call.username)) return Refused(SystemMsg::CantChangeOwnPosition);
      // The value is unsigned, so one comparison with the highest rank covers the range and makes
      // the cast below valid.
      if (packet.clanPosition > static_cast<std::uint32_t>(ClanPosition::Manager))
        return Refused(SystemMsg::ClanPosOutOfRange);
      const auto position = static_cast<ClanPosition>(packet.clanPosition);
      std::string clanId;
      const char* refusal = store_->Step([&](SocialStep& step) -> const char* {
        // Only the leader sets positions; a manager is refused here.
        const auto leader = MembershipOf(step.Get(kPlayerClans, "UsernameKey", Key(call.username)));
        if (!leader || leader->position != ClanPosition::Leader) return Code(SystemMsg::NoPermission);
        json& clan = step.Get(kClans, "_id", leader->clanId);
        if (!clan.is_object() || !SameName(clan["clanname"], Key(packet.clanname))) return Code(SystemMsg::NoPermission);
        // The target is searched in the leader's own clan, so players of other clans cannot be
        // reached. The pointer stays usable below, as no member is added or removed.
        json* target = MemberIn(clan, targetKey);
        if (!target) return kInvalidRequest;
        (*target)["clanPosition"] = static_cast<int>(position);
        // Uses the name as the clan stores it, and keeps the target's own document equal to the
        // clan's entry.
        SetMembership(step, (*target)["username"].get<std::string>(), leader->clanId, position);
        if (position == ClanPosition::Leader) {
          // Keeps the clan at one leader. If leader A names B, B becomes Leader and A becomes
          // Manager, each in the clan's list and in their own document.
          if (json* old = MemberIn(clan, Key(call.username))) (*old)["clanPosition"] = static_cast<int>(ClanPosition::Manager);
          SetMembership(step, call.username, leader->clanId, ClanPosition::Manager);
        }
        clanId = leader->clanId;
        return nullptr;
      });
      if (refusal) return Refused(refusal);
      ClanPushes pushes;
      // A new rank shows in the member list, so all members get that; the clan's other details
      // have not changed.
      if (const auto clan = store_->Clan(clanId)) pushes.Members(*store_, *clan);
      Reply reply = Reply::Ok();
      reply.pushes = std::move(pushes.pushes);
      return reply;
    };
  });
}

// ==== notices ====================================================================================

void NoticesOpsModule::Post(DocDb::Database& database, const std::string& text, std::int64_t startTicks,
                            std::int64_t endTicks) {
  // The store borrows the database for this one call. Posting sends nothing itself: running
  // servers find the notice at their next check. Both times must be on the scale of TicksOf, since
  // that is what they are compared with.
  SocialStore(std::shared_ptr<DocDb::Database>(std::shared_ptr<DocDb::Database>{}, &database))
      .AddNotice(text, startTicks, endTicks);
}

void NoticesOpsModule::Register(GameOpsModule& core) {
  store_ = std::make_unique<SocialStore>(core.Database);
  store_->Setup();
  // Each sign-in hears the notices running, once its chain is through.
  core.AddSignInStep([](GameOpsModule& core, const std::string& username, const StoredPlayer&) {
    // Reads through the connection core hands out and not through store_. The text is sent as bare
    // bytes, without a length in front.
    std::vector<Push> pushes;
    SocialStore store(std::shared_ptr<DocDb::Database>(std::shared_ptr<DocDb::Database>{}, &core.Store().Database()));
    for (const auto& notice : store.LiveNotices(TicksOf(std::chrono::system_clock::now())))
      pushes.push_back({username, KorvaneOpCode::ClientGetNotification, std::vector<std::uint8_t>(notice.text.begin(), notice.text.end())});
    return pushes;
  });
  // The notices running already count as announced: their players hear them at sign-in.
  for (const auto& notice : store_->LiveNotices(TicksOf(std::chrono::system_clock::now()))) announced_.insert(notice.id);
  // Started last, when announced_ already holds the running notices. Otherwise the first check
  // would send them again to players who heard them at sign-in.
  StartCoroutine(WatchNotices());
}

// Looks for newly started notices at a fixed interval, for as long as the coroutine runs. A notice
// can therefore reach players up to about one interval after its start.
engine::Routine NoticesOpsModule::WatchNotices() {
  while (true) {
    co_await engine::WaitForSecondsRealtime(kCheckIntervalSeconds);
    // A check still under way makes this round pass, so slow store reads do not pile up and two
    // results never work on announced_ side by side.
    if (looking_) continue;
    looking_ = true;
    GameOpsModule& core = Core();
    // The look runs on a worker; what started goes to everybody signed in from there.
    core.RunForUser("\n notices", [this, &core](GameOpsModule::Outcome& outcome) {
      std::vector<SocialStore::Notice> live;
      // Tells a failed read from an empty result. Both leave live empty, but only a successful
      // read may clear announced_.
      bool read = false;
      try {
        // One time is used for pruning and for reading, so both agree on which notices have ended.
        const std::int64_t now = TicksOf(std::chrono::system_clock::now());
        // Ended notices go, so the store holds the running and the coming ones only.
        store_->PruneEndedNotices(now);
        live = store_->LiveNotices(now);
        read = true;
      } catch (const std::exception& error) {
        core.Logger().Error(std::string("the server notices could not be read: ") + error.what());
      }
      // Runs after a failed read too, which is what sets looking_ back; without that no later
      // check would start.
      outcome.Finally([this, &core, live = std::move(live), read](bool) {
        looking_ = false;
        // Going on after a failure would forget the announced notices, and the next good read
        // would send them all again.
        if (!read) return;
        // What is no longer running needs no memory of having been announced.
        std::set<std::string> running;
        for (const auto& notice : live) running.insert(notice.id);
        // With a and b announced and b and c running, a is forgotten here, b is passed over below,
        // and c is sent and remembered.
        std::erase_if(announced_, [&running](const std::string& id) { return !running.contains(id); });
        for (const auto& notice : live) {
          // insert reports whether the id is new, so the check and the remembering are one step
          // and each running notice is announced once.
          if (!announced_.insert(notice.id).second) continue;
          core.Logger().Info("a server notice started");
          // Goes to the players signed in now. Those who come later get the notice through the
          // sign-in step while it is still running.
          for (const std::string& key : core.OnlineUsers())
            core.PushToUser(key, KorvaneOpCode::ClientGetNotification,
                            std::vector<std::uint8_t>(notice.text.begin(), notice.text.end()));
        }
      });
    });
  }
}

}  // namespace Korvane::GameOps

KORVANE_DEFINE_TYPE(Korvane::GameOps::FriendsOpsModule)
KORVANE_DEFINE_TYPE(Korvane::GameOps::ClanOpsModule)
KORVANE_DEFINE_TYPE(Korvane::GameOps::NoticesOpsModule)

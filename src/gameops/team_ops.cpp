// Teams and their readiness queries: live state of the main thread, never stored.

#include <algorithm>

#include "engine/net/network_writer.h"
#include "gameops/korvane_op_codes.h"
#include "gameops/matching_ops_internal.h"
#include "gameops/request_forms.h"
#include "masterserver/modules/account_names.h"
#include "masterserver/modules/auth_module.h"
#include "masterserver/modules/user_extension.h"

namespace Korvane::GameOps {

namespace ms = Vessik::MasterServer;
using Vessik::Networking::ResponseStatus;
using Call = GameOpsModule::Call;
using Reply = GameOpsModule::Reply;
using Sender = GameOpsModule::Sender;
using Work = GameOpsModule::Work;
using MatchingWork::Decided;
using MatchingWork::OwnName;
using MatchingWork::Refusal;

namespace {

// Name lists keep the spelling they were given, so matching goes through UsernameKey on the stored
// side. The caller must pass a key that is already in that form, since `key` itself is not
// converted here.
bool Contains(const std::vector<std::string>& names, const std::string& key) {
  return std::any_of(names.begin(), names.end(), [&key](const std::string& name) { return ms::UsernameKey(name) == key; });
}

void Erase(std::vector<std::string>& names, const std::string& key) {
  std::erase_if(names, [&key](const std::string& name) { return ms::UsernameKey(name) == key; });
}

}  // namespace

// Live-state handlers act in the parser, on the main thread, once the body has read cleanly;
// the core checks the sender only after the parser, so a game server is turned away first.
GameOpsModule::Parser MatchingOpsModule::Live(GameOpsModule::Parser parser) {
  // The wrapped parser answers in one of two ways: nullopt when the body does not fit the request,
  // or a decided reply, which may be a refusal. The handlers below make their checks before they
  // change any team state, so a refused request leaves the teams as they were.
  return [parser = std::move(parser)](Call& call) -> std::optional<Work> {
    if (call.fromGameServer) return Decided(Reply::Refused(ResponseStatus::Unauthorized, GameOpsMsg::NotPermitted));
    return parser(call);
  };
}

// Takes a key from UsernameKey, not a raw name. The returned pointer is owned by `teams_` and
// dangles once the team is dissolved, which RemoveFromTeam can do, so it must not be kept across
// that call.
MatchingOpsModule::Team* MatchingOpsModule::TeamOfUser(const std::string& key) {
  const auto it = teamOfUser_.find(key);
  if (it == teamOfUser_.end()) return nullptr;
  const auto team = teams_.find(it->second);
  return team == teams_.end() ? nullptr : team->second.get();
}

// Unlike TeamOfUser this takes a name in any spelling and makes the key itself. A result of 0
// means the player is in no team.
std::uint64_t MatchingOpsModule::TeamOf(const std::string& username) const {
  const auto it = teamOfUser_.find(ms::UsernameKey(username));
  return it == teamOfUser_.end() ? 0 : it->second;
}

// Each member gets a packet of its own because the first field differs: the member at index 0 is
// told it leads, the others that they are in the team. The order of `members` therefore decides
// leadership, and when the leader leaves, the next in line takes over without further bookkeeping.
// Invitees are listed in the packet but do not receive it.
void MatchingOpsModule::PushTeam(const Team& team) {
  for (std::size_t i = 0; i < team.members.size(); ++i) {
    engine::NetworkWriter writer;
    writer.WritePackedUInt32(static_cast<std::uint32_t>(i == 0 ? TeamStatus::TeamLeader : TeamStatus::InTeam));
    writer.WritePackedUInt64(team.id);
    writer.WritePackedUInt32(static_cast<std::uint32_t>(team.members.size()));
    for (const std::string& member : team.members) writer.Write(member);
    writer.WritePackedUInt32(static_cast<std::uint32_t>(team.invitees.size()));
    for (const std::string& invitee : team.invitees) writer.Write(invitee);
    Core().PushToUser(team.members[i], MatchingOpCode::ClientRefreshTeamInfo, writer.ToArray());
  }
}

// Scans every team rather than following `invitationOf_`, because that map holds one team per
// player while several teams may list the same invitee. Teams that did not list the player get no
// push.
void MatchingOpsModule::WithdrawInvitations(const std::string& key) {
  for (auto& [id, team] : teams_) {
    if (!Contains(team->invitees, key)) continue;
    Erase(team->invitees, key);
    PushTeam(*team);
  }
  invitationOf_.erase(key);
}

void MatchingOpsModule::PushNotInTeam(const std::string& username) {
  engine::NetworkWriter writer;
  writer.WritePackedUInt32(static_cast<std::uint32_t>(TeamStatus::NotInTeam));
  Core().PushToUser(username, MatchingOpCode::ClientRefreshTeamInfo, writer.ToArray());
}

// Sends the same bytes to all members. With status None the packet ends after the status, with no
// member list. In the other cases a member without an entry in `answers` is written as Unselected,
// or as NotReady when the query ends.
void MatchingOpsModule::PushReadiness(const Team& team, std::uint32_t status) {
  engine::NetworkWriter writer;
  writer.WritePackedUInt32(status);
  if (status != static_cast<std::uint32_t>(RefreshTeamReadinessQueryStatus::None)) {
    writer.WritePackedUInt32(static_cast<std::uint32_t>(team.members.size()));
    for (const std::string& member : team.members) {
      writer.Write(member);
      const auto answer = team.answers.find(ms::UsernameKey(member));
      const auto state = answer == team.answers.end() ? TeamMemberReadyState::Unselected : answer->second;
      // The end leaves nobody unanswered: silence is a no.
      const bool end = status == static_cast<std::uint32_t>(RefreshTeamReadinessQueryStatus::End);
      writer.WritePackedUInt32(static_cast<std::uint32_t>(
          end && state == TeamMemberReadyState::Unselected ? TeamMemberReadyState::NotReady : state));
    }
  }
  const std::vector<std::uint8_t> data = writer.ToArray();
  for (const std::string& member : team.members) Core().PushToUser(member, MatchingOpCode::TeamReadinessStateRefresh, data);
}

void MatchingOpsModule::EndReadiness(Team& team) {
  // Makes a second call harmless: only a query that is still open sends an End.
  if (!team.querying) return;
  team.querying = false;
  // The push reads `answers`, so they are cleared only afterwards. Cleared first, everyone would
  // be reported as NotReady.
  PushReadiness(team, static_cast<std::uint32_t>(RefreshTeamReadinessQueryStatus::End));
  team.answers.clear();
}

// Takes the player out of every per-team record, then either dissolves the team, closes a query
// that is now fully answered, or just refreshes those who remain. A player without a team is
// ignored. With `pushRemoved` false the player gets no NotInTeam packet, but LeftTeam still runs.
void MatchingOpsModule::RemoveFromTeam(const std::string& username, bool pushRemoved) {
  const std::string key = ms::UsernameKey(username);
  Team* team = TeamOfUser(key);
  if (!team) return;
  // A matching team ends its matching first.
  if (roomOfUser_.contains(key)) LeaveRoom(key, true);
  Erase(team->members, key);
  teamOfUser_.erase(key);
  readyFlag_.erase(key);
  team->answers.erase(key);
  if (pushRemoved) PushNotInTeam(username);
  // Runs after the maps are updated, so TeamOf already gives 0 for this player. The hook is
  // optional and may be unset.
  if (LeftTeam) LeftTeam(username);
  // The list may also be empty here: a leader who has invited others but has nobody in yet is a
  // team of one, and leaving it takes out the last member.
  if (team->members.size() <= 1) {
    // A team of one dissolves; its open query and invitations go with it.
    if (team->querying) PushReadiness(*team, static_cast<std::uint32_t>(RefreshTeamReadinessQueryStatus::None));
    // A copy, because erasing from `teams_` destroys the team and its member list, while the names
    // are still needed for LeftTeam below.
    const std::vector<std::string> rest = team->members;
    for (const std::string& member : rest) {
      teamOfUser_.erase(ms::UsernameKey(member));
      PushNotInTeam(member);
    }
    for (const std::string& invitee : team->invitees) {
      const auto it = invitationOf_.find(ms::UsernameKey(invitee));
      // The entry may point at another team that invited the same player later. Only an entry that
      // still names this team is dropped, so the newer invitation can still be accepted.
      if (it != invitationOf_.end() && it->second == team->id) invitationOf_.erase(it);
    }
    teams_.erase(team->id);
    if (LeftTeam)
      for (const std::string& member : rest) LeftTeam(member);
    return;
  }
  // The player who left may have been the only one still to answer. With three members of whom two
  // have answered, the third leaving makes it two answers for two members, and the query ends now.
  if (team->querying && std::all_of(team->members.begin(), team->members.end(), [&](const std::string& m) {
        return team->answers.contains(ms::UsernameKey(m));
      })) {
    EndReadiness(*team);
  }
  PushTeam(*team);
}

void MatchingOpsModule::RegisterTeams(GameOpsModule& core) {
  core.Handle(MatchingOpCode::TeamMemberInvitation, Sender::Self, Live([this](Call& call) -> std::optional<Work> {
    const auto invitee = NameBody(call.message->AsBytes());
    if (!invitee) return std::nullopt;
    const std::string self = OwnName(call);
    const std::string selfKey = ms::UsernameKey(self);
    const std::string inviteeKey = ms::UsernameKey(*invitee);
    if (inviteeKey == selfKey || !Core().IsSignedIn(*invitee)) return Refusal(MatchingMsg::InviteeNotOnline);
    if (teamOfUser_.contains(inviteeKey)) return Refusal(MatchingMsg::InviteeAlreadyInTeam);
    if (IsBusy(inviteeKey) || IsBusy(selfKey)) return Refusal(MatchingMsg::PlayerIsBusy);
    Team* team = TeamOfUser(selfKey);
    if (team && ms::UsernameKey(team->members.front()) != selfKey) return Refusal(MatchingMsg::YouAreNotTeamLeader);
    // Open invitations take up places as well as members do. If the limit were 4, two members and
    // two invitees would be full. This is why accepting an invitation needs no size check of its
    // own. Inviting the same player twice gets the same refusal.
    if (team && (team->members.size() + team->invitees.size() >= kTeamMaxMembers || Contains(team->invitees, inviteeKey))) {
      return Refusal(MatchingMsg::ReachedMaxTeamMembers);
    }
    if (!team) {
      // The team is made only once all checks have passed. Its maker goes in first and so becomes
      // the leader.
      auto made = std::make_unique<Team>();
      made->id = ++nextTeamId_;
      made->members.push_back(self);
      // The raw pointer is taken before ownership moves into the map and stays good, since the
      // move does not relocate the Team object.
      team = made.get();
      teams_[made->id] = std::move(made);
      teamOfUser_[selfKey] = team->id;
    }
    // The user's own spelling of the name, as signed in.
    const auto user = auth_ ? auth_->GetLoggedInUser(*invitee) : nullptr;
    team->invitees.push_back(user ? user->Username() : *invitee);
    // A later invitation from another team overwrites this entry, so accepting acts on the newest
    // one. Invited by team 3 and then by team 5, the player joins team 5, and the place held in
    // team 3 is released by WithdrawInvitations.
    invitationOf_[inviteeKey] = team->id;
    Reply reply = Reply::Ok();
    reply.pushes.push_back({team->invitees.back(), MatchingOpCode::ClientObtainTeamInvitation,
                            std::vector<std::uint8_t>(self.begin(), self.end())});
    const std::uint64_t id = team->id;
    // Holds the id instead of the pointer and looks the team up again, so that a team dissolved
    // before this runs is simply skipped.
    reply.then = [this, id] {
      if (const auto it = teams_.find(id); it != teams_.end()) PushTeam(*it->second);
    };
    return Decided(std::move(reply));
  }));

  const auto empty = [](Call& call) { return !call.message->HasData(); };

  core.Handle(MatchingOpCode::AcceptTeamMemberInvitation, Sender::Self, Live([this, empty](Call& call) -> std::optional<Work> {
    if (!empty(call)) return std::nullopt;
    const std::string self = OwnName(call);
    const std::string key = ms::UsernameKey(self);
    const auto invitation = invitationOf_.find(key);
    const auto team = invitation == invitationOf_.end() ? teams_.end() : teams_.find(invitation->second);
    // An invitation counts only if its team still exists, the team still lists the player, and the
    // player has not joined a team meanwhile. All three failures get the same answer.
    if (team == teams_.end() || !Contains(team->second->invitees, key) || teamOfUser_.contains(key)) {
      return Refusal(MatchingMsg::FailedToJoinTeam);
    }
    // Checked before anything is erased, so a busy player keeps the invitation and can accept it
    // later.
    if (IsBusy(key)) return Refusal(MatchingMsg::PlayerIsBusy);
    invitationOf_.erase(invitation);
    Erase(team->second->invitees, key);
    team->second->members.push_back(self);
    teamOfUser_[key] = team->first;
    PushTeam(*team->second);
    // Joining one team withdraws the player's other invitations, and their places.
    WithdrawInvitations(key);
    return Decided(Reply::Ok());
  }));

  core.Handle(MatchingOpCode::DeclineTeamMemberInvitation, Sender::Self, Live([this, empty](Call& call) -> std::optional<Work> {
    if (!empty(call)) return std::nullopt;
    const std::string key = ms::UsernameKey(OwnName(call));
    const auto invitation = invitationOf_.find(key);
    if (invitation == invitationOf_.end()) return Refusal(GameOpsMsg::InvalidRequest);
    // The team may be gone already. The player's own entry is removed either way, so declining
    // still succeeds.
    if (const auto team = teams_.find(invitation->second); team != teams_.end()) {
      Erase(team->second->invitees, key);
      PushTeam(*team->second);
    }
    invitationOf_.erase(invitation);
    return Decided(Reply::Ok());
  }));

  core.Handle(MatchingOpCode::RemoveTeamMember, Sender::Self, Live([this](Call& call) -> std::optional<Work> {
    const auto removed = NameBody(call.message->AsBytes());
    if (!removed) return std::nullopt;
    const std::string selfKey = ms::UsernameKey(OwnName(call));
    const std::string removedKey = ms::UsernameKey(*removed);
    Team* team = TeamOfUser(selfKey);
    if (!team || ms::UsernameKey(team->members.front()) != selfKey) return Refusal(MatchingMsg::YouAreNotTeamLeader);
    if (removedKey == selfKey) return Refusal(GameOpsMsg::InvalidRequest);
    // The same request also takes back an invitation that is still open. That frees the place
    // without going through RemoveFromTeam, as the invitee was never a member.
    if (Contains(team->invitees, removedKey)) {
      Erase(team->invitees, removedKey);
      invitationOf_.erase(removedKey);
      PushTeam(*team);
      return Decided(Reply::Ok());
    }
    if (!Contains(team->members, removedKey)) return Refusal(GameOpsMsg::InvalidRequest);
    RemoveFromTeam(*removed, true);
    return Decided(Reply::Ok());
  }));

  core.Handle(MatchingOpCode::LeaveTeam, Sender::Self, Live([this, empty](Call& call) -> std::optional<Work> {
    if (!empty(call)) return std::nullopt;
    const std::string self = OwnName(call);
    if (!TeamOfUser(ms::UsernameKey(self))) return Refusal(GameOpsMsg::InvalidRequest);
    RemoveFromTeam(self, true);
    return Decided(Reply::Ok());
  }));

  // Registers two handlers with one body; `ready` is captured by value, so each keeps its own
  // setting. The flag needs no team and is read when a query starts, so setting it during a query
  // does not count as an answer. Leaving a team clears it.
  for (const bool ready : {true, false}) {
    core.Handle(ready ? MatchingOpCode::SetReadyFlag : MatchingOpCode::UnsetReadyFlag, Sender::Self,
                Live([this, empty, ready](Call& call) -> std::optional<Work> {
                  if (!empty(call)) return std::nullopt;
                  const std::string key = ms::UsernameKey(OwnName(call));
                  if (ready) {
                    readyFlag_.insert(key);
                  } else {
                    readyFlag_.erase(key);
                  }
                  return Decided(Reply::Ok());
                }));
  }

  core.Handle(MatchingOpCode::InitiateTeamReadinessQuery, Sender::Self, Live([this, empty](Call& call) -> std::optional<Work> {
    if (!empty(call)) return std::nullopt;
    const std::string selfKey = ms::UsernameKey(OwnName(call));
    Team* team = TeamOfUser(selfKey);
    // A leader who is still alone gets the same refusal as a member who does not lead, as there is
    // nobody to ask.
    if (!team || ms::UsernameKey(team->members.front()) != selfKey || team->members.size() < 2) {
      return Refusal(MatchingMsg::YouAreNotTeamLeader);
    }
    if (team->querying) return Refusal(MatchingMsg::YouAlreadyHaveARequest);
    team->querying = true;
    team->queryDeadline = Core().Realtime() + Settings.readinessSeconds;
    team->answers.clear();
    // The leader asks, so the leader is ready; members with the flag answer at once.
    for (const std::string& member : team->members) {
      const std::string key = ms::UsernameKey(member);
      if (key == selfKey || readyFlag_.contains(key)) team->answers[key] = TeamMemberReadyState::Ready;
    }
    PushReadiness(*team, static_cast<std::uint32_t>(RefreshTeamReadinessQueryStatus::Initiative));
    // When every other member had the flag set, the query is over as it starts, and the members
    // receive Initiative directly followed by End.
    if (team->answers.size() == team->members.size()) EndReadiness(*team);
    return Decided(Reply::Ok());
  }));

  core.Handle(MatchingOpCode::ReplyTeamReadinessQuery, Sender::Self, Live([this](Call& call) -> std::optional<Work> {
    const auto answer = Int32Body(call.message->AsBytes());
    if (!answer || (*answer != 0 && *answer != 1)) return std::nullopt;
    const std::string key = ms::UsernameKey(OwnName(call));
    Team* team = TeamOfUser(key);
    // A reply that crossed the query's end is dropped quietly.
    if (!team || !team->querying) return Decided(Reply::Ok());
    // A second reply while the query is open replaces the first, and does not raise the number of
    // answers.
    team->answers[key] = *answer == 1 ? TeamMemberReadyState::Ready : TeamMemberReadyState::NotReady;
    PushReadiness(*team, static_cast<std::uint32_t>(RefreshTeamReadinessQueryStatus::Querying));
    // Answers are counted whatever they say, so one NotReady does not end the query early. In a
    // team of three the leader's answer is there from the start; the first reply makes it two of
    // three, and the second ends it.
    if (team->answers.size() >= team->members.size()) EndReadiness(*team);
    return Decided(Reply::Ok());
  }));
}

}  // namespace Korvane::GameOps

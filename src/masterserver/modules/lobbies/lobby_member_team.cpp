/*
 * Keeps the two sides of team membership in step: the team's map of members by username and each
 * member's plain pointer back to its team. It also copies members and teams into packets, which
 * later changes do not touch.
 */
#include "masterserver/modules/lobbies/lobby_member.h"
#include "masterserver/modules/lobbies/lobby_team.h"

namespace Vessik::MasterServer {

std::optional<std::string> LobbyMember::GetProperty(const std::string& key) const {
  auto found = Properties.find(key);
  if (found == Properties.end()) return std::nullopt;
  return found->second;
}

std::shared_ptr<LobbyMemberData> LobbyMember::GenerateDataPacket() const {
  auto data = std::make_shared<LobbyMemberData>();
  data->Username = username_;
  data->Properties = Properties;
  data->IsReady = IsReady;
  const LobbyTeam* team = Team();
  data->Team = team ? team->Name : std::string();
  return data;
}

// With MaxPlayers 1 this is true at count 0 and false at 1. AddMember does not check it, so
// callers ask here first.
bool LobbyTeam::CanAddPlayer(const LobbyMember&) const { return PlayerCount() < MaxPlayers; }

bool LobbyTeam::AddMember(const std::shared_ptr<LobbyMember>& member) {
  // A refusal changes neither the map nor the member's team.
  if (!member || Members.contains(member->Username())) return false;
  Members[member->Username()] = member;
  member->SetTeam(this);
  return true;
}

void LobbyTeam::RemoveMember(LobbyMember& member) {
  // The entry may hold the last reference to the member.
  std::shared_ptr<LobbyMember> keep;
  if (auto found = Members.find(member.Username()); found != Members.end()) {
    keep = found->second;
    Members.erase(found);
  }
  // A member that already points to another team keeps that pointer.
  if (member.Team() == this) member.SetTeam(nullptr);
}

LobbyTeamData LobbyTeam::GenerateData() const {
  LobbyTeamData data;
  data.Name = Name;
  data.MinPlayers = MinPlayers;
  data.MaxPlayers = MaxPlayers;
  data.Properties = Properties;
  return data;
}

}  // namespace Vessik::MasterServer

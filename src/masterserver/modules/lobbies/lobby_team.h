#pragma once
// One team of a lobby: its members by user name, its size limits and its properties (such
// as "color").

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "masterserver/modules/lobbies/lobby_member.h"
#include "masterserver/modules/lobbies/lobby_packets.h"
#include "masterserver/net/serialization_extensions.h"

namespace Vessik::MasterServer {

class LobbyTeam {
 public:
  explicit LobbyTeam(std::string name) : Name(std::move(name)) {}
  LobbyTeam(std::string name, std::int32_t minPlayers, std::int32_t maxPlayers)
      : MinPlayers(minPlayers), MaxPlayers(maxPlayers), Name(std::move(name)) {}
  virtual ~LobbyTeam() = default;
  LobbyTeam(const LobbyTeam&) = delete;
  LobbyTeam& operator=(const LobbyTeam&) = delete;

  std::map<std::string, std::shared_ptr<LobbyMember>> Members;
  Networking::StringMap Properties;
  std::int32_t MinPlayers = 1;
  std::int32_t MaxPlayers = 5;
  const std::string Name;

  void SetProperty(const std::string& key, const std::string& value) { Properties[key] = value; }
  const Networking::StringMap& GetTeamProperties() const { return Properties; }
  std::int32_t PlayerCount() const { return static_cast<std::int32_t>(Members.size()); }

  virtual bool CanAddPlayer(const LobbyMember& member) const;
  // False when a member of that user name is in the team already; otherwise takes the
  // member in and makes this its team.
  bool AddMember(const std::shared_ptr<LobbyMember>& member);
  void RemoveMember(LobbyMember& member);

  LobbyTeamData GenerateData() const;
};

}  // namespace Vessik::MasterServer

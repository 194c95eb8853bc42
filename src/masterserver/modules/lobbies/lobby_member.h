#pragma once
// One player in a lobby: the connection's lobby record, the player's own properties, the
// ready flag and the team the player is in.

#include <memory>
#include <optional>
#include <string>

#include "masterserver/modules/lobbies/lobby_packets.h"
#include "masterserver/modules/lobbies/lobby_user_extension.h"
#include "masterserver/net/serialization_extensions.h"

namespace Vessik::MasterServer {

class LobbyTeam;

class LobbyMember {
 public:
  LobbyMember(std::string username, std::shared_ptr<LobbyUserExtension> extension)
      : extension_(std::move(extension)), username_(std::move(username)) {}
  virtual ~LobbyMember() = default;
  LobbyMember(const LobbyMember&) = delete;
  LobbyMember& operator=(const LobbyMember&) = delete;

  const std::shared_ptr<LobbyUserExtension>& Extension() const { return extension_; }
  const std::string& Username() const { return username_; }

  Networking::StringMap Properties;
  bool IsReady = false;

  // Teams set it as they take the member in and let it go; the lobby owns the teams.
  virtual LobbyTeam* Team() const { return team_; }
  virtual void SetTeam(LobbyTeam* team) { team_ = team; }

  void SetProperty(const std::string& key, const std::string& value) { Properties[key] = value; }
  std::optional<std::string> GetProperty(const std::string& key) const;

  virtual std::shared_ptr<LobbyMemberData> GenerateDataPacket() const;

 private:
  std::shared_ptr<LobbyUserExtension> extension_;
  std::string username_;
  LobbyTeam* team_ = nullptr;
};

}  // namespace Vessik::MasterServer

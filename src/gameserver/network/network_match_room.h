#pragma once
// The match rules' view of the room, answered by the game's network manager: the admitted
// user of a connection, the users' access properties and parties, the server's copy of
// their records, and the room's player limit. The manager installs it for its world while
// it lives.

#include "match/match_room.h"

namespace Korvane {

class KorvaneNetworkManager;

class NetworkMatchRoom final : public IMatchRoom {
 public:
  explicit NetworkMatchRoom(KorvaneNetworkManager& manager) : manager_(manager) {}

  std::optional<std::string> GetUsername(const engine::NetworkConnection* conn) const override;
  std::optional<std::string> GetProperty(const std::string& username, const std::string& key) const override;
  const std::vector<std::string>* GetTeammates(const std::string& username) const override;
  PlayerData* GetServerPlayerData(const std::string& username) override;
  std::int32_t GetMaxPlayers() const override;

 private:
  KorvaneNetworkManager& manager_;
};

}  // namespace Korvane

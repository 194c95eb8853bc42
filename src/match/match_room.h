#pragma once
// What the match rules ask of the game server's room: who a connection is, the room
// properties and party of each admitted user, the server's copy of their records, and the
// room's player limit. The game's network manager fills the slot of its world; without it
// (a phone-hosted match, a test without a room) the rules keep to the spawn-time teams and
// give no end-of-match awards.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class NetworkConnection;
}

namespace Korvane {

class PlayerData;

class IMatchRoom {
 public:
  virtual ~IMatchRoom() = default;
  // The user name admitted on that connection; none when the connection is unknown.
  virtual std::optional<std::string> GetUsername(const engine::NetworkConnection* conn) const = 0;
  // One room property of the user ("Team" in custom rooms); none when unset.
  virtual std::optional<std::string> GetProperty(const std::string& username, const std::string& key) const = 0;
  // The user's party as the access request named it; null without one.
  virtual const std::vector<std::string>* GetTeammates(const std::string& username) const = 0;
  // The server's copy of the user's records (the awards raise its level); null when unknown.
  virtual PlayerData* GetServerPlayerData(const std::string& username) = 0;
  virtual std::int32_t GetMaxPlayers() const = 0;
};

namespace MatchRoom {
// The current world's room, or null.
IMatchRoom* Current();
void Set(IMatchRoom* room);
}  // namespace MatchRoom

}  // namespace Korvane

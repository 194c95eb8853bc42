/*
 * Answers the match rules by passing each question to the manager it was built with, and holds no
 * state of its own. A connection without a player, a user without properties and a key that is not
 * set all give nullopt, so the rules can tell a missing value from an empty one.
 */
#include "gameserver/network/network_match_room.h"

#include "gameserver/network/korvane_network_manager.h"

namespace Korvane {

std::optional<std::string> NetworkMatchRoom::GetUsername(const engine::NetworkConnection* conn) const {
  const QeHrx::PlayerPtr player = manager_.GetPlayerByConn(conn);
  if (!player) return std::nullopt;
  return player->username();
}

std::optional<std::string> NetworkMatchRoom::GetProperty(const std::string& username, const std::string& key) const {
  const Vessik::Networking::StringMap* properties = manager_.GetProperties(username);
  if (!properties) return std::nullopt;
  const auto it = properties->find(key);
  if (it == properties->end()) return std::nullopt;
  return it->second;
}

const std::vector<std::string>* NetworkMatchRoom::GetTeammates(const std::string& username) const {
  return manager_.GetTeammates(username);
}

PlayerData* NetworkMatchRoom::GetServerPlayerData(const std::string& username) {
  return manager_.MutableServerPlayerData(username);
}

std::int32_t NetworkMatchRoom::GetMaxPlayers() const {
  return manager_.GetMaxPlayers(manager_.spawnTaskController());
}

}  // namespace Korvane

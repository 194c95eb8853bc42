#pragma once
// The game server's room as the rules see it, scripted: properties, parties, the server's
// records and the player limit are what the test puts in; connections are named when the
// test names them.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "match/match_room.h"
#include "playerdata/player_data.h"

namespace match_test {

class ScriptedRoom final : public Korvane::IMatchRoom {
 public:
  std::map<const engine::NetworkConnection*, std::string> usernames;
  std::map<std::string, std::map<std::string, std::string>> properties;
  std::map<std::string, std::vector<std::string>> teammates;
  std::map<std::string, Korvane::PlayerData> records;
  std::int32_t maxPlayers = 10;

  // Registers itself in the current world for as long as it lives.
  ScriptedRoom() { Korvane::MatchRoom::Set(this); }
  ~ScriptedRoom() override {
    if (Korvane::MatchRoom::Current() == this) Korvane::MatchRoom::Set(nullptr);
  }

  std::optional<std::string> GetUsername(const engine::NetworkConnection* conn) const override {
    auto it = usernames.find(conn);
    return it == usernames.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  std::optional<std::string> GetProperty(const std::string& username, const std::string& key) const override {
    auto user = properties.find(username);
    if (user == properties.end()) return std::nullopt;
    auto it = user->second.find(key);
    return it == user->second.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  const std::vector<std::string>* GetTeammates(const std::string& username) const override {
    auto it = teammates.find(username);
    return it == teammates.end() ? nullptr : &it->second;
  }
  Korvane::PlayerData* GetServerPlayerData(const std::string& username) override {
    auto it = records.find(username);
    return it == records.end() ? nullptr : &it->second;
  }
  std::int32_t GetMaxPlayers() const override { return maxPlayers; }
};

}  // namespace match_test

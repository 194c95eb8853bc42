#pragma once
// What the game network manager asks of the match and of the mission manager (per world).
// An empty match slot means the scene's GameManager (none: admission spawns nobody); an empty
// mission slot means no mission manager runs, and admission goes on without missions.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/net/network_connection.h"
#include "engine/net/network_writer.h"
#include "playerdata/player_data.h"
#include "playerdata/player_inventory_data.h"

namespace Korvane {

// One admitted player as the match receives it.
struct PlayerSpawnRequest {
  engine::NetworkConnection* conn = nullptr;
  std::string playerName;
  std::int16_t playerControllerId = 0;
  const PlayerData* playerData = nullptr;
  const PlayerInventoryData* inventory = nullptr;
  // The master's clan record of the player (6016's answer); null for a player without one.
  const std::vector<std::uint8_t>* clanData = nullptr;
};

// The match manager's side (GameManager): the match refuses a spawn it does not want (a
// connection that has a player already) on its own.
class IMatchSpawner {
 public:
  virtual ~IMatchSpawner() = default;
  virtual void SpawnPlayer(const PlayerSpawnRequest& request) = 0;
  // The engine's own request to add a player, outside spawned game servers.
  virtual void SpawnPlayer(engine::NetworkConnection* conn, std::int16_t playerControllerId,
                           engine::NetworkReader* extra) = 0;
  // A plain host's own player.
  virtual void ServerSimplePlayerSpawn() = 0;
  // Whether the rule is the safe zone's (or derives from it).
  virtual bool IsSafeZoneRule() const = 0;
  // Whether the game state is GameEnded or GameFailed.
  virtual bool IsGameOver() const = 0;
  virtual void OnStopServer() = 0;
  // The scene of the server's match; empty: the active scene's.
  virtual std::string ServerScenePath() const = 0;
};

class IServerMissionManager {
 public:
  virtual ~IServerMissionManager() = default;
  // The player's mission states as the master answered them (5100's body: a packed count,
  // then the states); the mission manager reads and manages each.
  virtual void ManageMissionStates(const std::string& playerName, std::span<const std::uint8_t> states) = 0;
};

struct MatchHooks {
  IMatchSpawner* match = nullptr;
  IServerMissionManager* missions = nullptr;
  static MatchHooks& Current();
};

}  // namespace Korvane

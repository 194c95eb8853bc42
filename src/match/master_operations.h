#pragma once
// The master's operations that the match rules send: a random account for a fill-in (5029),
// a player's clan record (6016), the match's results (5150, and 5800 in ranked matches) and
// the end-of-match awards (5024), stamina (5027) and a cooperative player's lootbox draws (7100).
// They go over the process's master connection; a test or another host sets its own.

#include <cstdint>
#include <functional>
#include <span>
#include <memory>
#include <string>
#include <vector>

#include "match/game_rule.h"
#include "playerdata/match_results.h"

namespace Vessik::Networking {
class IMsgDispatcher;
}

namespace Korvane {

class GameLevel;
class PlayerData;
class PlayerClanData;

// One lootbox draw: the lootbox's identifier and the index of the won entry in its list.
struct LootboxDraw {
  std::uint32_t lootboxPveID = 0;
  std::uint32_t lootboxPveItemIndex = 0;
  friend bool operator==(const LootboxDraw&, const LootboxDraw&) = default;
};

namespace MasterOperationCodes {
inline constexpr std::int16_t GivePlayersGameEndRewards = 5024;
inline constexpr std::int16_t ReduceStamina = 5027;
inline constexpr std::int16_t GetRandomPlayerData = 5029;
inline constexpr std::int16_t SubmitPlayerPvpResults = 5150;
inline constexpr std::int16_t SubmitPlayerRankedBattleResults = 5800;
inline constexpr std::int16_t GetPlayerBattleRankingDataInfo = 5801;
inline constexpr std::int16_t GetPlayerClanData = 6016;
inline constexpr std::int16_t GivePveReward = 7100;
}  // namespace MasterOperationCodes

namespace MatchMasterOperations {
// The connection the requests go over; by default the framework's master connection.
void SetConnection(std::shared_ptr<Vessik::Networking::IMsgDispatcher> connection);

// Without a connection: at once with none. Else the account read from the reply, none on
// a failed or unreadable reply.
void GetRandomPlayerData(std::int32_t minLevel, std::function<void(std::shared_ptr<PlayerData>)> callback);
void GetPlayerClanData(const std::string& username, std::function<void(std::shared_ptr<PlayerClanData>)> callback);
// A player's place in a ranked season (1-based) among its players. No connection, a failed
// or unreadable reply: (false, 0, 0), at once without a connection.
void GetPlayerBattleRankingDataInfo(
    const std::string& seasonIdentifier, const std::string& username,
    std::function<void(bool isSuccessful, std::uint32_t rank, std::uint32_t totalPlayersCount)> callback);
// The level's lootbox draws for one player. A null level, an empty name or no connection
// answer (false, empty) at once; a failed or unreadable reply (false, empty).
void GivePveReward(const GameLevel* gameLevel, const std::string& playerName,
                   std::function<void(bool isSuccessful, const std::vector<LootboxDraw>& draws)> callback);
// Nothing for an empty list; no reply is awaited.
void SubmitPlayerPvpResults(const std::vector<PlayerPvpResult>& results);
void SubmitPlayerRankedBattleResults(const std::vector<PlayerRankedBattleResult>& results);
// The awards list in its own form (GameEndRewardsRequest::Body); the answer is only logged.
void GivePlayersGameEndRewards(std::vector<std::uint8_t> body);
// Takes stamina from a player (name, then the usage as 4 bytes); the answer is only logged.
void ReduceStamina(const std::string& playerName, std::int32_t staminaUsage);

// The bodies of 5150 and 5800, and their reading (false on a body that does not read).
std::vector<std::uint8_t> WritePvpResults(const std::vector<PlayerPvpResult>& results);
std::vector<std::uint8_t> WriteRankedBattleResults(const std::vector<PlayerRankedBattleResult>& results);
bool ReadPvpResults(std::span<const std::uint8_t> body, std::vector<PlayerPvpResult>& results);
bool ReadRankedBattleResults(std::span<const std::uint8_t> body, std::vector<PlayerRankedBattleResult>& results);
}  // namespace MatchMasterOperations

}  // namespace Korvane

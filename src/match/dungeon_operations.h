#pragma once
// The master's operations that a dungeon's end and its paid respawns send: a finished stage
// (5602) and a respawn fee (5901) from the game server; from a solo game that the phone hosts,
// a paid respawn (5900) and the game's end with its statistics and mission progress (5513),
// whose answer carries the solo player's rewards. They go over the match's master connection.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "content/items/currency.h"

namespace Korvane {

namespace DungeonOperationCodes {
inline constexpr std::int16_t EndPveSoloGame = 5513;
inline constexpr std::int16_t CompleteStage = 5602;
inline constexpr std::int16_t RequestPveSoloGamePaidRespawn = 5900;
inline constexpr std::int16_t ChargeForFee = 5901;
}  // namespace DungeonOperationCodes

// What a solo game reports about its player.
struct SoloGameStatistics {
  float timeSpent = 0;
  float totalDamageDealed = 0;
  float totalDamageReceived = 0;
  std::uint32_t totalRespawnCount = 0;
  std::uint32_t totalReloadCount = 0;
};

// The master's answer to a solo game's end; the draws are (lootbox identifier, item index).
struct SoloGameRewards {
  std::uint32_t experienceGain = 0;
  CurrencyReward currencyReward;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> lootboxDraws;
};

namespace DungeonOperations {
// No reply is awaited.
void CompleteStage(const std::string& playerName, std::uint32_t stageId);
// Without a connection, or on a failed answer: false.
void ChargeForFee(const std::string& playerName, const CurrencyAmount& fee, std::function<void(bool)> callback);
void RequestPveSoloGamePaidRespawn(std::function<void(bool)> callback);
// gameResult: 0 win, 1 lose. The rewards are null on failure and when the master grants
// none; an answer that does not read counts as a failure.
void EndPveSoloGame(std::uint32_t gameResult, const SoloGameStatistics& statistics,
                    std::span<const std::uint8_t> missionProgression,
                    std::function<void(bool isSuccessful, const SoloGameRewards* rewards)> callback);
}  // namespace DungeonOperations

}  // namespace Korvane

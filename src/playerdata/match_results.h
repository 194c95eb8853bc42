#pragma once
// What a match's end carries between game server, phone and master: the rewards list
// (5024), the results of player-against-player and ranked matches (5150, 5800), a solo
// game's statistics and rewards (5513), lootbox draws (7100) and the ranking rows (5151 to
// 5153, 5801, 5802). All in the engine's little-endian form with packed integers; every
// reader leaves the reader failed, never throws, on a body shorter than it announces.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "content/items/currency.h"
#include "engine/net/network_writer.h"

namespace Korvane {

enum class GameResult : std::uint32_t { Win = 0, Lose = 1, Draw = 2 };
enum class PlayerRankingSorting : std::int32_t { Score = 0, Wins = 1, Kills = 2 };

struct PlayerGameEndReward {
  std::string username;
  std::int32_t staminaUsage = 0;
  std::uint32_t experience = 0;
  std::uint32_t battleExperience = 0;
  CurrencyReward currencyReward;  // the arena tickets are not carried
};

struct PlayersGameEndRewardsMessage {
  std::vector<PlayerGameEndReward> playerGameEndRewards;

  // The entry of exactly that name (letter case counts), appended zeroed when missing.
  PlayerGameEndReward& GetPlayerGameEndReward(const std::string& username);
  void AddPlayerStaminaUsage(const std::string& username, std::int32_t staminaUsage);
  void AddPlayerLeveling(const std::string& username, std::uint32_t experience);
  void AddPlayerBattleExperience(const std::string& username, std::uint32_t battleExperience);
  void AddPlayerCurrency(const std::string& username, const CurrencyReward& currencyReward);

  static std::vector<std::uint8_t> Serialize(const std::vector<PlayerGameEndReward>& list);
  // None when the bytes are not one whole list.
  static std::optional<std::vector<PlayerGameEndReward>> Deserialize(std::span<const std::uint8_t> bytes);
};

struct EndGameInfos {
  float timeSpent = 0;
  float totalDamageDealed = 0;
  float totalDamageReceived = 0;
  std::uint32_t totalRespawnCount = 0;
  std::uint32_t totalReloadCount = 0;

  void Serialize(engine::NetworkWriter& writer) const;
  void Deserialize(engine::NetworkReader& reader);
};

struct LootboxPveInfo {
  std::uint32_t lootboxPveID = 0;
  std::uint32_t lootboxPveItemIndex = 0;
  friend bool operator==(const LootboxPveInfo&, const LootboxPveInfo&) = default;

  void Serialize(engine::NetworkWriter& writer) const;
  static LootboxPveInfo Deserialize(engine::NetworkReader& reader);
  // A packed count, then the draws.
  static void SerializeList(engine::NetworkWriter& writer, const std::vector<LootboxPveInfo>& list);
  static std::vector<LootboxPveInfo> DeserializeList(engine::NetworkReader& reader);
};

struct PveSoloRewardsInfo {
  std::uint32_t experienceGain = 0;
  CurrencyReward currencyReward;  // all six, arena tickets included
  std::vector<LootboxPveInfo> lootboxPveInfos;

  void Serialize(engine::NetworkWriter& writer) const;
  void Deserialize(engine::NetworkReader& reader);
};

// The master's record of a finished solo game's rewards.
struct PlayerSoloPveReward {
  std::uint32_t DiamondReward = 0, CoinReward = 0, MedalReward = 0, SteelReward = 0, CopperReward = 0,
                ArenaTicketReward = 0;
  PlayerSoloPveReward() = default;
  PlayerSoloPveReward(const CurrencyReward& reward)  // NOLINT: converts field by field
      : DiamondReward(reward.DiamondReward), CoinReward(reward.CoinReward), MedalReward(reward.MedalReward),
        SteelReward(reward.SteelReward), CopperReward(reward.CopperReward), ArenaTicketReward(reward.ArenaTicketReward) {}
};

struct PlayerPvpResult {
  std::string playerName;
  std::uint8_t country = 0;
  std::uint32_t killCount = 0, assistCount = 0, deathCount = 0, score = 0;
  GameResult gameResult = GameResult::Win;
  friend bool operator==(const PlayerPvpResult&, const PlayerPvpResult&) = default;

  void Serialize(engine::NetworkWriter& writer) const;
  void Deserialize(engine::NetworkReader& reader);
};

struct PlayerRankedBattleResult {
  std::string playerName;
  std::uint8_t country = 0;
  std::uint32_t killCount = 0, assistCount = 0, deathCount = 0, score = 0;
  GameResult gameResult = GameResult::Win;
  std::int32_t meritsChanged = 0;  // 4 bytes, never packed
  friend bool operator==(const PlayerRankedBattleResult&, const PlayerRankedBattleResult&) = default;

  void Serialize(engine::NetworkWriter& writer) const;
  void Deserialize(engine::NetworkReader& reader);
};

// A packed count, then each result: the 5150 and 5800 bodies.
template <typename Result>
std::vector<std::uint8_t> SerializeResultList(const std::vector<Result>& results) {
  engine::NetworkWriter writer;
  writer.WritePackedUInt32(static_cast<std::uint32_t>(results.size()));
  for (const Result& result : results) result.Serialize(writer);
  return writer.ToArray();
}
// None when the bytes are not one whole list.
std::optional<std::vector<PlayerPvpResult>> DeserializePvpResults(std::span<const std::uint8_t> bytes);
std::optional<std::vector<PlayerRankedBattleResult>> DeserializeRankedResults(std::span<const std::uint8_t> bytes);

struct PlayerScoreDataInfo {
  std::string username;
  std::uint32_t score = 0, wins = 0, loses = 0, totalGames = 0, kills = 0, country = 0;
  friend bool operator==(const PlayerScoreDataInfo&, const PlayerScoreDataInfo&) = default;

  void Serialize(engine::NetworkWriter& writer) const;
  static PlayerScoreDataInfo Deserialize(engine::NetworkReader& reader);
};

struct PlayerBattleRankingDataInfo {
  std::string username;
  std::int32_t merits = 0;  // 4 bytes, never packed
  std::uint32_t score = 0, wins = 0, loses = 0, totalGames = 0, kills = 0, country = 0;
  friend bool operator==(const PlayerBattleRankingDataInfo&, const PlayerBattleRankingDataInfo&) = default;

  void Serialize(engine::NetworkWriter& writer) const;
  static PlayerBattleRankingDataInfo Deserialize(engine::NetworkReader& reader);
};

}  // namespace Korvane

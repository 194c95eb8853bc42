#pragma once
// The client's copy of the signed-in player's battle level, one per world, and the two
// requests about it. The cache changes only through its setters and the master's 5703
// push (once RegisterHandlers installed it); a record fetched by GetPlayerBattleData goes
// to its callback only. Each change raises its event for the screens; the level event only
// when the level rose, so a whole replacement never raises it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "client/playerdata/operations/player_operations.h"
#include "engine/core/event.h"
#include "masterserver/net/incomming_message.h"
#include "playerdata/battle_data.h"

namespace Korvane {

// The parts a 5703 push carries.
namespace PlayerBattleDataFlags {
inline constexpr std::uint32_t LevelingData = 1;
inline constexpr std::uint32_t EpicPassInfo = 2;
inline constexpr std::uint32_t RewardedLevels = 4;
inline constexpr std::uint32_t All = 0xFFFFFFFF;
}  // namespace PlayerBattleDataFlags

// A copy of the levelling record for the screens.
struct ReadOnlyBattleLevelingData {
  std::uint32_t level = 1;
  std::uint32_t experience = 0;
  std::uint32_t nextLevelingExperience() const;
};

class PlayerBattleDataManager {
 public:
  static PlayerBattleDataManager& instance();

  bool isEpicPass() const { return data_.IsEpicPass; }
  const PlayerBattleLevelingData& levelingData() const { return data_.LevelingData; }
  const std::vector<std::uint32_t>& rewardedLevels() const { return data_.RewardedLevels; }

  static void RegisterHandlers();
  void OnClientRefreshPlayerBattleData(const Vessik::Networking::IncommingMessagePtr& message);

  void SetPlayerBattleData(const PlayerBattleData& playerBattleData);
  void SetEpicPassInfo(bool isEpicPass);
  void SetLevelingData(const PlayerBattleLevelingData& levelingData);
  void SetRewardedLevels(std::vector<std::uint32_t> levels);

  bool IsEpicPass() const { return data_.IsEpicPass; }
  // Every pass counts as owned here; the pass records tell which are bought.
  bool IsBattlePassOwned(const std::string&) const { return true; }
  ReadOnlyBattleLevelingData GetLevelingData() const;
  const std::vector<std::uint32_t>& GetRewardedLevels() const { return data_.RewardedLevels; }

  engine::Event<> onEpicPassUpdated;
  engine::Event<> onLevelingDataUpdated;  // the level rose
  engine::Event<> onExpDataUpdated;       // the levelling record was replaced
  engine::Event<> onRewardedLevelsUpdated;

 private:
  PlayerBattleData data_;
};

// Null record on failure.
using GetPlayerBattleDataCallback = std::function<void(const PlayerBattleData* data, const OptionalText& error)>;

struct PlayerBattleDataOperations {
  static void GetPlayerBattleData(const std::string& username, GetPlayerBattleDataCallback callback);
  // The level's reward; the claimed level reaches the cache by the 5703 push.
  static void RequestPlayerBattleReward(std::uint32_t battleLevel, SuccessCallback callback);
};

}  // namespace Korvane

#pragma once
// The client's copy of the signed-in player's battle-pass season, one per world. The client
// never edits it itself: the sign-in chain stores it whole, and the master's pushes change
// one part at a time: 5706 the season level, 5707 one pass's bought flag or claimed levels.
// Each change raises its event for the screens; a level event only when the level rose.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "masterserver/net/incomming_message.h"
#include "playerdata/battle_data.h"

namespace Korvane {

// The parts a push carries.
enum PlayerBattlePassSeasonDataFlags : std::uint32_t { SeasonLevelingData = 1 };
enum PlayerBattlePassDataFlags : std::uint32_t { PassPurchasedInfo = 1, PassRewardedLevels = 2 };

class PlayerBattlePassManager {
 public:
  static PlayerBattlePassManager& instance();

  // The cached record: a default one (level 1, no passes) until the sign-in stores one.
  const PlayerBattlePassSeasonData* seasonData() const { return &data_; }
  void SetPlayerBattlePassSeasonData(const PlayerBattlePassSeasonData& data);
  // The master's pushes 5706 and 5707.
  static void RegisterHandlers();
  void OnRefreshSeasonData(const Vessik::Networking::IncommingMessagePtr& message);
  void OnRefreshPassData(const Vessik::Networking::IncommingMessagePtr& message);

  // The first cached pass of exactly that identifier, else null.
  const PlayerBattlePassData* GetPlayerBattlePassData(const std::string& battlePassIdentifier) const;
  bool IsEpicPassOwned(const std::string& battlePassIdentifier) const;
  PlayerBattlePassSeasonLevelingData GetLevelingData() const { return data_.LevelingData; }
  // A copy; empty when the pass is not cached.
  std::vector<std::uint32_t> GetRewardedLevels(const std::string& battlePassIdentifier) const;

  void SetLevelingData(const PlayerBattlePassSeasonLevelingData& levelingData);
  // An unknown pass changes nothing and raises nothing.
  void SetPurchasedInfo(const std::string& battlePassIdentifier, bool epicPassOwned);
  void SetRewardedLevels(const std::string& battlePassIdentifier, std::vector<std::uint32_t> levels);

  engine::Event<> onLevelingDataUpdated;
  engine::Event<> onExpDataUpdated;
  engine::Event<const std::string&> onPuchasedInfoUpdated;
  engine::Event<const std::string&> onRewardedLevelsUpdated;

 private:
  PlayerBattlePassData* FindPass(const std::string& identifier);

  PlayerBattlePassSeasonData data_;
};

// Whether the hub has claimed today's daily reward; cleared by every completed sign-in.
struct KorvaneGameStatusManager {
  static bool& requestedDailyReward();
};

}  // namespace Korvane

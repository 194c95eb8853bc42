#pragma once
// The client's copy of the signed-in player's record and battle-pass season, one per world.
// The client never edits them itself: the sign-in chain stores them whole and the master's
// pushes replace parts, each raising its change event for the screens.

#include <memory>
#include <optional>

#include "client/playerdata/battle_data.h"
#include "client/playerdata/player_data.h"
#include "engine/core/event.h"
#include "masterserver/modules/account_info_packet.h"

namespace Korvane {

class PlayerDataManager {
 public:
  static PlayerDataManager& instance();

  // Null until a record is stored.
  const PlayerData* playerData() const { return playerData_ ? &*playerData_ : nullptr; }
  const Vessik::MasterServer::AccountInfoPacket* accountInfo() const { return accountInfo_ ? &*accountInfo_ : nullptr; }

  void SetPlayerData(const PlayerData& playerData, const Vessik::MasterServer::AccountInfoPacket* accountInfo,
                     bool reloadLocalData);
  void SetLevelingData(std::shared_ptr<LevelingData> data);
  void SetInventoryData(std::shared_ptr<InventoryData> data);
  void SetCurrencyData(std::shared_ptr<CurrencyData> data);
  void SetVIPSubscriptionData(std::shared_ptr<VIPSubscriptionData> data);
  void SetRestData(std::shared_ptr<RestData> data);

  engine::Event<> onPlayerDataChanged;
  engine::Event<> onLevelingDataChanged;
  engine::Event<> onInventoryDataChanged;
  engine::Event<> onCurrencyDataChanged;
  engine::Event<> onVIPSubscriptionDataChanged;
  engine::Event<> onRestDataChanged;

 private:
  PlayerData& Record();

  std::optional<PlayerData> playerData_;
  std::optional<Vessik::MasterServer::AccountInfoPacket> accountInfo_;
};

class PlayerBattlePassManager {
 public:
  static PlayerBattlePassManager& instance();

  const PlayerBattlePassSeasonData* seasonData() const { return seasonData_ ? &*seasonData_ : nullptr; }
  void SetPlayerBattlePassSeasonData(const PlayerBattlePassSeasonData& data);
  // The master's pushes of the whole season record (5706) and of one pass (5707).
  static void RegisterHandlers();

  engine::Event<> onSeasonDataChanged;

 private:
  void OnRefreshPass(const PlayerBattlePassData& pass);

  std::optional<PlayerBattlePassSeasonData> seasonData_;
};

// Whether the hub has claimed today's daily reward; cleared by every completed sign-in.
struct KorvaneGameStatusManager {
  static bool& requestedDailyReward();
};

}  // namespace Korvane

/*
 * Keeps the client's cached player record and battle-pass season, one of each per world, and tells
 * listeners when they change. Setters store first and raise their event afterwards, so a listener
 * that reads the cache sees the new value. The battle-pass handlers decode a push completely
 * before handing it to the manager, so an unreadable one leaves the cache as it was.
 */
#include "client/playerdata/operations/player_data_manager.h"

#include "client/playerdata/operations/korvane_op_code.h"
#include "engine/core/debug.h"
#include "engine/core/world_local.h"
#include "masterserver/net/hrx.h"

namespace Korvane {

namespace {
engine::WorldLocal<PlayerDataManager> playerDataManager;
engine::WorldLocal<PlayerBattlePassManager> battlePassManager;
engine::WorldLocal<bool> dailyRewardRequested;
}  // namespace

PlayerDataManager& PlayerDataManager::instance() { return playerDataManager.Get(); }

// Makes an empty record on first use, so a part that arrives before SetPlayerData still has
// somewhere to go.
PlayerData& PlayerDataManager::Record() {
  if (!playerData_) playerData_.emplace();
  return *playerData_;
}

void PlayerDataManager::SetPlayerData(const PlayerData& playerData,
                                      const Vessik::MasterServer::AccountInfoPacket* accountInfo, bool) {
  playerData_ = playerData;
  // Without account info the one held before stays. The unnamed flag has no effect.
  if (accountInfo) accountInfo_ = *accountInfo;
  onPlayerDataChanged();
}

// Raises the event of this part alone, not onPlayerDataChanged; the other part setters work the
// same way.
void PlayerDataManager::SetLevelingData(std::shared_ptr<LevelingData> data) {
  Record().LevelingData = std::move(data);
  onLevelingDataChanged();
}

void PlayerDataManager::SetInventoryData(std::shared_ptr<InventoryData> data) {
  Record().InventoryData = std::move(data);
  onInventoryDataChanged();
}

void PlayerDataManager::SetCurrencyData(std::shared_ptr<CurrencyData> data) {
  Record().CurrencyData = std::move(data);
  onCurrencyDataChanged();
}

void PlayerDataManager::SetVIPSubscriptionData(std::shared_ptr<VIPSubscriptionData> data) {
  Record().VIPSubscriptionData = std::move(data);
  onVIPSubscriptionDataChanged();
}

void PlayerDataManager::SetRestData(std::shared_ptr<RestData> data) {
  Record().RestData = std::move(data);
  onRestDataChanged();
}

PlayerBattlePassManager& PlayerBattlePassManager::instance() { return battlePassManager.Get(); }

void PlayerBattlePassManager::SetPlayerBattlePassSeasonData(const PlayerBattlePassSeasonData& data) {
  seasonData_ = data;
  onSeasonDataChanged();
}

void PlayerBattlePassManager::OnRefreshPass(const PlayerBattlePassData& pass) {
  // A pass without a season to belong to is dropped, and no event is raised.
  if (!seasonData_) return;
  for (auto& held : seasonData_->BattlePasses) {
    if (held.Identifier == pass.Identifier) {
      // The whole pass is replaced, not merged, so the push must carry all its fields. An
      // identifier not held yet is appended below.
      held = pass;
      onSeasonDataChanged();
      return;
    }
  }
  seasonData_->BattlePasses.push_back(pass);
  onSeasonDataChanged();
}

void PlayerBattlePassManager::RegisterHandlers() {
  auto& client = Vessik::MasterServer::Hrx::Client();
  client.SetHandler(KorvaneOpCode::ClientRefreshPlayerBattlePassSeasonData,
                    [](const Vessik::Networking::IncommingMessagePtr& message) {
                      engine::NetworkReader reader(message->AsBytes());
                      PlayerBattlePassSeasonData data;
                      data.Deserialize(reader);
                      // Tested before storing, because a body that ends early leaves the data
                      // partly filled.
                      if (reader.Failed()) return engine::Debug::LogError("Unreadable battle-pass season push");
                      instance().SetPlayerBattlePassSeasonData(data);
                    });
  client.SetHandler(KorvaneOpCode::ClientRefreshPlayerBattlePassData,
                    [](const Vessik::Networking::IncommingMessagePtr& message) {
                      engine::NetworkReader reader(message->AsBytes());
                      PlayerBattlePassData pass;
                      pass.Deserialize(reader);
                      if (reader.Failed()) return engine::Debug::LogError("Unreadable battle-pass push");
                      instance().OnRefreshPass(pass);
                    });
}

bool& KorvaneGameStatusManager::requestedDailyReward() { return dailyRewardRequested.Get(); }

}  // namespace Korvane

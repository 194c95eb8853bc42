#include "client/playerdata/operations/battle_pass_manager.h"

#include "client/playerdata/operations/korvane_op_code.h"
#include "engine/core/debug.h"
#include "engine/core/world_local.h"
#include "masterserver/net/hrx.h"

namespace Korvane {

namespace {
engine::WorldLocal<PlayerBattlePassManager> battlePassManager;
engine::WorldLocal<bool> dailyRewardRequested;
}  // namespace

PlayerBattlePassManager& PlayerBattlePassManager::instance() { return battlePassManager.Get(); }

void PlayerBattlePassManager::SetPlayerBattlePassSeasonData(const PlayerBattlePassSeasonData& data) {
  seasonData_ = data;
  onSeasonDataChanged();
}

void PlayerBattlePassManager::OnRefreshPass(const PlayerBattlePassData& pass) {
  if (!seasonData_) return;
  for (auto& held : seasonData_->BattlePasses) {
    if (held.Identifier == pass.Identifier) {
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

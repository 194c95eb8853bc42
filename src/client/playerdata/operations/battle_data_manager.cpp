/*
 * Stores the battle record, applies the master's pushes to it and sends the two battle requests. A
 * push is decoded part by part and goes through the same setters that local code uses; each setter
 * stores the value first and raises its event afterwards, so a listener that reads the manager
 * sees the new state. The requests hold no state of their own and report only through their
 * callbacks.
 */
#include "client/playerdata/operations/battle_data_manager.h"

#include "playerdata/korvane_op_code.h"
#include "client/playerdata/operations/operation_replies.h"
#include "engine/core/debug.h"
#include "engine/core/world_local.h"
#include "masterserver/net/hrx.h"

namespace Korvane {

namespace {
namespace net = Vessik::Networking;
engine::WorldLocal<PlayerBattleDataManager> battleDataManager;
}  // namespace

std::uint32_t ReadOnlyBattleLevelingData::nextLevelingExperience() const {
  return PlayerDefinition::GetNextLevelingBattleExperience(level);
}

PlayerBattleDataManager& PlayerBattleDataManager::instance() { return battleDataManager.Get(); }

void PlayerBattleDataManager::SetPlayerBattleData(const PlayerBattleData& playerBattleData) {
  const PlayerBattleLevelingData leveling = playerBattleData.LevelingData;
  // The whole record is in place before the first event, so a listener to the pass event already
  // sees the new level and rewards. It also makes SetLevelingData compare the new level with
  // itself: going from 3 to 7 here raises the experience event but not the level event.
  data_ = playerBattleData;
  SetEpicPassInfo(data_.IsEpicPass);
  SetLevelingData(leveling);
  // The setter takes its list by value, so it works on a copy made before the field is
  // overwritten.
  SetRewardedLevels(data_.RewardedLevels);
}

void PlayerBattleDataManager::SetEpicPassInfo(bool isEpicPass) {
  data_.IsEpicPass = isEpicPass;
  onEpicPassUpdated();
}

void PlayerBattleDataManager::SetLevelingData(const PlayerBattleLevelingData& levelingData) {
  // Must be read before the assignment below. Going from level 4 to 5 raises both events, level
  // first; more experience within level 5, or a drop in level, raises only the experience event.
  const std::uint32_t before = data_.LevelingData.level;
  data_.LevelingData = levelingData;
  if (levelingData.level > before) onLevelingDataUpdated();
  onExpDataUpdated();
}

void PlayerBattleDataManager::SetRewardedLevels(std::vector<std::uint32_t> levels) {
  data_.RewardedLevels = std::move(levels);
  onRewardedLevelsUpdated();
}

ReadOnlyBattleLevelingData PlayerBattleDataManager::GetLevelingData() const {
  return {data_.LevelingData.level, data_.LevelingData.experience};
}

// The parts follow the flags in a fixed order with no lengths between them, and a part whose bit
// is clear takes no bytes. Flags 5 therefore mean levelling data directly followed by rewarded
// levels. A new part has to be read in the same order as it is written, or everything after it is
// misread.
void PlayerBattleDataManager::OnClientRefreshPlayerBattleData(const net::IncommingMessagePtr& message) {
  engine::NetworkReader reader(message->AsBytes());
  const std::uint32_t flags = reader.ReadPackedUInt32();
  if (reader.Failed()) return engine::Debug::LogError("Unreadable battle data push");
  // Each part is read whole before it applies; parts applied before a short body stay.
  if (flags & PlayerBattleDataFlags::LevelingData) {
    PlayerBattleLevelingData leveling;
    leveling.Deserialize(reader);
    if (reader.Failed()) return engine::Debug::LogError("Unreadable battle data push");
    SetLevelingData(leveling);
    engine::Debug::Log("PlayerBattleLevelingData Refreshed");
  }
  if (flags & PlayerBattleDataFlags::EpicPassInfo) {
    const bool epic = reader.ReadByte() == 1;
    if (reader.Failed()) return engine::Debug::LogError("Unreadable battle data push");
    SetEpicPassInfo(epic);
    engine::Debug::Log("EpicPassInfo Refreshed");
  }
  if (flags & PlayerBattleDataFlags::RewardedLevels) {
    std::vector<std::uint32_t> levels;
    DeserializeRewardedLevels(reader, levels);
    if (reader.Failed()) return engine::Debug::LogError("Unreadable battle data push");
    SetRewardedLevels(std::move(levels));
    engine::Debug::Log("RewardedLevels Refreshed");
  }
}

void PlayerBattleDataManager::RegisterHandlers() {
  // The handler captures no manager and calls instance() when a push arrives, so the push goes to
  // the manager of the world current at that moment.
  Vessik::MasterServer::Hrx::Client().SetHandler(
      KorvaneOpCode::ClientRefreshPlayerBattleData,
      [](const net::IncommingMessagePtr& message) { instance().OnClientRefreshPlayerBattleData(message); });
}

void PlayerBattleDataOperations::GetPlayerBattleData(const std::string& username, GetPlayerBattleDataCallback callback) {
  SendToMaster(KorvaneOpCode::GetPlayerBattleData, TextBody(username),
               [callback = std::move(callback)](net::ResponseStatus status, const net::IncommingMessagePtr& message) {
                 if (!callback) return;
                 if (status != net::ResponseStatus::Success) return callback(nullptr, TranslatedFailure(message));
                 engine::NetworkReader reader(AnswerBytes(message));
                 PlayerBattleData data;
                 data.Deserialize(reader);
                 if (reader.Failed()) return callback(nullptr, TranslatedFailure(nullptr));
                 // The record is a local of this handler, so the pointer is good only during the
                 // callback; a receiver that wants to keep the data must copy it.
                 callback(&data, std::nullopt);
               });
}

void PlayerBattleDataOperations::RequestPlayerBattleReward(std::uint32_t battleLevel, SuccessCallback callback) {
  SendToMaster(KorvaneOpCode::RequestPlayerBattleReward, Int32Body(static_cast<std::int32_t>(battleLevel)),
               [callback = std::move(callback)](net::ResponseStatus status, const net::IncommingMessagePtr& message) {
                 if (!callback) return;
                 if (status == net::ResponseStatus::Success) return callback(true, std::nullopt);
                 callback(false, TranslatedFailure(message));
               });
}

}  // namespace Korvane

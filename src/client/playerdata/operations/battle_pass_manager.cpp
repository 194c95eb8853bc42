/*
 * Keeps the season's level and the list of battle passes, and updates them from two kinds of push:
 * one for the season's level, one for a single pass named by its identifier. Both end in the
 * setters, which store the value and then raise the matching event. Passes are only added by
 * replacing the whole season record, so SetPlayerBattlePassSeasonData has to supply a pass before
 * a push about it can have any effect. The reward request reports to its callback and leaves the
 * stored data alone.
 */
#include "client/playerdata/operations/battle_pass_manager.h"

#include "playerdata/korvane_op_code.h"
#include "client/playerdata/operations/operation_replies.h"
#include "client/playerdata/operations/player_operations.h"
#include "engine/core/debug.h"
#include "engine/core/world_local.h"
#include "masterserver/net/hrx.h"

namespace Korvane {

namespace {
namespace net = Vessik::Networking;
engine::WorldLocal<PlayerBattlePassManager> battlePassManager;
engine::WorldLocal<bool> dailyRewardRequested;
}  // namespace

PlayerBattlePassManager& PlayerBattlePassManager::instance() { return battlePassManager.Get(); }

// Stores everything first, then raises one experience event and two events for each pass: two
// passes make five events. The level event is not raised, even when the new record has a higher
// level.
void PlayerBattlePassManager::SetPlayerBattlePassSeasonData(const PlayerBattlePassSeasonData& data) {
  data_ = data;
  onExpDataUpdated();
  for (const auto& pass : data_.BattlePasses) {
    const std::string identifier = pass.Identifier;
    onPuchasedInfoUpdated(identifier);
    onRewardedLevelsUpdated(identifier);
  }
}

// Points into the stored list, so the result must not be kept across a replacement of the season
// data. If an identifier occurs twice, the first entry wins.
PlayerBattlePassData* PlayerBattlePassManager::FindPass(const std::string& identifier) {
  for (auto& pass : data_.BattlePasses) {
    if (pass.Identifier == identifier) return &pass;
  }
  return nullptr;
}

const PlayerBattlePassData* PlayerBattlePassManager::GetPlayerBattlePassData(const std::string& identifier) const {
  for (const auto& pass : data_.BattlePasses) {
    if (pass.Identifier == identifier) return &pass;
  }
  return nullptr;
}

// An unknown pass counts as not owned, the same answer as for a known pass that was not purchased.
bool PlayerBattlePassManager::IsEpicPassOwned(const std::string& identifier) const {
  const PlayerBattlePassData* pass = GetPlayerBattlePassData(identifier);
  return pass && pass->Purchased;
}

// Returns a copy, which stays valid when a later push replaces the list. An empty result can mean
// either an unknown pass or one with no rewarded levels.
std::vector<std::uint32_t> PlayerBattlePassManager::GetRewardedLevels(const std::string& identifier) const {
  const PlayerBattlePassData* pass = GetPlayerBattlePassData(identifier);
  return pass ? pass->RewardedLevels : std::vector<std::uint32_t>{};
}

void PlayerBattlePassManager::SetLevelingData(const PlayerBattlePassSeasonLevelingData& levelingData) {
  // Read before the overwrite so that a rise can be detected; an equal or lower level raises only
  // the experience event.
  const std::uint32_t before = data_.LevelingData.level;
  data_.LevelingData = levelingData;
  if (levelingData.level > before) onLevelingDataUpdated();
  onExpDataUpdated();
}

void PlayerBattlePassManager::SetPurchasedInfo(const std::string& identifier, bool epicPassOwned) {
  PlayerBattlePassData* pass = FindPass(identifier);
  // An unknown identifier changes nothing and raises no event; no entry is created for it.
  if (!pass) return;
  pass->Purchased = epicPassOwned;
  onPuchasedInfoUpdated(identifier);
}

void PlayerBattlePassManager::SetRewardedLevels(const std::string& identifier, std::vector<std::uint32_t> levels) {
  PlayerBattlePassData* pass = FindPass(identifier);
  if (!pass) return;
  pass->RewardedLevels = std::move(levels);
  onRewardedLevelsUpdated(identifier);
}

void PlayerBattlePassManager::OnRefreshSeasonData(const net::IncommingMessagePtr& message) {
  engine::NetworkReader reader(message->AsBytes());
  const std::uint32_t flags = reader.ReadPackedUInt32();
  // Only the levelling bit is acted on. A push without it, or one whose flags can't be read, is
  // dropped without a log line; the error below is for levelling data that was announced but came
  // up short.
  if (!(flags & SeasonLevelingData) || reader.Failed()) return;
  PlayerBattlePassSeasonLevelingData leveling;
  leveling.Deserialize(reader);
  if (reader.Failed()) return engine::Debug::LogError("Unreadable battle-pass season push");
  SetLevelingData(leveling);
  engine::Debug::Log("PlayerBattlePassSeasonLevelingData Refreshed");
}

// The body is the identifier, the flags, then the flagged parts in the order they are tested here,
// with no lengths between them. With both bits set, the purchase byte comes before the rewarded
// levels. For a pass not in the list the parts are still read, but the setters ignore them.
void PlayerBattlePassManager::OnRefreshPassData(const net::IncommingMessagePtr& message) {
  engine::NetworkReader reader(message->AsBytes());
  const std::string identifier = reader.ReadString();
  const std::uint32_t flags = reader.ReadPackedUInt32();
  if (reader.Failed()) return engine::Debug::LogError("Unreadable battle-pass push");
  // Parts read before a short body stay applied.
  if (flags & PassPurchasedInfo) {
    // Only the byte 1 means purchased; any other value reads as not purchased.
    const bool purchased = reader.ReadByte() == 1;
    if (reader.Failed()) return engine::Debug::LogError("Unreadable battle-pass push");
    SetPurchasedInfo(identifier, purchased);
    engine::Debug::Log("PurchasedInfo Refreshed");
  }
  if (flags & PassRewardedLevels) {
    std::vector<std::uint32_t> levels;
    DeserializeRewardedLevels(reader, levels);
    if (reader.Failed()) return engine::Debug::LogError("Unreadable battle-pass push");
    SetRewardedLevels(identifier, std::move(levels));
    engine::Debug::Log("RewardedLevels Refreshed");
  }
}

void PlayerBattlePassManager::RegisterHandlers() {
  auto& client = Vessik::MasterServer::Hrx::Client();
  // Both handlers look the manager up when a push arrives instead of capturing one, so they serve
  // the world current at that time.
  client.SetHandler(KorvaneOpCode::ClientRefreshPlayerBattlePassSeasonData,
                    [](const net::IncommingMessagePtr& message) { instance().OnRefreshSeasonData(message); });
  client.SetHandler(KorvaneOpCode::ClientRefreshPlayerBattlePassData,
                    [](const net::IncommingMessagePtr& message) { instance().OnRefreshPassData(message); });
}

// The body is the identifier followed by the packed level. Success does not mark the level as
// rewarded in the stored data; that happens only through SetRewardedLevels or a whole replacement.
void PlayerBattlePassOperations::RequestPlayerBattlePassReward(const std::string& battlePassIdentifier,
                                                               std::uint32_t battleLevel, SuccessCallback callback) {
  engine::NetworkWriter writer;
  writer.Write(battlePassIdentifier);
  writer.WritePackedUInt32(battleLevel);
  SendToMaster(KorvaneOpCode::RequestPlayerBattlePassReward, writer.ToArray(),
               [callback = std::move(callback)](net::ResponseStatus status, const net::IncommingMessagePtr& message) {
                 if (!callback) return;
                 if (status == net::ResponseStatus::Success) return callback(true, std::nullopt);
                 callback(false, TranslatedFailure(message));
               });
}

// Returns a reference into the current world's storage, so callers set the flag through it as well
// as read it, and each world has its own.
bool& KorvaneGameStatusManager::requestedDailyReward() { return dailyRewardRequested.Get(); }

}  // namespace Korvane

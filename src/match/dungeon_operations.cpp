/*
 * Sends a dungeon's requests to the master server and turns the answers into callbacks. Each
 * operation takes the current connection, writes its fields in a fixed order that the receiver has
 * to read back in the same order, and hands the bytes over under its operation code. Without a
 * connection nothing is sent, and a callback, if given, reports failure before the call returns.
 */
#include "match/dungeon_operations.h"

#include "engine/core/debug.h"
#include "engine/net/network_writer.h"
#include "masterserver/net/incomming_message.h"
#include "masterserver/net/peer.h"
#include "match/master_connection.h"
#include "playerdata/match_results.h"

namespace Korvane {

namespace {

using Vessik::Networking::IncommingMessagePtr;
using Vessik::Networking::ResponseStatus;

// An honest answer holds one draw per lootbox of a level.
constexpr size_t kMaxSoloDraws = 256;

// Shared by the operations that need only a yes or no. The caller cannot tell a missing connection
// from a refused request, since both arrive as false.
void SendSucceeded(std::int16_t opCode, std::vector<std::uint8_t> body, std::function<void(bool)> callback) {
  auto connection = MatchMasterOperations::ConnectedConnection();
  if (!connection) {
    if (callback) callback(false);
    return;
  }
  connection->SendMessage(opCode, std::move(body),
                          [callback = std::move(callback)](ResponseStatus status, const IncommingMessagePtr&) {
                            // An empty std::function throws when called, so callers may pass none
                            // only because of this check.
                            if (callback) callback(status == ResponseStatus::Success);
                          });
}

}  // namespace

void DungeonOperations::CompleteStage(const std::string& playerName, std::uint32_t stageId) {
  auto connection = MatchMasterOperations::ConnectedConnection();
  // With no callback to tell, a missing connection drops the completion silently; only a refused
  // request is logged.
  if (!connection) return;
  engine::NetworkWriter w;
  w.Write(playerName);
  w.WritePackedUInt32(stageId);
  connection->SendMessage(DungeonOperationCodes::CompleteStage, w.ToArray(),
                          [playerName](ResponseStatus status, const IncommingMessagePtr&) {
                            if (status != ResponseStatus::Success)
                              engine::Debug::LogWarning("CompleteStage failed for " + playerName);
                          });
}

void DungeonOperations::ChargeForFee(const std::string& playerName, const CurrencyAmount& fee,
                                     std::function<void(bool)> callback) {
  engine::NetworkWriter w;
  w.Write(playerName);
  fee.Serialize(w);
  SendSucceeded(DungeonOperationCodes::ChargeForFee, w.ToArray(), std::move(callback));
}

void DungeonOperations::RequestPveSoloGamePaidRespawn(std::function<void(bool)> callback) {
  // The body is empty: the operation code is all this request carries.
  SendSucceeded(DungeonOperationCodes::RequestPveSoloGamePaidRespawn, {}, std::move(callback));
}

void DungeonOperations::EndPveSoloGame(std::uint32_t gameResult, const SoloGameStatistics& statistics,
                                       std::span<const std::uint8_t> missionProgression,
                                       std::function<void(bool, const SoloGameRewards*)> callback) {
  auto connection = MatchMasterOperations::ConnectedConnection();
  if (!connection) {
    if (callback) callback(false, nullptr);
    return;
  }
  engine::NetworkWriter w;
  // The result comes first, then the statistics, then the mission progression as the final bytes.
  w.WritePackedUInt32(gameResult);
  EndGameInfos infos;
  infos.timeSpent = statistics.timeSpent;
  infos.totalDamageDealed = statistics.totalDamageDealed;
  infos.totalDamageReceived = statistics.totalDamageReceived;
  infos.totalRespawnCount = statistics.totalRespawnCount;
  infos.totalReloadCount = statistics.totalReloadCount;
  infos.Serialize(w);
  w.WriteBytes(missionProgression);
  connection->SendMessage(
      DungeonOperationCodes::EndPveSoloGame, w.ToArray(),
      [callback = std::move(callback)](ResponseStatus status, const IncommingMessagePtr& message) {
        // Without a callback the answer is not even parsed, as nobody would receive the rewards.
        if (!callback) return;
        if (status != ResponseStatus::Success || !message) return callback(false, nullptr);
        engine::NetworkReader r(message->AsBytes());
        const std::uint32_t granted = r.ReadPackedUInt32();
        if (r.Failed()) return callback(false, nullptr);
        // Zero here is a success without rewards, so the callback gets true with a null pointer
        // and must check the pointer separately from the flag.
        if (granted == 0) return callback(true, nullptr);
        PveSoloRewardsInfo read;
        read.Deserialize(r);
        // A truncated answer or one with more draws than the limit is rejected whole: 256 draws
        // pass, 257 report failure and no partial rewards.
        if (r.Failed() || read.lootboxPveInfos.size() > kMaxSoloDraws) return callback(false, nullptr);
        SoloGameRewards rewards;
        rewards.experienceGain = read.experienceGain;
        rewards.currencyReward = read.currencyReward;
        for (const LootboxPveInfo& info : read.lootboxPveInfos)
          rewards.lootboxDraws.emplace_back(info.lootboxPveID, info.lootboxPveItemIndex);
        // The rewards live on this handler's stack, so the callback must copy what it wants to
        // keep before it returns.
        callback(true, &rewards);
      });
}

}  // namespace Korvane

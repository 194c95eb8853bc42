/*
 * Carries rule events from the game server to clients and works out what players receive when a
 * match ends. An event is framed in one shared writer: begin, write the payload, then send to the
 * ready connections or to a single one. The end-of-match pass computes a player's gains, scales
 * them for VIPs, applies the experience to the server's player data, sends the amounts to that
 * client as event 0 and gathers them into one request to the master. On the client the rule reads
 * the event and passes it on through the game manager.
 */
#include "match/game_rule_events.h"

#include <algorithm>
#include <cmath>

#include "content/settings/settings_documents.h"
#include "engine/core/debug.h"
#include "engine/core/world_local.h"
#include "engine/net/network_client.h"
#include "engine/net/network_connection.h"
#include "engine/net/network_message.h"
#include "engine/net/network_server.h"
#include "match/game_end_rewards_request.h"
#include "match/game_manager.h"
#include "match/game_rule.h"
#include "match/master_operations.h"
#include "match/match_room.h"
#include "match/player_properties.h"
#include "match/score_manager.h"
#include "playerdata/player_data.h"

namespace Korvane {

namespace {

engine::WorldLocal<engine::NetworkWriter> writerSlot;

// Single precision, truncated toward zero, as the master expects the VIP amounts.
std::uint32_t Scaled(std::uint32_t amount, float factor) {
  const float product = static_cast<float>(amount) * factor;
  // Written as a negation so that NaN is caught too; converting NaN, a negative number or one past
  // the range to an unsigned integer is undefined. An amount of 15 with a factor of 1.5 gives 22.5
  // and returns 22.
  if (!(product > 0)) return 0;
  // In single precision this literal is 4294967296, so a product that reaches it no longer fits
  // and is held at the largest value.
  if (product >= 4294967295.0f) return UINT32_MAX;
  return static_cast<std::uint32_t>(product);
}

void OnGameRuleEvent(engine::NetworkMessage& message) {
  const std::uint8_t code = message.reader->ReadByte();
  if (message.reader->Failed()) return;
  GameManager* manager = GameManager::instance();
  GameRule* rule = manager ? manager->gameRule() : nullptr;
  if (rule) rule->OnGameRuleEventCall(code, *message.reader);
}

}  // namespace

engine::NetworkWriter& GameRuleEvents::BeginWritingGameRuleEventMessage(std::uint8_t eventCode) {
  engine::NetworkWriter& writer = writerSlot.Get();
  // Rewinds the shared writer for the new message, so an event must be sent before the next one is
  // begun.
  writer.SeekZero();
  writer.StartMessage(kMsgType);
  writer.Write(eventCode);
  return writer;
}

void GameRuleEvents::SendGameRuleEventMessage() {
  engine::NetworkWriter& writer = writerSlot.Get();
  writer.FinishMessage();
  engine::NetworkServer::SendBytesToReady(writer.AsSpan(), 0);
}

void GameRuleEvents::SendGameRuleEventMessage(engine::NetworkConnection* target) {
  engine::NetworkWriter& writer = writerSlot.Get();
  writer.FinishMessage();
  if (target && target->isConnected()) target->SendBytes(writer.AsSpan(), 0);
}

void GameRuleEvents::InstallClientHandler() {
  if (!engine::NetworkClient::active()) return;
  if (engine::NetworkConnection* conn = engine::ClientScene::readyConnection())
    conn->RegisterHandler(kMsgType, OnGameRuleEvent);
}

void GameRule::OnGameRuleEventCall(std::uint8_t eventCode, engine::NetworkReader& reader) {
  // The base rule handles only code 0; for other codes it does nothing and leaves the payload
  // unread.
  if (eventCode == GameRuleEvents::kGameEndReward) HandleExperienceAwardEvent(reader);
}

void GameRule::SendGameEndRewardEvent(engine::NetworkConnection* conn, std::uint32_t experienceGain,
                                      const CurrencyReward& currencyReward) {
  engine::NetworkWriter& w = GameRuleEvents::BeginWritingGameRuleEventMessage(GameRuleEvents::kGameEndReward);
  // The six values must stay in the order in which HandleExperienceAwardEvent reads them, since
  // nothing in the payload names them.
  w.WritePackedUInt32(experienceGain);
  w.WritePackedUInt32(currencyReward.CoinReward);
  w.WritePackedUInt32(currencyReward.DiamondReward);
  w.WritePackedUInt32(currencyReward.MedalReward);
  w.WritePackedUInt32(currencyReward.CopperReward);
  w.WritePackedUInt32(currencyReward.SteelReward);
  GameRuleEvents::SendGameRuleEventMessage(conn);
}

void GameRule::HandleExperienceAwardEvent(engine::NetworkReader& reader) {
  const std::uint32_t experience = reader.ReadPackedUInt32();
  CurrencyReward currency;
  currency.CoinReward = reader.ReadPackedUInt32();
  currency.DiamondReward = reader.ReadPackedUInt32();
  currency.MedalReward = reader.ReadPackedUInt32();
  currency.CopperReward = reader.ReadPackedUInt32();
  currency.SteelReward = reader.ReadPackedUInt32();
  // Tested after the six reads, so a message cut short raises no event with partly filled amounts.
  if (reader.Failed() || !gameManager_) return;
  if (gameManager_->onObtainGameEndReward.empty()) return;
  gameManager_->onObtainGameEndReward(gameManager_->preGamePlayerLevel, gameManager_->preGamePlayerExperience,
                                      experience, currency);
}

// A custom game still goes through the pass below, but with `award` false: its players are sent
// zeros and the master gets no request.
void GameRule::GivePlayerGameEndRewards() { GivePlayerGameEndRewards(!GameManager::serverSettings().serverIsCustomGame); }

void GameRule::GivePlayerGameEndRewards(bool award) {
  IMatchRoom* room = MatchRoom::Current();
  if (!room || !GameManager::IsSpawnedGameServer()) return;
  ScoreManager* scores = ScoreManager::instance();
  if (!scores) return;
  const std::vector<ScoreData*> sorted = scores->GetSortedScoreDataList();
  GameEndRewardsRequest request;
  const VIPSettings* vipDocument = VIPSettings::instance();
  const VIPSettings vip = vipDocument ? *vipDocument : VIPSettings{};
  for (ScoreData* record : sorted) {
    PlayerProperties* props = record->playerProps();
    engine::NetworkConnection* conn = props ? props->connectionToClient() : nullptr;
    // Players who failed or have no client connection get nothing, yet they stay in `sorted`,
    // which the gain calculations of the others receive.
    if (!props || !conn || IsPlayerFailed(*record)) continue;
    const std::string& name = record->playerName;
    const std::int32_t stamina = GetStaminaUsage(*record);
    // Entered before the player data is looked up, so a player without data on this server still
    // has the usage in the request.
    request.AddPlayerStaminaUsage(name, stamina);
    PlayerData* data = room->GetServerPlayerData(name);
    if (!data) continue;
    const bool isVip = data->VIPSubscriptionData &&
                       data->VIPSubscriptionData->GetRemainingTime() > std::chrono::system_clock::duration::zero();
    CurrencyReward currency;
    std::uint32_t experience = 0;
    if (award) {
      experience = Scaled(GetPlayerExperienceGain(stamina, *record, sorted),
                          isVip ? vip.gameEndExperienceRewardsFactor : 1.0f);
      if (experience != 0) request.AddPlayerLeveling(name, experience);
      const std::uint32_t battle = GetPlayerBattleExperienceGain(*record, sorted);
      if (battle != 0) request.AddPlayerBattleExperience(name, battle);
      if (GetPlayerCurrencyGain(stamina, *record, sorted, currency)) {
        if (isVip) {
          currency.DiamondReward = Scaled(currency.DiamondReward, vip.gameEndDiamondRewardsFactor);
          currency.CoinReward = Scaled(currency.CoinReward, vip.gameEndCoinsRewardsFactor);
          currency.MedalReward = Scaled(currency.MedalReward, vip.gameEndMedalRewardsFactor);
          currency.SteelReward = Scaled(currency.SteelReward, vip.gameEndSteelRewardsFactor);
          currency.CopperReward = Scaled(currency.CopperReward, vip.gameEndCopperRewardsFactor);
        }
        request.AddPlayerCurrency(name, currency);
      } else {
        // Clears whatever the call may have filled in before it returned false, so the client is
        // not shown currency that was never requested.
        currency = {};
      }
      if (data->LevelingData) {
        const std::uint32_t before = data->LevelingData->level;
        data->LevelingData->GainExperience(experience);
        if (data->LevelingData->level != before) props->SetLevel(data->LevelingData->level);
      }
    }
    // Sent outside the award branch, so the client gets its event even when the amounts are zero.
    SendGameEndRewardEvent(conn, experience, currency);
  }
  if (award) MatchMasterOperations::GivePlayersGameEndRewards(request.Body());
}

}  // namespace Korvane

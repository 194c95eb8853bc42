// The master's pushes, the storing of the player's data, missions and ranked seasons.

#include <optional>

#include "playerdata/binary_form.h"
#include "client/playerdata/operations/korvane_op_code.h"
#include "client/playerdata/operations/operation_replies.h"
#include "client/playerdata/operations/battle_pass_manager.h"
#include "client/playerdata/player_data_manager.h"
#include "client/session/korvane_game_manager.h"
#include "client/session/server_notification.h"
#include "client/session/session_access.h"
#include "content/items/databases.h"
#include "engine/core/debug.h"
#include "masterserver/net/endian_bit_converter.h"
#include "masterserver/net/hrx.h"
#include "masterserver/net/refusal_text.h"
#include "masterserver/net/system_terms.h"

namespace Korvane {

namespace ms = Vessik::MasterServer;
namespace net = Vessik::Networking;
using net::IncommingMessagePtr;
using net::ResponseStatus;

namespace {

constexpr float kNotificationSeconds = 15;

// The parts of one 5025 push, read whole before any is applied.
struct PushedParts {
  std::shared_ptr<LevelingData> leveling;
  std::shared_ptr<InventoryData> inventory;
  std::shared_ptr<CurrencyData> currency;
  std::shared_ptr<VIPSubscriptionData> vip;
  std::shared_ptr<RestData> rest;
};

template <class Part>
std::shared_ptr<Part> ReadPart(engine::NetworkReader& reader, std::uint32_t mask, std::uint32_t bit) {
  if ((mask & bit) == 0) return nullptr;
  auto part = std::make_shared<Part>();
  part->Deserialize(reader);
  return part;
}

std::string Username() { return KorvaneGameManager::state().username.value_or(""); }

}  // namespace

void KorvaneGameManager::RegisterHandlers() {
  PlayerBattlePassManager::RegisterHandlers();
  RegisterMatchingHandlers();
  RegisterTeamHandlers();
  auto& client = ms::Hrx::Client();
  client.SetHandler(KorvaneOpCode::ClientRefreshPlayerData, &OnRefreshPlayerData);
  client.SetHandler(KorvaneOpCode::ClientRefreshMissionStates, &OnRefreshMissionStates);
  client.SetHandler(KorvaneOpCode::ClientRefreshCurrentSeasonData, &OnRefreshCurrentRankedBattleSeasonData);
  client.SetHandler(KorvaneOpCode::ClientGetNotification, &OnClientGetNotification);
  client.SetHandler(KorvaneOpCode::ClientNotifyRankedBattleRankingResult, &OnClientNotifyRankedBattleRankingResult);
}

void KorvaneGameManager::OnRefreshPlayerData(const IncommingMessagePtr& message) {
  engine::NetworkReader reader(AnswerBytes(message));
  const std::uint32_t mask = reader.ReadPackedUInt32();
  PushedParts parts;
  parts.leveling = ReadPart<LevelingData>(reader, mask, LevelingPart);
  parts.inventory = ReadPart<InventoryData>(reader, mask, InventoryPart);
  parts.currency = ReadPart<CurrencyData>(reader, mask, CurrencyPart);
  parts.vip = ReadPart<VIPSubscriptionData>(reader, mask, VIPPart);
  parts.rest = ReadPart<RestData>(reader, mask, RestPart);
  // A push that ends before its flagged parts do is not applied at all: the screens never
  // see a record that is half old and half new.
  if (reader.Failed()) {
    engine::Debug::LogError("Unreadable player data push: " + reader.Failure());
    return;
  }
  if (parts.leveling) {
    PlayerDataManager::SetLevelingData(parts.leveling);
    engine::Debug::Log("LevelingData Refreshed");
  }
  if (parts.inventory) {
    PlayerDataManager::SetInventoryData(parts.inventory);
    engine::Debug::Log("InventoryData Refreshed");
  }
  if (parts.currency) {
    PlayerDataManager::SetCurrencyData(parts.currency);
    engine::Debug::Log("CurrencyData Refreshed");
  }
  if (parts.vip) {
    PlayerDataManager::SetVIPSubscriptionData(parts.vip);
    engine::Debug::Log("VIPSubscriptionData Refreshed");
  }
  if (parts.rest) {
    PlayerDataManager::SetRestData(parts.rest);
    engine::Debug::Log("RestData Refreshed");
  }
}

void KorvaneGameManager::OnClientGetNotification(const IncommingMessagePtr& message) {
  if (!message) return;
  const std::string text = message->AsString();
  if (text.empty()) return;
  ServerNotification::ShowNotification(text, kNotificationSeconds);
}

void KorvaneGameManager::OnClientNotifyRankedBattleRankingResult(const IncommingMessagePtr& message) {
  const auto bytes = AnswerBytes(message);
  if (bytes.size() < 4) return engine::Debug::LogError("Unreadable ranking result push");
  SessionAccess::Mutable().lastLadderRank = static_cast<LadderRank>(net::EndianBitConverter::Big.ToInt32(bytes, 0));
}

void KorvaneGameManager::RefreshPlayerData(const PlayerData& playerData, const ms::AccountInfoPacket* accountInfo,
                                           bool /*reloadLocalData*/) {
  State& state = SessionAccess::Mutable();
  state.username = playerData.Username.value_or("");
  state.userId = static_cast<std::uint32_t>(playerData.UserId);
  // The record replaces the cached one whole; the screens read it on OnLogin.
  PlayerDataManager::SetPlayerData(playerData, accountInfo ? accountInfo->RegisterTime : UtcTime{});
}

void KorvaneGameManager::RefreshPlayerBattlePassSeasonData(const PlayerBattlePassSeasonData& data) {
  PlayerBattlePassManager::instance().SetPlayerBattlePassSeasonData(data);
}

// ---- missions ----

void KorvaneGameManager::OnRefreshMissionStates(const IncommingMessagePtr& message) {
  engine::NetworkReader reader(AnswerBytes(message));
  const MissionStateList states = PlayerMissionOperations::ReadMissionStates(reader, Username());
  if (reader.Failed()) return engine::Debug::LogError("Unreadable mission states push");
  PopulateEvent([&states](IClientEventListener& listener) { listener.OnRefreshMissionStates(states); });
}

void KorvaneGameManager::GetAvailableMissions(GetPlayerAvaliableMissionStatesCallback callback) {
  SendToMaster(KorvaneOpCode::GetAvailableMissions, {},
               [callback = std::move(callback)](ResponseStatus status, const IncommingMessagePtr& message) {
                 if (!callback) return;
                 if (status != ResponseStatus::Success) return callback(nullptr, 0, TranslatedFailure(message));
                 engine::NetworkReader reader(AnswerBytes(message));
                 const std::uint32_t count = CheckedCount(reader, reader.ReadPackedUInt32(), 1);
                 std::vector<std::uint32_t> ids;
                 ids.reserve(count);
                 for (std::uint32_t i = 0; i < count; ++i) ids.push_back(reader.ReadPackedUInt32());
                 const auto daily = static_cast<std::int32_t>(reader.ReadPackedUInt32());
                 if (reader.Failed()) return callback(nullptr, 0, net::SystemTerms::Translate(net::UnknownErrorText));
                 callback(&ids, daily, std::nullopt);
               });
}

void KorvaneGameManager::ManipulateMission(std::int16_t opCode, std::uint32_t missionItemID,
                                           ManipulateMissionCallback callback) {
  SendToMaster(opCode, Int32Body(static_cast<std::int32_t>(missionItemID)),
               [callback = std::move(callback)](ResponseStatus status, const IncommingMessagePtr& message) {
                 if (status != ResponseStatus::Success) {
                   if (callback) callback(false, nullptr, TranslatedFailure(message));
                   return;
                 }
                 engine::NetworkReader reader(AnswerBytes(message));
                 const MissionStateList states = PlayerMissionOperations::ReadMissionStates(reader, Username());
                 if (reader.Failed()) {
                   if (callback) callback(false, nullptr, net::SystemTerms::Translate(net::UnknownErrorText));
                   return;
                 }
                 PopulateEvent([&states](IClientEventListener& listener) { listener.OnRefreshMissionStates(states); });
                 if (callback) callback(true, &states, std::nullopt);
               });
}

void KorvaneGameManager::AcceptMission(std::uint32_t missionItemID, ManipulateMissionCallback callback) {
  ManipulateMission(KorvaneOpCode::AcceptMission, missionItemID, std::move(callback));
}

void KorvaneGameManager::DeclineMission(std::uint32_t missionItemID, ManipulateMissionCallback callback) {
  ManipulateMission(KorvaneOpCode::DeclineMission, missionItemID, std::move(callback));
}

void KorvaneGameManager::CompleteMission(std::uint32_t missionItemID, ManipulateMissionCallback callback) {
  ManipulateMission(KorvaneOpCode::CompleteMission, missionItemID, std::move(callback));
}

// ---- ranked seasons ----

const RankedBattleSeason* KorvaneGameManager::SeasonOf(const RankedBattleSeasonInfo& info) {
  const BattleRewardDatabase* database = BattleRewardDatabase::instance();
  return database ? dynamic_cast<const RankedBattleSeason*>(database->GetItemByID(info.seasonItemID)) : nullptr;
}

void KorvaneGameManager::RefreshRankedBattleSeasonData(std::function<void(bool)> callback) {
  SendToMaster(KorvaneOpCode::GetRankedBattleSeasonData, {},
               [callback = std::move(callback)](ResponseStatus, const IncommingMessagePtr& message) {
                 const bool ok = OnRefreshCurrentRankedBattleSeasonDataInternal(message);
                 if (callback) callback(ok);
               });
}

void KorvaneGameManager::OnRefreshCurrentRankedBattleSeasonData(const IncommingMessagePtr& message) {
  OnRefreshCurrentRankedBattleSeasonDataInternal(message);
}

bool KorvaneGameManager::OnRefreshCurrentRankedBattleSeasonDataInternal(const IncommingMessagePtr& message) {
  const auto bytes = AnswerBytes(message);
  if (bytes.empty()) return false;
  engine::NetworkReader reader(bytes);
  const RankedBattleSeasonInfo current = RankedBattleSeasonInfo::Deserialize(reader);
  const std::int64_t endTicks = reader.ReadInt64();
  const std::uint32_t count = CheckedCount(reader, reader.ReadPackedUInt32(), 3);
  std::vector<RankedBattleSeasonInfo> seasons{current};
  for (std::uint32_t i = 0; i < count && !reader.Failed(); ++i) {
    RankedBattleSeasonInfo recent = RankedBattleSeasonInfo::Deserialize(reader);
    if (SeasonOf(recent)) seasons.push_back(std::move(recent));
  }
  if (reader.Failed() || !SeasonOf(current)) return false;
  State& state = SessionAccess::Mutable();
  state.currentRankedBattleSeasonInfo = current;
  state.currentRankedBattleSeasonEndTime = ToLocalTime(TimeOfTicks(endTicks));
  state.recentRankedBattleSeasonInfos = std::move(seasons);
  return true;
}

}  // namespace Korvane

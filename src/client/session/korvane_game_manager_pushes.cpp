// The master's pushes, the storing of the player's data, missions and ranked seasons.

#include <optional>

#include "playerdata/binary_form.h"
#include "character/equipment/loadout_message.h"
#include "character/equipment/saved_loadouts.h"
#include "playerdata/korvane_op_code.h"
#include "client/playerdata/operations/operation_replies.h"
#include "client/playerdata/operations/battle_data_manager.h"
#include "client/playerdata/operations/battle_pass_manager.h"
#include "client/playerdata/operations/ranking_operations.h"
#include "client/playerdata/player_data_manager.h"
#include "client/session/korvane_clan_manager.h"
#include "client/session/korvane_game_manager.h"
#include "client/session/server_notification.h"
#include "client/session/session_access.h"
#include "content/items/databases.h"
#include "gameserver/network/korvane_network_manager.h"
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

// Login clears the stored name and RefreshPlayerData sets it again, so between the two this gives
// an empty string rather than an absent value.
std::string Username() { return KorvaneGameManager::state().username.value_or(""); }

}  // namespace

// Login calls this before its request goes out, so the handlers are in place when the answer and
// the first pushes arrive. It runs again at the next sign-in and at a retried one, so whatever is
// added here must bear being registered more than once.
void KorvaneGameManager::RegisterHandlers() {
  PlayerBattlePassManager::RegisterHandlers();
  PlayerBattleDataManager::RegisterHandlers();
  RegisterMatchingHandlers();
  RegisterTeamHandlers();
  KorvaneClanManager::RegisterHandlers();
  // The ranking operations ask the session whose own standing "my" means.
  PlayerBattleRankingOperations::SignedInUsername() = []() -> std::optional<std::string> {
    // The login state decides, not the name alone: a name still held in the state is not given out
    // once IsLoggedIn says no.
    return IsLoggedIn() ? state().username : std::nullopt;
  };
  auto& client = ms::Hrx::Client();
  client.SetHandler(KorvaneOpCode::ClientRefreshPlayerData, &OnRefreshPlayerData);
  client.SetHandler(KorvaneOpCode::ClientRefreshMissionStates, &OnRefreshMissionStates);
  client.SetHandler(KorvaneOpCode::ClientRefreshCurrentSeasonData, &OnRefreshCurrentRankedBattleSeasonData);
  client.SetHandler(KorvaneOpCode::ClientGetNotification, &OnClientGetNotification);
  client.SetHandler(KorvaneOpCode::ClientNotifyRankedBattleRankingResult, &OnClientNotifyRankedBattleRankingResult);
}

// The bytes go straight to PlayerDataManager, not through RefreshPlayerData, so the session's
// name, user id and loadout source are not touched here. A push that cannot be applied is logged
// and nothing else happens.
void KorvaneGameManager::OnRefreshPlayerData(const IncommingMessagePtr& message) {
  if (!PlayerDataManager::ApplyRefreshPlayerData(AnswerBytes(message)))
    engine::Debug::LogError("Unreadable player data push");
}

void KorvaneGameManager::OnClientGetNotification(const IncommingMessagePtr& message) {
  if (!message) return;
  const std::string text = message->AsString();
  // A missing message or an empty text shows nothing and is not logged.
  if (text.empty()) return;
  ServerNotification::ShowNotification(text, kNotificationSeconds);
}

void KorvaneGameManager::OnClientNotifyRankedBattleRankingResult(const IncommingMessagePtr& message) {
  const auto bytes = AnswerBytes(message);
  // ToInt32 reads four bytes from offset 0, so a shorter body is logged and the previous rank
  // stays. The number is big-endian: 00 00 00 03 is stored as the LadderRank of value 3, and bytes
  // after the fourth are ignored.
  if (bytes.size() < 4) return engine::Debug::LogError("Unreadable ranking result push");
  SessionAccess::Mutable().lastLadderRank = static_cast<LadderRank>(net::EndianBitConverter::Big.ToInt32(bytes, 0));
}

void KorvaneGameManager::RefreshPlayerData(const PlayerData& playerData, const ms::AccountInfoPacket* accountInfo,
                                           bool /*reloadLocalData*/) {
  State& state = SessionAccess::Mutable();
  // An absent name is stored as an empty string, so the optional holds a value and can be
  // dereferenced for SetUsername below.
  state.username = playerData.Username.value_or("");
  state.userId = static_cast<std::uint32_t>(playerData.UserId);
  // The record replaces the cached one whole; the screens read it on OnLogin.
  PlayerDataManager::SetPlayerData(playerData, accountInfo ? accountInfo->RegisterTime : UtcTime{});
  // The loadouts saved on this phone under the player's name; the first goes with every
  // spawn request, repaired against what the player owns.
  SavedLoadouts::SetUsername(*state.username);
  // Load comes after SetUsername because the loadouts are kept by name, and before
  // FixPlayerLoadouts, which needs both them and the player data set above.
  SavedLoadouts::Load();
  // What the master no longer lets the player own gives way to the defaults.
  PlayerDataManager::FixPlayerLoadouts();
  // The lambda captures nothing and looks up inventory and loadouts at each call, so a spawn
  // request uses what is current then, not what was current at sign-in. Without inventory data it
  // yields an empty PlayerInventoryData. front() needs at least one loadout in the list.
  KorvaneNetworkManager::LocalLoadoutSource() = [] {
    const auto& owned = PlayerDataManager::playerData().InventoryData;
    return owned ? LoadoutMessage(SavedLoadouts::playerLoadouts().front(), *owned) : PlayerInventoryData{};
  };
}

void KorvaneGameManager::RefreshPlayerBattlePassSeasonData(const PlayerBattlePassSeasonData& data) {
  PlayerBattlePassManager::instance().SetPlayerBattlePassSeasonData(data);
}

// ---- missions ----

void KorvaneGameManager::OnRefreshMissionStates(const IncommingMessagePtr& message) {
  engine::NetworkReader reader(AnswerBytes(message));
  const MissionStateList states = PlayerMissionOperations::ReadMissionStates(reader, Username());
  // The reader is asked once, after the whole list is read, so a list cut short does not reach the
  // listeners.
  if (reader.Failed()) return engine::Debug::LogError("Unreadable mission states push");
  // The list is a local captured by reference, which holds as long as PopulateEvent runs the
  // lambda before it returns. A listener that wants the states later must copy them.
  PopulateEvent([&states](IClientEventListener& listener) { listener.OnRefreshMissionStates(states); });
}

// The answer holds a packed count, that many packed ids and then one packed number for the daily
// value. Count 2, ids 7 and 9, then 1 reaches the callback as {7, 9} and 1 with no error. Failures
// give a null list, 0 and a text.
void KorvaneGameManager::GetAvailableMissions(GetPlayerAvaliableMissionStatesCallback callback) {
  SendToMaster(KorvaneOpCode::GetAvailableMissions, {},
               [callback = std::move(callback)](ResponseStatus status, const IncommingMessagePtr& message) {
                 // Nobody but the callback uses this answer, so without one it is not even
                 // decoded.
                 if (!callback) return;
                 if (status != ResponseStatus::Success) return callback(nullptr, 0, TranslatedFailure(message));
                 engine::NetworkReader reader(AnswerBytes(message));
                 // The count comes from the message, so it passes through CheckedCount first; both
                 // the reserve and the loop use the returned value, not the raw one.
                 const std::uint32_t count = CheckedCount(reader, reader.ReadPackedUInt32(), 1);
                 std::vector<std::uint32_t> ids;
                 ids.reserve(count);
                 for (std::uint32_t i = 0; i < count; ++i) ids.push_back(reader.ReadPackedUInt32());
                 const auto daily = static_cast<std::int32_t>(reader.ReadPackedUInt32());
                 // One check covers the count, the ids and the daily value. The reply was marked
                 // as a success, so the generic text is used instead of TranslatedFailure.
                 if (reader.Failed()) return callback(nullptr, 0, net::SystemTerms::Translate(net::UnknownErrorText));
                 // The pointer leads to a vector local to this reply; the callback must copy the
                 // ids if it keeps them.
                 callback(&ids, daily, std::nullopt);
               });
}

// Accepting, declining and completing differ only in the op code. Each is answered with mission
// states, which are read like the push and passed to the listeners as well as the caller.
void KorvaneGameManager::ManipulateMission(std::int16_t opCode, std::uint32_t missionItemID,
                                           ManipulateMissionCallback callback) {
  SendToMaster(opCode, Int32Body(static_cast<std::int32_t>(missionItemID)),
               [callback = std::move(callback)](ResponseStatus status, const IncommingMessagePtr& message) {
                 if (status != ResponseStatus::Success) {
                   if (callback) callback(false, nullptr, TranslatedFailure(message));
                   return;
                 }
                 // Decoded even without a callback, since the listeners need the new states either
                 // way.
                 engine::NetworkReader reader(AnswerBytes(message));
                 const MissionStateList states = PlayerMissionOperations::ReadMissionStates(reader, Username());
                 if (reader.Failed()) {
                   if (callback) callback(false, nullptr, net::SystemTerms::Translate(net::UnknownErrorText));
                   return;
                 }
                 // Listeners hear first, so when the caller's callback runs they have already been
                 // given the states it receives. The pointer passed to the callback ends with this
                 // reply.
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
  // A missing database, a null lookup and an item of another type all come out as null, because
  // dynamic_cast keeps null as null. Callers test one pointer for "season known to this client".
  return database ? dynamic_cast<const RankedBattleSeason*>(database->GetItemByID(info.seasonItemID)) : nullptr;
}

// The response status is not looked at: the bool says whether the body could be read and its
// current season is known. The sign-in chain waits on it as its last request.
void KorvaneGameManager::RefreshRankedBattleSeasonData(std::function<void(bool)> callback) {
  SendToMaster(KorvaneOpCode::GetRankedBattleSeasonData, {},
               [callback = std::move(callback)](ResponseStatus, const IncommingMessagePtr& message) {
                 const bool ok = OnRefreshCurrentRankedBattleSeasonDataInternal(message);
                 if (callback) callback(ok);
               });
}

// Takes the same path as the requested data but drops the result, so an unusable push leaves the
// stored seasons as they were.
void KorvaneGameManager::OnRefreshCurrentRankedBattleSeasonData(const IncommingMessagePtr& message) {
  OnRefreshCurrentRankedBattleSeasonDataInternal(message);
}

bool KorvaneGameManager::OnRefreshCurrentRankedBattleSeasonDataInternal(const IncommingMessagePtr& message) {
  const auto bytes = AnswerBytes(message);
  if (bytes.empty()) return false;
  engine::NetworkReader reader(bytes);
  // Read in wire order: the current season, its end in ticks, a packed count, then the recent
  // seasons.
  const RankedBattleSeasonInfo current = RankedBattleSeasonInfo::Deserialize(reader);
  const std::int64_t endTicks = reader.ReadInt64();
  const std::uint32_t count = CheckedCount(reader, reader.ReadPackedUInt32(), 3);
  // The list starts with the current season. With A current and B and C recent, where the database
  // lacks C, the result is {A, B}.
  std::vector<RankedBattleSeasonInfo> seasons{current};
  for (std::uint32_t i = 0; i < count && !reader.Failed(); ++i) {
    RankedBattleSeasonInfo recent = RankedBattleSeasonInfo::Deserialize(reader);
    if (SeasonOf(recent)) seasons.push_back(std::move(recent));
  }
  // An unknown recent season is merely left out, but an unknown current one rejects the whole
  // message. State is written after this check, so the three fields change together or not at all.
  if (reader.Failed() || !SeasonOf(current)) return false;
  State& state = SessionAccess::Mutable();
  state.currentRankedBattleSeasonInfo = current;
  // Kept in local time, so it must be compared with a local clock and not with UTC.
  state.currentRankedBattleSeasonEndTime = ToLocalTime(TimeOfTicks(endTicks));
  state.recentRankedBattleSeasonInfos = std::move(seasons);
  return true;
}

}  // namespace Korvane

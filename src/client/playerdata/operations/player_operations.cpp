/*
 * Builds the bodies of the client's requests, sends them to the master under an op code and
 * unpacks the answers in the response callback. Where an answer carries data, the callback checks
 * the status first, reads the body into a local value and asks whether the reading failed before
 * it reports success, so a body that runs short ends as a failure. The player, mission and
 * battle-pass requests keep nothing between calls. The stage manager does: one list of stage ids
 * per world, which the master's push and RefreshAvailableStages both replace through ReadStages.
 */
#include "client/playerdata/operations/player_operations.h"

#include <algorithm>

#include "playerdata/binary_form.h"
#include "playerdata/korvane_op_code.h"
#include "client/playerdata/operations/operation_replies.h"
#include "engine/core/world_local.h"
#include "masterserver/net/hrx.h"
#include "masterserver/net/refusal_text.h"
#include "masterserver/net/system_terms.h"

namespace Korvane {

namespace net = Vessik::Networking;
using net::IncommingMessagePtr;
using net::ResponseStatus;

namespace {

// Empty until instance() is first called in a world; the slot then owns that world's manager and
// callers only hold references to it.
engine::WorldLocal<std::unique_ptr<ClientStageManager>> stageManager;

// The least a mission state takes on the wire: its packed identifier.
constexpr int kMinMissionStateBytes = 1;
// A packed id takes at least one byte, so a body announcing 5 stages with 3 bytes left cannot be
// whole.
constexpr int kMinStageIdBytes = 1;

// For failures that come without a message code from the master: a success answer that does not
// read whole, or a report that could not be written.
std::string UnknownError() { return net::SystemTerms::Translate(net::UnknownErrorText); }

// The callback of a request whose success answer carries nothing the client reads.
net::ResponseCallback Succeeded(SuccessCallback callback) {
  // The message is looked at only on failure, for its text; on success the status alone decides.
  return [callback = std::move(callback)](ResponseStatus status, const IncommingMessagePtr& message) {
    if (!callback) return;
    if (status == ResponseStatus::Success) return callback(true, std::nullopt);
    callback(false, TranslatedFailure(message));
  };
}

// GetPlayerData and GetRandomPlayerData differ only in op code and body; the connection check and
// the reading of the record are shared here.
void RequestPlayerData(std::int16_t opCode, std::vector<std::uint8_t> body, GetPlayerDataCallback callback) {
  if (!IsMasterConnected()) {
    // A missing connection gives a null record with no text, while a refusal or an unreadable
    // answer gives a null record with one, so callers can tell them apart.
    if (callback) callback(nullptr, std::nullopt);
    return;
  }
  SendToMaster(opCode, std::move(body),
               [callback = std::move(callback)](ResponseStatus status, const IncommingMessagePtr& message) {
                 if (!callback) return;
                 if (status != ResponseStatus::Success) return callback(nullptr, TranslatedFailure(message));
                 PlayerData record;
                 if (!record.Deserialize(AnswerBytes(message))) return callback(nullptr, UnknownError());
                 // The record is local to this answer, so the pointer is good only during the
                 // call; a callback that wants to keep the data must copy it.
                 callback(&record, std::nullopt);
               });
}

// True means the callback has already been told of the failure, so the caller must return at once;
// going on to send would let it run a second time.
bool IsInvalidOperationWhenDown(const SuccessCallback& callback) {
  if (IsMasterConnected()) return false;
  // The code stays untranslated, as the callers compare it.
  if (callback) callback(false, std::string("IO"));
  return true;
}

}  // namespace

// ---- player data ----

void PlayerDataOperations::SetCharacterInfo(std::int32_t characterTypeIndex, std::int32_t countryIndex,
                                            SuccessCallback callback) {
  // Reports a missing connection without any text, unlike the requests that go through
  // IsInvalidOperationWhenDown and get "IO".
  if (!IsMasterConnected()) {
    if (callback) callback(false, std::nullopt);
    return;
  }
  // The body is the two numbers back to back with nothing to mark them, so the character type has
  // to stay ahead of the country.
  std::vector<std::uint8_t> body = Int32Body(characterTypeIndex);
  const auto country = Int32Body(countryIndex);
  body.insert(body.end(), country.begin(), country.end());
  SendToMaster(KorvaneOpCode::SetCharacterInfo, std::move(body), Succeeded(std::move(callback)));
}

void PlayerDataOperations::GetPlayerData(const std::string& username, GetPlayerDataCallback callback) {
  RequestPlayerData(KorvaneOpCode::GetPlayerData, TextBody(username), std::move(callback));
}

void PlayerDataOperations::GetRandomPlayerData(std::int32_t minLevel, GetPlayerDataCallback callback) {
  RequestPlayerData(KorvaneOpCode::GetRandomPlayerData, Int32Body(minLevel), std::move(callback));
}

void PlayerDataOperations::ReduceStamina(const std::string& username, std::int32_t staminaUsage,
                                         SuccessCallback callback) {
  if (IsInvalidOperationWhenDown(callback)) return;
  engine::NetworkWriter writer;
  writer.Write(username);
  writer.Write(staminaUsage);
  SendToMaster(KorvaneOpCode::ReduceStamina, writer.ToArray(), Succeeded(std::move(callback)));
}

void PlayerDataOperations::SendReport(const std::string& reportType, const std::string& email,
                                      const std::string& title, const std::string& content,
                                      SuccessCallback callback) {
  if (IsInvalidOperationWhenDown(callback)) return;
  engine::NetworkWriter writer;
  writer.Write(reportType);
  writer.Write(email);
  writer.Write(title);
  writer.Write(content);
  // Checked once after the four texts, so a failure in any of them stops the whole report; the
  // caller hears of it here and nothing is sent.
  if (writer.Failed()) {
    if (callback) callback(false, UnknownError());
    return;
  }
  SendToMaster(KorvaneOpCode::Report, writer.ToArray(), Succeeded(std::move(callback)));
}

void PlayerDataOperations::ChargeForFee(const std::string& username, const CurrencyAmount& fee,
                                        SuccessCallback callback) {
  if (IsInvalidOperationWhenDown(callback)) return;
  engine::NetworkWriter writer;
  writer.Write(username);
  // The fee writes itself into the same writer, directly behind the name.
  fee.Serialize(writer);
  SendToMaster(KorvaneOpCode::ChargeForFee, writer.ToArray(), Succeeded(std::move(callback)));
}

// ---- missions ----

MissionStateList PlayerMissionOperations::ReadMissionStates(engine::NetworkReader& reader,
                                                            const std::string& username) {
  MissionStateList states;
  // The count comes off the wire, so it goes through CheckedCount before it sizes the reserve
  // below.
  const std::uint32_t count = CheckedCount(reader, reader.ReadPackedUInt32(), kMinMissionStateBytes);
  states.reserve(count);
  for (std::uint32_t i = 0; i < count && !reader.Failed(); ++i) {
    states.push_back(MissionState::Deserialize(username, reader));
    // The null entry has already been pushed, so a list cut short this way ends in a null and may
    // be shorter than its count; users of the list must expect that.
    if (!states.back()) break;
  }
  return states;
}

void PlayerMissionOperations::Write(engine::NetworkWriter& writer, const MissionStateList& missionStates) {
  // Null entries are skipped, so they must be left out of the count as well: three entries with
  // one null write the count 2 and two states. Counting the null would send the reader looking for
  // a third.
  std::uint32_t count = 0;
  for (const auto& state : missionStates) count += state ? 1 : 0;
  writer.WritePackedUInt32(count);
  for (const auto& state : missionStates)
    if (state) state->Serialize(writer);
}

void PlayerMissionOperations::GetPlayerMissionStates(const std::string& username,
                                                     GetPlayerMissionStatesCallback callback) {
  SendToMaster(KorvaneOpCode::GetPlayerMissionStates, TextBody(username),
               [username, callback = std::move(callback)](ResponseStatus status, const IncommingMessagePtr& message) {
                 if (!callback) return;
                 if (status != ResponseStatus::Success) return callback(nullptr, TranslatedFailure(message));
                 engine::NetworkReader reader(AnswerBytes(message));
                 const MissionStateList states = ReadMissionStates(reader, username);
                 // A null last entry is not by itself a failure here: unless the reader failed
                 // too, the callback gets the states read up to that point.
                 if (reader.Failed()) return callback(nullptr, UnknownError());
                 callback(&states, std::nullopt);
               });
}

void PlayerMissionOperations::CompleteStage(const std::string& username, const BaseStage* stage) {
  if (!stage) return;
  engine::NetworkWriter writer;
  writer.Write(username);
  writer.WritePackedUInt32(stage->id);
  SendToMaster(KorvaneOpCode::CompleteStage, writer.ToArray());
}

// ---- battle pass ----

void PlayerBattlePassOperations::GetPlayerBattlePassSeasonData(const std::string& username,
                                                               GetPlayerBattlePassSeasonDataCallback callback) {
  SendToMaster(KorvaneOpCode::GetPlayerBattlePassSeasonData, TextBody(username),
               [callback = std::move(callback)](ResponseStatus status, const IncommingMessagePtr& message) {
                 if (!callback) return;
                 if (status != ResponseStatus::Success) return callback(nullptr, TranslatedFailure(message));
                 engine::NetworkReader reader(AnswerBytes(message));
                 PlayerBattlePassSeasonData data;
                 data.Deserialize(reader);
                 if (reader.Failed()) return callback(nullptr, UnknownError());
                 callback(&data, std::nullopt);
               });
}

// ---- stages ----

ClientStageManager& ClientStageManager::instance() {
  auto& slot = stageManager.Get();
  if (!slot) {
    // The slot is filled before the handlers are registered, because the push handler finds the
    // manager through instance() again.
    slot = std::make_unique<ClientStageManager>();
    slot->RegisterHandlers();
  }
  return *slot;
}

void ClientStageManager::RegisterHandlers() {
  Vessik::MasterServer::Hrx::Client().SetHandler(
      KorvaneOpCode::ClientRefreshAvailableStages,
      [](const IncommingMessagePtr& message) { instance().OnRefreshAvailableStages(message); });
}

// Shared by the push and the requested refresh. A count of 0 is a whole list and empties the
// available stages.
bool ClientStageManager::ReadStages(std::span<const std::uint8_t> body) {
  engine::NetworkReader reader(body);
  const std::uint32_t count = CheckedCount(reader, reader.ReadPackedUInt32(), kMinStageIdBytes);
  std::vector<std::uint32_t> stages;
  stages.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) stages.push_back(reader.ReadPackedUInt32());
  // One check after the loop is enough, as the ids are gathered in a local list; the current list
  // is replaced only once the body has proved whole.
  if (reader.Failed()) return false;
  availableStageIDs = std::move(stages);
  return true;
}

void ClientStageManager::OnRefreshAvailableStages(const IncommingMessagePtr& message) {
  if (!ReadStages(AnswerBytes(message))) return;
  onStageInfosUpdate();
}

void ClientStageManager::RefreshAvailableStages(std::function<void(bool)> callback) {
  SendToMaster(KorvaneOpCode::GetAvailableStages, {},
               [this, callback = std::move(callback)](ResponseStatus status, const IncommingMessagePtr& message) {
                 const bool read = status == ResponseStatus::Success && ReadStages(AnswerBytes(message));
                 // Listeners are told before the callback runs, and both already see the new list.
                 if (read) onStageInfosUpdate();
                 if (callback) callback(read);
               });
}

void ClientStageManager::CompleteTutorialStage(const TutorialStage* tutorialStage, SuccessCallback callback) {
  if (!tutorialStage) {
    // Passed untranslated, unlike UnknownError().
    if (callback) callback(false, std::string(net::UnknownErrorText));
    return;
  }
  SendToMaster(KorvaneOpCode::CompleteTutorialStageByClient, Int32Body(static_cast<std::int32_t>(tutorialStage->id)),
               [this, callback = std::move(callback)](ResponseStatus status, const IncommingMessagePtr& message) {
                 if (status == ResponseStatus::Success) {
                   if (callback) callback(true, std::nullopt);
                   // The answer brings no list, so availableStageIDs is as it was when the
                   // listeners run. Here the callback goes first and the event after it, the
                   // reverse of RefreshAvailableStages.
                   onStageInfosUpdate();
                   return;
                 }
                 // Shown as the master sent it, not through the message-code table.
                 if (callback) callback(false, net::AnswerText(message));
               });
}

// Goes by the last list read, so until one has arrived no stage counts as available.
bool ClientStageManager::IsStageAvailable(const BaseStage* stage) const {
  if (!stage) return false;
  return std::find(availableStageIDs.begin(), availableStageIDs.end(), stage->id) != availableStageIDs.end();
}

}  // namespace Korvane

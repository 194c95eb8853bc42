#pragma once
// The client's requests about player data, missions, the battle pass and stages, each one
// request on the world's master connection turned into a typed callback that runs exactly
// once. A failure's text is the master's message code translated ("Unknown error" when the
// answer carries none); a success answer that does not hold its whole form is a failure too.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "playerdata/battle_data.h"
#include "client/playerdata/operations/mission_state.h"
#include "playerdata/player_data.h"
#include "content/items/currency.h"
#include "content/items/progression.h"
#include "engine/core/event.h"
#include "masterserver/net/incomming_message.h"

namespace Korvane {

using OptionalText = std::optional<std::string>;
using SuccessCallback = std::function<void(bool isSuccessful, const OptionalText& error)>;
// Null record on failure.
using GetPlayerDataCallback = std::function<void(const PlayerData* playerData, const OptionalText& error)>;
using GetPlayerMissionStatesCallback =
    std::function<void(const MissionStateList* missionStates, const OptionalText& error)>;
using ManipulateMissionCallback =
    std::function<void(bool isSuccessful, const MissionStateList* missionStates, const OptionalText& error)>;
using GetPlayerAvaliableMissionStatesCallback = std::function<void(
    const std::vector<std::uint32_t>* missionItemIds, std::int32_t dailyMissionCount, const OptionalText& error)>;
using GetPlayerBattlePassSeasonDataCallback =
    std::function<void(const PlayerBattlePassSeasonData* data, const OptionalText& error)>;

struct PlayerDataOperations {
  static void SetCharacterInfo(std::int32_t characterTypeIndex, std::int32_t countryIndex, SuccessCallback callback);
  static void GetPlayerData(const std::string& username, GetPlayerDataCallback callback);
  static void ReduceStamina(const std::string& username, std::int32_t staminaUsage, SuccessCallback callback);
  static void SendReport(const std::string& reportType, const std::string& email, const std::string& title,
                         const std::string& content, SuccessCallback callback);
  static void GetRandomPlayerData(std::int32_t minLevel, GetPlayerDataCallback callback);
  static void ChargeForFee(const std::string& username, const CurrencyAmount& fee, SuccessCallback callback);
};

struct PlayerMissionOperations {
  static void GetPlayerMissionStates(const std::string& username, GetPlayerMissionStatesCallback callback);
  // A packed count, then the states. Reading stops at a state whose mission the content
  // does not hold (its entry is null): the values behind it cannot be told apart.
  static MissionStateList ReadMissionStates(engine::NetworkReader& reader, const std::string& username);
  static void Write(engine::NetworkWriter& writer, const MissionStateList& missionStates);
  // Sent without waiting for an answer; a null stage sends nothing.
  static void CompleteStage(const std::string& username, const BaseStage* stage);
  // The states' unsubmitted steps as 5104, without an answer; nothing when none has any.
  static void ProgressMission(const std::string& username, const MissionStateList& missionStates);
};

struct PlayerBattlePassOperations {
  static void GetPlayerBattlePassSeasonData(const std::string& username,
                                            GetPlayerBattlePassSeasonDataCallback callback);
  // A pass level's reward; the claimed level reaches the cache by the 5707 push.
  static void RequestPlayerBattlePassReward(const std::string& battlePassIdentifier, std::uint32_t battleLevel,
                                            SuccessCallback callback);
};

class ClientStageManager {
 public:
  // The world's manager; made, with its push handler, on first use.
  static ClientStageManager& instance();
  static void Initialize() { instance(); }

  std::vector<std::uint32_t> availableStageIDs;
  engine::Event<> onStageInfosUpdate;

  void RegisterHandlers();
  void OnRefreshAvailableStages(const Vessik::Networking::IncommingMessagePtr& message);
  void RefreshAvailableStages(std::function<void(bool)> callback);
  void CompleteTutorialStage(const TutorialStage* tutorialStage, SuccessCallback callback);
  bool IsStageAvailable(const BaseStage* stage) const;
  void InvokeOnStageInfosUpdateEvent() { onStageInfosUpdate(); }

 private:
  // False, keeping the list, when the body is not a whole stage list.
  bool ReadStages(std::span<const std::uint8_t> body);
};

}  // namespace Korvane

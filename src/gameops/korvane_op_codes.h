#pragma once
// The game's own operation codes that the master answers or pushes, and the message codes
// its refusals carry.

#include <cstdint>

namespace Korvane::GameOps {

namespace KorvaneOpCode {
inline constexpr std::int16_t SetCharacterInfo = 5001;
inline constexpr std::int16_t GetPlayerData = 5002;
inline constexpr std::int16_t GivePlayersGameEndRewards = 5024;
inline constexpr std::int16_t ClientRefreshPlayerData = 5025;
inline constexpr std::int16_t ReduceStamina = 5027;
inline constexpr std::int16_t Report = 5028;
inline constexpr std::int16_t GetRandomPlayerData = 5029;
inline constexpr std::int16_t GetPlayerMissionStates = 5100;
inline constexpr std::int16_t GetAvailableMissions = 5101;
inline constexpr std::int16_t AcceptMission = 5102;
inline constexpr std::int16_t DeclineMission = 5103;
inline constexpr std::int16_t ProgressMission = 5104;
inline constexpr std::int16_t CompleteMission = 5105;
inline constexpr std::int16_t ClientRefreshMissionStates = 5106;
inline constexpr std::int16_t SubmitPlayerPvpResults = 5150;
inline constexpr std::int16_t GetPlayerRankings = 5151;
inline constexpr std::int16_t GetMyPlayerRankings = 5152;
inline constexpr std::int16_t GetMyPlayerRankingOnly = 5153;
inline constexpr std::int16_t PurchaseMarketItem = 5400;
inline constexpr std::int16_t PurchaseMarketCurrencyItem = 5401;
inline constexpr std::int16_t UpgradeItem = 5402;
inline constexpr std::int16_t ImmediatelyCompleteMission = 5403;
inline constexpr std::int16_t DisintegrateItem = 5404;
inline constexpr std::int16_t SubmitRedeemCode = 5405;
inline constexpr std::int16_t EndPveSoloGame = 5513;
inline constexpr std::int16_t ClientRefreshAvailableStages = 5600;
inline constexpr std::int16_t GetAvailableStages = 5601;
inline constexpr std::int16_t CompleteStage = 5602;
inline constexpr std::int16_t CompleteTutorialStageByClient = 5604;
inline constexpr std::int16_t GetPlayerBattleData = 5700;
inline constexpr std::int16_t RequestPlayerBattleReward = 5701;
inline constexpr std::int16_t ClientRefreshPlayerBattleData = 5703;
inline constexpr std::int16_t GetPlayerBattlePassSeasonData = 5704;
inline constexpr std::int16_t RequestPlayerBattlePassReward = 5705;
inline constexpr std::int16_t ClientRefreshPlayerBattlePassSeasonData = 5706;
inline constexpr std::int16_t ClientRefreshPlayerBattlePassData = 5707;
inline constexpr std::int16_t SubmitPlayerRankedBattleResult = 5800;
inline constexpr std::int16_t GetPlayerBattleRankingDataInfo = 5801;
inline constexpr std::int16_t GetPlayerBattleRankingDataInfosPage = 5802;
inline constexpr std::int16_t GetRankedBattleSeasonData = 5803;
inline constexpr std::int16_t ClientRefreshCurrentSeasonData = 5804;
inline constexpr std::int16_t ClientNotifyRankedBattleRankingResult = 5805;
inline constexpr std::int16_t RequestPveSoloGamePaidRespawn = 5900;
inline constexpr std::int16_t ChargeForFee = 5901;
inline constexpr std::int16_t GetPlayerClanData = 6016;
inline constexpr std::int16_t RequestObtainDailyReward = 7000;
inline constexpr std::int16_t ObtainAdRewardRecord = 7010;
inline constexpr std::int16_t ObtainAdReward = 7011;
inline constexpr std::int16_t ObtainAdStaminaRewardRecord = 7012;
inline constexpr std::int16_t ObtainAdStaminaReward = 7013;
inline constexpr std::int16_t ObtainAdArenaTicketRewardRecord = 7014;
inline constexpr std::int16_t ObtainAdArenaTicketReward = 7016;
inline constexpr std::int16_t GivePveReward = 7100;
}  // namespace KorvaneOpCode

namespace GameOpsMsg {
inline constexpr const char* InvalidMessage = "IM";
inline constexpr const char* NotPermitted = "NP";
inline constexpr const char* PleaseTryAgainLater = "PTAL";
inline constexpr const char* InvalidOperation = "IO";
inline constexpr const char* InvalidRequest = "IR";
inline constexpr const char* NotAvailable = "NAV";
inline constexpr const char* NotAffordable = "NAFF";
inline constexpr const char* NoRankingData = "NRD";
inline constexpr const char* InternalServerError = "ISE";
inline constexpr const char* YouMustSigninFirst = "YMSF";
inline constexpr const char* AccountIsTransferred = "AccountIsTransferred";
}  // namespace GameOpsMsg

}  // namespace Korvane::GameOps

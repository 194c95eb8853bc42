#pragma once
// The game's own operation codes that the master answers or pushes, and the message codes
// its refusals carry.

#include <cstdint>

namespace Korvane::GameOps {

namespace KorvaneOpCode {
inline constexpr std::int16_t SetCharacterInfo = 5001;
inline constexpr std::int16_t GetPlayerData = 5002;
inline constexpr std::int16_t ClientRefreshPlayerData = 5025;
inline constexpr std::int16_t Report = 5028;
inline constexpr std::int16_t GetRandomPlayerData = 5029;
inline constexpr std::int16_t GetPlayerMissionStates = 5100;
inline constexpr std::int16_t ClientRefreshAvailableStages = 5600;
inline constexpr std::int16_t GetAvailableStages = 5601;
inline constexpr std::int16_t CompleteTutorialStageByClient = 5604;
inline constexpr std::int16_t GetPlayerBattleData = 5700;
inline constexpr std::int16_t GetPlayerBattlePassSeasonData = 5704;
inline constexpr std::int16_t GetRankedBattleSeasonData = 5803;
inline constexpr std::int16_t ClientRefreshCurrentSeasonData = 5804;
inline constexpr std::int16_t GetPlayerClanData = 6016;
}  // namespace KorvaneOpCode

namespace GameOpsMsg {
inline constexpr const char* InvalidMessage = "IM";
inline constexpr const char* NotPermitted = "NP";
inline constexpr const char* PleaseTryAgainLater = "PTAL";
inline constexpr const char* InvalidOperation = "IO";
inline constexpr const char* InvalidRequest = "IR";
inline constexpr const char* NotAvailable = "NAV";
inline constexpr const char* InternalServerError = "ISE";
inline constexpr const char* YouMustSigninFirst = "YMSF";
inline constexpr const char* AccountIsTransferred = "AccountIsTransferred";
}  // namespace GameOpsMsg

}  // namespace Korvane::GameOps

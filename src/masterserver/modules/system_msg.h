#pragma once
// The short message codes that the master's handlers answer with and the client translates.

#include <string_view>

namespace Vessik::MasterServer::SystemMsg {

// Requests and accounts.
inline constexpr std::string_view InvalidRequest = "IR";
inline constexpr std::string_view InternalServerError = "ISE";
inline constexpr std::string_view NotPermitted = "NP";
inline constexpr std::string_view AccountNotFound = "ANF";
inline constexpr std::string_view UserIDIsAlreadyRegistered = "UIAR";
inline constexpr std::string_view UsernameIsAlreadyRegistered = "UNAR";
inline constexpr std::string_view EmailIsAlreadyRegistered = "EAR";
inline constexpr std::string_view AccountIsAlreadyRegistered = "GAAR";
inline constexpr std::string_view YouMustSigninFirst = "YMSF";
inline constexpr std::string_view TimedOut = "TO";

// Rooms.
inline constexpr std::string_view RoomDoesNotExist = "RDNE";
inline constexpr std::string_view YouAreNotTheCreatorOfTheRoom = "YANCR";
inline constexpr std::string_view InvalidPassword = "IP";
inline constexpr std::string_view FailedConfirmTheAccess = "FCTA";
inline constexpr std::string_view GameIsNotRunning = "GINR";

// Spawners and spawn tasks.
inline constexpr std::string_view YouAlreadyHaveActiveRequest = "YAHAR";
inline constexpr std::string_view AlltheServersAreBusy = "ASAB";
inline constexpr std::string_view InvalidSpawnTask = "IST";
inline constexpr std::string_view InvalidCodeProvided = "ICP";
inline constexpr std::string_view ThereNothingToAbort = "TNTA";
inline constexpr std::string_view AlreadyAborting = "AlAbort";
inline constexpr std::string_view YouAreNotTheRequester = "YANTR";
inline constexpr std::string_view TaskHasNoCompletionData = "THNCD";
inline constexpr std::string_view FailedSpawnProcessSpawnerControllerNotFound = "FSPSCNF";

}  // namespace Vessik::MasterServer::SystemMsg

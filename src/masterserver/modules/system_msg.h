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

// Lobbies.
inline constexpr std::string_view YouAreAlreadyInLobby = "YAAIL";
inline constexpr std::string_view InvalidRequestUndefinedFactory = "IRUF";
inline constexpr std::string_view LobbyRegistrationFailed = "LRF";
inline constexpr std::string_view LobbyNotFound = "LNF";
inline constexpr std::string_view FailedToSetProperty = "FTSP";
inline constexpr std::string_view PlayerIsNotInTheLobby = "PINITL";
inline constexpr std::string_view FailedToJoinTeam = "FTJT";
inline constexpr std::string_view FailedStartingTheGame = "FSTG";
// Client-side: what failed in a create-and-join, before the master's reason.
inline constexpr std::string_view FailedToCreateLobby = "MSG_FCL";
inline constexpr std::string_view FailedToJoinLobby = "MSG_FJL";

}  // namespace Vessik::MasterServer::SystemMsg

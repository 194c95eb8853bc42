/*
 * Defines each message code as a compile-time constant, then gathers the constants in kAll, which
 * pairs each one's name as text with its code. Code that knows its message uses the constant
 * directly; code that holds only text can walk kAll from name to code or back. The table refers to
 * the constants, so an edited literal reaches it without a second change. All 133 codes are
 * distinct, and a search by code depends on that staying true.
 */
#pragma once
// The short message codes that the master's handlers answer with in place of a sentence, and
// that the client turns into the player's language: one table that both ends read. Each code
// is also the key of the localization term that gives its text.

#include <array>
#include <string_view>

namespace SystemMsg {

// The first five codes end in -ISE, and ISE alone is the code of InternalServerError. Matching has
// to compare the whole string: a test for the ending ISE would catch these five and MSG_CISE as
// well.
inline constexpr std::string_view HandleAcceptJoinClan = "HAJC-ISE";
inline constexpr std::string_view HandleCancelPendingRequest = "HCPR-ISE";
inline constexpr std::string_view HandleCreateClan = "HCC-ISE";
inline constexpr std::string_view HandleRejectJoinClan = "HRJC-ISE";
// JC-ISE is also the tail of HAJC-ISE and HRJC-ISE, so a substring search for it would find three
// codes.
inline constexpr std::string_view JoinClan = "JC-ISE";
// This code and the next mix upper and lower case. A string_view comparison is case-sensitive, so
// AlAbort turned into ALABORT on the way no longer matches.
inline constexpr std::string_view AlreadyAborting = "AlAbort";
inline constexpr std::string_view AlreadyLoggedIn = "AlLI";
inline constexpr std::string_view ChatNotIdentifyYou = "CNIY";
// kAll repeats this spelling twice, as identifier and as quoted text. After a rename the compiler
// reports the old identifier there but not the old text, which has to be changed by hand.
inline constexpr std::string_view CouldnNotFindSpawnController = "CFSC";
// A code can't be worked out from its constant's name: the capitals here give CNSPRCE, but the
// code is CSORCTYE. Go through the constant instead of typing the letters.
inline constexpr std::string_view CouldnNotSendPasswordResetCodeEmail = "CSORCTYE";
inline constexpr std::string_view ClanNameAlreadyExist = "CNAE";
inline constexpr std::string_view FailedStartingTheGame = "FSTG";
// FAM has no letter for the To in its name, while FailedToDeclineMission keeps one in FTDM, so
// even paired messages follow no common pattern.
inline constexpr std::string_view FailedToAcceptMission = "FAM";
inline constexpr std::string_view FailedAddUserToChat = "FAUC";
inline constexpr std::string_view FailedConfirmTheAccess = "FCTA";
inline constexpr std::string_view FailedToDeclineMission = "FTDM";
// Failed joins are told apart by what was being joined: FJAC for a channel, FTJT for a team and
// MSG_FJL for a lobby.
inline constexpr std::string_view FailedToJoinAChannel = "FJAC";
inline constexpr std::string_view FailedToJoinTeam = "FTJT";
inline constexpr std::string_view FailedToSetProperty = "FTSP";
// Not the same code as CouldnNotFindSpawnController, which is CFSC; a receiver that checks for one
// does not notice the other.
inline constexpr std::string_view FailedSpawnProcessSpawnerControllerNotFound = "FSPSCNF";
inline constexpr std::string_view FindUserClansDataFailed = "FUCF";
inline constexpr std::string_view GameIsNotRunning = "GINR";
inline constexpr std::string_view GetClanPendingFailed = "GCPF";
// IR also begins IRUF and IRR, so a prefix test would mix up three different answers.
inline constexpr std::string_view InvalidRequest = "IR";
// ClanInternalServerError has its own code, MSG_CISE, and with it its own localization key, so the
// two are not interchangeable.
inline constexpr std::string_view InternalServerError = "ISE";
inline constexpr std::string_view InvalidCodeProvided = "ICP";
inline constexpr std::string_view InvalidMessage = "IM";
inline constexpr std::string_view InvalidOperation = "IO";
// Five other codes begin with IP: IPK, IPL, IPIAIT, IPIB and IPLen. Only equality over the full
// length tells them apart.
inline constexpr std::string_view InvalidPassword = "IP";
inline constexpr std::string_view InvalidPermissionKey = "IPK";
// InvalidPasswordLength is IPLen. Cut to three characters it would read IPL, and a complaint about
// a password would become one about a permission level.
inline constexpr std::string_view InvalidPermissionLevel = "IPL";
inline constexpr std::string_view InvalidRequestUndefinedFactory = "IRUF";
inline constexpr std::string_view InvalidSpawnTask = "IST";
inline constexpr std::string_view InvalidTransaction = "IT";
// IU also begins IUL and IUSER, which are about usernames and not upgrades.
inline constexpr std::string_view InvalidUpgrade = "IU";
// This code is a phrase of 15 characters with a space in it, so it must travel as one unit;
// splitting an answer at spaces would leave Invitation, which matches nothing.
inline constexpr std::string_view InvitationSent = "Invitation Sent";
inline constexpr std::string_view InvitedPlayerIsAlreadyInTeam = "IPIAIT";
inline constexpr std::string_view InvitedPlayerIsBusy = "IPIB";
inline constexpr std::string_view LobbyNotFound = "LNF";
inline constexpr std::string_view LobbyRegistrationFailed = "LRF";
inline constexpr std::string_view ModifyClanPosition = "MCP";
inline constexpr std::string_view NotAffordable = "NAFF";
inline constexpr std::string_view NotAllTeamMembersReady = "NATMR";
inline constexpr std::string_view NotAvailable = "NAV";
// NoPermission is MSG_NP. This is the one pair that differs only by the MSG_ prefix, so stripping
// the prefix would merge two codes.
inline constexpr std::string_view NotPermitted = "NP";
inline constexpr std::string_view NotUnlockedYet = "NUY";
inline constexpr std::string_view PeerHasNotBeenAuthenticated = "PHNBA";
inline constexpr std::string_view PlayerIsNotInTheLobby = "PINITL";
// The capitals of this name, PNF, are the code of ProfileNotFound. Typing PNF for a missing player
// would therefore be accepted and show the wrong message.
inline constexpr std::string_view PlayerNotFound = "PlayerNF";
inline constexpr std::string_view PlayerCanTGetDailyRewardData = "PCGDRD";
inline constexpr std::string_view PleaseTryAgainLater = "PTAL";
inline constexpr std::string_view ProfileNotFound = "PNF";
inline constexpr std::string_view ReachedMaxTeamMembersCount = "RMTMC";
inline constexpr std::string_view RoomDoesNotExist = "RDNE";
inline constexpr std::string_view RoomIsAlreadyFull = "RIAF";
inline constexpr std::string_view TaskHasNoCompletionData = "THNCD";
inline constexpr std::string_view ThereAlreadyUserWhoSameUsername = "TAUWSU";
inline constexpr std::string_view TheresNoRoomControllerWithRoomID = "TNRCWR";
inline constexpr std::string_view ThereNothingToAbort = "TNTA";
inline constexpr std::string_view ThisChannelDoesNotExist = "TCDNE";
inline constexpr std::string_view ThisChannelIsForbidden = "TCIF";
inline constexpr std::string_view TimedOut = "TO";
inline constexpr std::string_view UsernameCannotContainWhitespaces = "UCCW";
inline constexpr std::string_view UsernamePickingIsDisabled = "UPID";
inline constexpr std::string_view YouAlreadyHaveActiveRequest = "YAHAR";
// Only the last letter separates YANTL from YANTR, the code of YouAreNotTheRequester, and YANCR is
// close to both. Using the constants lets the compiler catch a slip that a typed literal would
// hide.
inline constexpr std::string_view YouAreNotTeamLeader = "YANTL";
inline constexpr std::string_view YouMustSigninFirst = "YMSF";
// The name reads as if a value followed, but the code is fixed text without a placeholder.
// Anything to be shown after it has to be sent separately.
inline constexpr std::string_view YouAreAlreadyIdentifiedAs = "YAAI";
inline constexpr std::string_view YouAreAlreadyInLobby = "YAAIL";
// The capitals of this name would give YAAI, which YouAreAlreadyIdentifiedAs already uses. If two
// constants shared a code, a search of kAll by code would stop at whichever came first.
inline constexpr std::string_view YouAreAlreadyInvited = "MSG_YAAIBTI";
inline constexpr std::string_view YouAreNotTheCreatorOfTheRoom = "YANCR";
inline constexpr std::string_view YouAreNotTheRequester = "YANTR";
inline constexpr std::string_view FailedToAddPlayerToLobby = "FAPL";
inline constexpr std::string_view FailedToGetAccessToGame = "FGAG";
inline constexpr std::string_view NotRankData = "NRD";
inline constexpr std::string_view NoChannelSetYourLocalChannel = "NCSYLC";
inline constexpr std::string_view IsNotOnline = "INO";
// One of three codes for an existing login, beside AlLI (AlreadyLoggedIn) and MSG_ALI
// (AlreadyLoggin). Each is a key of its own, so handling one does not handle the others.
inline constexpr std::string_view ThisAccountIsAlreadyLoggedIn = "TAIALI";
inline constexpr std::string_view InsecureRequest = "INSER";
inline constexpr std::string_view InvalidGameVersion = "IGV";
inline constexpr std::string_view AccountNotFound = "ANF";
// ServersAreCurrentlyBusy is a separate constant with a whole sentence as its code. A receiver
// that reacts to busy servers has to know which of the two it is sent, or test both.
inline constexpr std::string_view AlltheServersAreBusy = "ASAB";
// IC also begins ICP, the code of InvalidCodeProvided.
inline constexpr std::string_view InvalidCredentials = "IC";
inline constexpr std::string_view ForbiddenWordUsedInUsername = "FWUIU";
inline constexpr std::string_view InvalidUsernanmeLength = "IUL";
// Narrower codes exist for some causes: IUL for the length, UCCW for whitespace and FWUIU for a
// forbidden word. This one does not tell the receiver which rule the name broke.
inline constexpr std::string_view InvalidUsername = "IUSER";
inline constexpr std::string_view InvalidRegistrationRequest = "IRR";
inline constexpr std::string_view ValidationFailed = "VF";
inline constexpr std::string_view InvalidEmail = "IE";
inline constexpr std::string_view InvalidPasswordLength = "IPLen";
// This and the next three codes differ by what is already registered: UIAR the user id, UNAR the
// username, EAR the email and GAAR the account. UIAR and UNAR are one letter apart, and a mix-up
// would point the player at the wrong field.
inline constexpr std::string_view UserIDIsAlreadyRegistered = "UIAR";
inline constexpr std::string_view UsernameIsAlreadyRegistered = "UNAR";
inline constexpr std::string_view EmailIsAlreadyRegistered = "EAR";
inline constexpr std::string_view AccountIsAlreadyRegistered = "GAAR";
// AlreadyJoinedClan is a second constant on this subject, with the code MSG_AJC. The choice
// between them decides which localization term is looked up.
inline constexpr std::string_view PlayerAlreadyJoinedClan = "PAJC";
inline constexpr std::string_view ClanAlreadyFull = "CAF";
inline constexpr std::string_view YouAlreadyAppliedClan = "YAAC";
// From here on most codes carry the MSG_ prefix, but it is no test for a code:
// ServersAreCurrentlyBusy, Complete and AccountIsTransferred lack it, and YouAreAlreadyInvited,
// further up, has it.
inline constexpr std::string_view AlreadyInvited = "MSG_AI";
inline constexpr std::string_view CantFindUserId = "MSG_CNFU";
inline constexpr std::string_view CantFindPlayerInClan = "MSG_CNFPC";
// Unlike AccountNotFound or LobbyNotFound, this names no subject, so the code alone does not tell
// the receiver what was missing.
inline constexpr std::string_view IsNotExist = "MSG_INE";
inline constexpr std::string_view AlreadyLoggin = "MSG_ALI";
inline constexpr std::string_view NotConnectedToServer = "MSG_NCS";
inline constexpr std::string_view YoureNotLoggedIn = "MSG_YNL";
inline constexpr std::string_view FailedToCreateLobby = "MSG_FCL";
inline constexpr std::string_view FailedToJoinLobby = "MSG_FJL";
inline constexpr std::string_view AlreadyJoinedClan = "MSG_AJC";
inline constexpr std::string_view AlreadyExist = "MSG_AE";
inline constexpr std::string_view UserdataIsNull = "MSG_UIN";
// YouAreNotTeamLeader (YANTL) is the code that speaks of a team; this one leaves open what is
// being led.
inline constexpr std::string_view IsNotLeader = "MSG_INL";
inline constexpr std::string_view FormDBIsNotMatch = "MSG_FDINM";
inline constexpr std::string_view ClanNameIsEmpty = "MSG_CIE";
inline constexpr std::string_view ClanInternalServerError = "MSG_CISE";
inline constexpr std::string_view CantFindClanData = "MSG_CFCD";
inline constexpr std::string_view ClanHaveUnexpectedResult = "MSG_CHUR";
// MSG_RCM has no letter for the Invalid in its name, whereas MSG_IRPCM, for a pending member, and
// MSG_IDC do.
inline constexpr std::string_view InvalidRemoveClanMember = "MSG_RCM";
inline constexpr std::string_view NotAnyClanData = "MSG_NAC";
// This constant, LeaderStatus and MemberStatus name a thing and not a failure. Finding a string in
// kAll therefore does not show that a request was refused.
inline constexpr std::string_view User = "MSG_User";
inline constexpr std::string_view NoPermission = "MSG_NP";
inline constexpr std::string_view InvalidRemovePendingClanMember = "MSG_IRPCM";
inline constexpr std::string_view InvalidDismissClan = "MSG_IDC";
inline constexpr std::string_view CantChangeOwnPosition = "MSG_CCOP";
// MSG_LS and MSG_MS are one letter apart and have the same type, so swapping the two constants
// compiles without a complaint.
inline constexpr std::string_view LeaderStatus = "MSG_LS";
inline constexpr std::string_view MemberStatus = "MSG_MS";
inline constexpr std::string_view ClanPosOutOfRange = "MSG_CPOO";
inline constexpr std::string_view UpdatePlayerdataError = "MSG_UPE";
inline constexpr std::string_view AlreadyObtainedTodayReward = "MSG_AOTR";
inline constexpr std::string_view LoginAlreadyInProgress = "MSG_LAP";
inline constexpr std::string_view FailedToRegisterIssue = "MSG_FRSI";
// The code is a sentence of 26 characters, yet it is matched exactly like the short ones. Changing
// its wording or case here alone would leave a term stored under the old text unfound.
inline constexpr std::string_view ServersAreCurrentlyBusy = "Servers are currently busy";
inline constexpr std::string_view ServerUnderMaintenance = "MSG_SIUM";
// For this constant and the next the code equals the constant's name, so both fields of their kAll
// entries hold the same text. Elsewhere they differ, and a lookup that works for these two may
// still be comparing the wrong field.
inline constexpr std::string_view Complete = "Complete";
inline constexpr std::string_view AccountIsTransferred = "AccountIsTransferred";

// Both fields view string literals, which last as long as the program, so entries can be copied
// freely and own nothing. kAll fixes its length at 133: one initializer too many fails to compile,
// but one too few leaves a last entry with two empty views and no error. A new message therefore
// needs its constant, its line in kAll and a count of 134.
struct Entry {
  // Typed by hand in kAll; the compiler does not check it against the constant beside it.
  std::string_view name;
  // Taken from the constant and not retyped: the entry named InvalidEmail holds IE here.
  std::string_view code;
};

// Every entry, in the order above.
inline constexpr std::array<Entry, 133> kAll{{
    {"HandleAcceptJoinClan", HandleAcceptJoinClan},
    {"HandleCancelPendingRequest", HandleCancelPendingRequest},
    {"HandleCreateClan", HandleCreateClan},
    {"HandleRejectJoinClan", HandleRejectJoinClan},
    {"JoinClan", JoinClan},
    {"AlreadyAborting", AlreadyAborting},
    {"AlreadyLoggedIn", AlreadyLoggedIn},
    {"ChatNotIdentifyYou", ChatNotIdentifyYou},
    {"CouldnNotFindSpawnController", CouldnNotFindSpawnController},
    {"CouldnNotSendPasswordResetCodeEmail", CouldnNotSendPasswordResetCodeEmail},
    {"ClanNameAlreadyExist", ClanNameAlreadyExist},
    {"FailedStartingTheGame", FailedStartingTheGame},
    {"FailedToAcceptMission", FailedToAcceptMission},
    {"FailedAddUserToChat", FailedAddUserToChat},
    {"FailedConfirmTheAccess", FailedConfirmTheAccess},
    {"FailedToDeclineMission", FailedToDeclineMission},
    {"FailedToJoinAChannel", FailedToJoinAChannel},
    {"FailedToJoinTeam", FailedToJoinTeam},
    {"FailedToSetProperty", FailedToSetProperty},
    {"FailedSpawnProcessSpawnerControllerNotFound", FailedSpawnProcessSpawnerControllerNotFound},
    {"FindUserClansDataFailed", FindUserClansDataFailed},
    {"GameIsNotRunning", GameIsNotRunning},
    {"GetClanPendingFailed", GetClanPendingFailed},
    {"InvalidRequest", InvalidRequest},
    {"InternalServerError", InternalServerError},
    {"InvalidCodeProvided", InvalidCodeProvided},
    {"InvalidMessage", InvalidMessage},
    {"InvalidOperation", InvalidOperation},
    {"InvalidPassword", InvalidPassword},
    {"InvalidPermissionKey", InvalidPermissionKey},
    {"InvalidPermissionLevel", InvalidPermissionLevel},
    {"InvalidRequestUndefinedFactory", InvalidRequestUndefinedFactory},
    {"InvalidSpawnTask", InvalidSpawnTask},
    {"InvalidTransaction", InvalidTransaction},
    {"InvalidUpgrade", InvalidUpgrade},
    {"InvitationSent", InvitationSent},
    {"InvitedPlayerIsAlreadyInTeam", InvitedPlayerIsAlreadyInTeam},
    {"InvitedPlayerIsBusy", InvitedPlayerIsBusy},
    {"LobbyNotFound", LobbyNotFound},
    {"LobbyRegistrationFailed", LobbyRegistrationFailed},
    {"ModifyClanPosition", ModifyClanPosition},
    {"NotAffordable", NotAffordable},
    {"NotAllTeamMembersReady", NotAllTeamMembersReady},
    {"NotAvailable", NotAvailable},
    {"NotPermitted", NotPermitted},
    {"NotUnlockedYet", NotUnlockedYet},
    {"PeerHasNotBeenAuthenticated", PeerHasNotBeenAuthenticated},
    {"PlayerIsNotInTheLobby", PlayerIsNotInTheLobby},
    {"PlayerNotFound", PlayerNotFound},
    {"PlayerCanTGetDailyRewardData", PlayerCanTGetDailyRewardData},
    {"PleaseTryAgainLater", PleaseTryAgainLater},
    {"ProfileNotFound", ProfileNotFound},
    {"ReachedMaxTeamMembersCount", ReachedMaxTeamMembersCount},
    {"RoomDoesNotExist", RoomDoesNotExist},
    {"RoomIsAlreadyFull", RoomIsAlreadyFull},
    {"TaskHasNoCompletionData", TaskHasNoCompletionData},
    {"ThereAlreadyUserWhoSameUsername", ThereAlreadyUserWhoSameUsername},
    {"TheresNoRoomControllerWithRoomID", TheresNoRoomControllerWithRoomID},
    {"ThereNothingToAbort", ThereNothingToAbort},
    {"ThisChannelDoesNotExist", ThisChannelDoesNotExist},
    {"ThisChannelIsForbidden", ThisChannelIsForbidden},
    {"TimedOut", TimedOut},
    {"UsernameCannotContainWhitespaces", UsernameCannotContainWhitespaces},
    {"UsernamePickingIsDisabled", UsernamePickingIsDisabled},
    {"YouAlreadyHaveActiveRequest", YouAlreadyHaveActiveRequest},
    {"YouAreNotTeamLeader", YouAreNotTeamLeader},
    {"YouMustSigninFirst", YouMustSigninFirst},
    {"YouAreAlreadyIdentifiedAs", YouAreAlreadyIdentifiedAs},
    {"YouAreAlreadyInLobby", YouAreAlreadyInLobby},
    {"YouAreAlreadyInvited", YouAreAlreadyInvited},
    {"YouAreNotTheCreatorOfTheRoom", YouAreNotTheCreatorOfTheRoom},
    {"YouAreNotTheRequester", YouAreNotTheRequester},
    {"FailedToAddPlayerToLobby", FailedToAddPlayerToLobby},
    {"FailedToGetAccessToGame", FailedToGetAccessToGame},
    {"NotRankData", NotRankData},
    {"NoChannelSetYourLocalChannel", NoChannelSetYourLocalChannel},
    {"IsNotOnline", IsNotOnline},
    {"ThisAccountIsAlreadyLoggedIn", ThisAccountIsAlreadyLoggedIn},
    {"InsecureRequest", InsecureRequest},
    {"InvalidGameVersion", InvalidGameVersion},
    {"AccountNotFound", AccountNotFound},
    {"AlltheServersAreBusy", AlltheServersAreBusy},
    {"InvalidCredentials", InvalidCredentials},
    {"ForbiddenWordUsedInUsername", ForbiddenWordUsedInUsername},
    {"InvalidUsernanmeLength", InvalidUsernanmeLength},
    {"InvalidUsername", InvalidUsername},
    {"InvalidRegistrationRequest", InvalidRegistrationRequest},
    {"ValidationFailed", ValidationFailed},
    {"InvalidEmail", InvalidEmail},
    {"InvalidPasswordLength", InvalidPasswordLength},
    {"UserIDIsAlreadyRegistered", UserIDIsAlreadyRegistered},
    {"UsernameIsAlreadyRegistered", UsernameIsAlreadyRegistered},
    {"EmailIsAlreadyRegistered", EmailIsAlreadyRegistered},
    {"AccountIsAlreadyRegistered", AccountIsAlreadyRegistered},
    {"PlayerAlreadyJoinedClan", PlayerAlreadyJoinedClan},
    {"ClanAlreadyFull", ClanAlreadyFull},
    {"YouAlreadyAppliedClan", YouAlreadyAppliedClan},
    {"AlreadyInvited", AlreadyInvited},
    {"CantFindUserId", CantFindUserId},
    {"CantFindPlayerInClan", CantFindPlayerInClan},
    {"IsNotExist", IsNotExist},
    {"AlreadyLoggin", AlreadyLoggin},
    {"NotConnectedToServer", NotConnectedToServer},
    {"YoureNotLoggedIn", YoureNotLoggedIn},
    {"FailedToCreateLobby", FailedToCreateLobby},
    {"FailedToJoinLobby", FailedToJoinLobby},
    {"AlreadyJoinedClan", AlreadyJoinedClan},
    {"AlreadyExist", AlreadyExist},
    {"UserdataIsNull", UserdataIsNull},
    {"IsNotLeader", IsNotLeader},
    {"FormDBIsNotMatch", FormDBIsNotMatch},
    {"ClanNameIsEmpty", ClanNameIsEmpty},
    {"ClanInternalServerError", ClanInternalServerError},
    {"CantFindClanData", CantFindClanData},
    {"ClanHaveUnexpectedResult", ClanHaveUnexpectedResult},
    {"InvalidRemoveClanMember", InvalidRemoveClanMember},
    {"NotAnyClanData", NotAnyClanData},
    {"User", User},
    {"NoPermission", NoPermission},
    {"InvalidRemovePendingClanMember", InvalidRemovePendingClanMember},
    {"InvalidDismissClan", InvalidDismissClan},
    {"CantChangeOwnPosition", CantChangeOwnPosition},
    {"LeaderStatus", LeaderStatus},
    {"MemberStatus", MemberStatus},
    {"ClanPosOutOfRange", ClanPosOutOfRange},
    {"UpdatePlayerdataError", UpdatePlayerdataError},
    {"AlreadyObtainedTodayReward", AlreadyObtainedTodayReward},
    {"LoginAlreadyInProgress", LoginAlreadyInProgress},
    {"FailedToRegisterIssue", FailedToRegisterIssue},
    {"ServersAreCurrentlyBusy", ServersAreCurrentlyBusy},
    {"ServerUnderMaintenance", ServerUnderMaintenance},
    {"Complete", Complete},
    {"AccountIsTransferred", AccountIsTransferred},
}};

}  // namespace SystemMsg

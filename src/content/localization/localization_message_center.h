/*
 * Keeps the accessor names and their lookup terms in one macro list, so that declarations, bodies
 * and the table of pairs cannot drift apart. The class expands the list into static declarations,
 * and the implementation expands it again for the bodies and for AllTerms. Each accessor passes
 * its term to GetTermTranslation, which asks the LocalizationTable instance and returns a string
 * by value.
 */
#pragma once
// The fixed interface texts: one accessor per term of the localization table, each read in
// the current language at the moment of the call (a language change shows at the next
// call). The accessor's name does not always spell its term: PleaseCheckYourConnection
// asks for "MSG_PCYIC".

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// X receives an identifier, which becomes the method name, and a literal, which is the lookup key.
// Odd spellings in a literal, such as "Email Format is worng", belong to the key: correcting one
// here alone would ask the table for a different term. The last entry also ends with a backslash,
// so the blank line after it closes the macro and has to stay; without it the class line would be
// drawn into the list.
#define KORVANE_LOCALIZATION_MESSAGE_TERMS(X) \
  X(AreYouSureString, "Are you sure") \
  X(UpgradeString, "UPGRADE") \
  X(CopperString, "Copper") \
  X(CoinNotEnoughString, "Coin not enough") \
  X(CreateClanSuccessString, "Create Clan success") \
  X(AreYouSureYouWantToExitString, "Are you sure you want to Exit") \
  X(DiamondNotEnoughString, "Diamond not enough") \
  X(DaysLeftString, "Days left") \
  X(EmailFormatIsWorngString, "Email Format is worng") \
  X(GoldCoinString, "GoldCoin") \
  X(ArenaTicketString, "Arena Ticket") \
  X(InputFieldIsEmptyString, "Input field is empty") \
  X(LevelString, "Level") \
  X(MedalNotEnoughString, "Medal not enough") \
  X(MedalString, "Medal") \
  X(NoticeString, "NOTICE") \
  X(TeamMemberNotChooseGameModeString, "Team Member can't choose game mode.") \
  X(RequireString, "require") \
  X(RequiresItemUnlock, "Requires Item Unlock") \
  X(LeavingGameString, "LEAVING GAME") \
  X(SteelString, "Steel") \
  X(SilverCoinString, "SilverCoin") \
  X(StaminaString, "Stamina") \
  X(OnlineString, "Online") \
  X(OfflineString, "Offline") \
  X(YouhaveOwnedTheItemAlreadyString, "You have owned the item already") \
  X(RegisterSuccessfullyString, "Register Successfully") \
  X(ConnectionNotEstablishedString, "Connection Not Established") \
  X(ServerUnderMaintenanceString, "MSG_SIUM") \
  X(ServersAreCurrentlyBusyString, "Servers are currently busy") \
  X(PleaseCheckYourConnection, "MSG_PCYIC") \
  X(FailedToSignInToGoogle, "Failed to sign in to Google") \
  X(FailedToSignInToApple, "Failed to sign in to Apple") \
  X(FailedToSignInToFacebook, "FailedToSignInToFacebook") \
  X(LoggingInString, "Logging in") \
  X(RegisteringString, "Registering") \
  X(SubmittingString, "Submitting") \
  X(SigningInToGoogleString, "Signing in to Google") \
  X(SigningInToAppleString, "Signing in to Apple") \
  X(SigningInToFacebookString, "SigningInToFacebookString") \
  X(DayString, "Day") \
  X(DaysString, "Days") \
  X(HrsString, "Hours") \
  X(DupicateItemNoRefund, "Dupicate item no refund") \
  X(YouAlreadyOwnedTheFollowingItem, "You already owned the following item") \
  X(YouDonTHaveEnoughCoinsDoYouWishToProceedToCoinMarket, "You don t have enough coins Do you wish to proceed to coin market") \
  X(YouDidnTInputClannameOrDescription, "You didn t input clanname or description") \
  X(VIPPassString, "VIP Pass") \
  X(VIPDescriptionString, "VIP_DESCRIPTION") \
  X(DoYouReallyWantToDemoteClanPositionStr, "Do You Really want to demote clan position") \
  X(DoYouReallyWantToPromoteClanPositionStr, "Do You Really want to promote clan position") \
  X(GameModeControl, "Control") \
  X(GameModeFreeForAll, "Free For All") \
  X(GameModeTeamDeathMatch, "Team Death match") \
  X(HintMaria, "HINT Talk to Maria") \
  X(HintGetReward, "HINT Get Reward") \
  X(HintHiro, "HINT Talk to Hiro") \
  X(HintRachelTraining, "HINT Training") \
  X(HintRachelPvP, "HINT Talk to Rachel") \
  X(HintPVE, "HINT Goto Metro Station") \
  X(NoStaminaNoReward, "NoStaminaNoReward") \
  X(BattlePassLevelup, "BattlePassLevelUp") \
  X(PlayerLevelUp, "LEVEL UP") \
  X(RewardsClaimed, "Rewards Claimed") \
  X(AccountRegisterIsNotAvailableOnThisServer, "Account Register Is Not Available On This Server") \

// Has only static members and no state, so no instance is needed.
class LocalizationMessageCenter {
 public:
// Turns each entry into a declaration and drops the term. Two entries with the same accessor name
// fail to compile here, while a repeated term goes through. The macro is undefined right after use
// so that the implementation can define the same name with other contents.
#define KORVANE_DETAIL_TERM(Name, Term) static std::string Name();
  KORVANE_LOCALIZATION_MESSAGE_TERMS(KORVANE_DETAIL_TERM)
#undef KORVANE_DETAIL_TERM

  // The current-language text of any term.
  static std::string GetTermTranslation(std::string_view text);

  // Every (accessor, term) pair in the class's order, for checking a language source.
  static const std::vector<std::pair<std::string_view, std::string_view>>& AllTerms();
};

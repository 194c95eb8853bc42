// The entrance's account creation, character submission and way into the game.

#include <ctime>

#include "client/playerdata/operations/player_operations.h"
#include "client/playerdata/player_data_manager.h"
#include "client/session/korvane_game_manager.h"
#include "client/session/safe_zone_login_setting.h"
#include "client/startup/scene_loading_manager.h"
#include "content/localization/localization_message_center.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/services/platform_kits.h"
#include "playerdata/binary_form.h"
#include "ui/menus/character_creation_screen.h"
#include "ui/menus/entrance_screen.h"
#include "ui/menus/entrance_text.h"

namespace Korvane::UI {

using LMC = LocalizationMessageCenter;

namespace {

// The panel to show is picked by address, not by content, so the argument must be one of the
// entrance's own four panel members; a copy of the Ref would match none and all four would be
// hidden. The surrounding frame is switched on even when the chosen Ref is empty.
void ShowOnlyAccountPanel(KorvaneSafeZoneEntrance& e, const engine::Ref<engine::GameObject>& shown) {
  for (auto* panel : {&e.loginPanel, &e.registrationPanel, &e.veritfyEmailPanel, &e.chanagePasswordPanel})
    if (auto* o = panel->Get()) o->SetActive(panel == &shown);
  if (auto* frame = e.accountManipulationPanel.Get()) frame->SetActive(true);
}

}  // namespace

// Gates the record dialog. The three texts only have to be present, so an empty but present name
// still passes; a date of 0 ticks counts as unset and makes the record incomplete.
bool RecordIsComplete(const AccountTransferredInfo& info) {
  return info.sourceRegion && info.targetRegion && info.newUsername && info.transferDate > 0;
}

// ---------------------------------------------------------------- registration

void KorvaneSafeZoneEntrance::ReenableSubmit() {
  // Reached from the confirm callbacks of the nickname and registration errors. The character
  // screen may be gone by the time the player answers, and then nothing is done.
  if (auto* screen = SelectCharacterUI::instance()) screen->OnCreateCharacter(false);
}

// A result of true also promises that the character screen exists: the callers read the nickname
// from SelectCharacterUI::instance() right afterwards without a null test. A missing screen is
// reported to the player just like an empty nickname.
bool KorvaneSafeZoneEntrance::ValidateRegistration() {
  auto* screen = SelectCharacterUI::instance();
  if (screen && !screen->GetNickname().empty()) return true;
  ShowErrorDialog("Please Input Your Nickname", Guarded([](KorvaneSafeZoneEntrance& e, bool) { e.ReenableSubmit(); }));
  return false;
}

// The waiting dialog is closed first on both outcomes, so neither the sign-in's own waiting text
// nor the error ends up behind it. The signIn callbacks capture the entrance by reference, which
// holds because they run inside this call; storing one for later would need another way to keep
// hold of the entrance.
void KorvaneSafeZoneEntrance::AfterRegistration(bool isSuccessful, const OptionalText& error,
                                                std::function<void()> signIn) {
  CloseWaiting();
  if (isSuccessful) {
    signIn();
    return;
  }
  ShowErrorDialog(TextOf(error), Guarded([](KorvaneSafeZoneEntrance& e, bool) { e.ReenableSubmit(); }));
}

// Unlike the other identities this has no migration test of its own: GuestLogin() and
// AfterIdentitySignIn both test serverMigrationEnabled before they open the character screen that
// leads here.
void KorvaneSafeZoneEntrance::RegisterGuest() {
  if (!ValidateRegistration()) return;
  ShowWaiting(LMC::RegisteringString());
  const std::string nickname = SelectCharacterUI::instance()->GetNickname();
  const bool sent = KorvaneGameManager::RegisterGuestAccount(
      nickname, Guarded([](KorvaneSafeZoneEntrance& e, bool isSuccessful, const std::string& token,
                           const OptionalText& error) {
        // The fresh token is used with tryRegisterIfFail false. If the master answered NotHandled
        // again, a true here would reopen the character screen and register in a circle.
        e.AfterRegistration(isSuccessful, error, [&e, token] { e.GuestLogin(token, false); });
      }));
  // Also takes down the waiting dialog opened above: the answer callback that normally closes it
  // is not to be counted on when nothing was sent.
  if (!sent && !KorvaneGameManager::IsConnected()) ConnectionNotEstablished(true);
}

void KorvaneSafeZoneEntrance::GoogleRegister(const engine::GoogleSignInUser& user) {
  if (serverMigrationEnabled) return RegistrationNotAvailable();
  if (!ValidateRegistration()) return;
  ShowWaiting(LMC::RegisteringString());
  // Copied out of the screen before sending, because the answer comes later and still needs the
  // nickname the master was given, whatever the screen shows by then.
  const std::string nickname = SelectCharacterUI::instance()->GetNickname();
  const bool sent = KorvaneGameManager::RegisterGoogleAccount(
      user.idToken, nickname,
      Guarded([user, nickname](KorvaneSafeZoneEntrance& e, bool isSuccessful, const OptionalText& error) {
        e.AfterRegistration(isSuccessful, error, [&e, user, nickname] {
          // The e-mail is filed under the nickname just registered, and before the sign-in starts,
          // since this callback is the last place here that has both values together.
          KorvaneSafeZoneLoginSetting::SetUserEmail(nickname, user.email);
          e.GoogleLogin(user, false);
        });
      }));
  if (!sent && !KorvaneGameManager::IsConnected()) ConnectionNotEstablished(true);
}

// The same signature that failed to find an account is sent again for registration and, on
// success, a third time for the sign-in, so it is captured by value through every step.
void KorvaneSafeZoneEntrance::GameCenterRegister(const engine::GameServicePlayer& user,
                                                 const engine::GameServiceSignature& signature) {
  if (serverMigrationEnabled) return RegistrationNotAvailable();
  if (!ValidateRegistration()) return;
  ShowWaiting(LMC::RegisteringString());
  const std::string nickname = SelectCharacterUI::instance()->GetNickname();
  const bool sent = KorvaneGameManager::RegisterGameCenterAccount(
      user.playerId, signature.publicKeyUrl, signature.timestamp, signature.signature, signature.salt, nickname,
      Guarded([user, signature](KorvaneSafeZoneEntrance& e, bool isSuccessful, const OptionalText& error) {
        e.AfterRegistration(isSuccessful, error, [&e, user, signature] { e.GameCenterLogin(user, signature, false); });
      }));
  if (!sent && !KorvaneGameManager::IsConnected()) ConnectionNotEstablished(true);
}

// Follows the Google path with the access token as the identity; no e-mail is stored, since none
// is at hand here.
void KorvaneSafeZoneEntrance::FacebookRegister(const std::string& inputToken) {
  if (serverMigrationEnabled) return RegistrationNotAvailable();
  if (!ValidateRegistration()) return;
  ShowWaiting(LMC::RegisteringString());
  const std::string nickname = SelectCharacterUI::instance()->GetNickname();
  const bool sent = KorvaneGameManager::RegisterFacebookAccount(
      inputToken, nickname, Guarded([inputToken](KorvaneSafeZoneEntrance& e, bool isSuccessful, const OptionalText& error) {
        e.AfterRegistration(isSuccessful, error, [&e, inputToken] { e.FacebookLogin(inputToken, false); });
      }));
  if (!sent && !KorvaneGameManager::IsConnected()) ConnectionNotEstablished(true);
}

void KorvaneSafeZoneEntrance::RegisterViaUI() {
  Register(InputText(regLoginIDText), InputText(regUsernameText), InputText(regPasswordText), InputText(regEmailText));
}

// Registration by form. It takes its name from the form's username field instead of the character
// screen, so ValidateRegistration plays no part. Character and country are asked for after the
// first sign-in, in HandleLogin.
void KorvaneSafeZoneEntrance::Register(const std::string& loginID, const std::string& username,
                                       const std::string& password, const std::string& email) {
  if (serverMigrationEnabled) return RegistrationNotAvailable();
  ShowWaiting(LMC::RegisteringString());
  // Only truly empty fields are caught here; a field holding a single space goes on to the master.
  if (loginID.empty() || username.empty() || password.empty() || email.empty()) {
    CloseWaiting();
    ShowErrorDialog(LMC::InputFieldIsEmptyString());
    return;
  }
  const bool sent = KorvaneGameManager::RegisterNormalAccount(
      loginID, username, password, email,
      Guarded([loginID, username, password, email](KorvaneSafeZoneEntrance& e, bool isSuccessful,
                                                   const OptionalText& error) {
        e.CloseWaiting();
        if (!isSuccessful) return e.ShowErrorDialog(TextOf(error));
        KorvaneSafeZoneLoginSetting::SetUserEmail(username, email);
        // Sign-in waits until the player answers the notice, and starts whichever way it is
        // answered, as the bool is ignored. The inner callback is wrapped anew by Guarded because
        // it runs after this one has returned.
        e.ShowNoticeDialog(LMC::RegisterSuccessfullyString(),
                           e.Guarded([loginID, password](KorvaneSafeZoneEntrance& entrance, bool) {
                             entrance.NormalLogin(loginID, password);
                           }));
      }));
  // False keeps the registration form open under the error, so the typed values stay in view for
  // another try.
  if (!sent && !KorvaneGameManager::IsConnected()) ConnectionNotEstablished(false);
}

// Serves both orders of play: called at once by HandleLogin when the character was already made,
// or by the screen's confirm callback. Type and country are captured by value, so the local player
// data receives exactly what was submitted even if the selection changes meanwhile.
void KorvaneSafeZoneEntrance::OnSubmitCharacterInfo() {
  auto* screen = SelectCharacterUI::instance();
  if (!screen) return;
  const CharacterType characterType = screen->GetSelectedCharacter();
  const Country country = screen->GetSelectedCountry();
  ShowWaiting(LMC::SubmittingString());
  PlayerDataOperations::SetCharacterInfo(
      static_cast<std::int32_t>(characterType), static_cast<std::int32_t>(country),
      Guarded([characterType, country](KorvaneSafeZoneEntrance& e, bool isSuccessful, const OptionalText& error) {
        e.CloseWaiting();
        if (isSuccessful) {
          // The local copy is written by hand once the master has accepted. HandleLogin tests
          // these same two values to decide whether a player still has to make a character.
          PlayerDataManager::SetCharacterType(characterType);
          PlayerDataManager::SetCountry(country);
          e.EnterGame(true);
          return;
        }
        // A refused submission ends the session: with the account still logged in, the login
        // methods would return at their IsLoggedIn test and the player could not sign in again.
        if (auto* characterScreen = SelectCharacterUI::instance()) characterScreen->Hide();
        KorvaneGameManager::Logout();
        e.ShowErrorDialog(TextOf(error));
      }));
}

void KorvaneSafeZoneEntrance::OpenRegistrationPanel() {
  // Stays silent under migration, while Register answers the same condition with a dialog.
  if (serverMigrationEnabled) return;
  ShowOnlyAccountPanel(*this, registrationPanel);
}

void KorvaneSafeZoneEntrance::OpenVeritfyEmailPanel() { ShowOnlyAccountPanel(*this, veritfyEmailPanel); }

void KorvaneSafeZoneEntrance::OpenChanagePasswordPanel() { ShowOnlyAccountPanel(*this, chanagePasswordPanel); }

// ---------------------------------------------------------------- entering the game

void KorvaneSafeZoneEntrance::EnterGame(bool isFirstTime) {
  // Two requests can ask for the migration state: Connected does so before sign-in to decide on
  // registration, this one after sign-in to decide on entry. Without server data, or with the flag
  // off, the player goes straight in.
  const auto& server = KorvaneGameManager::state().connectedMasterServerInfo;
  if (!server || !server->checkForServerMigration) {
    DoEnterGame(isFirstTime);
    return;
  }
  // Entry is passed as the failAction, which here means "no migration is running", not an error.
  // On an error or a running migration DoEnterGame is not called.
  CheckForServerMigration(Guarded([isFirstTime](KorvaneSafeZoneEntrance& e) { e.DoEnterGame(isFirstTime); }));
}

// The login is tested again because a migration answer may arrive after the session has ended;
// then no scene is loaded and the entrance stays.
void KorvaneSafeZoneEntrance::DoEnterGame(bool isFirstTime) {
  if (isFirstTime) {
    PlayIntroduction();
    return;
  }
  if (KorvaneGameManager::IsLoggedIn()) engine::SceneManager::LoadScene(safeZoneConnectingScene);
}

void KorvaneSafeZoneEntrance::PlayIntroduction() {
  if (KorvaneGameManager::IsLoggedIn()) engine::SceneManager::LoadScene(introductiongScene);
}

void KorvaneSafeZoneEntrance::EnterTutorial() {
  if (KorvaneGameManager::IsLoggedIn()) SceneLoadingManager::LoadScene(tutorialScene);
}

// An answer leads one of three ways: an error shows a dialog and disconnects once it is answered,
// a disabled migration runs failAction, and an enabled one stores regions and compensation and
// goes on to the account check. The order matters, as the error is tested before enabled is
// believed.
void KorvaneSafeZoneEntrance::CheckForServerMigration(std::function<void()> failAction) {
  AccountTransferOperation::GetAccountTransferInfo(
      Guarded([failAction](KorvaneSafeZoneEntrance& e, bool enabled, const OptionalText& source,
                           const OptionalText& target, std::int32_t compensation, const OptionalText& error) {
        e.CloseWaiting();
        if (error) {
          e.ShowErrorDialog(TextOf(error), [](bool) { KorvaneGameManager::Disconnect(); });
          return;
        }
        if (!enabled) {
          if (failAction) failAction();
          return;
        }
        // Stored on the entrance before the next request goes out, so the values are in place when
        // the migration panel opens at the end of the chain.
        e.sourceRegion = source;
        e.targetRegion = target;
        e.diamondCompensation = compensation;
        e.CheckIfAccountTransferred();
      }));
}

// Sorts the account into not yet transferred (start the transfer), transferred with a full record
// (show it), and transferred with gaps (error, then disconnect). A record with both regions and a
// name but transferDate 0 falls into the last group.
void KorvaneSafeZoneEntrance::CheckIfAccountTransferred() {
  ShowWaiting("Checking For Server Migration");
  AccountTransferOperation::CheckIfAccountTransferred(
      Guarded([](KorvaneSafeZoneEntrance& e, bool transferred, const AccountTransferredInfo& info,
                 const OptionalText& error) {
        e.CloseWaiting();
        if (error) {
          e.ShowErrorDialog(TextOf(error), [](bool) { KorvaneGameManager::Disconnect(); });
        } else if (!transferred) {
          e.InitiateAccountTransfer();
        } else if (!RecordIsComplete(info)) {
          e.ShowErrorDialog(kIncompleteTransferRecord, [](bool) { KorvaneGameManager::Disconnect(); });
        } else {
          e.ShowAccountTransferRecord(info);
        }
      }));
}

void KorvaneSafeZoneEntrance::InitiateAccountTransfer() {
  engine::Debug::Log("InitiateAccountTransfer");
  ShowWaiting("Checking For Server Migration");
  AccountTransferOperation::InitiateAccountTransfer(
      Guarded([](KorvaneSafeZoneEntrance& e, bool, bool, const OptionalText& error) {
        e.CloseWaiting();
        if (!error) {
          e.OpenMigrateServerPanel();
          return;
        }
        e.ShowErrorDialog(TextOf(error), [](bool) { KorvaneGameManager::Disconnect(); });
      }));
}

void KorvaneSafeZoneEntrance::ShowAccountTransferRecord(const AccountTransferredInfo& info) {
  // Answering the record logs the account out but keeps the connection, whereas the error dialogs
  // of this chain disconnect.
  ServerDialog::Show(ServerDialogType::Info, info, [](bool) { KorvaneGameManager::Logout(); });
}

void KorvaneSafeZoneEntrance::OpenMigrateServerPanel() {
  // Closing comes first because CloseAllPanels hides the migration panel too.
  CloseAllPanels(true);
  if (auto* panel = migrateServerPanel.Get()) panel->SetActive(true);
}

// ---------------------------------------------------------------- transfer record dialog

namespace {
// Filled by Awake with one entry for each dialog type. A second dialog of the same type replaces
// the first, so lookups give the one that woke last.
engine::WorldLocal<std::map<ServerDialogType, engine::Ref<ServerDialog>>> serverDialogs;
engine::WorldLocal<engine::Ref<ServerDialog>> lastServerDialog;
}  // namespace

std::map<ServerDialogType, engine::Ref<ServerDialog>>& ServerDialog::dialogs() { return serverDialogs.Get(); }
ServerDialog* ServerDialog::instance() { return lastServerDialog.Get().Get(); }

// Null covers both a type that never registered and one whose dialog no longer exists, so callers
// need one test only.
ServerDialog* ServerDialog::GetDialog(ServerDialogType type) {
  auto& all = dialogs();
  const auto found = all.find(type);
  return found == all.end() ? nullptr : found->second.Get();
}

void ServerDialog::Awake() {
  lastServerDialog.Get() = engine::Ref<ServerDialog>(this);
  if (auto* b = confirmButton.Get()) {
    // Clearing leaves Close as the sole handler of the button. The cast to Dialog* has to match
    // the one in OnDestroy, since Remove is given the same object and method pair.
    b->onClick.Clear();
    b->onClick.Add(static_cast<Dialog*>(this), &Dialog::Close);
  }
  // The type is read once here; changing it later would leave the dialog filed under its old key.
  dialogs()[type] = engine::Ref<ServerDialog>(this);
}

void ServerDialog::OnDestroy() {
  if (auto* b = confirmButton.Get()) b->onClick.Remove(static_cast<Dialog*>(this), &Dialog::Close);
  Dialog::OnDestroy();
  dialogs().clear();
  // Tested first so that an older dialog going away does not wipe out a newer one that has since
  // taken the place.
  if (lastServerDialog.Get().Get() == this) lastServerDialog.Get() = nullptr;
}

// Gives day, English month name and year: tm_mday 5, tm_mon 0 and tm_year 124 become
// "05-January-2024". The month names are not translated. An empty string comes back if the time
// cannot be broken down.
std::string ServerDialog::FormatTransferDate(std::int64_t utcTicks) {
  static constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                            "July",    "August",   "September", "October", "November", "December"};
  const LocalTime local = ToLocalTime(TimeOfTicks(utcTicks));
  const std::time_t seconds = std::chrono::system_clock::to_time_t(local);
  // The zone offset is already in the value after ToLocalTime, so it is split with gmtime_r;
  // localtime_r would add the offset a second time.
  std::tm parts{};
  if (!gmtime_r(&seconds, &parts)) return {};
  // Two digits and the terminating zero; tm_mday runs from 1 to 31, so it fits.
  char day[3];
  std::snprintf(day, sizeof day, "%02d", parts.tm_mday);
  return std::string(day) + "-" + kMonths[parts.tm_mon] + "-" + std::to_string(parts.tm_year + 1900);
}

// Does nothing when no dialog of this type is registered, and onConfirm is then never called.
void ServerDialog::Show(ServerDialogType type, const AccountTransferredInfo& accountInfo,
                        std::function<void(bool)> onConfirm) {
  ServerDialog* dialog = GetDialog(type);
  if (!dialog) return;
  // The qualified name is needed because this static Show hides the base class's. The message is
  // empty, as the content goes into the separate labels below.
  dialog->Dialog::Show("", std::move(onConfirm));
  if (auto* t = dialog->oldServerText.Get()) t->text = TranslatedOutsideTerm(accountInfo.sourceRegion.value_or(""));
  if (auto* t = dialog->newServerText.Get()) t->text = TranslatedOutsideTerm(accountInfo.targetRegion.value_or(""));
  if (auto* t = dialog->transferDateText.Get())
    t->text = LMC::GetTermTranslation("COMPLETE DATE") + ": " + FormatTransferDate(accountInfo.transferDate);
  // The old name comes from the running session, the new one from the record. Both pass through
  // EscapeRichText, so markup characters in a player's name do not act on the label.
  if (auto* t = dialog->oldPlayerName.Get()) t->text = EscapeRichText(KorvaneGameManager::state().username.value_or(""));
  if (auto* t = dialog->playerName.Get()) t->text = EscapeRichText(accountInfo.newUsername.value_or(""));
  if (auto* icon = dialog->playerCharIcon.Get()) {
    // Cleared before the search, so a character type without an entry shows no picture instead of
    // the previous one. The inner "type" is the character's and hides the dialog type of the
    // parameter.
    icon->sprite.clear();
    const CharacterType type = PlayerDataManager::GetCharacterType();
    for (const auto& entry : dialog->charIcons) {
      if (entry.type == type) {
        icon->sprite = entry.sprite;
        break;
      }
    }
  }
}

}  // namespace Korvane::UI

// ---------------------------------------------------------------- introduction scene

namespace KorvaneUI {

// Two ways lead out of the introduction, the skip button and the coroutine that watches the
// animation; both end in EnterGame.
void Introduction::Awake() {
  if (auto* b = skipButton.Get()) b->onClick.Add(this, &Introduction::EnterGame);
  StartCoroutine(WaitForTheEnd());
}

void Introduction::OnDestroy() {
  if (auto* b = skipButton.Get()) b->onClick.Remove(this, &Introduction::EnterGame);
}

// Looks at layer 0 once a frame: 0.5 means half played and waits on, 1.0 or more means one full
// pass is done. Without an animator it keeps polling, and the skip button is the way out.
engine::Routine Introduction::WaitForTheEnd() {
  for (;;) {
    auto* a = animator.Get();
    if (a && a->GetCurrentStateSnapshot(0).normalizedTime >= 1.0f) {
      EnterGame();
      co_return;
    }
    co_await engine::NextFrame{};
  }
}

void Introduction::EnterGame() {
  // The animation's end and the skip button may both come in one frame: one scene load.
  if (entered_) return;
  // Set before the load, so a second call made while the scene is loading already finds it.
  entered_ = true;
  // The session may have ended while the animation ran; a player who is no longer logged in goes
  // back to the main menu.
  engine::SceneManager::LoadScene(Korvane::KorvaneGameManager::IsLoggedIn() ? safeZoneConnectingScene : mainMenuScene);
}

}  // namespace KorvaneUI

KORVANE_DEFINE_TYPE(Korvane::UI::ServerDialog)
KORVANE_DEFINE_TYPE(KorvaneUI::Introduction)

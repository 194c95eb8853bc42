/*
 * Gives a guest account a lasting sign-in, and changes a forgotten password with a mailed code.
 * LinkAccountUI picks its tab in UpdateUI by whether the player is still a guest. Google and Game
 * Center take two steps, the platform's sign-in and then the conversion in SignIn; Facebook and
 * the plain login form make a single call to the helper. Each success stores locally how the
 * player signs in and then calls Linked, whose notice leads back to UpdateUI to draw the linked
 * account. The password form stands apart: it checks its fields, sends them to the master and
 * empties them after a success.
 */
#include "ui/menus/account_linking.h"

#include <memory>

#include "client/session/account_linking_helper.h"
#include "client/session/authentication.h"
#include "client/session/korvane_game_manager.h"
#include "client/session/safe_zone_login_setting.h"
#include "content/localization/localization_message_center.h"
#include "engine/core/game_object.h"
#include "masterserver/modules/hrx_auth_client.h"
#include "masterserver/net/hrx.h"
#include "masterserver/net/refusal_text.h"
#include "ui/menus/entrance_text.h"
#include "ui/toolkit/dialogs.h"
#include "ui/toolkit/system_msg_terms.h"
#include "ui/toolkit/ui_sound.h"
#include "ui/toolkit/ui_helpers.h"

namespace Korvane::UI {

using LMC = ::LocalizationMessageCenter;

namespace {

// Shows or hides the button's whole object, not just its clickable state; a button that is not set
// is skipped.
void SetShown(const engine::Ref<engine::Button>& button, bool shown) {
  if (auto* b = button.Get()) b->gameObject()->SetActive(shown);
}

void SetText(const engine::Ref<engine::Text>& label, const std::string& text) {
  if (auto* t = label.Get()) t->text = text;
}

void ShowWaiting(const std::string& text) {
  if (auto* dialog = WaitingDialog::instance()) dialog->Show(text, {});
}

void CloseWaiting() {
  if (auto* dialog = WaitingDialog::instance()) dialog->Close();
}

void ShowError(const std::string& text) {
  if (auto* dialog = ErrorDialog::instance()) dialog->Show(text, {});
}

// The waiting dialog is closed before the error opens, so the two are not up together.
void ShowFailure(const std::string& text) {
  CloseWaiting();
  ShowError(text);
}

// A refusal's text: the master's code in the player's language, as plain text.
std::string RefusalText(const OptionalText& error) {
  // Translated first and escaped after, so markup characters in a code that has no translation are
  // shown as they are. Without a code the general unknown-error term is used.
  return EscapeRichText(SystemMsg::GetTranslateSystemTerm(error.value_or(Vessik::Networking::UnknownErrorText)));
}

}  // namespace

void LinkAccountUI::Start() {
  // Keeps a repeated Start from subscribing twice, which would send two sign-in requests for one
  // click.
  if (bound_) return;
  bound_ = true;
  if (auto* b = signInBackButton.Get()) b->onClick.Subscribe([this] { SwitchTab(LinkAccountTab::LinkToAccount); });
  if (auto* b = signinButton.Get()) b->onClick.Subscribe([this] { NormalSignIn(); });
  // All buttons of this list lead to the same login form; nothing is sent until signinButton is
  // clicked there.
  for (const auto& button : signWithAccount)
    if (auto* b = button.Get()) b->onClick.Subscribe([this] { SwitchTab(LinkAccountTab::SignIn); });
  if (auto* b = signWithGoogle.Get()) b->onClick.Subscribe([this] { SignInGoogle(); });
  if (auto* b = signWithApple.Get()) b->onClick.Subscribe([this] { SignInGameCenter(); });
  if (auto* b = signInFacebook.Get()) b->onClick.Subscribe([this] { SignInFacebook(); });
  if (auto* b = signWithHuawei.Get()) b->onClick.Subscribe([this] { SignHuawei(); });
}

void LinkAccountUI::OnEnable() { UpdateUI(); }

// Each tab is compared with the target, so exactly one of the four is shown and the others are
// hidden. The click sound is part of the switch, so it also plays when UpdateUI picks the tab.
void LinkAccountUI::SwitchTab(LinkAccountTab target) {
  UISoundEffectClipManager::PlaySFX(UISoundType::StandardButton);
  shownTab_ = target;
  SetShown(linkToAccountTab, target == LinkAccountTab::LinkToAccount);
  SetShown(nickNameTab, target == LinkAccountTab::NickNameInput);
  SetShown(signInTab, target == LinkAccountTab::SignIn);
  SetShown(accountLinkedTab, target == LinkAccountTab::AccountLinked);
}

// Run at each showing and after each successful link. It relies on the session state and the saved
// login settings, so both must be up to date before it is called.
void LinkAccountUI::UpdateUI() {
  if (KorvaneGameManager::isGuest()) {
    SwitchTab(LinkAccountTab::LinkToAccount);
    // Which sign-in buttons a guest sees is set again on each run, since the objects keep their
    // last state.
    SetShown(signWithGoogle, !KorvaneGameManager::IsAUPlatform());
    SetShown(signWithHuawei, false);
    SetShown(signWithApple, false);
    SetShown(signInFacebook, true);
    // The guest token opens the account to whoever holds it: it stays off the screen.
    SetText(guestCode, "");
    return;
  }
  SwitchTab(LinkAccountTab::AccountLinked);
  const auto& state = KorvaneGameManager::state();
  const std::string username = state.username.value_or("");
  const std::string loginId = state.loginId.value_or("");
  std::string prefix, name, email;
  // The first saved sign-in kind that matches wins, and with none of them the account is shown as
  // a plain login. The prefix ends in a space because it is joined directly to the translated
  // word, as in "Google Play Username".
  if (KorvaneSafeZoneLoginSetting::IsLoggedInToGoogle()) {
    // The Google user can be absent although the saved setting names Google. The login id and the
    // e-mail stored for this username then fill in.
    const auto& user = Authentication::google().googleUser;
    prefix = "Google Play ";
    name = user ? user->displayName : loginId;
    email = user ? user->email : KorvaneSafeZoneLoginSetting::GetUserEmail(username);
  } else if (KorvaneSafeZoneLoginSetting::IsLoggedInToHuawei()) {
    prefix = "Huawei ";
    name = loginId;
  } else if (KorvaneSafeZoneLoginSetting::IsLoggedInToGameCenter()) {
    prefix = "Game Center ";
    // Three sources in order: the display name saved when linking, the player name Game Center
    // gives now, and last the login id.
    name = KorvaneSafeZoneLoginSetting::GetDisplayname(username);
    if (name.empty()) name = Authentication::gameCenter().playerName();
    if (name.empty()) name = loginId;
  } else if (KorvaneSafeZoneLoginSetting::IsLoggedInToFacebook()) {
    prefix = "Facebook ";
    name = Authentication::facebook().username.value_or("");
    email = Authentication::facebook().email.value_or("");
  } else {
    name = loginId;
    email = KorvaneSafeZoneLoginSetting::GetUserEmail(username);
  }
  SetText(linkedUsernameTitle, prefix + LMC::GetTermTranslation("Username"));
  SetText(linkedUsername, " : " + EscapeRichText(name));
  SetText(linkedEmail, " : " + EscapeRichText(email));
  // The e-mail row is hidden when no address is known, as with Huawei and Game Center, whose
  // branches leave it empty.
  SetShown(linkedEmailParent, !email.empty());
}

// The screen is redrawn only after the notice is answered, and only if it still exists by then.
void LinkAccountUI::Linked() {
  if (auto* dialog = NoticeDialog::instance())
    dialog->Show(LMC::RegisterSuccessfullyString(), [self = engine::Ref<LinkAccountUI>(this)](bool) {
      if (auto* screen = self.Get()) screen->UpdateUI();
    });
}

void LinkAccountUI::NormalSignIn() {
  UISoundEffectClipManager::PlaySFX(UISoundType::StandardButton);
  const auto read = [](const engine::Ref<engine::InputField>& field) { return field.Get() ? field.Get()->text : std::string(); };
  const std::string loginId = read(signInUsernameInput), password = read(signInPasswordInput),
                    email = read(signInEmailInput);
  // Read before the request, so the callback stores the e-mail under the name that was signed in
  // when the form was sent.
  const std::string username = KorvaneGameManager::state().username.value_or("");
  const bool sent = AccountLinkingHelper::ConvertToNormalAccount(
      loginId, password, email,
      [self = engine::Ref<LinkAccountUI>(this), username, loginId, password, email](bool ok, const OptionalText& error) {
        auto* screen = self.Get();
        // Errors are shown even if the screen is gone, because the dialog does not belong to it.
        if (!ok) return ShowError(RefusalText(error));
        // UpdateUI looks the address up by the same username, so it has to be stored before Linked
        // leads there.
        KorvaneSafeZoneLoginSetting::SetUserEmail(username, email);
        // Kept in the protected store, like every remembered password.
        KorvaneSafeZoneLoginSetting::RememberNormalLogin(loginId, password);
        if (screen) screen->Linked();
      });
  // A false return means the request did not go out. Without a connection the reason is "MSG_NCS";
  // with one no code is at hand, and the empty value gives the unknown-error text.
  if (!sent)
    ShowError(RefusalText(KorvaneGameManager::IsConnected() ? OptionalText{} : OptionalText{std::string("MSG_NCS")}));
}

void LinkAccountUI::SignInGoogle() {
  // Leaves before the sound and the waiting dialog where Google sign-in is not served, so there is
  // nothing to take down.
  if (!Authentication::ServesGoogle()) return;
  UISoundEffectClipManager::PlaySFX(UISoundType::StandardButton);
  ShowWaiting(LMC::SigningInToGoogleString());
  const bool started = Authentication::google().SignInGoogle(
      1, [self = engine::Ref<LinkAccountUI>(this)](bool successful, const engine::GoogleSignInUser* user) {
        auto* screen = self.Get();
        // A success without a user counts as a failure too, since there would be no account to
        // link.
        if (!successful || !user) {
          KorvaneSafeZoneLoginSetting::ClearAccountData();
          return ShowFailure(LMC::FailedToSignInToGoogle());
        }
        // The platform's sign-in alone links nothing; SignIn now asks for the conversion. The
        // waiting dialog stays up across both steps and is closed when the second one answers.
        if (screen) screen->SignIn(AccountType::Google);
      });
  // If the sign-in did not start, the dialog opened just above is taken down here.
  if (!started) CloseWaiting();
}

void LinkAccountUI::SignInGameCenter() {
  UISoundEffectClipManager::PlaySFX(UISoundType::StandardButton);
  ShowWaiting(LMC::SigningInToAppleString());
  const bool started = Authentication::gameCenter().SignInGameCenter(
      [self = engine::Ref<LinkAccountUI>(this)](bool successful, const engine::GameServicePlayer* player,
                                                const engine::GameServiceSignature*) {
        auto* screen = self.Get();
        // Same rule as for Google: both the success flag and a player are needed. The signature
        // passed along is not used in this step.
        if (!successful || !player) {
          KorvaneSafeZoneLoginSetting::ClearAccountData();
          return ShowFailure(LMC::FailedToSignInToApple());
        }
        if (screen) screen->SignIn(AccountType::GameCenter);
      });
  if (!started) CloseWaiting();
}

// The helper signs in to Facebook, converts and forgets the guest token in one go; its "VF"
// is the sign-in's own failure.
void LinkAccountUI::SignInFacebook() {
  UISoundEffectClipManager::PlaySFX(UISoundType::StandardButton);
  ShowWaiting(LMC::SigningInToFacebookString());
  const bool started = AccountLinkingHelper::ConvertToFacebookAccount(
      [](const engine::FacebookLoginResult&, std::shared_ptr<ConfirmationCheck> check) { check->Confirm(true); },
      [self = engine::Ref<LinkAccountUI>(this)](bool ok, const OptionalText& error) {
        // Closed first for every outcome, so each branch below can open its own dialog.
        CloseWaiting();
        // Only "VF" clears the saved account data and gets the Facebook text. Other refusals come
        // after the sign-in and are shown as translated codes, with the saved data left alone.
        if (!ok && error == OptionalText{std::string("VF")}) {
          KorvaneSafeZoneLoginSetting::ClearAccountData();
          return ShowError(LMC::FailedToSignInToFacebook());
        }
        if (!ok) return ShowError(RefusalText(error));
        KorvaneSafeZoneLoginSetting::RememberFacebookLogin();
        if (auto* screen = self.Get()) screen->Linked();
      });
  if (!started) CloseWaiting();
}

// Second step for Google and Game Center. The helper's confirmation is answered with true at once,
// so the player is not asked again after choosing the button.
void LinkAccountUI::SignIn(AccountType accountType) {
  const auto done = [self = engine::Ref<LinkAccountUI>(this), accountType](bool ok, const OptionalText& error) {
    CloseWaiting();
    if (!ok) return ShowError(RefusalText(error));
    // The sign-in kind is saved only after the conversion succeeded; UpdateUI picks its branch
    // from it, so this must come before Linked.
    if (accountType == AccountType::Google) KorvaneSafeZoneLoginSetting::RememberGoogleLogin();
    if (accountType == AccountType::GameCenter) {
      KorvaneSafeZoneLoginSetting::RememberGameCenterLogin();
      // The name is saved under the username because UpdateUI looks there first when it shows a
      // Game Center account.
      KorvaneSafeZoneLoginSetting::SetDisplayname(KorvaneGameManager::state().username.value_or(""),
                                                  Authentication::gameCenter().playerName());
    }
    if (auto* screen = self.Get()) screen->Linked();
  };
  // Stays false for any other account type, so the waiting dialog is closed below instead of
  // waiting for an answer to a request that was never made.
  bool started = false;
  if (accountType == AccountType::Google) {
    started = AccountLinkingHelper::ConvertToGoogleAccount(
        [](const engine::GoogleSignInUser&, std::shared_ptr<ConfirmationCheck> check) { check->Confirm(true); }, done);
  } else if (accountType == AccountType::GameCenter) {
    started = AccountLinkingHelper::ConvertToGameCenterAccount(
        [](const engine::GameServicePlayer&, std::shared_ptr<ConfirmationCheck> check) { check->Confirm(true); }, done);
  }
  if (!started) CloseWaiting();
}

}  // namespace Korvane::UI

namespace Korvane {

namespace {

// Accepts a null dialog, so callers can pass instance() directly; the text and the confirm handler
// are then dropped.
void ShowDialog(UI::Dialog* dialog, const std::string& text, std::function<void(bool)> onConfirm = {}) {
  if (dialog) dialog->Show(text, std::move(onConfirm));
}

}  // namespace

void KorvaneSafeZoneChanagePassword::Start() {
  if (bound_) return;
  bound_ = true;
  if (auto* b = confirmBtn.Get()) b->onClick.Subscribe([this] { ChanagePasswordProcess(); });
}

// Also switches off the panel's own object, so showing it again takes an explicit activation of
// that object.
void KorvaneSafeZoneChanagePassword::OnDisable() { gameObject()->SetActive(false); }

// Checks run from cheap to specific and stop at the first failure, so one dialog opens per click.
// Empty fields come first; otherwise two empty passwords would match and pass.
bool KorvaneSafeZoneChanagePassword::VerifyChanagePassword() {
  const auto read = [](const engine::Ref<engine::InputField>& field) { return field.Get() ? field.Get()->text : std::string(); };
  const std::string code = read(verifyCodeInput), password = read(passwordInput), retyped = read(retypePasswordInput);
  if (code.empty() || password.empty() || retyped.empty()) {
    ShowDialog(UI::ErrorDialog::instance(), ::LocalizationMessageCenter::InputFieldIsEmptyString());
    return false;
  }
  if (password != retyped) {
    ShowDialog(UI::ErrorDialog::instance(), SystemMsg::GetTranslateSystemTerm("Inconsistent passwords."));
    return false;
  }
  return true;
}

void KorvaneSafeZoneChanagePassword::ChanagePasswordProcess() {
  if (!VerifyChanagePassword()) return;
  // The auth module is fetched only while connected; the null pointer otherwise ends in the
  // "MSG_NCS" error before any waiting dialog is opened.
  auto* auth = KorvaneGameManager::IsConnected()
                   ? Vessik::MasterServer::Hrx::Client().Get<Vessik::MasterServer::HrxAuthClient>().get()
                   : nullptr;
  if (!auth) return ShowDialog(UI::ErrorDialog::instance(), SystemMsg::GetTranslateSystemTerm("MSG_NCS"));
  ShowDialog(UI::WaitingDialog::instance(), "Processing");
  const auto read = [](const engine::Ref<engine::InputField>& field) { return field.Get() ? field.Get()->text : std::string(); };
  auth->ChangePassword({read(emailInput), read(verifyCodeInput), read(passwordInput)},
                       [self = engine::Ref<KorvaneSafeZoneChanagePassword>(this)](bool ok, const OptionalText& error) {
                         // Closed before the result is looked at, so it goes away after a refusal
                         // as well as after a success.
                         if (auto* waiting = UI::WaitingDialog::instance()) waiting->Close();
                         if (!ok) {
                           return ShowDialog(UI::ErrorDialog::instance(),
                                             UI::EscapeRichText(SystemMsg::GetTranslateSystemTerm(
                                                 error.value_or(Vessik::Networking::UnknownErrorText))));
                         }
                         ShowDialog(UI::NoticeDialog::instance(), SystemMsg::GetTranslateSystemTerm("Success"),
                                    [self](bool) {
                                      auto* form = self.Get();
                                      if (!form) return;
                                      // The fields are emptied once the success notice is
                                      // answered. A refusal never gets here, so the player can
                                      // correct the code and send again without retyping
                                      // everything.
                                      for (auto* field : {&form->emailInput, &form->verifyCodeInput,
                                                          &form->passwordInput, &form->retypePasswordInput})
                                        if (auto* f = field->Get()) f->text.clear();
                                    });
                       });
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::UI::LinkAccountUI)
KORVANE_DEFINE_TYPE(Korvane::KorvaneSafeZoneChanagePassword)

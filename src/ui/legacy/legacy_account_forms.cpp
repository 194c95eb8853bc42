/*
 * Connects three account forms to the session's password sign-in and registration. Each form reads
 * its texts and passes them to the shared SignIn template, whose answer either opens a legacy
 * panel or comes back to the form as error text. Registration adds a step in front: once the
 * account is made, it signs in with the same credentials. Answers can arrive after a form is gone,
 * so callbacks hold a Ref to it and check that before touching it.
 */
#include "ui/legacy/legacy_account_forms.h"

#include <utility>

#include "client/playerdata/player_data_manager.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "masterserver/net/system_terms.h"
#include "ui/legacy/panel_framework.h"
#include "ui/menus/entrance_text.h"
#include "ui/toolkit/common_messages.h"

namespace {

using Korvane::KorvaneGameManager;

// An unassigned field or label reads as an empty string here and in Shown, so callers need no null
// checks.
std::string Typed(const engine::Ref<engine::InputField>& field) { return field.Get() ? field.Get()->text : std::string(); }
std::string Shown(const engine::Ref<engine::Text>& label) { return label.Get() ? label.Get()->text : std::string(); }

// The refusal's text, escaped; none given reads as the master's lost connection.
std::string ErrorOf(const Korvane::OptionalText& error) {
  if (error && !error->empty()) return Korvane::UI::TextOf(error);
  return Vessik::Networking::SystemTerms::Translate("MSG_NCS");
}

void FloatError(const engine::Ref<engine::Text>& label, const std::string& text) {
  auto* t = label.Get();
  if (!t) return;
  t->text = text;
  // The label may be inactive, since the input-field form hides it on enable. Its text is set even
  // when there is no message manager to animate it.
  t->gameObject()->SetActive(true);
  if (auto* messages = ::CommonMessageManager::instance()) messages->ShowVerticalMeassge(t, 0, 1, 3);
}

void OpenLegacy(bool main) {
  auto* panels = PanelManager::instance();
  // With no panel manager present, a successful sign-in opens nothing.
  if (!panels) return;
  if (main) {
    panels->OpenMainUIPanel();
  } else {
    panels->OpenCharacterSelectPanel();
  }
}

// Signs in with a password account; the form, while it is still there, hears the account or
// the refusal's text. Without a connection nothing is sent and the refusal says so at once.
template <class Form, class OnAccount, class OnRefusal>
void SignIn(Form* form, const std::string& loginID, const std::string& password, OnAccount onAccount,
            OnRefusal onRefusal) {
  const engine::Ref<Form> self(form);
  const auto answered = [self, onAccount, onRefusal](Vessik::Networking::ResponseStatus,
                                                     const Vessik::MasterServer::AccountInfoPacket* account,
                                                     const Korvane::OptionalText& error) {
    Form* current = self.Get();
    if (!current) return;
    // The account's presence decides the outcome; the response status is not looked at.
    if (account) {
      onAccount(*current);
    } else {
      onRefusal(*current, ErrorOf(error));
    }
  };
  // The local answer needs both a false return and no connection. It runs the same callback before
  // SignIn returns, with no account and no error, so ErrorOf supplies the MSG_NCS text.
  if (!KorvaneGameManager::NormalLogin(loginID, password, answered) && !KorvaneGameManager::IsConnected())
    answered(Vessik::Networking::ResponseStatus::Failed, nullptr, std::nullopt);
}

void StopLogging() {
  if (auto* m = ::CommonMessageManager::instance()) m->StopLoadingMessage();
}

}  // namespace

// ---- the login form over input fields ----

void KorvaneAccountLogin::OnEnable() {
  // Both references must be set for either object to be hidden; with one missing, only the error
  // is logged.
  if (errorText.Get() && loggingBox.Get()) {
    errorText.Get()->gameObject()->SetActive(false);
    loggingBox.Get()->SetActive(false);
  } else {
    engine::Debug::LogError("errorText or loggingBox not darg reference");
  }
  // Emptied at every enable, so a password typed earlier is not still there when the form is shown
  // again.
  if (auto* f = usernameInput.Get()) f->text.clear();
  if (auto* f = passwordInput.Get()) f->text.clear();
}

void KorvaneAccountLogin::Login() { Login(Typed(usernameInput), Typed(passwordInput)); }

void KorvaneAccountLogin::Login(const std::string& username, const std::string& password) {
  auto* messages = ::CommonMessageManager::instance();
  // The loading message must go up before SignIn. Without a connection the refusal arrives inside
  // that call, and showing the message afterwards would leave it up with nothing to stop it.
  if (messages && loggingBox.Get()) messages->ShowLoadingMessage(loggingBox.Get(), Shown(loggingText), 20);
  SignIn(
      this, username, password,
      [](KorvaneAccountLogin&) {
        StopLogging();
        // The character type is read only after the account has arrived; None leads to the
        // character selection.
        OpenLegacy(Korvane::PlayerDataManager::GetCharacterType() != Korvane::CharacterType::None);
      },
      [](KorvaneAccountLogin& form, const std::string& text) {
        StopLogging();
        FloatError(form.errorText, text);
      });
}

namespace Korvane {

// ---- the plain login form ----

void KorvaneAccountLogin::OnEnable() {
  // Removes the refusal left from an earlier attempt, which this form writes straight into the
  // label without animation.
  if (auto* t = errorText.Get()) t->text.clear();
}

void KorvaneAccountLogin::Login() { Login(Shown(usernameText), Shown(passwordText)); }

void KorvaneAccountLogin::Login(const std::string& username, const std::string& password) {
  SignIn(
      this, username, password, [](KorvaneAccountLogin&) { OpenLegacy(true); },
      [](KorvaneAccountLogin& form, const std::string& text) {
        if (auto* t = form.errorText.Get()) t->text = text;
      });
}

// ---- the registration form ----

void KorvaneAccountRegistration::OnEnable() {
  for (auto* label : {usernameText.Get(), passwordText.Get(), emailText.Get()})
    if (label) label->text.clear();
}

void KorvaneAccountRegistration::ShowError(const std::string& text) { FloatError(errorText, text); }

void KorvaneAccountRegistration::Register() {
  Register(Shown(loginIDText), Shown(usernameText), Shown(passwordText), Shown(emailText));
}

void KorvaneAccountRegistration::Register(const std::string& loginID, const std::string& username,
                                          const std::string& password, const std::string& email) {
  // The login identifier is what the account signs in with: an empty one is refused too.
  if (loginID.empty() || username.empty() || password.empty() || email.empty()) return ShowError(kFieldsMissing);
  const engine::Ref<KorvaneAccountRegistration> self(this);
  // The identifier and password are captured by value, because the answer may come after this
  // call's arguments are gone.
  const auto registered = [self, loginID, password](bool isSuccessful, const OptionalText& error) {
    KorvaneAccountRegistration* form = self.Get();
    if (!form) return;
    // A refused registration ends here, so no sign-in is tried for an account that was not made.
    if (!isSuccessful) return form->ShowError(ErrorOf(error));
    form->Login(loginID, password);
  };
  // Same rule as in SignIn: only a false return without a connection is answered locally, as a
  // failure with no error text.
  if (!KorvaneGameManager::RegisterNormalAccount(loginID, username, password, email, registered) &&
      !KorvaneGameManager::IsConnected())
    registered(false, std::nullopt);
}

void KorvaneAccountRegistration::Login(const std::string& loginID, const std::string& password) {
  // A refusal at this stage appears in the same error label as a failed registration, although the
  // account already exists by then.
  SignIn(
      this, loginID, password, [](KorvaneAccountRegistration&) { OpenLegacy(false); },
      [](KorvaneAccountRegistration& form, const std::string& text) { form.ShowError(text); });
}

}  // namespace Korvane

// Outside the namespace the bare name means the global input-field form; the plain form shares its
// short name and needs the qualifier.
KORVANE_DEFINE_TYPE(KorvaneAccountLogin)
KORVANE_DEFINE_TYPE(Korvane::KorvaneAccountLogin)
KORVANE_DEFINE_TYPE(Korvane::KorvaneAccountRegistration)

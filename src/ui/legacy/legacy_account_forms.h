#pragma once
// The earlier panel system's account forms (data/legacy/LegacyAccountForms.prefab), over the
// client session's password sign-in and registration; their answers open the legacy
// PanelManager's main or character-selection panel, or write the error into the form.
//
// - ::KorvaneAccountLogin: input fields, a logging box shown while signing in; with an account
//   the main panel when a character type is chosen, else the character selection.
// - Korvane::KorvaneAccountLogin: the plain form over two text labels; the main panel.
// - Korvane::KorvaneAccountRegistration: login identifier, user name, password and e-mail;
//   every field is required (the login identifier too, which is what it signs in with after a
//   successful registration), then the character selection.
// Texts from the master are escaped of markup before they are shown. Main thread only.

#include <string>

#include "client/session/korvane_game_manager.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"

class KorvaneAccountLogin : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(KorvaneAccountLogin, engine::Behaviour, "KorvaneAccountLogin")

 public:
  engine::Ref<engine::InputField> usernameInput, passwordInput;
  engine::Ref<engine::Text> errorText;
  engine::Ref<engine::GameObject> loggingBox;
  engine::Ref<engine::Text> loggingText;

  void Login();
  void Login(const std::string& username, const std::string& password);

  static void DeclareFields(engine::Fields<KorvaneAccountLogin>& f) {
    f.Field("usernameInput", &KorvaneAccountLogin::usernameInput)
        .Field("passwordInput", &KorvaneAccountLogin::passwordInput)
        .Field("errorText", &KorvaneAccountLogin::errorText)
        .Field("loggingBox", &KorvaneAccountLogin::loggingBox)
        .Field("loggingText", &KorvaneAccountLogin::loggingText);
  }

 protected:
  void OnEnable() override;
};

namespace Korvane {

class KorvaneAccountLogin : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(KorvaneAccountLogin, engine::Behaviour, "Korvane.KorvaneAccountLogin")

 public:
  engine::Ref<engine::Text> usernameText, passwordText, errorText;

  void Login();
  void Login(const std::string& username, const std::string& password);

  static void DeclareFields(engine::Fields<KorvaneAccountLogin>& f) {
    f.Field("usernameText", &KorvaneAccountLogin::usernameText)
        .Field("passwordText", &KorvaneAccountLogin::passwordText)
        .Field("errorText", &KorvaneAccountLogin::errorText);
  }

 protected:
  void OnEnable() override;
};

class KorvaneAccountRegistration : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(KorvaneAccountRegistration, engine::Behaviour, "Korvane.KorvaneAccountRegistration")

 public:
  static constexpr const char* kFieldsMissing = "Please input all required fields";

  engine::Ref<engine::Text> loginIDText, usernameText, passwordText, emailText, errorText;

  void Register();
  void Register(const std::string& loginID, const std::string& username, const std::string& password,
                const std::string& email);
  void Login(const std::string& loginID, const std::string& password);

  static void DeclareFields(engine::Fields<KorvaneAccountRegistration>& f) {
    f.Field("loginIDText", &KorvaneAccountRegistration::loginIDText)
        .Field("usernameText", &KorvaneAccountRegistration::usernameText)
        .Field("passwordText", &KorvaneAccountRegistration::passwordText)
        .Field("emailText", &KorvaneAccountRegistration::emailText)
        .Field("errorText", &KorvaneAccountRegistration::errorText);
  }

 protected:
  void OnEnable() override;

 private:
  void ShowError(const std::string& text);
};

}  // namespace Korvane

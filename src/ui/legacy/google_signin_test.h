#pragma once
// A development-only component that tries the Google sign-in kit when it starts. It exists
// only in builds with KORVANE_DEVELOPMENT_BUILD (off in release builds) and never logs the
// account's name, address or tokens. Main thread only.

#ifdef KORVANE_DEVELOPMENT_BUILD

#include <optional>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/services/platform_kits.h"

namespace KorvaneEditor {

class GoogleSigninTest : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(GoogleSigninTest, engine::Behaviour, "KorvaneEditor.GoogleSigninTest")

 public:
  std::string clientId;
  std::optional<engine::GoogleSignInConfiguration> configuration;
  std::optional<engine::GoogleSignInUser> googleUser;

  bool IsGoogleInit() const { return configuration.has_value(); }
  bool IsGoogleLogged() const { return googleUser.has_value(); }
  void SignIn() { Attempt(false); }
  void SignInSilently() { Attempt(true); }

  static void DeclareFields(engine::Fields<GoogleSigninTest>& f) { f.Field("clientId", &GoogleSigninTest::clientId); }

 protected:
  void Start() override;

 private:
  void Attempt(bool silently);
};

}  // namespace KorvaneEditor

#endif

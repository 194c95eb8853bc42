/*
 * Configures the Google sign-in kit on start and at once makes a normal, non-silent attempt. Both
 * kinds of attempt share one guarded path, which needs a stored configuration and no stored user,
 * and one callback that records the user or logs why there is none.
 */
#include "ui/legacy/google_signin_test.h"

#ifdef KORVANE_DEVELOPMENT_BUILD

#include "engine/core/debug.h"
#include "engine/core/ref.h"

namespace KorvaneEditor {

void GoogleSigninTest::Start() {
  engine::GoogleSignInConfiguration config;
  config.webClientId = clientId;
  config.requestIdToken = true;
  config.useGameSignIn = false;
  engine::GoogleSignIn::SetConfiguration(config);
  // Must be set before SignIn, because Attempt takes a stored configuration as proof of
  // initialisation.
  configuration = config;
  engine::Debug::Log("Google is initialized.");
  engine::Debug::Log("Manual Init.");
  SignIn();
}

void GoogleSigninTest::Attempt(bool silently) {
  if (!IsGoogleInit()) {
    engine::Debug::Log("Google is not init.");
    return;
  }
  if (IsGoogleLogged()) {
    engine::Debug::Log("Google is logged. Please logout and try again.");
    return;
  }
  engine::Debug::Log(silently ? "Login silently." : "Start login normal.");
  // The answer may outlive this component, so the callback holds a Ref and stops when it yields
  // null.
  engine::Ref<GoogleSigninTest> self(this);
  auto done = [self](const engine::GoogleSignInTask& task) {
    GoogleSigninTest* test = self.Get();
    if (!test) return;
    // A User result without a user is not a success; it falls through to the cancelled or faulted
    // branch.
    if (task.end == engine::GoogleSignInTask::End::User && task.user) {
      test->googleUser = task.user;
      engine::Debug::Log("Login successed. Welcome");
    } else if (task.end == engine::GoogleSignInTask::End::Cancelled || task.canceledStatus) {
      engine::Debug::Log("Login is canceled.");
    } else {
      engine::Debug::Log("Login is faulted. " + task.error);
    }
  };
  if (silently) engine::GoogleSignIn::SignInSilently(done);
  else engine::GoogleSignIn::SignIn(done);
}

KORVANE_DEFINE_TYPE(GoogleSigninTest)

}  // namespace KorvaneEditor

#endif

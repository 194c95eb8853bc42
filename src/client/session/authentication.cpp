#include "client/session/authentication.h"

#include <exception>

#include "client/session/korvane_game_manager.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/world_local.h"

namespace Korvane {
namespace {

struct AuthenticationWrappers {
  Authentication::Google google;
  Authentication::Facebook facebook;
  Authentication::GameCenter gameCenter;
};
engine::WorldLocal<AuthenticationWrappers> authenticationWrappers;

using engine::RuntimePlatform;

bool ServedHere(std::initializer_list<RuntimePlatform> served) {
  const RuntimePlatform here = engine::Application::platform();
  for (const RuntimePlatform platform : served)
    if (platform == here) return true;
  return false;
}

}  // namespace

Authentication::Google& Authentication::google() { return authenticationWrappers.Get().google; }
Authentication::Facebook& Authentication::facebook() { return authenticationWrappers.Get().facebook; }
Authentication::GameCenter& Authentication::gameCenter() { return authenticationWrappers.Get().gameCenter; }

bool Authentication::ServesGoogle() { return ServedHere({RuntimePlatform::Android, RuntimePlatform::IPhonePlayer}); }

// ---- Google ----

bool Authentication::Google::SignInGoogle(GoogleSignCallback callback) { return SignInGoogle(0, std::move(callback)); }

bool Authentication::Google::SignInGoogle(int retryableCount, GoogleSignCallback callback) {
  if (!ServesGoogle()) return false;
  googleUser.reset();
  InitializeGoogle();
  engine::GoogleSignIn::SignIn([retryableCount, callback = std::move(callback)](const engine::GoogleSignInTask& task) {
    google().HandleGoogleSignin(task, retryableCount, callback);
  });
  return true;
}

bool Authentication::Google::SignInGoogleSilently(GoogleSignCallback callback) {
  if (!ServesGoogle()) return false;
  InitializeGoogle();
  engine::GoogleSignIn::SignInSilently([callback = std::move(callback)](const engine::GoogleSignInTask& task) {
    google().HandleGoogleSigninSilently(task, callback);
  });
  return true;
}

void Authentication::Google::InitializeGoogle() {
  const KorvaneGameSettings* settings = KorvaneGameManager::gameSettings();
  InitializeGoogle(settings ? settings->googleWebClientId : std::string());
}

void Authentication::Google::InitializeGoogle(const std::string& webClientId) {
  if (!initializedGoogleConfig) {
    configuration = engine::GoogleSignInConfiguration{webClientId, true, false};
    initializedGoogleConfig = true;
  }
  try {
    // A configuration the kit has already is left alone.
    if (!engine::GoogleSignIn::HasConfiguration()) engine::GoogleSignIn::SetConfiguration(*configuration);
  } catch (const std::exception& error) {
    engine::Debug::LogError(std::string("Google sign-in configuration failed: ") + error.what());
  }
}

void Authentication::Google::HandleGoogleSignin(const engine::GoogleSignInTask& task, int retryableCount,
                                                GoogleSignCallback callback) {
  using End = engine::GoogleSignInTask::End;
  std::string failure;
  if (task.end == End::Faulted || task.end == End::Cancelled) {
    failure = "Signin Failed: " + task.error;
  } else if (task.user) {
    googleUser = task.user;
    callback(true, &*googleUser);
    return;
  } else {
    failure = "NoGoogleUserReturned: " + task.error;
  }
  engine::Debug::LogError(failure);
  // The player closed the kit's screen: asking again would only open it again.
  const bool cancelled = task.end == End::Faulted && task.canceledStatus;
  if (retryableCount < 1 || cancelled) {
    callback(false, nullptr);
    return;
  }
  SignInGoogle(retryableCount - 1, std::move(callback));
}

void Authentication::Google::HandleGoogleSigninSilently(const engine::GoogleSignInTask& task,
                                                        GoogleSignCallback callback) {
  if (task.end == engine::GoogleSignInTask::End::User && task.user) {
    googleUser = task.user;
    callback(true, &*googleUser);
    return;
  }
  callback(false, nullptr);
}

void Authentication::Google::SignOut() {
  if (!googleUser) return;
  googleUser.reset();
  engine::GoogleSignIn::SignOut();
}

// ---- Facebook ----

void Authentication::Facebook::Init() {
  if (engine::Facebook::IsInitialized()) {
    engine::Facebook::ActivateApp();
    return;
  }
  engine::Facebook::Init([] { facebook().InitCallback(); });
}

void Authentication::Facebook::InitCallback() {
  if (engine::Facebook::IsInitialized()) {
    engine::Facebook::ActivateApp();
  } else {
    engine::Debug::Log("Failed to Initialize the Facebook SDK");
  }
}

bool Authentication::Facebook::SignInFacebook(FacebookLoginCallback callback) {
  if (!ServedHere({RuntimePlatform::Android, RuntimePlatform::LinuxEditor})) return false;
  engine::Facebook::LogInWithReadPermissions(
      {"public_profile", "email"}, [callback = std::move(callback)](const engine::FacebookLoginResult& result) {
        const bool succeeded = !result.cancelled && result.error.empty() && engine::Facebook::IsLoggedIn();
        if (succeeded) {
          // Answered later; the callback does not wait for the profile.
          engine::Facebook::Api(kProfileQuery, "GET",
                                [](const engine::FacebookGraphResult& profile) { facebook().GetFacebookInfo(profile); });
        }
        callback(succeeded, result);
      });
  return true;
}

void Authentication::Facebook::Logout() {
  engine::Debug::Log("Facebook logged out!");
  engine::Facebook::LogOut();
}

void Authentication::Facebook::GetFacebookInfo(const engine::FacebookGraphResult& result) {
  if (!result.error.empty()) {
    engine::Debug::Log(result.error);
    return;
  }
  const auto take = [&result](const char* key, std::optional<std::string>& field) {
    if (const auto found = result.values.find(key); found != result.values.end()) field = found->second;
  };
  take("id", userId);
  take("name", username);
  take("email", email);
}

// ---- the game service ----

bool Authentication::GameCenter::SignInGameCenter(GameCenterSignCallback callback) {
  if (!ServedHere({RuntimePlatform::IPhonePlayer})) return false;
  engine::GameService::Authenticate([callback = std::move(callback)](bool authenticated) {
    const auto player = engine::GameService::LocalPlayer();
    if (!authenticated || !player) {
      callback(false, nullptr, nullptr);
      return;
    }
    engine::GameService::FetchIdentityVerificationSignature(
        [callback, player](const std::optional<engine::GameServiceSignature>& signature) {
          // A failed signature still passes the player.
          callback(signature.has_value(), &*player, signature ? &*signature : nullptr);
        });
  });
  return true;
}

std::string Authentication::GameCenter::playerName() const {
  const auto player = engine::GameService::LocalPlayer();
  return player ? player->displayName : std::string();
}

}  // namespace Korvane

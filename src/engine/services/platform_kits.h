#pragma once
// The phone platform's sign-in kits, as the client calls them: the Google sign-in kit, the
// Facebook kit and the other phone platform's game service. No real kit runs headless:
// every answer comes from the current world's script (HeadlessPlatformKits) and arrives as
// a real kit's does, later, on the main thread (at the next frame). Every call is recorded
// there. Main thread only. The platform they serve is Application::platform().

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// ---- Google sign-in ----

struct GoogleSignInUser {
  std::string idToken;
  std::string email;
  std::string displayName;
};

struct GoogleSignInConfiguration {
  std::string webClientId;
  bool requestIdToken = false;
  bool useGameSignIn = false;
};

// How a sign-in task ended: a user; no user; faulted with an error (the kit's sign-in
// exception carries `canceledStatus` when the player closed the kit's screen); or cancelled.
struct GoogleSignInTask {
  enum class End { User, NoUser, Faulted, Cancelled };
  End end = End::Faulted;
  std::optional<GoogleSignInUser> user;
  std::string error;
  bool canceledStatus = false;

  static GoogleSignInTask Succeeds(GoogleSignInUser user) { return {End::User, std::move(user), {}, false}; }
  static GoogleSignInTask Fails(std::string error) { return {End::Faulted, std::nullopt, std::move(error), false}; }
  static GoogleSignInTask CancelledByPlayer() { return {End::Faulted, std::nullopt, "Canceled", true}; }
};

struct GoogleSignIn {
  static bool HasConfiguration();
  static void SetConfiguration(const GoogleSignInConfiguration& configuration);
  static void SignIn(std::function<void(const GoogleSignInTask&)> done);
  static void SignInSilently(std::function<void(const GoogleSignInTask&)> done);
  static void SignOut();
};

// ---- Facebook ----

struct FacebookLoginResult {
  bool cancelled = false;
  std::string error;
  std::string accessToken;
};

struct FacebookGraphResult {
  std::string error;
  std::map<std::string, std::string> values;
};

struct Facebook {
  static bool IsInitialized();
  // `done` runs once the kit has started (or failed to).
  static void Init(std::function<void()> done);
  static void ActivateApp();
  static void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                       std::function<void(const FacebookLoginResult&)> done);
  static bool IsLoggedIn();
  static void LogOut();
  static void Api(const std::string& query, const std::string& method,
                  std::function<void(const FacebookGraphResult&)> done);
};

// ---- the game service ----

struct GameServicePlayer {
  std::string playerId;
  std::string displayName;
};

struct GameServiceSignature {
  std::string publicKeyUrl;
  std::int64_t timestamp = 0;
  std::string signature;  // base64
  std::string salt;       // base64
};

struct GameService {
  // `done` gets whether the local player is authenticated.
  static void Authenticate(std::function<void(bool)> done);
  // The local player, once authenticated.
  static std::optional<GameServicePlayer> LocalPlayer();
  // The identity-verification signature of the local player, or none when it failed.
  static void FetchIdentityVerificationSignature(std::function<void(const std::optional<GameServiceSignature>&)> done);
};

// The scripted kits of the current world. An answer not scripted is a failure.
struct HeadlessPlatformKits {
  static HeadlessPlatformKits& current();

  std::optional<GoogleSignInConfiguration> googleConfiguration;
  std::deque<GoogleSignInTask> googleSignIns;
  std::deque<GoogleSignInTask> googleSilentSignIns;

  bool facebookInitialized = false;
  bool facebookInitSucceeds = true;
  bool facebookLoggedIn = false;
  // A login that ends without being cancelled or with no error signs the player in.
  std::deque<FacebookLoginResult> facebookLogins;
  std::deque<FacebookGraphResult> facebookGraphAnswers;

  // Authentication succeeds with the player; none: it fails.
  std::optional<GameServicePlayer> gameServicePlayer;
  bool gameServiceAuthenticated = false;
  std::deque<std::optional<GameServiceSignature>> gameServiceSignatures;

  // Every call in order, e.g. "Google.SignIn", "Facebook.Api /me?fields=id,name,email GET".
  std::vector<std::string> calls;
  int Count(const std::string& call) const;
};

}  // namespace engine

#pragma once
// The client's one shape for the platform sign-in kits (engine/services/platform_kits.h):
// start a sign-in, get one callback with a success flag and the kit's result. It sends
// nothing to the master. The three wrappers live in the current world; main thread only,
// and every callback arrives there.

#include <functional>
#include <optional>
#include <string>

#include "engine/services/platform_kits.h"

namespace Korvane {

class Authentication {
 public:
  class Google {
   public:
    using GoogleSignCallback = std::function<void(bool successful, const engine::GoogleSignInUser* googleUser)>;

    // SignInGoogle(0, callback).
    bool SignInGoogle(GoogleSignCallback callback);
    // False, and no callback ever, off Android and the other phone platform. Failures other
    // than the player's cancellation are tried again while retryableCount allows.
    bool SignInGoogle(int retryableCount, GoogleSignCallback callback);
    // Reuses the account signed in before; no retry. A failure leaves googleUser as it was.
    bool SignInGoogleSilently(GoogleSignCallback callback);
    void InitializeGoogle();
    void InitializeGoogle(const std::string& webClientId);
    void SignOut();

    bool isLoggedIn() const { return googleUser.has_value(); }

    std::optional<engine::GoogleSignInConfiguration> configuration;
    bool initializedGoogleConfig = false;
    std::optional<engine::GoogleSignInUser> googleUser;

   private:
    void HandleGoogleSignin(const engine::GoogleSignInTask& task, int retryableCount, GoogleSignCallback callback);
    void HandleGoogleSigninSilently(const engine::GoogleSignInTask& task, GoogleSignCallback callback);
  };

  class Facebook {
   public:
    // `result` is given on a failure too.
    using FacebookLoginCallback = std::function<void(bool successful, const engine::FacebookLoginResult& result)>;

    void Init();
    void InitCallback();
    // False, and no callback ever, off Android (the development editor passes too).
    bool SignInFacebook(FacebookLoginCallback callback);
    void Logout();
    void GetFacebookInfo(const engine::FacebookGraphResult& result);

    std::optional<std::string> userId;
    std::optional<std::string> username;
    std::optional<std::string> email;

    static constexpr const char* kProfileQuery = "/me?fields=id,name,email";
  };

  class GameCenter {
   public:
    // player: null when authentication failed; signature: null on any failure.
    using GameCenterSignCallback = std::function<void(bool successful, const engine::GameServicePlayer* player,
                                                      const engine::GameServiceSignature* signature)>;

    // False, and no callback ever, off the other phone platform.
    bool SignInGameCenter(GameCenterSignCallback callback);
    // The local player's display name, or empty without one.
    std::string playerName() const;
  };

  static Google& google();
  static Facebook& facebook();
  static GameCenter& gameCenter();

  // Whether Google sign-in runs on this platform (Android and the other phone platform).
  static bool ServesGoogle();
};

}  // namespace Korvane

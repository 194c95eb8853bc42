#pragma once
// Turns a guest account into a lasting one: a password account, or one bound to Google,
// Facebook or the game service. The platform sign-in proves the external identity, the
// screen confirms the account found, then the facade sends the conversion. The
// confirmation step is shared with the account transfer. Main thread only.
//
// Error texts are message codes (the screen translates them): "VF" when the platform
// sign-in fails or cannot start, "MSG_NP" when the player refuses, else the master's.

#include <functional>
#include <optional>
#include <string>

#include "client/playerdata/operations/player_operations.h"
#include "client/session/authentication.h"
#include <memory>

namespace Korvane {

// Takes the screen's one answer: the first Confirm calls the callback, later ones do nothing.
class ConfirmationCheck {
 public:
  explicit ConfirmationCheck(std::function<void(bool)> callback) : callback_(std::move(callback)) {}
  void Confirm(bool value);
  bool confirmed() const { return confirmed_; }

 private:
  bool confirmed_ = false;
  std::function<void(bool)> callback_;
};

using GoogleAccountConfirmationCallback =
    std::function<void(const engine::GoogleSignInUser& googleUser, std::shared_ptr<ConfirmationCheck> confirm)>;
using FacebookAccountConfirmationCallback =
    std::function<void(const engine::FacebookLoginResult& result, std::shared_ptr<ConfirmationCheck> confirm)>;
using GameCenterAccountConfirmationCallback =
    std::function<void(const engine::GameServicePlayer& player, std::shared_ptr<ConfirmationCheck> confirm)>;

struct AccountLinkingHelper {
  static bool ConvertToNormalAccount(const std::string& username, const std::string& password,
                                     const std::string& email, SuccessCallback successCallback);
  static bool ConvertToGoogleAccount(GoogleAccountConfirmationCallback confirmationCallback,
                                     SuccessCallback successCallback);
  static bool ConvertToGameCenterAccount(GameCenterAccountConfirmationCallback confirmationCallback,
                                         SuccessCallback successCallback);
  static bool ConvertToFacebookAccount(FacebookAccountConfirmationCallback confirmationCallback,
                                       SuccessCallback successCallback);

  static void SignInGoogleAndConfirm(
      GoogleAccountConfirmationCallback confirmationCallback,
      std::function<void(bool success, const OptionalText& error, const engine::GoogleSignInUser* user)> onResult);
  static void SignInGameCenterAndConfirm(
      GameCenterAccountConfirmationCallback confirmationCallback,
      std::function<void(bool success, const OptionalText& error, const engine::GameServicePlayer* player,
                         const engine::GameServiceSignature* signature)>
          onResult);
  static void SignInFacebookAndConfirm(
      FacebookAccountConfirmationCallback confirmationCallback,
      std::function<void(bool success, const OptionalText& error, const engine::FacebookLoginResult* result)>
          onResult);
};

}  // namespace Korvane

/*
 * Turns a guest account into a normal one or ties it to a platform account. A normal conversion is
 * sent at once; the platform ones first sign in there, then show the found account to the caller
 * with a ConfirmationCheck, and send the request only after a yes. Platform failures, the player's
 * no, a request not sent and the answer to a sent one all end in the same success callback. What
 * one step leaves for the next is held in closures, so an attempt needs no shared state of its
 * own.
 */
#include "client/session/account_linking_helper.h"

#include "client/session/korvane_game_manager.h"
#include "client/session/session_access.h"
#include "foundation/system_msg.h"

namespace Korvane {
namespace {

// This text stands for a platform sign-in that failed or never started; the one after it for a
// sign-in that worked but whose account was turned down.
const std::string kLinkValidationFailed(SystemMsg::ValidationFailed);
const std::string kLinkNoPermission(SystemMsg::NoPermission);

// The conversion's answer: a success ends the guest account before the caller hears it;
// a refusal runs `onFailure` (signing out of the platform) first.
std::function<void(bool, const OptionalText&)> LinkAnswered(SuccessCallback successCallback,
                                                         std::function<void()> onFailure = {}) {
  // The success callback is called without a test, so callers must not pass an empty one.
  return [successCallback = std::move(successCallback), onFailure = std::move(onFailure)](
             bool success, const OptionalText& error) {
    if (success) {
      SessionAccess::Mutable().guestLoginToken.reset();
    } else if (onFailure) {
      onFailure();
    }
    successCallback(success, error);
  };
}

// A conversion that could not be sent (the connection is down) reports without a text.
void LinkSentOrReported(bool sent, const SuccessCallback& successCallback) {
  if (!sent) successCallback(false, std::nullopt);
}

}  // namespace

// Takes one answer only: after Confirm(true), a later Confirm(false) is ignored and the callback
// has run once, with true. The conversion waits until this is called.
void ConfirmationCheck::Confirm(bool value) {
  if (confirmed_) return;
  // Set before the callback runs, so an answer given from inside it changes nothing.
  confirmed_ = true;
  if (callback_) callback_(value);
}

// False means there is no guest account or the request was not sent, and nothing here runs the
// callback in that case.
bool AccountLinkingHelper::ConvertToNormalAccount(const std::string& username, const std::string& password,
                                                  const std::string& email, SuccessCallback successCallback) {
  if (!KorvaneGameManager::isGuest()) return false;
  const std::string token = KorvaneGameManager::state().guestLoginToken.value_or("");
  // No failure step is given, as there is no platform sign-in to undo.
  return KorvaneGameManager::ConvertGuestAccountToNormalAccount(token, username, password, email,
                                                                LinkAnswered(std::move(successCallback)));
}

// True means only that the attempt was taken up. If the platform sign-in cannot start, the
// callback has already run with a failure before this returns true.
bool AccountLinkingHelper::ConvertToGoogleAccount(GoogleAccountConfirmationCallback confirmationCallback,
                                                  SuccessCallback successCallback) {
  if (!KorvaneGameManager::isGuest() || !Authentication::ServesGoogle()) return false;
  // Taken before the sign-in, so the request names the guest account that began the conversion
  // even if the session changes while the player decides.
  const std::string token = KorvaneGameManager::state().guestLoginToken.value_or("");
  SignInGoogleAndConfirm(std::move(confirmationCallback),
                         [token, successCallback](bool success, const OptionalText& error,
                                                  const engine::GoogleSignInUser* user) {
                           // A declined account was already signed out by the helper, so only the
                           // report is left to do.
                           if (!success || !user) return successCallback(false, error);
                           LinkSentOrReported(KorvaneGameManager::ConvertGuestAccountToGoogleAccount(
                                            token, user->idToken,
                                            LinkAnswered(successCallback, [] { Authentication::google().SignOut(); })),
                                        successCallback);
                         });
  return true;
}

bool AccountLinkingHelper::ConvertToFacebookAccount(FacebookAccountConfirmationCallback confirmationCallback,
                                                    SuccessCallback successCallback) {
  if (!KorvaneGameManager::isGuest() || !Authentication::ServesGoogle()) return false;
  const std::string token = KorvaneGameManager::state().guestLoginToken.value_or("");
  SignInFacebookAndConfirm(std::move(confirmationCallback),
                           [token, successCallback](bool success, const OptionalText& error,
                                                    const engine::FacebookLoginResult* result) {
                             if (!success || !result) return successCallback(false, error);
                             LinkSentOrReported(KorvaneGameManager::ConvertGuestAccountToFacebookAccount(
                                              token, result->accessToken,
                                              LinkAnswered(successCallback, [] { Authentication::facebook().Logout(); })),
                                          successCallback);
                           });
  return true;
}

bool AccountLinkingHelper::ConvertToGameCenterAccount(GameCenterAccountConfirmationCallback confirmationCallback,
                                                      SuccessCallback successCallback) {
  if (!KorvaneGameManager::isGuest() || !Authentication::ServesGoogle()) return false;
  const std::string token = KorvaneGameManager::state().guestLoginToken.value_or("");
  SignInGameCenterAndConfirm(
      std::move(confirmationCallback),
      [token, successCallback](bool success, const OptionalText& error, const engine::GameServicePlayer* player,
                               const engine::GameServiceSignature* signature) {
        // Both pointers are read below, the player's for the identifier and the signature's for
        // the proof, so a success lacking either counts as a failure.
        if (!success || !player || !signature) return successCallback(false, error);
        // The game service has no sign-out here: a refusal leaves it signed in.
        LinkSentOrReported(KorvaneGameManager::ConvertGuestAccountToGameCenterAccount(
                         token, player->playerId, signature->publicKeyUrl, signature->timestamp, signature->signature,
                         signature->salt, LinkAnswered(successCallback)),
                     successCallback);
      });
  return true;
}

void AccountLinkingHelper::SignInGoogleAndConfirm(
    GoogleAccountConfirmationCallback confirmationCallback,
    std::function<void(bool, const OptionalText&, const engine::GoogleSignInUser*)> onResult) {
  const bool started = Authentication::google().SignInGoogle(
      [confirmationCallback, onResult](bool successful, const engine::GoogleSignInUser* user) {
        if (!successful || !user) return onResult(false, kLinkValidationFailed, nullptr);
        // Copied because the answer may come long after this callback has returned, when the
        // platform's pointer may no longer hold.
        const engine::GoogleSignInUser found = *user;
        confirmationCallback(found, std::make_shared<ConfirmationCheck>([onResult, found](bool decision) {
                               // The pointer leads into this closure's copy; onResult must use it
                               // before returning and not keep it.
                               if (decision) return onResult(true, std::nullopt, &found);
                               // Signing out comes before the report, so a callback that retries
                               // at once does not meet the declined account still signed in.
                               Authentication::google().SignOut();
                               onResult(false, kLinkNoPermission, nullptr);
                             }));
      });
  if (!started) onResult(false, kLinkValidationFailed, nullptr);
}

void AccountLinkingHelper::SignInFacebookAndConfirm(
    FacebookAccountConfirmationCallback confirmationCallback,
    std::function<void(bool, const OptionalText&, const engine::FacebookLoginResult*)> onResult) {
  const bool started = Authentication::facebook().SignInFacebook(
      [confirmationCallback, onResult](bool successful, const engine::FacebookLoginResult& result) {
        if (!successful) return onResult(false, kLinkValidationFailed, nullptr);
        // The result arrives as a reference, and capturing it by value stores a whole copy, which
        // the later answer relies on.
        confirmationCallback(result, std::make_shared<ConfirmationCheck>([onResult, result](bool decision) {
                               if (decision) return onResult(true, std::nullopt, &result);
                               Authentication::facebook().Logout();
                               onResult(false, kLinkNoPermission, nullptr);
                             }));
      });
  if (!started) onResult(false, kLinkValidationFailed, nullptr);
}

void AccountLinkingHelper::SignInGameCenterAndConfirm(
    GameCenterAccountConfirmationCallback confirmationCallback,
    std::function<void(bool, const OptionalText&, const engine::GameServicePlayer*, const engine::GameServiceSignature*)>
        onResult) {
  const bool started = Authentication::gameCenter().SignInGameCenter(
      [confirmationCallback, onResult](bool successful, const engine::GameServicePlayer* player,
                                       const engine::GameServiceSignature* signature) {
        if (!successful || !player || !signature) return onResult(false, kLinkValidationFailed, nullptr, nullptr);
        const engine::GameServicePlayer found = *player;
        // The player and the signature are kept together, since the request needs fields of both
        // once the answer comes.
        const engine::GameServiceSignature proof = *signature;
        confirmationCallback(found, std::make_shared<ConfirmationCheck>([onResult, found, proof](bool decision) {
                               if (decision) return onResult(true, std::nullopt, &found, &proof);
                               // Unlike the Google and Facebook versions, a no makes no sign-out
                               // call before the report.
                               onResult(false, kLinkNoPermission, nullptr, nullptr);
                             }));
      });
  if (!started) onResult(false, kLinkValidationFailed, nullptr, nullptr);
}

}  // namespace Korvane

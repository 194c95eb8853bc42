#pragma once

// The client's remembered login: the master server used last, how the player signed in
// last, the credentials for the next automatic sign-in and a few per-account and
// per-server notes. Nothing is kept in memory: every call reads or writes the player's
// preferences, or the protected store for the password and the guest tokens, which never
// reach the plain preferences or the log.
//
// Keys are plain concatenations: "<serverNameKey>_GuestLoginToken",
// "<serverNameKey>_IsExperienced", "<userName>_Email", "<userName>_Displayname".
// At most one sign-in is remembered: every Remember*Login first clears the last one.

#include <optional>
#include <string>
#include <string_view>

#include "masterserver/modules/signin_method.h"

namespace Korvane {

using SigninMethod = Vessik::MasterServer::SigninMethod;

class KorvaneSafeZoneLoginSetting {
 public:
  static constexpr std::string_view kPreferredServerName = "PreferredServerName";
  static constexpr std::string_view kLoginMethod = "LoginMethod";
  static constexpr std::string_view kAutoLoginId = "AutoLoginID";
  static constexpr std::string_view kAutoPassword = "AutoPassword";

  // Changing to another server forgets the remembered sign-in; the same server, or the
  // first one ever stored, keeps it.
  static void RememberPreferredServerName(std::string_view serverName);
  static bool GetPreferredServerName(std::optional<std::string>& serverName);
  static void ClearPreferredServer();

  static void ClearAccountData();
  static void RememberNormalLogin(std::string_view loginId, std::string_view password);
  static void RememberGoogleLogin();
  static void RememberHuaweiLogin();
  static void RememberGuestLogin(std::string_view serverNameKey, std::string_view guestLoginToken);
  // Drops that server's guest token (one the master no longer knows).
  static void ForgetGuestLogin(std::string_view serverNameKey);
  static void RememberGameCenterLogin();
  static void RememberFacebookLogin();

  static std::string GetGuestLoginTokenKey(std::string_view serverNameKey);

  static bool IsLoggedInToHuawei();
  static bool IsLoggedInToGoogle();
  static bool IsLoggedInToGameCenter();
  static bool IsLoggedInToFacebook();
  static bool IsLoggedInAsGuest();

  // True only for a remembered password sign-in whose password is held; both outputs are
  // empty (no value) otherwise.
  static bool GetNormalLoginData(std::optional<std::string>& loginId,
                                 std::optional<std::string>& password);
  // The server's guest token when one is stored (possibly empty); true only when it is
  // not empty.
  static bool GetGuestLoginData(std::string_view serverNameKey,
                                std::optional<std::string>& guestLoginToken);

  static std::string GetUserEmail(std::string_view userName);
  static void SetUserEmail(std::string_view userName, std::string_view email);
  static std::string GetDisplayname(std::string_view userName);
  static void SetDisplayname(std::string_view userName, std::string_view displayName);
  static bool GetIsExperienced(std::string_view serverNameKey);
  static void SetIsExperienced(std::string_view serverNameKey, int value);

 private:
  static bool LoginMethodIs(SigninMethod method);
  static void Remember(SigninMethod method);
};

}  // namespace Korvane

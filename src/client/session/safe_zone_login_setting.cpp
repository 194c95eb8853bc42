/*
 * Keeps one sign-in record as separate keys: the method number and login id in the plain
 * preferences, the password in the protected store. The Remember...Login methods go through
 * Remember, which wipes the record before it writes the method number, and then add any
 * credentials of their own. The IsLoggedIn queries and GetNormalLoginData go through
 * LoginMethodIs, so they answer for the stored method alone. Guest tokens and the notes per user
 * or server lie outside the record and survive a change of sign-in.
 */
#include "client/session/safe_zone_login_setting.h"

#include <climits>

#include "client/session/platform.h"
#include "engine/prefs/player_prefs.h"
#include "engine/prefs/protected_store.h"

namespace Korvane {
namespace {

using engine::PlayerPrefs;
using engine::ProtectedStore;

std::string Join(std::string_view first, std::string_view suffix) {
  std::string key(first);
  key += suffix;
  return key;
}

void DeletePref(std::string_view key) {
  if (PlayerPrefs::HasKey(key)) PlayerPrefs::DeleteKey(key);
}

}  // namespace

void KorvaneSafeZoneLoginSetting::RememberPreferredServerName(std::string_view serverName) {
  std::optional<std::string> stored;
  // After ClearPreferredServer no name is stored, so the next name counts as a first one and
  // leaves the sign-in alone.
  if (GetPreferredServerName(stored)) {
    if (*stored == serverName) return;
    ClearAccountData();
  }
  PlayerPrefs::SetString(kPreferredServerName, serverName);
}

bool KorvaneSafeZoneLoginSetting::GetPreferredServerName(std::optional<std::string>& serverName) {
  serverName.reset();
  if (!PlayerPrefs::HasKey(kPreferredServerName)) return false;
  serverName = PlayerPrefs::GetString(kPreferredServerName);
  return true;
}

void KorvaneSafeZoneLoginSetting::ClearPreferredServer() { DeletePref(kPreferredServerName); }

// Guest tokens stay, since they are kept per server; ForgetGuestLogin removes one of them. The
// preferred server name stays too.
void KorvaneSafeZoneLoginSetting::ClearAccountData() {
  DeletePref(kLoginMethod);
  DeletePref(kAutoLoginId);
  if (ProtectedStore::HasKey(kAutoPassword)) ProtectedStore::DeleteKey(kAutoPassword);
}

void KorvaneSafeZoneLoginSetting::Remember(SigninMethod method) {
  // Clearing has to come first: it deletes the method key as well and would otherwise erase the
  // value written below.
  ClearAccountData();
  PlayerPrefs::SetInt(kLoginMethod, static_cast<int>(method));
}

void KorvaneSafeZoneLoginSetting::RememberNormalLogin(std::string_view loginId,
                                                      std::string_view password) {
  Remember(SigninMethod::Normal);
  // The id and password follow Remember, whose clearing would delete them again.
  PlayerPrefs::SetString(kAutoLoginId, loginId);
  ProtectedStore::SetString(kAutoPassword, password);
}

void KorvaneSafeZoneLoginSetting::RememberGoogleLogin() { Remember(SigninMethod::Google); }
void KorvaneSafeZoneLoginSetting::RememberHuaweiLogin() { Remember(SigninMethod::Huawei); }
void KorvaneSafeZoneLoginSetting::RememberGameCenterLogin() { Remember(SigninMethod::GameCenter); }
void KorvaneSafeZoneLoginSetting::RememberFacebookLogin() { Remember(SigninMethod::Facebook); }

void KorvaneSafeZoneLoginSetting::RememberGuestLogin(std::string_view serverNameKey,
                                                     std::string_view guestLoginToken) {
  Remember(SigninMethod::Guest);
  // The token's key carries the server, so tokens of several servers can lie side by side and only
  // this server's is replaced.
  ProtectedStore::SetString(GetGuestLoginTokenKey(serverNameKey), guestLoginToken);
}

std::string KorvaneSafeZoneLoginSetting::GetGuestLoginTokenKey(std::string_view serverNameKey) {
  return Join(serverNameKey, "_GuestLoginToken");
}

bool KorvaneSafeZoneLoginSetting::LoginMethodIs(SigninMethod method) {
  // A stored value of another type reads as the sentinel, never as a method.
  return PlayerPrefs::HasKey(kLoginMethod) &&
         PlayerPrefs::GetInt(kLoginMethod, INT_MIN) == static_cast<int>(method);
}

bool KorvaneSafeZoneLoginSetting::IsLoggedInToHuawei() {
  // The Huawei and Google queries test the platform in opposite ways, so at most one can be true.
  // A stored Google sign-in reads as false on a Huawei device, though the record itself stays.
  return Platform::IsMobilePlatform() && Platform::IsHuaweiPlatform() &&
         LoginMethodIs(SigninMethod::Huawei);
}

bool KorvaneSafeZoneLoginSetting::IsLoggedInToGoogle() {
  return Platform::IsMobilePlatform() && !Platform::IsHuaweiPlatform() &&
         LoginMethodIs(SigninMethod::Google);
}

bool KorvaneSafeZoneLoginSetting::IsLoggedInToGameCenter() { return LoginMethodIs(SigninMethod::GameCenter); }
bool KorvaneSafeZoneLoginSetting::IsLoggedInToFacebook() { return LoginMethodIs(SigninMethod::Facebook); }
bool KorvaneSafeZoneLoginSetting::IsLoggedInAsGuest() { return LoginMethodIs(SigninMethod::Guest); }

bool KorvaneSafeZoneLoginSetting::GetNormalLoginData(std::optional<std::string>& loginId,
                                                     std::optional<std::string>& password) {
  loginId.reset();
  password.reset();
  if (!LoginMethodIs(SigninMethod::Normal) || !PlayerPrefs::HasKey(kAutoLoginId)) return false;
  std::optional<std::string> held = ProtectedStore::GetString(kAutoPassword);
  if (!held) return false;
  // The outputs are filled only after the password was found, so a caller never gets an id without
  // its password.
  loginId = PlayerPrefs::GetString(kAutoLoginId);
  password = std::move(held);
  return true;
}

void KorvaneSafeZoneLoginSetting::ForgetGuestLogin(std::string_view serverNameKey) {
  const std::string key = GetGuestLoginTokenKey(serverNameKey);
  if (ProtectedStore::HasKey(key)) ProtectedStore::DeleteKey(key);
}

bool KorvaneSafeZoneLoginSetting::GetGuestLoginData(std::string_view serverNameKey,
                                                    std::optional<std::string>& guestLoginToken) {
  // The stored method is not consulted: a server's token can still be read after the player signed
  // in another way.
  guestLoginToken = ProtectedStore::GetString(GetGuestLoginTokenKey(serverNameKey));
  return guestLoginToken && !guestLoginToken->empty();
}

std::string KorvaneSafeZoneLoginSetting::GetUserEmail(std::string_view userName) {
  return PlayerPrefs::GetString(Join(userName, "_Email"));
}

void KorvaneSafeZoneLoginSetting::SetUserEmail(std::string_view userName, std::string_view email) {
  PlayerPrefs::SetString(Join(userName, "_Email"), email);
}

std::string KorvaneSafeZoneLoginSetting::GetDisplayname(std::string_view userName) {
  return PlayerPrefs::GetString(Join(userName, "_Displayname"));
}

void KorvaneSafeZoneLoginSetting::SetDisplayname(std::string_view userName, std::string_view displayName) {
  PlayerPrefs::SetString(Join(userName, "_Displayname"), displayName);
}

bool KorvaneSafeZoneLoginSetting::GetIsExperienced(std::string_view serverNameKey) {
  std::string key = Join(serverNameKey, "_IsExperienced");
  // Exactly 1 means experienced; a missing key, 0 or 2 all read as false.
  return PlayerPrefs::HasKey(key) && PlayerPrefs::GetInt(key, 0) == 1;
}

void KorvaneSafeZoneLoginSetting::SetIsExperienced(std::string_view serverNameKey, int value) {
  PlayerPrefs::SetInt(Join(serverNameKey, "_IsExperienced"), value);
}

}  // namespace Korvane

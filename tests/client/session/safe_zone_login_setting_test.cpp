/*
 * Checks what the login setting stores and what it reads back: the remembered sign-in, guest
 * tokens per server, notes per user and the preferred server. The tests call the static Login
 * functions, then compare their getters with the raw keys in PlayerPrefs and ProtectedStore. A
 * normal login spans both stores, with the method and id in the prefs and the password in the
 * protected one, so the tests look at both. Getters with an output parameter return whether usable
 * data was found, and the tests also check what they leave in that parameter.
 */
#include "client/session/safe_zone_login_setting.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/application.h"
#include "engine/prefs/files.h"
#include "engine/prefs/player_prefs.h"
#include "engine/prefs/protected_store.h"
#include "engine/testing/driver.h"

namespace {

using engine::PlayerPrefs;
using engine::ProtectedStore;
using Korvane::KorvaneSafeZoneLoginSetting;
using Login = Korvane::KorvaneSafeZoneLoginSetting;

// gtest builds a new fixture, and with it a new driver, for each test. The tests count on starting
// with nothing stored: the first one, for example, treats the preferred server as not yet set.
class LoginSettingTest : public ::testing::Test {
 protected:
  // The remembered sign-in as the next start would see it.
  struct Remembered {
    bool hasMethod;
    // Holds -1 when no number is stored, because 0 is itself a method, the normal login.
    int method;
    bool hasLoginId;
    bool hasPassword;
  };
  // Reads the raw keys instead of asking Login, so an id or password left behind shows up even
  // where the getters would already report no login.
  static Remembered Now() {
    return {PlayerPrefs::HasKey("LoginMethod"), PlayerPrefs::GetInt("LoginMethod", -1),
            PlayerPrefs::HasKey("AutoLoginID"), ProtectedStore::HasKey("AutoPassword")};
  }

  engine::testing::Driver driver_;
};

TEST_F(LoginSettingTest, ThePreferredServerClearsTheSignInOnlyWhenItChanges) {
  Login::RememberNormalLogin("alice", "pw");
  Login::RememberGuestLogin("asia", "guest-token");  // a guest token survives server changes
  // The guest login has just replaced alice's sign-in, so she is remembered again; without this
  // the id and password checks below would fail from the start.
  Login::RememberNormalLogin("alice", "pw");

  // No server stored yet: the remembered sign-in stays.
  Login::RememberPreferredServerName("europe");
  EXPECT_TRUE(Now().hasMethod && Now().hasLoginId && Now().hasPassword);
  // The same server again: nothing changes.
  Login::RememberPreferredServerName("europe");
  EXPECT_TRUE(Now().hasMethod && Now().hasLoginId && Now().hasPassword);
  // Another server: the sign-in goes, the guest token of every server stays.
  Login::RememberPreferredServerName("asia");
  // One surviving key is enough to fail this, so method, id and password must all be gone.
  EXPECT_FALSE(Now().hasMethod || Now().hasLoginId || Now().hasPassword);
  std::optional<std::string> token;
  EXPECT_TRUE(Login::GetGuestLoginData("asia", token));
  EXPECT_EQ(token, "guest-token");

  std::optional<std::string> server;
  EXPECT_TRUE(Login::GetPreferredServerName(server));
  EXPECT_EQ(server, "asia");
  Login::ClearPreferredServer();
  // The variable still holds "asia" from the call above, so the next check proves that a failed
  // read resets it.
  EXPECT_FALSE(Login::GetPreferredServerName(server));
  EXPECT_EQ(server, std::nullopt);
}

TEST_F(LoginSettingTest, EveryRememberReplacesThePreviousSignIn) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*remember)();
    int method;
    bool google, gameCenter, facebook, guest, huawei;
  };
  const Case cases[] = {
      {"google", [] { Login::RememberGoogleLogin(); }, 1, true, false, false, false, false},
      // This build is never a Huawei one, whatever is stored.
      {"huawei", [] { Login::RememberHuaweiLogin(); }, 2, false, false, false, false, false},
      {"guest", [] { Login::RememberGuestLogin("asia", "t"); }, 3, false, false, false, true, false},
      {"game center", [] { Login::RememberGameCenterLogin(); }, 4, false, true, false, false, false},
      {"facebook", [] { Login::RememberFacebookLogin(); }, 5, false, false, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a full normal login, so there is an id and a password for the next
    // sign-in to remove.
    Login::RememberNormalLogin("alice", "pw");
    c.remember();
    Remembered now = Now();
    EXPECT_TRUE(now.hasMethod);
    EXPECT_EQ(now.method, c.method);
    EXPECT_FALSE(now.hasLoginId);
    EXPECT_FALSE(now.hasPassword);
    EXPECT_EQ(Login::IsLoggedInToGoogle(), c.google);
    EXPECT_EQ(Login::IsLoggedInToHuawei(), c.huawei);
    EXPECT_EQ(Login::IsLoggedInToGameCenter(), c.gameCenter);
    EXPECT_EQ(Login::IsLoggedInToFacebook(), c.facebook);
    EXPECT_EQ(Login::IsLoggedInAsGuest(), c.guest);
    std::optional<std::string> id, password;
    EXPECT_FALSE(Login::GetNormalLoginData(id, password));
  }
  // The facebook case ran last and left method 5 stored, so the clear has something to remove.
  Login::ClearAccountData();
  EXPECT_FALSE(Now().hasMethod);
  EXPECT_FALSE(Login::IsLoggedInToGoogle());
}

TEST_F(LoginSettingTest, NormalLoginDataNeedsTheMethodTheIdAndTheHeldPassword) {
  std::optional<std::string> id, password;
  Login::RememberNormalLogin("alice", "s3cret");
  ASSERT_TRUE(Login::GetNormalLoginData(id, password));
  EXPECT_EQ(id, "alice");
  EXPECT_EQ(password, "s3cret");

  // The password lives only in the protected store.
  EXPECT_FALSE(PlayerPrefs::HasKey("AutoPassword"));
  std::string prefsFile;
  // No save is asked for here, so remembering the login must itself have written the prefs file to
  // disk.
  ASSERT_TRUE(engine::ReadFile(std::filesystem::path(engine::Application::persistentDataPath()) /
                                   PlayerPrefs::kFileName,
                               prefsFile));
  EXPECT_EQ(prefsFile.find("s3cret"), std::string::npos);

  ProtectedStore::DeleteKey("AutoPassword");  // method 0 but no password held
  // Filled beforehand so that the checks below show a failed read emptying both outputs, not
  // merely leaving them alone.
  id = "stale";
  password = "stale";
  EXPECT_FALSE(Login::GetNormalLoginData(id, password));
  EXPECT_EQ(id, std::nullopt);
  EXPECT_EQ(password, std::nullopt);

  // A login method of another type is no remembered sign-in.
  Login::RememberNormalLogin("alice", "s3cret");
  // The id and password are still held, so only the type of the stored method, text "0" instead of
  // the number 0, can make the read fail.
  PlayerPrefs::SetString("LoginMethod", "0");
  EXPECT_FALSE(Login::GetNormalLoginData(id, password));
}

TEST_F(LoginSettingTest, GuestTokensAndNotesAreKeptPerServerAndPerUser) {
  std::optional<std::string> token = "stale";
  EXPECT_FALSE(Login::GetGuestLoginData("asia", token));
  EXPECT_EQ(token, std::nullopt);
  // An empty token is reported as no login, yet the output becomes empty text, unlike the missing
  // token above, which gives nullopt.
  Login::RememberGuestLogin("asia", "");
  EXPECT_FALSE(Login::GetGuestLoginData("asia", token));
  EXPECT_EQ(token, "");  // empty text, not none
  Login::RememberGuestLogin("europe", "eu-token");
  EXPECT_TRUE(Login::GetGuestLoginData("europe", token));
  EXPECT_EQ(token, "eu-token");
  EXPECT_EQ(Login::GetGuestLoginTokenKey("europe"), "europe_GuestLoginToken");
  // The key is the server name plus a suffix, but the token must not be found under it in the
  // plain prefs.
  EXPECT_FALSE(PlayerPrefs::HasKey("europe_GuestLoginToken"));

  EXPECT_EQ(Login::GetUserEmail("bob"), "");
  Login::SetUserEmail("bob", "bob@example.com");
  Login::SetDisplayname("bob", "Bobby");
  EXPECT_EQ(PlayerPrefs::GetString("bob_Email"), "bob@example.com");
  EXPECT_EQ(Login::GetDisplayname("bob"), "Bobby");
  EXPECT_EQ(Login::GetDisplayname("carol"), "");

  EXPECT_FALSE(Login::GetIsExperienced("asia"));
  Login::SetIsExperienced("asia", 1);
  EXPECT_TRUE(Login::GetIsExperienced("asia"));
  EXPECT_FALSE(Login::GetIsExperienced("europe"));
  // Only 1 has counted as experienced so far; 2 reads as false, so the stored number is not
  // treated as a plain nonzero flag.
  Login::SetIsExperienced("asia", 2);
  EXPECT_FALSE(Login::GetIsExperienced("asia"));
}

// The remembered login survives a restart of the client, and a transient reconnect that
// only re-remembers the same server keeps it.
TEST_F(LoginSettingTest, TheRememberedLoginSurvivesARestart) {
  Login::RememberPreferredServerName("asia");
  Login::RememberNormalLogin("alice", "pw");
  // Noted before the second driver exists and set again after it, so that the later client reads
  // the folder the first one wrote.
  const std::string folder = engine::Application::persistentDataPath();
  engine::testing::Driver later;
  engine::Application::SetPersistentDataPath(folder);
  Login::RememberPreferredServerName("asia");
  std::optional<std::string> id, password;
  EXPECT_TRUE(Login::GetNormalLoginData(id, password));
  EXPECT_EQ(password, "pw");
}

}  // namespace

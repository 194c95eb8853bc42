// The platform sign-in wrappers over the scripted kits: retries, cancellations, the profile
// request after the Facebook login, the game service's signature step and the platforms
// each kit serves.

#include <gtest/gtest.h>

#include "client/session/authentication.h"
#include "client/session/session_fixture.h"
#include "engine/core/application.h"
#include "engine/services/platform_kits.h"

namespace Korvane::Testing {
namespace platform_sign_in_test {

using engine::GoogleSignInTask;
using engine::HeadlessPlatformKits;
using engine::RuntimePlatform;

// One scripted run: the script holds the outcome of each attempt in order, and attempts is how
// many of them the wrapper should use up.
struct GoogleCase {
  const char* name;
  // Counts the tries after the first one, so 2 allows up to three attempts and 0 allows exactly
  // one.
  int retryableCount;
  std::vector<GoogleSignInTask> script;
  int attempts;
  bool succeeded;
};

TEST(PlatformSignInTest, GoogleRetriesOrdinaryFailuresAndNeverACancellation) {
  const engine::GoogleSignInUser ann{"id-token-ann", "ann@example.com", "Ann"};
  // In the first row two failures use up both retries and the third attempt succeeds. The
  // cancellation ends its run after one attempt though two retries remain. With one retry,
  // failures "a" and "b" make two attempts and then give up. A sign-in that ends without a user
  // counts as a failure too.
  const GoogleCase cases[] = {
      {"two failures, then a user", 2,
       {GoogleSignInTask::Fails("network"), GoogleSignInTask::Fails("network"), GoogleSignInTask::Succeeds(ann)}, 3,
       true},
      {"a cancellation with retries left", 2, {GoogleSignInTask::CancelledByPlayer()}, 1, false},
      {"failures past the retries", 1, {GoogleSignInTask::Fails("a"), GoogleSignInTask::Fails("b")}, 2, false},
      {"no user given", 0, {GoogleSignInTask{GoogleSignInTask::End::NoUser, std::nullopt, "", false}}, 1, false},
  };
  for (const GoogleCase& c : cases) {
    // A new world for each case, so the kit's call counts and the signed-in user start afresh.
    ClientWorld client;
    int callbacks = 0;
    bool lastSuccess = false;
    client.Do([&] {
      HeadlessPlatformKits::current().googleSignIns.assign(c.script.begin(), c.script.end());
      EXPECT_TRUE(Authentication::google().SignInGoogle(c.retryableCount, [&](bool ok, const engine::GoogleSignInUser* user) {
        ++callbacks;
        lastSuccess = ok;
        // The user pointer is given exactly when the sign-in succeeded, so a callback can test
        // either one.
        EXPECT_EQ(ok, user != nullptr);
      }));
    });
    // Attempts are answered over several frames. Ten leave room for three attempts and for a
    // surplus callback to show itself.
    for (int frame = 0; frame < 10; ++frame) client.Step(0.02);
    client.Do([&] {
      const auto& kits = HeadlessPlatformKits::current();
      EXPECT_EQ(kits.Count("Google.SignIn"), c.attempts) << c.name;
      // The configuration belongs to the wrapper and not to the attempt: even the run with three
      // sign-ins sets it once.
      EXPECT_EQ(kits.Count("Google.SetConfiguration"), 1) << c.name << ": configured once";
      EXPECT_TRUE(kits.googleConfiguration->requestIdToken) << c.name;
      EXPECT_EQ(Authentication::google().isLoggedIn(), c.succeeded) << c.name;
    });
    // The caller hears only the final outcome; failures that are retried stay inside the wrapper.
    EXPECT_EQ(callbacks, 1) << c.name;
    EXPECT_EQ(lastSuccess, c.succeeded) << c.name;
  }
}

TEST(PlatformSignInTest, AFailedSilentSignInKeepsTheUserAndSignOutWithoutOneCallsNothing) {
  ClientWorld client;
  std::vector<bool> answers;
  const auto record = [&](bool ok, const engine::GoogleSignInUser*) { answers.push_back(ok); };
  client.Do([&] {
    // Nobody is signed in yet, so the call has to end in the wrapper without reaching the kit.
    Authentication::google().SignOut();
    EXPECT_EQ(HeadlessPlatformKits::current().Count("Google.SignOut"), 0);
    HeadlessPlatformKits::current().googleSignIns.push_back(GoogleSignInTask::Succeeds({"t", "e@x.io", "E"}));
    Authentication::google().SignInGoogle(record);
  });
  client.Step(0.02);
  client.Do([&] { Authentication::google().SignInGoogleSilently(record); });  // nothing scripted: it fails
  client.Step(0.02);
  client.Do([&] {
    // The silent attempt answered false, yet the user of the first sign-in is still there. Failure
    // of a silent sign-in therefore does not mean that the player is signed out.
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
    ASSERT_TRUE(Authentication::google().isLoggedIn());
    EXPECT_EQ(Authentication::google().googleUser->email, "e@x.io");
    Authentication::google().SignOut();
    EXPECT_FALSE(Authentication::google().isLoggedIn());
    EXPECT_EQ(HeadlessPlatformKits::current().Count("Google.SignOut"), 1);
  });
}

TEST(PlatformSignInTest, TheFacebookProfileIsAskedForAfterTheLoginAndAFailedOneKeepsTheFields) {
  ClientWorld client;
  std::vector<std::string> order;
  client.Do([&] {
    auto& kits = HeadlessPlatformKits::current();
    // Both rounds are queued in advance and used up in order: the first login goes with Ann's
    // profile, the second with the failed profile request.
    kits.facebookLogins.push_back({false, "", "fb-access-token"});
    kits.facebookGraphAnswers.push_back({"", {{"id", "42"}, {"name", "Ann"}, {"email", "ann@example.com"}}});
    kits.facebookLogins.push_back({false, "", "fb-access-token-2"});
    kits.facebookGraphAnswers.push_back({"graph failed", {}});
    // The callback reports the login alone. Code that needs the name or the email cannot read them
    // inside it, because the profile request follows the login and answers later.
    EXPECT_TRUE(Authentication::facebook().SignInFacebook([&](bool ok, const engine::FacebookLoginResult& result) {
      order.push_back(ok ? "login " + result.accessToken : "failed");
      // The profile has not answered yet.
      EXPECT_FALSE(Authentication::facebook().username.has_value());
    }));
  });
  // Two frames, since the login has to be answered before the profile request can be.
  client.Step(0.02);
  client.Step(0.02);
  client.Do([&] {
    // The kit records each call together with its arguments, so these counts also check the
    // permissions asked for and the fields requested.
    EXPECT_EQ(HeadlessPlatformKits::current().Count("Facebook.LogIn public_profile email"), 1);
    EXPECT_EQ(HeadlessPlatformKits::current().Count("Facebook.Api /me?fields=id,name,email GET"), 1);
    EXPECT_EQ(Authentication::facebook().username, "Ann");
    EXPECT_EQ(Authentication::facebook().email, "ann@example.com");
    // The second login succeeds and only its profile request fails, so the callback still hears
    // ok.
    Authentication::facebook().SignInFacebook([&](bool ok, const engine::FacebookLoginResult&) {
      order.push_back(ok ? "second" : "failed");
    });
  });
  client.Step(0.02);
  client.Step(0.02);
  client.Do([&] {
    EXPECT_EQ(order, (std::vector<std::string>{"login fb-access-token", "second"}));
    EXPECT_EQ(Authentication::facebook().userId, "42") << "a failed profile request keeps the old values";
    EXPECT_EQ(Authentication::facebook().username, "Ann");
  });
}

TEST(PlatformSignInTest, TheGameServiceSignsAfterAuthenticatingAndEachFailureSaysWhatIsMissing) {
  ClientWorld client;
  // Keeps only whether each pointer was given, so nothing the pointers refer to has to outlive the
  // callback.
  struct Heard {
    bool ok = false;
    bool player = false;
    bool signature = false;
  };
  std::vector<Heard> heard;
  const auto record = [&](bool ok, const engine::GameServicePlayer* player, const engine::GameServiceSignature* sig) {
    heard.push_back({ok, player != nullptr, sig != nullptr});
  };
  client.Do([&] {
    // The platform has to be set before signing in, since on others the game service refuses to
    // start. With no player scripted the call still returns true, and the failure comes through
    // the callback.
    engine::Application::SetPlatform(RuntimePlatform::IPhonePlayer);
    EXPECT_TRUE(Authentication::gameCenter().SignInGameCenter(record));  // no player: fails
  });
  for (int i = 0; i < 3; ++i) client.Step(0.02);
  client.Do([&] {
    auto& kits = HeadlessPlatformKits::current();
    kits.gameServicePlayer = engine::GameServicePlayer{"G:1", "Ann"};
    // One signature for the next sign-in, then an empty entry that makes the signature step of the
    // one after it fail.
    kits.gameServiceSignatures.push_back(engine::GameServiceSignature{"https://keys.example/k", 1700, "c2ln", "c2FsdA=="});
    kits.gameServiceSignatures.push_back(std::nullopt);
    Authentication::gameCenter().SignInGameCenter(record);
  });
  // Each sign-in gets its own frames before the next begins, so the answers land in heard in the
  // order of the calls.
  for (int i = 0; i < 3; ++i) client.Step(0.02);
  client.Do([&] { Authentication::gameCenter().SignInGameCenter(record); });
  for (int i = 0; i < 3; ++i) client.Step(0.02);
  ASSERT_EQ(heard.size(), 3U);
  // The three outcomes can be told apart by the pointers: neither means that no player was
  // authenticated, both mean success, and a player without a signature means that only the signing
  // step failed.
  EXPECT_FALSE(heard[0].ok || heard[0].player || heard[0].signature);
  EXPECT_TRUE(heard[1].ok && heard[1].player && heard[1].signature);
  EXPECT_TRUE(!heard[2].ok && heard[2].player && !heard[2].signature) << "a failed signature still passes the player";
  client.Do([] { EXPECT_EQ(Authentication::gameCenter().playerName(), "Ann"); });
}

// The returned bool tells a caller whether a callback will follow. After false there is none, so
// code waiting for it would wait forever.
TEST(PlatformSignInTest, AKitOffItsPlatformAnswersFalseAndNeverCallsBack) {
  struct PlatformCase {
    RuntimePlatform platform;
    bool google, facebook, gameService;
  };
  // Google serves both phone platforms, Facebook only Android here, the game service only the
  // iPhone, and a server gets none of them.
  const PlatformCase cases[] = {{RuntimePlatform::Android, true, true, false},
                                {RuntimePlatform::IPhonePlayer, true, false, true},
                                {RuntimePlatform::LinuxServer, false, false, false}};
  for (const PlatformCase& c : cases) {
    ClientWorld client;
    int callbacks = 0;
    client.Do([&] {
      engine::Application::SetPlatform(c.platform);
      EXPECT_EQ(Authentication::google().SignInGoogle([&](bool, const engine::GoogleSignInUser*) { ++callbacks; }),
                c.google);
      EXPECT_EQ(Authentication::facebook().SignInFacebook([&](bool, const engine::FacebookLoginResult&) { ++callbacks; }),
                c.facebook);
      EXPECT_EQ(Authentication::gameCenter().SignInGameCenter(
                    [&](bool, const engine::GameServicePlayer*, const engine::GameServiceSignature*) { ++callbacks; }),
                c.gameService);
    });
    for (int i = 0; i < 4; ++i) client.Step(0.02);
    // Nothing is scripted, so no sign-in has a prepared success, yet each kit that started calls
    // back once. That makes 2 for Android, 2 for the iPhone and 0 for the server.
    EXPECT_EQ(callbacks, int{c.google} + int{c.facebook} + int{c.gameService});
  }
}

}  // namespace platform_sign_in_test
}  // namespace Korvane::Testing

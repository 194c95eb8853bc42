// A guest account linked to a password, Google or Facebook account through the scripted
// platform kits and the real master on loopback.

#include <gtest/gtest.h>

#include "client/session/account_linking_helper.h"
#include "client/session/korvane_game_manager.h"
#include "client/session/session_fixture.h"
#include "engine/services/platform_kits.h"
#include "masterserver/modules/auth_module.h"

namespace Korvane::Testing {
namespace account_linking_test {

using KGM = KorvaneGameManager;
using engine::HeadlessPlatformKits;

// The master's check of a Google identity token: "google-<name>" is the account "gid-<name>".
class FakeGoogleVerifier : public Vessik::MasterServer::IAuthProviderVerifier {
 public:
  // No value means that the identity is refused. The sign-in method is ignored, as this verifier
  // is registered for Google alone.
  std::optional<std::string> Verify(Vessik::MasterServer::SigninMethod,
                                    const Vessik::Networking::StringMap& credentials) override {
    const auto token = credentials.find("idtoken");
    // Searching backwards from position 0 can match at the very start only, so this is a test for
    // the prefix.
    if (token == credentials.end() || token->second.rfind("google-", 0) != 0) return std::nullopt;
    // "google-" has seven letters, so "google-ann" becomes "gid-ann". The same token gives the
    // same account each time, which the later login depends on.
    return "gid-" + token->second.substr(7);
  }
};

// Keeps what a linking callback heard, along with the state of the game at that moment. The -1
// cannot be a real count, so it shows that no callback has run.
struct Linked {
  bool called = false;
  int calls = 0;
  bool success = false;
  OptionalText error;
  bool guestWhenTold = true;
  int signOutsWhenTold = -1;
  // The callback writes through this, so the object must stay where it is until the answer has
  // come.
  SuccessCallback Callback() {
    return [this](bool ok, const OptionalText& text) {
      called = true;
      ++calls;
      success = ok;
      error = text;
      // Sampled inside the callback, because a check made after Pump could not tell whether the
      // guest state and the sign-outs changed before or after the caller was told.
      guestWhenTold = KGM::isGuest();
      signOutsWhenTold = HeadlessPlatformKits::current().Count("Google.SignOut") +
                         HeadlessPlatformKits::current().Count("Facebook.LogOut");
    };
  }
};

class AccountLinkingTest : public ::testing::Test {
 protected:
  AccountLinkingTest() {
    // Google is the one method given a verifier here, which is why the Facebook case below ends in
    // the master's refusal.
    f_.master().Auth().SetVerifier(Vessik::MasterServer::SigninMethod::Google, std::make_shared<FakeGoogleVerifier>());
  }

  // A signed-in guest; its user id.
  std::uint32_t SignedInGuest(const std::string& name) {
    // EXPECT is used because googletest's ASSERT macros return without a value and do not fit a
    // function that returns the user id.
    EXPECT_TRUE(f_.Connect(client_));
    // The token is kept so that a failed conversion can be checked to have left the guest's login
    // as it was.
    token_ = f_.RegisterGuest(client_, name);
    EXPECT_TRUE(f_.GuestLogin(client_, token_).hadAccount);
    return client_.Get([] { return KGM::state().userId; });
  }

  void Await(const Linked& linked) { ASSERT_TRUE(f_.Pump([&] { return linked.called; })); }

  SessionFixture f_;
  ClientWorld& client_ = f_.NewClient();
  std::string token_;
};

TEST_F(AccountLinkingTest, AConfirmedGoogleAccountTakesOverTheGuestAndItsRecord) {
  const std::uint32_t userId = SignedInGuest("Ann");
  Linked linked;
  std::string confirmedEmail;
  client_.Do([&] {
    // The sign-in is queued before the conversion starts, so that the scripted kit has an account
    // to hand over.
    HeadlessPlatformKits::current().googleSignIns.push_back(
        engine::GoogleSignInTask::Succeeds({"google-ann", "ann@example.com", "Ann"}));
    // True says that the conversion has started; its outcome comes through the second callback,
    // after the first has shown the account and received the player's answer.
    EXPECT_TRUE(AccountLinkingHelper::ConvertToGoogleAccount(
        [&](const engine::GoogleSignInUser& user, std::shared_ptr<ConfirmationCheck> check) {
          confirmedEmail = user.email;
          check->Confirm(true);
        },
        linked.Callback()));
  });
  Await(linked);
  EXPECT_TRUE(linked.success) << linked.error.value_or("");
  EXPECT_EQ(linked.calls, 1);
  EXPECT_FALSE(linked.guestWhenTold) << "the guest token goes before the callback";
  EXPECT_EQ(confirmedEmail, "ann@example.com");

  // The Google account signs in to the same player record.
  client_.Do([] { KGM::Logout(); });
  // Logging out takes effect while the worlds are pumped, so the test waits for the old connection
  // to end before it opens a new one.
  ASSERT_TRUE(f_.Pump([&] { return client_.Get([] { return !KGM::IsConnected(); }); }));
  ASSERT_TRUE(f_.Connect(client_));
  LoginOutcome outcome;
  client_.Do([&] { EXPECT_TRUE(KGM::GoogleLogin("google-ann", outcome.Callback())); });
  ASSERT_TRUE(f_.Pump([&] { return outcome.called; }));
  ASSERT_TRUE(outcome.hadAccount) << outcome.error.value_or("");
  // The same user id after a login by Google shows that the guest's record was taken over and not
  // replaced by a new one.
  EXPECT_EQ(client_.Get([] { return KGM::state().userId; }), userId);
}

TEST_F(AccountLinkingTest, EachFailureKeepsTheGuestAndSaysWhy) {
  SignedInGuest("Bea");
  struct Case {
    const char* name;
    std::function<void()> script;
    std::function<bool(SuccessCallback)> start;
    std::string error;
    int signOuts;  // of Google and Facebook, before the failure is told
  };
  // The generic first parameter lets one lambda serve every kind of account, whichever user type a
  // conversion passes.
  const auto refuse = [](auto&&, std::shared_ptr<ConfirmationCheck> check) { check->Confirm(false); };
  const auto confirm = [](auto&&, std::shared_ptr<ConfirmationCheck> check) { check->Confirm(true); };
  // A sign-out is expected in the cases where a platform sign-in was scripted, so that the
  // rejected account does not stay signed in. The first and last cases get no account and so
  // expect none.
  const Case cases[] = {
      {"no Google account on the device", [] {},
       [&](SuccessCallback done) { return AccountLinkingHelper::ConvertToGoogleAccount(confirm, done); }, "VF", 0},
      {"the player refuses the Google account",
       [] {
         HeadlessPlatformKits::current().googleSignIns.push_back(
             engine::GoogleSignInTask::Succeeds({"google-bea", "bea@example.com", "Bea"}));
       },
       [&](SuccessCallback done) { return AccountLinkingHelper::ConvertToGoogleAccount(refuse, done); }, "MSG_NP", 1},
      {"the master checks no Facebook accounts",
       [] { HeadlessPlatformKits::current().facebookLogins.push_back({false, "", "fb-token"}); },
       [&](SuccessCallback done) { return AccountLinkingHelper::ConvertToFacebookAccount(confirm, done); },
       "IR", 1},  // the master's refusal of a conversion it cannot check
      {"the game service cannot start on Android", [] {},
       [&](SuccessCallback done) { return AccountLinkingHelper::ConvertToGameCenterAccount(confirm, done); }, "VF",
       0},
  };
  // The cases share one guest on one connection, so a failure that damaged the guest would also
  // upset the cases after it.
  for (const Case& c : cases) {
    Linked linked;
    client_.Do([&] {
      auto& kits = HeadlessPlatformKits::current();
      // The counts add up over the kit's call log. Without clearing it, the Google sign-out of the
      // second case would make the Facebook case see 2 instead of 1.
      kits.calls.clear();
      c.script();
      // Even a conversion that is going to fail starts with true, so the reason has to be taken
      // from the callback.
      EXPECT_TRUE(c.start(linked.Callback())) << c.name;
    });
    Await(linked);
    EXPECT_FALSE(linked.success) << c.name;
    EXPECT_EQ(linked.error.value_or(""), c.error) << c.name;
    EXPECT_TRUE(linked.guestWhenTold) << c.name;
    EXPECT_EQ(linked.signOutsWhenTold, c.signOuts) << c.name;
    // The token is unchanged, so the player can still sign in as the same guest.
    EXPECT_EQ(client_.Get([] { return KGM::state().guestLoginToken; }), token_) << c.name;
  }
}

TEST_F(AccountLinkingTest, APasswordAccountKeepsTheRecordAndOnlyAGuestMayConvert) {
  const std::uint32_t userId = SignedInGuest("Cid");
  Linked linked;
  client_.Do([&] {
    EXPECT_TRUE(AccountLinkingHelper::ConvertToNormalAccount("cid0001", "password1", "cid@example.com", linked.Callback()));
  });
  Await(linked);
  ASSERT_TRUE(linked.success) << linked.error.value_or("");
  EXPECT_FALSE(linked.guestWhenTold);
  bool calledAgain = false;
  client_.Do([&] {
    // The account is no longer a guest, so the call is refused by its return value alone, and the
    // callback stays silent.
    EXPECT_FALSE(AccountLinkingHelper::ConvertToNormalAccount("cid0002", "password1", "cid@example.com",
                                                              [&](bool, const OptionalText&) { calledAgain = true; }));
  });
  // Twenty steps of 0.02, 0.4 in all, give a late callback the chance to show itself before the
  // flag is read.
  for (int i = 0; i < 20; ++i) client_.Step(0.02);
  EXPECT_FALSE(calledAgain);

  client_.Do([] { KGM::Logout(); });
  ASSERT_TRUE(f_.Pump([&] { return client_.Get([] { return !KGM::IsConnected(); }); }));
  ASSERT_TRUE(f_.Connect(client_));
  LoginOutcome outcome;
  client_.Do([&] { EXPECT_TRUE(KGM::NormalLogin("cid0001", "password1", outcome.Callback())); });
  ASSERT_TRUE(f_.Pump([&] { return outcome.called; }));
  ASSERT_TRUE(outcome.hadAccount) << outcome.error.value_or("");
  // The new name and password lead to the user id the guest had, so the record went along with the
  // conversion.
  EXPECT_EQ(client_.Get([] { return KGM::state().userId; }), userId);
}

TEST(ConfirmationCheckTest, TakesTheFirstAnswerOnly) {
  std::vector<bool> heard;
  ConfirmationCheck check([&](bool value) { heard.push_back(value); });
  // Before any answer the check already reads as not confirmed.
  EXPECT_FALSE(check.confirmed());
  check.Confirm(true);
  // The second answer is dropped: the listener has heard a single true, and the stored answer does
  // not turn back to false.
  check.Confirm(false);
  EXPECT_EQ(heard, std::vector<bool>{true});
  EXPECT_TRUE(check.confirmed());
}

}  // namespace account_linking_test
}  // namespace Korvane::Testing

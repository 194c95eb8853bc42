// The accounts client against the real master (the shared fixture: the accounts module
// over an SQLite store) with a mailer that keeps the mails, over reliable-UDP loopback
// connections.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "masterserver/modules/auth_module.h"
#include "masterserver/modules/hrx_auth_client.h"
#include "masterserver/modules/hrx_security.h"
#include "masterserver/modules/mail_sink.h"
#include "masterserver/modules/master_server_behaviour.h"
#include "masterserver/modules/peer_security_extension.h"
#include "masterserver/modules/testing/master_fixture.h"
#include "masterserver/net/client_socket_lidgren.h"
#include "masterserver/net/hrx.h"
#include "masterserver/net/hrx_op_codes.h"
#include "masterserver/net/serialization_extensions.h"

namespace Vessik::MasterServer {
namespace auth_client_test {

using Networking::ResponseStatus;
using Networking::StringMap;

// Both sides of a sign-in take it from here: the module as its GameVersion, and the clients
// through the "version" entry of their dictionaries.
constexpr const char* kVersion = "2.0.1";

// The three arguments of a login callback, copied so that a test can read them after the callback
// has returned. A refusal leaves info empty.
struct SignInResult {
  ResponseStatus status = ResponseStatus::Default;
  std::optional<AccountInfoPacket> info;
  std::optional<std::string> error;
};

// Register fills all three fields. Await leaves message null, because a SuccessCallback brings no
// text but the error.
struct Outcome {
  bool ok = false;
  std::optional<std::string> message;
  std::optional<std::string> error;
};

// Each test gets a master of its own, and each call of Connect gives a client on its own
// connection. Requests are asynchronous, so the helpers start one and then pump the fixture until
// the callback has filled a local optional.
class AuthClientTest : public ::testing::Test {
 protected:
  AuthClientTest()
      : fixture({.addModules = [this](engine::GameObject& o) { mailer = o.AddComponent<Testing::MailSink>(); }}),
        master(&fixture.Master()),
        accounts(&fixture.Auth()) {
    // Done in the body because the module exists only once the fixture is built, and before a
    // client can connect.
    accounts->GameVersion = kVersion;
    accounts->mailer = mailer;
  }

  void Pump(const std::function<bool()>& done) { fixture.Pump(done); }

  // The socket is kept beside the client so that a test can drop the link underneath it.
  struct Player {
    std::shared_ptr<Networking::BaseClientSocket> socket;
    std::unique_ptr<HrxAuthClient> auth;
  };
  // The returned reference points at the client on the heap, so it stays good when a later Connect
  // makes the vector move its elements. A reference to the Player itself would not.
  HrxAuthClient& Connect() {
    auto& player = players.emplace_back();
    player.socket = fixture.NewSocket();
    player.auth = std::make_unique<HrxAuthClient>(player.socket, std::make_shared<HrxSecurity>(player.socket));
    fixture.ConnectSocket(*player.socket);
    return *player.auth;
  }

  // Turns the callback form into a return value. If pumping ends with no answer, the result has
  // the status Default, which no test here expects, so the test fails on its own check.
  SignInResult SignIn(HrxAuthClient& auth, const StringMap& data) {
    std::optional<SignInResult> got;
    auth.LogIn(data, [&](ResponseStatus status, const AccountInfoPacket* info, const std::optional<std::string>& e) {
      // A null packet becomes an empty optional. Otherwise the packet is copied, so the result
      // does not depend on how long the client keeps its own.
      got = SignInResult{status, info ? std::optional(*info) : std::nullopt, e};
    });
    Pump([&] { return got.has_value(); });
    return got.value_or(SignInResult{});
  }
  // Method "0" is the one that goes with a login id and a password; the guest test uses "3" with a
  // token instead.
  static StringMap Credentials(const std::string& loginId, const std::string& password) {
    return {{"version", kVersion}, {"signinmethod", "0"}, {"loginid", loginId}, {"password", password}};
  }
  Outcome Register(HrxAuthClient& auth, const StringMap& data) {
    std::optional<Outcome> got;
    auth.Register(data, [&](bool ok, const std::optional<std::string>& message, const std::optional<std::string>& e) {
      got = Outcome{ok, message, e};
    });
    Pump([&] { return got.has_value(); });
    return got.value_or(Outcome{});
  }
  // For requests whose callback brings just success and error. The caller passes a lambda that
  // receives the callback and starts the request with it, so one helper serves calls with
  // different arguments.
  Outcome Await(const std::function<void(HrxAuthClient::SuccessCallback)>& call) {
    std::optional<Outcome> got;
    call([&](bool ok, const std::optional<std::string>& e) { got = Outcome{ok, std::nullopt, e}; });
    Pump([&] { return got.has_value(); });
    return got.value_or(Outcome{});
  }
  // Carries no "version", unlike Credentials: the master takes a registration without one.
  static StringMap NormalRegistration(const std::string& loginId, const std::string& username,
                                      const std::string& password, const std::string& email) {
    return {{"signinmethod", "0"}, {"loginid", loginId},   {"username", username},
            {"password", password}, {"email", email}};
  }

  // Must stay declared above fixture. The lambda given to the fixture writes this pointer while
  // the fixture is being built; declared below, the nullptr initialiser would run afterwards and
  // wipe it.
  Testing::MailSink* mailer = nullptr;
  Testing::MasterFixture fixture;
  MasterServerBehaviour* master;
  AuthModule* accounts;
  // Before the master goes.
  std::vector<Player> players;
};

TEST_F(AuthClientTest, RegistersThenSignsInAndRefusesAWrongPassword) {
  HrxAuthClient& auth = Connect();
  // Counters rather than flags, so that an event raised twice fails the test too.
  int registered = 0, signedIn = 0;
  auth.Registered().Subscribe([&] { ++registered; });
  auth.LoggedIn().Subscribe([&] { ++signedIn; });

  const Outcome reg = Register(auth, NormalRegistration("player01", "Player", "secret12", "Player@Example.com"));
  ASSERT_TRUE(reg.ok) << reg.error.value_or("");
  // A guest's registration returns its login token in this field; a normal one has nothing to
  // return there.
  EXPECT_EQ(reg.message, std::optional<std::string>(""));  // empty, not null
  EXPECT_EQ(registered, 1);

  // The account exists, so the refusal is about the password alone. The client's own state has to
  // stay signed out as well, not just the callback's answer.
  const SignInResult wrong = SignIn(auth, Credentials("player01", "wrong-pass"));
  EXPECT_EQ(wrong.status, ResponseStatus::Unauthorized);
  EXPECT_EQ(wrong.error, std::optional<std::string>("IC"));
  EXPECT_FALSE(wrong.info.has_value());
  EXPECT_FALSE(auth.IsLoggedIn());
  EXPECT_EQ(auth.AccountInfo(), nullptr);

  const SignInResult ok = SignIn(auth, Credentials("player01", "secret12"));
  ASSERT_EQ(ok.status, ResponseStatus::Success) << ok.error.value_or("");
  ASSERT_TRUE(ok.info.has_value());
  EXPECT_EQ(ok.info->Username, "Player");
  EXPECT_FALSE(ok.info->IsGuest);
  EXPECT_TRUE(auth.IsLoggedIn());
  ASSERT_NE(auth.AccountInfo(), nullptr);
  EXPECT_EQ(auth.AccountInfo()->Username, "Player");
  // One event after two attempts: the refused one raised none.
  EXPECT_EQ(signedIn, 1);

  // Signed in: a registration is refused before anything is sent.
  const Outcome again = Register(auth, NormalRegistration("player02", "Other", "secret12", "o@example.com"));
  // The login id and name are unused and the fields complete, so being signed in is the reason
  // left for the refusal.
  EXPECT_FALSE(again.ok);
  EXPECT_EQ(again.error, std::optional<std::string>("AlLI"));
}

TEST_F(AuthClientTest, GuestSignsInThenBecomesAMemberWithCredentials) {
  HrxAuthClient& guest = Connect();
  // Method "3" registers with a name alone. The message that comes back is the token the guest
  // signs in with from then on, in place of a login id and password.
  const Outcome reg = Register(guest, {{"signinmethod", "3"}, {"username", "guest42"}});
  ASSERT_TRUE(reg.ok) << reg.error.value_or("");
  const std::string token = reg.message.value_or("");
  ASSERT_FALSE(token.empty());

  const SignInResult asGuest = SignIn(guest, {{"version", kVersion}, {"signinmethod", "3"}, {"logintoken", token}});
  ASSERT_EQ(asGuest.status, ResponseStatus::Success) << asGuest.error.value_or("");
  EXPECT_EQ(asGuest.info->Username, "guest42");

  const Outcome converted = Await([&](HrxAuthClient::SuccessCallback done) {
    // The token says which account to convert, and the other entries are the credentials it gets.
    // No username is sent.
    guest.ConvertGuestAccount({{"guestlogintoken", token},
                               {"signinmethod", "0"},
                               {"loginid", "member01"},
                               {"password", "member-pw"},
                               {"email", "member@example.com"}},
                              done);
  });
  ASSERT_TRUE(converted.ok) << converted.error.value_or("");
  EXPECT_TRUE(guest.IsLoggedIn());  // conversion leaves the sign-in as it is

  HrxAuthClient& member = Connect();
  const SignInResult asMember = SignIn(member, Credentials("member01", "member-pw"));
  // The account is still signed in as the guest on the other connection.
  EXPECT_EQ(asMember.status, ResponseStatus::Unauthorized);
  EXPECT_EQ(asMember.error, std::optional<std::string>("TAIALI"));
  // The refused attempt is what makes the master drop the guest. Without this wait the retry below
  // could arrive while the guest is still signed in and meet the same refusal.
  Pump([&] { return !guest.IsLoggedIn(); });  // the master drops the older connection

  HrxAuthClient& later = Connect();
  const SignInResult retry = SignIn(later, Credentials("member01", "member-pw"));
  ASSERT_EQ(retry.status, ResponseStatus::Success) << retry.error.value_or("");
  // The conversion changed how the account signs in, not its name: the member signs in as member01
  // and is still guest42.
  EXPECT_EQ(retry.info->Username, "guest42");
}

TEST_F(AuthClientTest, ResetCodeFromTheMailChangesThePassword) {
  HrxAuthClient& auth = Connect();
  ASSERT_TRUE(Register(auth, NormalRegistration("resetme1", "Resetter", "old-pass", "reset@example.com")).ok);

  const Outcome requested = Await([&](auto done) { auth.RequestPasswordReset("reset@example.com", done); });
  ASSERT_TRUE(requested.ok) << requested.error.value_or("");
  // Stops the test here if no mail came, since the next line reads the first element.
  ASSERT_EQ(mailer->Mails().size(), 1u);
  EXPECT_EQ(mailer->Mails()[0].to, "reset@example.com");
  const std::string code = mailer->CodeAfter("reset code is: ");
  ASSERT_FALSE(code.empty());

  const Outcome badCode = Await([&](auto done) {
    // A character added to the real code makes it wrong whatever code was drawn.
    auth.ChangePassword({"reset@example.com", code + "x", "new-pass"}, done);
  });
  EXPECT_FALSE(badCode.ok);
  EXPECT_EQ(badCode.error, std::optional<std::string>("ICP"));

  // The same code still works after the failed try, so one wrong guess does not use it up.
  const Outcome changed = Await([&](auto done) { auth.ChangePassword({"reset@example.com", code, "new-pass"}, done); });
  ASSERT_TRUE(changed.ok) << changed.error.value_or("");

  // The old password goes first, while the connection is still signed out, so its refusal cannot
  // come from an earlier sign-in.
  EXPECT_EQ(SignIn(auth, Credentials("resetme1", "old-pass")).status, ResponseStatus::Unauthorized);
  EXPECT_EQ(SignIn(auth, Credentials("resetme1", "new-pass")).status, ResponseStatus::Success);
}

TEST_F(AuthClientTest, DisconnectedClientRefusesAtOnceAndDroppingTheLinkSignsOut) {
  HrxAuthClient& auth = Connect();
  ASSERT_TRUE(Register(auth, NormalRegistration("leaver01", "Leaver", "secret12", "leave@example.com")).ok);
  ASSERT_EQ(SignIn(auth, Credentials("leaver01", "secret12")).status, ResponseStatus::Success);
  int signedOut = 0;
  auth.LoggedOut().Subscribe([&] { ++signedOut; });

  players.back().socket->Disconnect();
  // The drop takes effect while the fixture is pumped, so the checks on the client's state have to
  // wait for it.
  Pump([&] { return !players.back().socket->IsConnected(); });
  EXPECT_FALSE(auth.IsLoggedIn());
  EXPECT_EQ(signedOut, 1);

  // The credentials are right and the same ones worked above; what is missing is the link. Both
  // callback forms report that with the same code.
  const SignInResult refused = SignIn(auth, Credentials("leaver01", "secret12"));
  EXPECT_EQ(refused.status, ResponseStatus::Error);
  EXPECT_EQ(refused.error, std::optional<std::string>("MSG_NCS"));
  const Outcome reset = Await([&](auto done) { auth.RequestPasswordReset("leave@example.com", done); });
  EXPECT_EQ(reset.error, std::optional<std::string>("MSG_NCS"));
  auth.LogOut();  // signed out already: nothing more
  EXPECT_EQ(signedOut, 1);
}

TEST_F(AuthClientTest, ConfirmationCodeFromTheMailConfirmsTheAddressOnce) {
  HrxAuthClient& auth = Connect();
  const Outcome registered = Register(auth, NormalRegistration("confirm1", "Confirmer", "secret12", "Me@Example.com"));
  ASSERT_TRUE(registered.ok) << registered.error.value_or("");
  // Asking for a confirmation code needs a signed-in client; a signed-out one is refused with
  // MSG_YNL.
  ASSERT_EQ(SignIn(auth, Credentials("confirm1", "secret12")).status, ResponseStatus::Success);
  std::vector<std::string> confirmed;
  // Keeps each name, so the size check at the end also shows that the event came once.
  accounts->EmailConfirmed().Subscribe([&](IAccountData& account) { confirmed.push_back(account.GetUsername()); });

  const Outcome requested = Await([&](auto done) { auth.RequestEmailConfirmationCode(done); });
  ASSERT_TRUE(requested.ok) << requested.error.value_or("");
  ASSERT_EQ(mailer->Mails().size(), 1u);
  EXPECT_EQ(mailer->Mails()[0].to, "me@example.com");
  const std::string code = mailer->CodeAfter("confirmation code is: ");
  EXPECT_EQ(code.size(), 8u);

  // Picks a code sure to differ from the mailed one. Should the mail hold "00000000", "11111111"
  // is sent.
  const Outcome wrong = Await([&](auto done) { auth.ConfirmEmail(code == "00000000" ? "11111111" : "00000000", done); });
  EXPECT_FALSE(wrong.ok);
  EXPECT_EQ(wrong.error, std::optional<std::string>("ICP"));
  EXPECT_TRUE(confirmed.empty());

  const Outcome right = Await([&](auto done) { auth.ConfirmEmail(code, done); });
  ASSERT_TRUE(right.ok) << right.error.value_or("");
  EXPECT_EQ(confirmed, std::vector<std::string>{"Confirmer"});
  // The confirmation has to show in two places: the account of the signed-in user, held by the
  // master, and the record read back from the store below.
  EXPECT_TRUE(accounts->GetLoggedInUser("Confirmer")->AccountData()->GetIsEmailConfirmed());
  std::shared_ptr<IAccountData> stored;
  Hrx::Server().DbAccessors.GetAccessor<IAuthDatabase>()->GetAccount("confirm1", [&](auto a) { stored = a; });
  // Checked with no pumping in between, so the store's callback has to run before GetAccount
  // returns.
  ASSERT_TRUE(stored);
  EXPECT_TRUE(stored->GetIsEmailConfirmed());

  // Used up, and a confirmed address needs no new code.
  EXPECT_EQ(Await([&](auto done) { auth.ConfirmEmail(code, done); }).error, std::optional<std::string>("ICP"));
  EXPECT_EQ(Await([&](auto done) { auth.RequestEmailConfirmationCode(done); }).error,
            std::optional<std::string>("IR"));
  // Neither refused request raised the event again or sent a second mail.
  EXPECT_EQ(confirmed.size(), 1u);
  EXPECT_EQ(mailer->Mails().size(), 1u);
}

TEST_F(AuthClientTest, RequestsThatNeedASignInOrALinkRefuseWithoutSending) {
  HrxAuthClient& signedOut = Connect();
  HrxAuthClient& offline = Connect();
  // The last player is the offline client, as it was connected second. The other one keeps its
  // link, so its refusals come from not being signed in.
  players.back().socket->Disconnect();
  Pump([&] { return !players.back().socket->IsConnected(); });
  struct Case {
    const char* name;
    HrxAuthClient* client;
    std::function<void(HrxAuthClient&, HrxAuthClient::SuccessCallback)> call;
    const char* error;
  };
  // Generic in the callback, so that both lambdas fit the std::function in Case.
  const auto requestCode = [](HrxAuthClient& c, auto done) { c.RequestEmailConfirmationCode(done); };
  const auto confirm = [](HrxAuthClient& c, auto done) { c.ConfirmEmail("12345678", done); };
  const std::vector<Case> cases = {
      {"code, signed out", &signedOut, requestCode, "MSG_YNL"},
      {"confirm, signed out", &signedOut, confirm, "MSG_YNL"},
      {"code, not connected", &offline, requestCode, "MSG_NCS"},
      {"confirm, not connected", &offline, confirm, "MSG_NCS"},
  };
  for (const Case& c : cases) {
    // Refused before anything is sent: the callback has run when the call returns.
    std::optional<Outcome> got;
    c.call(*c.client, [&](bool ok, const std::optional<std::string>& e) { got = Outcome{ok, std::nullopt, e}; });
    ASSERT_TRUE(got.has_value()) << c.name;
    EXPECT_FALSE(got->ok) << c.name;
    EXPECT_EQ(got->error, std::optional<std::string>(c.error)) << c.name;
  }
  // These two take a LoginCallback, so they cannot join the table above. Each is wrapped in a
  // std::function by name because the elements of the braced list need one common type.
  for (auto logIn : {std::function<void(HrxAuthClient::LoginCallback)>(
                         [&](auto done) { offline.LogIn(std::string("ann"), std::string("pw"), done); }),
                     std::function<void(HrxAuthClient::LoginCallback)>([&](auto done) { offline.LogInAsGuest(done); })}) {
    std::optional<SignInResult> got;
    logIn([&](ResponseStatus status, const AccountInfoPacket*, const std::optional<std::string>& e) {
      got = SignInResult{status, std::nullopt, e};
    });
    // No pumping here either: the refusal has to come from within the call.
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->status, ResponseStatus::Error);
    EXPECT_EQ(got->error, std::optional<std::string>("MSG_NCS"));
  }
}

TEST_F(AuthClientTest, ShortSignInFormsSendTheirDictionaryEncrypted) {
  // The master's sign-in handler is swapped for one that shows what arrived.
  std::vector<StringMap> arrived;
  master->SetHandler(Networking::HrxOpCodes::LogIn, [&](const Networking::IncommingMessagePtr& message) {
    // The key the master holds for this peer. A dictionary that comes out readable shows that the
    // client encrypted with the same one.
    const auto key = message->Peer()->GetExtension<PeerSecurityExtension>()->AesKey;
    StringMap data;
    // If decryption fails, data stays empty and is kept all the same, so the comparison at the end
    // fails instead of the test waiting.
    if (auto plain = HrxSecurity(nullptr).DecryptAES(message->AsBytes(), key.value_or("")))
      Networking::SerializationExtensions::FromBytes(data, *plain);
    arrived.push_back(data);
    // The client's callback needs an answer. A refusal also leaves it signed out, ready for the
    // second form.
    message->Respond(std::string_view("IGV"), ResponseStatus::Invalid);
  });
  HrxAuthClient& auth = Connect();
  std::optional<SignInResult> got;
  const auto keep = [&](ResponseStatus status, const AccountInfoPacket*, const std::optional<std::string>& e) {
    got = SignInResult{status, std::nullopt, e};
  };
  auth.LogIn(std::string("ann"), std::string("secret12"), keep);
  Pump([&] { return got.has_value(); });
  EXPECT_EQ(got->status, ResponseStatus::Invalid);
  EXPECT_EQ(got->error, std::optional<std::string>("IGV"));
  // Without this the next Pump would end at once on the first answer.
  got.reset();
  auth.LogInAsGuest(keep);
  Pump([&] { return got.has_value(); });
  EXPECT_EQ(got->status, ResponseStatus::Invalid);
  // The short forms send these entries and nothing else: no version and no sign-in method. The
  // guest form is a single "guest" key with an empty value.
  EXPECT_EQ(arrived, (std::vector<StringMap>{{{"username", "ann"}, {"password", "secret12"}}, {{"guest", ""}}}));
  EXPECT_FALSE(auth.IsLoggedIn());
}

}  // namespace auth_client_test
}  // namespace Vessik::MasterServer

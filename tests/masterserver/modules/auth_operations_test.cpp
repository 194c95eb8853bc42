// The accounts module's operations beyond signing in: e-mail confirmation (store and
// master), suspension and undoing a registration through the module, the game server's
// account lookup, and the retrying find and update of the store helper. The store runs on
// every backend; the master is the shared one over loopback.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "masterserver/docdb/test_backends.h"
#include "masterserver/modules/auth_db_mongo.h"
#include "masterserver/modules/auth_module.h"
#include "masterserver/modules/hrx_auth_server.h"
#include "masterserver/modules/hrx_security.h"
#include "masterserver/modules/mail_sink.h"
#include "masterserver/modules/mongo_db_helper.h"
#include "masterserver/modules/testing/master_fixture.h"
#include "masterserver/net/hrx_op_codes.h"
#include "masterserver/net/serialization_extensions.h"

namespace Vessik::MasterServer {
namespace auth_operations_test {

using docdb_test::BackendTest;
using Networking::HrxOpCodes;
using Networking::ResponseStatus;
using Networking::StringMap;
using Check = PasswordResetCodeCheck;
using Clock = std::chrono::system_clock;

// --- the store --------------------------------------------------------------------------

class EmailConfirmationStoreTest : public BackendTest {
 protected:
  // A fatal failure in the base set-up returns from that function alone. The check keeps the store
  // from being built on a database that was not opened.
  void SetUp() override {
    BackendTest::SetUp();
    if (HasFatalFailure()) return;
    store_ = std::make_unique<AuthDbMongo>(db_);
    // The store reads its time through this lambda at each call, so a test lets a code age by
    // moving now_ forward instead of waiting.
    store_->SetNow([this] { return now_; });
  }

  // A stored normal account; its e-mail is `loginId` at example.com.
  std::shared_ptr<IAccountData> Stored(const std::string& loginId) {
    auto account = store_->CreateAccountObject();
    account->SetUsername("user-" + loginId);
    account->SetLoginID(loginId);
    // Mixed case on purpose: the test of the stored code looks its record up under the lower-case
    // address.
    account->SetEmail(loginId + "@Example.com");
    bool ok = false;
    store_->InsertNewNormalAccount(*account, [&](bool inserted, const auto&) { ok = inserted; });
    // Read straight after the call, with nothing pumped: the store's callbacks are expected to run
    // before its methods return. The helpers below count on the same.
    EXPECT_TRUE(ok) << loginId;
    return account;
  }
  void Save(const IAccountData& account, const std::string& code) {
    bool done = false;
    store_->SaveEmailConfirmationCode(account, code, [&] { done = true; });
    EXPECT_TRUE(done);
  }
  Check Confirm(const IAccountData& account, const std::string& code) {
    std::optional<Check> result;
    store_->ConfirmEmail(account, code, [&](Check r) { result = r; });
    EXPECT_TRUE(result.has_value());
    // The fallback just gives the function a value; a callback that did not run has already failed
    // the line above.
    return result.value_or(Check::NoCode);
  }
  // Reads the account afresh instead of asking the object the test holds, so it shows what was
  // written to the store.
  bool ConfirmedInStore(const std::string& loginId) {
    std::shared_ptr<IAccountData> found;
    store_->GetAccount(loginId, [&](auto account) { found = account; });
    EXPECT_TRUE(found) << loginId;
    return found && found->GetIsEmailConfirmed();
  }

  // A fixed start keeps the results independent of the real clock. Declared before store_, so that
  // it outlives the store that reads it.
  Clock::time_point now_ = Clock::time_point(std::chrono::seconds(1'900'000'000));
  std::unique_ptr<AuthDbMongo> store_;
};
DOCDB_ALL_BACKENDS(EmailConfirmationStoreTest);

TEST_P(EmailConfirmationStoreTest, CodeIsKeptHashedAndConfirmsTheAddressOnce) {
  auto account = Stored("anna0001");
  EXPECT_FALSE(ConfirmedInStore("anna0001"));
  Save(*account, "abcd1234");
  const auto record = db_->GetCollection("emailConfirmCodes").FindOne({{"Email", "anna0001@example.com"}});
  ASSERT_TRUE(record);
  // Searches the whole record as text, so the plain code may not appear in a field of any name.
  EXPECT_EQ(record->dump().find("abcd1234"), std::string::npos);

  // One character off. The right code is still accepted afterwards, so a wrong try does not spend
  // it.
  EXPECT_EQ(Confirm(*account, "abcd1235"), Check::Wrong);
  EXPECT_FALSE(ConfirmedInStore("anna0001"));
  EXPECT_EQ(Confirm(*account, "abcd1234"), Check::Valid);
  EXPECT_TRUE(ConfirmedInStore("anna0001"));
  // A used code is gone, which is why the answer is NoCode and not Wrong.
  EXPECT_EQ(Confirm(*account, "abcd1234"), Check::NoCode);
  // An account stored before addresses were confirmed reads as unconfirmed.
  db_->GetCollection("accounts").Insert(
      {{"SigninMethod", 0}, {"LoginID", "older001"}, {"Username", "Older"}, {"Password", "x"}});
  EXPECT_FALSE(ConfirmedInStore("older001"));
}

TEST_P(EmailConfirmationStoreTest, CodeLapsesDiesAfterFiveWrongTriesAndFollowsItsAddress) {
  struct Case {
    const char* name;
    // Runs between mailing "good1234" and presenting it.
    std::function<void(IAccountData&)> meanwhile;
    Check expected;
  };
  // The first two cases fix the edge of a code's life: at exactly 24 hours it has expired, one
  // second earlier it is valid. Time is not set back between cases; each one mails its own code,
  // whose life starts at the current now_.
  const std::vector<Case> cases = {
      {"a day later", [&](IAccountData&) { now_ += std::chrono::hours(24); }, Check::Expired},
      {"a second before", [&](IAccountData&) { now_ += std::chrono::hours(24) - std::chrono::seconds(1); },
       Check::Valid},
      {"four wrong tries",
       [&](IAccountData& a) {
         // Four is the most a code survives: the right one is still accepted after these.
         for (int i = 0; i < 4; ++i) EXPECT_EQ(Confirm(a, "bad00000"), Check::Wrong);
       },
       Check::Valid},
      {"five wrong tries",
       [&](IAccountData& a) {
         for (int i = 0; i < 4; ++i) Confirm(a, "bad00000");
         // The fifth wrong try already answers TooManyTries, and the right code presented
         // afterwards gets the same answer.
         EXPECT_EQ(Confirm(a, "bad00000"), Check::TooManyTries);
       },
       Check::TooManyTries},
      {"a newer code", [&](IAccountData& a) { Save(a, "newer123"); }, Check::Wrong},
      {"the address changed",
       [&](IAccountData& a) {
         // The code was saved for the old address. Once the account has a new one, no code is
         // found for it, so a mail sent to one address cannot confirm another.
         a.SetEmail("elsewhere@example.com");
         store_->UpdateAccount(a, {});
       },
       Check::NoCode},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A fresh account for each case, case0001 and so on, so that wrong tries and newer codes do
    // not carry over to the next.
    const std::string loginId = "case000" + std::to_string(++n);
    auto account = Stored(loginId);
    Save(*account, "good1234");
    c.meanwhile(*account);
    EXPECT_EQ(Confirm(*account, "good1234"), c.expected) << c.name;
    // Valid is the one result that may mark the address as confirmed.
    EXPECT_EQ(ConfirmedInStore(loginId), c.expected == Check::Valid) << c.name;
  }
  // A code killed by wrong tries is replaced by the next one mailed.
  auto account = Stored("again001");
  Save(*account, "good1234");
  for (int i = 0; i < 5; ++i) Confirm(*account, "bad00000");
  // Saving has to replace the count of tries along with the code. With the five tries kept, the
  // new code would be refused as well.
  Save(*account, "next1234");
  EXPECT_EQ(Confirm(*account, "next1234"), Check::Valid);
}

TEST_P(EmailConfirmationStoreTest, SafeFindGivesEveryMatchAndSafeUpdateChangesOne) {
  const auto items = db_->GetCollection("items");
  // Items 1 and 2 get kind "a", item 3 gets kind "b".
  for (int n : {1, 2, 3}) items.Insert({{"kind", n < 3 ? "a" : "b"}, {"n", n}});
  const auto kindA = MongoDbHelper::SafeFind(items, {{"kind", "a"}}, AuthDbMongo::Attempts);
  ASSERT_EQ(kindA.size(), 2u);
  // The sum 1 + 2 holds in whichever order the matches come back.
  EXPECT_EQ(kindA[0]["n"].get<int>() + kindA[1]["n"].get<int>(), 3);
  EXPECT_NE(kindA[0]["_id"], kindA[1]["_id"]);
  EXPECT_TRUE(MongoDbHelper::SafeFind(items, {{"kind", "c"}}, AuthDbMongo::Attempts).empty());

  DocDb::Update four;
  four.set = {{"n", 4}};
  // The fourth argument says whether to insert when nothing matches. Here a match exists, so it
  // makes no difference.
  EXPECT_TRUE(MongoDbHelper::SafeUpdate(items, {{"kind", "b"}}, four, false, AuthDbMongo::Attempts));
  EXPECT_EQ((*items.FindOne({{"kind", "b"}}))["n"], 4);
  // Nothing has kind "c": without inserting, the update reports false; with inserting, the next
  // line reports true.
  EXPECT_FALSE(MongoDbHelper::SafeUpdate(items, {{"kind", "c"}}, four, false, AuthDbMongo::Attempts));
  EXPECT_TRUE(MongoDbHelper::SafeUpdate(items, {{"kind", "c"}}, four, true, AuthDbMongo::Attempts));
  // The changed "b" item and the newly inserted "c" one.
  EXPECT_EQ(MongoDbHelper::SafeFind(items, {{"n", 4}}, AuthDbMongo::Attempts).size(), 2u);
}

// --- the master -------------------------------------------------------------------------

struct Outcome {
  bool ok = false;
  std::optional<std::string> error;
  // Whether the callback ran on the thread that started the call, which is also the one that pumps
  // the master.
  bool onMainThread = false;
};

// Most tests here send raw requests to the master instead of going through HrxAuthClient, which
// refuses some of them before anything is sent. That way the master's own checks answer.
class AuthOperationsTest : public ::testing::Test {
 protected:
  using Client = Testing::MasterFixture::Client;

  AuthOperationsTest()
      : master({.addModules = [this](engine::GameObject& o) { mailSink = o.AddComponent<Testing::MailSink>(); }}) {
    master.Auth().mailer = mailSink;
    // The module's clock reads the member below, so a test passes the time between two mails by
    // adding to it.
    master.Auth().Realtime = [this] { return realtime; };
  }

  // Encrypts the dictionary with the key of this client's connection, the form in which the master
  // expects its sign-in and registration requests.
  Testing::Answer Send(Client& client, std::int16_t opCode, const StringMap& data) {
    HrxSecurity security(client.socket);
    return master.Ask(client, opCode,
                      security.EncryptAES(Networking::SerializationExtensions::ToBytes(data), client.aesKey));
  }
  // Returns nothing because ASSERT_EQ may be used only in a function returning void. The answer's
  // text in the message tells why a registration failed.
  void Register(Client& client, const std::string& loginId, const std::string& username) {
    const auto answer = Send(client, HrxOpCodes::RegisterAccount,
                             {{"signinmethod", "0"},
                              {"loginid", loginId},
                              {"username", username},
                              {"password", "secret12"},
                              {"email", loginId + "@example.com"}});
    ASSERT_EQ(answer.status, ResponseStatus::Success) << loginId << ": " << answer.Text();
  }
  // On a connection of its own, which a success leaves signed in.
  Testing::Answer SignIn(const std::string& loginId) {
    return Send(master.Connect(), HrxOpCodes::LogIn,
                {{"version", master.Auth().GameVersion},
                 {"signinmethod", "0"},
                 {"loginid", loginId},
                 {"password", "secret12"}});
  }
  // The result is held by a shared pointer that the callback copies, so a callback that comes
  // after the pumping has ended still writes to live memory. The thread is noted before the call,
  // for comparison inside the callback.
  Outcome Await(const std::function<void(IAuthDatabase::SuccessCallback)>& call) {
    auto got = std::make_shared<std::optional<Outcome>>();
    const auto main = std::this_thread::get_id();
    call([got, main](bool ok, const std::optional<std::string>& error) {
      *got = Outcome{ok, error, std::this_thread::get_id() == main};
    });
    master.Pump([&] { return got->has_value(); });
    return got->value_or(Outcome{});
  }
  // For requests whose payload is plain text, such as a confirmation code, or empty. Nothing is
  // encrypted here.
  Testing::Answer Plain(Client& client, std::int16_t opCode, const std::string& text = {}) {
    return master.Ask(client, opCode, std::vector<std::uint8_t>(text.begin(), text.end()));
  }
  // The spacing test calls it after each of two mails and relies on getting the newer code the
  // second time.
  std::string MailedCode() const { return mailSink->CodeAfter("confirmation code is: "); }

  // Both this and realtime must stay above master. Building the master sets the pointer, which a
  // later initialiser would wipe, and the module's clock reads realtime for as long as the master
  // lives.
  Testing::MailSink* mailSink = nullptr;
  double realtime = 1000;
  Testing::MasterFixture master;
};

TEST_F(AuthOperationsTest, SuspensionsThroughTheModuleRefuseSignInsUntilLifted) {
  Register(master.Connect(), "suspend1", "Suspended");
  struct Case {
    const char* name;
    bool permanent;
    int day, month, year;
    const char* refusal;
  };
  // The suspension is not lifted between cases, so each one also shows that a new suspension
  // replaces the one before: the dated refusal follows a permanent one. A permanent suspension has
  // no use for the date and passes zeros.
  const std::vector<Case> cases = {
      {"permanent", true, 0, 0, 0, "Your account has been suspended. Please contact us."},
      {"dated", false, 5, 7, 2031, "Your account has been suspended till 5/7/2031. Please contact us."},
      // Past the end of the clock's nanoseconds (2262).
      {"far ahead", false, 5, 7, 2999, "Your account has been suspended till 5/7/2999. Please contact us."},
  };
  for (const Case& c : cases) {
    const Outcome suspended = Await([&](auto done) {
      master.Auth().SuspendAccount("Suspended", c.permanent, c.day, c.month, c.year, done);
    });
    EXPECT_TRUE(suspended.ok) << c.name << ": " << suspended.error.value_or("");
    // The module has to bring the answer back to the thread that pumps it, wherever the store did
    // its work.
    EXPECT_TRUE(suspended.onMainThread) << c.name;
    const auto refused = SignIn("suspend1");
    EXPECT_EQ(refused.status, ResponseStatus::Invalid) << c.name;
    EXPECT_EQ(refused.Text(), c.refusal) << c.name;
  }
  EXPECT_TRUE(Await([&](auto done) { master.Auth().UnsuspendAccount("Suspended", done); }).ok);
  // The refusals above left nothing behind: the same credentials work once the suspension is
  // lifted.
  EXPECT_EQ(SignIn("suspend1").status, ResponseStatus::Success);

  for (const Outcome& unknown :
       {Await([&](auto done) { master.Auth().SuspendAccount("Nobody", true, 0, 0, 0, done); }),
        Await([&](auto done) { master.Auth().UnsuspendAccount("Nobody", done); })}) {
    EXPECT_FALSE(unknown.ok);
    EXPECT_EQ(unknown.error, std::optional<std::string>("ANF"));
  }
}

TEST_F(AuthOperationsTest, AStoredSuspensionThatIsNoDateIsLoggedAndLetsTheUserIn) {
  // The cases hold numbers beyond a byte, a month 13, a 31 February and a day 32. The year is 2200
  // for all of them, so a date quietly turned into a real one would lie ahead and refuse the
  // sign-in: 31 February rolled over would be 3 March 2200.
  struct Case {
    int day, month;
  };
  // 257 and 263 are 1 and 7 once cut to a byte: a day in the future.
  const std::vector<Case> cases = {{257, 7}, {5, 263}, {5, 13}, {31, 2}, {32, 1}};
  int n = 0;
  for (const Case& c : cases) {
    // An account of its own for each case, so that the logged name belongs to one bad date.
    const std::string loginId = "baddate" + std::to_string(++n);
    const std::string name = "Odd" + std::to_string(n);
    Register(master.Connect(), loginId, name);
    // Suspending with such a date still reports success, so it is the sign-in that meets it.
    ASSERT_TRUE(Await([&](auto done) { master.Auth().SuspendAccount(name, false, c.day, c.month, 2200, done); }).ok);
    // Started just before the sign-in, so that the count covers its messages and not those of the
    // set-up.
    engine::LogCapture log;
    const auto answer = SignIn(loginId);
    EXPECT_EQ(answer.status, ResponseStatus::Success) << c.day << "/" << c.month << ": " << answer.Text();
    master.Pump([&] { return log.Count(engine::LogSeverity::Error, "suspension date of account " + name) == 1; });
  }
}

TEST_F(AuthOperationsTest, GuestConversionToAnyMethodButNormalIsAnInvalidRequest) {
  Client& guest = master.Connect();
  const auto registered = Send(guest, HrxOpCodes::RegisterAccount, {{"signinmethod", "3"}, {"username", "guest77"}});
  ASSERT_EQ(registered.status, ResponseStatus::Success);
  const std::string token = registered.Text();
  // "0", the normal method, is the one left out. Tokens and credentials are both sent each time,
  // so that a refusal is not for want of a field.
  for (const char* method : {"1", "2", "3", "4", "5", "9"}) {
    const auto answer = Send(guest, HrxOpCodes::ConvertGuestAccount,
                             {{"guestlogintoken", token},
                              {"signinmethod", method},
                              {"idtoken", "x"},
                              {"inputtoken", "x"},
                              {"loginid", "member77"},
                              {"password", "secret12"},
                              {"email", "m77@example.com"}});
    EXPECT_EQ(answer.status, ResponseStatus::Error) << method;
    EXPECT_EQ(answer.Text(), "IR") << method;
  }
  // Still the guest it was.
  const auto asGuest = Send(master.Connect(), HrxOpCodes::LogIn,
                            {{"version", master.Auth().GameVersion}, {"signinmethod", "3"}, {"logintoken", token}});
  // The old token still signs in, on a new connection: none of the refused conversions used it up.
  EXPECT_EQ(asGuest.status, ResponseStatus::Success) << asGuest.Text();
}

TEST_F(AuthOperationsTest, UndoingARegistrationRemovesTheAccountAndFreesItsName) {
  Register(master.Connect(), "undo0001", "Undone");
  // Holds the name and the module; the account is removed when Undo is called.
  UndoAccountRegistration undo("Undone", master.Auth());
  const Outcome undone = Await([&](auto done) { undo.Undo(done); });
  EXPECT_TRUE(undone.ok) << undone.error.value_or("");
  EXPECT_TRUE(undone.onMainThread);
  // The same answer as for a wrong password, so a client cannot tell from it that the account is
  // gone.
  EXPECT_EQ(SignIn("undo0001").Text(), "IC");
  // Uses the same login id, name and address again, which shows that none of the three is still
  // taken.
  Register(master.Connect(), "undo0001", "Undone");
  EXPECT_EQ(SignIn("undo0001").status, ResponseStatus::Success);
}

TEST_F(AuthOperationsTest, ConfirmationRequestsNeedASignedInUserWithAnAddressToConfirm) {
  Client& anonymous = master.Connect();
  Client& guest = master.Connect();
  const auto registered = Send(guest, HrxOpCodes::RegisterAccount, {{"signinmethod", "3"}, {"username", "guest88"}});
  // The guest has to be signed in to get past the first check, so that its refusal below is about
  // the missing address.
  ASSERT_EQ(Send(guest, HrxOpCodes::LogIn,
                 {{"version", master.Auth().GameVersion}, {"signinmethod", "3"}, {"logintoken", registered.Text()}})
                .status,
            ResponseStatus::Success);
  Client& member = master.SignedIn("member88");
  struct Case {
    const char* name;
    Client* client;
    std::int16_t opCode;
    std::string data;
    ResponseStatus status;
    const char* text;
  };
  // The cases follow the order of the checks. Without a sign-in the answer is YMSF whatever was
  // sent; then a request that lacks what it needs, an address or a code, gets IR; last, a code
  // that was not mailed gets ICP, the same as a wrong one.
  const std::vector<Case> cases = {
      {"code, not signed in", &anonymous, HrxOpCodes::RequestEmailConfirmCode, "", ResponseStatus::Unauthorized,
       "YMSF"},
      {"confirm, not signed in", &anonymous, HrxOpCodes::ConfirmEmail, "12345678", ResponseStatus::Unauthorized,
       "YMSF"},
      {"code, guest without an address", &guest, HrxOpCodes::RequestEmailConfirmCode, "", ResponseStatus::Error,
       "IR"},
      {"confirm, no code given", &member, HrxOpCodes::ConfirmEmail, "", ResponseStatus::Error, "IR"},
      {"confirm, nothing mailed", &member, HrxOpCodes::ConfirmEmail, "12345678", ResponseStatus::Unauthorized,
       "ICP"},
  };
  for (const Case& c : cases) {
    const auto answer = Plain(*c.client, c.opCode, c.data);
    EXPECT_EQ(answer.status, c.status) << c.name;
    EXPECT_EQ(answer.Text(), c.text) << c.name;
  }
  // Covers the set-up too: registering and signing in send no confirmation mail by themselves.
  EXPECT_TRUE(mailSink->Mails().empty());
}

TEST_F(AuthOperationsTest, ConfirmationMailsAreSpacedAndFiveWrongCodesKillTheCode) {
  Client& member = master.SignedIn("spacer");
  int confirmed = 0;
  // Counts the events, so the test can show that none came from the wrong codes and exactly one
  // from the right one.
  master.Auth().EmailConfirmed().Subscribe([&](IAccountData& account) {
    EXPECT_EQ(account.GetUsername(), "spacer");
    ++confirmed;
  });
  ASSERT_EQ(Plain(member, HrxOpCodes::RequestEmailConfirmCode).status, ResponseStatus::Success);
  const std::string first = MailedCode();
  ASSERT_EQ(first.size(), 8u);

  // Too soon after the first mail: the request is refused with PTAL and the number of mails stays
  // at one.
  realtime += 10;
  const auto early = Plain(member, HrxOpCodes::RequestEmailConfirmCode);
  EXPECT_EQ(early.status, ResponseStatus::Failed);
  EXPECT_EQ(early.Text(), "PTAL");
  EXPECT_EQ(mailSink->Mails().size(), 1u);

  // Chosen to differ from the mailed code even if that happens to be all zeros.
  const std::string wrong = first == "00000000" ? "11111111" : "00000000";
  // The fifth try gets the same text as the first four. The store tells TooManyTries from Wrong,
  // but the client is not told that the code has died.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Plain(member, HrxOpCodes::ConfirmEmail, wrong).Text(), "ICP");
  EXPECT_EQ(Plain(member, HrxOpCodes::ConfirmEmail, first).Text(), "ICP");  // dead now
  EXPECT_EQ(confirmed, 0);

  // Now 40 past the first mail and 30 past the refused request, which is enough for another one.
  realtime += 30;
  ASSERT_EQ(Plain(member, HrxOpCodes::RequestEmailConfirmCode).status, ResponseStatus::Success);
  const std::string second = MailedCode();
  EXPECT_NE(second, first);
  // The new code starts with a clean count of tries, so the five wrong ones before it do not
  // matter.
  EXPECT_EQ(Plain(member, HrxOpCodes::ConfirmEmail, second).status, ResponseStatus::Success);
  EXPECT_EQ(confirmed, 1);
}

TEST_F(AuthOperationsTest, GameServerLearnsWhoIsBehindAMasterPeer) {
  Client& gameServer = master.GameServer();
  // Asks over the game server's own connection, so the master sees the request come from that
  // peer.
  HrxAuthServer accounts(gameServer.socket);
  Client& player = master.SignedIn("ann");
  Client& stranger = master.Connect();
  // The ids are those the master gave its peers, since that is what the lookup takes.
  const std::int32_t playerId = master.MasterPeer(player)->Id();
  const std::int32_t strangerId = master.MasterPeer(stranger)->Id();

  struct Case {
    std::int32_t peerId;
    std::optional<std::string> username;
    std::optional<std::string> error;
  };
  // The two refusals differ: the stranger is connected but has no account behind it, while
  // playerId + 1000 stands for an id that belongs to no peer.
  const std::vector<Case> cases = {
      {playerId, "ann", std::nullopt},
      {strangerId, std::nullopt, "PHNBA"},
      {playerId + 1000, std::nullopt, "Peer with a given ID is not in the game"},
  };
  for (const Case& c : cases) {
    // The outer optional tells whether an answer came at all; the inner two keep a null packet and
    // a null error apart from that.
    std::optional<std::pair<std::optional<PeerAccountInfoPacket>, std::optional<std::string>>> got;
    accounts.GetPeerAccountInfo(c.peerId, [&](const PeerAccountInfoPacket* info, const std::optional<std::string>& e) {
      got.emplace(info ? std::optional(*info) : std::nullopt, e);
    });
    master.Pump([&] { return got.has_value(); });
    ASSERT_TRUE(got) << c.peerId;
    const auto& [info, error] = *got;
    EXPECT_EQ(error, c.error) << c.peerId;
    // Checked in both directions, so a packet that comes along with an error fails as well as one
    // that is missing.
    EXPECT_EQ(info.has_value(), c.username.has_value()) << c.peerId;
    if (info && c.username) {
      EXPECT_EQ(info->Username, *c.username);
      EXPECT_EQ(info->PeerId, c.peerId);
    }
  }

  // With no socket the callback has to run before the call returns: nothing is pumped before
  // refused is read.
  HrxAuthServer offline(nullptr);
  std::optional<std::string> refused;
  offline.GetPeerAccountInfo(playerId, [&](const PeerAccountInfoPacket* info, const std::optional<std::string>& e) {
    EXPECT_EQ(info, nullptr);
    refused = e;
  });
  EXPECT_EQ(refused, std::optional<std::string>("Not connected to server"));
}

}  // namespace auth_operations_test
}  // namespace Vessik::MasterServer

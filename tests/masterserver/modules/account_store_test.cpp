// The account store against every backend: lookups, the unique refusals, guest
// conversions, suspension, and reset codes (hashed at rest, expiring, limited tries).

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "masterserver/docdb/test_backends.h"
#include "masterserver/modules/auth_db_mongo.h"
#include "masterserver/modules/hrx_security.h"
#include "masterserver/modules/mongo_db_factory.h"
#include "masterserver/modules/mongo_db_helper.h"
#include "masterserver/modules/user_extension.h"
#include "masterserver/net/recording_peer.h"

namespace {

using namespace Vessik::MasterServer;
using docdb_test::BackendTest;
using Clock = std::chrono::system_clock;

// What a store callback reported, kept for checking after the call. On a refusal, error holds a
// short code such as "UNAR", which the tests compare literally.
struct Outcome {
  bool ok = false;
  std::optional<std::string> error;
};

// Gives each test a fresh database, a store on top of it and a clock that moves only when the test
// changes now_. The helpers turn the store's callbacks into return values, which works because the
// callbacks are expected to run before the store's method returns.
class AccountStoreTest : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    // A fatal failure in the base SetUp ends that function only. Without this check the store
    // would be built on a null db_ when the PostgreSQL server is not running.
    if (HasFatalFailure()) return;
    store_ = std::make_unique<AuthDbMongo>(db_);
    // The lambda reads now_ at the time of each call, so a test that adds minutes to now_ moves
    // the store's clock without setting it again.
    store_->SetNow([this] { return now_; });
  }

  // Builds the account without inserting it, so a test can change more fields first. The password
  // is "secret1", stored as a hash; an email of nullopt makes an account without an address.
  std::shared_ptr<IAccountData> NewNormal(const std::string& username, const std::string& loginID,
                                          std::optional<std::string> email) {
    auto account = store_->CreateAccountObject();
    account->SetUsername(username);
    account->SetLoginID(loginID);
    account->SetEmail(std::move(email));
    account->SetPassword(HrxSecurity::CreateHash("secret1"));
    return account;
  }

  Outcome InsertNormal(const std::string& username, const std::string& loginID, std::optional<std::string> email) {
    auto account = NewNormal(username, loginID, std::move(email));
    return Capture([&](auto cb) { store_->InsertNewNormalAccount(*account, cb); });
  }

  // Guest by default; a provider method such as Google makes an account of that kind, found by its
  // token in the same way.
  Outcome InsertToken(const std::string& username, const std::string& token, SigninMethod method = SigninMethod::Guest) {
    auto account = store_->CreateAccountObject();
    account->SetUsername(username);
    account->SetLoginToken(token);
    return Capture([&](auto cb) { store_->InsertNewTokenAccount(method, *account, cb); });
  }

  // Takes a function that accepts a callback, so one helper serves inserting, converting,
  // suspending and removing. The callback writes to locals of this frame, so it must run before
  // call returns. Exactly one callback is required: none would leave a caller waiting, and two
  // would report one action twice.
  template <class Call>
  static Outcome Capture(Call call) {
    Outcome outcome;
    int calls = 0;
    call([&](bool ok, const std::optional<std::string>& error) {
      ++calls;
      outcome = {ok, error};
    });
    EXPECT_EQ(calls, 1);
    return outcome;
  }

  // Null when the store reports no account, and also when it does not call back; the tests that
  // care about the difference count the calls themselves.
  std::shared_ptr<IAccountData> ByLoginID(const std::string& id) {
    std::shared_ptr<IAccountData> found;
    store_->GetAccount(id, [&](auto account) { found = account; });
    return found;
  }
  std::shared_ptr<IAccountData> ByToken(const std::string& token) {
    std::shared_ptr<IAccountData> found;
    store_->GetTokenAccount(token, [&](auto account) { found = account; });
    return found;
  }
  std::shared_ptr<IAccountData> ByEmail(const std::string& email) {
    std::shared_ptr<IAccountData> found;
    store_->GetAccountByEmail(email, [&](auto account) { found = account; });
    return found;
  }
  // Reads the stored document past the store, so tests can see hashes, absent fields and key
  // fields. The name is matched as stored: "Bob" and "BOB" are two different documents here.
  std::optional<DocDb::Document> RawAccount(const std::string& username) {
    return db_->GetCollection("accounts").FindOne({{"Username", username}});
  }
  PasswordResetCodeCheck Check(const std::string& email, const std::string& code) {
    std::optional<PasswordResetCodeCheck> result;
    store_->CheckPasswordResetCode(email, code, [&](PasswordResetCodeCheck r) { result = r; });
    // ASSERT macros need a function returning void, so the missing callback is recorded with
    // EXPECT, and value_or then avoids reading an empty optional.
    EXPECT_TRUE(result.has_value());
    return result.value_or(PasswordResetCodeCheck::NoCode);
  }
  void SaveCode(const IAccountData& account, std::optional<std::string> code) {
    bool done = false;
    store_->SavePasswordResetCode(account, code, [&] { done = true; });
    EXPECT_TRUE(done);
  }

  // A fixed start makes every time in these tests reproducible. Declared before store_, so it is
  // destroyed after the store whose clock reads it.
  Clock::time_point now_ = Clock::time_point(std::chrono::seconds(1'900'000'000));
  std::unique_ptr<AuthDbMongo> store_;
};
// Creates a SQLite and a PostgreSQL instance of each TEST_P in the suite; the second kind has
// "Postgres" in its name, which is what gets the server started.
DOCDB_ALL_BACKENDS(AccountStoreTest);

// --- accounts ---------------------------------------------------------------------------

TEST_P(AccountStoreTest, NormalAccountIsFoundByLoginIdAndByEmailInAnyCase) {
  auto account = NewNormal("Alice", "alice01", "Alice@Example.COM");
  account->Properties()["lang"] = "en";
  account->SetIsAdmin(true);
  const auto inserted = Capture([&](auto cb) { store_->InsertNewNormalAccount(*account, cb); });
  ASSERT_TRUE(inserted.ok) << inserted.error.value_or("");
  EXPECT_FALSE(inserted.error);

  const auto found = ByLoginID("alice01");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->GetUsername(), "Alice");
  EXPECT_EQ(found->GetEmail(), "alice@example.com");
  EXPECT_EQ(found->GetSigninMethod(), SigninMethod::Normal);
  EXPECT_TRUE(found->GetIsAdmin());
  // The test set no register time, so this value must come from the store's clock at insertion.
  EXPECT_EQ(found->GetRegisterTime(), now_);
  EXPECT_EQ(found->GetProperties(), (std::map<std::string, std::string>{{"lang", "en"}}));
  EXPECT_TRUE(HrxSecurity::ValidatePassword("secret1", found->GetPassword()));

  for (const char* spelling : {"alice@example.com", "ALICE@EXAMPLE.COM", "Alice@Example.COM"}) {
    const auto byEmail = ByEmail(spelling);
    ASSERT_TRUE(byEmail) << spelling;
    EXPECT_EQ(byEmail->GetUsername(), "Alice");
  }
  // Looks at the document itself: the address is lower-cased when stored, not merely when read
  // back through the store.
  EXPECT_EQ((*RawAccount("Alice"))["Email"], "alice@example.com");
  // The field has to be absent, not empty. Token values are unique, and accounts without one must
  // not collide with each other.
  EXPECT_FALSE(RawAccount("Alice")->contains("LoginToken"));
  EXPECT_FALSE(ByLoginID("ALICE01"));  // login ids are exact
  EXPECT_FALSE(ByEmail("bob@example.com"));
}

TEST_P(AccountStoreTest, LoginIdLookupFindsOnlyNormalAccounts) {
  ASSERT_TRUE(InsertToken("guest1", "token-1").ok);
  // Even when a guest document carries a login id, sign-in by login id is for Normal accounts.
  auto raw = *RawAccount("guest1");
  // The store leaves LoginID out of guest accounts, so the field is written straight into the
  // document to get a match on the id with the wrong sign-in method.
  raw["LoginID"] = "guestid";
  db_->GetCollection("accounts").Replace(raw);
  EXPECT_FALSE(ByLoginID("guestid"));
}

TEST_P(AccountStoreTest, TokenAccountIsFoundByItsTokenWhichIsStoredOnlyAsAHash) {
  const std::string token = "3f9d0c2b7a61e4d58c0b1a2f3e4d5c6b";
  ASSERT_TRUE(InsertToken("guest1", token).ok);

  const auto raw = *RawAccount("guest1");
  EXPECT_EQ(raw["LoginToken"], AuthDbMongo::HashLoginToken(token));
  // Searches the whole document, so a plain token in any field fails the test, not just one in
  // LoginToken.
  EXPECT_EQ(raw.dump().find(token), std::string::npos);
  EXPECT_FALSE(raw.contains("LoginID"));
  EXPECT_FALSE(raw.contains("Email"));
  // The stored number of SigninMethod::Guest. Saved documents hold such numbers, so renumbering
  // the enum would change what they mean.
  EXPECT_EQ(raw["SigninMethod"], 3);

  auto found = ByToken(token);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->GetUsername(), "guest1");
  EXPECT_EQ(found->GetSigninMethod(), SigninMethod::Guest);
  // Someone holding a copy of the database must not be able to sign in with what it contains: the
  // lookup hashes its argument, so a stored hash is hashed once more and matches nothing.
  EXPECT_FALSE(ByToken(AuthDbMongo::HashLoginToken(token)));  // the stored hash is no token

  // Saving the account read back must not hash the hash.
  found->Properties()["level"] = "3";
  // A null callback is accepted here; the result is checked by reading the account again with the
  // original token.
  store_->UpdateAccount(*found, nullptr);
  const auto again = ByToken(token);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->GetProperties().at("level"), "3");
}

TEST_P(AccountStoreTest, EmptyOrUnknownTokenFindsNothingAndCallsBackOnce) {
  ASSERT_TRUE(InsertToken("guest1", "token-1").ok);
  for (const std::string token : {"", "token-2"}) {
    int calls = 0;
    // Starts as a real account, so the null found below must have been delivered by the callback
    // and is not just the initial value.
    std::shared_ptr<IAccountData> found = store_->CreateAccountObject();
    store_->GetTokenAccount(token, [&](auto account) {
      ++calls;
      found = account;
    });
    EXPECT_EQ(calls, 1) << "'" << token << "'";
    EXPECT_FALSE(found) << "'" << token << "'";
  }
}

TEST_P(AccountStoreTest, UniqueValuesAreRefusedWithTheirCodes) {
  ASSERT_TRUE(InsertNormal("alice", "alice01", "alice@example.com").ok);
  ASSERT_TRUE(InsertToken("guest1", "token-1").ok);
  // Accounts without login id, token or e-mail do not collide with each other.
  ASSERT_TRUE(InsertToken("guest2", "token-2").ok);
  ASSERT_TRUE(InsertNormal("carol", "carol01", std::nullopt).ok);
  ASSERT_TRUE(InsertNormal("dave", "dave01", std::nullopt).ok);

  struct Case {
    const char* name;
    std::function<Outcome()> insert;
    const char* code;
  };
  // The lambdas run in the loop below, when the accounts above exist. The row that reuses both a
  // login id and an e-mail expects UIAR, which fixes the order of the checks: a caller sees the
  // login id's refusal first. A token is unique across sign-in methods, so Google cannot reuse a
  // guest's.
  const std::vector<Case> cases = {
      {"same login id", [&] { return InsertNormal("bob", "alice01", "bob@example.com"); }, "UIAR"},
      {"same e-mail", [&] { return InsertNormal("bob", "bob01", "alice@example.com"); }, "EAR"},
      {"same e-mail other case", [&] { return InsertNormal("bob", "bob01", "ALICE@Example.com"); }, "EAR"},
      {"login id checked before e-mail", [&] { return InsertNormal("bob", "alice01", "alice@example.com"); }, "UIAR"},
      {"same username, normal", [&] { return InsertNormal("alice", "alice02", "other@example.com"); }, "UNAR"},
      {"same username, guest", [&] { return InsertToken("guest1", "token-3"); }, "UNAR"},
      {"same token", [&] { return InsertToken("guest3", "token-1"); }, "GAAR"},
      {"same token, provider", [&] { return InsertToken("gplayer", "token-1", SigninMethod::Google); }, "GAAR"},
  };
  for (const auto& c : cases) {
    const auto outcome = c.insert();
    EXPECT_FALSE(outcome.ok) << c.name;
    EXPECT_EQ(outcome.error, c.code) << c.name;
  }
  // A refused insert must leave no document behind, or the name would be taken by an account that
  // nobody can use.
  EXPECT_FALSE(RawAccount("bob"));
  EXPECT_FALSE(RawAccount("guest3"));
  EXPECT_EQ(ByLoginID("alice01")->GetUsername(), "alice");
}

// Uniqueness is decided by the folded key, while the account keeps the spelling it was registered
// with.
TEST_P(AccountStoreTest, UserNamesAreUniqueWithoutRegardToCaseAndKeepTheirOwn) {
  ASSERT_TRUE(InsertNormal("Ann", "ann00001", "ann@example.com").ok);
  ASSERT_TRUE(InsertToken("Zo\xC3\xAB", "token-1").ok);
  struct Case {
    const char* name;
    std::function<Outcome()> insert;
  };
  // Each row has its own login id, e-mail or token, so the name is the one value that can clash.
  // Fullwidth A folds to a plain a, and e with a combining mark equals the precomposed letter, so
  // both count as taken.
  const std::vector<Case> cases = {
      {"upper case", [&] { return InsertNormal("ANN", "ann00002", "ann2@example.com"); }},
      {"lower case, guest", [&] { return InsertToken("ann", "token-2"); }},
      {"fullwidth", [&] { return InsertNormal("\xEF\xBC\xA1nn", "ann00003", "ann3@example.com"); }},
      {"other case, non-ASCII", [&] { return InsertNormal("ZO\xC3\x8B", "zoe00001", "zoe@example.com"); }},
      {"combining mark", [&] { return InsertToken("zoe\xCC\x88", "token-3", SigninMethod::Google); }},
  };
  for (const auto& c : cases) {
    const auto outcome = c.insert();
    EXPECT_FALSE(outcome.ok) << c.name;
    EXPECT_EQ(outcome.error, "UNAR") << c.name;
  }
  EXPECT_FALSE(ByLoginID("ann00002"));
  EXPECT_FALSE(ByToken("token-2"));
  EXPECT_EQ(ByLoginID("ann00001")->GetUsername(), "Ann");
  // Username stays "Ann" and the key beside it is "ann"; an update that wrote the account without
  // its key would drop the name's protection.
  EXPECT_EQ((*RawAccount("Ann"))["UsernameKey"], "ann");
  // Saving an account keeps it under its key.
  auto account = ByLoginID("ann00001");
  account->SetIsAdmin(true);
  store_->UpdateAccount(*account, [] {});
  EXPECT_EQ((*RawAccount("Ann"))["UsernameKey"], "ann");
}

TEST_P(AccountStoreTest, AccountsStoredWithoutANameKeyAreKeyedOnOpenAndKeepWorking) {
  // Documents as an earlier store wrote them, two of whose names differ only in case.
  auto accounts = db_->GetCollection("accounts");
  // Writes a document without UsernameKey and returns what Insert gave, from which the expected
  // key of the second Bob is built below.
  const auto legacy = [&](const std::string& name, const std::string& loginId) {
    return accounts.Insert({{"SigninMethod", 0},
                            {"LoginID", loginId},
                            {"Username", name},
                            {"Password", HrxSecurity::CreateHash("secret1")},
                            {"Email", loginId + "@example.com"},
                            {"IsAdmin", false},
                            {"RegisterTime", 0},
                            {"Properties", {{"lang", "en"}}}});
  };
  legacy("Bob", "bob00001");
  const auto second = legacy("BOB", "bob00002");
  legacy("Carol", "carol001");
  // This one has its key already and stands among those that lack one, so opening must cope with a
  // mix of both.
  accounts.Insert({{"SigninMethod", 0}, {"Username", "Ann"}, {"UsernameKey", "ann"}});
  // Opening a store is what adds the missing keys, and the fixture's first store was opened before
  // these documents existed, so a second one is opened on a new connection.
  store_ = std::make_unique<AuthDbMongo>(Reopen());

  EXPECT_EQ((*RawAccount("Bob"))["UsernameKey"], "bob");
  EXPECT_EQ((*RawAccount("Carol"))["UsernameKey"], "carol");
  // "bob" went to the account inserted first. The second cannot have it too, so its key is \x01
  // followed by Insert's result, which keeps the keys unique without renaming or dropping either
  // account.
  EXPECT_EQ((*RawAccount("BOB"))["UsernameKey"], "\x01" + second);
  EXPECT_TRUE(db_->GetCollection("accounts").Find({{"UsernameKey", nullptr}}).empty());
  // Everything else of the documents is as it was, and both old accounts still work.
  EXPECT_EQ((*RawAccount("BOB"))["Properties"], (DocDb::Document{{"lang", "en"}}));
  for (const char* loginId : {"bob00001", "bob00002"}) {
    auto account = ByLoginID(loginId);
    ASSERT_TRUE(account) << loginId;
    account->SetPassword(HrxSecurity::CreateHash("changed1"));
    // For BOB the update must keep the special key. Working it out afresh from the name would give
    // "bob", which the other account holds, and the save would throw.
    EXPECT_NO_THROW(store_->UpdateAccount(*account, [] {})) << loginId;
    EXPECT_TRUE(HrxSecurity::ValidatePassword("changed1", ByLoginID(loginId)->GetPassword())) << loginId;
  }
  // A new spelling still folds to "bob" and is refused, so the old pair does not open the name to
  // a third account.
  EXPECT_EQ(InsertNormal("bOb", "bob00003", "bob3@example.com").error, "UNAR");
  EXPECT_EQ(InsertNormal("CAROL", "carol002", "carol2@example.com").error, "UNAR");
  EXPECT_TRUE(InsertNormal("Dave", "dave0001", "dave@example.com").ok);
}

TEST_P(AccountStoreTest, UpdateAccountSavesTheWholeAccount) {
  ASSERT_TRUE(InsertNormal("alice", "alice01", "alice@example.com").ok);
  auto account = ByLoginID("alice01");
  account->SetPassword(HrxSecurity::CreateHash("newpass"));
  account->SetEmail("New@Example.com");
  account->SetIsChatSuspended(true);
  account->Properties()["k"] = "v";
  bool done = false;
  store_->UpdateAccount(*account, [&] { done = true; });
  EXPECT_TRUE(done);

  const auto reread = ByEmail("new@example.com");
  ASSERT_TRUE(reread);
  EXPECT_TRUE(HrxSecurity::ValidatePassword("newpass", reread->GetPassword()));
  EXPECT_TRUE(reread->GetIsChatSuspended());
  EXPECT_EQ(reread->GetProperties().at("k"), "v");
  // The whole account is written back, so this also shows that an update neither loses the
  // register time nor stamps a new one.
  EXPECT_EQ(reread->GetRegisterTime(), now_);
  EXPECT_FALSE(ByEmail("alice@example.com"));

  // A taken unique value is the caller's error.
  ASSERT_TRUE(InsertNormal("bob", "bob01", "bob@example.com").ok);
  auto bob = ByLoginID("bob01");
  bob->SetEmail("NEW@example.com");
  EXPECT_THROW(store_->UpdateAccount(*bob, nullptr), DocDb::DuplicateKeyError);
}

// --- guest conversion -------------------------------------------------------------------

TEST_P(AccountStoreTest, GuestBecomesNormalWithoutTokenKeepingTheOldTokensHash) {
  ASSERT_TRUE(InsertToken("guest1", "guest-token").ok);
  // The conversion takes a finished hash and must save it unchanged: hashing it again would make
  // the check of "password1" below fail.
  const auto hash = HrxSecurity::CreateHash("password1");
  const auto outcome = Capture([&](auto cb) {
    store_->ConvertGuestAccountToNormalAccount("guest-token", "login01", hash, "Guest@Example.com", cb);
  });
  ASSERT_TRUE(outcome.ok) << outcome.error.value_or("");

  const auto raw = *RawAccount("guest1");
  EXPECT_FALSE(raw.contains("LoginToken"));
  EXPECT_EQ(raw["GuestLoginTokenBeforeBinding"], AuthDbMongo::HashLoginToken("guest-token"));
  // Only the hash of the old token may remain, so the plain text is searched for in every field of
  // the document.
  EXPECT_EQ(raw.dump().find("guest-token"), std::string::npos);
  const auto normal = ByLoginID("login01");
  ASSERT_TRUE(normal);
  EXPECT_EQ(normal->GetUsername(), "guest1");
  EXPECT_EQ(normal->GetEmail(), "guest@example.com");
  EXPECT_TRUE(HrxSecurity::ValidatePassword("password1", normal->GetPassword()));
  EXPECT_FALSE(ByToken("guest-token"));
}

TEST_P(AccountStoreTest, GuestConversionRefusals) {
  ASSERT_TRUE(InsertNormal("alice", "alice01", "alice@example.com").ok);
  ASSERT_TRUE(InsertToken("guest1", "guest-token").ok);
  ASSERT_TRUE(InsertToken("gplayer", "google-token", SigninMethod::Google).ok);
  const auto hash = HrxSecurity::CreateHash("password1");
  struct Case {
    const char* name;
    std::string token, loginID, email;
    const char* code;
  };
  // The Google account's token does exist, yet it is answered like an unknown one, because only
  // guest accounts can be converted this way. In the last two rows the token is right and a unique
  // value is taken.
  const std::vector<Case> cases = {
      {"unknown token", "nope", "login01", "g@example.com", "ANF"},
      {"token of a provider account", "google-token", "login01", "g@example.com", "ANF"},
      {"login id taken", "guest-token", "alice01", "g@example.com", "UIAR"},
      {"e-mail taken, other case", "guest-token", "login01", "ALICE@example.com", "EAR"},
  };
  // Compared as a whole document after the loop, so a refusal that had already changed one field,
  // such as the sign-in method or the token, would show.
  const auto before = *RawAccount("guest1");
  for (const auto& c : cases) {
    const auto outcome = Capture([&](auto cb) {
      store_->ConvertGuestAccountToNormalAccount(c.token, c.loginID, hash, c.email, cb);
    });
    EXPECT_FALSE(outcome.ok) << c.name;
    EXPECT_EQ(outcome.error, c.code) << c.name;
  }
  EXPECT_EQ(*RawAccount("guest1"), before);
}

TEST_P(AccountStoreTest, GuestBecomesProviderAccountFoundByTheNewToken) {
  ASSERT_TRUE(InsertToken("guest1", "guest-token").ok);
  ASSERT_TRUE(InsertToken("guest2", "guest-token-2").ok);
  ASSERT_TRUE(InsertToken("fb", "taken-token", SigninMethod::Facebook).ok);

  // Only a provider can be the target. After both refusals the same guest token is converted
  // successfully further down, so a refusal must leave the guest account usable.
  for (const auto method : {SigninMethod::Normal, SigninMethod::Guest}) {
    const auto refused = Capture(
        [&](auto cb) { store_->ConvertGuestAccountToTokenAccount("guest-token", "google-token", method, cb); });
    EXPECT_EQ(refused.error, "IR");
  }
  // Tried on the second guest, so that a mistake here cannot spoil the conversion of guest1 that
  // follows. The new token already belongs to the Facebook account, hence GAAR.
  const auto taken = Capture([&](auto cb) {
    store_->ConvertGuestAccountToTokenAccount("guest-token-2", "taken-token", SigninMethod::Google, cb);
  });
  EXPECT_FALSE(taken.ok);
  EXPECT_EQ(taken.error, "GAAR");

  const auto outcome = Capture([&](auto cb) {
    store_->ConvertGuestAccountToTokenAccount("guest-token", "google-token", SigninMethod::Google, cb);
  });
  ASSERT_TRUE(outcome.ok) << outcome.error.value_or("");
  const auto found = ByToken("google-token");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->GetUsername(), "guest1");
  EXPECT_EQ(found->GetSigninMethod(), SigninMethod::Google);
  EXPECT_FALSE(ByToken("guest-token"));
  EXPECT_EQ((*RawAccount("guest1"))["GuestLoginTokenBeforeBinding"], AuthDbMongo::HashLoginToken("guest-token"));
}

// --- suspension and removal -------------------------------------------------------------

TEST_P(AccountStoreTest, SuspendUnsuspendAndRemoveByUsername) {
  ASSERT_TRUE(InsertNormal("alice", "alice01", "alice@example.com").ok);
  // With false as second argument the date is stored and the flag stays off; the call with true
  // below sets the flag instead. A reader of the account therefore has to look at both. Month 0 is
  // kept as given.
  EXPECT_TRUE(Capture([&](auto cb) { store_->SuspendAccount("alice", false, 5, 0, 2031, cb); }).ok);
  auto account = ByLoginID("alice01");
  EXPECT_FALSE(account->GetIsSuspended());
  EXPECT_EQ(account->GetSuspendedTillDay(), 5);
  EXPECT_EQ(account->GetSuspendedTillMonth(), 0);
  EXPECT_EQ(account->GetSuspendedTillYear(), 2031);

  EXPECT_TRUE(Capture([&](auto cb) { store_->SuspendAccount("alice", true, 0, 0, 0, cb); }).ok);
  EXPECT_TRUE(ByLoginID("alice01")->GetIsSuspended());
  EXPECT_TRUE(Capture([&](auto cb) { store_->UnsuspendAccount("alice", cb); }).ok);
  account = ByLoginID("alice01");
  EXPECT_FALSE(account->GetIsSuspended());
  EXPECT_EQ(account->GetSuspendedTillYear(), 0);

  // Both calls run while the list is built, before the loop starts. An unknown name is reported
  // through the callback as ANF, not thrown.
  for (const auto& outcome : {Capture([&](auto cb) { store_->SuspendAccount("nobody", true, 0, 0, 0, cb); }),
                              Capture([&](auto cb) { store_->UnsuspendAccount("nobody", cb); })}) {
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, "ANF");
  }

  EXPECT_TRUE(Capture([&](auto cb) { store_->RemoveAccount("alice", cb); }).ok);
  EXPECT_FALSE(ByLoginID("alice01"));
  EXPECT_TRUE(InsertNormal("alice", "alice01", "alice@example.com").ok);  // the name is free again
}

// --- password reset codes ---------------------------------------------------------------

TEST_P(AccountStoreTest, ResetCodeIsStoredHashedAndWorksOnce) {
  ASSERT_TRUE(InsertNormal("alice", "alice01", "Alice@Example.com").ok);
  const auto account = ByLoginID("alice01");
  SaveCode(*account, "c0de");

  const auto raw = db_->GetCollection("pswResetCodes").FindOne({{"Email", "alice@example.com"}});
  ASSERT_TRUE(raw);
  const std::string text = raw->dump();
  // "c0de" consists of hex digits and could turn up by chance inside a hash or salt written in
  // hex, so the search includes the quotes and finds it only as a whole string.
  EXPECT_EQ(text.find("\"c0de\""), std::string::npos) << text;
  for (const auto& [field, value] : raw->items()) EXPECT_NE(value, "c0de") << field;
  ASSERT_TRUE((*raw)["Code"].is_string());
  // The salt lies beside the hash, so a later check can hash the given code with it and compare;
  // without CodeSalt the stored value could not be matched.
  EXPECT_EQ((*raw)["Code"], AuthDbMongo::HashResetCode("c0de", (*raw)["CodeSalt"].get<std::string>()));

  std::shared_ptr<IPasswordResetData> data;
  store_->GetPasswordResetData("ALICE@example.com", [&](auto d) { data = d; });
  ASSERT_TRUE(data);
  EXPECT_EQ(data->GetEmail(), "alice@example.com");
  EXPECT_NE(data->GetCode(), "c0de");

  EXPECT_EQ(Check("alice@example.com", "C0DE"), PasswordResetCodeCheck::Wrong);  // codes are exact
  // The wrong try just before did not use up the code. This valid check does, so the next one gets
  // NoCode, the same answer as an address for which no code was asked.
  EXPECT_EQ(Check("ALICE@example.com", "c0de"), PasswordResetCodeCheck::Valid);
  EXPECT_EQ(Check("alice@example.com", "c0de"), PasswordResetCodeCheck::NoCode);
  EXPECT_EQ(Check("bob@example.com", "c0de"), PasswordResetCodeCheck::NoCode);
}

TEST_P(AccountStoreTest, SavingAgainKeepsOneRecordWithTheLatestCodeAndNullClearsIt) {
  ASSERT_TRUE(InsertNormal("alice", "alice01", "alice@example.com").ok);
  const auto account = ByLoginID("alice01");
  SaveCode(*account, "aaaa");
  SaveCode(*account, "bbbb");
  auto codes = db_->GetCollection("pswResetCodes");
  EXPECT_EQ(codes.RemoveMany({{"Email", "nobody"}}), 0u);
  // The second save replaced the first code, so the older one is a wrong try, even though its
  // thirty minutes are not over.
  EXPECT_EQ(Check("alice@example.com", "aaaa"), PasswordResetCodeCheck::Wrong);
  EXPECT_EQ(Check("alice@example.com", "bbbb"), PasswordResetCodeCheck::Valid);

  SaveCode(*account, "cccc");
  // Saving nullopt clears the code but keeps the record: the data is still found below, with no
  // code in it, and a check answers NoCode.
  SaveCode(*account, std::nullopt);
  std::shared_ptr<IPasswordResetData> data;
  store_->GetPasswordResetData("alice@example.com", [&](auto d) { data = d; });
  ASSERT_TRUE(data);
  EXPECT_FALSE(data->GetCode());
  EXPECT_EQ(Check("alice@example.com", "cccc"), PasswordResetCodeCheck::NoCode);
  // Exactly one record is removed after four saves, so they all went into the same document.
  EXPECT_EQ(codes.RemoveMany({{"Email", "alice@example.com"}}), 1u);
}

TEST_P(AccountStoreTest, ResetCodeExpiresAfterThirtyMinutes) {
  ASSERT_TRUE(InsertNormal("alice", "alice01", "alice@example.com").ok);
  const auto account = ByLoginID("alice01");
  SaveCode(*account, "1234");
  // Now 29:59 after saving: the code still lives, so a bad one is answered Wrong and not Expired.
  now_ += std::chrono::minutes(30) - std::chrono::seconds(1);
  EXPECT_EQ(Check("alice@example.com", "9999"), PasswordResetCodeCheck::Wrong);
  // At exactly 30:00 even the right code is refused, so the end of the half hour no longer belongs
  // to it.
  now_ += std::chrono::seconds(1);
  EXPECT_EQ(Check("alice@example.com", "1234"), PasswordResetCodeCheck::Expired);

  SaveCode(*account, "5678");  // a new code starts a new half hour
  now_ += std::chrono::minutes(29);
  EXPECT_EQ(Check("alice@example.com", "5678"), PasswordResetCodeCheck::Valid);
}

TEST_P(AccountStoreTest, FiveWrongTriesKillTheCode) {
  ASSERT_TRUE(InsertNormal("alice", "alice01", "alice@example.com").ok);
  const auto account = ByLoginID("alice01");
  SaveCode(*account, "1234");
  // Tries 1 to 4 are answered Wrong; the fifth is the one that kills the code, and it already says
  // so with TooManyTries.
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(Check("alice@example.com", "0000"), PasswordResetCodeCheck::Wrong) << i;
  EXPECT_EQ(Check("alice@example.com", "0000"), PasswordResetCodeCheck::TooManyTries);
  EXPECT_EQ(Check("alice@example.com", "1234"), PasswordResetCodeCheck::TooManyTries);
  // The dead code's hash is gone from the record, but the record itself stays, since the day's
  // count of wrong tries has to outlive the code.
  EXPECT_FALSE((*db_->GetCollection("pswResetCodes").FindOne({{"Email", "alice@example.com"}}))["Code"].is_string());

  SaveCode(*account, "4321");  // a new code gets new tries
  // These four bring the account to at most 10 wrong tries, below the daily twenty, so the right
  // code is still accepted.
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(Check("alice@example.com", "0000"), PasswordResetCodeCheck::Wrong) << i;
  EXPECT_EQ(Check("alice@example.com", "4321"), PasswordResetCodeCheck::Valid);
}

TEST_P(AccountStoreTest, WrongCodesCountAcrossCodesAndSpellingsTwentyADay) {
  ASSERT_TRUE(InsertNormal("alice", "alice01", "alice@example.com").ok);
  const auto account = ByLoginID("alice01");
  // Four spellings of one address, one per code below. They must share a single count, or changing
  // the case would give a caller new tries.
  const std::vector<std::string> spellings = {"alice@example.com", "Alice@example.com", "ALICE@EXAMPLE.COM",
                                              "aLiCe@example.com"};
  // Four fresh codes, each tried five times under another spelling, then one more code.
  int wrong = 0;
  for (int code = 0; code < 4; ++code) {
    SaveCode(*account, "12" + std::to_string(code) + "0");
    // The answers do not matter here, only the count: 4 codes with 5 tries each make 20. The codes
    // are tried at minutes 0, 10, 20 and 30, and the loop ends at minute 40.
    for (int i = 0; i < 5; ++i, ++wrong) Check(spellings[code], "ffff");
    now_ += std::chrono::minutes(10);
  }
  ASSERT_EQ(wrong, 20);
  SaveCode(*account, "7777");
  // The code is fresh and right, but the day's twenty are used up, so it is refused like a wrong
  // one.
  EXPECT_EQ(Check("alice@example.com", "7777"), PasswordResetCodeCheck::TooManyTries);
  EXPECT_EQ(Check("alice@example.com", "ffff"), PasswordResetCodeCheck::TooManyTries);
  // The first five wrong tries count for a day; then the right code works again.
  now_ += std::chrono::hours(24) - std::chrono::minutes(40) - std::chrono::seconds(1);
  // The clock now stands at 23:59:59 after the first five tries. The earlier 7777 has expired long
  // ago, so it is saved again to make sure the refusal comes from the day's count.
  SaveCode(*account, "7777");
  EXPECT_EQ(Check("alice@example.com", "7777"), PasswordResetCodeCheck::TooManyTries);
  // At exactly 24 hours the five tries of minute 0 drop out, which brings the count below 20
  // again. The window slides with each try instead of starting anew at a fixed hour.
  now_ += std::chrono::seconds(1);
  EXPECT_EQ(Check("alice@example.com", "7777"), PasswordResetCodeCheck::Valid);
}

// The day's count belongs to the account, not to a code: tries after a code died of its
// wrong tries count too, so a fresh code asked for later is still refused, right or not.
TEST_P(AccountStoreTest, WrongCodesAgainstADeadCodeCountAndAFreshCodeDoesNotRestartTheCount) {
  ASSERT_TRUE(InsertNormal("alice", "alice01", "alice@example.com").ok);
  const auto account = ByLoginID("alice01");
  SaveCode(*account, "1234");
  // Five tries kill the code, fifteen more against the dead code fill the day's twenty, and the
  // last five go beyond it; none of them may come out as Valid.
  for (int i = 0; i < 25; ++i) EXPECT_NE(Check("alice@example.com", "0000"), PasswordResetCodeCheck::Valid) << i;
  now_ += std::chrono::seconds(31);
  SaveCode(*account, "5678");
  EXPECT_EQ(Check("alice@example.com", "5678"), PasswordResetCodeCheck::TooManyTries);
  // A spent code's tries count the same: 4 wrong and the right one, round after round.
  now_ += std::chrono::hours(25);
  // The clock has moved on by 25 hours, so the count starts from nothing. Each full round adds
  // five: four wrong tries before the right code and one against the spent code. Rounds 0 to 3
  // make 20, so in round 4 the right code is refused and the loop ends with rounds at 4.
  int rounds = 0;
  // The bound of 10 merely ends the loop if the limit does not take effect; the expectation on
  // rounds then fails.
  for (; rounds < 10; ++rounds) {
    SaveCode(*account, "9" + std::to_string(rounds) + "00");
    for (int i = 0; i < 4; ++i) Check("alice@example.com", "0000");
    if (Check("alice@example.com", "9" + std::to_string(rounds) + "00") != PasswordResetCodeCheck::Valid) break;
    Check("alice@example.com", "0000");  // against the spent code
  }
  EXPECT_EQ(rounds, 4) << "20 wrong codes a day, whatever code they were tried against";
}

TEST_P(AccountStoreTest, ResetRecordsOfAnEarlierStoreStillCheck) {
  ASSERT_TRUE(InsertNormal("alice", "alice01", "alice@example.com").ok);
  const std::string salt = "00112233445566778899aabbccddeeff";
  // Written by hand with just these fields, one failed try among them and no record of when it was
  // made. ExpiresAt is in milliseconds since the epoch, five minutes ahead of the test's clock.
  db_->GetCollection("pswResetCodes")
      .Insert({{"Email", "alice@example.com"},
               {"Code", AuthDbMongo::HashResetCode("abcd", salt)},
               {"CodeSalt", salt},
               {"ExpiresAt", std::chrono::duration_cast<std::chrono::milliseconds>(
                                 (now_ + std::chrono::minutes(5)).time_since_epoch())
                                 .count()},
               {"FailedTries", 1}});
  // This is the second failed try after the stored one, still below five, so the right code works
  // afterwards.
  EXPECT_EQ(Check("alice@example.com", "0000"), PasswordResetCodeCheck::Wrong);
  EXPECT_EQ(Check("alice@example.com", "abcd"), PasswordResetCodeCheck::Valid);
}

TEST_P(AccountStoreTest, IndexesSurviveReopening) {
  ASSERT_TRUE(InsertNormal("alice", "alice01", "alice@example.com").ok);
  // Opened while the fixture's store is still in use on the same database.
  AuthDbMongo second(Reopen());  // the indexes exist already: kept as they are
  auto account = second.CreateAccountObject();
  account->SetUsername("alice");
  // A login id of its own and no e-mail, so the refusal can only come from the user name, whose
  // uniqueness must hold through the second store too.
  account->SetLoginID("other");
  const auto outcome = Capture([&](auto cb) { second.InsertNewNormalAccount(*account, cb); });
  EXPECT_EQ(outcome.error, "UNAR");
}

// --- retry helper -----------------------------------------------------------------------

TEST(MongoDbHelperTest, RetriesIoErrorsUpToTheAttemptsThenRethrowsTheLast) {
  struct Case {
    int attempts;
    int failuresBeforeSuccess;
    int expectedRuns;
    bool expectThrow;
  };
  // Attempts include the first run: {10, 3} fails three times and succeeds on run 4, while {10,
  // 10} uses up all ten and throws. With 0 or -4 attempts the operation still runs once, so a
  // senseless setting does not skip the work.
  const std::vector<Case> cases = {
      {10, 0, 1, false}, {10, 3, 4, false}, {10, 9, 10, false}, {10, 10, 10, true},
      {3, 5, 3, true},   {1, 1, 1, true},   {0, 1, 1, true},    {-4, 0, 1, false},
  };
  for (const auto& c : cases) {
    int runs = 0;
    // Fails the given number of times, then succeeds. The run's number is in both the error text
    // and the result, so the checks can tell which run was reported.
    auto operation = [&] {
      ++runs;
      if (runs <= c.failuresBeforeSuccess) throw DocDb::IoError("lost connection #" + std::to_string(runs));
      return runs * 100;
    };
    if (c.expectThrow) {
      try {
        MongoDbHelper::Retry(operation, c.attempts);
        ADD_FAILURE() << "no error after " << c.attempts << " attempts";
      } catch (const DocDb::IoError& error) {
        // After the last attempt runs is that attempt's number, so this fails if an earlier error,
        // such as #1, were passed on instead.
        EXPECT_EQ(std::string(error.what()), "lost connection #" + std::to_string(runs));
      }
    } else {
      const int result = MongoDbHelper::Retry(operation, c.attempts);
      EXPECT_EQ(result, runs * 100);
    }
    EXPECT_EQ(runs, c.expectedRuns) << "attempts " << c.attempts << ", failures " << c.failuresBeforeSuccess;
  }
}

TEST(MongoDbHelperTest, OtherErrorsAreNotRetried) {
  // Repeating helps when a connection was lost, but a duplicate key or a bad argument would fail
  // the same way again, so such errors must reach the caller at once.
  std::vector<std::function<void()>> throwers = {
      [] { throw DocDb::DuplicateKeyError("accounts", "Username"); },
      [] { throw DocDb::InvalidArgumentError("bad name"); },
      [] { throw DocDb::DbError(DocDb::ErrorKind::Internal, "broken"); },
      [] { throw std::runtime_error("other"); },
  };
  for (const auto& thrower : throwers) {
    int runs = 0;
    // Ten attempts are allowed, so a single run shows that the kind of error ended it, not the
    // limit.
    EXPECT_ANY_THROW(MongoDbHelper::Retry(
        [&] {
          ++runs;
          thrower();
        },
        10));
    EXPECT_EQ(runs, 1);
  }
}

// --- database factory -------------------------------------------------------------------

TEST(MongoDbFactoryTest, OpensSqliteUnderTheDataFolderUnlessTheCommandLineNamesADatabase) {
  // Declared first, so the folder is removed after the factories and the store that have files
  // open in it are gone.
  docdb_test::TempDir dir;
  {
    // The data folder does not exist yet, so opening the default database has to create it. An
    // empty connection string means that the command line named none.
    MongoDbFactory factory(HrxArgs({"master"}), dir.Path() / "data");
    EXPECT_EQ(factory.ConnectionString(), "");
    EXPECT_FALSE(factory.DbNameGiven());
    EXPECT_EQ(factory.Client()->BackendName(), "sqlite");
    AuthDbMongo store(factory.Connect());
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "data" / DocDb::kDefaultSqliteFileName));
  }
  const auto file = dir.Path() / "elsewhere.sqlite3";
  // The connection string takes the place of the default, so data2 must not receive a database
  // file.
  MongoDbFactory factory(HrxArgs({"master", "-hrxDbConnectionString", "sqlite:" + file.string(), "-hrxDbName", "x"}),
                         dir.Path() / "data2");
  EXPECT_EQ(factory.ConnectionString(), "sqlite:" + file.string());
  EXPECT_TRUE(factory.DbNameGiven());
  // Connect has not been called on this factory, so constructing it must already have opened the
  // database file.
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "data2" / DocDb::kDefaultSqliteFileName));
}

}  // namespace

namespace {

// --- signed-in user record ----------------------------------------------------------------

TEST(UserExtensionTest, InfoPacketCarriesTheAccountAndRoundTripsItsUtcTime) {
  Vessik::Networking::testing::RecordingPeer peer;
  UserExtension user(peer);
  // Before Load there is no account, and the name must read as empty instead of failing.
  EXPECT_EQ(user.Username(), "");
  auto account = std::make_shared<AccountDataMongo>();
  account->SetUsername("Alice");
  account->SetIsAdmin(true);
  account->Properties()["lang"] = "en";
  // Has a fraction of 456 milliseconds, so a conversion that cut the time to whole seconds would
  // fail the comparison after the round trip.
  const auto registered = Clock::time_point(std::chrono::milliseconds(1'700'000'123'456LL));
  account->SetRegisterTime(registered);
  user.Load(account);
  EXPECT_EQ(&user.Peer(), &peer);
  EXPECT_EQ(user.Username(), "Alice");

  const auto packet = user.CreateInfoPacket();
  EXPECT_FALSE(packet.IsGuest);
  AccountInfoPacket read;
  const auto bytes = packet.ToBytes();
  Vessik::Networking::SerializablePacket::FromBytes(bytes, read);
  EXPECT_EQ(read.Username, "Alice");
  EXPECT_TRUE(read.IsAdmin);
  EXPECT_FALSE(read.IsGuest);
  EXPECT_EQ(read.Properties, (std::map<std::string, std::string>{{"lang", "en"}}));
  EXPECT_EQ(read.RegisterTime, registered);
  // The last eight bytes: UTC kind in the top bits, ticks since 0001-01-01.
  std::int64_t binary = 0;
  // The value is sent with its highest byte first, so each step moves the earlier bytes up by
  // eight bits and puts the next one below them.
  for (std::size_t i = bytes.size() - 8; i < bytes.size(); ++i) binary = (binary << 8) | bytes[i];
  // Shifting an unsigned value keeps the sign bit from being copied down; what remains are the two
  // kind bits, where 1 stands for UTC.
  EXPECT_EQ(static_cast<std::uint64_t>(binary) >> 62, 1u);
  // The mask removes the two kind bits. A tick is 100 nanoseconds, so 1'700'000'123'456 ms times
  // 10'000 gives 17'000'001'234'560'000, added to the ticks between the year 1 and 1970.
  EXPECT_EQ(binary & 0x3FFF'FFFF'FFFF'FFFFLL, 621'355'968'000'000'000LL + 17'000'001'234'560'000LL);
}

}  // namespace

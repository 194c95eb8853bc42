// The document contract, run against every backend.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <thread>

#include "masterserver/docdb/object_id.h"
#include "test_backends.h"

namespace docdb_test {
namespace {

using namespace Vessik::MasterServer::DocDb;
using nlohmann::json;

using StoreTest = BackendTest;
// TEST_P bodies run only through an instantiation of the suite, so each expectation below has to
// hold for whichever backend the parameter selects, not for the habits of one engine.
DOCDB_ALL_BACKENDS(StoreTest);

// Has no Email, LoginID or LoginToken on purpose of the tests below: they add the one they need,
// and several count on the others being absent. "Password" is the fixed text "hash", which later
// serves to show that a document was left alone.
json Account(const std::string& username, int signinMethod = 0) {
  // In nlohmann::json a braced list whose elements are all pairs starting with a string becomes an
  // object, so Properties is a nested object here, not an array.
  return {{"SigninMethod", signinMethod},
          {"Username", username},
          {"Password", "hash"},
          {"IsAdmin", false},
          {"SuspendedTillYear", 0},
          {"Properties", {{"lang", "en"}, {"score", "12"}}}};
}

// --- insert and find -------------------------------------------------------------------

TEST_P(StoreTest, InsertedDocumentIsFoundByIdAndFieldsWithItsId) {
  auto accounts = db_->GetCollection("accounts");
  json document = Account("alice");
  // 9007199254740993 is 2^53 + 1, the first positive integer a double cannot hold. A backend that
  // passes integers through a double would return 9007199254740992 and fail the comparison. "list"
  // becomes an array because its elements are not pairs.
  document["Numbers"] = {{"big", 9007199254740993LL}, {"negative", -42}, {"real", 2.5}, {"list", {1, "two", nullptr}}};
  const auto id = accounts.Insert(document);
  EXPECT_TRUE(IsObjectId(id));

  // The id is generated during the insert, so it is added to a copy here. Comparing whole
  // documents also catches fields that were lost, added or changed in type.
  json expected = document;
  expected["_id"] = id;
  // FindOne yields an optional. An empty one never equals a document, so the comparison fails
  // cleanly when nothing is found.
  EXPECT_EQ(accounts.FindOne({{"_id", id}}), expected);
  EXPECT_EQ(accounts.FindOne({{"Username", "alice"}}), expected);
  // Reading through a reopened database shows that the document does not live only in the object
  // that wrote it.
  EXPECT_EQ(Reopen()->GetCollection("accounts").FindOne({{"Username", "alice"}}), expected);
}

// Each condition alone fits two documents: SigninMethod 0 fits bob and carol, LoginID "shared"
// fits guest1 and carol. Only carol satisfies both, so joining the conditions with "or", or
// dropping one, can return the wrong account.
TEST_P(StoreTest, TwoFieldFilterNeedsBothToHold) {
  auto accounts = db_->GetCollection("accounts");
  json normal = Account("bob", 0);
  normal["LoginID"] = "bob@example.com";
  json guest = Account("guest1", 3);
  guest["LoginID"] = "shared";
  json other = Account("carol", 0);
  other["LoginID"] = "shared";
  accounts.Insert(normal);
  accounts.Insert(guest);
  const auto carol = accounts.Insert(other);

  const auto found = accounts.FindOne({{"SigninMethod", 0}, {"LoginID", "shared"}});
  ASSERT_TRUE(found);
  EXPECT_EQ((*found)["_id"], carol);
  // Both values exist, but in different documents: 3 belongs to guest1 and the address to bob.
  EXPECT_FALSE(accounts.FindOne({{"SigninMethod", 3}, {"LoginID", "bob@example.com"}}));
  EXPECT_FALSE(accounts.FindOne({{"Username", "nobody"}}));
  // Reading a collection that nothing was ever written to gives an empty result, not an error.
  EXPECT_FALSE(db_->GetCollection("neverWritten").FindOne({{"Username", "bob"}}));
}

TEST_P(StoreTest, InsertKeepsAGivenIdAndRefusesATakenOne) {
  auto codes = db_->GetCollection("pswResetCodes");
  const auto id = NewObjectId();
  EXPECT_EQ(codes.Insert({{"_id", id}, {"Email", "a@x"}}), id);
  try {
    codes.Insert({{"_id", id}, {"Email", "b@x"}});
    // FAIL leaves the test at once, so it is reached only if the second insert did not throw.
    FAIL() << "a taken id was accepted";
  } catch (const DuplicateKeyError& error) {
    // The error names the field and the collection, which lets a caller tell a taken id from a
    // clash on an indexed field.
    EXPECT_EQ(error.Field(), "_id");
    EXPECT_EQ(error.Collection(), "pswResetCodes");
  }
  // The refused insert must not have overwritten the first document, so the old address is still
  // there.
  EXPECT_EQ(codes.FindOne({{"_id", id}}).value()["Email"], "a@x");
}

// Equality is typed the same way on every backend; null also matches a missing field.
TEST_P(StoreTest, MatchingIsTypedAndCaseSensitive) {
  auto values = db_->GetCollection("values");
  // The values are chosen to be easily confused: text "1" and number 1, false and 0, true and
  // "True", an array and the text that spells it. A backend that compares printed forms would mix
  // them up.
  const std::vector<std::pair<std::string, json>> stored = {
      {"text1", "1"}, {"int1", 1}, {"real", 1.5}, {"true", true}, {"false", false},
      {"null", nullptr}, {"textTrue", "True"}, {"zero", 0}, {"object", {{"a", 1}}}, {"array", json::array({"x"})},
      {"bracketText", R"(["x"])"}, {"braceText", "{a"},
  };
  for (const auto& [label, value] : stored) values.Insert({{"label", label}, {"k", value}});
  // This document has no "k" at all. It should match a null condition just as the stored null
  // does.
  values.Insert({{"label", "missing"}});

  struct Case {
    json value;
    std::set<std::string> matches;
  };
  // Numbers compare by value, so 1.0 finds the stored 1. Text is never read as JSON: {"a":1} as
  // text does not find the stored object, and the unfinished "[" matches nothing and must not
  // cause a parse error.
  const std::vector<Case> cases = {
      {"1", {"text1"}},        {1, {"int1"}},          {1.0, {"int1"}},          {1.5, {"real"}},
      {true, {"true"}},        {false, {"false"}},     {nullptr, {"null", "missing"}}, {"True", {"textTrue"}},
      {"true", {}},            {0, {"zero"}},          {"", {}},                 {R"({"a":1})", {}},
      {R"(["x"])", {"bracketText"}}, {"{a", {"braceText"}}, {"[", {}},
  };
  std::vector<std::string> labels;
  for (const auto& entry : stored) labels.push_back(entry.first);
  labels.push_back("missing");
  for (const auto& c : cases) {
    for (const auto& label : labels) {
      // The label narrows the filter to one document, so each pair is judged separately. With "k"
      // alone, FindOne would return a single match and hide both missing and surplus ones. The 15
      // cases over 13 documents make 195 checks.
      const bool found = values.FindOne({{"k", c.value}, {"label", label}}).has_value();
      EXPECT_EQ(found, c.matches.contains(label)) << "k = " << c.value.dump() << ", document " << label;
    }
  }
}

// --- replace -----------------------------------------------------------------------------

TEST_P(StoreTest, ReplaceSwapsTheWholeDocument) {
  auto accounts = db_->GetCollection("accounts");
  json document = Account("dave");
  document["Email"] = "dave@x";
  const auto id = accounts.Insert(document);

  // Leaves out Password, Email and the rest of the original. If Replace merged instead of
  // swapping, those fields would survive and the comparison below would fail.
  json replacement = {{"_id", id}, {"Username", "dave"}, {"IsSuspended", true}};
  EXPECT_TRUE(accounts.Replace(replacement));
  EXPECT_EQ(accounts.FindOne({{"_id", id}}), replacement);
  // The dropped field must also be gone for filters, not just from the returned document.
  EXPECT_FALSE(accounts.FindOne({{"Email", "dave@x"}}));
}

// Replace returns true only when an existing document was replaced. False therefore covers two
// outcomes, nothing written and a new document inserted by the upsert, and the FindOne after each
// call tells them apart.
TEST_P(StoreTest, ReplaceOfAMissingIdInsertsOnlyWithUpsert) {
  auto profiles = db_->GetCollection("profiles");
  const json document = {{"_id", NewObjectId()}, {"Username", "erin"}, {"Data", {{"0", "-1"}}}};
  EXPECT_FALSE(profiles.Replace(document));
  EXPECT_FALSE(profiles.FindOne({{"Username", "erin"}}));
  EXPECT_FALSE(profiles.Replace(document, true));
  EXPECT_EQ(profiles.FindOne({{"Username", "erin"}}), document);
  EXPECT_TRUE(profiles.Replace(document, true));
  // A count of exactly one shows that the second upsert replaced the document and did not add
  // another beside it.
  EXPECT_EQ(profiles.RemoveMany({{"Username", "erin"}}), 1u);
}

// Replace locates its target by "_id", so a missing or malformed id is an argument error, unlike a
// well-formed id that is not stored, which merely returns false.
TEST_P(StoreTest, ReplaceNeedsAnId) {
  auto profiles = db_->GetCollection("profiles");
  EXPECT_THROW(profiles.Replace({{"Username", "x"}}), InvalidArgumentError);
  EXPECT_THROW(profiles.Replace({{"_id", "not-an-id"}, {"Username", "x"}}), InvalidArgumentError);
}

// --- find-and-modify ---------------------------------------------------------------------

TEST_P(StoreTest, UpsertInsertsOnceAndSetOnInsertOnlyTheFirstTime) {
  auto codes = db_->GetCollection("pswResetCodes");
  // With no match, the upsert builds the document from the filter's Email, then set, then
  // setOnInsert, and gives it a new id.
  const auto first = codes.FindAndModify({{"Email", "a@x"}},
                                         Update{.set = {{"Code", "111"}}, .setOnInsert = {{"Created", "first"}}}, true);
  ASSERT_TRUE(first);
  EXPECT_TRUE(IsObjectId((*first)["_id"].get<std::string>()));
  // The generated id cannot be predicted, so it is copied from the result. The comparison then
  // proves that there are no fields beyond these four.
  EXPECT_EQ(*first, (json{{"_id", (*first)["_id"]}, {"Email", "a@x"}, {"Code", "111"}, {"Created", "first"}}));

  const auto second = codes.FindAndModify(
      {{"Email", "a@x"}}, Update{.set = {{"Code", "222"}}, .setOnInsert = {{"Created", "second"}}}, true);
  ASSERT_TRUE(second);
  // The same id shows that the existing document was updated. Code moves from "111" to "222",
  // while Created keeps "first" because setOnInsert is skipped on a match.
  EXPECT_EQ((*second)["_id"], (*first)["_id"]);
  EXPECT_EQ((*second)["Code"], "222");
  EXPECT_EQ((*second)["Created"], "first");
  // The returned document is the stored state after the update, not the state before it.
  EXPECT_EQ(codes.FindOne({{"Email", "a@x"}}), second);

  // A null code is stored as null, and the document stays.
  const auto cleared = codes.FindAndModify({{"Email", "a@x"}}, Update{.set = {{"Code", nullptr}}}, true);
  ASSERT_TRUE(cleared);
  EXPECT_TRUE((*cleared)["Code"].is_null());
  EXPECT_EQ(codes.RemoveMany({{"Email", "a@x"}}), 1u);
}

TEST_P(StoreTest, ModifySetsAndUnsetsOnTheMatchAndReturnsTheNewDocument) {
  auto accounts = db_->GetCollection("accounts");
  json guest = Account("guest7", 3);
  guest["LoginToken"] = "tok-7";
  const auto id = accounts.Insert(guest);

  // The filter is judged before the update, which itself changes SigninMethod from 3 to 0 and
  // removes LoginToken. The call still returns the document, although it no longer fits the
  // filter.
  const auto converted = accounts.FindAndModify(
      {{"SigninMethod", 3}, {"LoginToken", "tok-7"}},
      Update{.set = {{"LoginID", "g7@x"}, {"Email", "g7@x"}, {"SigninMethod", 0}, {"GuestLoginTokenBeforeBinding", "tok-7"}},
             .unset = {"LoginToken", "NotThere"}});
  ASSERT_TRUE(converted);
  EXPECT_EQ((*converted)["_id"], id);
  // Unsetting LoginToken removes the key altogether. "NotThere", which the document never had, is
  // ignored without an error.
  EXPECT_FALSE(converted->contains("LoginToken"));
  EXPECT_EQ((*converted)["GuestLoginTokenBeforeBinding"], "tok-7");
  // Fields the update does not name stay as they were, nested objects included.
  EXPECT_EQ((*converted)["Properties"], guest["Properties"]);
  EXPECT_EQ(accounts.FindOne({{"_id", id}}), converted);
  EXPECT_FALSE(accounts.FindOne({{"LoginToken", "tok-7"}}));
}

TEST_P(StoreTest, ModifyWithoutAMatchChangesNothingUnlessUpsert) {
  auto accounts = db_->GetCollection("accounts");
  EXPECT_FALSE(accounts.FindAndModify({{"SigninMethod", 3}, {"LoginToken", "unknown"}},
                                      Update{.set = {{"SigninMethod", 0}}}, false));
  // Two lookups, because a stray document could carry the filter's token or the update's
  // SigninMethod.
  EXPECT_FALSE(accounts.FindOne({{"LoginToken", "unknown"}}));
  EXPECT_FALSE(accounts.FindOne({{"SigninMethod", 0}}));

  // The upserted document takes the filter's fields (and its id), then the update.
  const auto id = NewObjectId();
  // Temp comes from the filter with value 1 and is then removed by unset, so it is absent from the
  // result. This fixes the order: filter fields first, update second.
  const auto made = accounts.FindAndModify({{"_id", id}, {"Username", "frank"}, {"Temp", 1}},
                                           Update{.set = {{"IsAdmin", true}}, .unset = {"Temp"}}, true);
  EXPECT_EQ(made, (json{{"_id", id}, {"Username", "frank"}, {"IsAdmin", true}}));
  EXPECT_EQ(accounts.FindOne({{"_id", id}}), made);
}

TEST_P(StoreTest, ContradictoryUpdatesAreRefused) {
  auto accounts = db_->GetCollection("accounts");
  accounts.Insert(Account("gina"));
  // In order: a field both set and unset, a field in both set and setOnInsert, a changed id, a
  // removed id, a field name with a dot, and a set that is an array, not an object.
  const std::vector<Update> bad = {
      Update{.set = {{"Code", 1}}, .unset = {"Code"}},
      Update{.set = {{"Code", 1}}, .setOnInsert = {{"Code", 2}}},
      Update{.set = {{"_id", NewObjectId()}}},
      Update{.unset = {"_id"}},
      Update{.set = {{"bad.name", 1}}},
      Update{.set = json::array({1, 2})},
  };
  for (const auto& update : bad) {
    // The filter matches gina and upsert is on, so nothing but the check of the update itself
    // stands in the way of a write.
    EXPECT_THROW(accounts.FindAndModify({{"Username", "gina"}}, update, true), InvalidArgumentError);
  }
  EXPECT_EQ(accounts.FindOne({{"Username", "gina"}}).value()["Password"], "hash");
}

// --- remove ------------------------------------------------------------------------------

TEST_P(StoreTest, RemoveManyRemovesEveryMatchAndOnlyThose) {
  auto accounts = db_->GetCollection("accounts");
  // "Henry" differs from "henry" only in case and must survive the removal.
  for (const auto* name : {"henry", "henry", "Henry", "ivy", "henry"}) accounts.Insert(Account(name));
  EXPECT_EQ(accounts.RemoveMany({{"Username", "henry"}}), 3u);
  // Removing with no match left reports zero, not an error.
  EXPECT_EQ(accounts.RemoveMany({{"Username", "henry"}}), 0u);
  EXPECT_TRUE(accounts.FindOne({{"Username", "Henry"}}));
  EXPECT_TRUE(accounts.FindOne({{"Username", "ivy"}}));
}

TEST_P(StoreTest, FindListsEveryMatchAndOnlyThose) {
  auto accounts = db_->GetCollection("accounts");
  std::set<std::string> henrys;
  for (const auto* name : {"henry", "Henry", "henry", "ivy"}) {
    const auto id = accounts.Insert(Account(name));
    if (std::string(name) == "henry") henrys.insert(id);
  }
  // Collects ids into a set because Find is not expected to list documents in any particular
  // order.
  const auto ids = [&](const Filter& filter) {
    std::set<std::string> found;
    for (const auto& document : accounts.Find(filter)) found.insert(document.at("_id").get<std::string>());
    return found;
  };
  EXPECT_EQ(ids({{"Username", "henry"}}), henrys);
  EXPECT_TRUE(ids({{"Username", "nobody"}}).empty());
  // A null condition lists the documents that lack the field.
  EXPECT_EQ(ids({{"LoginID", nullptr}}).size(), 4u);
}

// --- unique indexes ----------------------------------------------------------------------

void CreateAccountIndexes(const Collection& accounts) {
  // The second argument makes an index sparse: documents with the field missing or null do not
  // clash. Username is left plain, so for it a missing or null value counts as a value that can be
  // taken once.
  accounts.CreateUniqueIndex("LoginID", true);
  accounts.CreateUniqueIndex("LoginToken", true);
  accounts.CreateUniqueIndex("Username");
  accounts.CreateUniqueIndex("Email", true);
}

// Runs a write and returns the field that refused it, or "(accepted)" if it went through. Other
// exceptions are not caught and fail the test, so a wrong kind of error cannot pass for a
// duplicate.
std::string DuplicateField(const std::function<void()>& write) {
  try {
    write();
  } catch (const DuplicateKeyError& error) {
    return error.Field();
  }
  return "(accepted)";
}

TEST_P(StoreTest, UniqueIndexRefusesTakenValuesOnEveryWrite) {
  auto accounts = db_->GetCollection("accounts");
  CreateAccountIndexes(accounts);
  CreateAccountIndexes(accounts);  // again: nothing happens

  json jack = Account("jack");
  jack["Email"] = "jack@x";
  const auto jackId = accounts.Insert(jack);
  const auto kateId = accounts.Insert(Account("kate"));
  accounts.Insert(Account("Jack"));  // another case is another value

  // The new account has no Email, so Username is the only index it can clash with.
  EXPECT_EQ(DuplicateField([&] { accounts.Insert(Account("jack")); }), "Username");
  json other = Account("lena");
  // The name "lena" is still free, which leaves Email as the only possible clash.
  other["Email"] = "jack@x";
  EXPECT_EQ(DuplicateField([&] { accounts.Insert(other); }), "Email");

  // Carries kate's id but jack's name. Replacing a document does not exempt it from clashes with
  // other documents.
  json kate = Account("jack");
  kate["_id"] = kateId;
  EXPECT_EQ(DuplicateField([&] { accounts.Replace(kate); }), "Username");
  EXPECT_EQ(DuplicateField([&] {
              accounts.FindAndModify({{"_id", kateId}}, Update{.set = {{"Email", "jack@x"}}});
            }),
            "Email");
  // No mia exists, so this takes the inserting path of the upsert, where the index must hold as
  // well.
  EXPECT_EQ(DuplicateField([&] {
              accounts.FindAndModify({{"Username", "mia"}}, Update{.set = {{"Email", "jack@x"}}}, true);
            }),
            "Email");
  // The refused writes left everything as it was.
  EXPECT_EQ(accounts.FindOne({{"_id", kateId}}).value()["Username"], "kate");
  // kate never had an Email, so finding one would mean that the refused update had been partly
  // applied.
  EXPECT_FALSE(accounts.FindOne({{"_id", kateId}}).value().contains("Email"));
  EXPECT_FALSE(accounts.FindOne({{"Username", "mia"}}));
  EXPECT_EQ(accounts.FindOne({{"Email", "jack@x"}}).value()["_id"], jackId);

  // The indexes live in the database, not in this connection.
  EXPECT_EQ(DuplicateField([&] { Reopen()->GetCollection("accounts").Insert(Account("kate")); }), "Username");
}

TEST_P(StoreTest, SparseIndexIgnoresMissingAndNullButPlainIndexAllowsOneWithout) {
  auto accounts = db_->GetCollection("accounts");
  CreateAccountIndexes(accounts);
  // Guests: no login id, no e-mail, each its own token.
  for (int i = 0; i < 3; ++i) {
    json guest = Account("guest" + std::to_string(i), 3);
    guest["LoginToken"] = "token" + std::to_string(i);
    // Two guests lack Email and the third holds an explicit null; the sparse index must let all
    // three in.
    if (i == 2) guest["Email"] = nullptr;
    accounts.Insert(guest);
  }
  json guest = Account("guest9", 3);
  // "guest9" is a new name, so only the token, already held by guest1, can be refused.
  guest["LoginToken"] = "token1";
  EXPECT_EQ(DuplicateField([&] { accounts.Insert(guest); }), "LoginToken");

  // Username is not sparse: one document may lack it (or hold null), not two.
  accounts.Insert({{"SigninMethod", 3}});
  // The SigninMethod values differ, so the clash comes from the missing Username alone. The
  // explicit null below clashes with the same document, because missing and null are one value to
  // a plain index.
  EXPECT_EQ(DuplicateField([&] { accounts.Insert({{"SigninMethod", 4}}); }), "Username");
  EXPECT_EQ(DuplicateField([&] { accounts.Insert({{"Username", nullptr}}); }), "Username");
}

TEST_P(StoreTest, IndexOverExistingDuplicatesIsRefused) {
  auto accounts = db_->GetCollection("accounts");
  accounts.Insert(Account("nina"));
  accounts.Insert(Account("nina"));
  // Building the index has to check the documents already stored, not just later writes.
  EXPECT_THROW(accounts.CreateUniqueIndex("Username"), DuplicateKeyError);
  accounts.Insert(Account("nina"));  // no index was left behind
  EXPECT_THROW(accounts.CreateUniqueIndex("_id"), InvalidArgumentError);
}

// --- non-unique indexes ------------------------------------------------------------------

// An index changes how a filter is answered, never what it answers: values shared by many
// documents, typed matching, missing fields, and the writes after it.
TEST_P(StoreTest, NonUniqueIndexKeepsEveryMatchTypedAndRefusesNothing) {
  auto rewards = db_->GetCollection("rewards");
  rewards.Insert({{"Owner", "ann"}, {"Notified", false}});  // made before the index
  rewards.CreateIndex("Owner");
  rewards.CreateIndex("Owner");  // again: nothing happens
  // Forty documents over eight owners give five each; user3, for example, gets i = 3, 11, 19, 27
  // and 35.
  for (int i = 0; i < 40; ++i) rewards.Insert({{"Owner", "user" + std::to_string(i % 8)}, {"Notified", i % 3 == 0}});
  rewards.Insert({{"Owner", "ann"}, {"Notified", true}});
  // This and the next four are near misses: another case, a number, its text, an explicit null and
  // a missing owner. The indexed lookup must keep them apart.
  rewards.Insert({{"Owner", "Ann"}, {"Notified", false}});
  rewards.Insert({{"Owner", 1}, {"Notified", false}});
  rewards.Insert({{"Owner", "1"}, {"Notified", false}});
  rewards.Insert({{"Owner", nullptr}});
  rewards.Insert({{"Notified", false}});

  // One of the two was stored before the index was made, so creating it must cover existing
  // documents too.
  EXPECT_EQ(rewards.Find({{"Owner", "ann"}}).size(), 2u);
  EXPECT_EQ(rewards.Find({{"Owner", "ann"}, {"Notified", false}}).size(), 1u);
  EXPECT_EQ(rewards.Find({{"Owner", "user3"}}).size(), 5u);
  EXPECT_EQ(rewards.Find({{"Owner", "1"}}).size(), 1u);
  // 1.0 finds the stored integer 1 but not the text "1", exactly as without an index.
  EXPECT_EQ(rewards.Find({{"Owner", 1.0}}).size(), 1u);
  // A null condition finds the stored null and the missing field, so the index must not hide
  // documents without an owner.
  EXPECT_EQ(rewards.Find({{"Owner", nullptr}}).size(), 2u);
  EXPECT_FALSE(rewards.FindOne({{"Owner", "nobody"}}));

  const auto ann = rewards.FindOne({{"Owner", "ann"}, {"Notified", false}}).value();
  // Changing an indexed value must both remove the entry under "ann" and add one under "bob"; the
  // two lookups that follow check each side.
  rewards.FindAndModify({{"_id", ann["_id"]}}, Update{.set = {{"Owner", "bob"}}});
  EXPECT_EQ(rewards.Find({{"Owner", "ann"}}).size(), 1u);
  EXPECT_EQ(rewards.FindOne({{"Owner", "bob"}}).value()["_id"], ann["_id"]);
  EXPECT_EQ(rewards.RemoveMany({{"Owner", "user0"}}), 5u);
  EXPECT_TRUE(Reopen()->GetCollection("rewards").Find({{"Owner", "user0"}}).empty());

  // The id and dotted paths are refused as index fields, and so is a 60-character name, although a
  // 63-character collection name is accepted further down.
  EXPECT_THROW(rewards.CreateIndex("_id"), InvalidArgumentError);
  EXPECT_THROW(rewards.CreateIndex("Owner.name"), InvalidArgumentError);
  EXPECT_THROW(rewards.CreateIndex(std::string(60, 'x')), InvalidArgumentError);
}

// --- hostile input -----------------------------------------------------------------------

// --- group commit ---------------------------------------------------------------------

TEST_P(StoreTest, GroupedWritesEachSucceedOrFailAloneAndAllLastAfterTheGroup) {
  auto accounts = db_->GetCollection("accounts");
  accounts.CreateUniqueIndex("Username");
  accounts.Insert(Account("taken"));

  // Inside the group, two writes are refused between two that succeed. Each refusal must undo only
  // its own write: anna stays, and bert can still be added afterwards.
  db_->BeginGroup();
  const auto anna = accounts.Insert(Account("anna"));
  EXPECT_THROW(accounts.Insert(Account("taken")), DuplicateKeyError);
  // The refused rename must leave anna under her own name, which the read inside the group and the
  // one after reopening confirm.
  EXPECT_THROW(accounts.FindAndModify({{"Username", "anna"}}, {.set = {{"Username", "taken"}}}), DuplicateKeyError);
  accounts.FindAndModify({{"Username", "bert"}}, {.set = {{"IsAdmin", true}}}, true);
  // The group's own reads see its writes.
  EXPECT_TRUE(accounts.FindOne({{"Username", "anna"}}).has_value());
  db_->EndGroup();

  auto again = Reopen()->GetCollection("accounts");
  EXPECT_EQ(again.FindOne({{"_id", anna}}).value()["Username"], "anna");
  EXPECT_EQ(again.FindOne({{"Username", "bert"}}).value()["IsAdmin"], true);
  // Exactly one "taken" remains, so the refused insert left nothing behind when the group ended.
  EXPECT_EQ(again.RemoveMany({{"Username", "taken"}}), 1u);
}

TEST_P(StoreTest, AGroupIsNotVisibleToOtherConnectionsBeforeItEnds) {
  auto accounts = db_->GetCollection("accounts");
  // Gives the collection a stored document before the group starts, so the later miss concerns
  // only the grouped document.
  accounts.Insert(Account("first"));
  auto other = Reopen()->GetCollection("accounts");
  db_->BeginGroup();
  accounts.Insert(Account("grouped"));
  // The read runs on the thread that holds the group open. It has to return without waiting for
  // EndGroup, or the test would never get there.
  EXPECT_FALSE(other.FindOne({{"Username", "grouped"}}).has_value());
  db_->EndGroup();
  // The same collection object sees the document once the group has ended; no new connection is
  // needed.
  EXPECT_TRUE(other.FindOne({{"Username", "grouped"}}).has_value());
}

TEST_P(StoreTest, HostileValuesAreStoredAndFoundVerbatim) {
  auto accounts = db_->GetCollection("accounts");
  CreateAccountIndexes(accounts);
  // An ordinary account that must still be there at the end, showing that none of the values acted
  // on the collection itself.
  const auto sentinel = accounts.Insert(Account("sentinel"));
  // Mixes quotes, placeholder and wildcard signs, path syntax, non-ASCII text, control characters,
  // outer spaces, an empty string and a very long one. The values are distinct because Username is
  // uniquely indexed, and the 10000-character one must fit through that index as well.
  const std::vector<std::string> hostile = {
      "O'Brien",
      "\"double\" and 'single'",
      "'; DROP TABLE accounts; --",
      "x') OR ('1'='1",
      "\") OR 1=1 --",
      "$1::jsonb",
      "? ?1 :name @p",
      "back\\slash \\\" \\u0041",
      "%_* LIKE",
      "doc -> 'Username'",
      "$.Username",
      "Ünïcødé ÄÖÜ ß",
      "日本語のユーザー",
      "emoji 🎮🔥",
      "line\u2028separator\u2029",
      "tab\tnew\nline\rreturn",
      "control \x01\x1f\x7f",
      " padded ",
      "",
      std::string(10000, 'z'),
  };
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < hostile.size(); ++i) {
    const auto& value = hostile[i];
    // Each value is used as an indexed field, as part of another, and as both key and value of a
    // nested object. The position keeps the e-mails distinct: the empty string gives "@18". As a
    // key it is replaced by "empty".
    json document = {{"Username", value},
                     {"Email", value + "@" + std::to_string(i)},
                     {"Properties", {{value.empty() ? "empty" : value, value}}}};
    ids.push_back(accounts.Insert(document));
    document["_id"] = ids.back();
    EXPECT_EQ(accounts.FindOne({{"Username", value}}), document) << value;
    EXPECT_EQ(accounts.FindOne({{"Username", value}, {"Email", value + "@" + std::to_string(i)}}), document) << value;
  }
  // A second pass, now that all the documents exist: each filter must pick its own among the
  // others. If "%_* LIKE" worked as a pattern, for example, it could hit a different document,
  // which the id check would reveal.
  for (std::size_t i = 0; i < hostile.size(); ++i) {
    const auto& value = hostile[i];
    const auto modified = accounts.FindAndModify({{"Username", value}}, Update{.set = {{"Password", value}}});
    ASSERT_TRUE(modified) << value;
    EXPECT_EQ((*modified)["Password"], value);
    EXPECT_EQ(accounts.FindOne({{"Password", value}, {"_id", ids[i]}}).value()["Username"], value);
  }
  EXPECT_FALSE(accounts.FindOne({{"Username", "o'brien"}}));
  // The text is matched as plain data, so one document goes and the collection remains.
  EXPECT_EQ(accounts.RemoveMany({{"Username", "'; DROP TABLE accounts; --"}}), 1u);
  EXPECT_TRUE(accounts.FindOne({{"_id", sentinel}}));
  EXPECT_TRUE(accounts.FindOne({{"Username", "O'Brien"}}));
}

TEST_P(StoreTest, NamesOutsideThePatternNeverReachTheDatabase) {
  // Covers a leading digit, quotes, dots, spaces, hyphens, non-ASCII letters, line breaks and a
  // length of 64, one above the accepted 63. The last two start with the prefix SQLite reserves
  // for its own tables, in either case.
  const std::vector<std::string> badNames = {
      "", "1accounts", "accounts; DROP TABLE accounts", "acc\"ounts", "acc'ounts", "a.b", "a b", "a-b",
      "naïve", "a\nb", std::string(64, 'a'), "sqlite_master", "SQLite_x",
  };
  auto accounts = db_->GetCollection("accounts");
  accounts.Insert(Account("olga"));
  for (const auto& name : badNames) {
    EXPECT_THROW(db_->GetCollection(name), InvalidArgumentError) << name;
    if (name.starts_with("sqlite") || name.starts_with("SQLite")) continue;  // fine as field names
    EXPECT_THROW(accounts.FindOne({{name, "x"}}), InvalidArgumentError) << name;
    // The first condition matches olga. Were the bad name skipped instead of refused, she would be
    // deleted, which the last check of this test would notice.
    EXPECT_THROW(accounts.RemoveMany({{"Username", "olga"}, {name, "x"}}), InvalidArgumentError) << name;
    EXPECT_THROW(accounts.CreateUniqueIndex(name), InvalidArgumentError) << name;
    EXPECT_THROW(accounts.FindAndModify({{"Username", "olga"}}, Update{.unset = {name}}), InvalidArgumentError) << name;
  }
  EXPECT_NO_THROW(db_->GetCollection(std::string(63, 'a')));
  EXPECT_THROW(accounts.CreateUniqueIndex(std::string(60, 'f')), InvalidArgumentError);  // index name too long
  // A field twice, next to each other or not, is refused before the database sees it.
  EXPECT_THROW(accounts.FindOne({{"Username", "olga"}, {"Username", "olga"}}), InvalidArgumentError);
  EXPECT_THROW(accounts.RemoveMany({{"Username", "olga"}, {"IsAdmin", false}, {"Username", "x"}}), InvalidArgumentError);
  EXPECT_TRUE(accounts.FindOne({{"Username", "olga"}}));
}

TEST_P(StoreTest, ValuesAJsonDocumentCannotHoldAreRefused) {
  auto accounts = db_->GetCollection("accounts");
  // The explicit length is needed: built from the literal alone, the string would end at the zero
  // byte and hold just "a".
  const std::string nul("a\0b", 3);
  // Besides zero bytes in a value and in a key, this lists invalid UTF-8, a NaN, which JSON has no
  // form for, values that are not objects, a numeric id, and an id of 24 hex digits in upper case.
  const std::vector<json> badDocuments = {
      {{"Username", nul}},
      {{"Properties", {{nul, "x"}}}},
      {{"Username", "\xff\xfe"}},
      {{"Username", "\xc0\xaf"}},  // overlong '/'
      {{"Score", std::nan("")}},
      json::array({1, 2}),
      "text",
      {{"_id", 5}},
      {{"_id", "ABCDEF0123456789ABCDEF01"}},
  };
  for (const auto& document : badDocuments) {
    // dump throws on invalid UTF-8 by default. The replace handler lets a failure message be
    // printed even for those documents.
    EXPECT_THROW(accounts.Insert(document), InvalidArgumentError) << document.dump(-1, ' ', true, json::error_handler_t::replace);
  }
  EXPECT_THROW(accounts.FindOne({{"Username", nul}}), InvalidArgumentError);
  EXPECT_THROW(accounts.FindOne({{"Username", json::object()}}), InvalidArgumentError);
  EXPECT_THROW(accounts.FindOne({{"_id", "zz"}}), InvalidArgumentError);
  // An empty filter is an error, so it cannot be mistaken for "match everything".
  EXPECT_THROW(accounts.FindOne({}), InvalidArgumentError);
  EXPECT_THROW(accounts.FindOne({{"Username", "a"}, {"Username", "b"}}), InvalidArgumentError);
  // With upsert on, a check made after the insert would leave an account "a" behind; the lookup
  // below shows that none was created.
  EXPECT_THROW(accounts.FindAndModify({{"Username", "a"}}, Update{.set = {{"Password", nul}}}, true),
               InvalidArgumentError);
  EXPECT_FALSE(accounts.FindOne({{"Username", "a"}}));
}

// --- threads -----------------------------------------------------------------------------

TEST_P(StoreTest, CallsFromManyThreadsThroughOneDatabase) {
  auto accounts = db_->GetCollection("accounts");
  accounts.CreateUniqueIndex("Username");
  constexpr int kThreads = 6;
  constexpr int kEach = 20;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is copied because the loop keeps changing it. The rest is captured by reference, which
    // holds only because the threads are joined before accounts goes out of scope.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        // The names differ by thread and round, so none of the 120 inserts may be refused. An
        // exception leaving a thread would end the whole test program.
        accounts.Insert(Account("user" + std::to_string(t) + "_" + std::to_string(i)));
        // Everybody upserts the same document: one exists in the end.
        accounts.FindAndModify({{"Username", "shared"}}, Update{.set = {{"LastWriter", t}}}, true);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kEach; ++i) {
      EXPECT_TRUE(accounts.FindOne({{"Username", "user" + std::to_string(t) + "_" + std::to_string(i)}}));
    }
  }
  // The 120 competing upserts must have produced one insert and otherwise updates. Two threads
  // that both found no match must not both insert, nor may the loser see a duplicate error.
  EXPECT_EQ(accounts.RemoveMany({{"Username", "shared"}}), 1u);
}

}  // namespace
}  // namespace docdb_test

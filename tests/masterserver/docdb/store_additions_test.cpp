// Versioned replaces, transactions over several documents, integer additions and sorted
// paths, on every backend.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <thread>

#include "masterserver/docdb/document_rules.h"
#include "masterserver/docdb/object_id.h"
#include "test_backends.h"

namespace docdb_test {
namespace {

using namespace Vessik::MasterServer::DocDb;
using nlohmann::json;

using StoreAdditionsTest = BackendTest;
DOCDB_ALL_BACKENDS(StoreAdditionsTest);

// --- versioned replace --------------------------------------------------------------------

TEST_P(StoreAdditionsTest, ReplaceIfVersionWritesOnlyOverTheVersionRead) {
  auto players = db_->GetCollection("playerData");
  const auto id = players.Insert({{"Username", "ann"}, {"Coin", 1}, {"Version", 0}});

  EXPECT_TRUE(players.ReplaceIfVersion(id, 0, {{"Username", "ann"}, {"Coin", 2}, {"Version", 0}}));
  EXPECT_EQ(players.FindOne({{"_id", id}}).value()["Version"], 1);
  // A second writer that read version 0 too loses and changes nothing.
  EXPECT_FALSE(players.ReplaceIfVersion(id, 0, {{"Username", "ann"}, {"Coin", 99}}));
  EXPECT_EQ(players.FindOne({{"_id", id}}).value()["Coin"], 2);
  // The stored version wins over whatever the document says.
  EXPECT_TRUE(players.ReplaceIfVersion(id, 1, {{"_id", id}, {"Username", "ann"}, {"Coin", 3}, {"Version", 40}}));
  EXPECT_EQ(players.FindOne({{"_id", id}}), (json{{"_id", id}, {"Username", "ann"}, {"Coin", 3}, {"Version", 2}}));

  EXPECT_FALSE(players.ReplaceIfVersion(NewObjectId(), 0, {{"Username", "nobody"}}));
  EXPECT_FALSE(players.FindOne({{"Username", "nobody"}}));
  EXPECT_THROW(players.ReplaceIfVersion("bad", 0, {{"Username", "x"}}), InvalidArgumentError);
  EXPECT_THROW(players.ReplaceIfVersion(id, 2, {{"_id", NewObjectId()}, {"Username", "x"}}), InvalidArgumentError);
}

TEST_P(StoreAdditionsTest, ADocumentWithoutVersionCountsAsVersionZero) {
  auto players = db_->GetCollection("playerData");
  const auto id = players.Insert({{"Username", "old"}});
  EXPECT_FALSE(players.ReplaceIfVersion(id, 1, {{"Username", "old"}, {"Coin", 1}}));
  EXPECT_TRUE(players.ReplaceIfVersion(id, 0, {{"Username", "old"}, {"Coin", 1}}));
  EXPECT_EQ(players.FindOne({{"_id", id}}).value()["Version"], 1);
  // A null version counts as 0 as well; one that is not an integer matches no version.
  const auto nulled = players.Insert({{"Username", "nul"}, {"Version", nullptr}});
  EXPECT_TRUE(players.ReplaceIfVersion(nulled, 0, {{"Username", "nul"}}));
  for (const json& odd : {json("0"), json(1.5), json(true), json::array({0})}) {
    const auto oddId = players.Insert({{"Username", "odd"}, {"Version", odd}});
    for (const int version : {0, 1}) {
      EXPECT_FALSE(players.ReplaceIfVersion(oddId, version, {{"Username", "odd"}, {"Coin", 9}})) << odd.dump();
    }
    EXPECT_EQ(players.FindOne({{"_id", oddId}}).value()["Version"], odd);
  }
}

// Two connections, as two processes would be, add one each from the same start: every
// addition lands once, because the loser of a race reads again.
TEST_P(StoreAdditionsTest, RacingWritersOfOneDocumentLoseNoChange) {
  auto players = db_->GetCollection("playerData");
  const auto id = players.Insert({{"Username", "race"}, {"Coin", 0}, {"Version", 0}});
  auto other = Reopen();
  constexpr int kEach = 25;
  auto add = [&id](std::shared_ptr<Database> database) {
    auto collection = database->GetCollection("playerData");
    for (int i = 0; i < kEach; ++i) {
      while (true) {
        auto document = collection.FindOne({{"_id", id}}).value();
        const auto version = document["Version"].get<std::int64_t>();
        document["Coin"] = document["Coin"].get<int>() + 1;
        if (collection.ReplaceIfVersion(id, version, document)) break;
      }
    }
  };
  std::thread first(add, db_);
  std::thread second(add, other);
  first.join();
  second.join();
  const auto stored = players.FindOne({{"_id", id}}).value();
  EXPECT_EQ(stored["Coin"], 2 * kEach);
  EXPECT_EQ(stored["Version"], 2 * kEach);
}

// --- transactions ---------------------------------------------------------------------------

TEST_P(StoreAdditionsTest, ATransactionKeepsAllOfItsWritesOrNone) {
  auto players = db_->GetCollection("playerData");
  auto counters = db_->GetCollection("counters");
  db_->Transaction([&] {
    counters.FindAndModify({{"name", "UserId"}}, Update{.inc = {{"value", 1}}}, true);
    players.Insert({{"Username", "kept"}, {"UserId", 1}});
  });
  EXPECT_TRUE(players.FindOne({{"Username", "kept"}}));

  EXPECT_THROW(db_->Transaction([&] {
                 counters.FindAndModify({{"name", "UserId"}}, Update{.inc = {{"value", 1}}}, true);
                 players.Insert({{"Username", "lost"}, {"UserId", 2}});
                 throw std::runtime_error("the record cannot be made");
               }),
               std::runtime_error);
  EXPECT_FALSE(players.FindOne({{"Username", "lost"}}));
  EXPECT_EQ(counters.FindOne({{"name", "UserId"}}).value()["value"], 1);

  // A failing store call fails the transaction the same way.
  players.CreateUniqueIndex("Username");
  EXPECT_THROW(db_->Transaction([&] {
                 counters.FindAndModify({{"name", "UserId"}}, Update{.inc = {{"value", 1}}}, true);
                 players.Insert({{"Username", "kept"}});
               }),
               DuplicateKeyError);
  EXPECT_EQ(counters.FindOne({{"name", "UserId"}}).value()["value"], 1);
}

TEST_P(StoreAdditionsTest, OthersSeeATransactionOnlyOnceItCommitted) {
  auto players = db_->GetCollection("playerData");
  auto other = Reopen()->GetCollection("playerData");
  // Both connections know the table already, so the reader makes no schema change that
  // would wait for the writer.
  players.Insert({{"Username", "before"}});
  ASSERT_TRUE(other.FindOne({{"Username", "before"}}));
  bool seenInside = true;
  db_->Transaction([&] {
    players.Insert({{"Username", "pending"}});
    seenInside = other.FindOne({{"Username", "pending"}}).has_value();
  });
  EXPECT_FALSE(seenInside);
  EXPECT_TRUE(other.FindOne({{"Username", "pending"}}));
}

TEST_P(StoreAdditionsTest, AnInnerTransactionUndoesOnlyItself) {
  auto players = db_->GetCollection("playerData");
  db_->Transaction([&] {
    players.Insert({{"Username", "outer"}});
    try {
      db_->Transaction([&] {
        players.Insert({{"Username", "inner"}});
        throw std::runtime_error("inner fails");
      });
    } catch (const std::runtime_error&) {
    }
  });
  EXPECT_TRUE(players.FindOne({{"Username", "outer"}}));
  EXPECT_FALSE(players.FindOne({{"Username", "inner"}}));
}

// Calls from another thread wait for the transaction instead of joining it.
TEST_P(StoreAdditionsTest, AnotherThreadsCallsStayOutOfATransaction) {
  auto players = db_->GetCollection("playerData");
  std::atomic<bool> inside{false};
  std::thread writer;
  EXPECT_THROW(db_->Transaction([&] {
                 players.Insert({{"Username", "undone"}});
                 writer = std::thread([&] {
                   inside = true;
                   players.Insert({{"Username", "separate"}});
                 });
                 while (!inside) std::this_thread::yield();
                 throw std::runtime_error("undo");
               }),
               std::runtime_error);
  writer.join();
  EXPECT_FALSE(players.FindOne({{"Username", "undone"}}));
  EXPECT_TRUE(players.FindOne({{"Username", "separate"}}));
}

// --- integer additions ------------------------------------------------------------------------

TEST_P(StoreAdditionsTest, IncAddsToIntegersAndStartsMissingOnesAtZero) {
  auto counters = db_->GetCollection("counters");
  const auto first = counters.FindAndModify({{"name", "UserId"}}, Update{.inc = {{"value", 1}}}, true);
  EXPECT_EQ(first.value()["value"], 1);
  const auto second =
      counters.FindAndModify({{"name", "UserId"}}, Update{.set = {{"note", "x"}}, .inc = {{"value", 5}}}, true);
  EXPECT_EQ(second.value()["value"], 6);
  EXPECT_EQ(second.value()["note"], "x");
  const auto down = counters.FindAndModify({{"name", "UserId"}}, Update{.inc = {{"value", -10}, {"other", 3}}});
  EXPECT_EQ(down.value()["value"], -4);
  EXPECT_EQ(down.value()["other"], 3);
  EXPECT_FALSE(counters.FindAndModify({{"name", "none"}}, Update{.inc = {{"value", 1}}}));
}

TEST_P(StoreAdditionsTest, IncRefusesWhatIsNoIntegerAndChangesNothing) {
  auto counters = db_->GetCollection("counters");
  counters.Insert({{"name", "c"}, {"text", "1"}, {"real", 1.5}, {"big", INT64_MAX}, {"value", 1}});
  struct Case {
    json inc;
  };
  const Case refusedByTheStore[] = {{{{"text", 1}, {"value", 1}}}, {{{"real", 1}, {"value", 1}}}, {{{"big", 1}, {"value", 1}}}};
  for (const auto& c : refusedByTheStore) {
    EXPECT_THROW(counters.FindAndModify({{"name", "c"}}, Update{.inc = c.inc}), InvalidArgumentError) << c.inc.dump();
  }
  const Case refusedUpFront[] = {{{{"value", 1.5}}}, {{{"value", "1"}}}, {{{"_id", 1}}}, {{{"value", UINT64_MAX}}}};
  for (const auto& c : refusedUpFront) {
    EXPECT_THROW(counters.FindAndModify({{"name", "c"}}, Update{.inc = c.inc}), InvalidArgumentError) << c.inc.dump();
  }
  EXPECT_THROW(counters.FindAndModify({{"name", "c"}}, Update{.set = {{"value", 2}}, .inc = {{"value", 1}}}),
               InvalidArgumentError);
  EXPECT_EQ(counters.FindOne({{"name", "c"}}).value()["value"], 1);
}

// A counter's addition as one call: it answers the new value and changes the document just
// as the find-and-modify's addition would, refusals included.
TEST_P(StoreAdditionsTest, IncrementAnswersTheNewValueAsTheFindAndModifyWouldStoreIt) {
  auto counters = db_->GetCollection("counters");
  counters.CreateUniqueIndex("name");
  const json start = {{"note", "ü\"x"}, {"real", 1.25}, {"nested", {{"b", 1}, {"a", json::array({1, "z"})}}},
                      {"text", "1"}, {"big", INT64_MAX}, {"small", INT64_MIN}, {"value", 41}};
  struct Case {
    const char* field;
    std::int64_t by;
    bool refused;
  };
  const Case cases[] = {{"value", 1, false},  {"value", -50, false}, {"missing", 7, false}, {"big", -1, false},
                        {"small", 1, false},  {"big", 1, true},      {"small", -1, true},   {"text", 1, true},
                        {"real", 1, true},    {"nested", 1, true},   {"note", 1, true},     {"value", 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " by " + std::to_string(c.by));
    counters.RemoveMany({{"name", "fast"}});
    counters.RemoveMany({{"name", "slow"}});
    json fast = start;
    fast["name"] = "fast";
    json slow = start;
    slow["name"] = "slow";
    counters.Insert(fast);
    counters.Insert(slow);
    if (c.refused) {
      EXPECT_THROW(counters.Increment({{"name", "fast"}}, c.field, c.by), InvalidArgumentError);
      auto stored = counters.FindOne({{"name", "fast"}}).value();
      stored.erase("_id");
      EXPECT_EQ(stored, fast);
      continue;
    }
    const auto value = counters.Increment({{"name", "fast"}}, c.field, c.by);
    const auto expected = counters.FindAndModify({{"name", "slow"}}, Update{.inc = {{c.field, c.by}}}).value();
    ASSERT_TRUE(value);
    EXPECT_EQ(*value, expected[c.field].get<std::int64_t>());
    auto stored = counters.FindOne({{"name", "fast"}}).value();
    stored.erase("_id");
    json wanted = expected;
    wanted.erase("_id");
    wanted["name"] = "fast";
    EXPECT_EQ(stored, wanted);
  }
  EXPECT_FALSE(counters.Increment({{"name", "none"}}, "value", 1));
  EXPECT_FALSE(counters.FindOne({{"name", "none"}}));
  EXPECT_THROW(counters.Increment({{"name", "fast"}}, "_id", 1), InvalidArgumentError);
  EXPECT_THROW(counters.Increment({{"name", "fast"}}, "a.b", 1), InvalidArgumentError);
}

// The stored text stays the one the general path writes, field order and all, so a store
// that compares or reads it raw sees no difference.
TEST_P(StoreAdditionsTest, IncrementKeepsTheStoredTextAsTheGeneralPathWritesIt) {
  if (GetParam() != Backend::Sqlite) GTEST_SKIP() << "PostgreSQL keeps its own binary form";
  auto counters = db_->GetCollection("counters");
  const json body = {{"name", "UserId"}, {"a", "é\t"}, {"nested", {{"z", 1}, {"y", 2.5}}}, {"value", 9}};
  const auto fastId = counters.Insert(body);
  const auto slowId = counters.Insert(body);
  ASSERT_EQ(counters.Increment({{"_id", fastId}}, "value", 1), 10);
  counters.FindAndModify({{"_id", slowId}}, Update{.inc = {{"value", 1}}});
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open_v2((dir_.Path() / "test.sqlite3").c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  const auto text = [raw](const std::string& id) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(raw, "SELECT doc FROM counters WHERE id = ?", -1, &statement, nullptr);
    sqlite3_bind_text(statement, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    std::string doc;
    if (sqlite3_step(statement) == SQLITE_ROW) doc = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    return doc;
  };
  const std::string fast = text(fastId);
  EXPECT_FALSE(fast.empty());
  EXPECT_EQ(fast, text(slowId));
  sqlite3_close(raw);
}

// Two connections, as two processes would be, count on one counter at once: every value is
// handed out once and none is lost.
TEST_P(StoreAdditionsTest, RacingIncrementsHandOutEveryValueOnce) {
  auto counters = db_->GetCollection("counters");
  counters.CreateUniqueIndex("name");
  counters.Insert({{"name", "UserId"}, {"value", 100}});
  constexpr int kEach = 40;
  std::vector<std::int64_t> seen[2];
  auto count = [](std::shared_ptr<Database> database, std::vector<std::int64_t>& values) {
    auto collection = database->GetCollection("counters");
    for (int i = 0; i < kEach; ++i) values.push_back(collection.Increment({{"name", "UserId"}}, "value", 1).value());
  };
  auto other = Reopen();
  std::thread first(count, db_, std::ref(seen[0]));
  std::thread second(count, other, std::ref(seen[1]));
  first.join();
  second.join();
  std::vector<std::int64_t> all = seen[0];
  all.insert(all.end(), seen[1].begin(), seen[1].end());
  std::sort(all.begin(), all.end());
  std::vector<std::int64_t> expected;
  for (int i = 1; i <= 2 * kEach; ++i) expected.push_back(100 + i);
  EXPECT_EQ(all, expected);
  EXPECT_EQ(counters.FindOne({{"name", "UserId"}}).value()["value"], 100 + 2 * kEach);
}

// Inside a transaction, and inside a group, the addition goes with what it belongs to.
TEST_P(StoreAdditionsTest, IncrementStaysOrGoesWithItsTransactionAndGroup) {
  auto counters = db_->GetCollection("counters");
  counters.Insert({{"name", "UserId"}, {"value", 5}});
  EXPECT_THROW(db_->Transaction([&] {
                 EXPECT_EQ(counters.Increment({{"name", "UserId"}}, "value", 1), 6);
                 throw std::runtime_error("undo");
               }),
               std::runtime_error);
  EXPECT_EQ(counters.FindOne({{"name", "UserId"}}).value()["value"], 5);
  db_->BeginGroup();
  EXPECT_EQ(counters.Increment({{"name", "UserId"}}, "value", 1), 6);
  EXPECT_THROW(counters.Insert({{"_id", counters.FindOne({{"name", "UserId"}}).value()["_id"]}, {"name", "again"}}),
               DuplicateKeyError);
  EXPECT_EQ(counters.Increment({{"name", "UserId"}}, "value", 1), 7);
  db_->EndGroup();
  EXPECT_EQ(Reopen()->GetCollection("counters").FindOne({{"name", "UserId"}}).value()["value"], 7);
}

// --- sorted paths -------------------------------------------------------------------------------

class SortedPathTest : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    players_.emplace(db_->GetCollection("playerData"));
    players_->CreateSortedIndex("LevelingData.level");
    players_->CreateSortedIndex("LevelingData.level");  // declaring twice is harmless
    const std::pair<const char*, json> levels[] = {{"a", 3}, {"b", 1}, {"c", 7}, {"d", 3}, {"e", 50}, {"f", 2.5}};
    for (const auto& [name, level] : levels) {
      ids_[name] = players_->Insert({{"Username", name}, {"Transferred", false}, {"LevelingData", {{"level", level}}}});
    }
    players_->Insert({{"Username", "text"}, {"Transferred", false}, {"LevelingData", {{"level", "9"}}}});
    players_->Insert({{"Username", "none"}, {"Transferred", false}});
    players_->Insert({{"Username", "moved"}, {"Transferred", true}, {"LevelingData", {{"level", 40}}}});
  }

  std::vector<std::string> Names(const std::vector<Document>& documents) {
    std::vector<std::string> names;
    for (const auto& document : documents) names.push_back(document["Username"]);
    return names;
  }

  std::optional<Collection> players_;
  std::map<std::string, std::string> ids_;
};
DOCDB_ALL_BACKENDS(SortedPathTest);

TEST_P(SortedPathTest, PagesInOrderOfTheNumberWithTiesById) {
  const std::string tieFirst = std::min(ids_["a"], ids_["d"]) == ids_["a"] ? "a" : "d";
  const std::string tieSecond = tieFirst == "a" ? "d" : "a";
  EXPECT_EQ(Names(players_->FindSorted({}, "LevelingData.level", false, 0, 100)),
            (std::vector<std::string>{"b", "f", tieFirst, tieSecond, "c", "moved", "e"}));
  EXPECT_EQ(Names(players_->FindSorted({{"Transferred", false}}, "LevelingData.level", true, 1, 3)),
            (std::vector<std::string>{"c", tieFirst, tieSecond}));
  EXPECT_TRUE(players_->FindSorted({}, "LevelingData.level", true, 20, 5).empty());
  EXPECT_TRUE(players_->FindSorted({}, "LevelingData.level", true, 0, 0).empty());
  EXPECT_TRUE(players_->FindSorted({}, "Missing.path", true, 0, 10).empty());
}

// A tie field orders one value's documents by its text, byte for byte (upper case before
// lower, whatever the database's collation), a missing text counting as ""; CountAhead counts
// in that same order.
TEST_P(SortedPathTest, ATieFieldOrdersEqualValuesByItsTextAndCountAheadAgrees) {
  for (const char* name : {"sniper_wolf_b", "sniper_wolf_a", "Sniper_wolf_c", "sniper_wolf_ab"})
    players_->Insert({{"Username", name}, {"Transferred", false}, {"LevelingData", {{"level", 60}}}});
  players_->Insert({{"Username", 5}, {"Transferred", false}, {"LevelingData", {{"level", 60}}}});
  const std::vector<std::string> expected = {"Sniper_wolf_c", "sniper_wolf_a", "sniper_wolf_ab", "sniper_wolf_b", "e"};
  std::vector<std::string> names;
  for (const auto& document : players_->FindSorted({}, "LevelingData.level", true, 1, 5, "Username"))
    names.push_back(document["Username"].is_string() ? document["Username"].get<std::string>() : "#");
  EXPECT_EQ(names, expected);
  EXPECT_EQ(players_->FindSorted({}, "LevelingData.level", true, 0, 1, "Username")[0]["Username"], 5);
  EXPECT_EQ(players_->CountAhead({}, "LevelingData.level", 60, "Username", ""), 0U);
  EXPECT_EQ(players_->CountAhead({}, "LevelingData.level", 60, "Username", "sniper_wolf_a"), 2U);
  EXPECT_EQ(players_->CountAhead({}, "LevelingData.level", 60, "Username", "sniper_wolf_b"), 4U);
  EXPECT_EQ(players_->CountAhead({{"Transferred", false}}, "LevelingData.level", 50, "Username", ""), 5U);
  EXPECT_EQ(players_->CountAhead({}, "LevelingData.level", 40, "Username", "a"), 6U);  // "moved" comes after "a"
  EXPECT_THROW(players_->CountAhead({}, "LevelingData.level", 1, "bad-name", "x"), InvalidArgumentError);
}

TEST_P(SortedPathTest, CountsNumbersAboveTheBound) {
  EXPECT_EQ(players_->CountWhere({}, "LevelingData.level", 2), 6U);
  EXPECT_EQ(players_->CountWhere({{"Transferred", false}}, "LevelingData.level", 2), 5U);
  EXPECT_EQ(players_->CountWhere({{"Transferred", false}}, "LevelingData.level", 3), 2U);
  EXPECT_EQ(players_->CountWhere({}, "LevelingData.level", 2.4), 6U);
  EXPECT_EQ(players_->CountWhere({}, "LevelingData.level", 50), 0U);
  EXPECT_EQ(players_->CountWhere({{"Username", "zzz"}}, "LevelingData.level", -1), 0U);
}

TEST_P(SortedPathTest, PathsAreCheckedNamesNeverSqlText) {
  for (const char* path : {"", "a.", ".a", "a'b", "a.b.c.d.e", "LevelingData.level) --", "_id", "a..b"}) {
    EXPECT_THROW(players_->FindSorted({}, path, false, 0, 1), InvalidArgumentError) << path;
    EXPECT_THROW(players_->CountWhere({}, path, 0), InvalidArgumentError) << path;
    EXPECT_THROW(players_->CreateSortedIndex(path), InvalidArgumentError) << path;
  }
  EXPECT_THROW(players_->CountWhere({}, "LevelingData.level", std::numeric_limits<double>::infinity()),
               InvalidArgumentError);
  // A hostile value in the equality part stays a bound value.
  EXPECT_TRUE(players_->FindSorted({{"Username", "a' OR '1'='1"}}, "LevelingData.level", false, 0, 10).empty());
}

// --- containing texts ------------------------------------------------------------------------

// The searched text is a value, never a pattern: `%`, `_` and the backslash match only
// themselves, letters keep their case, and the matches come in byte order of the text.
TEST_P(StoreAdditionsTest, FindContainingMatchesTheTextAsItStands) {
  auto clans = db_->GetCollection("clans");
  for (const char* name : {"wolves", "Wolf_Pack", "wolf%", "lone wolf", "wo", "100%_sure", "back\\slash", "WOLF"})
    clans.Insert({{"ClanName", name}, {"Status", std::string(name).size() % 2}});
  clans.Insert({{"ClanName", 7}, {"Status", 0}});
  clans.Insert({{"Status", 0}});
  const auto names = [&](const Filter& equal, const std::string& text, std::size_t limit = 50) {
    std::vector<std::string> found;
    for (const auto& document : clans.FindContaining(equal, "ClanName", text, limit)) found.push_back(document["ClanName"]);
    return found;
  };
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"wolf", {"lone wolf", "wolf%"}},
      {"olf", {"Wolf_Pack", "lone wolf", "wolf%"}},
      {"%", {"100%_sure", "wolf%"}},
      {"_", {"100%_sure", "Wolf_Pack"}},
      {"%_", {"100%_sure"}},
      {"w_lf", {}},
      {"\\", {"back\\slash"}},
      {"' OR '1'='1", {}},
      {"", {"100%_sure", "WOLF", "Wolf_Pack", "back\\slash", "lone wolf", "wo", "wolf%", "wolves"}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(names({}, text), expected) << text;
  EXPECT_EQ(names({}, "wo", 2), (std::vector<std::string>{"lone wolf", "wo"}));
  EXPECT_EQ(names({{"Status", 1}}, "wolf"), (std::vector<std::string>{"lone wolf", "wolf%"}));
  EXPECT_TRUE(names({}, "wolf", 0).empty());
  EXPECT_THROW(clans.FindContaining({}, "Clan'Name", "x", 5), InvalidArgumentError);
}

// --- reads of a few fields -------------------------------------------------------------------

// What a whole read gives less the fields not kept.
json KeptOf(json whole, const std::vector<std::string_view>& keep) {
  for (auto field = whole.begin(); field != whole.end();) {
    const bool kept = field.key() == "_id" || std::find(keep.begin(), keep.end(), field.key()) != keep.end();
    field = kept ? std::next(field) : whole.erase(field);
  }
  return whole;
}

TEST_P(StoreAdditionsTest, AReadOfSomeFieldsGivesExactlyThoseOfTheWholeDocument) {
  auto missions = db_->GetCollection("missions");
  missions.CreateUniqueIndex("UsernameKey");
  const json states = json::array({{{"MissionItemID", 7},
                                    {"MissionConditionStateDataList",
                                     json::array({{{"MissionConditionItemID", 1}, {"Progression", 3}}})}}});
  const json stages = json::array({{{"Id", 4}, {"CompleteTime", 638000000000000000}}, {{"Id", 9}}});
  const std::vector<json> stored = {
      {{"UsernameKey", "fresh"}, {"MissionStateDataList", json::array()}, {"CompletedStageRecordList", json::array()}},
      {{"UsernameKey", "busy"}, {"MissionStateDataList", states}, {"CompletedStageRecordList", stages},
       {"SoloPveRecordList", json::array({{{"StageId", 4}, {"Best", 1.5}, {"Note", "x\"y"}}})}, {"Version", 12}},
      // The kept names deeper down belong to other fields and stay out.
      {{"UsernameKey", "nested"}, {"Other", {{"MissionStateDataList", 1}, {"CompletedStageRecordList", {true, nullptr}}}}},
      {{"UsernameKey", "oddKinds"}, {"MissionStateDataList", "text"}, {"CompletedStageRecordList", {{"Id", -1}}}},
  };
  for (const auto& document : stored) missions.Insert(document);
  const std::vector<std::vector<std::string_view>> keeps = {
      {}, {"MissionStateDataList"}, {"CompletedStageRecordList"}, {"CompletedStageRecordList", "Version"}, {"Absent"}};
  for (const char* name : {"fresh", "busy", "nested", "oddKinds", "nobody"}) {
    const Filter filter = {{"UsernameKey", name}};
    const auto whole = missions.FindOne(filter);
    for (const auto& keep : keeps) {
      const auto part = missions.FindOne(filter, Fields(keep));
      ASSERT_EQ(part.has_value(), whole.has_value()) << name;
      if (whole) {
        EXPECT_EQ(*part, KeptOf(*whole, keep)) << name << " keeping " << keep.size();
      }
    }
  }
}

TEST(KeptFieldsParse, MatchesTheWholeParseAndRefusesWhatItRefuses) {
  const std::vector<std::string> texts = {
      R"({})",
      R"({"a":1,"b":[1,{"a":2}],"c":{"a":{"b":[]}}})",
      R"({"a":1,"a":{"x":2}})",  // a later duplicate wins
      R"({"b":{"a":1},"a":[[],[{}],null,true,false,-3,18446744073709551615,2.5e3,"é"]})",
      R"( {"z" : "a\"b" , "a" : "" } )",
  };
  const std::vector<std::vector<std::string_view>> keeps = {{}, {"a"}, {"b", "c"}, {"missing"}};
  for (const auto& text : texts) {
    const json whole = detail::ParseBody(text, "c");
    for (const auto& keep : keeps) {
      const Fields fields(keep);
      EXPECT_EQ(detail::ParseBody(text, "c", &fields), KeptOf(whole, keep)) << text;
    }
  }
  // A fault anywhere, kept field or not, is refused as by a whole parse.
  const std::vector<std::string> broken = {R"({"a":1,"b":[1,}])", R"({"b":{"x":tru},"a":1})", R"({"a":1} x)",
                                           R"([{"a":1}])", R"("a")", R"(3)", R"()", R"({"a":1)"};
  const std::vector<std::string_view> keepA = {"a"};
  const Fields fields(keepA);
  for (const auto& text : broken) {
    EXPECT_THROW(detail::ParseBody(text, "c"), DbError) << text;
    EXPECT_THROW(detail::ParseBody(text, "c", &fields), DbError) << text;
  }
}

}  // namespace
}  // namespace docdb_test

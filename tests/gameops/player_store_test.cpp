// The game's store on SQLite and PostgreSQL: one record per user however many sign-ins
// race, and versioned updates that lose no change.

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <stdexcept>
#include <thread>

#include "gameops/player_store.h"
#include "masterserver/docdb/test_backends.h"

namespace Korvane::GameOps {
namespace {

using docdb_test::BackendTest;

using PlayerStoreTest = BackendTest;
DOCDB_ALL_BACKENDS(PlayerStoreTest);

NewPlayerDefaults Defaults() { return {{101, 102, 102}, RestRules{40, 0.5F}}; }

TEST_P(PlayerStoreTest, AFirstSignInMakesTheRecordOnceWithTheNextUserId) {
  PlayerStore store(db_);
  store.Setup();
  bool created = false;
  const StoredPlayer ann = store.FindOrCreate("Ann", Defaults(), created);
  EXPECT_TRUE(created);
  EXPECT_EQ(ann.record.UserId, 1);
  EXPECT_EQ(ann.record.InventoryData->items.size(), 3U);
  EXPECT_EQ(ann.record.RestData->stamina, 40);
  const StoredPlayer again = store.FindOrCreate("ann", Defaults(), created);
  EXPECT_FALSE(created);
  EXPECT_EQ(again.record.UserId, 1);
  EXPECT_EQ(again.record.Username, "Ann");
  EXPECT_EQ(store.FindOrCreate("bob", Defaults(), created).record.UserId, 2);
}

// Two connections, as two master processes, sign the same new users in at once.
TEST_P(PlayerStoreTest, RacingFirstSignInsMakeOneRecordEach) {
  PlayerStore first(db_);
  first.Setup();
  PlayerStore second(Reopen());
  constexpr int kUsers = 12;
  std::vector<std::int32_t> ids[2];
  auto signIn = [](PlayerStore& store, std::vector<std::int32_t>& out) {
    for (int i = 0; i < kUsers; ++i) {
      bool created = false;
      out.push_back(store.FindOrCreate("racer" + std::to_string(i), Defaults(), created).record.UserId);
    }
  };
  std::thread a(signIn, std::ref(first), std::ref(ids[0]));
  std::thread b(signIn, std::ref(second), std::ref(ids[1]));
  a.join();
  b.join();
  EXPECT_EQ(ids[0], ids[1]);
  EXPECT_EQ(std::set<std::int32_t>(ids[0].begin(), ids[0].end()).size(), static_cast<std::size_t>(kUsers));
  for (int i = 0; i < kUsers; ++i) {
    EXPECT_EQ(db_->GetCollection("playerData").Find({{"UsernameKey", "racer" + std::to_string(i)}}).size(), 1U);
  }
}

// A database that has numbered players before keeps counting on its own counter document,
// whatever id it was stored under.
TEST_P(PlayerStoreTest, UserIdsCountOnFromTheStoredCounter) {
  PlayerStore store(db_);
  store.Setup();
  auto counters = db_->GetCollection("counters");
  const std::string counterId = counters.Insert({{"name", "UserId"}, {"value", 4711}});
  bool created = false;
  EXPECT_EQ(store.FindOrCreate("ann", Defaults(), created).record.UserId, 4712);
  EXPECT_EQ(store.FindOrCreate("bob", Defaults(), created).record.UserId, 4713);
  EXPECT_EQ(store.FindOrCreate("ann", Defaults(), created).record.UserId, 4712);
  const auto stored = counters.Find({{"name", "UserId"}});
  ASSERT_EQ(stored.size(), 1U);
  EXPECT_EQ(stored[0], (nlohmann::json{{"_id", counterId}, {"name", "UserId"}, {"value", 4713}}));
}

// Two connections, as two master processes, each sign their own new users in at once, the
// first of them before any counter exists: every record gets an id of its own.
TEST_P(PlayerStoreTest, RacingFirstSignInsOfDifferentNamesGetDifferentIds) {
  PlayerStore first(db_);
  first.Setup();
  PlayerStore second(Reopen());
  constexpr int kUsers = 15;
  std::vector<std::int32_t> ids[2];
  auto signIn = [](PlayerStore& store, const std::string& prefix, std::vector<std::int32_t>& out) {
    for (int i = 0; i < kUsers; ++i) {
      bool created = false;
      out.push_back(store.FindOrCreate(prefix + std::to_string(i), Defaults(), created).record.UserId);
      EXPECT_TRUE(created);
    }
  };
  std::thread a(signIn, std::ref(first), "left", std::ref(ids[0]));
  std::thread b(signIn, std::ref(second), "right", std::ref(ids[1]));
  a.join();
  b.join();
  std::set<std::int32_t> all(ids[0].begin(), ids[0].end());
  all.insert(ids[1].begin(), ids[1].end());
  EXPECT_EQ(all.size(), static_cast<std::size_t>(2 * kUsers));
  EXPECT_EQ(db_->GetCollection("counters").Find({{"name", "UserId"}}).size(), 1U);
}

TEST_P(PlayerStoreTest, UpdatesFromTwoWritersLoseNoChange) {
  PlayerStore first(db_);
  first.Setup();
  PlayerStore second(Reopen());
  bool created = false;
  first.FindOrCreate("ann", Defaults(), created);
  constexpr int kEach = 20;
  std::atomic<int> landed{0};
  auto grant = [&landed](PlayerStore& store) {
    for (int i = 0; i < kEach; ++i) {
      // Each writer yields in its change so the other's write lands in between. An update
      // that lost every attempt says so and changed nothing.
      try {
        store.Update("ann", [](PlayerData& record) {
          std::this_thread::yield();
          record.CurrencyData->Coin += 1;
          return RecordChange{CurrencyPart, false};
        });
        ++landed;
      } catch (const std::runtime_error&) {
      }
    }
  };
  std::thread a(grant, std::ref(first));
  std::thread b(grant, std::ref(second));
  a.join();
  b.join();
  const auto stored = first.Find("ann");
  ASSERT_TRUE(stored);
  EXPECT_GE(landed.load(), kEach);
  EXPECT_EQ(stored->record.CurrencyData->Coin, static_cast<std::uint32_t>(landed.load()));
  EXPECT_EQ(stored->version, landed.load());
}

TEST_P(PlayerStoreTest, AChangeThatReportsNothingWritesNothing) {
  PlayerStore store(db_);
  store.Setup();
  bool created = false;
  store.FindOrCreate("ann", Defaults(), created);
  const auto unchanged = store.Update("ann", [](PlayerData& record) {
    record.CurrencyData->Coin = 99;  // not reported: dropped
    return RecordChange{};
  });
  ASSERT_TRUE(unchanged);
  EXPECT_EQ(store.Find("ann")->record.CurrencyData->Coin, 0U);
  EXPECT_EQ(store.Find("ann")->version, 0);
  EXPECT_FALSE(store.Update("nobody", [](PlayerData&) { return RecordChange{1, false}; }));
}

TEST_P(PlayerStoreTest, BattleRecordsAreMadeOnFirstUsePerSeason) {
  PlayerStore store(db_);
  store.Setup();
  const PlayerBattlePassSeasonData made = store.FindOrCreateBattlePass("s1", "ann", {"free", "epic"});
  ASSERT_EQ(made.BattlePasses.size(), 2U);
  EXPECT_EQ(made.Username, "ann");
  // A pass the season gained later shows; a record per season.
  EXPECT_EQ(store.FindOrCreateBattlePass("s1", "ann", {"free", "epic", "new"}).BattlePasses.size(), 3U);
  EXPECT_EQ(store.FindOrCreateBattlePass("s2", "ann", {}).BattlePasses.size(), 0U);
  EXPECT_EQ(db_->GetCollection("playerBattlePass").Find({{"SeasonIdentifier", "s1"}}).size(), 1U);
  EXPECT_EQ(store.FindOrCreateBattleData("s1", "ann").LevelingData.level, 1U);
  EXPECT_EQ(db_->GetCollection("playerBattleData").Find({{"SeasonIdentifier", "s1"}}).size(), 1U);
}

// Reading a season's pass before any change answers what the first use would make, and
// leaves no row behind; once made, the read shows what is stored.
TEST_P(PlayerStoreTest, ReadingAPassThatWasNeverMadeAnswersTheFirstUsesRecordAndWritesNothing) {
  PlayerStore store(db_);
  store.Setup();
  // Whatever the season's passes, the unmade record answers as the made one.
  const std::vector<std::vector<std::string>> seasons = {{}, {"free"}, {"free", "free", "epic"}, {"", "pass \u00e9"}};
  for (std::size_t i = 0; i < seasons.size(); ++i) {
    const std::string season = "other" + std::to_string(i);
    const auto unmadeThere = store.BattlePass(season, "Bob", seasons[i]);
    EXPECT_EQ(unmadeThere.Serialize(), store.FindOrCreateBattlePass(season, "Bob", seasons[i]).Serialize()) << i;
    EXPECT_EQ(unmadeThere.Id, "");
  }
  const auto unmade = store.BattlePass("s1", "ann", {"free", "epic"});
  EXPECT_TRUE(db_->GetCollection("playerBattlePass").Find({{"SeasonIdentifier", "s1"}}).empty());
  const auto made = store.FindOrCreateBattlePass("s1", "ann", {"free", "epic"});
  EXPECT_EQ(unmade.Serialize(), made.Serialize());
  ASSERT_EQ(db_->GetCollection("playerBattlePass").Find({{"SeasonIdentifier", "s1"}}).size(), 1U);
  auto pass = *db_->GetCollection("playerBattlePass").FindOne({{"SeasonIdentifier", "s1"}});
  pass["LevelingData"]["level"] = 7;
  db_->GetCollection("playerBattlePass").Replace(pass);
  EXPECT_EQ(store.BattlePass("s1", "ann", {"free", "epic"}).LevelingData.level, 7U);
}

// A transferred account's progress leaves one master as one form and is adopted by another
// under the new name: the stages, each season's battle record and pass read back as they were.
TEST_P(PlayerStoreTest, ProgressHandedOverIsAdoptedUnderTheNewNameAndTakenBackWhole) {
  PlayerStore store(db_);
  store.Setup();
  ASSERT_TRUE(store.CompleteStage("Ann", 7));
  ASSERT_TRUE(store.CompleteStage("Ann", 9));
  for (const char* season : {"s1", "s2"}) {
    store.FindOrCreateBattleData(season, "Ann");
    store.FindOrCreateBattlePass(season, "Ann", {"free", "epic"});
  }
  auto pass = *db_->GetCollection("playerBattlePass").FindOne({{"SeasonIdentifier", "s2"}});
  pass["LevelingData"]["level"] = 7;
  db_->GetCollection("playerBattlePass").Replace(pass);

  const auto form = PlayerProgress::FromJson(nlohmann::json::parse(store.Progress("Ann").ToJson().dump()));
  ASSERT_TRUE(form.has_value());
  store.AdoptProgress("Moved", *form);
  EXPECT_EQ(store.CompletedStages("Moved"), (std::vector<std::uint32_t>{7, 9}));
  for (const char* season : {"s1", "s2"}) {
    SCOPED_TRACE(season);
    PlayerBattlePassSeasonData passThere = store.BattlePass(season, "Moved", {"free", "epic"});
    PlayerBattlePassSeasonData passHere = store.BattlePass(season, "Ann", {"free", "epic"});
    EXPECT_EQ(passThere.Username, "Moved");
    EXPECT_EQ(passThere.LevelingData.level, passHere.LevelingData.level);
    EXPECT_EQ(passThere.BattlePasses.size(), 2U);
  }
  EXPECT_EQ(store.BattlePass("s2", "Moved", {}).LevelingData.level, 7U);
  EXPECT_EQ(db_->GetCollection("playerBattleData").Find({{"Username", "Moved"}}).size(), 2U);
  // Adopted again (the same hand-over twice), nothing doubles.
  store.AdoptProgress("Moved", *form);
  EXPECT_EQ(db_->GetCollection("playerBattlePass").Find({{"Username", "Moved"}}).size(), 2U);
  EXPECT_EQ(store.CompletedStages("Moved").size(), 2U);

  store.RemoveProgress("Moved");
  EXPECT_TRUE(store.CompletedStages("Moved").empty());
  EXPECT_TRUE(db_->GetCollection("playerBattleData").Find({{"Username", "Moved"}}).empty());
  EXPECT_TRUE(db_->GetCollection("playerBattlePass").Find({{"Username", "Moved"}}).empty());
  EXPECT_EQ(store.CompletedStages("Ann"), (std::vector<std::uint32_t>{7, 9})) << "the source's stays";
  // A player with no progress hands over an empty form.
  const auto none = PlayerProgress::FromJson(store.Progress("Nobody").ToJson());
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->missions.has_value());
  EXPECT_TRUE(none->battle.empty());
}

TEST(PlayerProgressForm, AFormThatDoesNotReadIsRefusedWhole) {
  nlohmann::json seasons = nlohmann::json::array();
  for (std::size_t i = 0; i <= PlayerProgress::kMaxSeasons; ++i) seasons.push_back({{"SeasonIdentifier", "s" + std::to_string(i)}});
  const std::pair<const char*, nlohmann::json> cases[] = {
      {"not an object", nlohmann::json::array()},
      {"no battle list", {{"missions", nullptr}, {"battlePass", nlohmann::json::array()}}},
      {"missions a text", {{"missions", "x"}, {"battle", nlohmann::json::array()}, {"battlePass", nlohmann::json::array()}}},
      {"a season without its identifier",
       {{"missions", nullptr}, {"battle", {{{"LevelingData", nullptr}}}}, {"battlePass", nlohmann::json::array()}}},
      {"a season named by a number",
       {{"missions", nullptr}, {"battle", nlohmann::json::array()}, {"battlePass", {{{"SeasonIdentifier", 3}}}}}},
      {"too many seasons", {{"missions", nullptr}, {"battle", seasons}, {"battlePass", nlohmann::json::array()}}},
  };
  for (const auto& [what, form] : cases) EXPECT_FALSE(PlayerProgress::FromJson(form).has_value()) << what;
  seasons.erase(seasons.end() - 1);
  EXPECT_TRUE(PlayerProgress::FromJson({{"missions", nullptr}, {"battle", seasons}, {"battlePass", seasons}}).has_value());
}

}  // namespace
}  // namespace Korvane::GameOps

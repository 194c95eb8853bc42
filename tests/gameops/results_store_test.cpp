// The results' stored side on SQLite and PostgreSQL: a report's entry applies once (resent,
// raced by a second master, or within the interval after a restart of its room), the caps,
// charges that are all or nothing, the rankings' orders, and a ranked run's finalization
// that grants each ladder reward once, resumed or not.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "gameops/player_store.h"
#include "gameops/ranked_finalization.h"
#include "gameops/ranking_store.h"
#include "gameops/results_store.h"
#include "masterserver/docdb/test_backends.h"

namespace Korvane::GameOps {
namespace {

using docdb_test::BackendTest;
using namespace std::chrono_literals;
namespace DocDb = Vessik::MasterServer::DocDb;

class ResultsStoreTest : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    players = std::make_unique<PlayerStore>(db_);
    players->Setup();
    results = std::make_unique<ResultsStore>(db_, *players);
    results->Setup();
    rankings = std::make_unique<RankingStore>(db_);
    rankings->Setup();
  }

  void Make(const std::string& name, std::int32_t stamina = 50) {
    bool created = false;
    players->FindOrCreate(name, NewPlayerDefaults{{}, RestRules{stamina, 0.5F}}, created);
  }
  PlayerData Record(const std::string& name) { return players->Find(name).value().record; }

  EntryOutcome Reward(ResultsStore& store, const std::string& room, const PlayerGameEndReward& entry,
                      std::chrono::seconds interval = 60s) {
    return store.ApplyOnce(room, 5024, entry.username, interval, [&] {
      CommittedReward committed;
      return store.GiveGameEndReward(entry, {"bp1", "bp1"}, committed);
    });
  }

  std::unique_ptr<PlayerStore> players;
  std::unique_ptr<ResultsStore> results;
  std::unique_ptr<RankingStore> rankings;
};
DOCDB_ALL_BACKENDS(ResultsStoreTest);

PlayerGameEndReward Entry(const std::string& name) {
  PlayerGameEndReward entry;
  entry.username = name;
  entry.staminaUsage = 5;
  entry.experience = 40;
  entry.battleExperience = 25;
  entry.currencyReward.CoinReward = 200;
  entry.currencyReward.DiamondReward = 3;
  return entry;
}

// The idempotency table: each case is a second report after a first one that applied.
TEST_P(ResultsStoreTest, AnEntryAppliesOncePerRoomWithinTheInterval) {
  struct Case {
    const char* what;
    const char* secondRoom;
    std::chrono::seconds interval;
    EntryOutcome second;
  };
  const Case cases[] = {
      {"resent to the same room", "room-a", 60s, EntryOutcome::Duplicate},
      {"another room's match", "room-b", 60s, EntryOutcome::Applied},
      {"the room's next match, after the interval", "room-a", 0s, EntryOutcome::Applied},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "ann" + std::to_string(n++);
    Make(name);
    ASSERT_EQ(Reward(*results, "room-a", Entry(name)), EntryOutcome::Applied) << c.what;
    const PlayerData once = Record(name);
    EXPECT_EQ(once.CurrencyData->Coin, 200U) << c.what;
    EXPECT_EQ(once.RestData->stamina, 45) << c.what;
    EXPECT_EQ(Reward(*results, c.secondRoom, Entry(name), c.interval), c.second) << c.what;
    const PlayerData after = Record(name);
    const std::uint32_t times = c.second == EntryOutcome::Applied ? 2 : 1;
    EXPECT_EQ(after.CurrencyData->Coin, 200U * times) << c.what;
    EXPECT_EQ(after.CurrencyData->Diamond, 3U * times) << c.what;
    EXPECT_EQ(after.RestData->stamina, 50 - 5 * static_cast<std::int32_t>(times)) << c.what;
    EXPECT_EQ(players->FindOrCreateBattleData("bp1", name).LevelingData.level, times == 1 ? 3U : 6U) << c.what;
  }
  // Nobody's record: nothing applies and no row is left to block a later one.
  EXPECT_EQ(Reward(*results, "room-a", Entry("nobody")), EntryOutcome::NoRecord);
  EXPECT_TRUE(db_->GetCollection("gameReports").Find({{"UsernameKey", "nobody"}}).empty());
}

// Pruning takes the rows past the keeping time, oldest first and a batch at a time; a
// young row stays and still makes a resent report a duplicate.
TEST_P(ResultsStoreTest, PruningTakesOnlyTheLedgerRowsPastTheKeepingTime) {
  Make("ann");
  for (const char* room : {"old-1", "old-2", "young"}) ASSERT_EQ(Reward(*results, room, Entry("ann")), EntryOutcome::Applied);
  auto reports = db_->GetCollection("gameReports");
  const auto now = std::chrono::system_clock::now();
  const auto age = [&](const char* room, std::chrono::hours hours) {
    DocDb::Update update;
    update.set = {{"Time", TicksOf(now - hours)}};
    ASSERT_TRUE(reports.FindAndModify({{"RoomUid", room}}, update));
  };
  age("old-1", 3h);
  age("old-2", 2h);
  EXPECT_EQ(results->PruneLedger(now - 1h, 1), 1U);
  EXPECT_TRUE(reports.Find({{"RoomUid", "old-1"}}).empty()) << "the oldest goes first";
  EXPECT_EQ(results->PruneLedger(now - 1h, 10), 1U);
  EXPECT_EQ(results->PruneLedger(now - 1h, 10), 0U);
  EXPECT_EQ(reports.Find({{"UsernameKey", "ann"}}).size(), 1U);
  EXPECT_EQ(Reward(*results, "young", Entry("ann")), EntryOutcome::Duplicate);
}

// Two masters on one database get the same resent report at once: one of them pays.
TEST_P(ResultsStoreTest, TwoMastersRacingOnOneEntryPayItOnce) {
  for (int i = 0; i < 6; ++i) Make("racer" + std::to_string(i));
  const auto otherDatabase = Reopen();
  PlayerStore otherPlayers(otherDatabase);
  ResultsStore other(otherDatabase, otherPlayers);
  std::atomic<int> applied{0};
  const auto run = [&](ResultsStore& store) {
    for (int i = 0; i < 6; ++i) {
      if (Reward(store, "room-race", Entry("racer" + std::to_string(i))) == EntryOutcome::Applied) ++applied;
    }
  };
  std::thread a(run, std::ref(*results));
  std::thread b(run, std::ref(other));
  a.join();
  b.join();
  EXPECT_EQ(applied.load(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Record("racer" + std::to_string(i)).CurrencyData->Coin, 200U);
}

TEST(ResultCapsTest, EntriesAboveTheCapsAreClampedFieldByField) {
  PlayerGameEndReward entry;
  entry.username = "ann";
  entry.staminaUsage = -7;
  entry.experience = 9000;
  entry.battleExperience = 501;
  entry.currencyReward = {10001, 10000, 7, 4294967295U, 0, 20000};
  bool clamped = false;
  const PlayerGameEndReward capped = ClampReward(entry, ResultCaps{}, clamped);
  EXPECT_TRUE(clamped);
  EXPECT_EQ(capped.staminaUsage, 0);
  EXPECT_EQ(capped.experience, 5000U);
  EXPECT_EQ(capped.battleExperience, 500U);
  EXPECT_EQ(capped.currencyReward, (CurrencyReward{10000, 10000, 7, 10000, 0, 10000}));
  entry = {};
  entry.staminaUsage = 101;
  EXPECT_EQ(ClampReward(entry, ResultCaps{}, clamped).staminaUsage, 100);
  EXPECT_TRUE(clamped);
  entry.staminaUsage = 100;
  ClampReward(entry, ResultCaps{}, clamped);
  EXPECT_FALSE(clamped);
}

TEST_P(ResultsStoreTest, AChargeIsAllOrNothing) {
  Make("ann", 3);
  players->Update("ann", [](PlayerData& record) {
    record.CurrencyData->Diamond = 15;
    return RecordChange{CurrencyPart, false};
  });
  CommittedReward committed;
  EXPECT_EQ(results->Charge("ann", CurrencyAmount{10, 0, 0, 0, 0, 0, 0}, committed), EntryOutcome::Applied);
  EXPECT_EQ(committed.parts, static_cast<std::uint32_t>(CurrencyPart));
  EXPECT_EQ(results->Charge("ann", CurrencyAmount{10, 0, 0, 0, 0, 0, 0}, committed), EntryOutcome::NotAffordable);
  // Diamonds enough, stamina not: nothing of it is taken.
  EXPECT_EQ(results->Charge("ann", CurrencyAmount{1, 0, 0, 0, 0, 4, 0}, committed), EntryOutcome::NotAffordable);
  EXPECT_EQ(Record("ann").CurrencyData->Diamond, 5U);
  EXPECT_EQ(Record("ann").RestData->stamina, 3);
  EXPECT_EQ(results->Charge("nobody", CurrencyAmount{1, 0, 0, 0, 0, 0, 0}, committed), EntryOutcome::NoRecord);
}

PlayerPvpResult Pvp(const std::string& name, std::uint32_t kills, std::uint32_t score, GameResult result) {
  PlayerPvpResult r;
  r.playerName = name;
  r.country = 81;
  r.killCount = kills;
  r.score = score;
  r.gameResult = result;
  return r;
}

std::vector<std::string> Names(const std::vector<PlayerScoreDataInfo>& rows) {
  std::vector<std::string> names;
  for (const auto& row : rows) names.push_back(row.username);
  return names;
}

TEST_P(ResultsStoreTest, RankingsOrderByEachSortingWithTiesByName) {
  // score, wins, kills: bob and Abe tie on score, carl and bob on wins, all three... on kills
  rankings->RecordPvpResult(Pvp("carl", 5, 100, GameResult::Win));
  rankings->RecordPvpResult(Pvp("bob", 5, 300, GameResult::Win));
  rankings->RecordPvpResult(Pvp("Abe", 5, 300, GameResult::Lose));
  rankings->RecordPvpResult(Pvp("Abe", 0, 0, GameResult::Draw));
  using S = PlayerRankingSorting;
  EXPECT_EQ(Names(rankings->Page(S::Score, 0).rows), (std::vector<std::string>{"Abe", "bob", "carl"}));
  EXPECT_EQ(Names(rankings->Page(S::Wins, 0).rows), (std::vector<std::string>{"bob", "carl", "Abe"}));
  EXPECT_EQ(Names(rankings->Page(S::Kills, 0).rows), (std::vector<std::string>{"Abe", "bob", "carl"}));
  EXPECT_EQ(rankings->Place(S::Score, "bob")->first, 2U);
  EXPECT_EQ(rankings->Place(S::Wins, "abe")->first, 3U);
  EXPECT_EQ(rankings->Place(S::Kills, "CARL")->first, 3U);
  EXPECT_FALSE(rankings->Place(S::Score, "nobody"));

  const PlayerScoreDataInfo abe = rankings->Place(S::Score, "Abe")->second;
  EXPECT_EQ(abe, (PlayerScoreDataInfo{"Abe", 300, 0, 1, 2, 5, 81}));  // a draw counts in the games only

  // 20 rows a page; 45 records make three pages.
  for (int i = 0; i < 42; ++i) rankings->RecordPvpResult(Pvp("p" + std::to_string(100 + i), 0, 1, GameResult::Lose));
  const RankingPage last = rankings->Page(S::Score, 2);
  EXPECT_EQ(last.maxPages, 3U);
  ASSERT_EQ(last.rows.size(), 5U);
  EXPECT_EQ(last.rows.back().username, "p141");
  EXPECT_TRUE(rankings->Page(S::Score, 3).rows.empty());
  EXPECT_EQ(rankings->Place(S::Score, "p141")->first, 45U);
}

PlayerRankedBattleResult Ranked(const std::string& name, GameResult result, std::int32_t merits) {
  PlayerRankedBattleResult r;
  r.playerName = name;
  r.gameResult = result;
  r.meritsChanged = merits;
  r.score = 10;
  return r;
}

TEST_P(ResultsStoreTest, RankedRecordsRankByMeritsThenWinsThenName) {
  rankings->RecordRankedResult("s_1", Ranked("dan", GameResult::Lose, -30));  // floored at 0
  rankings->RecordRankedResult("s_1", Ranked("cat", GameResult::Win, 20));
  rankings->RecordRankedResult("s_1", Ranked("bea", GameResult::Lose, 20));
  rankings->RecordRankedResult("s_1", Ranked("ann", GameResult::Lose, 20));
  rankings->RecordRankedResult("s_2", Ranked("ann", GameResult::Win, 99));  // another run
  const RankedPage page = rankings->RankedPageOf("s_1", 0);
  std::vector<std::string> names;
  for (const auto& row : page.rows) names.push_back(row.username);
  EXPECT_EQ(names, (std::vector<std::string>{"cat", "ann", "bea", "dan"}));
  EXPECT_EQ(page.rows.back().merits, 0);
  const auto place = rankings->RankedPlaceOf("s_1", "BEA");
  ASSERT_TRUE(place);
  EXPECT_EQ(place->rank, 3U);
  EXPECT_EQ(place->total, 4U);
  EXPECT_EQ(place->row.merits, 20);
  EXPECT_EQ(rankings->RankedPlaceOf("s_2", "ann")->rank, 1U);
  EXPECT_FALSE(rankings->RankedPlaceOf("s_1", "eve"));
}

// Names that agree in their first 6 or 11 bytes, tied on the sorted value where one page
// ends and the next begins: the pages, the ranks and the finalization's batches all order
// them by the whole name, and every record keeps a rank of its own.
TEST_P(ResultsStoreTest, TiesBreakOnTheWholeNameAcrossAPageEnd) {
  using S = PlayerRankingSorting;
  const std::vector<std::vector<std::string>> pairs = {{"sniper_wolf_b", "sniper_wolf_a"}, {"player_b", "player_a"}};
  for (const auto& pair : pairs) {
    SCOPED_TRACE(pair[1]);
    const std::string season = "s_" + pair[1];
    rankings->RecordPvpResult(Pvp(pair[0], 1, 50, GameResult::Win));
    rankings->RecordPvpResult(Pvp(pair[1], 1, 50, GameResult::Win));
    rankings->RecordRankedResult(season, Ranked(pair[0], GameResult::Win, 5));
    rankings->RecordRankedResult(season, Ranked(pair[1], GameResult::Win, 5));
    // 19 records ahead, so that the tied pair straddles the end of the first page.
    for (int i = 0; i < 19; ++i) {
      const std::string name = pair[1].substr(0, 3) + "_top" + std::to_string(10 + i);
      rankings->RecordPvpResult(Pvp(name, 1, 100 + i, GameResult::Win));
      rankings->RecordRankedResult(season, Ranked(name, GameResult::Win, 10 + i));
    }
    ASSERT_EQ(rankings->Page(S::Score, 0).rows.size(), kRankingPageRows);
    EXPECT_EQ(rankings->Page(S::Score, 0).rows.back().username, pair[1]);
    EXPECT_EQ(rankings->Page(S::Score, 1).rows.front().username, pair[0]);
    EXPECT_EQ(rankings->Place(S::Score, pair[1])->first, 20U);
    EXPECT_EQ(rankings->Place(S::Score, pair[0])->first, 21U);

    EXPECT_EQ(rankings->RankedPageOf(season, 0).rows.back().username, pair[1]);
    EXPECT_EQ(rankings->RankedPageOf(season, 1).rows.front().username, pair[0]);
    EXPECT_EQ(rankings->RankedPlaceOf(season, pair[1])->rank, 20U);
    EXPECT_EQ(rankings->RankedPlaceOf(season, pair[0])->rank, 21U);
    const auto batch = rankings->RankedBatch(season, 19, 2);
    ASSERT_EQ(batch.size(), 2U);
    EXPECT_EQ(batch[0].username, pair[1]);
    EXPECT_EQ(batch[1].username, pair[0]);
    // Start over for the next pair.
    db_->GetCollection("playerScores").RemoveMany({{"Country", 81}});
  }
}

TEST_P(ResultsStoreTest, AFinalizationGrantsEachLadderRewardOnceAndResumesWhereItStopped) {
  RankedBattleSeason season;
  season.id = 7;
  season.generalRankReward.content.currencyAmount.diamondAmount = 100;
  season.privateRankReward.content.currencyAmount.coinAmount = 5;
  season.OnLoaded();
  const RankedRun run{&season, "s_3", 3};
  constexpr int kPlayers = 7;
  for (int i = 0; i < kPlayers; ++i) {
    const std::string name = "r" + std::to_string(i);
    Make(name);
    rankings->RecordRankedResult("s_3", Ranked(name, GameResult::Win, 10 * (kPlayers - i)));
  }
  // An earlier run that died after granting r4 (its batch was not recorded as done).
  db_->GetCollection("rankedRewards").CreateUniqueIndex("Key");
  db_->GetCollection("rankedRewards").Insert({{"Key", "s_3\nr4"}, {"Username", "r4"}, {"Rewarded", true}, {"Notified", true}});

  std::vector<std::string> granted;
  const std::size_t made = FinalizeRankedRun(*db_, *players, *rankings, run,
                                             [&](const LadderGrant& grant) { granted.push_back(grant.username); }, 3);
  EXPECT_EQ(made, static_cast<std::size_t>(kPlayers - 1));
  EXPECT_EQ(granted, (std::vector<std::string>{"r0", "r1", "r2", "r3", "r5", "r6"}));
  EXPECT_TRUE(IsRunFinalized(*db_, "s_3"));
  EXPECT_EQ(db_->GetCollection("rankedRewards").Find({{"Rewarded", true}}).size(), static_cast<std::size_t>(kPlayers));
  const PlayerData first = Record("r0");
  EXPECT_EQ(first.CurrencyData->Diamond, 100U);
  EXPECT_EQ(Record("r4").CurrencyData->Coin, 0U);  // granted before, not again

  // Again: nothing twice.
  EXPECT_EQ(FinalizeRankedRun(*db_, *players, *rankings, run, nullptr, 3), 0U);
  EXPECT_EQ(Record("r0").CurrencyData->Diamond, 100U);

  // Each player hears the rank once.
  EXPECT_EQ(TakeUnnotifiedRewards(*db_, "R0").size(), 1U);
  EXPECT_TRUE(TakeUnnotifiedRewards(*db_, "r0").empty());
  EXPECT_TRUE(TakeUnnotifiedRewards(*db_, "r4").empty());
}

// The sign-in's check reads one user's rewards by the user key among every other user's:
// only that user's untold ones, whatever the case of the name.
TEST_P(ResultsStoreTest, TheSignInCheckFindsOnlyTheUsersUntoldRewardsAmongManyUsers) {
  SetupRankedRewards(*db_);
  auto rewards = db_->GetCollection("rankedRewards");
  for (int i = 0; i < 200; ++i) {
    const std::string name = "u" + std::to_string(i);
    rewards.Insert({{"Key", "s_1\n" + name}, {"Username", name}, {"UsernameKey", name}, {"LadderRank", 1},
                    {"Notified", i != 57}});
  }
  rewards.Insert({{"Key", "s_2\nu57"}, {"Username", "U57"}, {"UsernameKey", "u57"}, {"LadderRank", 2},
                  {"Notified", false}});
  rewards.Insert({{"Key", "s_2\nu5"}, {"Username", "u5"}, {"UsernameKey", "u5"}, {"LadderRank", 3}, {"Notified", true}});

  EXPECT_TRUE(HasUnnotifiedRewards(*db_, "U57"));
  EXPECT_FALSE(HasUnnotifiedRewards(*db_, "u5"));
  EXPECT_FALSE(HasUnnotifiedRewards(*db_, "u570"));
  std::vector<LadderRank> ranks = TakeUnnotifiedRewards(*db_, "u57");
  std::sort(ranks.begin(), ranks.end());
  EXPECT_EQ(ranks, (std::vector<LadderRank>{static_cast<LadderRank>(1), static_cast<LadderRank>(2)}));
  EXPECT_FALSE(HasUnnotifiedRewards(*db_, "u57"));
  EXPECT_TRUE(TakeUnnotifiedRewards(*db_, "u5").empty());
  EXPECT_EQ(rewards.Find({{"Notified", false}}).size(), 0u);
}

}  // namespace
}  // namespace Korvane::GameOps

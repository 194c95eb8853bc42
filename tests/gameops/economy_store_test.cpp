// The economy's atomic steps on SQLite and PostgreSQL, with two connections as two master
// processes on one store: spending never goes below what the balance covered, and a
// limited redeem code is used no more often than it may be.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "gameops/economy_rules.h"
#include "gameops/economy_store.h"
#include "masterserver/docdb/test_backends.h"

namespace Korvane::GameOps {
namespace {

using docdb_test::BackendTest;
using nlohmann::json;

using EconomyStoreTest = BackendTest;
DOCDB_ALL_BACKENDS(EconomyStoreTest);

// One master process: its own connection and stores.
struct Master {
  explicit Master(std::shared_ptr<Vessik::MasterServer::DocDb::Database> database)
      : players(database), economy(database, players) {
    players.Setup();
    economy.Setup();
  }
  PlayerStore players;
  EconomyStore economy;
};

void MakePlayer(PlayerStore& players, const std::string& name, std::uint32_t coins) {
  bool created = false;
  players.FindOrCreate(name, NewPlayerDefaults{{}, RestRules{}}, created);
  players.Update(name, [coins](PlayerData& record) {
    record.CurrencyData->Coin = coins;
    return RecordChange{CurrencyPart, false};
  });
}

TEST_P(EconomyStoreTest, TwoMastersSpendingOneBalanceAtOnceNeverOverspend) {
  Master first(db_), second(Reopen());
  MakePlayer(first.players, "ann", 500);
  std::atomic<int> paid{0}, refused{0};
  // Each spend also counts itself on a side document, so both writes race.
  const auto spend = [&](Master& master) {
    for (int i = 0; i < 40; ++i) {
      const StepResult result = master.economy.Step(
          "ann", {master.economy.DailyRewards("ann")},
          [](PlayerData& record, std::vector<json>& sides, RecordChange& change) -> const char* {
            const CurrencyAmount price{0, 10, 0, 0, 0, 0, 0};
            if (!Affords(record, price)) return "NAFF";
            change.parts |= Pay(record, price);
            sides[0]["spends"] = sides[0].value("spends", 0) + 1;
            return nullptr;
          });
      (result.Applied() ? paid : refused)++;
    }
  };
  std::thread a(spend, std::ref(first));
  std::thread b(spend, std::ref(second));
  a.join();
  b.join();
  EXPECT_EQ(paid.load(), 50);
  EXPECT_EQ(refused.load(), 30);
  EXPECT_EQ(first.players.Find("ann")->record.CurrencyData->Coin, 0U);
  const auto counted = db_->GetCollection("dailyRewards").FindOne({{"UsernameKey", "ann"}});
  ASSERT_TRUE(counted);
  EXPECT_EQ(counted->value("spends", 0), 50) << "every paid spend wrote its side document once";
}

TEST_P(EconomyStoreTest, ALimitedRedeemCodeRacedByTwoMastersIsUsedOnlyAsOftenAsAllowed) {
  Master first(db_), second(Reopen());
  const auto later = std::chrono::system_clock::now() + std::chrono::hours(1);
  first.economy.AddRedeemCode("ONCE", {{5, 0, 0, 0, 0, 0, 0}, {}}, 1, later);
  first.economy.AddRedeemCode("EACH", {{1, 0, 0, 0, 0, 0, 0}, {}}, 0, later);
  for (const char* name : {"ann", "bob"}) MakePlayer(first.players, name, 0);
  std::atomic<int> once{0}, each{0};
  const auto redeem = [&](Master& master, const std::string& name) {
    const auto now = std::chrono::system_clock::now();
    if (master.economy.Redeem(name, "ONCE", now).Applied()) ++once;
    // The same account on both masters at once: one use.
    if (master.economy.Redeem("ann", "EACH", now).Applied()) ++each;
  };
  std::thread a(redeem, std::ref(first), "ann");
  std::thread b(redeem, std::ref(second), "bob");
  a.join();
  b.join();
  EXPECT_EQ(once.load(), 1);
  EXPECT_EQ(each.load(), 1);
  const std::uint32_t diamonds = first.players.Find("ann")->record.CurrencyData->Diamond +
                                 first.players.Find("bob")->record.CurrencyData->Diamond;
  EXPECT_EQ(diamonds, 6U) << "one use of ONCE and ann's one use of EACH";
  const auto uses = db_->GetCollection("redeemUses");
  EXPECT_EQ(uses.Find({{"Username", "ann"}}).size() + uses.Find({{"Username", "bob"}}).size(), 2U);
}

// A side document the user lacks: a step that leaves it as it starts writes nothing, and
// the first that changes it makes it with that change, once.
TEST_P(EconomyStoreTest, AMissingSideDocumentIsMadeOnlyByTheFirstStepThatChangesIt) {
  Master master(db_);
  MakePlayer(master.players, "ann", 0);
  const auto rows = [&] { return db_->GetCollection("playerMissions").Find({{"UsernameKey", "ann"}}); };
  const auto step = [&](int daily) {
    return master.economy.Step("ann", {master.economy.Missions("ann")},
                               [daily](PlayerData&, std::vector<json>& sides, RecordChange&) -> const char* {
                                 EXPECT_EQ(sides[0].value("DailyAccepted", -1), daily > 0 ? daily - 1 : 0);
                                 if (daily > 0) sides[0]["DailyAccepted"] = daily;
                                 return nullptr;
                               });
  };
  ASSERT_TRUE(step(0).Applied());
  EXPECT_TRUE(rows().empty()) << "nothing changed, nothing made";
  const StepResult first = step(1);
  ASSERT_TRUE(first.Applied());
  ASSERT_EQ(rows().size(), 1U);
  EXPECT_EQ(rows()[0].value("DailyAccepted", 0), 1);
  EXPECT_EQ(rows()[0].value("Username", ""), "ann");
  EXPECT_TRUE(rows()[0].at("MissionStateDataList").is_array());
  EXPECT_EQ(first.sides[0].value("_id", ""), rows()[0].value("_id", "?"));
  ASSERT_TRUE(step(2).Applied());
  ASSERT_EQ(rows().size(), 1U);
  EXPECT_EQ(rows()[0].value("DailyAccepted", 0), 2);
}

}  // namespace
}  // namespace Korvane::GameOps

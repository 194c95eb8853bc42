// Group commit for many writers over one connection, on every backend: a writer is told
// only once its writes are visible to other connections, a group that cannot be committed
// fails each of its writers and keeps none of their writes, and one writer's successive
// entries are told in order.

#include "masterserver/docdb/commit_stage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "test_backends.h"

namespace docdb_test {
namespace {

using namespace Vessik::MasterServer::DocDb;
using nlohmann::json;

using CommitStageTest = BackendTest;
DOCDB_ALL_BACKENDS(CommitStageTest);

// Groups that never close on age or size: they end only when their last writer leaves.
constexpr CommitStage::Limits kUntilEmpty{.maxAge = std::chrono::hours(1), .maxWriters = 1 << 20};

bool Visible(const Collection& collection, const std::string& name) {
  return collection.FindOne({{"Name", name}}).has_value();
}

TEST_P(CommitStageTest, WritersAreToldOnlyOnceTheirWritesAreVisibleElsewhere) {
  CommitStage stage(db_, kUntilEmpty);
  auto players = db_->GetCollection("players");
  players.CreateUniqueIndex("Name");
  const auto elsewhere = Reopen()->GetCollection("players");

  std::vector<std::string> told;
  auto tell = [&](const std::string& name) {
    return [&, name](bool durable) {
      EXPECT_TRUE(durable);
      EXPECT_TRUE(Visible(elsewhere, name)) << name << " was told before it was committed";
      told.push_back(name);
    };
  };
  stage.Enter();
  players.Insert({{"Name", "ann"}});
  stage.Enter();
  players.Insert({{"Name", "bob"}});
  // A failing call inside the group undoes only itself.
  EXPECT_THROW(players.Insert({{"Name", "ann"}}), DuplicateKeyError);
  stage.Leave(tell("ann"));
  EXPECT_TRUE(told.empty()) << "the group is still open while bob writes";
  EXPECT_FALSE(Visible(elsewhere, "ann"));
  stage.Leave(tell("bob"));
  EXPECT_EQ(told, (std::vector<std::string>{"ann", "bob"}));
  EXPECT_EQ(stage.GroupsEnded(), 1u) << "both writers shared one commit";
}

TEST_P(CommitStageTest, AGroupThatCannotCommitFailsEveryWriterAndKeepsNone) {
  CommitStage stage(db_, kUntilEmpty);
  std::vector<std::string> failures;
  stage.OnGroupFailed = [&](const std::string& error) { failures.push_back(error); };
  auto players = db_->GetCollection("players");
  players.CreateUniqueIndex("Name");
  players.Insert({{"Name", "kept"}, {"Coins", 5}});

  std::vector<std::pair<std::string, bool>> told;
  auto tell = [&](const std::string& name) { return [&, name](bool durable) { told.emplace_back(name, durable); }; };
  stage.Enter();
  players.Insert({{"Name", "ann"}});
  players.FindAndModify({{"Name", "kept"}}, {.inc = {{"Coins", 10}}});
  stage.Enter();
  stage.Leave(tell("ann"));
  {
    // bob's write is large, so that the commit must write well past what the files hold.
    Breaker breaker(GetParam(), dir_.Path());
    try {
      players.Insert({{"Name", "bob"}, {"Blob", std::string(1 << 20, 'x')}});
    } catch (const DbError&) {
      // The write may fail at once rather than at the commit: the group is lost either way.
    }
    stage.Leave(tell("bob"));
    breaker.Mend();
  }
  EXPECT_EQ(told, (std::vector<std::pair<std::string, bool>>{{"ann", false}, {"bob", false}}));
  EXPECT_EQ(failures.size(), 1u);

  const auto elsewhere = Reopen()->GetCollection("players");
  EXPECT_FALSE(Visible(elsewhere, "ann"));
  EXPECT_FALSE(Visible(elsewhere, "bob"));
  EXPECT_EQ(elsewhere.FindOne({{"Name", "kept"}}).value()["Coins"], 5);

  // The next group works on the same connection.
  told.clear();
  stage.Enter();
  players.Insert({{"Name", "cid"}});
  stage.Leave(tell("cid"));
  EXPECT_EQ(told, (std::vector<std::pair<std::string, bool>>{{"cid", true}}));
  EXPECT_TRUE(Visible(elsewhere, "cid"));
}

// A write that comes after the group was lost (the database undid it on its own, or the
// connection broke) must not be kept by itself while its writer is told the group failed.
TEST_P(CommitStageTest, AWriteAfterTheGroupWasLostIsNotKeptOnItsOwn) {
  CommitStage stage(db_, kUntilEmpty);
  stage.OnGroupFailed = [](const std::string&) {};
  auto players = db_->GetCollection("players");
  players.CreateUniqueIndex("Name");
  std::optional<bool> told;
  stage.Enter();
  players.Insert({{"Name", "ann"}});
  {
    Breaker breaker(GetParam(), dir_.Path());
    try {
      players.Insert({{"Name", "big"}, {"Blob", std::string(4 << 20, 'x')}});
    } catch (const DbError&) {
    }
    breaker.Mend();
    for (const char* late : {"late", "later"}) {
      try {
        players.Insert({{"Name", late}});
      } catch (const DbError&) {
        // Refused at once: as good, nothing of the group stays.
      }
    }
    stage.Leave([&](bool durable) { told = durable; });
  }
  const auto elsewhere = Reopen()->GetCollection("players");
  if (told == std::optional<bool>(true)) {
    // Nothing was lost after all: then everything stays.
    EXPECT_TRUE(Visible(elsewhere, "late"));
    return;
  }
  EXPECT_EQ(told, std::optional<bool>(false));
  EXPECT_FALSE(Visible(elsewhere, "ann"));
  EXPECT_FALSE(Visible(elsewhere, "late"));
  EXPECT_FALSE(Visible(elsewhere, "later"));
}

TEST_P(CommitStageTest, ManyThreadsShareGroupsAndEachIsToldInItsOwnOrder) {
  // Groups also close on size here, so that writers wait for the next one.
  CommitStage stage(db_, {.maxAge = std::chrono::milliseconds(1), .maxWriters = 8});
  auto counters = db_->GetCollection("counters");
  counters.CreateUniqueIndex("Name");
  const auto elsewhere = Reopen()->GetCollection("counters");
  constexpr int kThreads = 6;
  constexpr int kWrites = 40;
  std::mutex lock;
  std::vector<std::vector<int>> told(kThreads);
  std::atomic<int> lost{0}, early{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const std::string name = "user" + std::to_string(t);
      for (int i = 1; i <= kWrites; ++i) {
        stage.Enter();
        counters.FindAndModify({{"Name", name}}, {.inc = {{"Value", 1}}}, true);
        stage.Leave([&, t, i, name](bool durable) {
          if (!durable) ++lost;
          const auto stored = elsewhere.FindOne({{"Name", name}});
          if (!stored || (*stored)["Value"].get<int>() < i) ++early;
          std::lock_guard guard(lock);
          told[static_cast<std::size_t>(t)].push_back(i);
        });
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(lost.load(), 0);
  EXPECT_EQ(early.load(), 0) << "a writer was told before its increment was committed";
  for (int t = 0; t < kThreads; ++t) {
    const auto& order = told[static_cast<std::size_t>(t)];
    ASSERT_EQ(order.size(), static_cast<std::size_t>(kWrites));
    for (int i = 0; i < kWrites; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i + 1);
    EXPECT_EQ(elsewhere.FindOne({{"Name", "user" + std::to_string(t)}}).value()["Value"], kWrites);
  }
}

}  // namespace
}  // namespace docdb_test

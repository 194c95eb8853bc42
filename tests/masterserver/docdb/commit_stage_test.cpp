// Group commit for many writers over one connection, on every backend: a writer is told
// only once its writes are visible to other connections, a group that cannot be committed
// fails each of its writers and keeps none of their writes, and one writer's successive
// entries are told in order.

#include "masterserver/docdb/commit_stage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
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

// A writer's Done that checks, on another connection, that it is told only once committed.
auto TellerInto(std::vector<std::string>& told, const Collection& elsewhere) {
  return [&told, &elsewhere](const std::string& name) {
    return [&told, &elsewhere, name](bool durable) {
      EXPECT_TRUE(durable);
      EXPECT_TRUE(Visible(elsewhere, name)) << name << " was told before it was committed";
      told.push_back(name);
    };
  };
}

TEST_P(CommitStageTest, WritersAreToldOnlyOnceTheirWritesAreVisibleElsewhere) {
  CommitStage stage(db_, kUntilEmpty);
  auto players = db_->GetCollection("players");
  players.CreateUniqueIndex("Name");
  const auto elsewhere = Reopen()->GetCollection("players");

  std::vector<std::string> told;
  auto tell = TellerInto(told, elsewhere);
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

// The owner's side of gathering, by hand: whether writers are coming is a switch, and the
// queued ends run when the test says.
struct HandGathering {
  bool coming = false;
  std::vector<std::function<void()>> queued;

  CommitStage::Gathering Hooks() {
    return {.coming = [this] { return coming; },
            .later = [this](std::function<void()> close) { queued.push_back(std::move(close)); }};
  }
  void RunQueued() {
    for (auto& close : std::exchange(queued, {})) close();
  }
};

TEST_P(CommitStageTest, AGroupLeftEmptyWaitsForTheWritersThatAreComingAndALoneWriterDoesNot) {
  CommitStage stage(db_, kUntilEmpty);
  HandGathering gathering;
  stage.GatherWith(gathering.Hooks());
  auto players = db_->GetCollection("players");
  players.CreateUniqueIndex("Name");
  const auto elsewhere = Reopen()->GetCollection("players");
  std::vector<std::string> told;
  auto tell = TellerInto(told, elsewhere);

  // Nothing behind it: told as it leaves, with nothing queued.
  stage.Enter();
  players.Insert({{"Name", "lone"}});
  stage.Leave(tell("lone"));
  EXPECT_EQ(told, (std::vector<std::string>{"lone"}));
  EXPECT_TRUE(gathering.queued.empty());
  EXPECT_EQ(stage.GroupsEnded(), 1u);

  told.clear();
  gathering.coming = true;
  stage.Enter();
  players.Insert({{"Name", "ann"}});
  stage.Leave(tell("ann"));
  EXPECT_TRUE(told.empty()) << "ann's group waits for the writers that are coming";
  EXPECT_FALSE(Visible(elsewhere, "ann"));
  ASSERT_EQ(gathering.queued.size(), 1u);
  stage.Enter();
  players.Insert({{"Name", "bob"}});
  stage.Leave(tell("bob"));
  EXPECT_EQ(gathering.queued.size(), 1u) << "one end queued per group";
  // Its end runs while more work waits, and bob came since it was queued: it gathers on.
  gathering.RunQueued();
  EXPECT_TRUE(told.empty());
  ASSERT_EQ(gathering.queued.size(), 1u);
  // Nobody came since: the work that waits writes nothing, and the group ends.
  gathering.RunQueued();
  EXPECT_EQ(told, (std::vector<std::string>{"ann", "bob"}));
  EXPECT_TRUE(gathering.queued.empty());
  EXPECT_EQ(stage.GroupsEnded(), 2u) << "ann and bob shared one commit";

  // A writer that leaves it empty with nothing more coming ends it without waiting for its
  // queued end, which then does nothing.
  told.clear();
  gathering.coming = true;
  stage.Enter();
  players.Insert({{"Name", "cid"}});
  stage.Leave(tell("cid"));
  ASSERT_EQ(gathering.queued.size(), 1u);
  auto stale = std::exchange(gathering.queued, {});
  gathering.coming = false;
  stage.Enter();
  players.Insert({{"Name", "dan"}});
  stage.Leave(tell("dan"));
  EXPECT_EQ(told, (std::vector<std::string>{"cid", "dan"}));
  for (auto& close : stale) close();
  EXPECT_EQ(stage.GroupsEnded(), 3u);
  EXPECT_TRUE(gathering.queued.empty());

  // Once the owner stops the gathering, an end it queued still ends its group, and the next
  // group ends as its last writer leaves.
  told.clear();
  gathering.coming = true;
  stage.Enter();
  players.Insert({{"Name", "eve"}});
  stage.Leave(tell("eve"));
  stage.GatherWith({});
  gathering.RunQueued();
  EXPECT_EQ(told, (std::vector<std::string>{"eve"}));
  stage.Enter();
  players.Insert({{"Name", "fay"}});
  stage.Leave(tell("fay"));
  EXPECT_EQ(told, (std::vector<std::string>{"eve", "fay"}));
  EXPECT_EQ(stage.GroupsEnded(), 5u);
}

TEST_P(CommitStageTest, AGatheringGroupStillEndsOnAgeAndSizeWhileWritersKeepComing) {
  struct Case {
    const char* name;
    CommitStage::Limits limits;
    int writers;  // who leave before the group must end
    bool waitOutTheAge;
  };
  const Case cases[] = {
      {"size", {.maxAge = std::chrono::hours(1), .maxWriters = 3}, 3, false},
      // Long enough that no stall between a writer's entry and leaving ages the group.
      {"age", {.maxAge = std::chrono::milliseconds(250), .maxWriters = 1 << 20}, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommitStage stage(db_, c.limits);
    HandGathering gathering;
    gathering.coming = true;
    stage.GatherWith(gathering.Hooks());
    int told = 0;
    for (int i = 0; i < c.writers; ++i) {
      stage.Enter();
      stage.Leave([&](bool durable) {
        EXPECT_TRUE(durable);
        ++told;
      });
    }
    if (c.waitOutTheAge) {
      EXPECT_EQ(told, 0);
      std::this_thread::sleep_for(c.limits.maxAge);
      // The next writer finds it old: it ends there, before its queued end runs.
      stage.Enter();
      EXPECT_EQ(told, c.writers);
      stage.Leave(nullptr);
    }
    EXPECT_EQ(told, c.writers);
    EXPECT_EQ(stage.GroupsEnded(), 1u);
    gathering.coming = false;
    gathering.RunQueued();
    if (!c.waitOutTheAge) continue;
    EXPECT_EQ(stage.GroupsEnded(), 2u) << "the writer that ended the old group was in the next";
  }
}

TEST_P(CommitStageTest, AGatheredGroupThatCannotCommitFailsEveryWriterAndKeepsNone) {
  CommitStage stage(db_, kUntilEmpty);
  HandGathering gathering;
  gathering.coming = true;
  stage.GatherWith(gathering.Hooks());
  int failures = 0;
  stage.OnGroupFailed = [&](const std::string&) { ++failures; };
  auto players = db_->GetCollection("players");
  players.CreateUniqueIndex("Name");
  std::vector<std::pair<std::string, bool>> told;
  auto tell = [&](const std::string& name) { return [&, name](bool durable) { told.emplace_back(name, durable); }; };
  stage.Enter();
  players.Insert({{"Name", "ann"}});
  stage.Leave(tell("ann"));
  {
    Breaker breaker(GetParam(), dir_.Path());
    stage.Enter();
    try {
      players.Insert({{"Name", "bob"}, {"Blob", std::string(1 << 20, 'x')}});
    } catch (const DbError&) {
    }
    stage.Leave(tell("bob"));
    EXPECT_TRUE(told.empty());
    gathering.coming = false;
    gathering.RunQueued();
    breaker.Mend();
  }
  EXPECT_EQ(told, (std::vector<std::pair<std::string, bool>>{{"ann", false}, {"bob", false}}));
  EXPECT_EQ(failures, 1);
  const auto elsewhere = Reopen()->GetCollection("players");
  EXPECT_FALSE(Visible(elsewhere, "ann"));
  EXPECT_FALSE(Visible(elsewhere, "bob"));
}

// A pool as the master's strands run on: threads that take queued work first come, first
// served. Queued work still runs when it goes.
class Pool {
 public:
  explicit Pool(int threads) {
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Run(); });
  }
  ~Pool() {
    {
      std::lock_guard guard(lock_);
      stopping_ = true;
    }
    changed_.notify_all();
    for (auto& thread : threads_) thread.join();
  }
  void Post(std::function<void()> work) {
    {
      std::lock_guard guard(lock_);
      queue_.push_back(std::move(work));
    }
    changed_.notify_one();
  }
  bool HasWaitingWork() const {
    std::lock_guard guard(lock_);
    return !queue_.empty();
  }
  // Gathering on this pool: a group's end goes behind the work queued on it.
  CommitStage::Gathering Gathering() {
    return {.coming = [this] { return HasWaitingWork(); },
            .later = [this](std::function<void()> close) { Post(std::move(close)); }};
  }

 private:
  void Run() {
    std::unique_lock guard(lock_);
    while (true) {
      changed_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      auto work = std::move(queue_.front());
      queue_.pop_front();
      guard.unlock();
      work();
      guard.lock();
    }
  }

  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

TEST_P(CommitStageTest, WritersWaitingOnEveryThreadOfThePoolDoNotWaitForTheEndQueuedBehindThem) {
  CommitStage stage(db_, {.maxAge = std::chrono::milliseconds(20), .maxWriters = 1 << 20});
  auto players = db_->GetCollection("players");
  players.CreateUniqueIndex("Name");
  std::promise<void> allDone;
  std::atomic<int> durable{0}, finished{0};
  std::mutex lock;
  std::condition_variable changed;
  int inside = 0;
  bool behind = false;
  {
    // Last, so that its threads are joined before what they use goes.
    Pool pool(2);
    stage.GatherWith(pool.Gathering());
    auto writer = [&](std::string name) {
      return [&, name] {
        stage.Enter();
        players.Insert({{"Name", name}});
        {
          std::unique_lock guard(lock);
          ++inside;
          changed.notify_all();
          // Both threads inside before either leaves, with work queued behind them.
          changed.wait(guard, [&] { return behind; });
        }
        if (stage.LeaveAndWait()) ++durable;
        if (++finished == 3) allDone.set_value();
      };
    };
    pool.Post(writer("ann"));
    pool.Post(writer("bob"));
    {
      std::unique_lock guard(lock);
      changed.wait(guard, [&] { return inside == 2; });
    }
    // Queued while both threads are busy: the group's end goes behind it.
    pool.Post(writer("cid"));
    ASSERT_TRUE(pool.HasWaitingWork());
    {
      std::lock_guard guard(lock);
      behind = true;
      changed.notify_all();
    }
    // Generous: a deadlock never ends, a slow machine does.
    ASSERT_EQ(allDone.get_future().wait_for(std::chrono::minutes(2)), std::future_status::ready);
    stage.GatherWith({});
  }
  EXPECT_EQ(durable.load(), 3);
  const auto elsewhere = Reopen()->GetCollection("players");
  for (const char* name : {"ann", "bob", "cid"}) EXPECT_TRUE(Visible(elsewhere, name)) << name;
}

TEST_P(CommitStageTest, WritersOnAGatheringPoolShareGroupsAndEachIsToldInItsOwnOrder) {
  CommitStage stage(db_, {.maxAge = std::chrono::milliseconds(2), .maxWriters = 16});
  auto counters = db_->GetCollection("counters");
  counters.CreateUniqueIndex("Name");
  const auto elsewhere = Reopen()->GetCollection("counters");
  constexpr int kUsers = 8;
  constexpr int kWrites = 25;
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::vector<int>> told(kUsers);
  int toldCount = 0;
  std::atomic<int> lost{0}, early{0};
  // One user's writes one after the other, each queued once the one before has left.
  struct Step {
    int user;
    int write;
  };
  std::function<void(Step)> post;
  std::function<void(Step)> run;
  {
    Pool pool(3);
    stage.GatherWith(pool.Gathering());
    run = [&](Step step) {
      const std::string name = "user" + std::to_string(step.user);
      stage.Enter();
      counters.FindAndModify({{"Name", name}}, {.inc = {{"Value", 1}}}, true);
      stage.Leave([&, step, name](bool durable) {
        if (!durable) ++lost;
        const auto stored = elsewhere.FindOne({{"Name", name}});
        if (!stored || (*stored)["Value"].get<int>() < step.write) ++early;
        std::lock_guard guard(lock);
        told[static_cast<std::size_t>(step.user)].push_back(step.write);
        ++toldCount;
        changed.notify_all();
      });
      if (step.write < kWrites) post({step.user, step.write + 1});
    };
    post = [&](Step step) { pool.Post([&run, step] { run(step); }); };
    for (int u = 0; u < kUsers; ++u) post({u, 1});
    std::unique_lock guard(lock);
    changed.wait(guard, [&] { return toldCount == kUsers * kWrites; });
    guard.unlock();
    stage.GatherWith({});
  }
  EXPECT_EQ(lost.load(), 0);
  EXPECT_EQ(early.load(), 0) << "a writer was told before its increment was committed";
  EXPECT_LT(stage.GroupsEnded(), static_cast<std::size_t>(kUsers * kWrites)) << "no writer shared a group";
  for (int u = 0; u < kUsers; ++u) {
    const auto& order = told[static_cast<std::size_t>(u)];
    ASSERT_EQ(order.size(), static_cast<std::size_t>(kWrites));
    for (int i = 0; i < kWrites; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i + 1);
    EXPECT_EQ(elsewhere.FindOne({{"Name", "user" + std::to_string(u)}}).value()["Value"], kWrites);
  }
}

}  // namespace
}  // namespace docdb_test

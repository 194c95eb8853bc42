// The primitives under the fibers: the worker pool, the timer thread and the
// monitor lock.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/held_wakes.h"
#include "foundation/concurrency_test_support.h"
#include "foundation/monitor.h"
#include "foundation/thread_pool.h"
#include "foundation/threading_errors.h"
#include "foundation/threading_timer.h"

namespace {

using Threading::Monitor;
using Threading::SynchronizationLockException;
using Threading::ThreadPool;
using Threading::Timer;
using concurrency_test::Signal;

TEST(ThreadPoolTest, SharedPoolRunsItemsInParallel) {
  ASSERT_GE(ThreadPool::Shared().ThreadCount(), 2u);
  // The first item waits for the second, which needs a second thread.
  struct Pair {
    Signal secondRan;
    Signal firstDone;
  } pair;
  ThreadPool::Shared().QueueWorkItem(
      [](void* state) {
        auto* p = static_cast<Pair*>(state);
        if (p->secondRan.Wait()) p->firstDone.Set();
      },
      &pair);
  ThreadPool::Shared().QueueWorkItem([](void* state) { static_cast<Pair*>(state)->secondRan.Set(); }, &pair);
  EXPECT_TRUE(pair.firstDone.Wait());
}

// One thread, held busy while more items queue than the initial buffer holds, so the
// buffer grows while wrapped around; every item still runs, in order, before the pool
// is gone.
TEST(ThreadPoolTest, BacklogRunsInOrderAndDestructionFinishesIt) {
  struct State {
    Signal gate;
    std::vector<int> order;
  } state;
  struct Item {
    State* state;
    int index;
  };
  std::vector<Item> items;
  for (int i = 0; i < 300; ++i) items.push_back({&state, i});
  {
    ThreadPool pool(1);
    pool.QueueWorkItem([](void* s) { static_cast<State*>(s)->gate.Wait(); }, &state);
    for (int i = 0; i < 40; ++i) {
      pool.QueueWorkItem([](void* s) { static_cast<Item*>(s)->state->order.push_back(static_cast<Item*>(s)->index); },
                         &items[i]);
    }
    state.gate.Set();
    for (int i = 40; i < 300; ++i) {
      pool.QueueWorkItem([](void* s) { static_cast<Item*>(s)->state->order.push_back(static_cast<Item*>(s)->index); },
                         &items[i]);
    }
  }
  ASSERT_EQ(state.order.size(), 300u);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(state.order[i], i);
}

// One round of items that must all run at once: each waits until every one has arrived.
struct RoundOfItems {
  std::mutex mutex;
  std::condition_variable changed;
  int size = 0;
  int arrived = 0;
  int met = 0;
  int left = 0;

  void Arrive() {
    std::unique_lock lock(mutex);
    ++arrived;
    changed.notify_all();
    if (changed.wait_for(lock, concurrency_test::kPatience, [&] { return arrived >= size; })) ++met;
    ++left;
    changed.notify_all();
  }
  // True when every item left within the time-out.
  bool AllLeft() {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, concurrency_test::kPatience, [&] { return left >= size; });
  }
};

struct RoundLink {
  ThreadPool* pool;
  RoundOfItems* round;
  RoundLink* next;  // queued by this item from its worker, when set
};

void RunRoundLink(void* state) {
  auto* link = static_cast<RoundLink*>(state);
  if (link->next) link->pool->QueueWorkItem(&RunRoundLink, link->next);
  link->round->Arrive();
}

// A post wakes a sleeping thread only when no woken one is already on its way to the work.
// Each round needs every thread of the pool at once, so a wake lost to that bookkeeping
// leaves an item queued behind blocked threads and the round never meets.
TEST(ThreadPoolTest, ItemsThatWaitForEachOtherGetEveryThreadRoundAfterRound) {
  struct Case {
    const char* name;
    unsigned threads;
    bool chained;  // each item queues the next from its worker, else all come from outside
    bool held;     // the poster holds its wakes while it queues the round
  };
  for (const Case& c : {Case{"two threads, from outside", 2, false, false},
                        Case{"five threads, from outside", 5, false, false}, Case{"two threads, chained", 2, true, false},
                        Case{"five threads, chained", 5, true, false}, Case{"two threads, held", 2, false, true},
                        Case{"five threads, held", 5, false, true}, Case{"five threads, held and chained", 5, true, true}}) {
    SCOPED_TRACE(c.name);
    // Before the pool: a round that failed may still have items queued when the pool goes.
    std::deque<RoundOfItems> rounds;
    std::deque<std::vector<RoundLink>> linkSets;
    ThreadPool pool(c.threads);
    for (int r = 0; r < 200; ++r) {
      RoundOfItems& round = rounds.emplace_back();
      round.size = static_cast<int>(c.threads);
      std::vector<RoundLink>& links = linkSets.emplace_back(c.threads);
      for (unsigned i = 0; i < c.threads; ++i) links[i] = {&pool, &round, nullptr};
      {
        std::optional<engine::HeldWakes::Scope> hold;
        if (c.held) hold.emplace();
        if (c.chained) {
          for (unsigned i = 0; i + 1 < c.threads; ++i) links[i].next = &links[i + 1];
          pool.QueueWorkItem(&RunRoundLink, &links[0]);
        } else {
          for (RoundLink& link : links) pool.QueueWorkItem(&RunRoundLink, &link);
        }
      }
      ASSERT_TRUE(round.AllLeft()) << "round " << r;
      ASSERT_EQ(round.met, round.size) << "round " << r << ": an item waited for one that never started";
    }
  }
}

// Work queued while its poster holds its wakes starts once the hold ends, whether by the
// scope's end or by an explicit release inside it: a release that told no sleeper would
// leave the work queued behind a pool that is all asleep.
TEST(ThreadPoolTest, WorkQueuedWhileWakesAreHeldStartsWhenTheHoldEnds) {
  for (const bool explicitRelease : {false, true}) {
    SCOPED_TRACE(explicitRelease ? "released inside the scope" : "released by the scope's end");
    ThreadPool pool(2);
    // Both threads up once, then given time to fall asleep, so the release is what wakes one.
    Signal warm;
    pool.QueueWorkItem([](void* s) { static_cast<Signal*>(s)->Set(); }, &warm);
    ASSERT_TRUE(warm.Wait());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Signal ran;
    {
      engine::HeldWakes::Scope hold;
      pool.QueueWorkItem([](void* s) { static_cast<Signal*>(s)->Set(); }, &ran);
      if (explicitRelease) {
        engine::HeldWakes::Release();
        EXPECT_TRUE(ran.Wait());
      }
    }
    EXPECT_TRUE(ran.Wait());
  }
}

class TimerTest : public ::testing::Test {
 protected:
  void Record(const std::string& what) {
    std::lock_guard lock(mutex);
    fired.push_back(what);
  }
  std::vector<std::string> Fired() {
    std::lock_guard lock(mutex);
    return fired;
  }
  std::mutex mutex;
  std::vector<std::string> fired;
};

TEST_F(TimerTest, FiresInDeadlineOrderAndEqualDeadlinesInStartOrder) {
  std::vector<std::unique_ptr<Timer>> timers;
  const std::vector<std::pair<std::string, int>> plan = {{"c", 150}, {"a", 50}, {"b1", 100}, {"b2", 100}};
  Signal last;
  auto lastTimer = std::make_unique<Timer>([&] { last.Set(); });
  for (const auto& [name, due] : plan) {
    timers.push_back(std::make_unique<Timer>([this, name = name] { Record(name); }));
  }
  // Started back to back: the 50 ms steps only need to exceed the gaps between starts.
  for (std::size_t i = 0; i < plan.size(); ++i) timers[i]->Start(plan[i].second, -1);
  lastTimer->Start(200, -1);
  ASSERT_TRUE(last.Wait());
  const std::vector<std::string> order = Fired();
  ASSERT_EQ(order.size(), 4u);
  EXPECT_EQ(order[0], "a");
  EXPECT_EQ(order[3], "c");
  // b1 started first; its deadline is never later than b2's.
  EXPECT_EQ(order[1], "b1");
}

TEST_F(TimerTest, DisposedTimerNeverFires) {
  // Disposed from a callback on the timer thread that is due first, so the dispose is
  // certain to come before the victim's deadline.
  Timer victim([&] { Record("victim"); });
  Timer killer([&] {
    victim.Dispose();
    Record("killer");
  });
  Signal witnessed;
  Timer witness([&] { witnessed.Set(); });
  killer.Start(1, -1);
  victim.Start(5, -1);
  witness.Start(10, -1);
  ASSERT_TRUE(witnessed.Wait());
  EXPECT_EQ(Fired(), std::vector<std::string>{"killer"});
  victim.Start(0, -1);  // disposed for good
  Signal witnessedAgain;
  Timer secondWitness([&] { witnessedAgain.Set(); });
  secondWitness.Start(2, -1);
  ASSERT_TRUE(witnessedAgain.Wait());
  EXPECT_EQ(Fired(), std::vector<std::string>{"killer"});
}

TEST_F(TimerTest, PeriodicTimerRepeatsUntilItDisposesItself) {
  std::atomic<int> count{0};
  Signal stopped;
  std::unique_ptr<Timer> timer;
  timer = std::make_unique<Timer>([&] {
    if (++count == 3) {
      timer->Dispose();
      stopped.Set();
    }
  });
  timer->Start(0, 1);
  ASSERT_TRUE(stopped.Wait());
  Signal witnessed;
  Timer witness([&] { witnessed.Set(); });
  witness.Start(10, -1);
  ASSERT_TRUE(witnessed.Wait());
  EXPECT_EQ(count.load(), 3);
}

TEST_F(TimerTest, ZeroPeriodFiresOnce) {
  std::atomic<int> count{0};
  Timer timer([&] { ++count; });
  timer.Start(0, 0);
  Signal witnessed;
  Timer witness([&] { witnessed.Set(); });
  witness.Start(10, -1);
  ASSERT_TRUE(witnessed.Wait());
  EXPECT_EQ(count.load(), 1);
}

TEST_F(TimerTest, StartingAgainReplacesTheSchedule) {
  Timer moved([&] { Record("moved"); });
  Timer fixed([&] { Record("fixed"); });
  moved.Start(50, -1);
  fixed.Start(60, -1);
  moved.Start(100, -1);
  Signal witnessed;
  Timer witness([&] { witnessed.Set(); });
  witness.Start(150, -1);
  ASSERT_TRUE(witnessed.Wait());
  EXPECT_EQ(Fired(), (std::vector<std::string>{"fixed", "moved"}));
}

TEST(MonitorTest, OwnerReEntersAndMustExitAsOften) {
  Monitor monitor;
  monitor.Enter();
  monitor.Enter();
  monitor.Exit();
  EXPECT_TRUE(monitor.IsEnteredByCurrentThread());
  auto other = std::async(std::launch::async, [&] {
    const bool entered = monitor.IsEnteredByCurrentThread();
    bool refused = false;
    try {
      monitor.Exit();
    } catch (const SynchronizationLockException&) {
      refused = true;
    }
    return !entered && refused;
  });
  EXPECT_TRUE(other.get());
  monitor.Exit();
  EXPECT_FALSE(monitor.IsEnteredByCurrentThread());
  EXPECT_THROW(monitor.Exit(), SynchronizationLockException);
  EXPECT_THROW(monitor.Pulse(), SynchronizationLockException);
  EXPECT_THROW(monitor.Wait(), SynchronizationLockException);
}

TEST(MonitorTest, WaitGivesUpEveryLevelUntilPulsed) {
  Monitor monitor;
  bool ready = false;
  std::thread waiter([&] {
    std::lock_guard outer(monitor);
    std::lock_guard inner(monitor);
    while (!ready) monitor.Wait();
    EXPECT_TRUE(monitor.IsEnteredByCurrentThread());
  });
  // Entering here is only possible while the waiter waits, at depth two.
  {
    std::lock_guard lock(monitor);
    ready = true;
    monitor.Pulse();
  }
  waiter.join();
}

TEST(MonitorTest, PulseAllWakesEveryWaiter) {
  Monitor monitor;
  int waiting = 0;
  bool go = false;
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i) {
    waiters.emplace_back([&] {
      std::lock_guard lock(monitor);
      ++waiting;
      monitor.PulseAll();
      while (!go) monitor.Wait();
    });
  }
  {
    std::lock_guard lock(monitor);
    while (waiting < 3) monitor.Wait();
    go = true;
    monitor.PulseAll();
  }
  for (std::thread& waiter : waiters) waiter.join();
}

TEST(MonitorTest, WaitWithoutPulseTimesOutAndKeepsTheLock) {
  Monitor monitor;
  std::lock_guard lock(monitor);
  EXPECT_FALSE(monitor.Wait(std::chrono::milliseconds(1)));
  EXPECT_TRUE(monitor.IsEnteredByCurrentThread());
}

}  // namespace

// The primitives under the fibers: the worker pool, the timer thread and the
// monitor lock.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

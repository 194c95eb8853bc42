#include "foundation/scheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/concurrency_test_support.h"
#include "foundation/pool_fiber.h"

// Timers are asserted by order and by cancellation only, never by how long they took:
// the timer thread fires in deadline order, so an action due later on the same timer
// thread proves that an earlier one would have fired by then.

namespace {

using QeConcurrencyUtility::IScheduledActionCanceller;
using QeConcurrencyUtility::PoolFiber;
using QeConcurrencyUtility::ScheduledAction;
using concurrency_test::CountingExecutor;
using concurrency_test::Signal;

class SchedulerTest : public ::testing::Test {
 protected:
  void TearDown() override { PoolFiber::FinalizeAllFibers(); }

  // Thread-safe record of what ran, in order.
  void Record(const std::string& what) {
    std::lock_guard lock(mutex);
    ran.push_back(what);
  }
  std::vector<std::string> Ran() {
    std::lock_guard lock(mutex);
    return ran;
  }

  std::shared_ptr<CountingExecutor> executor = std::make_shared<CountingExecutor>();
  std::shared_ptr<PoolFiber> fiber = PoolFiber::Create("scheduled", executor);
  std::mutex mutex;
  std::vector<std::string> ran;
};

TEST_F(SchedulerTest, ZeroOrNegativeDelayRunsThroughTheFiberQueueInOrder) {
  for (const long long due : {0LL, -5LL}) {
    SCOPED_TRACE(due);
    ran.clear();
    Signal gate;
    const std::size_t before = executor->executed();
    fiber->Enqueue([&] { gate.Wait(); });
    fiber->Enqueue([&] { Record("before"); });
    fiber->Schedule([&] { Record("scheduled"); }, due);
    fiber->Enqueue([&] { Record("after"); });
    gate.Set();
    ASSERT_TRUE(executor->WaitForCount(before + 4));
    EXPECT_EQ(Ran(), (std::vector<std::string>{"before", "scheduled", "after"}));
  }
}

TEST_F(SchedulerTest, CancellingAZeroDelayActionBeforeItRunsSuppressesIt) {
  Signal gate;
  fiber->Enqueue([&] { gate.Wait(); });
  auto cancelled = fiber->Schedule([&] { Record("cancelled"); }, 0);
  auto kept = fiber->Schedule([&] { Record("kept"); }, 0);
  cancelled->Cancel();
  cancelled->Cancel();
  gate.Set();
  ASSERT_TRUE(executor->WaitForCount(3));
  EXPECT_EQ(Ran(), std::vector<std::string>{"kept"});
}

TEST_F(SchedulerTest, OneShotsRunOnceInDeadlineOrderAndReleaseTheirTimers) {
  std::vector<std::shared_ptr<IScheduledActionCanceller>> scheduled;
  scheduled.push_back(fiber->Schedule([&] { Record("30"); }, 30));
  scheduled.push_back(fiber->Schedule([&] { Record("10"); }, 10));
  scheduled.push_back(fiber->Schedule([&] { Record("20"); }, 20));
  Signal last;
  fiber->Schedule([&] { last.Set(); }, 40);
  ASSERT_TRUE(last.Wait());
  EXPECT_EQ(Ran(), (std::vector<std::string>{"10", "20", "30"}));
  for (const auto& canceller : scheduled) {
    EXPECT_FALSE(std::dynamic_pointer_cast<ScheduledAction>(canceller)->HasTimer());
  }
}

// A period of 0 fires once, like a one-shot: afterwards nothing may keep the action, its
// timer and their callback alive.
TEST_F(SchedulerTest, AZeroPeriodRunsOnceAndReleasesEverything) {
  for (const long long due : {0LL, 3LL}) {
    SCOPED_TRACE(due);
    ran.clear();
    auto token = std::make_shared<int>(0);  // held only by the action
    const std::weak_ptr<int> held = token;
    Signal once;
    auto scheduled = fiber->ScheduleOnInterval(
        [this, &once, token] {
          Record("ran");
          once.Set();
        },
        due, 0);
    token.reset();
    ASSERT_TRUE(once.Wait());
    EXPECT_FALSE(std::dynamic_pointer_cast<ScheduledAction>(scheduled)->HasTimer());
    const std::weak_ptr<IScheduledActionCanceller> action = scheduled;
    scheduled.reset();
    // The fiber lets go of its last step once that step has run: wait for it, with patience.
    const auto giveUp = std::chrono::steady_clock::now() + concurrency_test::kPatience;
    while (!(action.expired() && held.expired()) && std::chrono::steady_clock::now() < giveUp) {
      std::this_thread::yield();
    }
    EXPECT_TRUE(action.expired());
    EXPECT_TRUE(held.expired());

    Signal marker;
    fiber->Schedule([&] { marker.Set(); }, 10);
    ASSERT_TRUE(marker.Wait());
    EXPECT_EQ(Ran(), std::vector<std::string>{"ran"});
  }
}

TEST_F(SchedulerTest, PeriodicActionRepeatsUntilCancelled) {
  constexpr int kRunsBeforeCancel = 3;
  std::atomic<int> runs{0};
  std::shared_ptr<IScheduledActionCanceller> periodic;
  Signal cancelled;
  std::mutex periodicMutex;
  {
    std::lock_guard lock(periodicMutex);
    periodic = fiber->ScheduleOnInterval(
        [&] {
          if (++runs == kRunsBeforeCancel) {
            std::lock_guard inner(periodicMutex);
            periodic->Cancel();
            cancelled.Set();
          }
        },
        0, 2);
  }
  ASSERT_TRUE(cancelled.Wait());
  EXPECT_FALSE(std::dynamic_pointer_cast<ScheduledAction>(periodic)->HasTimer());

  // Any further occurrence would come due before this one and queue ahead of it.
  Signal marker;
  fiber->Schedule([&] { marker.Set(); }, 20);
  ASSERT_TRUE(marker.Wait());
  EXPECT_EQ(runs.load(), kRunsBeforeCancel);
}

// Whether the cancel lands before the timer fires or after its occurrence is queued
// (the fiber is held busy, so either can happen), the action must not run.
TEST_F(SchedulerTest, CancelledScheduledActionNeverRuns) {
  struct Case {
    const char* name;
    bool periodic;
  };
  for (const Case c : {Case{"one-shot", false}, Case{"periodic", true}}) {
    SCOPED_TRACE(c.name);
    ran.clear();
    Signal gate;
    fiber->Enqueue([&] { gate.Wait(); });
    auto action = c.periodic ? fiber->ScheduleOnInterval([&] { Record("cancelled"); }, 1, 1)
                             : fiber->Schedule([&] { Record("cancelled"); }, 1);

    // A timer due later on another fiber proves the first one has fired or been removed.
    auto witness = PoolFiber::Create("witness");
    Signal witnessed;
    witness->Schedule([&] { witnessed.Set(); }, 5);
    ASSERT_TRUE(witnessed.Wait());

    action->Cancel();
    EXPECT_FALSE(std::dynamic_pointer_cast<ScheduledAction>(action)->HasTimer());
    fiber->Enqueue([&] { Record("after"); });
    gate.Set();
    ASSERT_TRUE(executor->WaitUntil([&] {
      std::lock_guard lock(mutex);
      return !ran.empty() && ran.back() == "after";
    }));
    EXPECT_EQ(Ran(), std::vector<std::string>{"after"});
  }
}

TEST_F(SchedulerTest, ActionsScheduledOnAWoundDownFiberAreDropped) {
  auto finalizer = fiber->FinalizeFiber();
  auto late = fiber->Schedule([&] { Record("late"); }, 1);
  auto witness = PoolFiber::Create("witness");
  Signal witnessed;
  witness->Schedule([&] { witnessed.Set(); }, 5);
  ASSERT_TRUE(witnessed.Wait());
  EXPECT_FALSE(std::dynamic_pointer_cast<ScheduledAction>(late)->HasTimer());
  ASSERT_TRUE(executor->WaitUntil([&] { return finalizer->isFinalized(); }));
  EXPECT_TRUE(Ran().empty());
}

}  // namespace

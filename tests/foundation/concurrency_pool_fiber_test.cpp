/*
 * Runs PoolFiber on real pool threads and checks order, failure handling, winding down, the
 * registry and ownership, with smaller checks of DefaultExecutor, the error hook and WorkInFlight.
 * A common path is to block a fiber with an action that waits on a Signal, queue more actions
 * behind it, open the gate, and wait for an executor count or another Signal before looking at the
 * results. Many actions capture test locals by reference, so a test has to wait for them before it
 * returns.
 */
#include "foundation/pool_fiber.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/concurrency_test_support.h"
#include "foundation/default_executor.h"
#include "foundation/thread_pool.h"
#include "foundation/work_in_flight.h"

namespace {

using QeConcurrencyUtility::Action;
using QeConcurrencyUtility::DefaultExecutor;
using QeConcurrencyUtility::IExecutor;
using QeConcurrencyUtility::IFiberFinalizer;
using QeConcurrencyUtility::PoolFiber;
using concurrency_test::CountingExecutor;
using concurrency_test::Signal;

// Every test starts and ends with an empty registry, so registry counts are exact.
class PoolFiberTest : public ::testing::Test {
 protected:
  void SetUp() override { PoolFiber::FinalizeAllFibers(); }
  void TearDown() override {
    PoolFiber::FinalizeAllFibers();
    // An installed hook outlives its test, so without this reset a later failure could call a
    // lambda that refers to the locals of a finished test.
    QeConcurrencyUtility::SetActionErrorHook(nullptr);
  }

  // Fibers made here share the fixture's executor, so its count is the sum over all of them,
  // including the marker action that finalizing queues.
  std::shared_ptr<PoolFiber> MakeFiber(const std::string& name = "test") {
    return PoolFiber::Create(name, executor);
  }

  // GoogleTest builds a new fixture object for each test, so the count starts from zero every
  // time.
  std::shared_ptr<CountingExecutor> executor = std::make_shared<CountingExecutor>();
};

TEST_F(PoolFiberTest, ActionsFromSeveralThreadsRunOneAtATimeInEachThreadsOrder) {
  constexpr int kProducers = 4;
  constexpr int kPerProducer = 2000;
  auto fiber = MakeFiber();
  std::atomic<bool> running{false};
  std::atomic<int> overlaps{0};
  std::vector<std::vector<int>> seen(kProducers);  // only touched on the fiber

  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    // The producer index is captured by value because the loop changes it while the threads are
    // already running.
    producers.emplace_back([&, p] {
      for (int i = 0; i < kPerProducer; ++i) {
        fiber->Enqueue([&, p, i] {
          // exchange returns the previous value, so true means another action was still between
          // this line and the store below.
          if (running.exchange(true)) ++overlaps;
          seen[p].push_back(i);
          running.store(false);
        });
      }
    });
  }
  // Joining proves only that everything has been queued. The count of 4 * 2000 = 8000 executed
  // actions is what allows the plain vectors to be read here.
  for (std::thread& producer : producers) producer.join();
  ASSERT_TRUE(executor->WaitForCount(kProducers * kPerProducer));

  EXPECT_EQ(overlaps.load(), 0);
  for (int p = 0; p < kProducers; ++p) {
    ASSERT_EQ(seen[p].size(), static_cast<std::size_t>(kPerProducer)) << "producer " << p;
    for (int i = 0; i < kPerProducer; ++i) ASSERT_EQ(seen[p][i], i) << "producer " << p;
  }
}

TEST_F(PoolFiberTest, DifferentFibersRunInParallel) {
  // The first fiber waits for the second; run one after the other, they would hang.
  auto first = MakeFiber("first");
  auto second = MakeFiber("second");
  Signal secondRan;
  Signal firstDone;
  first->Enqueue([&] {
    // firstDone is set only if the wait succeeded, so a wait that gives up shows as a failure
    // below.
    if (secondRan.Wait()) firstDone.Set();
  });
  second->Enqueue([&] { secondRan.Set(); });
  EXPECT_TRUE(firstDone.Wait());
}

TEST_F(PoolFiberTest, ActionEnqueuedByAnActionRunsAfterIt) {
  auto fiber = MakeFiber();
  std::vector<std::string> order;
  fiber->Enqueue([&] {
    // The inner action is queued while the outer one is still running. Running it inline would
    // record "inner" first.
    fiber->Enqueue([&] { order.push_back("inner"); });
    order.push_back("outer");
  });
  ASSERT_TRUE(executor->WaitForCount(2));
  EXPECT_EQ(order, (std::vector<std::string>{"outer", "inner"}));
}

// A fiber that finds more of its own work after a batch runs it on the same thread, but not
// while other work waits for a thread: a fiber that is fed without pause must not keep the
// last free thread from another fiber for ever.
TEST_F(PoolFiberTest, AFiberFedWithoutPauseGivesItsThreadToWorkWaitingBehindIt) {
  const unsigned threads = Threading::ThreadPool::Shared().ThreadCount();
  Signal gate;
  std::atomic<unsigned> held{0};
  std::vector<std::shared_ptr<PoolFiber>> holders;
  // Blocks all pool threads but one: with 8 threads, i goes from 0 to 6 and seven holders wait at
  // the gate. Each needs its own fiber, since one fiber would use only one thread.
  for (unsigned i = 0; i + 1 < threads; ++i) {
    holders.push_back(MakeFiber("holder"));
    holders.back()->Enqueue([&] {
      // Counted before blocking, so the loop below knows when each holder really occupies a
      // thread.
      ++held;
      gate.Wait();
    });
  }
  while (held.load() + 1 < threads) std::this_thread::yield();

  auto busy = MakeFiber("busy");
  auto other = MakeFiber("other");
  Signal otherRan;
  Signal busyStarted;
  std::atomic<int> rounds{0};
  const auto limit = std::chrono::steady_clock::now() + concurrency_test::kPatience;
  // The function captures itself by reference in order to queue itself again, so it must stay
  // alive until the busy fiber has drained.
  std::function<void()> again = [&] {
    ++rounds;
    busyStarted.Set();
    // The time limit makes a fiber that never yields end in a failed expectation instead of an
    // endless run.
    if (!otherRan.IsSet() && std::chrono::steady_clock::now() < limit) busy->Enqueue(again);
  };
  busy->Enqueue(again);
  // The busy fiber has to be on the last free thread before the other one is queued, or the other
  // could simply run first.
  ASSERT_TRUE(busyStarted.Wait());
  std::atomic<bool> ranInTime{false};
  other->Enqueue([&] {
    // If the busy fiber stops only because the limit passed, the other action still runs, but
    // late, and this comparison gives false.
    ranInTime = std::chrono::steady_clock::now() < limit;
    otherRan.Set();
  });
  ASSERT_TRUE(otherRan.Wait());
  EXPECT_TRUE(ranInTime.load()) << "the busy fiber kept the thread until it stopped by itself, after "
                                << rounds.load() << " batches";
  // Nothing of the busy fiber's may run once this test's locals are gone.
  Signal busyDrained;
  // otherRan is set by now, so a round still in the queue adds no further one, and this action
  // runs behind it.
  busy->Enqueue([&] { busyDrained.Set(); });
  EXPECT_TRUE(busyDrained.Wait());
  gate.Set();
}

// A failure of any kind is reported once and the fiber carries on with the rest of the
// batch and with later batches.
TEST_F(PoolFiberTest, FailingActionsDoNotStopTheFiber) {
  // One row per kind of failure. In each row exactly one of the two counters is 1: a failure goes
  // either to the executor's handler or to the hook, and running out of memory goes to the hook
  // even when there is a handler.
  struct Case {
    const char* name;
    bool withHandler;
    std::function<void()> fail;
    int handled;   // calls of the executor's exception handler
    int reported;  // calls of the process's action error hook
  };
  const std::vector<Case> cases = {
      {"handled error", true, [] { throw std::runtime_error("boom"); }, 1, 0},
      {"unhandled error", false, [] { throw std::runtime_error("boom"); }, 0, 1},
      {"non-standard error", false, [] { throw 42; }, 0, 1},
      {"out of memory passes the executor", true, [] { throw std::bad_alloc(); }, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<int> handled{0};
    std::atomic<int> reported{0};
    QeConcurrencyUtility::SetActionErrorHook([&](std::exception_ptr) { ++reported; });
    // The handler type is spelled out because a lambda and nullptr have no common type for the
    // conditional expression.
    auto counting = std::make_shared<CountingExecutor>(
        c.withHandler ? QeConcurrencyUtility::ExceptionHandler([&](std::exception_ptr) { ++handled; }) : nullptr);
    auto fiber = PoolFiber::Create(c.name, counting);

    Signal gate;
    std::vector<int> order;
    // Keeps the fiber busy until the next three actions are queued, so that they are picked up
    // together.
    fiber->Enqueue([&] { gate.Wait(); });
    // One batch: the failure sits between two actions that must both run.
    fiber->Enqueue([&] { order.push_back(1); });
    fiber->Enqueue(c.fail);
    fiber->Enqueue([&] { order.push_back(2); });
    gate.Set();
    // The four are the gate, 1, the failure and 2. An action that throws is counted too.
    ASSERT_TRUE(counting->WaitForCount(4));
    // A later batch still runs.
    fiber->Enqueue([&] { order.push_back(3); });
    ASSERT_TRUE(counting->WaitForCount(5));

    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(handled.load(), c.handled);
    EXPECT_EQ(reported.load(), c.reported);
    fiber->FinalizeFiber();
  }
}

TEST_F(PoolFiberTest, FailureEscapingACustomExecutorIsReportedAndTheFiberGoesOn) {
  // Runs the action before throwing, so the action takes effect and the failure still leaves the
  // executor itself.
  class ThrowingExecutor : public IExecutor {
   public:
    void Execute(const Action& action) override {
      action();
      throw std::logic_error("executor failed");
    }
  };
  // Shared: the last report comes after the last action, possibly after this test.
  auto reported = std::make_shared<std::atomic<int>>(0);
  QeConcurrencyUtility::SetActionErrorHook([reported](std::exception_ptr) { ++*reported; });
  auto fiber = PoolFiber::Create("custom", std::make_shared<ThrowingExecutor>());
  Signal second;
  fiber->Enqueue([] {});
  fiber->Enqueue([&] { second.Set(); });
  ASSERT_TRUE(second.Wait());
  // The report of the second action comes after it ran; wait for it through a third.
  Signal third;
  fiber->Enqueue([&] { third.Set(); });
  ASSERT_TRUE(third.Wait());
  // The third action starts after the reports of the first two, but its own report may or may not
  // be in yet, so the count is 2 or 3.
  EXPECT_GE(reported->load(), 2);
}

TEST_F(PoolFiberTest, FinalizeRunsWhatWasQueuedThenRefusesEverything) {
  auto fiber = MakeFiber();
  Signal gate;
  std::vector<int> ran;
  fiber->Enqueue([&] { gate.Wait(); });
  fiber->Enqueue([&] { ran.push_back(1); });

  // The gate still blocks the queue, so the marker that completes the finalizer cannot have run,
  // and isFinalized must be false below.
  const std::shared_ptr<IFiberFinalizer> finalizer = fiber->FinalizeFiber();
  ASSERT_NE(finalizer, nullptr);
  // Only the first call gets a finalizer; a fiber that is already winding down answers null.
  EXPECT_EQ(fiber->FinalizeFiber(), nullptr);
  EXPECT_FALSE(finalizer->isFinalized());

  // A refused action is dropped at once: nothing keeps its captures.
  auto token = std::make_shared<int>(0);
  fiber->Enqueue([&ran, token] { ran.push_back(2); });
  EXPECT_EQ(token.use_count(), 1);
  // A delay of 0 goes through the fiber's queue without a timer, and is refused there in the same
  // way.
  fiber->Schedule([&ran] { ran.push_back(3); }, 0);

  gate.Set();
  ASSERT_TRUE(executor->WaitForCount(3));  // gate, 1, marker
  EXPECT_TRUE(finalizer->isFinalized());
  EXPECT_EQ(ran, (std::vector<int>{1}));
  // The wait above needs three actions; this exact count shows that neither refused action reached
  // the executor.
  EXPECT_EQ(executor->executed(), 3u);
}

TEST_F(PoolFiberTest, RegistryHoldsFibersUntilTheyWindDown) {
  auto first = MakeFiber("first");
  auto second = MakeFiber("second");
  std::vector<std::shared_ptr<PoolFiber>> all = PoolFiber::GetAllFibers();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0]->name(), "first");
  EXPECT_EQ(all[1]->name(), "second");

  // The fiber leaves the registry during this call, although the test still owns a pointer to it.
  first->FinalizeFiber();
  all = PoolFiber::GetAllFibers();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0], second);
}

TEST_F(PoolFiberTest, FinalizeAllFibersWindsDownEveryRegisteredFiber) {
  std::vector<std::shared_ptr<PoolFiber>> fibers;
  for (int i = 0; i < 5; ++i) fibers.push_back(MakeFiber("fiber " + std::to_string(i)));
  // A sixth fiber that has already left the registry, so FinalizeAllFibers returns 5 finalizers
  // and not 6.
  auto alreadyWindingDown = MakeFiber("already");
  ASSERT_NE(alreadyWindingDown->FinalizeFiber(), nullptr);

  const auto finalizers = PoolFiber::FinalizeAllFibers();
  EXPECT_EQ(finalizers.size(), 5u);
  EXPECT_TRUE(PoolFiber::GetAllFibers().empty());
  for (const auto& fiber : fibers) EXPECT_EQ(fiber->FinalizeFiber(), nullptr);
  // The markers run on pool threads after FinalizeAllFibers has returned, so completion has to be
  // waited for.
  ASSERT_TRUE(executor->WaitUntil([&] {
    for (const auto& finalizer : finalizers) {
      if (!finalizer->isFinalized()) return false;
    }
    return true;
  }));
}

TEST_F(PoolFiberTest, QueuedWorkFinishesAfterTheLastOwnerLetsGo) {
  auto fiber = MakeFiber();
  std::weak_ptr<PoolFiber> watch = fiber;
  Signal gate;
  Signal done;
  fiber->Enqueue([&] { gate.Wait(); });
  fiber->Enqueue([&] { done.Set(); });
  // Finalizing removes the registry's reference and the reset below removes the test's, which
  // leaves only the queued work as owner.
  fiber->FinalizeFiber();
  fiber.reset();
  EXPECT_FALSE(watch.expired());  // the pending flush holds it
  gate.Set();
  EXPECT_TRUE(done.Wait());
}

class DisposalCountingFiber : public PoolFiber {
 public:
  static std::shared_ptr<DisposalCountingFiber> Create() {
    // The constructor is protected, so make_shared could not call it; a plain new inside a member
    // can.
    return Register(std::shared_ptr<DisposalCountingFiber>(new DisposalCountingFiber()));
  }
  std::vector<bool> disposals;

 protected:
  DisposalCountingFiber() : PoolFiber("disposal", nullptr) {}
  void OnDisposed(bool disposing) override { disposals.push_back(disposing); }
};

TEST_F(PoolFiberTest, DisposeTwiceWindsDownAndCallsOnDisposedOnce) {
  auto fiber = DisposalCountingFiber::Create();
  ASSERT_EQ(PoolFiber::GetAllFibers().size(), 1u);
  fiber->Dispose();
  fiber->Dispose();
  // A single true entry: the first Dispose passed disposing = true and the second did not call
  // OnDisposed again.
  EXPECT_EQ(fiber->disposals, std::vector<bool>{true});
  EXPECT_TRUE(PoolFiber::GetAllFibers().empty());
  EXPECT_EQ(fiber->FinalizeFiber(), nullptr);
}

TEST(DefaultExecutorTest, HandsFailuresToTheHandlerAndPassesOutOfMemoryOn) {
  std::vector<std::string> handled;
  DefaultExecutor executor([&](std::exception_ptr error) {
    try {
      // An exception_ptr cannot be inspected directly; rethrowing it is how the message is
      // reached.
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      handled.push_back(e.what());
    }
  });
  bool ran = false;
  executor.Execute([&] { ran = true; });
  EXPECT_TRUE(ran);
  executor.Execute([] { throw std::invalid_argument("bad"); });
  EXPECT_EQ(handled, std::vector<std::string>{"bad"});
  // The handler is bypassed here, which is why its list still has one entry afterwards.
  EXPECT_THROW(executor.Execute([] { throw std::bad_alloc(); }), std::bad_alloc);
  EXPECT_EQ(handled.size(), 1u);
}

TEST_F(PoolFiberTest, WorkInFlightReachesZeroOnlyOnceWorkQueuedOnAnotherFiberHasRunToo) {
  using namespace std::chrono_literals;
  auto first = MakeFiber("first");
  auto second = MakeFiber("second");
  std::atomic<bool> done{false};
  Signal release;
  first->Enqueue([&, second] {
    ASSERT_TRUE(release.Wait());
    // Queued while the first action is still running, so the number of actions in flight has no
    // moment at zero between the two.
    second->Enqueue([&] {
      // Widens the window in which a count that dropped to zero too early would be noticed with
      // done still false.
      std::this_thread::sleep_for(20ms);
      done = true;
    });
  });
  EXPECT_FALSE(Threading::WorkInFlight::WaitUntilNone(20ms)) << "a blocked action is in flight";
  release.Set();
  ASSERT_TRUE(Threading::WorkInFlight::WaitUntilNone(10s));
  EXPECT_TRUE(done.load());
  EXPECT_EQ(Threading::WorkInFlight::Count(), 0);
}

TEST(ActionErrorHookTest, DefaultWritesTheErrorToStderr) {
  QeConcurrencyUtility::SetActionErrorHook(nullptr);
  testing::internal::CaptureStderr();
  // With no handler the error goes to the hook, and Execute runs on this thread, so the text is
  // written before the capture ends.
  DefaultExecutor().Execute([] { throw std::runtime_error("lost connection"); });
  const std::string written = testing::internal::GetCapturedStderr();
  EXPECT_NE(written.find("lost connection"), std::string::npos) << written;
}

}  // namespace

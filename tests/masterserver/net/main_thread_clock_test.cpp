/*
 * Runs simulated worlds frame by frame and checks the two scene objects that hook into the frame:
 * VTimer, which counts seconds of game time, runs waits and carries actions from other threads to
 * the main thread, and WqUpdateRunner, which polls registered updatables. A Driver makes its world
 * current and must exist first, because Instance() finds or creates the object in the current
 * world. Nothing advances until Step or Steps is called, so tests queue work, step, then look at
 * the result.
 */
#include <array>
#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <stdexcept>
#include <string>
#include <thread>

#include <poll.h>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/main_thread.h"
#include "engine/testing/driver.h"
#include "foundation/pool_fiber.h"
#include "log_capture.h"
#include "masterserver/net/v_timer.h"
#include "masterserver/net/wq_update_runner.h"

namespace Vessik::Networking {
namespace {

using ::testing::ElementsAre;
using testing::FrameworkLogCapture;

// GoogleTest builds a new fixture for each test, so each starts in a fresh world with no clock and
// a tick count of 0.
class VTimerTest : public ::testing::Test {
 protected:
  engine::testing::Driver d;
};

TEST_F(VTimerTest, IsMadeOnFirstUseAsAPersistentSceneObject) {
  // Has to come before the first Instance() call, which creates the object.
  EXPECT_EQ(engine::GameObject::Find("VTimer"), nullptr);
  VTimer& clock = VTimer::Instance();
  EXPECT_EQ(&VTimer::Instance(), &clock);
  EXPECT_EQ(clock.gameObject()->name(), "VTimer");
  EXPECT_TRUE(clock.gameObject()->scene() == d.world().persistentScene());
}

TEST_F(VTimerTest, TicksOncePerSecondOfGameTimeStartingAtOne) {
  std::vector<std::int64_t> ticks;
  VTimer::Instance().OnTick().Subscribe([&](std::int64_t t) { ticks.push_back(t); });
  EXPECT_EQ(VTimer::CurrentTick(), 0);
  // 49 steps of 0.02 s make 0.98 s, just short of the first tick. Two more reach 1.02 s and give
  // tick 1; the next 100 reach 3.02 s and add ticks 2 and 3.
  d.Steps(49, 0.02);
  EXPECT_TRUE(ticks.empty());
  d.Steps(2, 0.02);
  EXPECT_THAT(ticks, ElementsAre(1));
  d.Steps(100, 0.02);
  EXPECT_THAT(ticks, ElementsAre(1, 2, 3));
  EXPECT_EQ(VTimer::CurrentTick(), 3);
  // Stopped game time stops the ticks.
  d.SetTimeScale(0);
  d.Steps(100, 0.02);
  EXPECT_EQ(VTimer::CurrentTick(), 3);
}

TEST_F(VTimerTest, ThrowingTickListenerIsLoggedAndTheClockGoesOn) {
  FrameworkLogCapture log;
  VTimer::Instance().OnTick().Subscribe([](std::int64_t t) {
    if (t == 1) throw std::runtime_error("listener failed");
  });
  // 100 steps make 2 s. Tick 1 throws inside the listener, and reaching tick 2 shows that the
  // exception did not stop the count. Its text arrives as a message in the framework log.
  d.Steps(100, 0.02);
  EXPECT_EQ(VTimer::CurrentTick(), 2);
  EXPECT_THAT(log.Messages(), ElementsAre("listener failed"));
}

TEST_F(VTimerTest, EachWorldHasItsOwnClock) {
  VTimer& first = VTimer::Instance();
  d.Steps(100, 0.02);
  engine::testing::Driver other;  // current while it lives
  EXPECT_NE(&VTimer::Instance(), &first);
  EXPECT_EQ(VTimer::CurrentTick(), 0);
  // The static CurrentTick() now answers for the new world, so the first clock's count has to be
  // read through the reference kept from before.
  EXPECT_EQ(first.Ticks()->CurrentTick(), 2);
}

TEST_F(VTimerTest, ActionFromAWorkerRunsOnTheMainThreadDuringTheNextFrame) {
  VTimer::Instance();
  std::atomic<bool> ran{false};
  std::thread::id ranOn;
  // Bind is called here on the main thread, while the fixture's world is current, and ties the
  // worker's function to that world.
  std::thread worker(engine::MainThread::Bind([&] {
    VTimer::ExecuteOnMainThread([&] {
      ranOn = std::this_thread::get_id();
      ran = true;
    });
  }));
  worker.join();
  EXPECT_FALSE(ran) << "not on the worker, not before a frame";
  // A timeout of 0 makes poll look without waiting; the result 1 means the descriptor was already
  // readable when the worker had finished.
  pollfd wake{d.world().wakeDescriptor(), POLLIN, 0};
  EXPECT_EQ(poll(&wake, 1, 0), 1) << "an idle loop is woken to run it";
  d.Step();
  EXPECT_TRUE(ran);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(VTimerTest, ActionFromAWorkerBeforeAnyClockExistsStillRuns) {
  std::atomic<bool> ran{false};
  // Unlike the test above, no Instance() call comes first, so the action has to be kept until a
  // frame can run it.
  std::thread worker(engine::MainThread::Bind([&] { VTimer::ExecuteOnMainThread([&] { ran = true; }); }));
  worker.join();
  d.Step();
  EXPECT_TRUE(ran);
}

// A server world and a client world in one process, each with its clock and a fiber's work:
// what a worker was handed in one world comes back to that world, whichever world is current
// when the worker queues it.
TEST(VTimerWorldsTest, WorkHandedOffInAWorldComesBackToThatWorld) {
  engine::testing::MultiDriver worlds(2);
  // The defaults are the failing answers, so an action that never ran cannot pass the checks at
  // the end.
  struct Seen {
    engine::World* world = nullptr;
    bool ownClock = false;
    bool otherPlayer = true;
  };
  std::array<Seen, 2> seen;
  std::array<VTimer*, 2> clocks{};
  std::latch bothHandedOff(1);
  auto fiber = QeConcurrencyUtility::PoolFiber::Create("VTimerWorldsTest");
  for (int i = 0; i < 2; ++i) {
    worlds.MakeCurrent(i);
    clocks[i] = &VTimer::Instance();
    engine::GameObject::Create("Player" + std::to_string(i));
    // `i` is captured by value because the job runs after the loop has moved on; the arrays and
    // the latch are shared by reference and outlive the jobs.
    fiber->Enqueue([&, i] {
      // Holds back the second job only, so that it cannot queue its action while world 1 is still
      // current.
      if (i == 1) bothHandedOff.wait();
      VTimer::ExecuteOnMainThread([&, i] {
        seen[i] = {engine::World::CurrentOrNull(), &VTimer::Instance() == clocks[i],
                   engine::GameObject::Find("Player" + std::to_string(1 - i)) != nullptr};
      });
    });
  }
  worlds.MakeCurrent(0);  // the fiber queues world 1's answer while world 0 is current
  bothHandedOff.count_down();
  // This job is queued last, and the fiber works through its queue in order, so once the promise
  // is set both actions have been handed to their worlds. Without the wait, the step below could
  // run before they arrive.
  std::promise<void> drained;
  fiber->Enqueue([&] { drained.set_value(); });
  ASSERT_EQ(drained.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  worlds.Step();
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].world, &worlds.world(i));
    EXPECT_TRUE(seen[i].ownClock);
    // Each world holds just its own player, so finding the other one would mean that the lookup
    // went to the wrong world.
    EXPECT_FALSE(seen[i].otherPlayer);
  }
  fiber->Dispose();
}

TEST_F(VTimerTest, ActionQueuedByAnActionRunsOneFrameLater) {
  std::vector<std::string> order;
  VTimer::Instance().OnMainThread([&] {
    order.push_back("first");
    VTimer::ExecuteOnMainThread([&] { order.push_back("second"); });
  });
  // The second action is queued while the first is running and is left for the next frame, so an
  // action that keeps queuing itself cannot hold a frame open forever.
  d.Step();
  EXPECT_THAT(order, ElementsAre("first"));
  d.Step();
  EXPECT_THAT(order, ElementsAre("first", "second"));
}

TEST_F(VTimerTest, ThrowingActionIsLoggedAndTheBatchGoesOn) {
  std::vector<int> ran;
  VTimer::ExecuteOnMainThread([&] {
    ran.push_back(1);
    throw std::runtime_error("action failed");
  });
  VTimer::ExecuteOnMainThread([&] { ran.push_back(2); });
  d.Step();
  EXPECT_THAT(ran, ElementsAre(1, 2));
  // The failure is looked for in the engine log here, while the throwing tick listener above is
  // looked for in the framework log.
  EXPECT_EQ(d.capture().Count(engine::LogSeverity::Error, "action failed"), 1u);
}

// The engine log takes lines from any thread, so a worker's line is there at once, even
// from a thread that works for no world.
TEST_F(VTimerTest, ThreadSafeLogWritesAtOnceAtItsSeverity) {
  // A plain thread without Bind, so it belongs to no world. No step follows the join either, which
  // shows that the lines do not wait for a frame.
  std::thread worker([] {
    VTimer::ThreadSafeLog("info line");
    VTimer::ThreadSafeLogWarning(std::runtime_error("warning line"));
    VTimer::ThreadSafeLogError("error line");
  });
  worker.join();
  EXPECT_TRUE(d.capture().Contains(engine::LogSeverity::Info, "info line"));
  EXPECT_TRUE(d.capture().Contains(engine::LogSeverity::Warning, "warning line"));
  EXPECT_TRUE(d.capture().Contains(engine::LogSeverity::Error, "error line"));
}

TEST_F(VTimerTest, AfterSecondsCallsBackOnceWhenTheGameTimeHasPassed) {
  int calls = 0;
  VTimer::AfterSeconds(0.5f, [&] { ++calls; });
  // 24 steps make 0.48 s, still too early for 0.5 s; three more make 0.54 s and fire the call. The
  // 50 after that would expose a timer that repeats.
  d.Steps(24, 0.02);
  EXPECT_EQ(calls, 0);
  d.Steps(3, 0.02);
  EXPECT_EQ(calls, 1);
  d.Steps(50, 0.02);
  EXPECT_EQ(calls, 1);
}

TEST_F(VTimerTest, ConditionalWaits) {
  // `calls` is raised by one at each answer, so a second answer to the same wait would show as 2.
  struct Result {
    int calls = 0;
    bool success = false;
  };
  // Already met: answered at once, on the first step.
  Result untilTrue;
  VTimer::WaitUntil([] { return true; }, [&](bool ok) { untilTrue = {untilTrue.calls + 1, ok}; }, 1.0f);
  EXPECT_EQ(untilTrue.calls, 1);
  EXPECT_TRUE(untilTrue.success);

  // Never released: answered false once the time runs out, and only once.
  Result whileForever;
  VTimer::WaitWhile([] { return true; }, [&](bool ok) { whileForever = {whileForever.calls + 1, ok}; }, 0.1f);
  // Met after a few frames, within the time.
  bool flag = false;
  Result untilFlag;
  VTimer::WaitUntil([&] { return flag; }, [&](bool ok) { untilFlag = {untilFlag.calls + 1, ok}; }, 1.0f);
  // No time at all: false without looking at the condition.
  bool asked = false;
  Result noTime;
  // The condition sets `asked` when it is evaluated, which is how the test can tell that it was
  // never consulted.
  VTimer::WaitWhile([&] { return asked = true; }, [&](bool ok) { noTime = {noTime.calls + 1, ok}; }, 0.0f);
  EXPECT_EQ(noTime.calls, 1);
  EXPECT_FALSE(noTime.success);
  EXPECT_FALSE(asked);

  // Three steps make 0.06 s with the flag still down. Once it is raised, the next step answers
  // true at 0.08 s, well inside the 1 s limit.
  d.Steps(3, 0.02);
  EXPECT_EQ(untilFlag.calls, 0);
  flag = true;
  d.Step(0.02);
  EXPECT_EQ(untilFlag.calls, 1);
  EXPECT_TRUE(untilFlag.success);
  // Brings the total to 14 steps or 0.28 s, past the 0.1 s limit of the wait that is never
  // released and long enough to show a repeated answer.
  d.Steps(10, 0.02);
  EXPECT_EQ(whileForever.calls, 1);
  EXPECT_FALSE(whileForever.success);
}

TEST_F(VTimerTest, ApplicationQuitIsRaisedWhenTheApplicationQuits) {
  int clockQuits = 0;
  int runnerQuits = 0;
  // Subscribing through Instance() also creates both objects, so they exist before the quit is
  // requested.
  VTimer::Instance().ApplicationQuit().Subscribe([&] { ++clockQuits; });
  WqUpdateRunner::Instance().ApplicationQuit().Subscribe([&] { ++runnerQuits; });
  engine::Application::Quit();
  d.Step();
  EXPECT_EQ(clockQuits, 1);
  EXPECT_EQ(runnerQuits, 1);
}

// An updatable that counts its polls. The count goes up before the hook runs, so `updates == 2`
// inside a hook means the second poll is under way.
struct Counter : IUpdatable {
  std::function<void()> onUpdate;
  int updates = 0;
  void Update() override {
    ++updates;
    if (onUpdate) onUpdate();
  }
};

class UpdateRunnerTest : public ::testing::Test {
 protected:
  engine::testing::Driver d;
};

TEST_F(UpdateRunnerTest, IsMadeOnFirstUseAsAPersistentSceneObject) {
  WqUpdateRunner& runner = WqUpdateRunner::Instance();
  EXPECT_EQ(&WqUpdateRunner::Instance(), &runner);
  EXPECT_EQ(runner.gameObject()->name(), "Update Runner");
  EXPECT_TRUE(runner.gameObject()->scene() == d.world().persistentScene());
}

TEST_F(UpdateRunnerTest, PollsEachRegisteredUpdatableOncePerFrame) {
  Counter first, second;
  WqUpdateRunner::Instance().Add(&first);
  WqUpdateRunner::Instance().Add(&second);
  WqUpdateRunner::Instance().Add(&first);  // already waiting: added once
  // `first` was added twice but is polled once a frame, giving 3 updates and not 6.
  d.Steps(3);
  EXPECT_EQ(first.updates, 3);
  EXPECT_EQ(second.updates, 3);
}

TEST_F(UpdateRunnerTest, RemovedUpdatableIsNotPolledAfterThatFrame) {
  Counter early, removesItself;
  WqUpdateRunner& runner = WqUpdateRunner::Instance();
  runner.Add(&early);
  runner.Add(&removesItself);
  // The updatable takes itself out while the runner is in the middle of calling it. Its second
  // update is its last, and `early` still gets all five.
  removesItself.onUpdate = [&] {
    if (removesItself.updates == 2) runner.Remove(&removesItself);
  };
  d.Steps(5);
  EXPECT_EQ(removesItself.updates, 2);
  EXPECT_EQ(early.updates, 5);

  // Removed between frames: never polled again, so its owner may destroy it at once.
  runner.Remove(&early);
  d.Step();
  EXPECT_EQ(early.updates, 5);
}

TEST_F(UpdateRunnerTest, AnUpdatableRemovedDuringAPassIsNotCalledLaterInThatPass) {
  Counter remover;
  auto doomed = std::make_unique<Counter>();
  WqUpdateRunner& runner = WqUpdateRunner::Instance();
  // Order matters: the remover is added first, so in the second pass it acts before the runner
  // gets to `doomed`.
  runner.Add(&remover);
  runner.Add(doomed.get());
  remover.onUpdate = [&] {
    if (remover.updates == 2) {
      runner.Remove(doomed.get());
      // The object is really freed here, so a runner still working from a list made at the start
      // of the pass would call into dead memory.
      doomed.reset();  // a socket torn down by an earlier one in the same pass
    }
  };
  d.Steps(3);
  EXPECT_EQ(remover.updates, 3);
  EXPECT_EQ(doomed, nullptr);
}

TEST_F(UpdateRunnerTest, UpdatableAddedDuringAPassStartsWithTheNextPass) {
  Counter adder, added;
  WqUpdateRunner& runner = WqUpdateRunner::Instance();
  adder.onUpdate = [&] {
    if (adder.updates == 1) runner.Add(&added);
  };
  runner.Add(&adder);
  d.Step();
  // The first pass was already running when `added` was registered, so its first poll comes one
  // frame later.
  EXPECT_EQ(added.updates, 0);
  d.Step();
  EXPECT_EQ(added.updates, 1);
}

}  // namespace
}  // namespace Vessik::Networking

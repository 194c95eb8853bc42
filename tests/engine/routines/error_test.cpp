// Exceptions that escape routines end them and reach the error handler once, never the frame
// loop; children pass theirs to the awaiting parent first.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/routines/fake_frames.h"
#include "engine/routines/routine.h"

namespace engine::routines_test {
namespace {

using ::testing::ElementsAre;


// Drives small coroutines that throw at chosen points through a RoutineScheduler and checks where
// the exception surfaces: at the awaiting parent's co_await or at the error handler. The routines
// share a Log for stamped marks and a FrameCounter that an InFrame local raises and lowers, so
// zero after the run shows that no counted body is still alive. Message turns the handler's
// exception_ptr into text by rethrowing it, and gives "?" for anything not derived from
// std::exception. Stamps come from FakeFrames, where frame 0 is the time before the first Frame()
// call.
std::string Message(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return ex.what();
  } catch (...) {
    return "?";
  }
}

Routine ThrowsAtOnce(Log*, FrameCounter* live) {
  InFrame alive(live);
  throw std::runtime_error("at once");
  // Unreachable, but it makes this function a coroutine; without it the throw would happen in the
  // plain call, before Start had a Routine to run.
  co_return;
}

Routine ThrowsLater(Log*, FrameCounter* live) {
  InFrame alive(live);
  co_await NextFrame();
  throw std::runtime_error("later");
}

Routine CatchesChild(Log* log, FrameCounter* live) {
  InFrame alive(live);
  try {
    // The child suspends once and throws in frame 1, so the exception comes out here on a later
    // resume, not during the parent's first step.
    co_await ThrowsLater(log, live);
  } catch (const std::runtime_error& e) {
    log->Mark(std::string("caught ") + e.what());
  }
  co_await NextFrame();
  log->Mark("parent-end");
}

Routine CatchesInstantChild(Log* log, FrameCounter* live) {
  InFrame alive(live);
  try {
    co_await ThrowsAtOnce(log, live);
  } catch (const std::runtime_error& e) {
    log->Mark(std::string("caught ") + e.what());
  }
}

Routine LetsChildThrow(Log* log, FrameCounter* live) {
  InFrame alive(live);
  co_await ThrowsLater(log, live);
  // Reached only if the child's exception were lost; the extra mark would then fail the comparison
  // of lines.
  log->Mark("never");
}

Routine LetsGrandchildThrow(Log* log, FrameCounter* live) {
  InFrame alive(live);
  co_await LetsChildThrow(log, live);
  log->Mark("never");
}

Routine PredicateThrows(Log*, FrameCounter* live) {
  InFrame alive(live);
  co_await WaitUntil([]() -> bool { throw std::runtime_error("predicate"); });
}

Routine CatchesPredicate(Log* log, FrameCounter* live) {
  InFrame alive(live);
  try {
    // The predicate first runs in frame 1's pass, yet its exception comes out of this co_await,
    // inside the try block.
    co_await WaitWhile([]() -> bool { throw std::runtime_error("predicate"); });
  } catch (const std::runtime_error& e) {
    log->Mark(std::string("caught ") + e.what());
  }
}

struct Broken {
  bool keepWaiting() { throw std::runtime_error("keepWaiting"); }
};

Routine PollThrows(Log*, FrameCounter* live) {
  InFrame alive(live);
  co_await Broken{};
}

TEST(RoutineError, EscapingExceptionEndsTheRoutineAndIsReportedOnce) {
  struct Case {
    const char* name;
    Routine (*make)(Log*, FrameCounter*);
    // Expected handler calls as message@stamp; empty where a routine catches the exception itself.
    std::vector<std::string> reports;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"thrown in the first step", &ThrowsAtOnce, {"at once@f0.idle"}, {}},
      {"thrown after a wait", &ThrowsLater, {"later@f1.afterUpdate"}, {}},
      {"child's, caught by the parent", &CatchesChild, {}, {"caught later@f1.afterUpdate", "parent-end@f2.afterUpdate"}},
      {"instant child's, caught", &CatchesInstantChild, {}, {"caught at once@f0.idle"}},
      {"child's, not caught", &LetsChildThrow, {"later@f1.afterUpdate"}, {}},
      {"grandchild's, not caught", &LetsGrandchildThrow, {"later@f1.afterUpdate"}, {}},
      {"from a predicate", &PredicateThrows, {"predicate@f1.afterUpdate"}, {}},
      {"from a predicate, caught at the co_await", &CatchesPredicate, {}, {"caught predicate@f1.afterUpdate"}},
      {"from keepWaiting", &PollThrows, {"keepWaiting@f1.afterUpdate"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RoutineScheduler s;
    FakeFrames frames(s);
    Log log(frames);
    FrameCounter live;
    std::vector<std::string> reports;
    // The stamp is taken while the handler runs, so it also checks the frame and phase in which
    // the report is made.
    s.SetErrorHandler([&](std::exception_ptr e) { reports.push_back(Message(e) + "@" + frames.Stamp()); });
    frames.Start(&kOwner, c.make(&log, &live));
    frames.Start(&kOwner, AwaitOnce(&log, Await::Seconds1));  // the frame loop goes on
    frames.Frames(4);
    EXPECT_EQ(reports, c.reports);
    // Drops the second routine's two marks: it waits one second from 0 and goes on in frame 4 (4 *
    // 0.25 = 1.0). Erasing an absent mark is no error, so the Count() check below is what shows
    // that it finished.
    std::erase(log.lines, "wait@f0.idle");
    std::erase(log.lines, "go@f4.afterUpdate");
    EXPECT_EQ(log.lines, c.lines);
    EXPECT_EQ(live.live, 0);
    EXPECT_EQ(s.Count(), 0u);
  }
}

Routine WaitsOnHandle(Log* log, RoutineHandle target) {
  // Awaiting a handle only waits for the routine to end; unlike awaiting a Routine, it does not
  // rethrow the failure here.
  co_await target;
  log->Mark("waiter-end");
}

TEST(RoutineError, HandleWaiterGoesOnWhenTheAwaitedRoutineFails) {
  RoutineScheduler s;
  FakeFrames frames(s);
  Log log(frames);
  int reports = 0;
  s.SetErrorHandler([&](std::exception_ptr) { ++reports; });
  RoutineHandle target = frames.Start(&kOwner, ThrowsLater(&log, nullptr));
  frames.Start(&kOwner, WaitsOnHandle(&log, target));
  frames.Frame();
  EXPECT_EQ(reports, 1);
  EXPECT_THAT(log.lines, ElementsAre("waiter-end@f1.afterUpdate"));
}

TEST(RoutineError, NoHandlerOrAFailingHandlerKeepsTheFrameLoopSafe) {
  for (bool failingHandler : {false, true}) {
    SCOPED_TRACE(failingHandler);
    RoutineScheduler s;
    FakeFrames frames(s);
    FrameCounter live;
    // The rethrow makes the handler itself fail with the exception it was given.
    if (failingHandler) s.SetErrorHandler([](std::exception_ptr e) { std::rethrow_exception(e); });
    // The first step runs inside Start, so this is where an uncontained exception would come out;
    // for ThrowsLater it would be Frame().
    EXPECT_NO_THROW(frames.Start(&kOwner, ThrowsAtOnce(nullptr, &live)));
    frames.Start(&kOwner, ThrowsLater(nullptr, &live));
    EXPECT_NO_THROW(frames.Frame());
    EXPECT_EQ(live.live, 0);
  }
}

Routine StopsSelfThenThrows(RoutineScheduler* s, const RoutineHandle* self, FrameCounter* live) {
  InFrame alive(live);
  co_await NextFrame();
  // Stopping the running routine does not cut it off here: the throw below still executes, before
  // any suspension could end the routine.
  s->Stop(*self);
  throw std::runtime_error("after stop");
}

TEST(RoutineError, ExceptionAfterStoppingItselfIsStillReported) {
  RoutineScheduler s;
  FakeFrames frames(s);
  FrameCounter live;
  std::vector<std::string> reports;
  s.SetErrorHandler([&](std::exception_ptr e) { reports.push_back(Message(e)); });
  RoutineHandle self;
  self = frames.Start(&kOwner, StopsSelfThenThrows(&s, &self, &live));
  frames.Frame();
  EXPECT_THAT(reports, ElementsAre("after stop"));
  EXPECT_EQ(live.live, 0);
}

}  // namespace
}  // namespace engine::routines_test

// Routines that await other routines: children started by co_await, and running routines
// awaited through their handles, including how stops travel along such chains.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/routines/fake_frames.h"
#include "engine/routines/routine.h"

namespace engine::routines_test {
namespace {

using ::testing::ElementsAre;

const char kOther = 'x';

Routine Leaf(Log* log, Await what, FrameCounter* live) {
  InFrame alive(live);
  log->Mark("leaf");
  switch (what) {
    case Await::EndOfFrame: co_await WaitForEndOfFrame(); break;
    case Await::FixedUpdate: co_await WaitForFixedUpdate(); break;
    default: co_await NextFrame(); break;
  }
  log->Mark("leaf-end");
}

Routine Middle(Log* log, Await what, FrameCounter* live) {
  InFrame alive(live);
  co_await Leaf(log, what, live);
  log->Mark("middle-end");
}

Routine Parent(Log* log, Await what, int depth, FrameCounter* live) {
  InFrame alive(live);
  if (depth == 1) {
    co_await Leaf(log, what, live);
  } else {
    co_await Middle(log, what, live);
  }
  log->Mark("parent-end");
}

// Each parent goes on in the very pass in which its child ends, before the pass moves on to
// the next waiting routine ("other", which began waiting after the chain).
TEST(RoutineChild, ParentGoesOnInThePassWhereTheChildEnds) {
  struct Case {
    const char* name;
    Await what;
    int depth;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"child, next frame", Await::NextFrame, 1,
       {"leaf@f0.idle", "leaf-end@f1.afterUpdate", "parent-end@f1.afterUpdate", "go@f1.afterUpdate"}},
      {"grandchild, next frame", Await::NextFrame, 2,
       {"leaf@f0.idle", "leaf-end@f1.afterUpdate", "middle-end@f1.afterUpdate", "parent-end@f1.afterUpdate",
        "go@f1.afterUpdate"}},
      {"child, end of frame", Await::EndOfFrame, 1,
       {"leaf@f0.idle", "leaf-end@f1.endOfFrame", "parent-end@f1.endOfFrame", "go@f1.endOfFrame"}},
      {"grandchild, fixed step", Await::FixedUpdate, 2,
       {"leaf@f0.idle", "leaf-end@f1.fixed1", "middle-end@f1.fixed1", "parent-end@f1.fixed1", "go@f1.fixed1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RoutineScheduler s;
    FakeFrames frames(s);
    Log log(frames);
    FrameCounter live;
    RoutineHandle h = frames.Start(&kOwner, Parent(&log, c.what, c.depth, &live));
    frames.Start(&kOwner, AwaitOnce(&log, c.what));
    std::erase(log.lines, "wait@f0.idle");
    EXPECT_EQ(s.Count(), static_cast<std::size_t>(c.depth) + 2);  // children count as routines
    frames.Frames(2);
    EXPECT_EQ(log.lines, c.lines);
    EXPECT_FALSE(h);
    EXPECT_EQ(live.live, 0);
    EXPECT_EQ(s.Count(), 0u);
  }
}

TEST(RoutineChild, ChildRunsUnderTheParentsOwner) {
  RoutineScheduler s;
  FakeFrames frames(s);
  Log log(frames);
  FrameCounter live;
  frames.Start(&kOwner, Parent(&log, Await::NextFrame, 2, &live));
  s.StopAll(&kOther);
  EXPECT_EQ(live.live, 3);
  s.StopAll(&kOwner);
  EXPECT_EQ(live.live, 0);
  EXPECT_EQ(s.Count(), 0u);
}

Routine WaitsOnHandle(Log* log, RoutineHandle target, FrameCounter* live) {
  InFrame alive(live);
  log->Mark("waiter");
  co_await target;
  log->Mark("waiter-end");
}

Routine WaitsOnChildThatWaitsOnHandle(Log* log, RoutineHandle target, FrameCounter* live) {
  InFrame alive(live);
  co_await WaitsOnHandle(log, target, live);
  log->Mark("outer-end");
}

// Whichever link of a chain is stopped, every link ends, at once, and none goes on.
TEST(RoutineChild, StoppingAnyLinkStopsTheWholeChain) {
  enum class Stop { Parent, AwaitedThroughHandle, OwnerOfTheAwaited };
  for (Stop which : {Stop::Parent, Stop::AwaitedThroughHandle, Stop::OwnerOfTheAwaited}) {
    SCOPED_TRACE(static_cast<int>(which));
    RoutineScheduler s;
    FakeFrames frames(s);
    Log log(frames);
    FrameCounter live;
    // outer -> child waiter -> (handle) target -> its child leaf
    RoutineHandle target = frames.Start(&kOther, Parent(&log, Await::NextFrame, 1, &live));
    RoutineHandle outer = frames.Start(&kOwner, WaitsOnChildThatWaitsOnHandle(&log, target, &live));
    ASSERT_EQ(live.live, 4);
    switch (which) {
      case Stop::Parent:
        s.Stop(outer);  // the routine awaited through the handle is not part of outer's chain
        EXPECT_EQ(live.live, 2);
        EXPECT_TRUE(target);
        s.Stop(target);
        break;
      case Stop::AwaitedThroughHandle: s.Stop(target); break;
      case Stop::OwnerOfTheAwaited: s.StopAll(&kOther); break;
    }
    EXPECT_EQ(live.live, 0);
    EXPECT_FALSE(outer);
    EXPECT_EQ(s.Count(), 0u);
    log.lines.clear();
    frames.Frames(2);
    EXPECT_THAT(log.lines, ElementsAre());
  }
}

Routine ChildStopsOwnerWhileStarting(Log* log, RoutineScheduler* s, FrameCounter* live) {
  InFrame alive(live);
  s->StopAll(&kOwner);  // the parent is still inside its co_await, starting this child
  log->Mark("child after stop");
  co_await NextFrame();
  log->Mark("never");
}

Routine ParentOfSelfStopper(Log* log, RoutineScheduler* s, FrameCounter* live) {
  InFrame alive(live);
  co_await ChildStopsOwnerWhileStarting(log, s, live);
  log->Mark("never");
}

TEST(RoutineChild, ChainStoppedWhileTheChildStartsUnwindsSafely) {
  RoutineScheduler s;
  FakeFrames frames(s);
  Log log(frames);
  FrameCounter live;
  EXPECT_FALSE(frames.Start(&kOwner, ParentOfSelfStopper(&log, &s, &live)));
  EXPECT_EQ(live.live, 0);
  frames.Frames(2);
  EXPECT_THAT(log.lines, ElementsAre("child after stop@f0.idle"));
}

Routine Named(Log* log) {
  co_await NextFrame();
  log->Mark("named");
}

TEST(RoutineAwaitHandle, WaiterGoesOnRightAfterTheRoutineFinishes) {
  RoutineScheduler s;
  FakeFrames frames(s);
  Log log(frames);
  FrameCounter live;
  RoutineHandle target = frames.Start(&kOther, AwaitOnce(&log, Await::Seconds1));
  frames.Start(&kOwner, WaitsOnHandle(&log, target, &live));
  frames.Start(&kOwner, WaitsOnHandle(&log, target, &live));
  frames.Start(&kOwner, Named(&log));  // began waiting after both waiters
  log.lines.clear();
  frames.Frames(4);
  EXPECT_THAT(log.lines, ElementsAre("named@f1.afterUpdate", "go@f4.afterUpdate", "waiter-end@f4.afterUpdate",
                                     "waiter-end@f4.afterUpdate"));
  EXPECT_EQ(live.live, 0);
}

TEST(RoutineAwaitHandle, EmptyOrEndedHandleDoesNotWait) {
  RoutineScheduler s;
  FakeFrames frames(s);
  Log log(frames);
  RoutineHandle ended = frames.Start(&kOther, AwaitOnce(&log, Await::NextFrame));
  frames.Frame();
  ASSERT_FALSE(ended);
  log.lines.clear();
  EXPECT_FALSE(frames.Start(&kOwner, WaitsOnHandle(&log, ended, nullptr)));
  EXPECT_FALSE(frames.Start(&kOwner, WaitsOnHandle(&log, RoutineHandle(), nullptr)));
  EXPECT_THAT(log.lines, ElementsAre("waiter@f1.idle", "waiter-end@f1.idle", "waiter@f1.idle",
                                     "waiter-end@f1.idle"));
}

TEST(RoutineAwaitHandle, StoppingTheWaiterLeavesTheAwaitedRoutineRunning) {
  RoutineScheduler s;
  FakeFrames frames(s);
  Log log(frames);
  RoutineHandle target = frames.Start(&kOther, AwaitOnce(&log, Await::Seconds1));
  s.Stop(frames.Start(&kOwner, WaitsOnHandle(&log, target, nullptr)));
  EXPECT_TRUE(target);
  log.lines.clear();
  frames.Frames(4);
  EXPECT_THAT(log.lines, ElementsAre("go@f4.afterUpdate"));
}

}  // namespace
}  // namespace engine::routines_test

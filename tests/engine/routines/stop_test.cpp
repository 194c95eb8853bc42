// Ending routines from outside and from inside, by handle and by owner, and the handle's view
// of a routine's life. Frames are counted so that a leak or an early destroy shows up even
// without the sanitizers.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/routines/fake_frames.h"
#include "engine/routines/routine.h"

namespace engine::routines_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Ends routines through Stop, StopAll or the scheduler's destructor and checks the log, the
// handle, Count() and the FrameCounter together. A suspended routine loses its frame within the
// stopping call, while one that is running its own code or predicate keeps it until that code
// suspends or returns. The tests tell these apart by reading the live count inside the routine and
// again after the frames have run. Owners are plain addresses, so the two constants serve only as
// distinct keys.
const char kOwnerA = 'a';
const char kOwnerB = 'b';

TEST(RoutineStop, FromOutsideEndsAnyWaitAtOnce) {
  const std::vector<Await> waits = {Await::NextFrame,  Await::Seconds1,   Await::RealSeconds1,
                                    Await::UntilTrue,  Await::WhileFalse, Await::PollNamed,
                                    Await::PollDirect, Await::EndOfFrame, Await::FixedUpdate};
  for (Await what : waits) {
    SCOPED_TRACE(static_cast<int>(what));
    RoutineScheduler s;
    FakeFrames frames(s);
    Log log(frames);
    FrameCounter live;
    RoutineHandle h = frames.Start(&kOwnerA, AwaitOnce(&log, what, &live));
    ASSERT_TRUE(h);
    s.Stop(h);
    EXPECT_FALSE(h);
    // Checked before any frame runs: the coroutine frame has to be gone when Stop returns, not at
    // the next pass.
    EXPECT_EQ(live.live, 0);
    EXPECT_EQ(s.Count(), 0u);
    // Longer than the slowest wait in the list, which would end in frame 4, so a routine that
    // survived would have marked "go".
    frames.Frames(6);
    EXPECT_THAT(log.lines, ElementsAre("wait@f0.idle"));
  }
}

TEST(RoutineStop, EmptyEndedAndForeignHandlesAreIgnored) {
  RoutineScheduler s;
  RoutineScheduler other;
  FakeFrames frames(s);
  Log log(frames);
  RoutineHandle finished = frames.Start(&kOwnerA, AwaitOnce(&log, Await::NextFrame));
  RoutineHandle running = frames.Start(&kOwnerA, AwaitOnce(&log, Await::Seconds1));
  frames.Frame();
  ASSERT_FALSE(finished);
  s.Stop(RoutineHandle());
  s.Stop(finished);
  // The handle belongs to a routine of s, so another scheduler must leave it running.
  other.Stop(running);
  EXPECT_TRUE(running);
  s.Stop(running);
  s.Stop(running);
  EXPECT_FALSE(running);
  EXPECT_EQ(s.Count(), 0u);
}

Routine StopsItself(Log* log, RoutineScheduler* s, const RoutineHandle* self, FrameCounter* live) {
  InFrame alive(live);
  co_await NextFrame();
  // Takes the handle by pointer because it is assigned only after Start returns; by frame 1 it is
  // filled in.
  s->Stop(*self);
  // Still running its own code: the frame must be intact until it suspends.
  log->Mark("after-stop, frames alive " + std::to_string(live->live));
  // The stop takes effect here: the frame is destroyed at this suspension, and frame 2 has nothing
  // to resume.
  co_await NextFrame();
  log->Mark("never");
}

TEST(RoutineStop, FromInsideEndsAtTheNextSuspension) {
  RoutineScheduler s;
  FakeFrames frames(s);
  Log log(frames);
  FrameCounter live;
  RoutineHandle self;
  self = frames.Start(&kOwnerA, StopsItself(&log, &s, &self, &live));
  frames.Frames(3);
  EXPECT_THAT(log.lines, ElementsAre("after-stop, frames alive 1@f1.afterUpdate"));
  EXPECT_EQ(live.live, 0);
  EXPECT_FALSE(self);
  EXPECT_EQ(s.Count(), 0u);
}

Routine StopsOwnerAtOnce(Log* log, RoutineScheduler* s, const void* owner) {
  // Runs inside Start, before the caller has a handle, so the routine must already be findable by
  // its owner during its first step.
  s->StopAll(owner);
  log->Mark("after-stop");
  co_await NextFrame();
  log->Mark("never");
}

TEST(RoutineStop, StoppedDuringItsFirstStepStartGivesEmptyHandle) {
  RoutineScheduler s;
  FakeFrames frames(s);
  Log log(frames);
  EXPECT_FALSE(frames.Start(&kOwnerA, StopsOwnerAtOnce(&log, &s, &kOwnerA)));
  frames.Frames(2);
  EXPECT_THAT(log.lines, ElementsAre("after-stop@f0.idle"));
  EXPECT_EQ(s.Count(), 0u);
}

TEST(RoutineStop, StopAllEndsOnlyThatOwnersRoutines) {
  RoutineScheduler s;
  FakeFrames frames(s);
  Log log(frames);
  FrameCounter live;
  frames.Start(&kOwnerA, AwaitOnce(&log, Await::NextFrame, &live));
  frames.Start(&kOwnerB, AwaitOnce(&log, Await::NextFrame, &live));
  // Waits for another phase than the first one, so StopAll has to look beyond a single kind of
  // wait.
  frames.Start(&kOwnerA, AwaitOnce(&log, Await::EndOfFrame, &live));
  s.StopAll(&kOwnerA);
  EXPECT_EQ(s.Count(), 1u);
  EXPECT_EQ(live.live, 1);
  log.lines.clear();
  frames.Frame();
  EXPECT_THAT(log.lines, ElementsAre("go@f1.afterUpdate"));
}

Routine Named(Log* log, const char* name) {
  co_await NextFrame();
  log->Mark(name);
}

Routine DestroysOwnerMidStep(Log* log, RoutineScheduler* s, const void* owner) {
  co_await NextFrame();
  log->Mark("destroyer");
  s->StopAll(owner);  // as when the behaviour running this is destroyed by its own code
  log->Mark("destroyer goes on to its next suspension");
  co_await NextFrame();
  log->Mark("never");
}

TEST(RoutineStop, OwnerDestroyedMidPassStopsItsRoutinesBeforeTheyGoOn) {
  RoutineScheduler s;
  FakeFrames frames(s);
  Log log(frames);
  FrameCounter live;
  frames.Start(&kOwnerA, Named(&log, "a-before"));
  frames.Start(&kOwnerA, DestroysOwnerMidStep(&log, &s, &kOwnerA));
  // Due in the same pass as the destroyer but after it in wait order, so it must be skipped
  // although the pass has already begun.
  frames.Start(&kOwnerA, Named(&log, "a-after"));
  frames.Start(&kOwnerB, Named(&log, "b-after"));
  frames.Start(&kOwnerA, AwaitOnce(&log, Await::EndOfFrame, &live));
  log.lines.clear();
  // The second frame would bring out "never" if the destroyer outlived its suspension in frame 1.
  frames.Frames(2);
  EXPECT_THAT(log.lines, ElementsAre("a-before@f1.afterUpdate", "destroyer@f1.afterUpdate",
                                     "destroyer goes on to its next suspension@f1.afterUpdate",
                                     "b-after@f1.afterUpdate"));
  EXPECT_EQ(live.live, 0);
  EXPECT_EQ(s.Count(), 0u);
}

Routine StopsOwnerInPredicate(Log* log, RoutineScheduler* s, const void* owner, FrameCounter* live) {
  InFrame alive(live);
  int checks = 0;
  // The predicate lives in this frame: stopping the routine must not destroy it mid-call.
  co_await WaitUntil([&] {
    ++checks;
    s->StopAll(owner);
    // log and live are captured by reference to parameters held in the coroutine frame, so this
    // line, coming after StopAll, reads memory that must still exist. The expected count is 1.
    log->Mark("predicate done, frames alive " + std::to_string(live->live));
    // True would normally let the routine go on; having been stopped, it must end without reaching
    // the mark below.
    return true;
  });
  log->Mark("never");
}

TEST(RoutineStop, StopFromItsOwnPredicateDestroysTheFrameAfterTheCall) {
  RoutineScheduler s;
  FakeFrames frames(s);
  Log log(frames);
  FrameCounter live;
  frames.Start(&kOwnerA, StopsOwnerInPredicate(&log, &s, &kOwnerA, &live));
  frames.Frames(2);
  EXPECT_THAT(log.lines, ElementsAre("predicate done, frames alive 1@f1.afterUpdate"));
  EXPECT_EQ(live.live, 0);
  EXPECT_EQ(s.Count(), 0u);
}

Routine Forever(FrameCounter* live) {
  InFrame alive(live);
  for (;;) co_await NextFrame();
}

// A local whose destructor calls back into the scheduler while the frame is being destroyed.
struct StartsOnDestroy {
  RoutineScheduler* s;
  FrameCounter* live;
  RoutineHandle* started;
  // A default clock is enough here, since no frame runs in the tests that use this type. The
  // handle goes out through a pointer because the guard itself is about to vanish.
  ~StartsOnDestroy() { *started = s->Start(&kOwnerA, Forever(live), RoutineClock{}); }
};

Routine Reentrant(RoutineScheduler* s, FrameCounter* live, RoutineHandle* started) {
  // Constructed in the first step, so a routine stopped at the wait below runs this destructor as
  // part of its frame's destruction.
  StartsOnDestroy guard{s, live, started};
  co_await NextFrame();
}

TEST(RoutineStop, DestructorsRunningDuringAStopMayCallTheScheduler) {
  RoutineScheduler s;
  FakeFrames frames(s);
  FrameCounter live;
  RoutineHandle started;
  s.Stop(frames.Start(&kOwnerA, Reentrant(&s, &live, &started)));
  EXPECT_TRUE(started);  // an ordinary stop: starting from a destructor works
  EXPECT_EQ(s.Count(), 1u);
  s.Stop(started);
  EXPECT_EQ(live.live, 0);
}

Routine ChildForever(FrameCounter* live) {
  InFrame alive(live);
  co_await Forever(live);
}

Routine WaitsOn(RoutineHandle target, FrameCounter* live) {
  InFrame alive(live);
  co_await target;
}

TEST(RoutineScheduler, DestroyingItDestroysEveryFrame) {
  FrameCounter live;
  RoutineHandle kept;
  // Declared outside the block, like live, because the guard's destructor writes to it while s is
  // being destroyed, after the block's later locals are gone.
  RoutineHandle startedDuringDestruction;
  {
    RoutineScheduler s;
    FakeFrames frames(s);
    Log log(frames);
    for (Await what : {Await::NextFrame, Await::Seconds1, Await::UntilTrue, Await::EndOfFrame,
                       Await::FixedUpdate}) {
      frames.Start(&kOwnerA, AwaitOnce(&log, what, &live));
    }
    kept = frames.Start(&kOwnerA, ChildForever(&live));
    frames.Start(&kOwnerB, WaitsOn(kept, &live));
    frames.Start(&kOwnerB, Reentrant(&s, &live, &startedDuringDestruction));
    // Five waits, two for ChildForever and its child, and one for WaitsOn make 8; Reentrant holds
    // no InFrame and is not counted.
    EXPECT_EQ(live.live, 8);
    EXPECT_TRUE(kept);
  }
  EXPECT_EQ(live.live, 0);
  EXPECT_FALSE(kept);
  // Unlike in an ordinary stop, a Start made while the scheduler is being destroyed must leave no
  // running routine behind, hence a false handle and a live count of 0.
  EXPECT_FALSE(startedDuringDestruction);
}

TEST(RoutineHandle, IsTrueWhileRunningAndComparesIdentity) {
  RoutineScheduler s;
  FakeFrames frames(s);
  Log log(frames);
  RoutineHandle a = frames.Start(&kOwnerA, AwaitOnce(&log, Await::NextFrame));
  RoutineHandle b = frames.Start(&kOwnerA, AwaitOnce(&log, Await::NextFrame));
  RoutineHandle a2 = a;
  EXPECT_TRUE(a);
  EXPECT_TRUE(a == a2);
  EXPECT_FALSE(a == b);
  EXPECT_FALSE(a == RoutineHandle());
  EXPECT_TRUE(RoutineHandle() == RoutineHandle());
  frames.Frame();
  EXPECT_FALSE(a);
  EXPECT_TRUE(a == a2);  // identity outlives the routine
  // Both routines have ended by now, yet their handles must not become equal to each other or to
  // the empty one.
  EXPECT_FALSE(a == b);
  EXPECT_FALSE(a == RoutineHandle());
}

}  // namespace
}  // namespace engine::routines_test

// When a routine goes on: the synchronous start, the frame phase of each wait, scaled and real
// time, and the rules of a single pass (visited once, in wait order).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/routines/fake_frames.h"
#include "engine/routines/routine.h"

namespace engine::routines_test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;


// Runs routines on hand-driven frames and compares the stamped Log with the exact frame and phase
// in which they should go on. Start runs a routine up to its first suspension, so marks made
// before it carry the stamp of the starting moment; later marks come from the scheduler passes
// that FakeFrames calls in frame order. By default a frame adds 0.25 s, which is exact in binary,
// so sums such as 4 * 0.25 = 1.0 can be compared without rounding. Endless routines are left to
// the scheduler's destructor.
Routine Instant(Log* log) {
  log->Mark("ran");
  co_return;
}

Routine WaitsOnce(Log* log) {
  log->Mark("before");
  co_await NextFrame();
  log->Mark("after");
}

Routine InstantChildOnly(Log* log) {
  log->Mark("parent");
  // The child finishes without suspending, so the parent goes straight on within the same Start
  // call and the whole chain is over before Start returns.
  co_await Instant(log);
  log->Mark("parent-done");
}

TEST(RoutineStart, RunsSynchronouslyToTheFirstSuspension) {
  struct Case {
    const char* name;
    Routine (*make)(Log*);
    std::vector<std::string> lines;
    bool running;
  };
  const std::vector<Case> cases = {
      {"never suspends", &Instant, {"ran@f0.idle"}, false},
      {"suspends", &WaitsOnce, {"before@f0.idle"}, true},
      {"instant child, no suspension", &InstantChildOnly,
       {"parent@f0.idle", "ran@f0.idle", "parent-done@f0.idle"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RoutineScheduler s;
    FakeFrames frames(s);
    Log log(frames);
    RoutineHandle h = frames.Start(&kOwner, c.make(&log));
    EXPECT_EQ(log.lines, c.lines);
    EXPECT_EQ(static_cast<bool>(h), c.running);
    // Stronger than a false handle: a routine that ended inside Start gives the empty handle
    // itself, whereas a handle to one that ended later is false but still differs from
    // RoutineHandle().
    EXPECT_EQ(h == RoutineHandle(), !c.running);
    EXPECT_EQ(s.Count(), c.running ? 1u : 0u);
  }
}

TEST(RoutineStart, EmptyRoutineGivesEmptyHandle) {
  RoutineScheduler s;
  FakeFrames frames(s);
  EXPECT_FALSE(frames.Start(&kOwner, Routine()));
  EXPECT_EQ(s.Count(), 0u);
}

TEST(RoutineStart, UnstartedRoutineDestroysItsFrameUnrun) {
  FrameCounter frames;
  bool ran = false;
  {
    // The lambda captures nothing and takes its pointers as parameters, which are copied into the
    // coroutine frame, so the frame does not depend on the closure object, which is gone once this
    // block ends.
    auto body = [](FrameCounter* c, bool* ran) -> Routine {
      InFrame alive(c);
      *ran = true;
      co_return;
    };
    Routine r = body(&frames, &ran);
    EXPECT_TRUE(r);
  }
  EXPECT_FALSE(ran);
  // Zero because InFrame was never constructed: the body had not begun. A value of -1 would mean
  // that a local which never existed had been destroyed.
  EXPECT_EQ(frames.live, 0);
}

// Frames of 0.25 s with two physics steps each (at 0.125 and 0.25 past the frame before).
TEST(RoutineResume, EachWaitGoesOnInItsPhaseAndFrame) {
  struct Case {
    const char* name;
    Await what;
    long long startFrame;  // 0: before the first frame
    Phase startPhase;
    const char* start;
    const char* go;
  };
  const std::vector<Case> cases = {
      {"next frame, before first frame", Await::NextFrame, 0, Phase::Idle, "f0.idle", "f1.afterUpdate"},
      {"next frame, from Update", Await::NextFrame, 1, Phase::Update, "f1.update", "f2.afterUpdate"},
      {"next frame, from LateUpdate", Await::NextFrame, 1, Phase::Late, "f1.late", "f2.afterUpdate"},
      {"next frame, from a physics step", Await::NextFrame, 1, Phase::Fixed, "f1.fixed1", "f2.afterUpdate"},
      {"zero seconds: still a later frame", Await::Seconds0, 1, Phase::Update, "f1.update", "f2.afterUpdate"},
      {"one second from 0: clock reads 1.0", Await::Seconds1, 0, Phase::Idle, "f0.idle", "f4.afterUpdate"},
      {"one second from 0.25: clock reads 1.25", Await::Seconds1, 1, Phase::Update, "f1.update", "f5.afterUpdate"},
      {"one real second", Await::RealSeconds1, 0, Phase::Idle, "f0.idle", "f4.afterUpdate"},
      {"until, true at once", Await::UntilTrue, 1, Phase::Update, "f1.update", "f2.afterUpdate"},
      {"until, before first frame", Await::UntilTrue, 0, Phase::Idle, "f0.idle", "f1.afterUpdate"},
      {"while, false at once", Await::WhileFalse, 1, Phase::Update, "f1.update", "f2.afterUpdate"},
      {"keepWaiting, named", Await::PollNamed, 1, Phase::Update, "f1.update", "f2.afterUpdate"},
      {"keepWaiting, direct", Await::PollDirect, 1, Phase::Update, "f1.update", "f2.afterUpdate"},
      {"end of frame, from Update", Await::EndOfFrame, 1, Phase::Update, "f1.update", "f1.endOfFrame"},
      {"end of frame, from LateUpdate", Await::EndOfFrame, 1, Phase::Late, "f1.late", "f1.endOfFrame"},
      {"end of frame, before first frame", Await::EndOfFrame, 0, Phase::Idle, "f0.idle", "f1.endOfFrame"},
      {"fixed update, from Update", Await::FixedUpdate, 1, Phase::Update, "f1.update", "f2.fixed1"},
      // a step's FixedUpdate runs before that step's routines
      {"fixed update, from a step's FixedUpdate", Await::FixedUpdate, 1, Phase::Fixed, "f1.fixed1", "f1.fixed1"},
      {"fixed update, before first frame", Await::FixedUpdate, 0, Phase::Idle, "f0.idle", "f1.fixed1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RoutineScheduler s;
    FakeFrames frames(s);
    Log log(frames);
    auto start = [&] { frames.Start(&kOwner, AwaitOnce(&log, c.what)); };
    // Frame() raises the frame count before it enters any phase, so an action registered for frame
    // 0 would never run; that case has to start directly.
    if (c.startFrame == 0) {
      start();
    } else {
      // Enter empties an action as it runs it, so a start in Phase::Fixed happens once, in fixed1,
      // although the frame has two physics steps.
      frames.At(c.startFrame, c.startPhase, start);
    }
    // The latest expected end is frame 5, so the sixth frame also shows that nothing is marked a
    // second time.
    frames.Frames(6);
    EXPECT_THAT(log.lines, ElementsAre(std::string("wait@") + c.start, std::string("go@") + c.go));
    EXPECT_EQ(s.Count(), 0u);
  }
}

Routine WaitSeconds(Log* log, float seconds) {
  co_await WaitForSeconds(seconds);
  log->Mark("scaled");
}

Routine WaitRealSeconds(Log* log, float seconds) {
  co_await WaitForSecondsRealtime(seconds);
  log->Mark("real");
}

TEST(RoutineResume, ScaledWaitsStandStillAtTimeScaleZero) {
  RoutineScheduler s;
  FakeFrames frames(s);
  Log log(frames);
  // Set before the first frame, so game time never leaves 0 in the first part; no physics step
  // runs either, because the steps follow game time.
  frames.timeScale = 0;
  frames.Start(&kOwner, WaitSeconds(&log, 1));
  frames.Start(&kOwner, WaitRealSeconds(&log, 1));
  frames.Frames(6);  // game time stays 0; real time reaches 1.0 in frame 4
  EXPECT_THAT(log.lines, ElementsAre("real@f4.afterUpdate"));
  // The deadline is a point on the scaled clock, begun at 0 plus 1 second, so it stays put however
  // much real time passes.
  EXPECT_EQ(s.NextScaledDeadline(), 1.0);
  frames.timeScale = 1;
  frames.Frames(4);  // game time reaches 1.0 in frame 10
  EXPECT_THAT(log.lines, ElementsAre("real@f4.afterUpdate", "scaled@f10.afterUpdate"));
}

// 0.1f is slightly more than 0.1, and five 0.02 s frames add up to slightly less than 0.1:
// the wait still ends on the fifth frame.
TEST(RoutineResume, FloatWaitEndsOnTheFrameWhoseClockReadsIt) {
  struct Case {
    // Kept as float on purpose: widened to double, 0.3f is about 0.300000012, while fifteen frames
    // of 0.02 give about 0.3. A plain comparison of the two would end the wait one frame late, in
    // frame 16.
    float seconds;
    long long startFrame;
    const char* go;
  };
  const std::vector<Case> cases = {
      {0.1f, 0, "scaled@f5.afterUpdate"},
      {0.1f, 5, "scaled@f10.afterUpdate"},
      {0.3f, 0, "scaled@f15.afterUpdate"},
      {0.05f, 0, "scaled@f3.afterUpdate"},  // 0.06 is the first clock at or past 0.05
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.go);
    RoutineScheduler s;
    FakeFrames frames(s);
    Log log(frames);
    auto start = [&] { frames.Start(&kOwner, WaitSeconds(&log, c.seconds)); };
    if (c.startFrame == 0) {
      start();
    } else {
      // Late comes after that frame's routine pass, so the wait counts from frame 5's clock, about
      // 0.1, and ends when the clock reads about 0.2, in frame 10.
      frames.At(c.startFrame, Phase::Late, start);
    }
    for (int i = 0; i < 20; ++i) frames.Frame(0.02);
    EXPECT_THAT(log.lines, ElementsAre(c.go));
  }
}

Routine CountedUntil(int* checks, int trueFrom) {
  // The predicate counts its own calls. With trueFrom 3 it gives false, false, true, so the count
  // reveals both a missed and a doubled check.
  co_await WaitUntil([=] { return ++*checks >= trueFrom; });
}

TEST(RoutineResume, PredicateIsCheckedOncePerLaterFrame) {
  RoutineScheduler s;
  FakeFrames frames(s);
  int checks = 0;
  frames.Start(&kOwner, CountedUntil(&checks, 3));
  EXPECT_EQ(checks, 0);  // never checked in the frame the wait began
  frames.Frame();
  EXPECT_EQ(checks, 1);
  frames.Frame();
  EXPECT_EQ(checks, 2);
  frames.Frame();
  EXPECT_EQ(checks, 3);
  EXPECT_EQ(s.Count(), 0u);
  // Further frames show that the predicate is not called again once its wait has ended.
  frames.Frames(2);
  EXPECT_EQ(checks, 3);
}

struct Countdown {
  int left;
  // Each poll changes the object. From 3, the polls leave 2, 1 and 0 and return true, true, false,
  // so the wait ends on the third one, in frame 3.
  bool keepWaiting() { return --left > 0; }
};

Routine WaitCountdown(Log* log, Countdown* c) {
  // Awaits the caller's object, not a temporary; the polls have to act on that same object for the
  // test to find its count at 0 afterwards.
  co_await *c;
  log->Mark("done");
}

TEST(RoutineResume, KeepWaitingObjectIsPolledUntilItSaysFalse) {
  RoutineScheduler s;
  FakeFrames frames(s);
  Log log(frames);
  Countdown c{3};
  frames.Start(&kOwner, WaitCountdown(&log, &c));
  frames.Frames(5);
  EXPECT_THAT(log.lines, ElementsAre("done@f3.afterUpdate"));
  EXPECT_EQ(c.left, 0);
}

TEST(RoutineResume, DeadlinesAreTheEarliestTimedWaits) {
  constexpr double kNone = std::numeric_limits<double>::infinity();
  RoutineScheduler s;
  FakeFrames frames(s);
  Log log(frames);
  EXPECT_EQ(s.NextScaledDeadline(), kNone);
  EXPECT_EQ(s.NextRealtimeDeadline(), kNone);
  frames.Start(&kOwner, WaitsOnce(&log));  // not a timed wait
  frames.Start(&kOwner, WaitSeconds(&log, 2));
  // The fractional waits, 0.5 and 1.5, are exact as floats, and they begin at clock 0, so the
  // deadlines can be compared with EXPECT_EQ.
  frames.Start(&kOwner, WaitSeconds(&log, 0.5f));
  frames.Start(&kOwner, WaitRealSeconds(&log, 1.5f));
  EXPECT_EQ(s.NextScaledDeadline(), 0.5);
  EXPECT_EQ(s.NextRealtimeDeadline(), 1.5);
  frames.Frames(2);  // the 0.5 s wait ends
  EXPECT_EQ(s.NextScaledDeadline(), 2.0);
  // Eight frames in all bring both clocks to 2.0, past the 1.5 s real wait and exactly onto the 2
  // s scaled one.
  frames.Frames(6);
  EXPECT_EQ(s.NextScaledDeadline(), kNone);
  EXPECT_EQ(s.NextRealtimeDeadline(), kNone);
}

Routine EveryFrame(Log* log, const char* name) {
  for (;;) {
    // Marks before it waits, so the first mark falls inside Start; the two loops below wait first
    // and stay silent until their phase comes.
    log->Mark(name);
    co_await NextFrame();
  }
}

Routine EveryEndOfFrame(Log* log) {
  for (;;) {
    co_await WaitForEndOfFrame();
    log->Mark("end");
  }
}

Routine EveryStep(Log* log) {
  for (;;) {
    co_await WaitForFixedUpdate();
    log->Mark("step");
  }
}

TEST(RoutinePass, ARoutineThatWaitsAgainGoesOnOncePerPass) {
  RoutineScheduler s;
  FakeFrames frames(s);
  Log log(frames);
  frames.Start(&kOwner, EveryFrame(&log, "frame"));
  frames.Start(&kOwner, EveryEndOfFrame(&log));
  frames.Start(&kOwner, EveryStep(&log));
  frames.Frames(2);
  // A pass that also visited waits begun during it would resume the same loop again and again; one
  // mark per phase, or per physics step, rules that out.
  EXPECT_THAT(log.lines, ElementsAre("frame@f0.idle",                                      //
                                     "step@f1.fixed1", "step@f1.fixed2", "frame@f1.afterUpdate",
                                     "end@f1.endOfFrame",                                  //
                                     "step@f2.fixed1", "step@f2.fixed2", "frame@f2.afterUpdate",
                                     "end@f2.endOfFrame"));
}

Routine StartsOthers(Log* log, RoutineScheduler* s, const FakeFrames* frames) {
  co_await NextFrame();
  log->Mark("starter");
  s->Start(&kOwner, EveryFrame(log, "next"), frames->clock());
  s->Start(&kOwner, EveryEndOfFrame(log), frames->clock());
}

TEST(RoutinePass, ARoutineStartedDuringAPassWaitsForTheNextOne) {
  RoutineScheduler s;
  FakeFrames frames(s);
  Log log(frames);
  frames.Start(&kOwner, StartsOthers(&log, &s, &frames));
  frames.Frames(2);
  // The end-of-frame wait began before that phase ran, so it ends in the same frame.
  EXPECT_THAT(log.lines, ElementsAre("starter@f1.afterUpdate", "next@f1.afterUpdate",
                                     "end@f1.endOfFrame", "next@f2.afterUpdate", "end@f2.endOfFrame"));
}

Routine NamedWaits(Log* log, const char* name, bool endOfFrameFirst) {
  // Puts off the start of the next-frame wait to the end of the frame, behind routines that began
  // theirs in Update.
  if (endOfFrameFirst) co_await WaitForEndOfFrame();
  co_await NextFrame();
  log->Mark(name);
  // A zero-second wait is a timed wait, not a next-frame one, yet it must keep the same order and
  // also take one frame.
  co_await WaitForSeconds(0);
  log->Mark(name);
}

// Order is by when the current wait began, not by when the routine started: "a" started first
// but began its next-frame wait at the end of frame 1, after "b" and "c" began theirs.
TEST(RoutinePass, RoutinesGoOnInTheOrderTheyBeganWaiting) {
  RoutineScheduler s;
  FakeFrames frames(s);
  Log log(frames);
  frames.At(1, Phase::Update, [&] {
    frames.Start(&kOwner, NamedWaits(&log, "a", true));
    frames.Start(&kOwner, NamedWaits(&log, "b", false));
    frames.Start(&kOwner, NamedWaits(&log, "c", false));
  });
  // Frame 1 starts the three, frames 2 and 3 bring the two rounds of marks, and frame 4 shows that
  // nothing follows.
  frames.Frames(4);
  EXPECT_THAT(log.lines, ElementsAreArray({"b@f2.afterUpdate", "c@f2.afterUpdate", "a@f2.afterUpdate",
                                           "b@f3.afterUpdate", "c@f3.afterUpdate", "a@f3.afterUpdate"}));
}

}  // namespace
}  // namespace engine::routines_test

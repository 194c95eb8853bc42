// Cooldown timers in game time: when each family reports finished, what tolerance does,
// how random cooldowns draw, and that a paused game holds every cooldown.

#include "foundation/cooldown_timer.h"

#include <gtest/gtest.h>

#include "engine/core/time.h"
#include "engine/testing/driver.h"

namespace {

using Korvane::FixedCooldownTimer;
using Korvane::RandomCooldownTimer;
using Korvane::Range;

constexpr double kCooldownFrame = 0.25;  // exact in binary, so the game clock lands on the ends

TEST(CooldownTimerBaseTest, FixedCooldownFinishesAfterItsCooldownOrEarlierWithTolerance) {
  engine::testing::Driver d;
  d.Steps(4, kCooldownFrame);  // now = 1
  FixedCooldownTimer timer(2.0f);
  EXPECT_TRUE(timer.IsCooldownFinish()) << "a new timer is finished";
  timer.Trigger();
  // The field holds the end as a point in game time, 1 + 2, not the seconds left.
  EXPECT_FLOAT_EQ(timer.timer, 3.0f);

  struct Case {
    int frames;  // from the trigger
    float tolerance;
    bool finished;
    float remaining;
  };
  // Both limits are inclusive. Six frames are 1.5 s, and the 0.5 s left equal the tolerance of
  // 0.5, which is enough. Eight frames reach the end exactly and count as finished. At twelve the
  // remaining time stays at 0 instead of going to -1.
  const Case cases[] = {
      {0, 0.0f, false, 2.0f},  {5, 0.0f, false, 0.75f}, {6, 0.0f, false, 0.5f},
      {6, 0.5f, true, 0.5f},   {7, 0.0f, false, 0.25f}, {8, 0.0f, true, 0.0f},
      {12, 0.0f, true, 0.0f},
  };
  int stepped = 0;
  for (const Case& c : cases) {
    // Frames count from the trigger, so only the difference is stepped. The cases must stay in
    // rising order; two with the same frame step zero times.
    d.Steps(c.frames - stepped, kCooldownFrame);
    stepped = c.frames;
    EXPECT_EQ(timer.IsCooldownFinish(c.tolerance), c.finished) << "frame " << c.frames << " tol " << c.tolerance;
    EXPECT_FLOAT_EQ(timer.GetRemainingTime(), c.remaining) << "frame " << c.frames;
  }
}

TEST(CooldownTimerBaseTest, SetCooldownAndCopyingMoveTheEnd) {
  engine::testing::Driver d;
  d.Steps(2, kCooldownFrame);  // now = 0.5
  FixedCooldownTimer a(10.0f);
  a.SetCooldown(1.5f);
  EXPECT_FLOAT_EQ(a.timer, 2.0f) << "an explicit cooldown ignores the timer's own";
  FixedCooldownTimer b(3.0f);
  // Takes over the other timer's end time, 2.0. Starting b's own 3 seconds now would give 3.5.
  b.SetCooldown(a);
  EXPECT_FLOAT_EQ(b.timer, 2.0f);
  // A range with equal ends leaves nothing to chance: 0.5 + 4 is 4.5.
  b.Trigger(Range(4.0f, 4.0f));
  EXPECT_FLOAT_EQ(b.timer, 4.5f) << "a given range wins over the timer's fixed cooldown";
}

TEST(CooldownTimerBaseTest, RandomCooldownDrawsWithinItsRangeBothEndsIncluded) {
  engine::testing::Driver d;
  RandomCooldownTimer timer(1.0f, 3.0f);
  float lowest = 10.0f, highest = 0.0f;
  for (int i = 0; i < 2000; ++i) {
    // No step is taken inside the loop, so the remaining time right after a trigger is the drawn
    // cooldown itself.
    timer.Trigger();
    const float remaining = timer.GetRemainingTime();
    ASSERT_GE(remaining, 1.0f);
    ASSERT_LE(remaining, 3.0f);
    lowest = std::min(lowest, remaining);
    highest = std::max(highest, remaining);
  }
  // The lowest 0.1 is a twentieth of the range. With even draws, 2000 misses in a row are
  // practically impossible, so the check does not fail by chance.
  EXPECT_LT(lowest, 1.1f) << "draws spread over the range";
  EXPECT_GT(highest, 2.9f);
  RandomCooldownTimer point(2.0f, 2.0f);
  point.Trigger();
  EXPECT_FLOAT_EQ(point.GetRemainingTime(), 2.0f);
}

TEST(CooldownTimerBaseTest, PausedGameTimeHoldsTheCooldownWhileRealTimeRuns) {
  engine::testing::Driver d;
  FixedCooldownTimer timer(1.0f);
  timer.Trigger();
  d.SetTimeScale(0.0f);
  // At normal scale these frames would add 5 seconds, far past the 1-second cooldown.
  d.Steps(20, kCooldownFrame);
  d.AdvanceRealTime(30.0);
  EXPECT_FALSE(timer.IsCooldownFinish());
  EXPECT_FLOAT_EQ(timer.GetRemainingTime(), 1.0f);
  d.SetTimeScale(1.0f);
  // Exactly the one second that was left when the pause began.
  d.Steps(4, kCooldownFrame);
  EXPECT_TRUE(timer.IsCooldownFinish());
}

TEST(CooldownTimerTest, NonForcedCooldownNeverCutsARunningOneShortAndFinishIsStrict) {
  engine::testing::Driver d;
  Utilities::CooldownTimer timer(2.0f);
  EXPECT_FLOAT_EQ(timer.cooldownEndTime(), 0.0f);
  EXPECT_FALSE(timer.IsFinished()) << "strict: at exactly the end time it is not finished yet";
  d.Step(kCooldownFrame);
  EXPECT_TRUE(timer.IsFinished());

  timer.SetCooldown(5.0f, true);  // now 0.25: ends 5.25
  timer.SetCooldown(1.0f, false);
  EXPECT_FLOAT_EQ(timer.cooldownEndTime(), 5.25f) << "5 s remaining are kept";
  timer.SetCooldown(1.0f, true);
  EXPECT_FLOAT_EQ(timer.cooldownEndTime(), 1.25f) << "force moves the end to now + 1";
  timer.SetCooldown(6.0f, false);
  EXPECT_FLOAT_EQ(timer.cooldownEndTime(), 6.25f) << "a longer cooldown extends";
  timer.SetCooldown(1.0f, true);
  // Now is still 0.25, so the default 2 seconds end at 2.25. That is later than the running end of
  // 1.25 and is accepted without force.
  timer.SetCooldown();
  EXPECT_FLOAT_EQ(timer.cooldownEndTime(), 2.25f) << "the default cooldown, not forced";

  // Lands exactly on the end time, which is not enough here, unlike for FixedCooldownTimer. One
  // more frame is needed.
  d.Steps(8, kCooldownFrame);  // now = 2.25
  EXPECT_FALSE(timer.IsFinished());
  d.Step(kCooldownFrame);
  EXPECT_TRUE(timer.IsFinished());
}

}  // namespace

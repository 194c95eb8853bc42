// Game, fixed, unscaled and real clocks, and the number of physics steps per frame.

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/testing/driver.h"

namespace coretest {
namespace {

using engine::Time;

// Records what the clocks read inside each hook.
class ClockProbe : public engine::Behaviour {
  KORVANE_TYPE(ClockProbe, engine::Behaviour, "Test.ClockProbe")

 public:
  // Time is kept as a double, so that sums over many frames can be compared within 1e-9.
  struct Reading {
    double time, deltaTime, fixedTime;
  };
  // The growth of this list across one Step is the number of fixed steps that frame ran.
  std::vector<Reading> steps;   // per FixedUpdate
  std::vector<Reading> frames;  // per Update

 protected:
  void FixedUpdate() override { steps.push_back(Read()); }
  void Update() override { frames.push_back(Read()); }

 private:
  static Reading Read() { return {Time::timeAsDouble(), Time::deltaTime(), Time::fixedTime()}; }
};

TEST(TimeTest, StepsPerFrameFollowGameTime) {
  struct Case {
    const char* name;
    double frameTime;
    float timeScale;
    float fixedDeltaTime;
    std::vector<int> stepsPerFrame;
    double deltaTime;  // of every frame
  };
  // A frame adds its clamped, scaled time, and every whole fixed step now covered is run; the rest
  // carries over. At 0.05 s per frame, the first runs 2 steps and keeps 0.01 s, and the second has
  // 0.06 s and runs 3. A stall adds 1/3 s: 16 steps fit, and after 2/3 s 33 fit, so the second
  // frame runs 17. With a 0.05 s step, 0.02 s frames reach the first step at 0.06 s and the second
  // at 0.10 s.
  const std::vector<Case> cases = {
      {"frame equals step", 0.02, 1, 0.02f, {1, 1, 1}, 0.02},
      {"60 fps", 1.0 / 60, 1, 0.02f, {0, 1, 1, 1, 1, 1}, 1.0 / 60},
      {"slow frames run several steps", 0.05, 1, 0.02f, {2, 3}, 0.05},
      {"a stall is clamped to a third of a second", 1.0, 1, 0.02f, {16, 17}, 1.0 / 3},
      {"half speed", 0.04, 0.5f, 0.02f, {1, 1}, 0.02},
      {"double speed", 0.02, 2, 0.02f, {2, 2}, 0.04},
      {"paused", 0.1, 0, 0.02f, {0, 0, 0}, 0},
      {"longer fixed step", 0.02, 1, 0.05f, {0, 0, 1, 0, 1}, 0.02},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::testing::Driver d;
    d.SetTimeScale(c.timeScale);
    // Set after the driver is created, because the static Time functions act on the current world.
    Time::SetFixedDeltaTime(c.fixedDeltaTime);
    auto* probe = engine::GameObject::Create("P")->AddComponent<ClockProbe>();
    std::vector<int> steps;
    double expectedTime = 0;
    for (std::size_t f = 0; f < c.stepsPerFrame.size(); ++f) {
      const std::size_t before = probe->steps.size();
      d.Step(c.frameTime);
      steps.push_back(static_cast<int>(probe->steps.size() - before));
      expectedTime += c.deltaTime;
      // Update runs once per frame even when paused or when no fixed step is due. This is an
      // ASSERT because the next lines read back() of the list.
      ASSERT_EQ(probe->frames.size(), f + 1);
      EXPECT_NEAR(probe->frames.back().time, expectedTime, 1e-9);
      // A wider tolerance than for the time above, as values such as 1/60 are not exact in a
      // float.
      EXPECT_NEAR(probe->frames.back().deltaTime, c.deltaTime, 1e-6);
    }
    EXPECT_EQ(steps, c.stepsPerFrame);
    // Inside a step, time is fixedTime and deltaTime the fixed step.
    for (std::size_t i = 0; i < probe->steps.size(); ++i) {
      // The fixed clock has already advanced when the hook runs: the first step reads 0.02, not 0.
      // Adding 1.0 also moves the product to double.
      EXPECT_NEAR(probe->steps[i].time, c.fixedDeltaTime * (i + 1.0), 1e-6);
      EXPECT_NEAR(probe->steps[i].time, probe->steps[i].fixedTime, 1e-6);
      EXPECT_NEAR(probe->steps[i].deltaTime, c.fixedDeltaTime, 1e-7);
    }
    EXPECT_EQ(Time::frameCount(), static_cast<long long>(c.stepsPerFrame.size()));
  }
}

TEST(TimeTest, RealAndUnscaledTimeGoOnWhenPaused) {
  engine::testing::Driver d;
  EXPECT_EQ(Time::frameCount(), 0);
  d.SetTimeScale(0);
  d.Step(0.5);
  d.Step(0.25);
  EXPECT_EQ(Time::time(), 0.0f);
  EXPECT_EQ(Time::deltaTime(), 0.0f);
  // The 0.5 s frame is longer than the 1/3 s cap and still counts in full: 0.5 + 0.25. With the
  // cap applied, the sum would be about 0.583.
  EXPECT_FLOAT_EQ(Time::unscaledTime(), 0.75f);
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.25f) << "unscaled delta is the frame time, not clamped";
  EXPECT_FLOAT_EQ(Time::realtimeSinceStartup(), 0.75f);
  d.AdvanceRealTime(2.0);
  EXPECT_FLOAT_EQ(Time::realtimeSinceStartup(), 2.75f) << "real time moves without frames";
  d.SetTimeScale(1);
  d.Step(0.1);
  // Only the 0.1 s frame counts here: the paused frames and the 2 s advanced between frames added
  // nothing to game time.
  EXPECT_FLOAT_EQ(Time::time(), 0.1f) << "advancing real time did not move game time";
  EXPECT_EQ(Time::frameCount(), 3);
}

TEST(TimeTest, MaximumDeltaTimeAndFixedStepAreSettable) {
  engine::testing::Driver d;
  EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.02f);
  EXPECT_FLOAT_EQ(Time::maximumDeltaTime(), 1.0f / 3);
  Time::SetMaximumDeltaTime(0.1f);
  // Longer than both the default cap and the new one, so the 0.1 read back can only come from the
  // value just set.
  d.Step(0.5);
  EXPECT_FLOAT_EQ(Time::deltaTime(), 0.1f);
  Time::SetFixedDeltaTime(0);  // refused
  // The refused value leaves the old step in place, and the error is logged exactly once.
  EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.02f);
  EXPECT_EQ(d.capture().Count(engine::LogSeverity::Error, "fixedDeltaTime"), 1u);
}

}  // namespace
}  // namespace coretest

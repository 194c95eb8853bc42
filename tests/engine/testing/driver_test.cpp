// The test driver itself: fresh worlds, manual time, failing RunUntil, clean-up.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/testing/driver.h"

namespace {

using engine::Time;

// Checks the promises other tests rely on: a driver makes a new world current and takes it and its
// data folder away again, time moves only by steps or explicit advances, log lines are kept from
// whichever thread wrote them, and several worlds step together in index order. Frame counts and
// times are compared with exact expected values, so the calls in a test build on each other.
TEST(DriverTest, MakesAFreshCurrentWorldAndRemovesItsDataFolder) {
  std::filesystem::path folder;
  {
    engine::testing::Driver d;
    EXPECT_EQ(&engine::World::Current(), &d.world());
    folder = engine::Application::persistentDataPath();
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // Leaves something inside the folder, so the clean-up has to remove a directory that is not
    // empty.
    std::filesystem::create_directories(folder / "sub");
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.02f);
    EXPECT_EQ(Time::frameCount(), 0);
    d.Step();
    EXPECT_FLOAT_EQ(Time::deltaTime(), 1.0f / 60);
    EXPECT_FLOAT_EQ(Time::realtimeSinceStartup(), 1.0f / 60);
  }
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_EQ(engine::World::CurrentOrNull(), nullptr);
}

TEST(DriverTest, RunUntilStopsWhenTheConditionHoldsAndFailsAtTheLimit) {
  engine::testing::Driver d;
  EXPECT_TRUE(d.RunUntil([] { return Time::frameCount() >= 5; }, 10));
  EXPECT_EQ(Time::frameCount(), 5);
  // With a limit of 0 the condition is still tested once, before any frame, so this succeeds and
  // leaves the count at 5.
  EXPECT_TRUE(d.RunUntil([] { return true; }, 0));
  // The failure that RunUntil reports is caught here and must contain the given text; it does not
  // fail this test.
  EXPECT_NONFATAL_FAILURE(d.RunUntil([] { return false; }, 3), "within 3 frames");
  // 5 frames from the first run, none from the second and the full 3 of the one that failed.
  EXPECT_EQ(Time::frameCount(), 8);
}

TEST(DriverTest, CapturesLogLines) {
  engine::testing::Driver d;
  engine::Debug::Log("hello");
  engine::Debug::LogWarning("careful");
  const auto lines = d.logs();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], (engine::LogLine{engine::LogSeverity::Info, "hello"}));
  EXPECT_EQ(lines[1], (engine::LogLine{engine::LogSeverity::Warning, "careful"}));
  d.ClearLogs();
  EXPECT_TRUE(d.logs().empty());
}

TEST(DriverTest, CapturesLinesFromOtherThreads) {
  engine::testing::Driver d;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < 50; ++i) engine::Debug::LogError("worker line");
    });
  // All four are joined before counting, so 4 threads of 50 lines give exactly 200. A std::thread
  // destroyed while still joinable would end the program.
  for (auto& t : threads) t.join();
  EXPECT_EQ(d.capture().Count(engine::LogSeverity::Error, "worker line"), 200u);
}

TEST(MultiDriverTest, StepsWorldsInLockstepEachCurrentInTurn) {
  engine::testing::MultiDriver md(3);
  std::vector<engine::World*> seen;
  for (int i = 0; i < md.size(); ++i)
    md.world(i).AddPhaseCallback(engine::FramePhase::Input, [&seen] { seen.push_back(&engine::World::Current()); });
  // World 1 is neither the first nor the last to be stepped, so finding it current afterwards
  // shows a real restore.
  md.MakeCurrent(1);
  md.Step(0.1);
  EXPECT_EQ(seen, (std::vector<engine::World*>{&md.world(0), &md.world(1), &md.world(2)}));
  EXPECT_EQ(&engine::World::Current(), &md.world(1)) << "the chosen world is current again after a step";
  md.AdvanceRealTime(1.0);
  // 0.1 from the step plus 1.0 of real time, in each of the three worlds.
  for (int i = 0; i < md.size(); ++i) EXPECT_DOUBLE_EQ(md.world(i).realtimeSinceStartup(), 1.1);
  int frames = 0;
  // The counter passes 3 on the fourth test of the condition, well inside the limit of 10.
  EXPECT_TRUE(md.RunUntil([&] { return ++frames > 3; }, 10));
}

}  // namespace

// Descriptors registered with the world wake the realtime loop when they become readable.

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/clock.h"
#include "engine/core/realtime_loop.h"
#include "engine/core/world.h"
#include "engine/testing/hang_guard.h"

namespace coretest {
namespace {

using engine::World;

using engine::testing::HangGuard;

TEST(PollDescriptorTest, DataOnARegisteredDescriptorRunsTheNextFrameAtOnce) {
  auto clock = std::make_shared<engine::ManualClock>();
  engine::WorldOptions options;
  options.clock = clock;  // never moves: no deadline can end a wait
  World world(options);
  World::Scope scope(world);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  world.AddPollDescriptor(fds[0]);

  int frames = 0;
  int readInFrame = 0;
  world.AddPhaseCallback(engine::FramePhase::NetworkDrain, [&] {
    ++frames;
    if (frames == 1) {
      // Arrives while nothing else is due: only the descriptor can wake the loop.
      ASSERT_EQ(write(fds[1], "x", 1), 1);
      return;
    }
    char byte;
    if (read(fds[0], &byte, 1) == 1) {
      readInFrame = frames;
      engine::Application::Quit();
    }
  });
  HangGuard guard(world);
  engine::RealtimeLoop(world).Run();
  guard.Finish();

  EXPECT_FALSE(guard.fired()) << "the readable descriptor did not wake the loop";
  EXPECT_EQ(readInFrame, 2) << "handled in the frame right after its arrival";
  world.RemovePollDescriptor(fds[0]);
  close(fds[0]);
  close(fds[1]);
}

TEST(PollDescriptorTest, WithATargetFrameRateDataWaitsForTheNextFrame) {
  World world;  // the real clock: the pace is real time
  World::Scope scope(world);
  engine::Application::SetTargetFrameRate(20);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  world.AddPollDescriptor(fds[0]);

  std::vector<double> starts;
  int readInFrame = 0;
  world.AddPhaseCallback(engine::FramePhase::NetworkDrain, [&] {
    starts.push_back(world.realtimeSinceStartup());
    if (starts.size() == 1) {
      ASSERT_EQ(write(fds[1], "x", 1), 1);
      world.Post([] {});  // posted work waits for the frame too
      return;
    }
    pollfd ready{fds[0], POLLIN, 0};
    char byte;
    if (poll(&ready, 1, 0) == 1 && read(fds[0], &byte, 1) == 1) readInFrame = static_cast<int>(starts.size());
    if (starts.size() == 3) engine::Application::Quit();
  });
  HangGuard guard(world);
  engine::RealtimeLoop(world).Run();
  guard.Finish();

  ASSERT_EQ(starts.size(), 3u);
  EXPECT_EQ(readInFrame, 2) << "handled in the next frame";
  // Lower bounds only: a slow machine makes frames later, never sooner.
  EXPECT_GE(starts[1] - starts[0], 0.05 - 1e-3) << "the readable descriptor ran a frame before it was due";
  EXPECT_GE(starts[2] - starts[1], 0.05 - 1e-3);
  world.RemovePollDescriptor(fds[0]);
  close(fds[0]);
  close(fds[1]);
}

TEST(PollDescriptorTest, RemovingDropsOneRegistrationOfTheValue) {
  World world;
  world.AddPollDescriptor(7);
  world.AddPollDescriptor(9);
  world.AddPollDescriptor(7);
  world.RemovePollDescriptor(7);
  EXPECT_EQ(world.pollDescriptors(), (std::vector<int>{7, 9}));
  world.RemovePollDescriptor(7);
  world.RemovePollDescriptor(11);
  EXPECT_EQ(world.pollDescriptors(), (std::vector<int>{9}));
}

}  // namespace
}  // namespace coretest

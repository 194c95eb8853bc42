// Descriptors registered with the world wake the realtime loop when they become readable.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/core/application.h"
#include "engine/core/clock.h"
#include "engine/core/realtime_loop.h"
#include "engine/core/world.h"

namespace coretest {
namespace {

using engine::World;

// Ends a loop that would otherwise wait forever, so that a missing wake fails the test
// instead of hanging it.
class HangGuard {
 public:
  explicit HangGuard(World& world)
      : thread_([this, &world] {
          std::unique_lock lock(mutex_);
          if (cv_.wait_for(lock, std::chrono::seconds(30), [this] { return done_; })) return;
          fired_ = true;
          world.Post([] { engine::Application::Quit(); });
        }) {}
  ~HangGuard() { Finish(); }
  void Finish() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  bool fired() {
    std::lock_guard lock(mutex_);
    return fired_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
  bool fired_ = false;
  std::thread thread_;
};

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

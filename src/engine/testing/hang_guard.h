#pragma once
// For tests of the realtime loop: ends a loop that would otherwise wait forever (after 30 s
// of wall time it asks the world to quit), so that a missing wake fails the test instead of
// hanging it. Finish (or the destructor) calls it off.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/core/application.h"
#include "engine/core/world.h"

namespace engine::testing {

class HangGuard {
 public:
  explicit HangGuard(World& world)
      : thread_([this, &world] {
          std::unique_lock lock(mutex_);
          if (cv_.wait_for(lock, std::chrono::seconds(30), [this] { return done_; })) return;
          fired_ = true;
          world.Post([] { Application::Quit(); });
        }) {}
  ~HangGuard() { Finish(); }
  HangGuard(const HangGuard&) = delete;
  HangGuard& operator=(const HangGuard&) = delete;

  void Finish() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  // Whether the guard had to end the loop.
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

}  // namespace engine::testing

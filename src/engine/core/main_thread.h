#pragma once
// MainThread::Post: how library threads hand work to the main thread. The work runs in
// step 2 of the next frame of the world that was current when Post was called (for a
// particular world, call World::Post on it).

#include <functional>

namespace engine {

struct MainThread {
  static void Post(std::function<void()> work);  // thread-safe
};

}  // namespace engine

#pragma once

// One-shot and periodic timers. All timers of the process share one timer thread that
// sleeps until the earliest deadline, so a callback must be short: it runs on that
// thread and delays every other timer while it runs (fibers only enqueue from it), and
// it must not throw.

#include <cstdint>
#include <functional>
#include <memory>

namespace Threading {

namespace detail {
struct TimerState;
}

class Timer {
 public:
  using Callback = std::function<void()>;

  // Created stopped, so that the owner can publish the timer before its first call.
  explicit Timer(Callback callback);
  // Disposes the timer.
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // Calls back after dueTimeInMS (a negative due time counts as 0), then every
  // periodInMS; a period of 0 or less calls back once. Starting again replaces the
  // previous schedule. Does nothing once disposed.
  void Start(std::int64_t dueTimeInMS, std::int64_t periodInMS);

  // No call starts after this returns; a call already running finishes. Safe to call
  // from the timer's own callback and more than once.
  void Dispose();

 private:
  std::shared_ptr<detail::TimerState> state_;
};

}  // namespace Threading

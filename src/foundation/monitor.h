#pragma once

// A re-entrant lock with a wait queue: the owner may enter again, and Wait gives the
// lock up until another thread pulses. Usable with std::lock_guard and std::unique_lock.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace Threading {

class Monitor {
 public:
  Monitor() = default;
  Monitor(const Monitor&) = delete;
  Monitor& operator=(const Monitor&) = delete;

  void Enter();
  // Throws SynchronizationLockException when the calling thread does not hold it.
  void Exit();
  bool IsEnteredByCurrentThread() const;

  // Releases every level of the caller's hold, waits for a pulse (or the time-out),
  // then takes the lock back at the same depth. Returns false on time-out. The caller
  // must hold the lock.
  void Wait();
  bool Wait(std::chrono::milliseconds timeout);
  // Wakes the longest waiting thread, or all of them. The caller must hold the lock.
  void Pulse();
  void PulseAll();

  void lock() { Enter(); }
  void unlock() { Exit(); }

 private:
  // One per waiting thread, linked in arrival order; it lives on the waiter's stack.
  struct Waiter {
    std::condition_variable wake;
    bool pulsed = false;
    Waiter* next = nullptr;
  };

  bool WaitUntil(const std::chrono::steady_clock::time_point* deadline);
  void RequireOwner(const char* operation) const;
  void Unlink(Waiter* waiter);

  mutable std::mutex mutex_;
  std::condition_variable released_;
  std::thread::id owner_;
  unsigned depth_ = 0;
  Waiter* firstWaiter_ = nullptr;
  Waiter* lastWaiter_ = nullptr;
};

}  // namespace Threading

/*
 * Keeps ownership as plain state, owner_ and depth_, guarded by mutex_, which is held for the
 * bookkeeping and not for as long as a caller owns the monitor. Threads that want ownership sleep
 * on released_ until depth_ is 0. Threads in Wait sleep on their own Waiter until a pulse unlinks
 * and marks it, then compete for ownership like the others.
 */
#include "foundation/monitor.h"

#include <string>

#include "foundation/threading_errors.h"

namespace Threading {

void Monitor::Enter() {
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock lock(mutex_);
  if (depth_ > 0 && owner_ == self) {
    ++depth_;
    return;
  }
  released_.wait(lock, [this] { return depth_ == 0; });
  owner_ = self;
  depth_ = 1;
}

void Monitor::Exit() {
  {
    std::lock_guard lock(mutex_);
    RequireOwner("Exit");
    if (--depth_ > 0) return;
    owner_ = std::thread::id();
  }
  released_.notify_one();
}

bool Monitor::IsEnteredByCurrentThread() const {
  std::lock_guard lock(mutex_);
  return depth_ > 0 && owner_ == std::this_thread::get_id();
}

void Monitor::Wait() { WaitUntil(nullptr); }

bool Monitor::Wait(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  return WaitUntil(&deadline);
}

bool Monitor::WaitUntil(const std::chrono::steady_clock::time_point* deadline) {
  std::unique_lock lock(mutex_);
  RequireOwner("Wait");
  Waiter waiter;
  // Queued while the caller is still the owner, so a Pulse made as soon as the lock is given up
  // finds this waiter.
  if (lastWaiter_ != nullptr) {
    lastWaiter_->next = &waiter;
  } else {
    firstWaiter_ = &waiter;
  }
  lastWaiter_ = &waiter;

  const unsigned depth = depth_;
  depth_ = 0;
  owner_ = std::thread::id();
  released_.notify_one();

  const auto isPulsed = [&waiter] { return waiter.pulsed; };
  if (deadline == nullptr) {
    waiter.wake.wait(lock, isPulsed);
  } else if (!waiter.wake.wait_until(lock, *deadline, isPulsed)) {
    // The Waiter lives in this stack frame, so after a time-out it must leave the queue before the
    // function returns.
    Unlink(&waiter);
  }

  // The deadline does not cover this wait: even a timed-out call returns only once it owns the
  // lock again.
  released_.wait(lock, [this] { return depth_ == 0; });
  owner_ = std::this_thread::get_id();
  depth_ = depth;
  return waiter.pulsed;
}

void Monitor::Pulse() {
  std::lock_guard lock(mutex_);
  RequireOwner("Pulse");
  if (Waiter* waiter = firstWaiter_) {
    Unlink(waiter);
    waiter->pulsed = true;
    // Notified with mutex_ held, so the woken thread cannot return and destroy its Waiter before
    // this call is done.
    waiter->wake.notify_one();
  }
}

void Monitor::PulseAll() {
  std::lock_guard lock(mutex_);
  RequireOwner("PulseAll");
  while (Waiter* waiter = firstWaiter_) {
    Unlink(waiter);
    waiter->pulsed = true;
    waiter->wake.notify_one();
  }
}

void Monitor::RequireOwner(const char* operation) const {
  if (depth_ == 0 || owner_ != std::this_thread::get_id()) {
    throw SynchronizationLockException(std::string("Monitor::") + operation +
                                       " called by a thread that does not hold the lock.");
  }
}

void Monitor::Unlink(Waiter* waiter) {
  Waiter* previous = nullptr;
  for (Waiter* current = firstWaiter_; current != nullptr; current = current->next) {
    if (current != waiter) {
      previous = current;
      continue;
    }
    (previous != nullptr ? previous->next : firstWaiter_) = current->next;
    if (lastWaiter_ == current) lastWaiter_ = previous;
    current->next = nullptr;
    return;
  }
}

}  // namespace Threading

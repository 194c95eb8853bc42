#pragma once

// Waiting helpers for the concurrency tests. Nothing here sleeps: tests wait on
// promises and condition variables with generous time-outs, which only matter when
// the code under test hangs.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

#include "foundation/default_executor.h"
#include "foundation/execution_context.h"

namespace concurrency_test {

inline constexpr std::chrono::seconds kPatience{20};

// A one-shot event that any number of threads can wait for. The state is shared, so a
// Set that is still finishing on one thread survives the waiter destroying the Signal
// as soon as it wakes.
class Signal {
 public:
  void Set() const {
    const std::shared_ptr<State> state = state_;
    std::lock_guard lock(state->mutex);
    state->set = true;
    state->changed.notify_all();
  }
  // True when set within the time-out.
  bool Wait() const {
    const std::shared_ptr<State> state = state_;
    std::unique_lock lock(state->mutex);
    return state->changed.wait_for(lock, kPatience, [&] { return state->set; });
  }
  bool IsSet() const {
    std::lock_guard lock(state_->mutex);
    return state_->set;
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool set = false;
  };
  const std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Runs each action through a DefaultExecutor and lets tests wait for a number of
// completed actions, the fiber's wind-down marker included.
class CountingExecutor : public QeConcurrencyUtility::IExecutor {
 public:
  explicit CountingExecutor(QeConcurrencyUtility::ExceptionHandler handler = nullptr)
      : inner_(std::move(handler)) {}

  void Execute(const QeConcurrencyUtility::Action& action) override {
    try {
      inner_.Execute(action);
    } catch (...) {
      Count();
      throw;
    }
    Count();
  }

  bool WaitForCount(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kPatience, [&] { return executed_ >= count; });
  }

  bool WaitUntil(const std::function<bool()>& condition) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kPatience, condition);
  }

  std::size_t executed() {
    std::lock_guard lock(mutex_);
    return executed_;
  }

 private:
  void Count() {
    std::lock_guard lock(mutex_);
    ++executed_;
    changed_.notify_all();
  }

  QeConcurrencyUtility::DefaultExecutor inner_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t executed_ = 0;
};

}  // namespace concurrency_test

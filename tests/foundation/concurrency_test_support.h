#pragma once

// Waiting helpers for the concurrency tests. Nothing here sleeps: tests wait on
// promises and condition variables with generous time-outs, which only matter when
// the code under test hangs.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <mutex>

#include "foundation/default_executor.h"
#include "foundation/execution_context.h"

namespace concurrency_test {

inline constexpr std::chrono::seconds kPatience{20};

// A one-shot event that any number of threads can wait for.
class Signal {
 public:
  Signal() : future_(promise_.get_future().share()) {}
  void Set() {
    std::call_once(once_, [this] { promise_.set_value(); });
  }
  // True when set within the time-out.
  bool Wait() const { return future_.wait_for(kPatience) == std::future_status::ready; }
  bool IsSet() const { return future_.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }

 private:
  std::promise<void> promise_;
  std::shared_future<void> future_;
  std::once_flag once_;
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
    {
      std::lock_guard lock(mutex_);
      ++executed_;
    }
    changed_.notify_all();
  }

  QeConcurrencyUtility::DefaultExecutor inner_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t executed_ = 0;
};

}  // namespace concurrency_test

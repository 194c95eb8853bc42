#pragma once

// Delayed and periodic actions of a fiber. The timers only enqueue onto the fiber, so a
// periodic action never overlaps itself and runs in order with the fiber's other work;
// an occurrence that comes due while the fiber is busy waits in its queue.
//
// Every scheduled action refers to its fiber weakly: once the fiber is gone nothing
// more can run on it, and its timers stop at their next firing.

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

#include "foundation/execution_context.h"
#include "foundation/threading_timer.h"

namespace QeConcurrencyUtility {

class Scheduler {
 public:
  Scheduler() = default;
  explicit Scheduler(std::weak_ptr<IExecutionContext> executionContext)
      : executionContext_(std::move(executionContext)) {}

  // A delay of 0 or less queues the action at once (cancellable until it runs);
  // otherwise a one-shot timer queues it after the delay.
  std::shared_ptr<IScheduledActionCanceller> Schedule(Action action, std::int64_t dueTimeInMS);
  // Queues the action after the delay (0 included) and then every period; a period of 0 or
  // less queues it once.
  std::shared_ptr<IScheduledActionCanceller> ScheduleOnInterval(Action action, std::int64_t dueTimeInMS,
                                                                std::int64_t periodInMS);

 private:
  std::weak_ptr<IExecutionContext> executionContext_;
};

// An action queued at once whose run can still be cancelled.
class PendingAction : public IScheduledActionCanceller {
 public:
  explicit PendingAction(Action action) : action_(std::move(action)) {}

  void Cancel() override { cancelled_.store(true, std::memory_order_relaxed); }
  void Dispose() { Cancel(); }
  // Runs the action unless cancelled.
  void Execute();

 private:
  const Action action_;
  std::atomic<bool> cancelled_{false};
};

// An action that a timer queues on the fiber once or every period.
class ScheduledAction : public IScheduledActionCanceller,
                        public std::enable_shared_from_this<ScheduledAction> {
 public:
  // A period of 0 or less makes a one-shot.
  ScheduledAction(std::weak_ptr<IExecutionContext> executionContext, Action action, std::int64_t dueTimeInMS,
                  std::int64_t periodInMS)
      : executionContext_(std::move(executionContext)),
        action_(std::move(action)),
        dueTimeInMS_(dueTimeInMS),
        periodInMS_(periodInMS) {}
  ~ScheduledAction() override;

  void Start();
  void Cancel() override;
  void Dispose() { Cancel(); }

  // Whether the timer is still set: false once a one-shot has fired or after Cancel.
  bool HasTimer() const { return timer_.load(std::memory_order_acquire) != nullptr; }

 private:
  void OnTimer();
  // Takes the timer out atomically, so racing cancels dispose it once.
  void DisposeTimer();

  const std::weak_ptr<IExecutionContext> executionContext_;
  const Action action_;
  const std::int64_t dueTimeInMS_;
  const std::int64_t periodInMS_;
  // Owned; the timer's callback keeps this object alive until the timer is disposed.
  std::atomic<Threading::Timer*> timer_{nullptr};
  std::atomic<bool> cancelled_{false};
};

}  // namespace QeConcurrencyUtility

#include "foundation/scheduler.h"

#include <utility>

namespace QeConcurrencyUtility {

std::shared_ptr<IScheduledActionCanceller> Scheduler::Schedule(Action action, std::int64_t dueTimeInMS) {
  if (dueTimeInMS <= 0) {
    auto pending = std::make_shared<PendingAction>(std::move(action));
    if (auto executionContext = executionContext_.lock()) {
      executionContext->Enqueue([pending] { pending->Execute(); });
    }
    return pending;
  }
  auto scheduled = std::make_shared<ScheduledAction>(executionContext_, std::move(action), dueTimeInMS, -1);
  scheduled->Start();
  return scheduled;
}

std::shared_ptr<IScheduledActionCanceller> Scheduler::ScheduleOnInterval(Action action, std::int64_t dueTimeInMS,
                                                                         std::int64_t periodInMS) {
  auto scheduled = std::make_shared<ScheduledAction>(executionContext_, std::move(action), dueTimeInMS, periodInMS);
  scheduled->Start();
  return scheduled;
}

void PendingAction::Execute() {
  if (!cancelled_.load(std::memory_order_relaxed)) action_();
}

ScheduledAction::~ScheduledAction() { delete timer_.exchange(nullptr); }

void ScheduledAction::Start() {
  // The timer is published before it starts, so that even a first firing that comes
  // at once finds it to dispose.
  auto* timer = new Threading::Timer([self = shared_from_this()] { self->OnTimer(); });
  timer_.store(timer, std::memory_order_release);
  timer->Start(dueTimeInMS_, periodInMS_);
}

void ScheduledAction::Cancel() {
  cancelled_.store(true, std::memory_order_relaxed);
  DisposeTimer();
}

void ScheduledAction::OnTimer() {
  const bool cancelled = cancelled_.load(std::memory_order_relaxed);
  // A period of 0 fires once too: its timer, which holds this action through its callback,
  // must go now or the two keep each other alive.
  if (periodInMS_ <= 0 || cancelled) {
    DisposeTimer();
    if (cancelled) return;
  }
  auto executionContext = executionContext_.lock();
  if (!executionContext) {
    DisposeTimer();
    return;
  }
  executionContext->Enqueue([self = shared_from_this()] {
    if (self->action_ && !self->cancelled_.load(std::memory_order_relaxed)) self->action_();
  });
}

void ScheduledAction::DisposeTimer() { delete timer_.exchange(nullptr, std::memory_order_acq_rel); }

}  // namespace QeConcurrencyUtility

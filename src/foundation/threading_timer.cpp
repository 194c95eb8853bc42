#include "foundation/threading_timer.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace Threading {

namespace {

using Clock = std::chrono::steady_clock;

// Deadline first; the sequence number keeps timers due at the same instant in the
// order they were started.
struct DueKey {
  Clock::time_point deadline;
  std::uint64_t sequence;
  bool operator<(const DueKey& other) const {
    return deadline != other.deadline ? deadline < other.deadline : sequence < other.sequence;
  }
};

}  // namespace

namespace detail {

struct TimerState {
  explicit TimerState(Timer::Callback callback) : callback(std::move(callback)) {}

  const Timer::Callback callback;
  // Guarded by the timer thread's mutex.
  Clock::duration period{};
  DueKey key{};
  bool scheduled = false;
  bool disposed = false;
};

}  // namespace detail

namespace {

using detail::TimerState;

class TimerThread {
 public:
  // Never torn down, like the worker pool, so that timers still set at exit stay valid.
  static TimerThread& Instance() {
    static TimerThread* const instance = new TimerThread();
    return *instance;
  }

  void Start(const std::shared_ptr<TimerState>& state, std::int64_t dueTimeInMS,
             std::int64_t periodInMS) {
    const auto due = std::chrono::milliseconds(dueTimeInMS < 0 ? 0 : dueTimeInMS);
    const auto period = std::chrono::milliseconds(periodInMS > 0 ? periodInMS : 0);
    Timers::node_type replaced;
    bool earliest = false;
    {
      std::lock_guard lock(mutex_);
      if (state->disposed) return;
      if (state->scheduled) replaced = timers_.extract(state->key);
      state->period = period;
      earliest = Insert(state, Clock::now() + due);
    }
    if (earliest) changed_.notify_one();
  }

  void Dispose(TimerState& state) {
    // The extracted entry may hold the last reference to the callback, whose captures
    // must not be destroyed under the mutex: they may start or dispose timers.
    Timers::node_type removed;
    std::lock_guard lock(mutex_);
    state.disposed = true;
    if (state.scheduled) {
      removed = timers_.extract(state.key);
      state.scheduled = false;
    }
  }

 private:
  using Timers = std::map<DueKey, std::shared_ptr<TimerState>>;

  TimerThread() { std::thread([this] { Run(); }).detach(); }

  // Caller holds mutex_. Returns whether the timer is now the earliest one.
  bool Insert(const std::shared_ptr<TimerState>& state, Clock::time_point deadline) {
    state->key = DueKey{deadline, nextSequence_++};
    state->scheduled = true;
    const auto inserted = timers_.emplace(state->key, state).first;
    return inserted == timers_.begin();
  }

  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (timers_.empty()) {
        changed_.wait(lock);
        continue;
      }
      const Clock::time_point now = Clock::now();
      const auto first = timers_.begin();
      if (first->first.deadline > now) {
        // A copy: the entry may be gone by the time the wait returns.
        const Clock::time_point deadline = first->first.deadline;
        changed_.wait_until(lock, deadline);
        continue;
      }
      // Keep the state alive while its callback runs, even if the callback disposes
      // the timer that owns it.
      std::shared_ptr<TimerState> firing = first->second;
      timers_.erase(first);
      firing->scheduled = false;
      if (firing->period > Clock::duration::zero()) {
        // A timer that fell behind fires once now rather than in a burst.
        Clock::time_point next = firing->key.deadline + firing->period;
        if (next < now) next = now;
        Insert(firing, next);
      }
      lock.unlock();
      firing->callback();
      firing.reset();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  Timers timers_;
  std::uint64_t nextSequence_ = 0;
};

}  // namespace

Timer::Timer(Callback callback) : state_(std::make_shared<TimerState>(std::move(callback))) {}

Timer::~Timer() { Dispose(); }

void Timer::Start(std::int64_t dueTimeInMS, std::int64_t periodInMS) {
  TimerThread::Instance().Start(state_, dueTimeInMS, periodInMS);
}

void Timer::Dispose() { TimerThread::Instance().Dispose(*state_); }

}  // namespace Threading

#include "engine/routines/routine.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace engine {
namespace detail {

enum class Parked : unsigned char {
  Nowhere,  // running, or not yet parked
  AfterUpdate,
  FixedStep,
  EndOfFrame,
  Ready,
  Child,   // awaiting `child`
  Handle,  // awaiting `target`
};

// The scheduler's record of one started routine. Handles point here weakly, so a record
// outlives its frame while handles to it remain.
struct Task : std::enable_shared_from_this<Task> {
  std::coroutine_handle<RoutinePromise> coro;
  RoutineScheduler* scheduler = nullptr;
  const void* owner = nullptr;
  std::list<std::shared_ptr<Task>>::iterator where;  // in the scheduler's task list

  Parked parked = Parked::Nowhere;
  WaitDesc wait;
  long long waitFrame = 0;
  double waitStart = 0;

  Task* parent = nullptr;        // awaits this one as its child
  Task* child = nullptr;         // the child this one awaits
  Task* target = nullptr;        // awaited through a handle
  std::vector<Task*> waiters;    // routines awaiting this one through a handle

  std::exception_ptr error;  // rethrown where the routine goes on (from a child or a predicate)
  bool executing = false;    // its code is on the stack: the frame must not be destroyed
  bool ended = false;
  bool stopped = false;
};

namespace {

void RethrowPending(Task* t) {
  if (t->error) std::rethrow_exception(std::exchange(t->error, nullptr));
}

void Forget(std::vector<Task*>& list, Task* t) {
  auto it = std::find(list.begin(), list.end(), t);
  if (it != list.end()) *it = nullptr;
}

void DestroyFrame(Task* t) {
  if (auto coro = std::exchange(t->coro, {})) coro.destroy();
}

}  // namespace

void WaitAwaiter::await_suspend(std::coroutine_handle<>) {
  if (task_->ended) return;  // stopped during this step: stay suspended until destroyed
  task_->scheduler->Park(task_, wait_);
}

void WaitAwaiter::await_resume() { RethrowPending(task_); }

bool ChildAwaiter::await_ready() {
  if (parent_->ended) return false;
  if (!child_) return true;
  const bool waiting = parent_->scheduler->StartChild(parent_, child_);
  return !waiting && !parent_->ended;
}

void ChildAwaiter::await_suspend(std::coroutine_handle<>) noexcept {
  if (!parent_->ended) parent_->parked = Parked::Child;
}

void ChildAwaiter::await_resume() { RethrowPending(parent_); }

bool HandleAwaiter::await_ready() const noexcept {
  if (task_->ended) return false;
  auto target = target_.task_.lock();
  return !target || target->ended;
}

void HandleAwaiter::await_suspend(std::coroutine_handle<>) {
  if (task_->ended) return;
  auto target = target_.task_.lock();  // alive: await_ready just said so
  target->waiters.push_back(task_);
  task_->target = target.get();
  task_->parked = Parked::Handle;
}

void HandleAwaiter::await_resume() { RethrowPending(task_); }

}  // namespace detail

using detail::Parked;
using detail::Task;
using detail::WaitKind;
using detail::DestroyFrame;

Routine::Routine(Routine&& other) noexcept : coro_(std::exchange(other.coro_, {})) {}

Routine& Routine::operator=(Routine&& other) noexcept {
  if (this != &other) {
    if (coro_) coro_.destroy();
    coro_ = std::exchange(other.coro_, {});
  }
  return *this;
}

Routine::~Routine() {
  if (coro_) coro_.destroy();
}

RoutineHandle::operator bool() const noexcept {
  auto t = task_.lock();
  return t && !t->ended;
}

RoutineScheduler::RoutineScheduler() = default;

RoutineScheduler::~RoutineScheduler() {
  destroying_ = true;
  while (!tasks_.empty()) StopChain(tasks_.front().get());
}

void RoutineScheduler::SetErrorHandler(std::function<void(std::exception_ptr)> handler) {
  onError_ = std::move(handler);
}

void RoutineScheduler::Report(std::exception_ptr error) {
  if (!error || !onError_) return;
  try {
    onError_(std::move(error));
  } catch (...) {
    // A failing handler must not take the frame loop down either.
  }
}

std::shared_ptr<Task> RoutineScheduler::NewTask(const void* owner, Routine& r) {
  auto task = std::make_shared<Task>();
  task->coro = std::exchange(r.coro_, {});
  task->coro.promise().task_ = task.get();
  task->scheduler = this;
  task->owner = owner;
  tasks_.push_back(task);
  task->where = std::prev(tasks_.end());
  return task;
}

RoutineHandle RoutineScheduler::Start(const void* owner, Routine r, const RoutineClock& now) {
  if (!r || destroying_) return {};
  // Start may be called from a routine's code inside a pass: the pass keeps its own clock.
  const RoutineClock outer = std::exchange(clock_, now);
  auto task = NewTask(owner, r);
  RunStep(task.get());
  clock_ = outer;
  if (task->ended) return {};
  return RoutineHandle(task);
}

bool RoutineScheduler::StartChild(Task* parent, Routine& child) {
  auto task = NewTask(parent->owner, child);
  task->parent = parent;
  parent->child = task.get();
  RunStep(task.get());
  return !task->ended;
}

void RoutineScheduler::Park(Task* t, const detail::WaitDesc& wait) {
  t->wait = wait;
  t->waitFrame = clock_.frameCount;
  t->waitStart = wait.kind == WaitKind::RealSeconds ? clock_.realtime : clock_.time;
  switch (wait.kind) {
    case WaitKind::EndOfFrame:
      endOfFrame_.push_back(t);
      t->parked = Parked::EndOfFrame;
      break;
    case WaitKind::FixedStep:
      fixedStep_.push_back(t);
      t->parked = Parked::FixedStep;
      break;
    default:
      afterUpdate_.push_back(t);
      t->parked = Parked::AfterUpdate;
      break;
  }
}

void RoutineScheduler::RunStep(Task* t) {
  auto keep = t->shared_from_this();  // Stop may drop the scheduler's reference mid-step
  t->executing = true;
  t->coro.resume();
  t->executing = false;
  if (t->stopped) {
    Report(std::exchange(t->coro.promise().escaped_, nullptr));
    DestroyFrame(t);
  } else if (t->coro.done()) {
    Finish(t);
  }
}

void RoutineScheduler::MakeReady(Task* t) {
  t->parked = Parked::Ready;
  t->scheduler->ready_.push_back(t);
}

void RoutineScheduler::Detach(Task* t) {
  RoutineScheduler& s = *t->scheduler;
  switch (t->parked) {
    case Parked::AfterUpdate: detail::Forget(s.afterUpdate_, t); break;
    case Parked::FixedStep: detail::Forget(s.fixedStep_, t); break;
    case Parked::EndOfFrame: detail::Forget(s.endOfFrame_, t); break;
    case Parked::Ready: detail::Forget(s.ready_, t); break;
    case Parked::Handle: std::erase(t->target->waiters, t); break;
    case Parked::Child:
    case Parked::Nowhere: break;
  }
  t->parked = Parked::Nowhere;
  t->target = nullptr;
  t->parent = nullptr;
  t->child = nullptr;
  t->waiters.clear();
  s.tasks_.erase(t->where);
}

void RoutineScheduler::Finish(Task* t) {
  auto keep = t->shared_from_this();
  std::exception_ptr error = std::exchange(t->coro.promise().escaped_, nullptr);
  Task* parent = t->parent;
  std::vector<Task*> waiters = std::move(t->waiters);
  t->ended = true;
  Detach(t);
  if (parent) {
    parent->child = nullptr;
    parent->error = std::move(error);
    // A parent that is still starting this child sees the end in its co_await directly.
    if (parent->parked == Parked::Child) MakeReady(parent);
  } else {
    Report(std::move(error));
  }
  for (Task* w : waiters) {
    w->target = nullptr;
    MakeReady(w);
  }
  DestroyFrame(t);
}

void RoutineScheduler::StopChain(Task* first) {
  // Everything that must end with `first`: its whole parent/child chain, and whatever awaits
  // any link of it through a handle, with that waiter's chain in turn.
  std::vector<std::shared_ptr<Task>> doomed;
  std::vector<Task*> pending{first};
  for (std::size_t i = 0; i < pending.size(); ++i) {
    Task* root = pending[i];
    if (root->ended) continue;
    while (root->parent) root = root->parent;
    for (Task* link = root; link; link = link->child) {
      if (link->ended) continue;
      link->ended = true;
      link->stopped = true;
      doomed.push_back(link->shared_from_this());
      pending.insert(pending.end(), link->waiters.begin(), link->waiters.end());
    }
  }
  // All bookkeeping first: destroying a frame runs destructors that may call back in.
  for (auto& t : doomed) Detach(t.get());
  for (auto& t : doomed) {
    t->scheduler->Report(std::exchange(t->error, nullptr));
    if (!t->executing) DestroyFrame(t.get());
  }
}

void RoutineScheduler::Stop(RoutineHandle h) {
  auto t = h.task_.lock();
  if (!t || t->ended || t->scheduler != this) return;
  StopChain(t.get());
}

void RoutineScheduler::StopAll(const void* owner) {
  std::vector<std::shared_ptr<Task>> victims;
  for (auto& t : tasks_) {
    if (t->owner == owner) victims.push_back(t);
  }
  for (auto& t : victims) {
    if (!t->ended) StopChain(t.get());
  }
}

void RoutineScheduler::DrainReady() {
  for (std::size_t i = 0; i < ready_.size(); ++i) {
    Task* t = std::exchange(ready_[i], nullptr);
    if (!t) continue;
    t->parked = Parked::Nowhere;
    RunStep(t);
  }
  ready_.clear();
}

RoutineScheduler::Check RoutineScheduler::CheckAfterUpdate(Task* t, const RoutineClock& now) {
  if (now.frameCount <= t->waitFrame) return Check::Keep;
  const detail::WaitDesc& wait = t->wait;
  switch (wait.kind) {
    case WaitKind::NextFrame:
      return Check::Resume;
    // The wait is a float, so compare at float precision: otherwise 0.1f, which is a little
    // more than 0.1, would miss the frame whose clock reads 0.1.
    case WaitKind::ScaledSeconds:
      return static_cast<float>(now.time - t->waitStart) >= wait.seconds ? Check::Resume
                                                                          : Check::Keep;
    case WaitKind::RealSeconds:
      return static_cast<float>(now.realtime - t->waitStart) >= wait.seconds ? Check::Resume
                                                                              : Check::Keep;
    default:
      break;
  }
  // Game code runs here, and it may stop this very routine, whose frame holds the predicate.
  auto keep = t->shared_from_this();
  t->executing = true;
  bool done = true;
  try {
    switch (wait.kind) {
      case WaitKind::Until: done = (*wait.predicate)(); break;
      case WaitKind::While: done = !(*wait.predicate)(); break;
      default: done = !wait.poll(wait.object); break;
    }
  } catch (...) {
    t->error = std::current_exception();
  }
  t->executing = false;
  if (t->ended) {
    Report(std::exchange(t->error, nullptr));
    DestroyFrame(t);
    return Check::Gone;
  }
  return done ? Check::Resume : Check::Keep;
}

void RoutineScheduler::ResumeAfterUpdate(const RoutineClock& now) {
  if (inPass_ || destroying_) return;
  inPass_ = true;
  clock_ = now;
  // Compacts in place: only the entries present when the pass began are visited, and entries
  // added meanwhile (routines that waited again, or were started) stay behind them.
  std::vector<Task*>& list = afterUpdate_;
  const std::size_t n = list.size();
  DrainReady();
  std::size_t kept = 0;
  for (std::size_t i = 0; i < n; ++i) {
    Task* t = std::exchange(list[i], nullptr);
    if (!t) continue;
    switch (CheckAfterUpdate(t, now)) {
      case Check::Keep:
        list[kept++] = t;
        break;
      case Check::Resume:
        t->parked = Parked::Nowhere;
        RunStep(t);
        DrainReady();
        break;
      case Check::Gone:
        break;
    }
  }
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(kept),
             list.begin() + static_cast<std::ptrdiff_t>(n));
  inPass_ = false;
}

void RoutineScheduler::ResumeAll(std::vector<Task*>& list) {
  const std::size_t n = list.size();
  DrainReady();
  for (std::size_t i = 0; i < n; ++i) {
    Task* t = std::exchange(list[i], nullptr);
    if (!t) continue;
    t->parked = Parked::Nowhere;
    RunStep(t);
    DrainReady();
  }
  list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(n));
}

void RoutineScheduler::ResumeFixedStep(const RoutineClock& now) {
  if (inPass_ || destroying_) return;
  inPass_ = true;
  clock_ = now;
  ResumeAll(fixedStep_);
  inPass_ = false;
}

void RoutineScheduler::ResumeEndOfFrame(const RoutineClock& now) {
  if (inPass_ || destroying_) return;
  inPass_ = true;
  clock_ = now;
  ResumeAll(endOfFrame_);
  inPass_ = false;
}

double RoutineScheduler::EarliestDeadline(WaitKind kind) const {
  double best = std::numeric_limits<double>::infinity();
  for (const Task* t : afterUpdate_) {
    if (t && t->wait.kind == kind) best = std::min(best, t->waitStart + t->wait.seconds);
  }
  return best;
}

double RoutineScheduler::NextScaledDeadline() const { return EarliestDeadline(WaitKind::ScaledSeconds); }

double RoutineScheduler::NextRealtimeDeadline() const { return EarliestDeadline(WaitKind::RealSeconds); }

}  // namespace engine

#include "foundation/pool_fiber.h"

#include <algorithm>
#include <utility>

#include "engine/core/held_wakes.h"
#include "engine/core/main_thread.h"
#include "foundation/default_executor.h"
#include "foundation/thread_pool.h"
#include "foundation/work_in_flight.h"

#if defined(__GLIBCXX__)
#include <cxxabi.h>
#endif

namespace QeConcurrencyUtility {

namespace {

// The registry outlives every fiber: it is never destroyed, so a flush that winds its
// fiber down during process exit still finds it.
std::mutex& collectionsLock() {
  static auto* const lock = new std::mutex();
  return *lock;
}

std::vector<std::shared_ptr<PoolFiber>>& poolFibers() {
  static auto* const fibers = new std::vector<std::shared_ptr<PoolFiber>>();
  return *fibers;
}

}  // namespace

std::shared_ptr<PoolFiber> PoolFiber::Create(std::string name) { return Create(std::move(name), nullptr); }

std::shared_ptr<PoolFiber> PoolFiber::Create(std::string name, std::shared_ptr<IExecutor> executor) {
  return Register(std::shared_ptr<PoolFiber>(new PoolFiber(std::move(name), std::move(executor))));
}

PoolFiber::PoolFiber(std::string name, std::shared_ptr<IExecutor> executor)
    : name_(std::move(name)), executor_(executor ? std::move(executor) : std::make_shared<DefaultExecutor>()) {}

PoolFiber::~PoolFiber() = default;

void PoolFiber::AddToRegistry() {
  timer_ = Scheduler(std::weak_ptr<IExecutionContext>(weak_from_this()));
  std::lock_guard lock(collectionsLock());
  poolFibers().push_back(shared_from_this());
}

void PoolFiber::Enqueue(Action action) {
  // What the action hands to the main thread goes to the world that queued it.
  Action bound = engine::MainThread::Bind(std::move(action));
  std::lock_guard lock(fiberLock_);
  if (finalizing_) return;
  EnqueueLocked(std::move(bound));
}

void PoolFiber::EnqueueLocked(Action&& action) {
  std::shared_ptr<PoolFiber> owner = flushPending_ ? nullptr : shared_from_this();
  queue_.push_back(std::move(action));
  if (!owner) return;
  // From here until the queue is empty again the fiber counts as working.
  Threading::WorkInFlight::Begin();
  // A flush that starts at once still waits for fiberLock_, so it sees the flag set.
  Threading::ThreadPool::Shared().QueueWorkItem(&PoolFiber::FlushThunk, this);
  flushPending_ = true;
  flushOwner_ = std::move(owner);
}

std::shared_ptr<IScheduledActionCanceller> PoolFiber::Schedule(Action action, std::int64_t dueTimeInMS) {
  return timer_.Schedule(engine::MainThread::Bind(std::move(action)), dueTimeInMS);
}

std::shared_ptr<IScheduledActionCanceller> PoolFiber::ScheduleOnInterval(Action action, std::int64_t dueTimeInMS,
                                                                         std::int64_t periodInMS) {
  return timer_.ScheduleOnInterval(engine::MainThread::Bind(std::move(action)), dueTimeInMS, periodInMS);
}

std::vector<std::shared_ptr<PoolFiber>> PoolFiber::GetAllFibers() {
  std::lock_guard lock(collectionsLock());
  return poolFibers();
}

std::shared_ptr<IFiberFinalizer> PoolFiber::FinalizeFiber() {
  // Leaving the registry must not end the fiber in the middle of this call.
  const std::shared_ptr<PoolFiber> self = shared_from_this();
  std::shared_ptr<IFiberFinalizer> finalizer;
  {
    std::lock_guard lock(collectionsLock());
    finalizer = FinalizeLocked(true);
  }
  // The caller waits for the marker next, often on the loop's thread inside a frame.
  engine::HeldWakes::Release();
  return finalizer;
}

std::vector<std::shared_ptr<IFiberFinalizer>> PoolFiber::FinalizeAllFibers() {
  // Declared before the lock so that fibers this releases die outside it.
  std::vector<std::shared_ptr<PoolFiber>> fibers;
  std::vector<std::shared_ptr<IFiberFinalizer>> finalizers;
  {
    std::lock_guard lock(collectionsLock());
    fibers.swap(poolFibers());
    for (const std::shared_ptr<PoolFiber>& fiber : fibers) {
      if (auto finalizer = fiber->FinalizeLocked(false)) finalizers.push_back(std::move(finalizer));
    }
  }
  engine::HeldWakes::Release();
  return finalizers;
}

std::shared_ptr<IFiberFinalizer> PoolFiber::FinalizeLocked(bool removeFromRegistry) {
  std::lock_guard lock(fiberLock_);
  if (finalizing_) return nullptr;
  if (removeFromRegistry) {
    auto& fibers = poolFibers();
    const auto it = std::find_if(fibers.begin(), fibers.end(),
                                 [this](const std::shared_ptr<PoolFiber>& fiber) { return fiber.get() == this; });
    if (it != fibers.end()) fibers.erase(it);
  }
  auto finalizer = std::make_shared<PoolFiberFinalizer>();
  EnqueueLocked([finalizer] { finalizer->SetFinalized(); });
  finalizing_ = true;
  return finalizer;
}

void PoolFiber::Dispose() { Dispose(true); }

void PoolFiber::Dispose(bool disposing) {
  if (disposed_.exchange(true)) return;
  FinalizeFiber();
  OnDisposed(disposing);
}

void PoolFiber::OnDisposed(bool) {}

void PoolFiber::FlushThunk(void* fiber) { static_cast<PoolFiber*>(fiber)->Flush(); }

void PoolFiber::Flush() {
  // Declared first so that, when it holds the last reference, the fiber dies after
  // everything here is done with it.
  std::shared_ptr<PoolFiber> release;
  Threading::ThreadPool& pool = Threading::ThreadPool::Shared();
  for (;;) {
    if (!PollEnqueuedActions(release)) return;
    for (const Action& action : toExecuted_) {
      try {
        executor_->Execute(action);
#if defined(__GLIBCXX__)
      } catch (const abi::__forced_unwind&) {
        throw;
#endif
      } catch (...) {
        ReportActionError(std::current_exception());
      }
    }
    // Destroys the batch's captures outside the lock; they may enqueue here again.
    toExecuted_.clear();
    // What was queued meanwhile runs on this thread at once, unless other work waits for a
    // thread: then this fiber goes to the back, behind it. Either way the flush stays
    // pending, so nobody else starts one and the order holds.
    if (!pool.HasWaitingWork()) continue;
    std::lock_guard lock(fiberLock_);
    if (!queue_.empty()) {
      pool.QueueWorkItem(&PoolFiber::FlushThunk, this);
      return;
    }
    flushPending_ = false;
    Threading::WorkInFlight::End();
    release = std::move(flushOwner_);
    return;
  }
}

bool PoolFiber::PollEnqueuedActions(std::shared_ptr<PoolFiber>& release) {
  std::lock_guard lock(fiberLock_);
  if (queue_.empty()) {
    flushPending_ = false;
    Threading::WorkInFlight::End();
    release = std::move(flushOwner_);
    return false;
  }
  queue_.swap(toExecuted_);
  queue_.clear();
  return true;
}

}  // namespace QeConcurrencyUtility

#pragma once

// A fiber: a named serial queue of actions run on the shared worker pool. Actions of
// one fiber run one at a time in the order they were queued (consecutive batches may
// run on different threads); different fibers run in parallel. A fiber holds a pool
// thread only while it has work, and runs everything queued since its last batch as
// one work item; what was queued meanwhile it runs next on the same thread, unless other
// work waits for a thread.
//
// Every fiber is kept in a process-wide registry until it is wound down, so that
// queued work finishes even when its creator lets go. Winding down (FinalizeFiber)
// refuses every later action and returns a marker that turns true once the actions
// queued before it have run.
//
// Fibers live in shared_ptrs: create them with Create, and a derived fiber through
// Register from its own factory.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/execution_context.h"
#include "foundation/scheduler.h"

namespace QeConcurrencyUtility {

class PoolFiber : public IExecutionContext, public std::enable_shared_from_this<PoolFiber> {
 public:
  class PoolFiberFinalizer : public IFiberFinalizer {
   public:
    bool isFinalized() const override { return isFinalized_.load(std::memory_order_acquire); }
    void SetFinalized() { isFinalized_.store(true, std::memory_order_release); }

   private:
    std::atomic<bool> isFinalized_{false};
  };

  // With a DefaultExecutor that has no exception handler.
  static std::shared_ptr<PoolFiber> Create(std::string name);
  // A null executor means a DefaultExecutor.
  static std::shared_ptr<PoolFiber> Create(std::string name, std::shared_ptr<IExecutor> executor);

  ~PoolFiber() override;
  PoolFiber(const PoolFiber&) = delete;
  PoolFiber& operator=(const PoolFiber&) = delete;

  const std::string& name() const { return name_; }

  // Any thread. Dropped silently once the fiber is winding down.
  void Enqueue(Action action) override;

  // Runs the action once on this fiber after the delay (see Scheduler).
  std::shared_ptr<IScheduledActionCanceller> Schedule(Action action, std::int64_t dueTimeInMS);
  // Runs the action on this fiber after the delay, then every period.
  std::shared_ptr<IScheduledActionCanceller> ScheduleOnInterval(Action action, std::int64_t dueTimeInMS,
                                                                std::int64_t periodInMS);

  // A copy of the registry.
  static std::vector<std::shared_ptr<PoolFiber>> GetAllFibers();
  // Winds this fiber down and takes it out of the registry; null when it was already
  // winding down.
  std::shared_ptr<IFiberFinalizer> FinalizeFiber();
  // Winds every registered fiber down and empties the registry.
  static std::vector<std::shared_ptr<IFiberFinalizer>> FinalizeAllFibers();

  // Winds the fiber down, then calls OnDisposed(true); later calls do nothing.
  virtual void Dispose();

 protected:
  PoolFiber(std::string name, std::shared_ptr<IExecutor> executor);

  // Binds a newly made fiber to its scheduler and adds it to the registry; every
  // factory of a derived fiber must pass its new fiber through here.
  template <typename Fiber>
  static std::shared_ptr<Fiber> Register(std::shared_ptr<Fiber> fiber) {
    static_cast<PoolFiber&>(*fiber).AddToRegistry();
    return fiber;
  }

  // For derived fibers; does nothing here.
  virtual void OnDisposed(bool disposing);

 private:
  static void FlushThunk(void* fiber);
  void AddToRegistry();
  // Caller holds fiberLock_.
  void EnqueueLocked(Action&& action);
  // Caller holds the registry lock.
  std::shared_ptr<IFiberFinalizer> FinalizeLocked(bool removeFromRegistry);
  void Dispose(bool disposing);
  void Flush();
  // Swaps the buffers; false (and the flush ends) when nothing is queued.
  bool PollEnqueuedActions(std::shared_ptr<PoolFiber>& release);

  const std::string name_;
  std::vector<Action> queue_;       // receives actions between batches
  std::vector<Action> toExecuted_;  // the batch being run
  bool flushPending_ = false;
  // Keeps the fiber alive while a flush is posted or running, so a fiber whose last
  // owner let go still finishes its queue.
  std::shared_ptr<PoolFiber> flushOwner_;
  std::mutex fiberLock_;  // guards queue_, flushPending_, flushOwner_, finalizing_
  Scheduler timer_;
  const std::shared_ptr<IExecutor> executor_;
  bool finalizing_ = false;
  std::atomic<bool> disposed_{false};
};

}  // namespace QeConcurrencyUtility

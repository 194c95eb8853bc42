#pragma once

// The worker threads that every fiber's batches run on. Work items are a function
// pointer and its argument, so posting never allocates once the queue has grown to
// the process's peak backlog.
//
// A post wakes a sleeping thread only when no thread already woken is on its way to the
// work; a thread that takes an item while more wait wakes the next sleeper before it runs
// its own, and one that finishes an item takes the next before it sleeps. So every waiting
// item has a thread on its way however long the items before it block, while a burst that
// one thread gets through in time wakes that thread alone.
//
// A post from a thread that holds its wakes (engine::HeldWakes, the loop's thread through a
// frame) wakes nobody until the hold ends; by then a thread may have taken the work anyway.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace Threading {

class ThreadPool {
 public:
  using WorkCallback = void (*)(void* state);

  // The process-wide pool, one thread per CPU this process may run on (at least two, so
  // that an item waiting for another item never waits for ever). It is never torn down, so
  // work still running at exit cannot meet a destroyed queue. A forked child gets a pool of
  // its own on first use.
  static ThreadPool& Shared();
  // The CPUs this process may run on (its affinity mask), else the hardware threads; at
  // least one.
  static unsigned UsableCpus();

  explicit ThreadPool(unsigned threadCount);
  // Runs the work already queued, then joins the threads.
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Runs callback(state) on one of the threads, in posting order among idle threads.
  // The callback must not throw.
  void QueueWorkItem(WorkCallback callback, void* state);

  // Whether items wait for a thread: a worker that could go on with more of its own work
  // gives the thread up to them instead. A hint; it may be stale by the time it is read.
  bool HasWaitingWork() const { return waiting_.load(std::memory_order_relaxed) > 0; }

  unsigned ThreadCount() const { return static_cast<unsigned>(threads_.size()); }

 private:
  struct WorkItem {
    WorkCallback callback;
    void* state;
  };

  void Run();
  // With mutex_ held: whether a sleeper should be told now, counting it on its way if so.
  bool TakeWake();
  static void ReleaseHeldWake(void* pool);

  std::mutex mutex_;
  std::condition_variable workAvailable_;
  // A ring buffer: head_ is the oldest item, count_ items follow it.
  std::vector<WorkItem> ring_;
  std::size_t head_ = 0;
  std::size_t count_ = 0;
  std::atomic<std::size_t> waiting_{0};  // count_, for HasWaitingWork
  unsigned idleThreads_ = 0;
  // Sleeping threads told to wake that have not yet woken.
  unsigned wakesOnTheirWay_ = 0;
  // A wake that a holding thread asked for and has not yet released.
  bool wakeHeld_ = false;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace Threading

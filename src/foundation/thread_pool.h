#pragma once

// The worker threads that every fiber's batches run on. Work items are a function
// pointer and its argument, so posting never allocates once the queue has grown to
// the process's peak backlog.

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace Threading {

class ThreadPool {
 public:
  using WorkCallback = void (*)(void* state);

  // The process-wide pool, one thread per hardware thread (at least two). It is never
  // torn down, so work still running at exit cannot meet a destroyed queue. A forked child
  // gets a pool of its own on first use.
  static ThreadPool& Shared();

  explicit ThreadPool(unsigned threadCount);
  // Runs the work already queued, then joins the threads.
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Runs callback(state) on one of the threads, in posting order among idle threads.
  // The callback must not throw.
  void QueueWorkItem(WorkCallback callback, void* state);

  unsigned ThreadCount() const { return static_cast<unsigned>(threads_.size()); }

 private:
  struct WorkItem {
    WorkCallback callback;
    void* state;
  };

  void Run();

  std::mutex mutex_;
  std::condition_variable workAvailable_;
  // A ring buffer: head_ is the oldest item, count_ items follow it.
  std::vector<WorkItem> ring_;
  std::size_t head_ = 0;
  std::size_t count_ = 0;
  unsigned idleThreads_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace Threading

#include "foundation/thread_pool.h"

#include <algorithm>

namespace Threading {

ThreadPool& ThreadPool::Shared() {
  static ThreadPool* const pool = new ThreadPool(std::max(2u, std::thread::hardware_concurrency()));
  return *pool;
}

ThreadPool::ThreadPool(unsigned threadCount) : ring_(64) {
  threads_.reserve(threadCount);
  for (unsigned i = 0; i < threadCount; ++i) threads_.emplace_back([this] { Run(); });
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  workAvailable_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void ThreadPool::QueueWorkItem(WorkCallback callback, void* state) {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    if (count_ == ring_.size()) {
      // Unroll the ring into a buffer twice the size; only the peak backlog allocates.
      std::vector<WorkItem> grown(ring_.size() * 2);
      for (std::size_t i = 0; i < count_; ++i) grown[i] = ring_[(head_ + i) % ring_.size()];
      ring_.swap(grown);
      head_ = 0;
    }
    ring_[(head_ + count_) % ring_.size()] = WorkItem{callback, state};
    ++count_;
    wake = idleThreads_ > 0;
  }
  if (wake) workAvailable_.notify_one();
}

void ThreadPool::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (count_ == 0) {
      if (stopping_) return;
      ++idleThreads_;
      workAvailable_.wait(lock, [this] { return count_ > 0 || stopping_; });
      --idleThreads_;
      continue;
    }
    const WorkItem item = ring_[head_];
    head_ = (head_ + 1) % ring_.size();
    --count_;
    lock.unlock();
    item.callback(item.state);
    lock.lock();
  }
}

}  // namespace Threading

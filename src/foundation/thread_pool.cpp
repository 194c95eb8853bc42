#include "foundation/thread_pool.h"

#include "engine/core/held_wakes.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>

namespace Threading {

namespace {

std::atomic<ThreadPool*> shared{nullptr};

// A forked child has none of the parent's threads, so the parent's pool would take work and
// never run it: the child makes a pool of its own on first use. The old one is left as it
// is (its locks may be held by threads that did not come along).
void ForgetSharedInChild() { shared.store(nullptr, std::memory_order_relaxed); }

}  // namespace

unsigned ThreadPool::UsableCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    if (const int usable = CPU_COUNT(&set); usable > 0) return static_cast<unsigned>(usable);
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

ThreadPool& ThreadPool::Shared() {
  if (ThreadPool* pool = shared.load(std::memory_order_acquire)) return *pool;
  static const int registered = pthread_atfork(nullptr, nullptr, &ForgetSharedInChild);
  (void)registered;
  auto* made = new ThreadPool(std::max(2u, UsableCpus()));
  ThreadPool* expected = nullptr;
  if (shared.compare_exchange_strong(expected, made, std::memory_order_acq_rel)) return *made;
  delete made;  // another thread made one first
  return *expected;
}

ThreadPool::ThreadPool(unsigned threadCount) : ring_(64) {
  threads_.reserve(threadCount);
  for (unsigned i = 0; i < threadCount; ++i) threads_.emplace_back([this] { Run(); });
}

ThreadPool::~ThreadPool() {
  // A wake this thread still holds for the pool must not outlive it.
  engine::HeldWakes::Release();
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
    waiting_.store(count_, std::memory_order_relaxed);
    if (engine::HeldWakes::Holding()) {
      if (!wakeHeld_ && wakesOnTheirWay_ == 0 && idleThreads_ > 0) {
        wakeHeld_ = true;
        engine::HeldWakes::Defer(this, &ThreadPool::ReleaseHeldWake);
      }
    } else {
      wake = TakeWake();
    }
  }
  if (wake) workAvailable_.notify_one();
}

bool ThreadPool::TakeWake() {
  // Busy threads are not counted on: their item may block for as long as it likes, and one
  // queued behind it must still start. One thread on its way is enough: it wakes the next
  // when it takes an item and more wait.
  if (count_ == 0 || wakesOnTheirWay_ > 0 || idleThreads_ == 0) return false;
  ++wakesOnTheirWay_;
  return true;
}

void ThreadPool::ReleaseHeldWake(void* pool) {
  auto& self = *static_cast<ThreadPool*>(pool);
  bool wake;
  {
    std::lock_guard lock(self.mutex_);
    self.wakeHeld_ = false;
    // Nothing to wake for when a thread that was up took the frame's work meanwhile.
    wake = self.TakeWake();
  }
  if (wake) self.workAvailable_.notify_one();
}

void ThreadPool::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (count_ == 0) {
      if (stopping_) return;
      ++idleThreads_;
      workAvailable_.wait(lock, [this] { return wakesOnTheirWay_ > 0 || stopping_; });
      --idleThreads_;
      // Whichever sleeper wakes takes the wake: one wake, one thread on its way.
      if (wakesOnTheirWay_ > 0) --wakesOnTheirWay_;
      continue;
    }
    const WorkItem item = ring_[head_];
    head_ = (head_ + 1) % ring_.size();
    --count_;
    waiting_.store(count_, std::memory_order_relaxed);
    const bool wakeNext = TakeWake();
    lock.unlock();
    if (wakeNext) workAvailable_.notify_one();
    item.callback(item.state);
    lock.lock();
  }
}

}  // namespace Threading

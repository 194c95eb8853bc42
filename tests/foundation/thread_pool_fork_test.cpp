// The shared pool in a forked child: the parent's threads do not come along, so the child
// must get threads of its own, or work queued there would never run.

#include "foundation/thread_pool.h"

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Holds every thread of the pool until all of them run one: afterwards each has finished
// starting up. A fork while a thread is still starting can copy a lock that thread holds
// (the sanitizers' thread registry), and the child's own threads would then never start.
struct AllThreadsUp {
  unsigned count;
  std::atomic<unsigned> started{0};
  // Items that no longer touch this: it lives on the forking thread's stack until all have.
  std::atomic<unsigned> left{0};
};

// Forks once every thread of the parent's shared pool has started.
pid_t ForkOnceThePoolIsUp() {
  Threading::ThreadPool& pool = Threading::ThreadPool::Shared();
  AllThreadsUp up{pool.ThreadCount()};
  for (unsigned i = 0; i < up.count; ++i) {
    pool.QueueWorkItem(
        [](void* state) {
          auto* all = static_cast<AllThreadsUp*>(state);
          all->started.fetch_add(1);
          while (all->started.load() < all->count) std::this_thread::yield();
          all->left.fetch_add(1);
        },
        &up);
  }
  while (up.left.load() < up.count) std::this_thread::yield();
  return fork();
}

int ExitCodeOf(pid_t child) {
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(SharedPoolAfterFork, AForkedChildRunsTheWorkItQueues) {
  const pid_t child = ForkOnceThePoolIsUp();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::atomic<bool> ran{false};
    Threading::ThreadPool::Shared().QueueWorkItem([](void* flag) { static_cast<std::atomic<bool>*>(flag)->store(true); },
                                                  &ran);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!ran.load() && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
    _exit(ran.load() ? 0 : 1);
  }
  EXPECT_EQ(ExitCodeOf(child), 0) << "the child's work never ran";
}

// A process allowed on one CPU gets a pool of two threads, not one per hardware thread,
// and an item that waits for an item queued after it still sees it run.
TEST(SharedPoolAfterFork, OnOneCpuThePoolHasTwoThreadsAndBlockingWorkStillGoesOn) {
  const pid_t child = ForkOnceThePoolIsUp();
  ASSERT_GE(child, 0);
  if (child == 0) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu() >= 0 ? sched_getcpu() : 0, &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0) _exit(4);
    if (Threading::ThreadPool::UsableCpus() != 1) _exit(2);
    Threading::ThreadPool& pool = Threading::ThreadPool::Shared();
    if (pool.ThreadCount() != 2) _exit(3);
    struct Pair {
      std::atomic<bool> secondRan{false};
      std::atomic<bool> firstDone{false};
    } pair;
    pool.QueueWorkItem(
        [](void* state) {
          auto* p = static_cast<Pair*>(state);
          const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
          while (!p->secondRan.load() && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
          p->firstDone.store(p->secondRan.load());
        },
        &pair);
    pool.QueueWorkItem([](void* state) { static_cast<Pair*>(state)->secondRan.store(true); }, &pair);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!pair.firstDone.load() && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
    _exit(pair.firstDone.load() ? 0 : 1);
  }
  const int code = ExitCodeOf(child);
  EXPECT_NE(code, 2) << "the usable CPUs are not the affinity mask's";
  EXPECT_NE(code, 3) << "the pool is not sized to the usable CPUs";
  EXPECT_EQ(code, 0);
}

}  // namespace

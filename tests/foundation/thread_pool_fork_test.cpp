// The shared pool in a forked child: the parent's threads do not come along, so the child
// must get threads of its own, or work queued there would never run.

#include "foundation/thread_pool.h"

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
};

TEST(SharedPoolAfterFork, AForkedChildRunsTheWorkItQueues) {
  Threading::ThreadPool& pool = Threading::ThreadPool::Shared();
  AllThreadsUp up{pool.ThreadCount()};
  for (unsigned i = 0; i < up.count; ++i) {
    pool.QueueWorkItem(
        [](void* state) {
          auto* all = static_cast<AllThreadsUp*>(state);
          all->started.fetch_add(1);
          while (all->started.load() < all->count) std::this_thread::yield();
        },
        &up);
  }
  while (up.started.load() < up.count) std::this_thread::yield();

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::atomic<bool> ran{false};
    Threading::ThreadPool::Shared().QueueWorkItem([](void* flag) { static_cast<std::atomic<bool>*>(flag)->store(true); },
                                                  &ran);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!ran.load() && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
    _exit(ran.load() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's work never ran";
}

}  // namespace

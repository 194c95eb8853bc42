// Queuing an action on a fiber must not allocate beyond the action itself once the
// fiber's buffers and the pool's queue have grown to their working size. Counts the
// allocations made by the producing thread while a counter is switched on.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "foundation/concurrency_test_support.h"
#include "foundation/pool_fiber.h"

namespace {

thread_local bool countAllocations = false;
thread_local long allocations = 0;

void* Allocate(std::size_t size) {
  if (countAllocations) ++allocations;
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

}  // namespace

// The replacements hand out malloc's memory. Once operator new is inlined away, GCC sees only
// the free in operator delete and takes it for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
#pragma GCC diagnostic pop

namespace {

using QeConcurrencyUtility::PoolFiber;

TEST(FiberAllocationTest, EnqueueOfASmallActionDoesNotAllocate) {
  constexpr int kBatch = 2000;
  auto executor = std::make_shared<concurrency_test::CountingExecutor>();
  auto fiber = PoolFiber::Create("allocation", executor);
  std::atomic<int> ran{0};
  std::atomic<int>* counter = &ran;  // a one-pointer capture fits inside the action

  // Warm up: the fiber alternates two buffers, so each must once hold a full batch.
  // The first batch fills while a gate holds the fiber; the second fills while a gate
  // at the end of the first one holds it.
  concurrency_test::Signal firstReached, firstRelease, secondReached, secondRelease;
  fiber->Enqueue([&] {
    firstReached.Set();
    firstRelease.Wait();
  });
  ASSERT_TRUE(firstReached.Wait());
  for (int i = 0; i < kBatch; ++i) fiber->Enqueue([counter] { ++*counter; });
  fiber->Enqueue([&] {
    secondReached.Set();
    secondRelease.Wait();
  });
  firstRelease.Set();
  ASSERT_TRUE(secondReached.Wait());
  for (int i = 0; i < kBatch; ++i) fiber->Enqueue([counter] { ++*counter; });
  secondRelease.Set();
  ASSERT_TRUE(executor->WaitForCount(2u * kBatch + 2));

  // The fiber has normally gone idle by now, so the measured round posts a new flush.
  countAllocations = true;
  for (int i = 0; i < kBatch; ++i) fiber->Enqueue([counter] { ++*counter; });
  countAllocations = false;
  ASSERT_TRUE(executor->WaitForCount(3u * kBatch + 2));
  EXPECT_EQ(allocations, 0);
  fiber->FinalizeFiber();
}

}  // namespace

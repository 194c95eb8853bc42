/*
 * Checks a random source shared between threads and a float range that tests membership and draws
 * values. Expectations on the spread of draws rely on sample sizes large enough to make a miss
 * practically impossible, while reseeding makes the world's generator repeatable.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "engine/core/random.h"
#include "engine/testing/driver.h"
#include "foundation/range.h"
#include "foundation/thread_safe_random.h"

namespace Korvane {
namespace {

TEST(ThreadSafeRandomValue, StaysBelowTheBound) {
  ThreadSafeRandom random;
  for (int i = 0; i < 100; ++i) EXPECT_EQ(random.GetRandomValue(1), 0);
  // A bound of 0 leaves no valid value below it, yet it returns 0 instead of throwing as a
  // negative bound does.
  EXPECT_EQ(random.GetRandomValue(0), 0);
  std::set<int> seen;
  for (int i = 0; i < 500; ++i) {
    const int value = random.GetRandomValue(5);
    ASSERT_GE(value, 0);
    ASSERT_LT(value, 5);
    seen.insert(value);
  }
  EXPECT_EQ(seen.size(), 5u);
  EXPECT_THROW(random.GetRandomValue(-1), std::invalid_argument);
}

TEST(ThreadSafeRandomValue, SharedAcrossThreads) {
  ThreadSafeRandom random;
  std::vector<std::thread> threads;
  // Each thread writes to its own slot, so the counters need no lock; they are read after every
  // thread has joined.
  std::vector<int> outOfRange(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&random, &outOfRange, t] {
      for (int i = 0; i < 2000; ++i) {
        const int value = random.GetRandomValue(10);
        if (value < 0 || value >= 10) ++outOfRange[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(outOfRange, std::vector<int>(4, 0));
}

TEST(RangeContains, BothEndsExcluded) {
  const Range range(2.0f, 5.0f);
  EXPECT_FALSE(range.Contains(2.0f));
  EXPECT_FALSE(range.Contains(5.0f));
  EXPECT_TRUE(range.Contains(2.0001f));
  EXPECT_TRUE(range.Contains(4.9999f));
  EXPECT_FALSE(range.Contains(1.0f));
  // With equal ends nothing lies strictly between them.
  EXPECT_FALSE(Range(3.0f, 3.0f).Contains(3.0f));
}

TEST(RangeGetRandom, WithinBothEndsFromTheWorldGenerator) {
  engine::testing::Driver driver;
  const Range range(-1.5f, 2.5f);
  float low = 10, high = -10;
  for (int i = 0; i < 2000; ++i) {
    const float value = range.GetRandom();
    ASSERT_GE(value, -1.5f);
    ASSERT_LE(value, 2.5f);
    low = std::min(low, value);
    high = std::max(high, value);
  }
  // The lowest 0.1 is a fortieth of the width of 4, so about 50 of 2000 even draws should land
  // there.
  EXPECT_LT(low, -1.4f);
  EXPECT_GT(high, 2.4f);
  EXPECT_EQ(Range(4.0f, 4.0f).GetRandom(), 4.0f);

  // Reseeding the world's generator repeats the draws.
  engine::Random::InitState(77);
  const float first = range.GetRandom();
  const float second = range.GetRandom();
  engine::Random::InitState(77);
  EXPECT_EQ(range.GetRandom(), first);
  EXPECT_EQ(range.GetRandom(), second);
}

}  // namespace
}  // namespace Korvane

/*
 * Checks that RandomGenerator repeats its sequence for a given seed and that its draws stay within
 * their ranges. The determinism tests compare generators draw by draw and rewind one with
 * InitState(). The range tests draw thousands of values from fixed seeds, so a failure repeats on
 * the next run. Float Range() takes its ends in either order and may return both, while int
 * Range() leaves out the top.
 */
#include "engine/math/random_generator.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace engine {
namespace {

constexpr int kDraws = 20000;

TEST(RandomGeneratorDeterminism, SameSeedSameSequence) {
  RandomGenerator a(42), b(42), c(43);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    const uint32_t x = a.NextUInt();
    EXPECT_EQ(x, b.NextUInt());
    differs |= x != c.NextUInt();
  }
  EXPECT_TRUE(differs);

  RandomGenerator fresh(5);
  const float first = fresh.value();
  fresh.value();
  // InitState() must rewind the generator however many values were drawn; here two draws come
  // first.
  fresh.InitState(5);
  EXPECT_EQ(fresh.value(), first);
  // Seeds are taken as their 32-bit pattern.
  RandomGenerator negative(static_cast<uint32_t>(-1));
  RandomGenerator reseeded;
  reseeded.InitState(-1);
  EXPECT_EQ(negative.NextUInt(), reseeded.NextUInt());
}

TEST(RandomGeneratorDeterminism, ZeroSeedStillRandom) {
  RandomGenerator zero(0);
  std::set<uint32_t> seen;
  for (int i = 0; i < 100; ++i) seen.insert(zero.NextUInt());
  EXPECT_GT(seen.size(), 95u);
}

TEST(RandomGeneratorRanges, UnitIntervals) {
  RandomGenerator random(1);
  float minValue = 1, maxValue = 0, maxFraction = 0;
  for (int i = 0; i < kDraws; ++i) {
    const float v = random.value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    minValue = std::min(minValue, v);
    maxValue = std::max(maxValue, v);
    const float f = random.Fraction();
    ASSERT_GE(f, 0.0f);
    ASSERT_LT(f, 1.0f);
    maxFraction = std::max(maxFraction, f);
  }
  EXPECT_LT(minValue, 0.001f);
  EXPECT_GT(maxValue, 0.999f);
  EXPECT_GT(maxFraction, 0.999f);
}

TEST(RandomGeneratorRanges, FloatRangeIsInclusive) {
  RandomGenerator random(2);
  struct Case { float a, b; };
  // The last pair is about 1e-7 wide, so rounding in the scaling could step past an end.
  for (const Case& c : std::vector<Case>{{-3, 5}, {5, -3}, {2, 2}, {0.1f, 0.1000001f}}) {
    const float lo = std::min(c.a, c.b), hi = std::max(c.a, c.b);
    for (int i = 0; i < 2000; ++i) {
      const float r = random.Range(c.a, c.b);
      ASSERT_GE(r, lo);
      ASSERT_LE(r, hi);
    }
  }
}

TEST(RandomGeneratorRanges, IntRangeExcludesTheTop) {
  RandomGenerator random(3);
  struct Case { int a, b; };
  for (const Case& c : std::vector<Case>{{0, 2}, {-5, 5}, {10, 11}, {-2147483647 - 1, 2147483647}}) {
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
      const int r = random.Range(c.a, c.b);
      ASSERT_GE(r, c.a);
      ASSERT_LT(r, c.b);
      seen.insert(r);
    }
    // The widest case spans 4294967295 values, which overflows int, so the difference is taken in
    // long long. The int subtraction below then runs on spans of 10 or less.
    if (c.b - static_cast<long long>(c.a) <= 10) {
      EXPECT_EQ(seen.size(), static_cast<size_t>(c.b - c.a)) << "every value appears";
    }
  }
  // An empty or reversed int range returns its first argument.
  EXPECT_EQ(random.Range(5, 5), 5);
  EXPECT_EQ(random.Range(5, 3), 5);
  EXPECT_EQ(random.Range(-1, -9), -1);
}

TEST(RandomGeneratorRanges, RoughlyUniform) {
  RandomGenerator random(4);
  std::vector<int> buckets(10);
  for (int i = 0; i < kDraws; ++i) ++buckets[random.Range(0, 10)];
  for (int count : buckets) {
    // 20000 draws over 10 buckets make 2000 expected in each, so counts from 1701 to 2299 pass.
    EXPECT_GT(count, kDraws / 10 * 0.85);
    EXPECT_LT(count, kDraws / 10 * 1.15);
  }
}

}  // namespace
}  // namespace engine

/*
 * Checks Utility::ShuffleNumbers over a half-open range, where a count of zero or less asks for
 * the whole run; random results are drawn 50 times and judged by properties that must hold in each
 * round.
 */
#include "foundation/utility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace Utilities {
namespace {

TEST(UtilityShuffleNumbers, WholeRunWithNoNumberInPlace) {
  for (int round = 0; round < 50; ++round) {
    const std::vector<int> numbers = Utility::ShuffleNumbers(5, 10, 0);
    ASSERT_EQ(numbers.size(), 5u);
    std::vector<int> sorted = numbers;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{5, 6, 7, 8, 9}));
    // Index i must not hold 5 + i: {6, 5, 8, 9, 7} passes, {5, 7, 6, 9, 8} fails at index 0.
    for (size_t i = 0; i < numbers.size(); ++i) EXPECT_NE(numbers[i], 5 + static_cast<int>(i));
  }
  EXPECT_EQ(Utility::ShuffleNumbers(3, 5, -2), (std::vector<int>{4, 3}));  // the only derangement
}

TEST(UtilityShuffleNumbers, PrefixOfDistinctNumbers) {
  std::set<int> everSeen;
  for (int round = 0; round < 50; ++round) {
    const std::vector<int> numbers = Utility::ShuffleNumbers(0, 10, 3);
    ASSERT_EQ(numbers.size(), 3u);
    const std::set<int> distinct(numbers.begin(), numbers.end());
    EXPECT_EQ(distinct.size(), 3u);
    for (int n : numbers) {
      EXPECT_GE(n, 0);
      EXPECT_LT(n, 10);
    }
    everSeen.insert(numbers.begin(), numbers.end());
  }
  // Picking from the same five numbers each round would stop at 5, so this needs draws that reach
  // further across the range.
  EXPECT_GT(everSeen.size(), 5u);
}

TEST(UtilityShuffleNumbers, EdgesAndInvalidArguments) {
  EXPECT_TRUE(Utility::ShuffleNumbers(4, 4, 0).empty());
  // A lone number has nowhere else to go, so with a count of 1 it may keep its place.
  EXPECT_EQ(Utility::ShuffleNumbers(7, 8, 1), std::vector<int>{7});
  EXPECT_EQ(Utility::ShuffleNumbers(-3, 0, 0).size(), 3u);
  EXPECT_THROW(Utility::ShuffleNumbers(10, 5, 0), std::invalid_argument);
  // The range 0 to 4 holds five numbers, one fewer than asked for.
  EXPECT_THROW(Utility::ShuffleNumbers(0, 5, 6), std::invalid_argument);
}

}  // namespace
}  // namespace Utilities

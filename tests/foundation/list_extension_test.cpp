/*
 * Exercises helpers that swap, shuffle, sample, move, split and release the contents of vectors,
 * mostly by comparing whole lists with expected ones. Swapping and shuffling work on the caller's
 * list and return a reference to it, which is checked by address. Shuffling and sampling draw
 * random numbers, so their tests use a fixture with a live driver, while the others run without
 * one. Bad indices are treated in two ways: swapping clamps them, whereas moving an item throws.
 */
#include "foundation/list_extension.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "engine/testing/driver.h"

namespace {

using QeUtility::ListExtension;

// The random helpers draw from the current world's generator.
class ListExtensionRandom : public testing::Test {
 protected:
  engine::testing::Driver driver;
};

TEST(ListExtensionSwap, ClampsBothIndices) {
  struct Case { int index1, index2; std::vector<int> out; };
  // In a list of four the valid indices are 0 to 3, so -5 becomes 0 and 99 becomes 3. The pair 1
  // and 99 therefore swaps the values 2 and 4.
  const std::vector<Case> cases = {
      {0, 3, {4, 2, 3, 1}}, {-5, 1, {2, 1, 3, 4}}, {1, 99, {1, 4, 3, 2}}, {-1, 99, {4, 2, 3, 1}},
      {2, 2, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    std::vector<int> list = {1, 2, 3, 4};
    EXPECT_EQ(&ListExtension::SwapElements(list, c.index1, c.index2), &list);
    EXPECT_EQ(list, c.out) << c.index1 << ", " << c.index2;
  }
  // An empty list has no index to clamp to, so it must come back without any element being
  // touched.
  std::vector<int> empty;
  EXPECT_TRUE(ListExtension::SwapElements(empty, 0, 1).empty());
  // A vector of bool hands out proxy objects instead of bool references, so the swap must not rely
  // on binding a plain reference to an element.
  std::vector<bool> flags = {true, false};
  ListExtension::SwapElements(flags, 0, 1);
  EXPECT_EQ(flags, (std::vector<bool>{false, true}));
}

TEST_F(ListExtensionRandom, ShuffleKeepsEveryItemOnce) {
  std::vector<int> list(50);
  for (int i = 0; i < 50; ++i) list[i] = i;
  const std::vector<int> original = list;
  bool moved = false;
  for (int round = 0; round < 5; ++round) {
    EXPECT_EQ(&ListExtension::Shuffle(list), &list);
    std::vector<int> sorted = list;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, original);
    // A single shuffle may happen to give the starting order, so one changed round out of five is
    // enough. The list is not restored between rounds.
    moved |= list != original;
  }
  EXPECT_TRUE(moved);
  std::vector<std::string> empty;
  EXPECT_TRUE(ListExtension::Shuffle(empty).empty());
}

TEST_F(ListExtensionRandom, ShuffleCanPutTheLastItemAnywhere) {
  // Each item should come first in about a third of the rounds, so 200 rounds make a missing one
  // practically impossible unless the draw leaves out a position.
  std::set<int> firstItems;
  for (int round = 0; round < 200; ++round) {
    std::vector<int> list = {0, 1, 2};
    ListExtension::Shuffle(list);
    firstItems.insert(list[0]);
  }
  EXPECT_EQ(firstItems, (std::set<int>{0, 1, 2}));
}

TEST_F(ListExtensionRandom, ShuffleRepeatsUnderTheSameSeed) {
  std::vector<int> a = {1, 2, 3, 4, 5, 6, 7, 8}, b = a;
  engine::Random::InitState(9);
  ListExtension::Shuffle(a);
  // Seeding again rewinds the generator. Without this the second shuffle would continue the
  // sequence and most likely give another order.
  engine::Random::InitState(9);
  ListExtension::Shuffle(b);
  EXPECT_EQ(a, b);
}

TEST_F(ListExtensionRandom, SampleDrawsEveryItem) {
  EXPECT_EQ(ListExtension::Sample(std::vector<int>{7}), 7);
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) seen.insert(ListExtension::Sample(std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(seen, (std::set<std::string>{"a", "b"}));
  // There is nothing to draw from an empty list, so the result is the default value of the item
  // type: 0 here and a null pointer below.
  EXPECT_EQ(ListExtension::Sample(std::vector<int>{}), 0);
  EXPECT_EQ(ListExtension::Sample(std::vector<std::shared_ptr<int>>{}), nullptr);
  EXPECT_EQ(ListExtension::Sample(std::vector<std::string>{}), "");
}

TEST(ListExtensionsMove, ToFrontAndToLast) {
  std::vector<char> list = {'a', 'b', 'c', 'd'};
  // The items passed over shift by one and keep their order. A swap of indices 0 and 2 would give
  // c, b, a, d instead.
  ListExtensions::MoveItemAtIndexToFront(list, 2);
  EXPECT_EQ(list, (std::vector<char>{'c', 'a', 'b', 'd'}));
  ListExtensions::MoveItemAtIndexToLast(list, 0);
  EXPECT_EQ(list, (std::vector<char>{'a', 'b', 'd', 'c'}));
  ListExtensions::MoveItemAtIndexToLast(list, 3);
  EXPECT_EQ(list, (std::vector<char>{'a', 'b', 'd', 'c'}));
  ListExtensions::MoveItemAtIndexToFront(list, 0);
  EXPECT_EQ(list, (std::vector<char>{'a', 'b', 'd', 'c'}));
  // Index 4 equals the size and is the first one past the end.
  EXPECT_THROW(ListExtensions::MoveItemAtIndexToFront(list, 4), std::invalid_argument);
  EXPECT_THROW(ListExtensions::MoveItemAtIndexToLast(list, -1), std::invalid_argument);
}

TEST(ListExtensionsChunkBy, ConsecutiveRuns) {
  const std::vector<int> seven = {1, 2, 3, 4, 5, 6, 7};
  struct Case { int chunkSize; std::vector<std::vector<int>> out; };
  // The last chunk takes the remainder, so 7 items in threes give 3, 3 and 1. A size of 0 means
  // one chunk with everything, and -3 splits just as 3 does.
  const std::vector<Case> cases = {
      {3, {{1, 2, 3}, {4, 5, 6}, {7}}},
      {7, {{1, 2, 3, 4, 5, 6, 7}}},
      {10, {{1, 2, 3, 4, 5, 6, 7}}},
      {1, {{1}, {2}, {3}, {4}, {5}, {6}, {7}}},
      {0, {{1, 2, 3, 4, 5, 6, 7}}},
      {-3, {{1, 2, 3}, {4, 5, 6}, {7}}},
  };
  for (const Case& c : cases) EXPECT_EQ(ListExtensions::ChunkBy(seven, c.chunkSize), c.out) << c.chunkSize;
  EXPECT_TRUE(ListExtensions::ChunkBy(std::vector<int>{}, 3).empty());
  EXPECT_TRUE(ListExtensions::ChunkBy(std::vector<int>{}, 0).empty());
}

TEST(ListExtensionsLast, LastItemAndRelease) {
  std::vector<int> list = {4, 5, 6};
  EXPECT_EQ(ListExtensions::GetLastIndexItem(list), 6);
  // The helper returns a reference into the list, so the assignment changes the last item in
  // place.
  ListExtensions::GetLastIndexItem(list) = 9;
  EXPECT_EQ(list.back(), 9);
  const std::vector<int> constant = {1};
  EXPECT_EQ(ListExtensions::GetLastIndexItem(constant), 1);
  std::vector<int> empty;
  EXPECT_THROW(ListExtensions::GetLastIndexItem(empty), std::invalid_argument);

  std::vector<int> big(1000, 1);
  ListExtensions::LiberarLista(big);
  EXPECT_TRUE(big.empty());
  // Clearing a vector normally keeps its storage, so the capacity is checked to show that the
  // memory was given up too.
  EXPECT_EQ(big.capacity(), 0u);
}

}  // namespace

/*
 * Exercises a hash set and a list that several threads may share: the results of their operations,
 * the copies they hand out, and their refusal to work once disposed. The failure test makes an add
 * throw partway and then uses the same collections from a second thread.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <future>
#include <stdexcept>
#include <vector>

#include "foundation/concurrency_test_support.h"
#include "foundation/concurrent_hash_set.h"
#include "foundation/concurrent_list.h"
#include "foundation/threading_errors.h"

namespace {

// Copying a poisoned item fails, so an operation can throw while it holds the lock.
struct Item {
  int value = 0;
  bool poisoned = false;
  Item(int v, bool p = false) : value(v), poisoned(p) {}
  // Declaring this suppresses the implicit move constructor, so temporaries are copied through
  // here as well. Copy assignment does not throw.
  Item(const Item& other) : value(other.value), poisoned(other.poisoned) {
    if (poisoned) throw std::runtime_error("copy failed");
  }
  Item& operator=(const Item&) = default;
  // Ignores the poisoned flag, as the hash does: items that compare equal must also hash alike.
  bool operator==(const Item& other) const { return value == other.value; }
};

}  // namespace

// The anonymous namespace is closed around this because a std::hash specialisation cannot be
// declared inside it, and it must come before the set of Item is used.
template <>
struct std::hash<Item> {
  std::size_t operator()(const Item& item) const noexcept { return std::hash<int>()(item.value); }
};

namespace {

using QeConcurrencyUtility::ConcurrentHashSet;
using QeConcurrencyUtility::ConcurrentList;

// A hash set promises no order, so its contents are sorted before they are compared.
std::vector<int> Sorted(std::vector<int> values) {
  std::sort(values.begin(), values.end());
  return values;
}

TEST(ConcurrentHashSetTest, AddsEachItemOnce) {
  ConcurrentHashSet<int> set;
  EXPECT_TRUE(set.Add(1));
  EXPECT_TRUE(set.Add(2));
  EXPECT_FALSE(set.Add(1));
  EXPECT_EQ(set.Count(), 2);
  EXPECT_TRUE(set.Contains(2));
  EXPECT_TRUE(set.Remove(2));
  EXPECT_FALSE(set.Remove(2));
  EXPECT_FALSE(set.Contains(2));
  EXPECT_EQ(set.GetList(), std::vector<int>{1});
  set.Clear();
  EXPECT_EQ(set.Count(), 0);
}

TEST(ConcurrentListTest, KeepsDuplicatesAndRemovesTheFirstOccurrence) {
  ConcurrentList<int> list;
  for (int value : {3, 1, 3, 2}) list.Add(value);
  EXPECT_EQ(list.Count(), 4);
  EXPECT_TRUE(list.Remove(3));
  // Taking the first 3 out of 3, 1, 3, 2 leaves the rest in order, with the second 3 still there.
  EXPECT_EQ(list.GetList(), (std::vector<int>{1, 3, 2}));
  EXPECT_FALSE(list.Remove(7));
  EXPECT_TRUE(list.Contains(3));
  list.Clear();
  EXPECT_FALSE(list.Contains(3));
  EXPECT_EQ(list.Count(), 0);
}

TEST(ConcurrentCollectionsTest, GetListIsACopy) {
  ConcurrentHashSet<int> set;
  ConcurrentList<int> list;
  set.Add(1);
  list.Add(1);
  std::vector<int> fromSet = set.GetList();
  std::vector<int> fromList = list.GetList();
  set.Add(2);
  list.Add(2);
  EXPECT_EQ(fromSet, std::vector<int>{1});
  EXPECT_EQ(fromList, std::vector<int>{1});
  EXPECT_EQ(Sorted(set.GetList()), (std::vector<int>{1, 2}));
}

// The lock must be free again for another thread after an operation threw.
TEST(ConcurrentCollectionsTest, FailingOperationReleasesTheLock) {
  ConcurrentHashSet<Item> set;
  ConcurrentList<Item> list;
  const Item poisoned(1, true);
  EXPECT_THROW(set.Add(poisoned), std::runtime_error);
  EXPECT_THROW(list.Add(poisoned), std::runtime_error);

  // A second thread is needed: a lock still held by this thread might let the same thread in
  // again.
  auto other = std::async(std::launch::async, [&] {
    set.Add(Item(2));
    list.Add(Item(2));
    return set.Count() + list.Count();
  });
  ASSERT_EQ(other.wait_for(concurrency_test::kPatience), std::future_status::ready);
  // One item in each collection: the failed adds left nothing behind.
  EXPECT_EQ(other.get(), 2);
}

TEST(ConcurrentCollectionsTest, DisposedCollectionRefusesOperations) {
  ConcurrentHashSet<int> set;
  ConcurrentList<int> list;
  set.Dispose();
  list.Dispose();
  EXPECT_THROW(set.Add(1), Threading::ObjectDisposedException);
  EXPECT_THROW(set.Count(), Threading::ObjectDisposedException);
  EXPECT_THROW(list.Add(1), Threading::ObjectDisposedException);
  EXPECT_THROW(list.Contains(1), Threading::ObjectDisposedException);
}

}  // namespace

// Per-name strands: one name's work runs in order and never twice at once, different names
// run side by side up to the limit, a failing work does not stop its strand, and an idle
// name holds nothing.

#include "gameops/name_strands.h"

#include "engine/core/held_wakes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace Korvane::GameOps {
namespace {

// Spins until the flag is set or a generous real-time ceiling passes (a hang would
// otherwise hide which step failed).
bool AwaitFlag(const std::atomic<bool>& flag) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!flag.load()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::yield();
  }
  return true;
}

TEST(NameStrandsOrder, OneNamesWorkRunsInOrderAndNeverTwiceAtOnce) {
  NameStrands strands(8);
  std::vector<int> ann, bob;
  std::atomic<int> annInside{0};
  std::atomic<bool> overlapped{false};
  for (int i = 0; i < 500; ++i) {
    strands.Post("ann", [&, i] {
      if (annInside.fetch_add(1) != 0) overlapped = true;
      ann.push_back(i);
      annInside.fetch_sub(1);
    });
    strands.Post("bob", [&, i] { bob.push_back(i); });
  }
  strands.WaitIdle();
  EXPECT_FALSE(overlapped);
  ASSERT_EQ(ann.size(), 500u);
  ASSERT_EQ(bob.size(), 500u);
  for (int i = 0; i < 500; ++i) {
    EXPECT_EQ(ann[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(bob[static_cast<std::size_t>(i)], i);
  }
  EXPECT_EQ(strands.ActiveNames(), 0u) << "idle names hold nothing";
}

TEST(NameStrandsLimit, DifferentNamesRunSideBySideOnePerThread) {
  NameStrands strands(2);
  std::atomic<bool> release{false}, aIn{false}, bIn{false}, cRan{false};
  auto hold = [&](std::atomic<bool>& in) {
    return [&] {
      in = true;
      AwaitFlag(release);
    };
  };
  strands.Post("a", hold(aIn));
  strands.Post("b", hold(bIn));
  strands.Post("c", [&] { cRan = true; });
  ASSERT_TRUE(AwaitFlag(aIn));
  ASSERT_TRUE(AwaitFlag(bIn)) << "two names run at once";
  EXPECT_FALSE(cRan) << "a third waits while two hold both threads";
  EXPECT_EQ(strands.ActiveNames(), 3u);
  release = true;
  strands.WaitIdle();
  EXPECT_TRUE(cRan);
}

// The loop's thread queues its frame's work with the wakes held, and may wait for it still
// inside the frame: the wait hands the wakes out first, the work that waits for a later
// name's work gets both threads, and each name's order is kept.
TEST(NameStrandsHeldWakes, WorkQueuedWhileWakesAreHeldRunsAndCanBeWaitedForInTheHold) {
  NameStrands strands(2);
  std::atomic<bool> bRan{false}, waited{false};
  std::vector<int> ann;
  {
    engine::HeldWakes::Scope frame;
    strands.Post("a", [&] { waited = AwaitFlag(bRan); });
    strands.Post("b", [&] { bRan = true; });
    for (int i = 0; i < 50; ++i) strands.Post("ann", [&, i] { ann.push_back(i); });
    strands.WaitIdle();
  }
  EXPECT_TRUE(waited) << "a's work waited for b's, queued after it, and b's never started";
  ASSERT_EQ(ann.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(ann[static_cast<std::size_t>(i)], i);
}

TEST(NameStrandsFailure, AWorkThatThrowsDoesNotStopItsStrand) {
  NameStrands strands(1);
  std::vector<int> ran;
  strands.Post("ann", [] { throw std::runtime_error("the store went away"); });
  strands.Post("ann", [&] { ran.push_back(1); });
  strands.Post("ann", [] { throw 7; });
  strands.Post("ann", [&] { ran.push_back(2); });
  strands.WaitIdle();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace Korvane::GameOps

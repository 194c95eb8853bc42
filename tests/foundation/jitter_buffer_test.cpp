// Jitter buffers: filling, flowing one item per poll, catching up when too full, and how
// each kind refills after it was drained (by count, or by a real-time delay).

#include "foundation/jitter_buffer.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/testing/driver.h"

namespace {

using Korvane::Buffer;
using Korvane::DelayBuffer;

// Debuffer returns a reference to a list that the next poll clears. Returning by value copies it,
// so a result stays valid across polls. Taking the base class lets both buffer kinds use this
// helper.
std::vector<int> Poll(Korvane::BufferBase<int>& b) { return b.Debuffer(); }

TEST(BufferTest, FillsToTargetFlowsOneByOneAndCatchesUpBoundedByMaxDebuffer) {
  // The arguments are the target of 2, the limit of 4 above which catching up starts, and the
  // maximum of 3 items per poll.
  Buffer<int> b(2, 4, 3);
  b.Add(1);
  EXPECT_FALSE(b.buffered());
  EXPECT_EQ(Poll(b), std::vector<int>{}) << "one item is below the target of 2";
  b.Add(2);
  EXPECT_TRUE(b.buffered());
  EXPECT_EQ(Poll(b), (std::vector<int>{1}));
  for (int i = 3; i <= 8; ++i) b.Add(i);  // 2 then 3..8: 7 buffered
  // The first poll finds 7 items, takes 3 and leaves 4. Four is no longer above the limit, but
  // catching up goes on until the target, so the next poll takes 2 of its possible 3.
  const std::vector<std::vector<int>> expected = {
      {2, 3, 4},  // more than 4 piled up: catch-up, at most 3 per poll
      {5, 6},     // down to the target of 2
      {7},        // one per poll again
      {8},
      {},
  };
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(Poll(b), expected[i]) << "poll " << i;
}

TEST(BufferTest, TheCaseOfSixBufferedItems) {
  Buffer<int> b(2, 4, 3);
  // Six is above the limit of 4. The first poll leaves 3, still above the target, so catching up
  // continues. The second takes just one item to reach 2 and ends it.
  for (int i = 1; i <= 6; ++i) b.Add(i);
  EXPECT_EQ(Poll(b), (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(b.startedToDebuffer) << "three left, still above the target";
  EXPECT_EQ(Poll(b), (std::vector<int>{4}));
  EXPECT_FALSE(b.startedToDebuffer);
  EXPECT_EQ(Poll(b), (std::vector<int>{5}));
  EXPECT_EQ(Poll(b), (std::vector<int>{6}));
}

TEST(BufferTest, ADrainedBufferWaitsForItsTargetAgain) {
  Buffer<int> b(3, 10, 3);
  for (int i = 1; i <= 3; ++i) b.Add(i);
  // Reaching the target once is enough to let all three items flow, even as the count falls below
  // 3. Running empty ends that state.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Poll(b).size(), 1u);
  EXPECT_FALSE(b.buffered()) << "emptied: filling again";
  b.Add(4);
  b.Add(5);
  EXPECT_EQ(Poll(b), std::vector<int>{});
  EXPECT_EQ(Poll(b), std::vector<int>{}) << "items below the target stay";
  b.Add(6);
  EXPECT_EQ(Poll(b), (std::vector<int>{4}));
}

TEST(BufferTest, TheOutputListIsReusedAndClearedByTheNextPoll) {
  Buffer<int> b(1, 5, 2);
  b.Add(1);
  // Holding the reference instead of a copy is the point here: the second poll changes what out
  // shows.
  std::vector<int>& out = b.Debuffer();
  EXPECT_EQ(&out, &b.debuffer);
  EXPECT_EQ(out, std::vector<int>{1});
  b.Debuffer();
  EXPECT_TRUE(out.empty());
}

TEST(DelayBufferTest, AnItemLeavesOnlyAfterTheDelayOfRealTimeAndLaterItemsDoNotRestartIt) {
  engine::testing::Driver d;
  d.SetTimeScale(0.0f);  // game time plays no part
  // The first item arrives at 0 s and the second at 0.1 s. With a delay of 0.15 s the polls at
  // 0.10 and 0.14 s are too early and the one at 0.16 s is due. Had the second item restarted the
  // delay, nothing would leave before 0.25 s.
  DelayBuffer<int> b(0.15f, 1, 10, 3);
  EXPECT_FALSE(b.buffered());
  b.Add(1);
  d.AdvanceRealTime(0.1);
  b.Add(2);
  EXPECT_EQ(Poll(b), std::vector<int>{}) << "0.1 s after the first item";
  d.AdvanceRealTime(0.04);
  EXPECT_EQ(Poll(b), std::vector<int>{}) << "0.14 s";
  d.AdvanceRealTime(0.02);
  EXPECT_EQ(Poll(b), (std::vector<int>{1})) << "0.16 s: the delay counts from the first item";
  // This item has waited just 0.06 s. The delay governs when the buffer opens, not how long each
  // item stays.
  EXPECT_EQ(Poll(b), (std::vector<int>{2}));
  // Infinity is a time the clock cannot reach, so an empty buffer stays closed until a new item
  // sets a real time.
  EXPECT_EQ(b.bufferAvailableTime, std::numeric_limits<float>::infinity()) << "emptied";

  b.Add(3);
  EXPECT_EQ(Poll(b), std::vector<int>{}) << "a new delay after draining";
  d.AdvanceRealTime(0.2);
  EXPECT_EQ(Poll(b), (std::vector<int>{3}));
}

TEST(DelayBufferTest, CatchesUpLikeTheCountBuffer) {
  engine::testing::Driver d;
  DelayBuffer<int> b(0.1f, 2, 4, 3);
  for (int i = 1; i <= 6; ++i) b.Add(i);
  d.AdvanceRealTime(0.2);
  EXPECT_EQ(Poll(b), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Poll(b), (std::vector<int>{4}));
  EXPECT_EQ(Poll(b), (std::vector<int>{5}));
}

}  // namespace

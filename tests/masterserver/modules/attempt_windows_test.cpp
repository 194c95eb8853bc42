// Attempts counted per key in windows that close, in a table of bounded size.

#include <gtest/gtest.h>

#include <string>

#include "masterserver/modules/attempt_windows.h"

namespace Vessik::MasterServer {
namespace {

TEST(AttemptWindows, CountsWithinTheWindowAndStartsOverAfterIt) {
  AttemptWindows table(10);
  EXPECT_EQ(table.Find("a", 0, 60), nullptr);
  EXPECT_EQ(table.Add("a", 0, 60).count, 1);
  EXPECT_EQ(table.Add("a", 30, 60).count, 2);
  EXPECT_EQ(table.Add("b", 30, 60).count, 1);
  ASSERT_NE(table.Find("a", 59.9, 60), nullptr);
  EXPECT_EQ(table.Find("a", 59.9, 60)->count, 2);
  EXPECT_EQ(table.Find("a", 59.9, 60)->last, 30);
  // The window opened at the first attempt, not the last.
  EXPECT_EQ(table.Find("a", 60, 60), nullptr);
  EXPECT_EQ(table.Add("a", 61, 60).count, 1);
  table.Forget("a");
  EXPECT_EQ(table.Find("a", 61, 60), nullptr);
  // Closed windows leave the table.
  EXPECT_EQ(table.Find("b", 200, 60), nullptr);
  EXPECT_EQ(table.Size(), 0u);
}

TEST(AttemptWindows, AFloodOfKeysStaysWithinTheBoundAndPushesOutTheOldest) {
  AttemptWindows table(100);
  table.Add("victim", 0, 900);
  for (int i = 0; i < 20000; ++i) {
    table.Add("key" + std::to_string(i), 1 + i * 0.001, 900);
    table.Forget("key" + std::to_string(i - 1));
    table.Add("key" + std::to_string(i - 1), 1 + i * 0.001, 900);
  }
  EXPECT_LE(table.Size(), 100u);
  EXPECT_EQ(table.Find("victim", 200, 900), nullptr);
  EXPECT_NE(table.Find("key19999", 200, 900), nullptr);
}

}  // namespace
}  // namespace Vessik::MasterServer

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

TEST(AttemptWindows, FromTheLastAttemptAKeyStaysWhileItsAttemptsKeepComingAndKeepsOthersLive) {
  AttemptWindows table(4, AttemptWindows::Span::FromLast);
  table.Add("quiet", 0, 60);
  // Many attempts of one key, each within the window of the one before.
  for (int i = 1; i <= 500; ++i) table.Add("busy", i * 0.1, 60);
  EXPECT_NE(table.Find("quiet", 59, 60), nullptr) << "another key's attempts do not push it out";
  EXPECT_EQ(table.Find("quiet", 60, 60), nullptr);
  const AttemptWindows::Window* busy = table.Find("busy", 100, 60);
  ASSERT_NE(busy, nullptr) << "50 s after its last attempt";
  EXPECT_EQ(busy->count, 500);
  EXPECT_EQ(table.Find("busy", 110, 60), nullptr);
  EXPECT_EQ(table.Add("busy", 110, 60).count, 1) << "a new window";
}

}  // namespace
}  // namespace Vessik::MasterServer

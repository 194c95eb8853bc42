// Refusals counted per source address: the lock, its end, and the bound on the table.

#include "masterserver/modules/spawners/refusals_by_address.h"

#include <gtest/gtest.h>

#include <string>

namespace Vessik::MasterServer {
namespace {

TEST(RefusalsByAddressTest, AnAddressIsLockedAfterItsRefusalsUntilTheLastOneLapses) {
  RefusalsByAddress refusals(3, 60.0, 16);
  struct Step {
    double at;
    bool refuse;  // counts a refusal of "10.0.0.1" at that time, after the check
    bool lockedBefore;
  };
  const Step steps[] = {
      {0, true, false},    {30, true, false},   {89, true, false},
      {90, false, true},   {148, false, true},  {149, false, false},  // 60 s after the last refusal
      {149, true, false},  {150, true, false},  {500, true, false},   // the old count lapsed with it
  };
  for (const Step& step : steps) {
    EXPECT_EQ(refusals.IsLocked("10.0.0.1", step.at), step.lockedBefore) << "at " << step.at;
    if (step.refuse) refusals.Count("10.0.0.1", step.at);
  }
  EXPECT_FALSE(refusals.IsLocked("10.0.0.2", 100)) << "other addresses keep their own count";
}

TEST(RefusalsByAddressTest, TheTableStaysBoundedAndKeepsTheLocksThatLastLongest) {
  RefusalsByAddress refusals(1, 60.0, 4);
  for (int i = 0; i < 4; ++i) refusals.Count("10.0.0." + std::to_string(i), i);
  // Full of live entries: the one that expires soonest makes room.
  refusals.Count("10.0.1.0", 10);
  EXPECT_EQ(refusals.Size(), 4u);
  EXPECT_FALSE(refusals.IsLocked("10.0.0.0", 10));
  EXPECT_TRUE(refusals.IsLocked("10.0.0.3", 10));
  EXPECT_TRUE(refusals.IsLocked("10.0.1.0", 10));
  // Expired entries go first, all of them at once.
  for (int i = 0; i < 100; ++i) refusals.Count("10.0.2." + std::to_string(i), 1000 + i);
  EXPECT_EQ(refusals.Size(), 4u);
  EXPECT_TRUE(refusals.IsLocked("10.0.2.99", 1099));
  EXPECT_FALSE(refusals.IsLocked("10.0.1.0", 1099));
}

}  // namespace
}  // namespace Vessik::MasterServer

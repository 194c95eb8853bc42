// The headless analytics services: every event recorded in order, with its kind, name,
// parameters and value, in the world that sent it.
#include <gtest/gtest.h>

#include "engine/services/analytics.h"
#include "engine/testing/driver.h"

namespace {

// Sends six events while world 0 is current, reads them back from that world's recorder, then
// switches to world 1 and finds its recorder empty. The order of the calls fixes the indices used
// below: record 4 is the ad, record 5 the app event.
TEST(HeadlessAnalytics, EveryEventIsRecordedInOrderInItsOwnWorld) {
  engine::testing::MultiDriver d(2);
  d.MakeCurrent(0);
  engine::Analytics::CustomEvent("match", {{"pvpMatchStartedCount", "3"}});
  engine::Analytics::LevelComplete("Stage 1");
  engine::Analytics::TutorialStart("Training");
  engine::Analytics::TutorialComplete("Training");
  engine::Analytics::AdComplete(true);
  engine::AppEvents::LogAppEvent("fb_mobile_spent_credits", 900.0f, {{"currency", "Coin"}});
  const auto& records = engine::HeadlessAnalytics::current().records;
  // Stops the test on a wrong count, because the checks below index up to records[5].
  ASSERT_EQ(records.size(), 6u);
  std::vector<std::string> kinds;
  for (const auto& r : records) kinds.push_back(r.kind + " " + r.name);
  // AdComplete carries no name, so joining kind and name leaves its entry ending in a space.
  EXPECT_EQ(kinds, (std::vector<std::string>{"CustomEvent match", "LevelComplete Stage 1", "TutorialStart Training",
                                             "TutorialComplete Training", "AdComplete ", "AppEvent fb_mobile_spent_credits"}));
  EXPECT_EQ(records[0].parameters, (engine::AnalyticsParameters{{"pvpMatchStartedCount", "3"}}));
  EXPECT_TRUE(records[4].rewarded);
  EXPECT_EQ(records[5].valueToSum, 900.0f);
  // valueToSum is an optional: a custom event leaves it unset, which is not the same as 0.
  EXPECT_FALSE(records[0].valueToSum.has_value());
  d.MakeCurrent(1);
  EXPECT_TRUE(engine::HeadlessAnalytics::current().records.empty());
}

}  // namespace

// The analytics recorder: records from any thread drain ten a frame in queue order on the main
// thread, the match counts reach the services one run late, and each record's event as the
// recording services receive it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "content/items/progression.h"
#include "content/items/weapons.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/prefs/player_prefs.h"
#include "engine/scene/scene_document.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_registry.h"
#include "engine/services/analytics.h"
#include "engine/testing/driver.h"
#include "playerdata/transactions.h"
#include "ui/menus/analytics_recorder.h"

namespace {

using Korvane::Analytics::KorvaneStatsCollector;
using Records = std::vector<engine::AnalyticsRecord>;

// The list comes back by reference from the current headless services, so each call sees what the
// latest frame added. Indexes such as Sent()[2] follow the order of sending.
const Records& Sent() { return engine::HeadlessAnalytics::current().records; }

// The driver is a member, so gtest builds it before SetUp runs and each test starts on its own
// engine with its own collector.
class AnalyticsRecorder : public ::testing::Test {
 protected:
  void SetUp() override {
    // Start-up makes the collector on the main thread.
    ASSERT_NE(KorvaneStatsCollector::instance(), nullptr);
    // One frame lets the start-up work finish, and the clear after it drops whatever that sent.
    // Tests can then count and index from zero.
    d.Step();
    engine::HeadlessAnalytics::current().records.clear();
  }
  engine::testing::Driver d;
};

TEST_F(AnalyticsRecorder, RecordsFromFourThreadsRunTenAFrameInTheirQueueOrder) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      // Thread 0 makes seven records and the other three make six each: 7 + 3 × 6 = 25. The total
      // is no multiple of ten, so the last busy frame has to send a partial batch.
      for (int i = 0; i < (t == 0 ? 7 : 6); ++i)
        KorvaneStatsCollector::RecordTutorialStart(std::to_string(t) + ":" + std::to_string(i));
    });
  }
  // Joining first makes the count below final. No frame has run since the threads started, so all
  // 25 records must still be queued.
  for (auto& thread : threads) thread.join();
  ASSERT_EQ(KorvaneStatsCollector::instance()->queuedActions(), 25u);

  std::vector<std::size_t> perFrame;
  for (int frame = 0; frame < 4; ++frame) {
    // The list only grows during this loop, so the difference in size is what one frame sent. The
    // fourth frame shows that nothing is left over or sent twice.
    const std::size_t before = Sent().size();
    d.Step();
    perFrame.push_back(Sent().size() - before);
  }
  EXPECT_EQ(perFrame, (std::vector<std::size_t>{10, 10, 5, 0}));
  // Each thread's records keep their order.
  std::map<int, int> next;
  // A name such as "2:4" is thread 2's record 4. A new entry in next starts at 0, so a lost,
  // repeated or swapped record breaks that thread's count, while the threads may interleave in
  // whatever way they were scheduled.
  for (const auto& record : Sent()) {
    const int thread = std::stoi(record.name.substr(0, record.name.find(':')));
    const int index = std::stoi(record.name.substr(record.name.find(':') + 1));
    EXPECT_EQ(index, next[thread]++) << record.name;
  }
}

TEST_F(AnalyticsRecorder, ARecordMadeWhileTheFramesActionsRunWaitsForALaterFrame) {
  // The outer action runs inside the first frame's drain and queues the inner record from there.
  // If the drain also took entries added while it runs, the record would already be sent after the
  // first Step, and an action that queues itself again could hold a frame forever.
  KorvaneStatsCollector::instance()->EnqueAction([] { KorvaneStatsCollector::RecordTrainingComplete(); });
  d.Step();
  EXPECT_TRUE(Sent().empty());
  d.Step();
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_EQ(Sent()[0].name, "training_complete");
}

TEST_F(AnalyticsRecorder, TheMatchCountsOfARunAreSentByTheNextCollectorAndThenReset) {
  // This collector came up on a fresh install: no "match" event, both counts stored as 0.
  EXPECT_EQ(engine::PlayerPrefs::GetInt("lastPvpMatchStartedCount", -1), 0);
  // The default of -1 tells a stored 0 from a key that was never written; with a default of 0 both
  // would pass.
  EXPECT_EQ(engine::PlayerPrefs::GetInt("lastPvpMatchCompletedCount", -1), 0);
  for (int i = 0; i < 3; ++i) KorvaneStatsCollector::RecordPvpMatchStarted();
  for (int i = 0; i < 2; ++i) KorvaneStatsCollector::RecordPvpMatchCompleted();
  d.Step();
  // Starting and completing matches only raises the counts kept in the preferences. No event goes
  // out in the run that made them.
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(engine::PlayerPrefs::GetInt("lastPvpMatchStartedCount"), 3);

  // A new run: the collector is made again.
  engine::Object::DestroyImmediate(engine::GameObject::Find("StatsCollector"));
  // This is the first call to need a collector since the old one was destroyed. The new one takes
  // up the stored 3 and 2 and queues its "match" event ahead of this record, which is why the
  // order below holds.
  KorvaneStatsCollector::RecordTrainingComplete();
  d.Step();
  ASSERT_EQ(Sent().size(), 2u);
  EXPECT_EQ(Sent()[0].name, "match") << "the last run's counts go first";
  EXPECT_EQ(Sent()[0].parameters, (engine::AnalyticsParameters{{"pvpMatchStartedCount", "3"}, {"pvpMatchCompletedCount", "2"}}));
  EXPECT_EQ(Sent()[1].name, "training_complete");
  // The stored counts go back to 0 once they are handed over, so the same 3 and 2 are not reported
  // again by the run after this one.
  EXPECT_EQ(engine::PlayerPrefs::GetInt("lastPvpMatchStartedCount", -1), 0);
  EXPECT_EQ(engine::PlayerPrefs::GetInt("lastPvpMatchCompletedCount", -1), 0);
}

TEST_F(AnalyticsRecorder, AMatchScenesFrameRateGoesIntoItsFiveFrameBucket) {
  auto* recorder = engine::GameObject::Create("Stats")->AddComponent<Korvane::Analytics::GameStatsRecorder>();
  // 1800 frames of 1/30 s make one minute of game time at a steady 30 frames a second, which
  // belongs to the bucket that ends at 30.
  for (int i = 0; i < 1800; ++i) d.Step(1.0 / 30);
  // Destroying the recorder's object stands for the end of the match. Its record goes through the
  // queue like the others, so one more frame has to run before it can be found in Sent().
  engine::Object::DestroyImmediate(recorder->gameObject());
  d.Step();
  // The record is looked up by name, so the test does not depend on what else was sent during the
  // simulated minute.
  const auto it = std::find_if(Sent().begin(), Sent().end(), [](const auto& r) { return r.name == "framerate_record"; });
  ASSERT_NE(it, Sent().end());
  ASSERT_EQ(it->parameters.size(), 1u);
  EXPECT_EQ(it->parameters[0].second, "framerate_25_30");
  // One recorder's life counts as one match started and one completed, without the test calling
  // either record method itself.
  EXPECT_EQ(KorvaneStatsCollector::pvpMatchStartedCount(), 1);
  EXPECT_EQ(KorvaneStatsCollector::pvpMatchCompletedCount(), 1);

  // Each bucket includes its upper bound: 5 stays in 1_5 and 6 moves on, 30 stays in 25_30 and 31
  // moves on. Rates outside the range go to the nearest end, so 0 lands in the first bucket and
  // 144 in the last.
  struct Case {
    int rate;
    const char* bucket;
  };
  for (const Case& c : std::vector<Case>{{0, "framerate_1_5"}, {5, "framerate_1_5"}, {6, "framerate_5_10"}, {30, "framerate_25_30"},
                                         {31, "framerate_30_35"}, {60, "framerate_55_60"}, {144, "framerate_55_60"}})
    EXPECT_STREQ(KorvaneStatsCollector::FramerateRangeName(KorvaneStatsCollector::FramerateBucket(c.rate)), c.bucket) << c.rate;
}

// A match scene that goes down with the program, after its collector, is not an error.
TEST(AnalyticsRecorderEnd, AMatchSceneEndingWithTheProgramDropsItsRecordQuietly) {
  // The capture is declared outside the inner block so that it outlives the driver and still hears
  // what is logged while the scenes and the collector are torn down.
  engine::LogCapture log;
  {
    engine::testing::Driver d;
    ASSERT_NE(KorvaneStatsCollector::instance(), nullptr);
    // A scene loaded after the start, as a match's is: it goes down after the collector.
    engine::SceneRegistry::Register("Match", [] {
      engine::GameObject::Create("Stats")->AddComponent<Korvane::Analytics::GameStatsRecorder>();
    });
    engine::SceneManager::LoadScene("Match", engine::LoadSceneMode::Additive);
    d.Step();
    d.Step();
    // Without a live recorder at this point the teardown would have nothing to drop, and the test
    // would pass without checking anything.
    ASSERT_NE(engine::GameObject::Find("Stats"), nullptr);
  }
  EXPECT_EQ(log.Count(engine::LogSeverity::Error), 0u);
}

TEST_F(AnalyticsRecorder, EachRecordSendsItsEvent) {
  Korvane::MissionItem mission;
  mission.Setup("mission_kill_10", 7);
  mission.missionType = Korvane::MissionType::Repeatable;
  // The event's name takes the item's type and not its key, so this one is reported as
  // upgrade_item (HelmetItem) although the key says weapon_ak.
  Korvane::HelmetItem weapon;
  weapon.Setup("weapon_ak", 200);
  KorvaneStatsCollector::CompleteLevel("Stage 1");
  KorvaneStatsCollector::CompleteLevel("FirstTimeEnterSafeZone", "first_time_enter_safezone");
  // With a second argument the first is the preference key that marks the event as sent. The call
  // above stored "T" under it, so this repeat adds nothing to the list below.
  KorvaneStatsCollector::CompleteLevel("FirstTimeEnterSafeZone", "first_time_enter_safezone");
  KorvaneStatsCollector::RecordMatchForceQuit(true, "Desert");
  KorvaneStatsCollector::RecordMatchForceQuit(false, "PVE_Harbour");
  KorvaneStatsCollector::RecordGameRuleCompleted("TeamDeathmatchRule");
  KorvaneStatsCollector::RecordMissionCompleted(mission, true);
  KorvaneStatsCollector::RecordUpgradeItem(weapon, 3);
  KorvaneStatsCollector::RecordAdComplete();
  // Sold for diamonds and coins, bought with coins: the coins paid are reported.
  KorvaneStatsCollector::RecordPurchaseMarketItem({"market_rifle", "PrimaryWeapon", 50, 900, 0}, Korvane::InGameTransactionCurrency::Coin);
  // Each purchase sends two events, the amount spent and then the item. Of the eleven calls one is
  // a repeat and two count double, which gives the twelve entries expected below.
  KorvaneStatsCollector::RecordPurchaseMarketCurrencyItem({"coins_pack", 120}, Korvane::InGameTransactionCurrency::Diamond);
  // Three frames have room for thirty actions, so the list is complete even if the calls above
  // fill more than one frame.
  d.Steps(3);

  std::vector<std::string> names;
  for (const auto& r : Sent()) names.push_back(r.kind + " " + r.name);
  EXPECT_EQ(names, (std::vector<std::string>{
                       "LevelComplete Stage 1", "LevelComplete first_time_enter_safezone",
                       "CustomEvent game_force_quit", "CustomEvent game_force_quit", "CustomEvent game_rule_complete",
                       "CustomEvent mission_immediate_complete (Repeatable)", "CustomEvent upgrade_item (HelmetItem)",
                       "AdComplete ", "AppEvent fb_mobile_spent_credits", "CustomEvent purchase_market_item (PrimaryWeapon)",
                       "AppEvent fb_mobile_spent_credits", "CustomEvent purchase_market_currency_item"}));
  EXPECT_EQ(engine::PlayerPrefs::GetString("FirstTimeEnterSafeZone"), "T");
  EXPECT_EQ(Sent()[2].parameters, (engine::AnalyticsParameters{{"pvp_map", "Desert"}}));
  EXPECT_EQ(Sent()[3].parameters, (engine::AnalyticsParameters{{"pve_map", "PVE_Harbour"}}));
  EXPECT_EQ(Sent()[5].parameters, (engine::AnalyticsParameters{{"mission_name", "mission_kill_10"}}));
  EXPECT_EQ(Sent()[6].parameters, (engine::AnalyticsParameters{{"item_name_and_level", "weapon_ak(3)"}}));
  EXPECT_TRUE(Sent()[7].rewarded);
  EXPECT_EQ(Sent()[8].valueToSum, 900.0f);
  EXPECT_EQ(Sent()[8].parameters, (engine::AnalyticsParameters{{"itemNameKey", "market_rifle"}, {"currency", "Coin"}}));
  // Index 9 is the first purchase's item event, so the second purchase's amount is at index 10.
  EXPECT_EQ(Sent()[10].valueToSum, 120.0f);
}

TEST_F(AnalyticsRecorder, TheSafeZonesFirstVisitIsSentOncePerInstall) {
  std::ifstream in(std::string(KORVANE_DATA_DIR) + "/ui/SafeZoneAnalytics.prefab");
  std::stringstream text;
  text << in.rdbuf();
  // The result is not used. The call is there to make the component's type known before the
  // document that names it is parsed.
  Korvane::Analytics::SafeZoneAnalytics::StaticType();
  engine::SceneDocument document;
  ASSERT_TRUE(document.Parse(text.str(), "SafeZoneAnalytics.prefab"));
  document.Instantiate();
  // The component needs a frame to run and its record needs one to leave the queue, hence two
  // frames after each entry.
  d.Steps(2);
  document.Instantiate();  // the safe zone entered again
  d.Steps(2);
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_EQ(Sent()[0].kind, "LevelComplete");
  EXPECT_EQ(Sent()[0].name, "first_time_enter_safezone");
  EXPECT_EQ(engine::PlayerPrefs::GetString("FirstTimeEnterSafeZone"), "T");
}

// This test does without the fixture, whose SetUp would already have made the collector.
TEST(AnalyticsRecorderThreads, ARecordOffTheMainThreadBeforeTheCollectorExistsIsLoggedAndDropped) {
  engine::testing::Driver d;
  std::thread([] { KorvaneStatsCollector::RecordTrainingComplete(); }).join();
  // The object is looked up by name because asking for instance() on the main thread would make
  // the very collector that must not exist.
  EXPECT_EQ(engine::GameObject::Find("StatsCollector"), nullptr);
  bool logged = false;
  for (const auto& line : d.logs()) logged |= line.text.find("made on the main thread first") != std::string::npos;
  EXPECT_TRUE(logged);
  // A record that had been queued instead of dropped would show up within these frames.
  d.Steps(2);
  EXPECT_TRUE(Sent().empty());
}

}  // namespace

// Counting mission progress: conditions advance up to their maximum and only counted steps
// are sent; the phone counts only missions that are not server-authoritative; a second
// state of a mission replaces the first.

#include <gtest/gtest.h>

#include "client/playerdata/operations/mission_progress.h"
#include "client/session/session_fixture.h"
#include "content/localization/localization_table.h"
#include "engine/core/world.h"
#include "engine/testing/driver.h"

namespace Korvane::Testing {
namespace {

// Two missions on "KillPlayer" (maximum 10) and one on "Jump" (maximum 0).
struct MissionContent {
  MissionContent() {
    kill.id = 90;
    kill.conditionType = "KillPlayer";
    kill.targetAmount = 10;
    jump.id = 91;
    jump.conditionType = "Jump";
    jump.targetAmount = 0;
    first.id = 1;
    first.isServerAuthoritative = false;
    first.missionConditions = {{90, &kill}, {91, &jump}};
    second.id = 2;
    second.missionConditions = {{90, &kill}};
    empty.id = 3;
  }
  std::shared_ptr<MissionState> State(const MissionItem& item, std::vector<std::uint32_t> counts) const {
    auto state = std::make_shared<MissionState>();
    state->username = "ann";
    state->missionItemID = item.id;
    state->missionItem = &item;
    state->conditionProgressions = std::move(counts);
    state->unsubmittedProgressions.assign(state->conditionProgressions.size(), 0);
    return state;
  }
  MissionConditionItem kill, jump;
  MissionItem first, second, empty;
};

std::vector<std::uint8_t> Written(const MissionProgressionInfos& infos) {
  engine::NetworkWriter writer;
  infos.Serialize(writer);
  return writer.ToArray();
}

TEST(MissionProgressTest, ConditionsStopAtTheirMaximumAndOnlyCountedStepsAreSubmitted) {
  const MissionContent c;
  auto state = c.State(c.first, {9, 0});
  EXPECT_TRUE(state->HandleProgression(0));
  EXPECT_FALSE(state->HandleProgression(0)) << "10 of 10";
  EXPECT_FALSE(state->HandleProgression(1)) << "a maximum of 0 never advances";
  EXPECT_EQ(state->conditionProgressions, (std::vector<std::uint32_t>{10, 0}));
  EXPECT_EQ(state->unsubmittedProgressions, (std::vector<std::uint32_t>{1, 0}));
  EXPECT_TRUE(state->IsFulfilled());
  EXPECT_TRUE(c.State(c.empty, {})->IsFulfilled()) << "no conditions";

  MissionManager manager;
  EXPECT_EQ(Written(manager.GetMissionProgressionInfos("nobody")), (std::vector<std::uint8_t>{0}));
  manager.ManageMissionState("ann", c.State(c.first, {0, 0}));
  manager.ManageMissionState("ann", c.State(c.second, {4}));
  manager.ManageMissionState("ann", c.State(c.empty, {}));
  manager.TryProgressMission("ann", "KillPlayer");
  manager.TryProgressMission("ann", "Unused");
  manager.TryProgressMission("bob", "KillPlayer");
  // Both missions on the kill advance; the empty one has nothing to send.
  EXPECT_EQ(Written(manager.GetMissionProgressionInfos("ann")), (std::vector<std::uint8_t>{2, 1, 2, 1, 0, 2, 1, 1}));

  auto replacement = c.State(c.second, {0});
  manager.ManageMissionState("ann", replacement);
  manager.TryProgressMission("ann", "KillPlayer");
  EXPECT_EQ(replacement->conditionProgressions[0], 1U) << "the replacement counts";
  EXPECT_EQ(Written(manager.GetMissionProgressionInfos("ann")), (std::vector<std::uint8_t>{2, 1, 2, 2, 0, 2, 1, 1}))
      << "sends are cumulative: the steps since each state was loaded";
  engine::NetworkWriter writer;
  manager.GetMissionProgressionInfos("ann").Serialize(writer);
  engine::NetworkReader reader(writer.AsSpan());
  const MissionProgressionInfos back = MissionProgressionInfos::Deserialize(reader);
  ASSERT_EQ(back.infos.size(), 2U);
  EXPECT_EQ(back.infos[1].missionItemID, 2U);
  EXPECT_EQ(back.infos[1].progressions, std::vector<std::uint32_t>{1});
}

// Reported counts apply to a state only when there is one per condition; each is capped at
// its condition's maximum and leaves the unsubmitted counts alone.
TEST(MissionProgressTest, ReportedCountsResolveOnlyWithOnePerCondition) {
  const MissionContent c;
  MissionProgressionInfo info;
  const auto resolve = [&](const MissionItem& item, std::vector<std::uint32_t> counts,
                           std::vector<std::uint32_t> reported) {
    auto state = c.State(item, std::move(counts));
    info.progressions = std::move(reported);
    const bool resolved = state->ResolveProgressions(info);
    return std::make_pair(resolved, state);
  };
  struct Case {
    const char* what;
    std::vector<std::uint32_t> reported;
    bool resolved;
    std::vector<std::uint32_t> after;
  };
  for (const Case& k : {Case{"a step each", {3, 2}, true, {5, 0}}, Case{"nothing counted", {0, 0}, false, {2, 0}},
                        Case{"past the maximum", {15, 0}, true, {10, 0}},
                        Case{"a huge count", {0xFFFFFFFFU, 1}, true, {10, 0}},
                        Case{"one count for two conditions", {4}, false, {2, 0}},
                        Case{"three counts for two conditions", {1, 1, 1}, false, {2, 0}}}) {
    SCOPED_TRACE(k.what);
    const auto [resolved, state] = resolve(c.first, {2, 0}, k.reported);
    EXPECT_EQ(resolved, k.resolved);
    EXPECT_EQ(state->conditionProgressions, k.after);
    EXPECT_FALSE(state->HasUnsubmittedProgression()) << "reported counts are the master's, not ours to send";
  }
  EXPECT_FALSE(resolve(c.empty, {}, {}).first) << "no conditions, no counts: nothing rose";
}

TEST(MissionProgressTest, AConditionShowsItsCountAndItsMaximum) {
  engine::testing::TestWorld world;
  engine::World::Scope scope(world.world());
  const MissionContent c;
  auto state = c.State(c.first, {0, 0});
  EXPECT_EQ(state->GetProgressionText(0), "0/10");
  EXPECT_EQ(state->GetProgressionText(1), "0/0");
  EXPECT_TRUE(state->HandleProgression(0));
  EXPECT_EQ(state->GetProgressionText(0), "1/10");

  MissionConditionItem condition;
  condition.targetAmount = 20;
  condition.descriptionKey = "killSome";
  LocalizationTable::instance().SetTerm("killSome", {"Kill {maxProgression} enemies: all {maxProgression} of them"});
  EXPECT_EQ(condition.description(), "Kill 20 enemies: all 20 of them");
  condition.targetAmount = -3;
  EXPECT_EQ(condition.description(), "Kill 0 enemies: all 0 of them");
}

TEST(MissionProgressTest, ThePhoneCountsOnlyItsOwnMissionsAndEachListStartsOver) {
  const MissionContent c;
  ClientWorld client;
  client.Do([&] {
    ClientMissionManager& manager = ClientMissionManager::instance();
    manager.OnRefreshMissionStates({c.State(c.first, {3, 0}), c.State(c.second, {3}), nullptr});
    ASSERT_EQ(manager.managedMissionStates().size(), 1U) << "the server-authoritative mission is not managed";
    manager.TryProgressMission("KillPlayer");
    EXPECT_EQ(manager.managedMissionStates()[0]->conditionProgressions[0], 4U);
    EXPECT_TRUE(manager.managedMissionStates()[0]->HasUnsubmittedProgression());
    manager.OnRefreshMissionStates({c.State(c.first, {4, 0})});
    EXPECT_FALSE(manager.managedMissionStates()[0]->HasUnsubmittedProgression());
    manager.OnDisconnected();
    EXPECT_TRUE(manager.managedMissionStates().empty());
  });
}

}  // namespace
}  // namespace Korvane::Testing

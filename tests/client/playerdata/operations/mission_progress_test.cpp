// Counting mission progress: conditions advance up to their maximum and only counted steps
// are sent; the phone counts only missions that are not server-authoritative; a second
// state of a mission replaces the first.

#include <gtest/gtest.h>

#include <stdexcept>

#include "client/playerdata/operations/mission_progress.h"
#include "client/session/session_fixture.h"
#include "content/localization/localization_table.h"
#include "engine/core/world.h"
#include "engine/testing/driver.h"

namespace Korvane::Testing {
namespace {

// Two missions on "KillPlayer" (maximum 10) and one on "Jump" (maximum 0).
struct MissionContent {
  // The missions point at the two conditions of the same object, and the states built below point
  // at the missions. The object must therefore outlive its states, and a copy would still point
  // into the original. The second mission leaves the authority flag at its default, which the
  // phone's test relies on to have it left out.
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
    twice.id = 4;
    twice.missionConditions = {{90, &kill}, {91, &jump}, {90, &kill}};
  }
  // A state of `item` for ann whose conditions stand at `counts`, none of them unsubmitted.
  std::shared_ptr<MissionState> State(const MissionItem& item, const std::vector<std::uint32_t>& counts) const {
    auto state = std::make_shared<MissionState>("ann", &item);
    for (std::size_t i = 0; i < counts.size() && i < state->missionConditionStates.size(); ++i)
      state->missionConditionStates[i]->progression = counts[i];
    return state;
  }
  MissionConditionItem kill, jump;
  MissionItem first, second, empty, twice;
};

std::vector<std::uint8_t> Written(const MissionProgressionInfos& infos) {
  engine::NetworkWriter writer;
  infos.Serialize(writer);
  return writer.ToArray();
}

std::vector<std::uint32_t> Counts(const MissionState& state) {
  std::vector<std::uint32_t> counts;
  for (const auto& condition : state.missionConditionStates) counts.push_back(condition->progression);
  return counts;
}

// Steps counted here but not yet reported, in the same condition order as Counts, so the two lists
// can be compared place by place.
std::vector<std::uint32_t> Unsubmitted(const MissionState& state) {
  std::vector<std::uint32_t> counts;
  for (const auto& condition : state.missionConditionStates) counts.push_back(condition->unsubmittedProgression);
  return counts;
}

TEST(MissionProgressTest, ConditionsStopAtTheirMaximumAndOnlyCountedStepsAreSubmitted) {
  const MissionContent c;
  // The kill condition starts one step short. The first step makes it 10 and adds one unsubmitted;
  // the second finds it full and changes neither number.
  auto state = c.State(c.first, {9, 0});
  MissionConditionState& kill = *state->missionConditionStates[0];
  MissionConditionState& jump = *state->missionConditionStates[1];
  EXPECT_EQ(kill.missionState, state.get());
  // The jump condition is fulfilled already at 0 of 0, but one open condition is enough to keep
  // the mission open.
  EXPECT_FALSE(state->IsFulfilled());
  kill.HandleProgression();
  EXPECT_EQ(kill.progression, 10U) << "9 of 10 reaches 10";
  EXPECT_FALSE(kill.Progress()) << "10 of 10";
  kill.HandleProgression();
  jump.HandleProgression();
  EXPECT_TRUE(jump.IsFulfilled()) << "a maximum of 0 is fulfilled from the start";
  EXPECT_EQ(Counts(*state), (std::vector<std::uint32_t>{10, 0}));
  EXPECT_EQ(Unsubmitted(*state), (std::vector<std::uint32_t>{1, 0})) << "steps at the maximum do not count";
  EXPECT_TRUE(state->IsFulfilled());
  EXPECT_EQ(kill.GetData(), (MissionConditionStateData{90, 10}));
  EXPECT_TRUE(c.State(c.empty, {})->IsFulfilled()) << "no conditions";
  state->ResetUnsubmittedPrgoressions();
  EXPECT_FALSE(state->HasUnsubmittedProgression());

  engine::testing::TestWorld world;
  // The manager is fetched inside the scope of this test's world. The content was declared
  // earlier, so it is still there when the world and the states held by the manager go.
  engine::World::Scope scope(world.world());
  MissionManager& manager = MissionManager::instance();
  // A player without states gives a valid list of length 0, not an error.
  EXPECT_EQ(Written(manager.GetMissionProgressionInfos("nobody")), (std::vector<std::uint8_t>{0}));
  manager.ManageMissionState("ann", c.State(c.first, {0, 0}));
  auto older = c.State(c.second, {4});
  manager.ManageMissionState("ann", older);
  manager.ManageMissionState("ann", c.State(c.empty, {}));
  manager.TryProgressMission("ann", "KillPlayer");
  manager.TryProgressMission("ann", "Unused");
  manager.TryProgressMission("bob", "KillPlayer");
  // Both missions on the kill advance; the empty one has nothing to send.
  EXPECT_EQ(Written(manager.GetMissionProgressionInfos("ann")), (std::vector<std::uint8_t>{2, 1, 2, 1, 0, 2, 1, 1}));

  auto replacement = c.State(c.second, {0});
  manager.ManageMissionState("ann", replacement);
  manager.TryProgressMission("ann", "KillPlayer");
  EXPECT_EQ(Counts(*replacement), std::vector<std::uint32_t>{1}) << "the replacement counts";
  EXPECT_EQ(Counts(*older), std::vector<std::uint32_t>{5}) << "the replaced state no longer counts";
  // Mission 1 now sends 2 although its first step was in the earlier list: collecting the counts
  // does not clear them. Mission 2 sends 1, because its replacement began with none.
  EXPECT_EQ(Written(manager.GetMissionProgressionInfos("ann")), (std::vector<std::uint8_t>{2, 1, 2, 2, 0, 2, 1, 1}))
      << "sends are cumulative: the steps since each state was loaded";
  engine::NetworkWriter writer;
  manager.GetMissionProgressionInfos("ann").Serialize(writer);
  engine::NetworkReader reader(writer.AsSpan());
  const MissionProgressionInfos back = MissionProgressionInfos::Deserialize(reader);
  ASSERT_EQ(back.infos.size(), 2U);
  EXPECT_EQ(back.infos[1].missionItemID, 2U);
  EXPECT_EQ(back.infos[1].progressions, std::vector<std::uint32_t>{1});

  manager.RemoveUser("ann");
  manager.TryProgressMission("ann", "KillPlayer");
  // The test still holds the state, so it lives on after the removal; the manager simply no longer
  // finds it for the player.
  EXPECT_EQ(Counts(*replacement), std::vector<std::uint32_t>{1}) << "a removed player's states no longer count";
}

// Reported counts apply to a state only when there is one per condition; each is capped at
// its condition's maximum and leaves the unsubmitted counts alone.
TEST(MissionProgressTest, ReportedCountsResolveOnlyWithOnePerCondition) {
  const MissionContent c;
  MissionProgressionInfo info;
  // Builds a new state for each call, so no case sees another's counts. The state is returned with
  // the result because a refusal must be checked for leaving the counts as they were. Only the
  // counts of the info are set, not its mission.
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
  // Every row starts at {2, 0}. 2 + 3 is 5, while the jump stays at its maximum of 0; 2 + 15 is
  // cut to 10. For the huge count, 2 + 0xFFFFFFFF would wrap to 1 in 32 bits, so the expected 10
  // demands a cap that holds without overflow. With a wrong number of counts not even the fitting
  // ones are applied.
  for (const Case& k : {Case{"a step each", {3, 2}, true, {5, 0}}, Case{"nothing counted", {0, 0}, false, {2, 0}},
                        Case{"past the maximum", {15, 0}, true, {10, 0}},
                        Case{"a huge count", {0xFFFFFFFFU, 1}, true, {10, 0}},
                        Case{"one count for two conditions", {4}, false, {2, 0}},
                        Case{"three counts for two conditions", {1, 1, 1}, false, {2, 0}}}) {
    SCOPED_TRACE(k.what);
    const auto [resolved, state] = resolve(c.first, {2, 0}, k.reported);
    EXPECT_EQ(resolved, k.resolved);
    EXPECT_EQ(Counts(*state), k.after);
    EXPECT_FALSE(state->HasUnsubmittedProgression()) << "reported counts are the master's, not ours to send";
  }
  // The numbers of counts and conditions agree here, both being 0, so the false comes from nothing
  // having risen: the result means a change and not just an accepted report.
  EXPECT_FALSE(resolve(c.empty, {}, {}).first) << "no conditions, no counts: nothing rose";
}

// A state has one condition state per condition item, restores stored counts capped at each
// maximum without counting them as unsubmitted, and gives them back as its stored form.
TEST(MissionProgressTest, AStateIsBuiltFromItsItemAndRestoredFromItsStoredForm) {
  const MissionContent c;
  try {
    MissionState missing("ann", nullptr);
    // Reached only if the constructor did not throw.
    ADD_FAILURE() << "a state without its mission item";
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), "Mission Item Not Exist");
  }
  const MissionState twice("ann", &c.twice);
  // Three entries give two states, in the order in which the conditions first appear.
  ASSERT_EQ(twice.missionConditionStates.size(), 2U) << "a condition listed twice counts once";
  EXPECT_EQ(twice.missionConditionStates[0]->missionConditionItem, &c.kill);
  EXPECT_EQ(twice.missionConditionStates[1]->missionConditionItem, &c.jump);

  // The stored list is in another order than the mission's conditions, so the counts must be
  // matched by identifier. The data given back follows the mission's order and no longer has the
  // entry for 55.
  MissionStateData stored{1, {{91, 7}, {90, 15}, {55, 3}}};
  const MissionState restored("ann", &c.first, stored);
  EXPECT_EQ(Counts(restored), (std::vector<std::uint32_t>{10, 0})) << "15 of 10 is 10; 7 of 0 is 0; 55 is no condition";
  EXPECT_FALSE(restored.HasUnsubmittedProgression());
  EXPECT_EQ(restored.GetData(), (MissionStateData{1, {{90, 10}, {91, 0}}}));

  // The stored form's bytes, and a count no body could hold.
  engine::NetworkWriter writer;
  restored.GetData().Serialize(writer);
  // Mission 1, two entries, then pairs of condition and count: 90 with 10, 91 with 0.
  EXPECT_EQ(writer.ToArray(), (std::vector<std::uint8_t>{1, 2, 90, 10, 91, 0}));
  engine::NetworkReader reader(writer.AsSpan());
  EXPECT_EQ(MissionStateData::Deserialize(reader), restored.GetData());
  const std::vector<std::uint8_t> hostile{1, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 90, 10};
  engine::NetworkReader bad(hostile);
  EXPECT_TRUE(MissionStateData::Deserialize(bad).MissionConditionStateDataList.empty());
  // The empty list alone looks like a mission without conditions. Only the reader's failed state
  // tells the two apart, so a caller has to ask for it.
  EXPECT_TRUE(bad.Failed());

  // The wire form has no count: each condition's, in order.
  engine::NetworkWriter wire;
  restored.Serialize(wire);
  // Neither the number of counts nor the condition identifiers are written. A reader needs the
  // mission item, with its conditions in the same order, to know how many counts follow and whose
  // they are.
  EXPECT_EQ(wire.ToArray(), (std::vector<std::uint8_t>{1, 10, 0}));
}

TEST(MissionProgressTest, AConditionShowsItsCountAndItsMaximum) {
  engine::testing::TestWorld world;
  engine::World::Scope scope(world.world());
  const MissionContent c;
  auto state = c.State(c.first, {0, 0});
  EXPECT_EQ(state->missionConditionStates[0]->GetProgressionText(), "0/10");
  EXPECT_EQ(state->missionConditionStates[1]->GetProgressionText(), "0/0");
  state->missionConditionStates[0]->HandleProgression();
  EXPECT_EQ(state->missionConditionStates[0]->GetProgressionText(), "1/10");

  MissionConditionItem condition;
  condition.targetAmount = 20;
  condition.descriptionKey = "killSome";
  LocalizationTable::instance().SetTerm("killSome", {"Kill {maxProgression} enemies: all {maxProgression} of them"});
  // The placeholder stands twice in the term and both places must be filled, not just the first.
  EXPECT_EQ(condition.description(), "Kill 20 enemies: all 20 of them");
  // The text is made anew at each call, so the changed maximum shows at once. A negative maximum
  // is shown as 0.
  condition.targetAmount = -3;
  EXPECT_EQ(condition.description(), "Kill 0 enemies: all 0 of them");
}

TEST(MissionProgressTest, ThePhoneCountsOnlyItsOwnMissionsAndEachListStartsOver) {
  const MissionContent c;
  ClientWorld client;
  client.Do([&] {
    ClientMissionManager& manager = ClientMissionManager::instance();
    // Of the three entries only the first is kept: the second mission is left to the server and
    // the null entry is skipped without harm.
    manager.OnRefreshMissionStates({c.State(c.first, {3, 0}), c.State(c.second, {3}), nullptr});
    ASSERT_EQ(manager.managedMissionStates().size(), 1U) << "the server-authoritative mission is not managed";
    manager.TryProgressMission("KillPlayer");
    // 3 + 1 = 4, counted on the phone and kept as one step to send.
    EXPECT_EQ(manager.managedMissionStates()[0]->missionConditionStates[0]->progression, 4U);
    EXPECT_TRUE(manager.managedMissionStates()[0]->HasUnsubmittedProgression());
    // The new list already has the 4, and its state replaces the old one along with the
    // unsubmitted step. Had that step been carried over, it would be reported again.
    manager.OnRefreshMissionStates({c.State(c.first, {4, 0})});
    EXPECT_FALSE(manager.managedMissionStates()[0]->HasUnsubmittedProgression());
    manager.OnDisconnected();
    // The states belong to the ended connection, so none may stay to be counted into the next one.
    EXPECT_TRUE(manager.managedMissionStates().empty());
  });
}

}  // namespace
}  // namespace Korvane::Testing

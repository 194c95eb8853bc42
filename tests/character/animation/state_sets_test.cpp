// State sets, the hash table and the normalized-time map.

#include <gtest/gtest.h>

#include "character/animation/animator_state_sets.h"
#include "character/animation/hash.h"
#include "character/animation/soldier_support.h"
#include "engine/testing/driver.h"

namespace Korvane {
namespace {

using testing_support::MakeSoldier;
using testing_support::Pose;
using testing_support::Set;

// Fills in nothing but the path hash and leaves the other fields at their defaults, which is
// enough for set membership.
engine::StateSnapshot State(const char* path) {
  engine::StateSnapshot s;
  s.fullPathHash = engine::StringHash(path);
  return s;
}

// The fields are compared with hashes computed at run time from the names. If one drifted, setting
// that parameter or comparing that tag would miss its target without any compile error.
TEST(HashTable, FieldsHoldTheAnimatorsHashesOfTheirNames) {
  struct Case {
    int32_t field;
    const char* name;
  } cases[] = {
      {Hash::moveVerticalFloat, "MoveVertical"},
      {Hash::locomotionSpeedMutliplierFloat, "LocomotionSpeedMultiplier"},
      {Hash::sprintSpeedMutliplierFloat, "SprintSpeedMultiplier"},
      {Hash::exitCoverTypeInt, "ExitCoverType"},
      {Hash::dyingTypeInt, "DyingType"},
      {Hash::hasAuthorityBool, "HasAuthority"},
      {Hash::isDyingBool, "IsDying"},
      {Hash::coverLTrigger, "CoverL"},
      {Hash::damageReactionTrigger, "DamageReaction"},
      {Hash::locomotionTag, "Locomotion"},
      {Hash::emptyTag, "Empty"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.field, engine::StringHash(c.name)) << c.name;
  // The field's own name is misspelled but its value is the hash of the correct spelling. Deriving
  // the value from the field name would therefore address a parameter that does not exist.
  EXPECT_NE(Hash::locomotionSpeedMutliplierFloat, engine::StringHash("LocomotionSpeedMutliplier"));
  // A hash depends on the text alone, so a parameter and a tag with the same name share one value.
  // Such pairs are told apart by where they are used, not by the number.
  EXPECT_EQ(Hash::reloadTrigger, Hash::reloadTag);
  EXPECT_EQ(Hash::sprintBool, Hash::sprintTag);
  EXPECT_EQ(Hash::crouchCoverAimUpBool, Hash::crouchCoverAimUpTag);
}

// The weight is the part of the pose that lies in the set. The current state counts for 1 - t and
// the next for t, with t held to at most 1: A to C at 0.3 gives 0.7, C to A at 0.3 gives 0.3, A to
// B gives 0.7 + 0.3 = 1, and C to A at 1.5 gives 1 and not 1.5.
TEST(AnimatorStates, WeightRuleOnRecords) {
  const AnimatorStates set = Set({"Base.A", "Base.B"});
  struct Case {
    const char* name;
    bool inTransition;
    const char* current;
    const char* next;
    float t;
    float weight;
  } cases[] = {
      {"inside", false, "Base.A", "", 0, 1},
      {"outside", false, "Base.C", "", 0, 0},
      {"member to non-member at 0.3", true, "Base.A", "Base.C", 0.3f, 0.7f},
      {"non-member to member at 0.3", true, "Base.C", "Base.A", 0.3f, 0.3f},
      {"member to member", true, "Base.A", "Base.B", 0.3f, 1},
      {"neither", true, "Base.C", "Base.D", 0.3f, 0},
      {"progress clamped", true, "Base.C", "Base.A", 1.5f, 1},
  };
  for (const Case& c : cases) {
    engine::TransitionSnapshot tr;
    tr.normalizedTime = c.t;
    EXPECT_NEAR(set.GetWeight(0, c.inTransition, State(c.current), State(c.next), tr), c.weight, 1e-6f) << c.name;
  }
  // A set that was never filled or initialised can still be asked, and behaves as one without
  // members.
  const AnimatorStates empty;
  EXPECT_FALSE(empty.Contains(engine::StringHash("Base.A")));
  EXPECT_FLOAT_EQ(empty.GetWeight(0, false, State("Base.A"), {}, {}), 0);
  EXPECT_TRUE(set.Contains(engine::StringHash("Base.B")));
  EXPECT_FALSE(set.Contains(engine::StringHash("Base.C")));
}

// Each layer gives its own value, optionally multiplied by the layer's weight, and the largest
// wins; they are not added up. With Reloading at weight 0.5 and Base in Sprint, the set of
// Locomotion and Reload gives max(0, 1 x 0.5) = 0.5, or 1 when layer weights are left out. The
// reversed row shows that the order of the paths does not matter.
TEST(AnimatorStates, WeightOverLayersIsTheLargestLayerValue) {
  engine::testing::Driver d;
  auto soldier = MakeSoldier();
  engine::Animator* a = soldier.animator;
  a->SetLayerWeight(2, 0.5f);
  // The Sprint state leaves for Locomotion as soon as this flag is false, so it has to be set
  // before the pose or the frame below would start that fade.
  a->SetBool(Hash::sprintBool, true);  // Sprint stays
  Pose(a, 2, "Reload");
  Pose(a, 0, "Sprint");
  // One frame runs before the questions, so the animator and its cache are compared after the same
  // update.
  d.Step();
  struct Case {
    std::vector<std::string> paths;
    bool includeLayerWeight;
    float weight;
  } cases[] = {
      {{"Base.Locomotion", "Reloading.Reload"}, true, 0.5f},
      {{"Base.Locomotion", "Reloading.Reload"}, false, 1},
      {{"Reloading.Reload", "Base.Locomotion"}, true, 0.5f},
      {{"Base.Sprint", "Reloading.Reload"}, true, 1},
      {{"Nope.X", "Gone.Y"}, true, 0},
  };
  for (const Case& c : cases) {
    // Two separate sets, because a set keeps the layer indexes it resolved first; sharing one
    // could let the second query lean on the work of the first.
    AnimatorStates live = Set(c.paths), cached = Set(c.paths);
    EXPECT_NEAR(live.GetWeight(*a, c.includeLayerWeight), c.weight, 1e-5f) << c.paths[0];
    EXPECT_NEAR(cached.GetWeight(*soldier.cache, c.includeLayerWeight), c.weight, 1e-5f) << c.paths[0];
  }
}

TEST(AnimatorStates, LayerNamesAndLayerIndexesResolveOnce) {
  engine::testing::Driver d;
  AnimatorStates s = Set({"Base.A", "Reloading.R", "Base.M.B", "Missing.X"});
  // The layer is the text before the first dot, so the nested "Base.M.B" also gives "Base".
  // Repeats are dropped and the order of first appearance is kept.
  EXPECT_EQ(s.layerNames, (std::vector<std::string>{"Base", "Reloading", "Missing"}));
  auto first = MakeSoldier();
  s.InitLayerIndexes(*first.animator);
  EXPECT_EQ(s.layerIndexes, (std::vector<int32_t>{0, 2})) << "a missing layer is skipped";
  // Here "Base" is at index 1 and there is no "Reloading" layer, so resolving the set again would
  // give {1} and be noticed.
  auto ctl = engine::AnimatorController::Load(
      R"({"layers": [{"name": "X", "stateMachine": {"states": [{"name": "S"}]}}, {"name": "Base", "stateMachine": {"states": [{"name": "S"}]}}]})",
      "other.json");
  auto* other = engine::GameObject::Create("Other")->AddComponent<engine::Animator>();
  other->SetController(ctl.asset);
  s.InitLayerIndexes(*other);
  EXPECT_EQ(s.layerIndexes, (std::vector<int32_t>{0, 2})) << "bound to the first animator";

  AnimatorState state;
  // Setting the path also refreshes the stored hash, and the conversion to an integer yields that
  // same hash, so a state can be passed where a hash is expected.
  state.SetFullPath("Base.Cover.CoverIdle");
  EXPECT_EQ(state.fullPathHash(), engine::StringHash("Base.Cover.CoverIdle"));
  EXPECT_EQ(static_cast<int32_t>(state), state.fullPathHash());
}

// The list of pairs is what gets saved, and the map used for lookups is rebuilt from it. The JSON
// here carries paths without hashes, so the hashes have to be set before the rebuild.
TEST(AnimatorStateNormalizedTimeDictionary, RefilledFromItsPairsAfterLoading) {
  AnimatorStateNormalizedTimeDictionary map;
  ASSERT_TRUE(engine::FromJsonOverwrite(R"({"stateNormalizedTimes": [
      {"state": {"_fullPath": "SwitchingWeapon.Holster"}, "normalizedTime": 0.4},
      {"state": {"_fullPath": "SwitchingWeapon.Equip"}, "normalizedTime": 0.7}]})",
                                        map));
  // The stored hash is what the map is keyed by; the content build stores it with the path.
  for (auto& p : map.stateNormalizedTimes) p.state.SetFullPath(p.state.fullPath());
  // A stale entry that is in no pair. The rebuild has to drop it, so the count must be 2 and not
  // 3.
  map.Set(123, 9);
  map.OnAfterDeserialize();
  float t = 0;
  EXPECT_EQ(map.Count(), 2u);
  EXPECT_TRUE(map.TryGetValue(engine::StringHash("SwitchingWeapon.Equip"), t));
  EXPECT_FLOAT_EQ(t, 0.7f);
  EXPECT_FALSE(map.TryGetValue(123, t)) << "cleared before the refill";
}

}  // namespace
}  // namespace Korvane

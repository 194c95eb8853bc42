// The group blender and the soldiers' state-group blending.

#include <gtest/gtest.h>

#include "character/animation/character_state_group_blender.h"
#include "character/animation/group_blender.h"
#include "character/animation/soldier_support.h"
#include "engine/testing/driver.h"

namespace Korvane {
namespace {

using testing_support::MakeSoldier;
using testing_support::Pose;

// Checks how weighted animator states are blended into one setting, first with a single float so
// that results can be worked out by hand, then with the soldiers' full records. TestSetting
// supplies the Reset, Add and Multiply that the blender's arithmetic needs, and TestBlender counts
// how often a blend really runs. MakeGroup and MakeBlender build a blender on its own object, Pose
// puts the soldier's animator in a known state or transition, and the blender is then asked for
// its result. The later tests call the soldiers' refinement step directly with a hand-made blended
// setting.
struct TestSetting {
  static constexpr const char* kGroupBlenderTypeName = "Test.GroupBlenderBase<TestSetting>";
  float value = 0;
  void Reset() { value = 0; }
  TestSetting Add(const TestSetting& o) const { return {value + o.value}; }
  TestSetting Multiply(float s) const { return {value * s}; }
  static void DeclareFields(engine::Fields<TestSetting>& f) { f.Field("value", &TestSetting::value); }
};

class TestBlender : public GroupBlenderBase<TestSetting> {
  KORVANE_TYPE(TestBlender, GroupBlenderBase<TestSetting>, "Test.TestBlender")

 public:
  int blends = 0;

 protected:
  // Runs once at the end of each real blend and returns the setting unchanged, so `blends` tells a
  // fresh result from a reused one without affecting the value.
  TestSetting OnCaculateBlendedGroupSetting(TestSetting s) override {
    ++blends;
    return s;
  }
};

// Only the full paths are filled in. The group's state set is prepared when the blender wakes, so
// the group has to be in place before that.
template <class T>
Group<T> MakeGroup(int groupLayer, std::vector<std::string> paths, T setting) {
  Group<T> g;
  g.layerIndex = groupLayer;
  g.animatorStateGroup.animatorStates.fullPaths = std::move(paths);
  g.groupSetting = setting;
  return g;
}

// A blender on its own object reading the soldier's animator, made with its groups before
// its creation step runs.
template <class B, class T>
B* MakeBlender(engine::Animator* animator, T defaultSetting, std::vector<Group<T>> groups) {
  // T is deduced from defaultSetting, which lets callers pass the groups as a plain braced list.
  engine::GameObject* go = engine::GameObject::Create("Blender");
  go->SetActive(false);
  B* blender = go->AddComponent<B>();
  blender->targetAnimator = animator;
  blender->defaultGroup.groupSetting = defaultSetting;
  blender->groups = std::move(groups);
  go->SetActive(true);
  return blender;
}

TEST(GroupBlender, BlendsGroupLayersByTheirStatesWeights) {
  struct Case {
    const char* name;
    void (*pose)(engine::Animator*);
    std::vector<Group<TestSetting>> groups;
    float expected;
  } cases[] = {
      {"one full group", [](engine::Animator* a) { Pose(a, 0, "Vault"); },
       {MakeGroup<TestSetting>(0, {"Base.Vault"}, {20})}, 20},
      {"one group at 0.4", [](engine::Animator* a) { Pose(a, 0, "Locomotion", "Vault", 0.4f); },
       {MakeGroup<TestSetting>(0, {"Base.Vault"}, {20})}, 20 * 0.4f + 10 * 0.6f},
      {"0.7 and 0.5 fill the group layer",
       [](engine::Animator* a) {
         a->SetLayerWeight(2, 0.5f);
         Pose(a, 2, "Reload");
         Pose(a, 0, "Locomotion", "Vault", 0.7f);
       },
       {MakeGroup<TestSetting>(0, {"Base.Vault"}, {20}), MakeGroup<TestSetting>(0, {"Reloading.Reload"}, {30})},
       20 * 0.7f + 30 * 0.3f},
      {"exactly 0.015 adds nothing", [](engine::Animator* a) { Pose(a, 0, "Locomotion", "Vault", 0.015f); },
       {MakeGroup<TestSetting>(0, {"Base.Vault"}, {20})}, 10},
      {"0.986 replaces", [](engine::Animator* a) { Pose(a, 0, "Locomotion", "Vault", 0.986f); },
       {MakeGroup<TestSetting>(0, {"Base.Locomotion"}, {50}), MakeGroup<TestSetting>(0, {"Base.Vault"}, {20})}, 20},
      {"a full higher group layer hides the lower",
       [](engine::Animator* a) { Pose(a, 0, "Vault"); },
       {MakeGroup<TestSetting>(0, {"Base.Vault"}, {20}), MakeGroup<TestSetting>(5, {"Base.Vault"}, {40})}, 40},
      {"a half higher group layer over a full lower one",
       [](engine::Animator* a) {
         a->SetLayerWeight(2, 0.5f);
         Pose(a, 2, "Reload");
         Pose(a, 0, "Vault");
       },
       {MakeGroup<TestSetting>(0, {"Base.Vault"}, {20}), MakeGroup<TestSetting>(5, {"Reloading.Reload"}, {40})}, 30},
      {"an animator layer at 0.01 is ignored",
       [](engine::Animator* a) {
         a->SetLayerWeight(2, 0.01f);
         Pose(a, 2, "Reload");
       },
       {MakeGroup<TestSetting>(0, {"Reloading.Reload"}, {40})}, 10},
      {"synced layers are skipped", [](engine::Animator* a) { Pose(a, 0, "Vault"); },
       {MakeGroup<TestSetting>(0, {"BaseSynced.Vault"}, {40})}, 10},
      {"no groups", [](engine::Animator*) {}, {}, 10},
  };
  // The tolerance is tight enough to tell dropping a small weight from blending it in. Vault at
  // 0.986 must give exactly 20, where a plain mix with Locomotion's 50 would give 20.42. An
  // animator layer at 0.01 must leave 10, where mixing it in would give 10.3.
  for (Case& c : cases) {
    engine::testing::Driver d;
    auto soldier = MakeSoldier();
    c.pose(soldier.animator);
    auto* blender = MakeBlender<TestBlender>(soldier.animator, TestSetting{10}, c.groups);
    EXPECT_NEAR(blender->CalculateBlendedGroupSetting().value, c.expected, 1e-4f) << c.name;
    EXPECT_EQ(blender->blends, 1) << c.name;
  }
}

TEST(GroupBlender, FullHigherGroupLayerLeavesLowerOnesUnevaluated) {
  engine::testing::Driver d;
  auto soldier = MakeSoldier();
  Pose(soldier.animator, 0, "Vault");
  auto* blender = MakeBlender<TestBlender>(
      soldier.animator, TestSetting{10},
      {MakeGroup<TestSetting>(0, {"Base.Vault"}, {20}), MakeGroup<TestSetting>(5, {"Base.Vault"}, {40})});
  blender->CalculateBlendedGroupSetting();
  // The group layers are listed in ascending order and layerContributions runs parallel to that
  // list, so index 1 is group layer 5 and index 0 is group layer 0.
  ASSERT_EQ(blender->groupLayerIndexList, (std::vector<int>{0, 5}));
  EXPECT_FLOAT_EQ(blender->layerContributions[1].totalWeight, 1);
  EXPECT_FLOAT_EQ(blender->layerContributions[0].totalWeight, 0);
  // The blender works from the highest group layer down and stops once the weight is used up.
  // Layer 0 therefore holds no contributions at all, even though its Vault state is fully active.
  EXPECT_TRUE(blender->layerContributions[0].settingContributions.empty());
}

TEST(GroupBlender, BlendsAgainOnlyWhenTheAnimatorMoved) {
  engine::testing::Driver d;
  auto soldier = MakeSoldier();
  auto* blender = MakeBlender<TestBlender>(soldier.animator, TestSetting{10},
                                           {MakeGroup<TestSetting>(0, {"Base.Sprint"}, {20})});
  // The rows run in order on one animator and one blender, each starting from the state the row
  // before left, so `blends` is a running total and rows cannot be reordered on their own. A blend
  // is due when a layer weight moved noticeably, while a transition runs, and once more when the
  // state has changed.
  struct Step {
    const char* name;
    void (*act)(engine::Animator*);
    int blends;  // in all, after this step's call
  } steps[] = {
      {"first call blends without a check", [](engine::Animator*) {}, 1},
      {"the first check compares with zeros", [](engine::Animator* a) { a->Update(0.1f); }, 2},
      {"nothing moved", [](engine::Animator* a) { a->Update(0.1f); }, 2},
      {"a layer weight moved by 0.004", [](engine::Animator* a) { a->SetLayerWeight(1, 0.996f); a->Update(0.1f); }, 2},
      {"a layer weight moved by 0.1", [](engine::Animator* a) { a->SetLayerWeight(1, 0.896f); a->Update(0.1f); }, 3},
      {"in a transition", [](engine::Animator* a) { a->SetBool("Sprint", true); a->Update(0.05f); }, 4},
      {"still in it", [](engine::Animator* a) { a->Update(0.05f); }, 5},
      {"the state changed", [](engine::Animator* a) { a->Update(0.2f); }, 6},
      {"settled", [](engine::Animator* a) { a->Update(0.1f); }, 6},
  };
  for (const Step& s : steps) {
    s.act(soldier.animator);
    blender->CalculateBlendedGroupSetting();
    EXPECT_EQ(blender->blends, s.blends) << s.name;
  }
  // The settled call did not blend, so this is the result kept from the sixth blend, by which time
  // Sprint had full weight and the default 10 no longer took part.
  EXPECT_FLOAT_EQ(blender->GetBlendedGroupSetting().value, 20);
}

TEST(GroupBlender, StoredAsJsonTextOfItsGroups) {
  engine::testing::Driver d;
  auto soldier = MakeSoldier();
  auto* blender = MakeBlender<TestBlender>(soldier.animator, TestSetting{10},
                                           {MakeGroup<TestSetting>(3, {"Base.Sprint", "Reloading.Reload"}, {20})});
  blender->OnBeforeSerialize();
  // The text is compared character by character, so field order, names and the form of numbers
  // (10.0, not 10) are all part of the stored format. The layer names are not set by the test:
  // they are derived from the part of each path before the dot.
  EXPECT_EQ(blender->defaultGroupJsonString,
            R"({"layerIndex":0,"animatorStateGroup":{"groupName":"Unnamed","animatorStates":{"fullPaths":[],"layerNames":[]}},"groupSetting":{"value":10.0}})");
  ASSERT_EQ(blender->groupJsonStrings.size(), 1u);
  EXPECT_EQ(blender->groupJsonStrings[0],
            R"({"layerIndex":3,"animatorStateGroup":{"groupName":"Unnamed","animatorStates":{"fullPaths":["Base.Sprint","Reloading.Reload"],"layerNames":["Base","Reloading"]}},"groupSetting":{"value":20.0}})");
  // Emptying the groups proves that they come back from groupJsonStrings and are not just left
  // over.
  blender->groups.clear();
  blender->defaultGroupJsonString = R"({"groupSetting":{"value":12}})";  // absent keys keep their values
  blender->OnAfterDeserialize();
  ASSERT_EQ(blender->groups.size(), 1u);
  EXPECT_EQ(blender->groups[0].layerIndex, 3);
  // Found by hash without a call to Init here, so loading also makes the state set ready for
  // lookups.
  EXPECT_TRUE(blender->groups[0].animatorStateGroup.animatorStates.Contains(engine::StringHash("Reloading.Reload")));
  EXPECT_FLOAT_EQ(blender->defaultGroup.groupSetting.value, 12);
}

// ---- the soldiers' records and refinement ------------------------------------------------------

CharacterStateGroupSetting Aim(float aimWeight, float aimIK = 0, float fbb = 0, int canRotate = 0) {
  // One aimIK value goes to all three look directions, so a test can read any of them and expect
  // the same number.
  CharacterStateGroupSetting s;
  s.characterBasicControl.aimWeight = aimWeight;
  s.characterBasicControl.fbbIKWeight = fbb;
  s.characterBasicControl.canRotate = canRotate;
  s.characterAimPoseControl.aimIKWeightWhenLookingForward = aimIK;
  s.characterAimPoseControl.aimIKWeightWhenLookingUp = aimIK;
  s.characterAimPoseControl.aimIKWeightWhenLookingDown = aimIK;
  return s;
}

TEST(CharacterStateGroupSetting, IntegerSwitchSurvivesOnlyHeavyContributions) {
  struct Case {
    float weight;
    int canRotate;
    float rotateSpeed;
  } cases[] = {{0.96f, 1, 100}, {0.9f, 0, 90}, {0.5f, 0, 50}};
  CharacterStateGroupSetting s = Aim(0, 0, 0, 1);
  s.characterBasicControl.rotateSpeed = 100;
  s.characterAimPoseControl.armsOffsetWhenLookingUp = {0, 2, 0};
  // An integer cannot be scaled, so canRotate is kept or dropped whole: it stays 1 at 0.96 and
  // falls to 0 at 0.9, where rounding would have kept it. At 0.96 rotateSpeed also stays 100 and
  // not 96, so a contribution that heavy passes on in full, while 0.9 scales to 90.
  for (const Case& c : cases) {
    const CharacterStateGroupSetting m = s.Multiply(c.weight);
    EXPECT_EQ(m.characterBasicControl.canRotate, c.canRotate) << c.weight;
    EXPECT_FLOAT_EQ(m.characterBasicControl.rotateSpeed, c.rotateSpeed) << c.weight;
  }
  EXPECT_FLOAT_EQ(s.Multiply(0.5f).characterAimPoseControl.armsOffsetWhenLookingUp.y, 1);
  // Floats add up, 0.25 + 0.5 = 0.75, but the switch takes the larger value, so adding two
  // settings that both have it on cannot push it past 1.
  const CharacterStateGroupSetting sum = Aim(0.25f, 0, 0, 0).Add(Aim(0.5f, 0, 0, 1));
  EXPECT_EQ(sum.characterBasicControl.canRotate, 1) << "the larger of the two";
  EXPECT_FLOAT_EQ(sum.characterBasicControl.aimWeight, 0.75f);
}

// The state's progress sets the aim weight here, not its share in the transition: the first two
// rows hold the transition at 0 and still differ, since 0.575 lifts 0.3 to 0.5 while 0.2 leaves it
// at 0.3. The throw rises, holds and falls again: 0.4 at 0.1, 1 at 0.5 and 0.5 at 0.875. In no row
// does refinement lower the blended weight.
TEST(CharacterStateGroupBlender, RefinesTheAimWeightByCoverAnimationProgress) {
  struct Case {
    const char* name;
    const char* from;
    const char* to;
    float fromTime, toTime;
    float blended;
    float refined;
  } cases[] = {
      {"going to cover-edge aim at 0.575", "CoverIdle", "GoingToCoverEdgeAim", 0, 0.575f, 0.3f, 0.5f},
      {"going to cover-edge aim at 0.2", "CoverIdle", "GoingToCoverEdgeAim", 0, 0.2f, 0.3f, 0.3f},
      {"exiting cover-edge aim at 0.325", "ExitingCoverEdgeAim", nullptr, 0.325f, 0, 0, 0.5f},
      {"cover-edge aim itself", "CoverEdgeAim", nullptr, 0.3f, 0, 0, 1},
      {"throw from cover at 0.1", "ThrowFromCover", nullptr, 0.1f, 0, 0, 0.4f},
      {"throw from cover at 0.875", "ThrowFromCover", nullptr, 0.875f, 0, 0, 0.5f},
      {"throw from cover at 0.5", "ThrowFromCover", nullptr, 0.5f, 0, 0, 1},
      {"crouch-cover aim up", "CrouchCoverAimUp", nullptr, 0.5f, 0, 0.2f, 1},
      {"none of them", "Locomotion", nullptr, 0.5f, 0, 0.2f, 0.2f},
  };
  for (const Case& c : cases) {
    engine::testing::Driver d;
    auto soldier = MakeSoldier();
    auto* blender = MakeBlender<CharacterStateGroupBlender>(soldier.animator, CharacterStateGroupSetting{}, {});
    Pose(soldier.animator, 0, c.from, c.to, 0, c.fromTime, c.toTime);
    const CharacterStateGroupSetting r = blender->RefineBlendedGroupSetting(Aim(c.blended));
    EXPECT_NEAR(r.characterBasicControl.aimWeight, c.refined, 1e-4f) << c.name;
  }
}

// The caps are upper limits and not factors: at half weight an aimIK of 1 comes down to 0.8, while
// 0.5 is already below that and stays. The fbb weight starts at 1 in each row and is held to 0.5.
TEST(CharacterStateGroupBlender, CapsAimWeightsWhileSwitchingOrReloading) {
  struct Case {
    const char* name;
    const char* layer;
    float aimIK;
    float expectedAimIK;
    float expectedFbb;
  } cases[] = {
      {"switching at 0.5, weight 1", "SwitchingWeapon", 1, 0.8f, 0.5f},
      {"switching at 0.5, weight below the cap", "SwitchingWeapon", 0.5f, 0.5f, 0.5f},
      {"reloading at 0.5", "Reloading", 1, 0.8f, 0.5f},
  };
  for (const Case& c : cases) {
    engine::testing::Driver d;
    auto soldier = MakeSoldier();
    auto* blender = MakeBlender<CharacterStateGroupBlender>(soldier.animator, CharacterStateGroupSetting{}, {});
    blender->switchingWeaponStates.fullPaths = {"SwitchingWeapon.Holster"};
    // These sets are filled after the blender woke, so each needs its own Init before refinement
    // can match states against it.
    blender->switchingWeaponStates.Init();
    blender->reloadingStates.fullPaths = {"Reloading.Reload"};
    blender->reloadingStates.Init();
    const int layer = soldier.animator->GetLayerIndex(c.layer);
    // Each layer has its own state to move into from Empty, and it has to be the one named in the
    // sets above, or no cap would apply.
    Pose(soldier.animator, layer, "Empty", std::string(c.layer) == "Reloading" ? "Reload" : "Holster", 0.5f);
    const CharacterStateGroupSetting r = blender->RefineBlendedGroupSetting(Aim(0, c.aimIK, 1));
    EXPECT_NEAR(r.characterAimPoseControl.aimIKWeightWhenLookingForward, c.expectedAimIK, 1e-4f) << c.name;
    EXPECT_NEAR(r.characterAimPoseControl.aimIKWeightWhenLookingUp, c.expectedAimIK, 1e-4f) << c.name;
    EXPECT_NEAR(r.characterBasicControl.fbbIKWeight, c.expectedFbb, 1e-4f) << c.name;
  }

  // Without a Reloading layer there is no reload cap, and no failure.
  engine::testing::Driver d;
  auto controller = engine::AnimatorController::Load(
      R"({"layers": [{"name": "Base", "stateMachine": {"behaviours": [{"type": "Korvane.AnimatorInfoManager"}],
          "states": [{"name": "A"}]}}]})",
      "bare.json");
  auto soldier = MakeSoldier(controller.asset);
  auto* blender = MakeBlender<CharacterStateGroupBlender>(soldier.animator, CharacterStateGroupSetting{}, {});
  // A layer that the controller lacks is remembered as -1. Refinement has to skip the cap for it,
  // so both weights below keep their 1.
  EXPECT_EQ(blender->reloadingLayerIndex, -1);
  EXPECT_EQ(blender->switchingWeaponLayerIndex, -1);
  const CharacterStateGroupSetting r = blender->RefineBlendedGroupSetting(Aim(0.2f, 1, 1));
  EXPECT_FLOAT_EQ(r.characterAimPoseControl.aimIKWeightWhenLookingForward, 1);
  EXPECT_FLOAT_EQ(r.characterBasicControl.fbbIKWeight, 1);
}

TEST(CharacterStateGroupBlender, ExitingCrouchCoverAimUpInTheAlternateDirection) {
  const char* json = R"({"clips": [{"name": "c", "length": 1, "loop": true}],
    "layers": [{"name": "Base", "stateMachine": {"behaviours": [{"type": "Korvane.AnimatorInfoManager"}], "states": [
      {"name": "A", "motion": "c"}, {"name": "Alt", "tag": "ExitingCrouchCoverAimUpInAlternateDirection", "motion": "c"}]}}]})";
  struct Case {
    const char* from;
    const char* to;
    float t;
    bool result;
    float weight;
  } cases[] = {{"A", "Alt", 0.3f, true, 0.3f}, {"Alt", "A", 0.3f, true, 0.7f}, {"Alt", nullptr, 0, true, 1}, {"A", nullptr, 0, false, 0}};
  for (const Case& c : cases) {
    engine::testing::Driver d;
    auto soldier = MakeSoldier(engine::AnimatorController::Load(json, "alt.json").asset);
    auto* blender = MakeBlender<CharacterStateGroupBlender>(soldier.animator, CharacterStateGroupSetting{}, {});
    Pose(soldier.animator, 0, c.from, c.to, c.t);
    // Starts at a value no weight can have, so the last row shows that 0 is really written when
    // the answer is false.
    float w = -1;
    EXPECT_EQ(blender->ExitingCrouchCoverAimUpInAlternateDirection(w), c.result) << c.from;
    EXPECT_NEAR(w, c.weight, 1e-4f) << c.from;
  }
}

}  // namespace
}  // namespace Korvane

/*
 * Puts the first animator layer in a chosen state or part-way through a transition, calls one
 * soldier handler by hand, and checks what it produced: a started smoothing, or the left-handed
 * weight written to the animator. In both tests Initialize comes before SetupPose, and the state
 * sets are filled before that.
 */
#include <gtest/gtest.h>

#include "character/animation/hash.h"
#include "character/animation/pose_smoother.h"
#include "character/animation/soldier_animator.h"
#include "engine/testing/driver.h"
#include "pose_support.h"

namespace Korvane {
namespace {

using namespace testing_support;

TEST(SoldierPoseTest, EnteringAndLeavingTheSmoothingGroupEachStartOneSmoothing) {
  engine::testing::Driver d;
  Soldier s = MakeSoldier();
  auto* smoother = s.animator->gameObject()->AddComponent<PoseSmoother>();
  SoldierAnimator animator;
  animator.poseSmoothingGroup = Set({"Base.CoverIdle"});
  animator.Initialize(s.animator, nullptr, nullptr, nullptr);
  animator.SetupPose(nullptr, smoother);
  smoother->RecordPose();

  // Rows build on each other, since a start depends on the group membership seen in the row
  // before. Blending into CoverIdle starts one smoothing; arriving there fully starts no second.
  struct Step {
    const char* from;
    const char* to;  // a transition into it, halfway; null: fully in `from`
    bool starts;
  } steps[] = {{"Locomotion", nullptr, false}, {"Locomotion", "CoverIdle", true}, {"CoverIdle", nullptr, false},
               {"CoverIdle", "Locomotion", true}, {"Locomotion", nullptr, false}};
  for (const Step& step : steps) {
    Pose(s.animator, 0, step.from, step.to, 0.5f);
    smoother->OnRespawn();  // ends any smoothing the last step started
    animator.HandlePoseSmoothing();
    EXPECT_EQ(smoother->IsSmoothing(), step.starts) << step.from << " -> " << (step.to ? step.to : "");
    EXPECT_FLOAT_EQ(smoother->smoothingDuration(), step.starts ? 0.15f : 0.0f);
  }
}

TEST(SoldierPoseTest, LeftHandedWeightIsTheLeftHandedStatesWeightOnTheFirstLayer) {
  // Half-way into OneHand the weight is 0.5; at 1.5 it is expected to stop at 1.
  struct Case {
    const char* to;
    float t;
    float expected;
  } cases[] = {{nullptr, 0, 0}, {"OneHand", 0.5f, 0.5f}, {"OneHand", 1.5f, 1}};
  for (const Case& c : cases) {
    engine::testing::Driver d;
    PoseRig rig;
    rig.pose->leftHandedStates = Set({"Base.OneHand"});
    SoldierAnimator animator;
    animator.Initialize(rig.animator, nullptr, nullptr, nullptr);
    animator.SetupPose(rig.pose, nullptr);
    Pose(rig.animator, 0, "Aim", c.to, c.t);
    animator.UpdateLeftHandedWeight();
    EXPECT_NEAR(rig.animator->GetFloat(Hash::leftHandedWeightFloat), c.expected, 1e-4f) << c.t;
  }
}

}  // namespace
}  // namespace Korvane

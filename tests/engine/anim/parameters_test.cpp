// Parameters: triggers consumed by the transition that fires, damped floats, and calls
// with hashes the controller does not know.

#include <gtest/gtest.h>

#include "engine/anim/anim_test_support.h"
#include "engine/anim/controllers.h"
#include "engine/math/mathf.h"
#include "engine/testing/driver.h"

namespace engine {
namespace {

using anim_testing::kBasicController;
using anim_testing::LoadController;
using anim_testing::MakeAnimator;

// Exercises the parameter side of an animator: writes by name or hash, reads back, and what an
// evaluation does to the stored values. Each test creates a Driver first, then an animator from a
// controller. Writes show up in reads at once, without an Update, while a transition takes its
// trigger, and clip curves write their parameters, during Update. The table tests build a new
// animator for each case, except the one for unknown hashes, which keeps one animator across its
// cases.
TEST(AnimatorTrigger, ReadsTrueUntilTheTransitionThatFiresConsumesIt) {
  struct Case {
    const char* name;
    const char* start;  // state played first
    bool reset;         // ResetTrigger after SetTrigger
    const char* expectedState;
    bool expectedTrigger;
  } cases[] = {
      {"fires and is consumed", "Idle", false, "Jump", false},
      {"no transition uses it: stays set", "Run", false, "Run", true},
      {"reset before it could fire", "Idle", true, "Idle", false},
  };
  for (const Case& c : cases) {
    testing::Driver d;
    Animator* a = MakeAnimator(LoadController(kBasicController));
    a->SetFloat("Speed", 0.5f);  // neither Idle -> Run nor Run -> Idle
    a->Play(c.start);
    // Play is only a request until the next evaluation. Update(0) makes the start state current
    // without spending time, so the trigger is set while that state is already playing.
    a->Update(0);
    a->SetTrigger("Jump");
    EXPECT_TRUE(a->GetBool("Jump")) << c.name;
    if (c.reset) a->ResetTrigger("Jump");
    // The first case must be in Jump after these 0.03 s. In the Run case three evaluations pass
    // and none may clear the trigger.
    for (int i = 0; i < 3; ++i) a->Update(0.01f);
    EXPECT_TRUE(a->GetCurrentStateSnapshot(0).IsName(c.expectedState)) << c.name;
    EXPECT_EQ(a->GetBool("Jump"), c.expectedTrigger) << c.name;
  }
}

TEST(AnimatorParameter, DampedFloatFollowsSmoothDamp) {
  testing::Driver d;
  Animator* a = MakeAnimator(LoadController(kBasicController));
  // Mirrors what the animator keeps between damped calls. Both values must outlive an iteration
  // because each SmoothDamp step continues from the last value and velocity; starting at 0 relies
  // on Speed defaulting to 0.
  float expected = 0, velocity = 0;
  for (int i = 0; i < 5; ++i) {
    // The arguments are target, damping time and time step. The step is passed in, so the value
    // moves on each call without an Update.
    a->SetFloat("Speed", 1.0f, 0.3f, 0.1f);
    expected = Mathf::SmoothDamp(expected, 1.0f, velocity, 0.3f, Mathf::Infinity, 0.1f);
    EXPECT_FLOAT_EQ(a->GetFloat("Speed"), expected) << i;
  }
  a->SetFloat("Speed", 0.25f, 0, 0.1f);  // no damping time: set at once
  EXPECT_FLOAT_EQ(a->GetFloat("Speed"), 0.25f);
}

TEST(AnimatorParameter, DefaultsAndTypedAccess) {
  testing::Driver d;
  Animator* a = MakeAnimator(LoadController(kBasicController));
  // Read before any write, so the 2 comes from the controller's default.
  EXPECT_EQ(a->GetInteger("Weapon"), 2);
  a->SetInteger("Weapon", 5);
  a->SetBool("Crouch", true);
  EXPECT_EQ(a->GetInteger(StringHash("Weapon")), 5);
  EXPECT_TRUE(a->GetBool("Crouch"));
  // Stops the test here on a wrong count, before parameters()[1] is indexed.
  ASSERT_EQ(a->parameterCount(), 4);
  EXPECT_EQ(a->parameters()[1].type, AnimatorControllerParameterType::Trigger);
  EXPECT_EQ(a->parameters()[1].nameHash, StringHash("Jump"));
}

TEST(AnimatorParameter, UnknownHashWarnsOnceAndChangesNothing) {
  testing::Driver d;
  Animator* a = MakeAnimator(LoadController(kBasicController));
  a->SetFloat("Speed", 0.3f);
  struct Case {
    const char* name;
    void (*call)(Animator*);
  } cases[] = {
      {"float of an unknown name", [](Animator* x) { x->SetFloat("Nope", 9); }},
      {"bool on a float parameter", [](Animator* x) { x->SetBool("Speed", true); }},
      {"trigger on a bool parameter", [](Animator* x) { x->SetTrigger("Crouch"); }},
      {"integer of an unknown hash", [](Animator* x) { x->SetInteger(12345, 1); }},
  };
  for (const Case& c : cases) {
    d.ClearLogs();
    // The same misuse twice may log just one warning. The animator is shared by the cases, yet
    // each must still log its own, so "once" holds per misuse and not per animator.
    c.call(a);
    c.call(a);
    EXPECT_EQ(d.capture().Count(LogSeverity::Warning), 1u) << c.name;
    EXPECT_FLOAT_EQ(a->GetFloat("Speed"), 0.3f) << c.name;
    EXPECT_FALSE(a->GetBool("Crouch")) << c.name;
    EXPECT_EQ(a->GetInteger("Weapon"), 2) << c.name;
  }
  d.ClearLogs();
  a->Play("Nowhere");
  // The warning is counted after both calls, so the test does not fix whether Play or the
  // evaluation logs it. The failed request leaves Idle current.
  a->Update(0);
  EXPECT_EQ(d.capture().Count(LogSeverity::Warning, "no state"), 1u);
  EXPECT_TRUE(a->GetCurrentStateSnapshot(0).IsName("Idle"));
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// "grip" drives Poser from 0 to 1 over its second; "plain" has no curve; Upper plays "hold"
// (Poser at 1) at its own weight; the curve for Unknown names no parameter and is ignored.
constexpr const char* kCurveController = R"({
  "clips": [{"name": "grip", "length": 1, "loop": true,
             "curves": [{"parameter": "Poser", "keys": [{"time": 0, "value": 0, "inTangent": 1, "outTangent": 1},
                                                        {"time": 1, "value": 1, "inTangent": 1, "outTangent": 1}]},
                        {"parameter": "Unknown", "keys": [{"time": 0, "value": 5}]}]},
            {"name": "plain", "length": 1, "loop": true},
            {"name": "hold", "length": 1, "loop": true, "curves": [{"parameter": "Poser", "keys": [{"time": 0, "value": 1}]}]}],
  "parameters": [{"name": "Poser", "type": "Float"}, {"name": "Go", "type": "Trigger"}],
  "layers": [
    {"name": "Base", "stateMachine": {"states": [
      {"name": "Grip", "motion": "grip", "transitions": [{"destination": "Plain", "duration": 1, "conditions": [{"parameter": "Go", "mode": "If"}]}]},
      {"name": "Plain", "motion": "plain"}]}},
    {"name": "Upper", "weight": 0, "stateMachine": {"states": [{"name": "Hold", "motion": "hold"}]}}]})";

TEST(AnimatorParameterCurves, ClipsDriveTheirFloatParametersByWeight) {
  struct Case {
    const char* name;
    bool fade;      // Grip -> Plain (1 s) starts at 0.25 s
    float upper;    // weight of the layer holding Poser at 1
    float expected;  // Poser after 0.5 s
  } cases[] = {
      {"the playing clip's curve", false, 0, 0.5f},
      {"a quarter into a fade to a clip without the curve", true, 0, 0.5f * 0.75f},
      {"a later layer overrides by its weight", false, 0.5f, 0.75f},
  };
  for (const Case& c : cases) {
    testing::Driver d;
    Animator* a = MakeAnimator(LoadController(kCurveController));
    a->SetLayerWeight(1, c.upper);
    a->Update(0.25f);
    // At 0.25 s the linear curve gives 0.25. With Upper at 0.5 the value moves halfway from there
    // to 1: 0.25 + 0.75 * 0.5 = 0.625.
    EXPECT_NEAR(a->GetFloat("Poser"), c.upper > 0 ? 0.25f + (1 - 0.25f) * c.upper : 0.25f, 1e-4f) << c.name;
    if (c.fade) a->SetTrigger("Go");
    a->SetFloat("Poser", 9);  // overwritten at the next evaluation
    // The fade starts and advances within this one update: grip stands at 0.5 with weight 0.75,
    // giving 0.375. The part of the fade without a curve therefore counts as 0 and not as the 9
    // just written.
    a->Update(0.25f);
    EXPECT_NEAR(a->GetFloat("Poser"), c.expected, 1e-4f) << c.name;
  }
}

}  // namespace
}  // namespace engine

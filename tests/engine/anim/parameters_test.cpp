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
    a->Update(0);
    a->SetTrigger("Jump");
    EXPECT_TRUE(a->GetBool("Jump")) << c.name;
    if (c.reset) a->ResetTrigger("Jump");
    for (int i = 0; i < 3; ++i) a->Update(0.01f);
    EXPECT_TRUE(a->GetCurrentStateSnapshot(0).IsName(c.expectedState)) << c.name;
    EXPECT_EQ(a->GetBool("Jump"), c.expectedTrigger) << c.name;
  }
}

TEST(AnimatorParameter, DampedFloatFollowsSmoothDamp) {
  testing::Driver d;
  Animator* a = MakeAnimator(LoadController(kBasicController));
  float expected = 0, velocity = 0;
  for (int i = 0; i < 5; ++i) {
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
  EXPECT_EQ(a->GetInteger("Weapon"), 2);
  a->SetInteger("Weapon", 5);
  a->SetBool("Crouch", true);
  EXPECT_EQ(a->GetInteger(StringHash("Weapon")), 5);
  EXPECT_TRUE(a->GetBool("Crouch"));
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
    c.call(a);
    c.call(a);
    EXPECT_EQ(d.capture().Count(LogSeverity::Warning), 1u) << c.name;
    EXPECT_FLOAT_EQ(a->GetFloat("Speed"), 0.3f) << c.name;
    EXPECT_FALSE(a->GetBool("Crouch")) << c.name;
    EXPECT_EQ(a->GetInteger("Weapon"), 2) << c.name;
  }
  d.ClearLogs();
  a->Play("Nowhere");
  a->Update(0);
  EXPECT_EQ(d.capture().Count(LogSeverity::Warning, "no state"), 1u);
  EXPECT_TRUE(a->GetCurrentStateSnapshot(0).IsName("Idle"));
}

}  // namespace
}  // namespace engine

// Normalized time, Play, the cross-fades and how evaluations are driven.

#include <gtest/gtest.h>

#include "engine/anim/anim_test_support.h"
#include "engine/anim/controllers.h"
#include "engine/core/time.h"
#include "engine/testing/driver.h"

namespace engine {
namespace {

using anim_testing::Journal;
using anim_testing::kBasicController;
using anim_testing::LoadController;
using anim_testing::MakeAnimator;

// Pins down how playback time moves: through manual updates, through Play and cross-fade requests,
// through authored transitions and through the driver's frame pass. Requests are queued and take
// effect at the next evaluation, so the tests often call Update(0) to apply one without advancing
// time. Results are read from snapshots of the current state, next state and transition, and in
// some tests from the shared Journal of behaviour callbacks, which has to be cleared before the
// part being compared. Controllers are either the basic one or JSON written here to get exact
// lengths and conditions.
constexpr const char* kTimingController = R"({
  "clips": [{"name": "loop", "length": 1, "loop": true}, {"name": "once", "length": 0.5}],
  "parameters": [{"name": "Mul", "type": "Float", "default": 1}],
  "layers": [{"name": "Base", "stateMachine": {"defaultState": "Loop", "states": [
    {"name": "Loop", "motion": "loop"},
    {"name": "Once", "motion": "once"},
    {"name": "Fast", "motion": "loop", "speed": 2, "speedParameter": "Mul"},
    {"name": "Empty"}
  ]}}]
})";

// Normalized time is elapsed time times speed divided by clip length, and it is not wrapped or
// capped. Once lasts 0.5 s, so 1.25 s gives 2.5 even though it does not loop. Fast multiplies its
// speed 2 by Mul: 0.5 s * 2 * 0.5 = 0.5. Empty has no motion and counts as 1 s long.
TEST(AnimatorNormalizedTime, KeepsGrowingAcrossLoops) {
  struct Case {
    const char* state;
    float mul;
    float elapsed;
    float expected;
    bool loop;
  } cases[] = {
      {"Loop", 1, 0.25f, 0.25f, true}, {"Loop", 1, 2.5f, 2.5f, true},  {"Once", 1, 0.25f, 0.5f, false},
      {"Once", 1, 1.25f, 2.5f, false}, {"Fast", 1, 0.5f, 1.0f, true},  {"Fast", 0.5f, 0.5f, 0.5f, true},
      {"Empty", 1, 0.75f, 0.75f, false},
  };
  for (const Case& c : cases) {
    testing::Driver d;
    Animator* a = MakeAnimator(LoadController(kTimingController));
    a->SetFloat("Mul", c.mul);
    a->Play(c.state);
    a->Update(0);
    // The 1e-4 margin keeps rounding in the summed t from adding a step: 0.25 s must take five
    // updates, not six.
    for (float t = 0; t < c.elapsed - 1e-4f; t += 0.05f) a->Update(0.05f);
    const StateSnapshot s = a->GetCurrentStateSnapshot(0);
    EXPECT_NEAR(s.normalizedTime, c.expected, 1e-3f) << c.state << " " << c.elapsed;
    EXPECT_EQ(s.loop, c.loop) << c.state;
  }
}

TEST(AnimatorPlay, ContinuesTheCurrentStateOrRestartsAtAFiniteTime) {
  struct Case {
    const char* name;
    const char* state;
    float time;
    const char* expectedState;
    float expectedTime;
    std::vector<std::string> journal;
  } cases[] = {
      {"current state, default time: continues", "Idle", Animator::kContinue, "Idle", 0.5f, {"update Idle 0"}},
      {"current state, finite time: restarts", "Idle", 0.25f, "Idle", 0.25f,
       {"exit Idle 0", "enter Idle 0", "update Idle 0"}},
      {"other state, default time: starts at 0", "Run", Animator::kContinue, "Run", 0, {"exit Idle 0", "enter Run 0", "update Run 0"}},
      {"other state, finite time", "Run", 0.6f, "Run", 0.6f, {"exit Idle 0", "enter Run 0", "update Run 0"}},
  };
  for (const Case& c : cases) {
    testing::Driver d;
    Animator* a = MakeAnimator(LoadController(kBasicController));
    a->SetFloat("Speed", 0.5f);  // neither Idle -> Run nor Run -> Idle
    // Idle reaches 0.5 here, so a continued state can be told apart from one restarted at 0 or
    // 0.25.
    a->Update(0.5f);
    a->Play(c.state, -1, c.time);
    EXPECT_NEAR(a->GetCurrentStateSnapshot(0).normalizedTime, 0.5f, 1e-5f) << c.name << ": applies at the next evaluation";
    // The journal outlives a case and already holds the callbacks of the setup update, so it is
    // emptied just before the evaluation under test.
    Journal().clear();
    a->Update(0);  // applies the request at once
    EXPECT_TRUE(a->GetCurrentStateSnapshot(0).IsName(c.expectedState)) << c.name;
    EXPECT_NEAR(a->GetCurrentStateSnapshot(0).normalizedTime, c.expectedTime, 1e-5f) << c.name;
    // A restart of the same state still runs exit and then enter. Continuing it gives an update
    // alone.
    EXPECT_EQ(Journal(), c.journal) << c.name;
  }
}

TEST(AnimatorCrossFade, DurationIsAFractionOfTheCurrentLengthOrSeconds) {
  struct Case {
    const char* name;
    bool fixed;
    float value;
    float seconds;
  } cases[] = {
      {"CrossFade 0.25 of a 2 s state", false, 0.25f, 0.5f},
      {"CrossFadeInFixedTime 0.25 s", true, 0.25f, 0.25f},
      {"CrossFade 1.5 of a 2 s state", false, 1.5f, 3.0f},
  };
  for (const Case& c : cases) {
    testing::Driver d;
    Animator* a = MakeAnimator(LoadController(kBasicController));
    a->SetFloat("Speed", 0.5f);
    a->Play("Run");
    a->Update(0);
    // CrossFade scales its value by the length of the state being left: 0.25 of Run's 2 s is 0.5
    // s. A value above 1 is not clamped, so 1.5 gives 3 s.
    if (c.fixed) a->CrossFadeInFixedTime("Idle", c.value);
    else a->CrossFade("Idle", c.value);
    // Starts the fade at progress 0, so the half step below lands on exactly 0.5.
    a->Update(0);
    ASSERT_TRUE(a->IsInTransition(0)) << c.name;
    EXPECT_NEAR(a->GetTransitionSnapshot(0).duration, c.seconds, 1e-5f) << c.name;
    EXPECT_TRUE(a->GetNextStateSnapshot(0).IsName("Idle")) << c.name;
    a->Update(c.seconds / 2);
    EXPECT_NEAR(a->GetTransitionSnapshot(0).normalizedTime, 0.5f, 1e-4f) << c.name;
    // The extra millisecond carries the fade past its end, so rounding cannot leave it just short
    // of done.
    a->Update(c.seconds / 2 + 0.001f);
    EXPECT_FALSE(a->IsInTransition(0)) << c.name;
    EXPECT_TRUE(a->GetCurrentStateSnapshot(0).IsName("Idle")) << c.name;
  }
}

TEST(AnimatorCrossFade, FadingToTheCurrentStateExitsAndReentersIt) {
  testing::Driver d;
  Animator* a = MakeAnimator(LoadController(kBasicController));
  a->SetFloat("Speed", 0.5f);
  a->Play("Run");
  a->Update(0.5f);
  Journal().clear();
  a->CrossFadeInFixedTime("Run", 0.2f, -1, 0);
  a->Update(0);
  // Unlike Play, a fade enters the new state while the old one is still active. Both then get an
  // update, which is why "update Run 0" appears twice, and the exit waits until the fade ends.
  EXPECT_EQ(Journal(), (std::vector<std::string>{"enter Run 0", "update Run 0", "update Run 0"}));
  EXPECT_TRUE(a->GetCurrentStateSnapshot(0).IsName("Run"));
  EXPECT_TRUE(a->GetNextStateSnapshot(0).IsName("Run"));
  EXPECT_NEAR(a->GetNextStateSnapshot(0).normalizedTime, 0, 1e-5f);
  Journal().clear();
  // Longer than the 0.2 s fade, so the old Run exits and just one is left to update. The new Run
  // has been advancing since the fade began: 0.25 s of its 2 s is 0.125.
  a->Update(0.25f);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"exit Run 0", "update Run 0"}));
  EXPECT_NEAR(a->GetCurrentStateSnapshot(0).normalizedTime, 0.125f, 1e-4f);
}

TEST(AnimatorTransition, ExitTimeAndConditions) {
  testing::Driver d;
  Animator* a = MakeAnimator(LoadController(kBasicController));
  a->SetTrigger("Jump");
  // The trigger starts from the default state, and a single short update is enough to make Jump
  // current.
  a->Update(0.01f);
  ASSERT_TRUE(a->GetCurrentStateSnapshot(0).IsName("Jump"));
  a->Update(0.2f);
  EXPECT_TRUE(a->GetCurrentStateSnapshot(0).IsName("Jump")) << "exit time 1 not reached";
  // Brings the total to 0.51 s. At 0.21 s Jump had to be still playing, so its exit time falls
  // between the two checks.
  a->Update(0.3f);
  EXPECT_TRUE(a->GetCurrentStateSnapshot(0).IsName("Idle")) << "played to its end";
  a->SetFloat("Speed", 1);
  a->Update(0.1f);
  EXPECT_TRUE(a->IsInTransition(0));
  EXPECT_TRUE(a->GetNextStateSnapshot(0).IsName("Run"));
}

TEST(AnimatorDriving, ManualUpdateIsExactAndTheFramePassUsesDeltaTimeTimesSpeed) {
  struct Case {
    const char* name;
    bool enabled;
    float speed;
    bool manual;
    float expected;
  } cases[] = {
      {"frame pass", true, 1, false, 0.1f},
      {"frame pass at speed 2", true, 2, false, 0.2f},
      {"frame pass skips a disabled animator", false, 1, false, 0},
      {"manual update while disabled", false, 2, true, 0.1f},
  };
  for (const Case& c : cases) {
    testing::Driver d;
    Animator* a = MakeAnimator(LoadController(kBasicController));
    a->speed = c.speed;
    a->SetEnabled(c.enabled);
    d.Step(0.05);  // the pass joins at the end of the first frame
    // Rewinds Idle to 0 after the joining frame, so that only the step below is measured. Play
    // needs an evaluation after it, hence the second Update(0).
    a->Update(0);
    a->Play("Idle", 0, 0);
    a->Update(0);
    // The manual case has speed 2 and is disabled, yet must advance by exactly 0.1: Update takes
    // its argument as it is. Only the frame pass applies speed and skips disabled animators.
    if (c.manual) a->Update(0.1f);
    else d.Step(0.1);
    EXPECT_NEAR(a->GetCurrentStateSnapshot(0).normalizedTime, c.expected, 1e-4f) << c.name;
  }
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// Builds a controller in which Go2 can fire both A -> D and B -> C while A -> B is running on Go1.
// The result then shows which side was allowed to interrupt, and which came first where both were.
// A -> B is listed before A -> D, which matters for ordered interruption. The source text is
// pasted between quotes without escaping, so it must be a plain word.
std::string InterruptionController(const std::string& source, bool ordered) {
  return R"({"parameters": [{"name": "Go1", "type": "Trigger"}, {"name": "Go2", "type": "Trigger"}],
    "layers": [{"name": "Base", "stateMachine": {"states": [
      {"name": "A", "transitions": [
        {"destination": "B", "duration": 1, "interruptionSource": ")" + source + R"(", "orderedInterruption": )" +
         (ordered ? "true" : "false") + R"(, "conditions": [{"parameter": "Go1", "mode": "If"}]},
        {"destination": "D", "duration": 0.5, "conditions": [{"parameter": "Go2", "mode": "If"}]}]},
      {"name": "B", "transitions": [{"destination": "C", "duration": 0.5, "conditions": [{"parameter": "Go2", "mode": "If"}]}]},
      {"name": "C"}, {"name": "D"}]}}]})";
}

TEST(AnimatorTransition, InterruptionSourcesNameWhatMayReplaceARunningTransition) {
  struct Case {
    const char* source;
    bool ordered;
    const char* current;
    const char* next;
    bool go2Left;
  } cases[] = {
      {"None", true, "A", "B", true},
      {"Source", true, "A", "B", true},  // ordered: only transitions before the running one
      {"Source", false, "A", "D", false},
      {"Destination", true, "B", "C", false},
      {"SourceThenDestination", false, "A", "D", false},
      {"DestinationThenSource", false, "B", "C", false},
  };
  for (const Case& c : cases) {
    testing::Driver d;
    auto load = AnimatorController::Load(InterruptionController(c.source, c.ordered), "i.json");
    ASSERT_TRUE(load) << load.error;
    Animator* a = anim_testing::MakeAnimator(load.asset);
    a->SetTrigger("Go1");
    // Starts A -> B and leaves it a tenth of the way through, well short of its 1 s.
    a->Update(0.1f);
    a->SetTrigger("Go2");
    a->Update(0.1f);
    const std::string name = std::string(c.source) + (c.ordered ? " ordered" : "");
    // Holds in each case: A -> B is at most 0.2 s into its 1 s, and a replacing transition lasts
    // 0.5 s but has had one 0.1 s update.
    ASSERT_TRUE(a->IsInTransition(0)) << name;
    // An interruption from the source keeps A as the current state. One from the destination moves
    // on to B, with C as the next.
    EXPECT_TRUE(a->GetCurrentStateSnapshot(0).IsName(c.current)) << name;
    EXPECT_TRUE(a->GetNextStateSnapshot(0).IsName(c.next)) << name;
    // Go2 is consumed only when a transition using it fires, so it stays set where the
    // interruption was refused.
    EXPECT_EQ(a->GetBool("Go2"), c.go2Left) << name;
  }
}

}  // namespace
}  // namespace engine

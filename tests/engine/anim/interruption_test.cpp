// Running transitions replaced by others: which may interrupt, that none restarts itself,
// and that the pose carries over without a jump.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/anim/anim_test_support.h"
#include "engine/testing/driver.h"

namespace engine {
namespace {

using anim_testing::Journal;
using anim_testing::LoadController;
using anim_testing::MakeAnimator;

// Builds small controllers from JSON text, steps an animator through them with fixed time steps
// and checks what each step leaves behind. Each test loops over a table of cases and makes a new
// driver and animator per case, so parameters and fade progress do not carry over between cases.
// The pose and any-state tests start a fade from A to B, set whatever should interrupt it, then
// update again and read the snapshots. Expected progress is elapsed time divided by the fade's
// duration, so step sizes and the durations in the JSON must change together.
std::string SelfInterruptionController(const std::string& source, bool ordered) {
  return R"({"parameters": [{"name": "Go", "type": "Bool"}],
    "layers": [{"name": "Base", "stateMachine": {"states": [
      {"name": "A", "transitions": [
        {"destination": "B", "duration": 0.5, "interruptionSource": ")" + source + R"(", "orderedInterruption": )" +
         (ordered ? "true" : "false") + R"(, "conditions": [{"parameter": "Go", "mode": "If"}]}]},
      {"name": "B", "behaviours": [{"type": "Test.RecordingBehaviour", "label": "B", "recordUpdates": false}]}]}}]})";
}

// Go stays true, so the condition of A to B holds again on each update while that very fade runs,
// and the interruption source makes A's transitions candidates. If the fade could replace itself,
// each 0.1 s step would start it over and its 0.5 s would never elapse. B has no transitions, so
// once there the animator stays.
TEST(AnimatorInterruption, ARunningTransitionNeverRestartsItself) {
  struct Case {
    const char* source;
    bool ordered;
  } cases[] = {
      {"Source", false}, {"Source", true}, {"SourceThenDestination", false}, {"DestinationThenSource", false},
  };
  for (const Case& c : cases) {
    testing::Driver d;
    Animator* a = MakeAnimator(LoadController(SelfInterruptionController(c.source, c.ordered)));
    a->SetBool("Go", true);  // the condition holds throughout
    // The journal is not owned by the animator, so entries left from the previous case would add
    // to the count below.
    Journal().clear();
    for (int i = 0; i < 10; ++i) a->Update(0.1f);
    const std::string name = std::string(c.source) + (c.ordered ? " ordered" : "");
    EXPECT_FALSE(a->IsInTransition(0)) << name << ": a 0.5 s fade is over after 1 s";
    EXPECT_TRUE(a->GetCurrentStateSnapshot(0).IsName("B")) << name;
    // A restarted fade could still end in B within the second, which the two checks above would
    // let pass; a second entry into B would show it.
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "enter B 0"), 1) << name;
  }
}

// Hips at 0 in A and D, at 1 in B; A -> B takes 1 s and may be interrupted from its source
// (by A -> D) or its destination (by B -> C); any-state Hit leads to D.
constexpr const char* kPoseController = R"({
  "clips": [{"name": "zero", "length": 1, "loop": true, "bones": [{"bone": "Hips", "keys": [{"time": 0, "position": [0, 0, 0]}]}]},
            {"name": "one", "length": 1, "loop": true, "bones": [{"bone": "Hips", "keys": [{"time": 0, "position": [0, 1, 0]}]}]}],
  "parameters": [{"name": "Go", "type": "Trigger"}, {"name": "Away", "type": "Trigger"}, {"name": "Hit", "type": "Trigger"},
                 {"name": "Source", "type": "Bool"}],
  "layers": [{"name": "Base", "stateMachine": {"defaultState": "A",
    "anyStateTransitions": [{"destination": "D", "duration": 1, "canTransitionToSelf": false,
                             "conditions": [{"parameter": "Hit", "mode": "If"}]}],
    "states": [
      {"name": "A", "motion": "zero", "transitions": [
        {"destination": "B", "duration": 1, "interruptionSource": "SourceThenDestination", "orderedInterruption": false,
         "conditions": [{"parameter": "Go", "mode": "If"}]},
        {"destination": "D", "duration": 1, "conditions": [{"parameter": "Away", "mode": "If"}, {"parameter": "Source", "mode": "If"}]}]},
      {"name": "B", "motion": "one", "transitions": [
        {"destination": "C", "duration": 1, "conditions": [{"parameter": "Away", "mode": "If"}]}]},
      {"name": "C", "motion": "zero"},
      {"name": "D", "motion": "zero"}]}}]})";

TEST(AnimatorInterruption, TheInterruptedPoseFadesOutWithoutAJump) {
  struct Case {
    const char* name;
    const char* how;  // "source", "destination", "any", "fade"
    const char* next;
  } cases[] = {
      {"from the source state", "source", "D"},
      {"from the destination state", "destination", "C"},
      {"by an any-state transition", "any", "D"},
      {"by a cross-fade", "fade", "C"},
  };
  for (const Case& c : cases) {
    testing::Driver d;
    Animator* a = MakeAnimator(LoadController(kPoseController), true);
    Transform* hips = a->GetBoneTransform(HumanBodyBones::Hips);
    // A to D needs both Away and Source, B to C only Away. With Source true both could fire and
    // SourceThenDestination picks D; with Source false, Away can only lead to C. That is how one
    // trigger serves both cases.
    a->SetBool("Source", std::string(c.how) == "source");
    a->SetTrigger("Go");
    a->Update(0.5f);
    ASSERT_NEAR(hips->localPosition().y, 0.5f, 1e-4f) << c.name << ": halfway from A to B";
    if (std::string(c.how) == "any") a->SetTrigger("Hit");
    else if (std::string(c.how) == "fade") a->CrossFadeInFixedTime("C", 1);
    else a->SetTrigger("Away");
    // The new fade starts and advances within this one update, so it stands at 0.01 of its 1 s. C
    // and D both play "zero", which leaves the frozen 0.5 as the only contribution to the height:
    // 0.5 * 0.99 = 0.495.
    a->Update(0.01f);
    ASSERT_TRUE(a->GetNextStateSnapshot(0).IsName(c.next)) << c.name;
    EXPECT_NEAR(hips->localPosition().y, 0.5f * 0.99f, 1e-3f) << c.name << ": the held pose fades out";
    // Progress is now 0.01 + 0.49 = 0.5, so half of the held 0.5 remains. The next step brings it
    // to 1.1 s, past the end.
    a->Update(0.49f);
    EXPECT_NEAR(hips->localPosition().y, 0.25f, 1e-3f) << c.name;
    a->Update(0.6f);
    EXPECT_FALSE(a->IsInTransition(0)) << c.name;
    EXPECT_NEAR(hips->localPosition().y, 0, 1e-4f) << c.name;
    a->Update(0.1f);
    EXPECT_NEAR(hips->localPosition().y, 0, 1e-4f) << c.name << ": nothing held once the fade is over";
  }
}

// A -> B (interruption source None) and two any-state transitions, each to its own state.
constexpr const char* kAnyStateController = R"({
  "parameters": [{"name": "Go", "type": "Trigger"}, {"name": "First", "type": "Bool"}, {"name": "Second", "type": "Bool"}],
  "layers": [{"name": "Base", "stateMachine": {"defaultState": "A",
    "anyStateTransitions": [
      {"destination": "X", "duration": 0.2, "conditions": [{"parameter": "First", "mode": "If"}]},
      {"destination": "Y", "duration": 0.2, "conditions": [{"parameter": "Second", "mode": "If"}]}],
    "states": [
      {"name": "A", "transitions": [{"destination": "B", "duration": 1, "conditions": [{"parameter": "Go", "mode": "If"}]}]},
      {"name": "B"}, {"name": "X"}, {"name": "Y"}]}}]})";

TEST(AnimatorInterruption, AnyStateTransitionsInterruptWhateverRuns) {
  struct Case {
    const char* name;
    bool first, second;
    const char* next;
    const char* settled;  // the state once the fades are over
  } cases[] = {
      {"a transition whose interruption source is None", true, false, "X", "X"},
      {"the first listed wins", true, true, "X", "X"},
      {"a later any-state transition does not replace an earlier one", false, true, "Y", "Y"},
  };
  for (const Case& c : cases) {
    testing::Driver d;
    Animator* a = MakeAnimator(LoadController(kAnyStateController));
    a->SetTrigger("Go");
    a->Update(0.3f);
    ASSERT_TRUE(a->GetNextStateSnapshot(0).IsName("B")) << c.name;
    a->SetBool("First", c.first);
    a->SetBool("Second", c.second);
    a->Update(0.05f);
    ASSERT_TRUE(a->IsInTransition(0)) << c.name;
    EXPECT_TRUE(a->GetNextStateSnapshot(0).IsName(c.next)) << c.name;
    EXPECT_TRUE(a->GetTransitionSnapshot(0).anyState) << c.name;
    if (c.next == std::string("X")) a->SetBool("Second", true);  // Y is listed later: no effect while X runs
    a->Update(0.1f);
    EXPECT_TRUE(a->GetNextStateSnapshot(0).IsName(c.next)) << c.name << ": not restarted, not replaced";
    // Both steps count from the start of the any-state fade: (0.05 + 0.1) / 0.2 = 0.75. A restart
    // on the second step would give 0.5 instead.
    EXPECT_NEAR(a->GetTransitionSnapshot(0).normalizedTime, 0.75f, 1e-4f) << c.name;
    // Both flags must be down before the fade ends. Otherwise an any-state transition could fire
    // again from the state just reached, for instance X to Y while Second is true, and the
    // animator would not be at rest.
    a->SetBool("First", false);
    a->SetBool("Second", false);
    a->Update(0.2f);
    EXPECT_FALSE(a->IsInTransition(0)) << c.name;
    EXPECT_TRUE(a->GetCurrentStateSnapshot(0).IsName(c.settled)) << c.name;
  }
}

}  // namespace
}  // namespace engine

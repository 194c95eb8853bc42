// Clip events and root motion in the corners of playback: transitions that complete within
// one step, reverse playback, a time that no longer moves; and the time a state's enter
// callback sees.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/anim_test_support.h"
#include "engine/testing/driver.h"

namespace engine {
namespace {

using anim_testing::EventRecorder;
using anim_testing::Journal;
using anim_testing::LoadController;
using anim_testing::MakeAnimator;

// A (1 s, once, root moving 1 m forward, event Late at 0.9) leaves for B at its end with no
// fade; Walk loops with FootL at 0.25 and FootR at 0.75, forward or backward (speed -1).
constexpr const char* kEventsController = R"({
  "clips": [{"name": "step", "length": 1, "events": [{"time": 0.9, "function": "Late"}],
             "rootMotion": {"positionZ": [{"time": 0, "value": 0, "inTangent": 1, "outTangent": 1},
                                          {"time": 1, "value": 1, "inTangent": 1, "outTangent": 1}]}},
            {"name": "rest", "length": 1, "loop": true},
            {"name": "walk", "length": 1, "loop": true,
             "events": [{"time": 0.25, "function": "FootL"}, {"time": 0.75, "function": "FootR"}]}],
  "layers": [{"name": "Base", "stateMachine": {"defaultState": "A", "states": [
    {"name": "A", "motion": "step", "transitions": [{"destination": "B", "hasExitTime": true, "exitTime": 1, "duration": 0}]},
    {"name": "B", "motion": "rest"},
    {"name": "Walk", "motion": "walk"},
    {"name": "Back", "motion": "walk", "speed": -1}]}}]})";

Animator* EventsAnimator() {
  Animator* a = MakeAnimator(LoadController(kEventsController));
  a->gameObject()->AddComponent<EventRecorder>()->handles = {"Late", "FootL", "FootR"};
  return a;
}

TEST(AnimatorEvents, ATransitionThatCompletesInOneStepKeepsTheLeftStatesWindow) {
  testing::Driver d;
  Animator* a = EventsAnimator();
  a->Update(0.5f);
  Journal().clear();
  a->Update(0.6f);  // A passes 0.9 and its end; A -> B starts and completes at once
  EXPECT_TRUE(a->GetCurrentStateSnapshot(0).IsName("B"));
  EXPECT_EQ(Journal(), std::vector<std::string>{"event Late"});
  EXPECT_NEAR(a->deltaPosition().z, 0.5f, 1e-4f) << "A moved from 0.5 m to its end";
  Journal().clear();
  a->Update(0.1f);
  EXPECT_TRUE(Journal().empty());
  EXPECT_NEAR(a->deltaPosition().z, 0, 1e-6f) << "the left state counts for one step only";
}

TEST(AnimatorEvents, FireOncePerPassInEitherDirectionAndNotWhileTimeStands) {
  struct Step {
    float dt;
    std::vector<std::string> journal;
  };
  struct Case {
    const char* name;
    const char* state;
    float start;
    std::vector<Step> steps;
  } cases[] = {
      {"backward from the end", "Back", 1, {{0.5f, {"event FootR"}}, {0.5f, {"event FootL"}}, {0.5f, {"event FootR"}}}},
      {"backward across several loops", "Back", 2, {{1.6f, {"event FootR", "event FootL", "event FootR"}}}},
      // At 2^25 loops a float step of 0.01 loop is lost: time stands, so nothing fires.
      {"time that no longer moves", "Walk", 33554432.0f, {{0.01f, {}}, {0.01f, {}}}},
      {"forward", "Walk", 0, {{0.3f, {"event FootL"}}, {0.5f, {"event FootR"}}, {0.2f, {}}}},
  };
  for (const Case& c : cases) {
    testing::Driver d;
    Animator* a = EventsAnimator();
    a->Play(c.state, 0, c.start);
    a->Update(0);
    for (const Step& s : c.steps) {
      Journal().clear();
      a->Update(s.dt);
      EXPECT_EQ(Journal(), s.journal) << c.name << " after " << s.dt;
    }
  }
}

// Journals the normalized time its state shows on enter.
class EnterTimeProbe : public StateMachineBehaviour {
  KORVANE_TYPE(EnterTimeProbe, StateMachineBehaviour, "Test.EnterTimeProbe")

 public:
  void OnStateEnter(Animator&, const StateSnapshot& state, int) override {
    Journal().push_back("enter at " + std::to_string(state.normalizedTime));
  }
};

TEST(AnimatorCallbacks, AFadeToTheCurrentStateEntersAtTheNewTime) {
  testing::Driver d;
  Animator* a = MakeAnimator(LoadController(R"({"clips": [{"name": "run", "length": 2, "loop": true}],
    "layers": [{"name": "Base", "stateMachine": {"states": [
      {"name": "Run", "motion": "run", "behaviours": [{"type": "Test.EnterTimeProbe"}]}]}}]})"));
  a->Update(0.5f);
  Journal().clear();
  a->CrossFadeInFixedTime("Run", 0.2f, -1, 0.2f);
  a->Update(0);
  EXPECT_EQ(Journal(), std::vector<std::string>{"enter at " + std::to_string(0.1f)});
  EXPECT_NEAR(a->GetCurrentStateSnapshot(0).normalizedTime, 0.25f, 1e-5f);
}

}  // namespace
}  // namespace engine

// A warm animator allocates nothing per evaluation. Counted with the test driver's
// allocation counter (off under AddressSanitizer).

#include <gtest/gtest.h>

#include "engine/anim/anim_test_support.h"
#include "engine/testing/allocations/allocation_counter.h"
#include "engine/testing/driver.h"

namespace engine {
namespace {

// Measures that a running animator makes no allocations once warmed up. The controller combines
// the features that might need working memory: a blend tree, transitions by trigger and exit time,
// clip events, root motion, a masked layer and a synced one. One lambda drives both the warm-up
// and the measured run, so the measured part meets no kind of request that the warm-up has not
// already made.
constexpr const char* kBusy = R"({
  "clips": [{"name": "a", "length": 0.5, "loop": true, "events": [{"time": 0.25, "function": "Step"}],
             "rootMotion": {"positionZ": [{"time": 0, "value": 0, "inTangent": 1, "outTangent": 1}, {"time": 0.5, "value": 0.5, "inTangent": 1, "outTangent": 1}]},
             "bones": [{"bone": "Hips", "keys": [{"time": 0, "position": [0, 0, 0]}, {"time": 0.5, "position": [0, 1, 0], "rotation": [0, 0.2, 0, 1]}]},
                       {"bone": "Head", "keys": [{"time": 0, "rotation": [0.1, 0, 0, 1]}]}]},
            {"name": "b", "length": 0.7, "loop": true, "bones": [{"bone": "Hips", "keys": [{"time": 0, "position": [0, 2, 0]}]}]}],
  "parameters": [{"name": "Speed", "type": "Float"}, {"name": "Go", "type": "Trigger"}],
  "layers": [
    {"name": "Base", "stateMachine": {"defaultState": "Move", "behaviours": [{"type": "Test.RecordingBehaviour", "recordUpdates": false}], "states": [
      {"name": "Move", "motion": {"blendTree": {"parameter": "Speed", "children": [{"motion": "a", "threshold": 0}, {"motion": "b", "threshold": 1}]}},
       "transitions": [{"destination": "Act", "conditions": [{"parameter": "Go", "mode": "If"}], "duration": 0.1}]},
      {"name": "Act", "motion": "b", "transitions": [{"destination": "Move", "hasExitTime": true, "exitTime": 0.8, "duration": 0.1}]}]}},
    {"name": "Upper", "weight": 0.5, "mask": ["Head"], "stateMachine": {"states": [{"name": "U", "motion": "a"}]}},
    {"name": "Synced", "syncedLayerIndex": 0}]
})";

TEST(AnimatorAllocation, AWarmAnimatorAllocatesNothingPerEvaluation) {
  if (!engine::testing::AllocationsCounted()) GTEST_SKIP() << "allocation counting is off under AddressSanitizer";
  testing::Driver d;
  Animator* a = anim_testing::MakeAnimator(anim_testing::LoadController(kBusy), true);
  // Takes the Step event, which would otherwise be reported as unhandled with a warning.
  a->gameObject()->AddComponent<anim_testing::EventRecorder>()->handles = {"Step"};
  a->applyRootMotion = true;
  auto drive = [&](int i) {
    // The target runs from 0 to 0.9 and is damped over 0.1 seconds, so the blend weights keep
    // changing.
    a->SetFloat(StringHash("Speed"), static_cast<float>(i % 10) / 10, 0.1f, 1.0f / 30);
    if (i % 20 == 0) a->SetTrigger(StringHash("Go"));
    if (i % 50 == 0) a->CrossFadeInFixedTime(StringHash("Move"), 0.1f, 0);
    a->Update(1.0f / 30);
  };
  // Reserved once up front; clear() keeps a vector's capacity, so journal lines in the measured
  // run do not make the vector grow.
  anim_testing::Journal().reserve(1000);
  // These 100 rounds include five triggers and two cross-fades, giving buffers the chance to reach
  // their working size before counting starts.
  for (int i = 0; i < 100; ++i) drive(i);
  anim_testing::Journal().clear();
  const long long before = engine::testing::Allocations();
  // 300 rounds of 1/30 second are 10 seconds of play, with 15 triggers and 6 cross-fades.
  for (int i = 100; i < 400; ++i) drive(i);
  // Read straight after the loop, so that nothing the checks themselves allocate is counted.
  const long long after = engine::testing::Allocations();
  anim_testing::Journal().clear();
  // The recording behaviour's short lines fit the strings' own buffers and reserved room.
  EXPECT_EQ(after - before, 0);
}

}  // namespace
}  // namespace engine

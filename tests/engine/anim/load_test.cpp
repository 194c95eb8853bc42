// Controller and clip documents: what loading refuses, naming the file and the field.

#include <gtest/gtest.h>

#include <string>

#include "engine/anim/anim_test_support.h"
#include "engine/testing/driver.h"

namespace engine {
namespace {

// A valid one-layer controller with `layer` spliced in as the state machine, `extra` as
// more top-level members.
std::string Doc(const std::string& machine, const std::string& extra = "") {
  return R"({"clips": [{"name": "c", "length": 1, "loop": true}],
             "parameters": [{"name": "F", "type": "Float"}, {"name": "B", "type": "Bool"}, {"name": "T", "type": "Trigger"}],
             "layers": [{"name": "Base", "stateMachine": )" +
         machine + "}" + extra + "]}";
}

TEST(AnimatorControllerLoad, RefusesBadDocumentsWithFileAndField) {
  struct Case {
    const char* name;
    std::string text;
    std::string error;
  } cases[] = {
      {"not JSON", "{nope", "ctl.json: (document): not valid JSON"},
      {"no layers", R"({"parameters": []})", "ctl.json: layers: missing"},
      {"unknown default state", Doc(R"({"defaultState": "Nope", "states": [{"name": "A"}]})"),
       "ctl.json: layers[0].stateMachine.defaultState: unknown state 'Nope'"},
      {"transition to an unknown state",
       Doc(R"({"states": [{"name": "A", "transitions": [{"destination": "Nowhere", "duration": 0.1}]}]})"),
       "ctl.json: layers[0].stateMachine.states[0].transitions[0].destination: unknown state 'Base.Nowhere'"},
      {"transition to nowhere",
       Doc(R"({"states": [{"name": "A", "transitions": [{"conditions": [{"parameter": "B", "mode": "If"}]}]}]})"),
       "ctl.json: layers[0].stateMachine.states[0].transitions[0].destination: a transition to nowhere"},
      {"cycle of zero-length transitions",
       Doc(R"({"states": [
              {"name": "A", "transitions": [{"destination": "B", "conditions": [{"parameter": "B", "mode": "If"}]}]},
              {"name": "B", "transitions": [{"destination": "C", "conditions": [{"parameter": "B", "mode": "IfNot"}]}]},
              {"name": "C", "transitions": [{"destination": "A", "conditions": [{"parameter": "F", "mode": "Greater", "threshold": 1}]}]}]})"),
       "ctl.json: layers[0]: a cycle of transitions that take no time runs through state 'Base.A'"},
      {"any-state zero-length self transition",
       Doc(R"({"states": [{"name": "A"}], "anyStateTransitions": [{"destination": "A"}]})"),
       "ctl.json: layers[0]: a cycle of transitions that take no time"},
      {"layer weight above 1", Doc(R"({"states": [{"name": "A"}]})", R"(, {"name": "L", "weight": 1.5, "syncedLayerIndex": 0})"),
       "ctl.json: layers[1].weight: out of range (0 to 1)"},
      {"synced to a missing layer", Doc(R"({"states": [{"name": "A"}]})", R"(, {"name": "L", "syncedLayerIndex": 4})"),
       "ctl.json: layers[1].syncedLayerIndex: out of range (-1 to 1)"},
      {"negative duration", Doc(R"({"states": [{"name": "A", "transitions": [{"destination": "A", "duration": -1}]}]})"),
       "ctl.json: layers[0].stateMachine.states[0].transitions[0].duration: out of range"},
      {"offset beyond 1", Doc(R"({"states": [{"name": "A", "transitions": [{"destination": "A", "duration": 1, "offset": 2}]}]})"),
       "ctl.json: layers[0].stateMachine.states[0].transitions[0].offset: out of range (0 to 1)"},
      {"unknown clip", Doc(R"({"states": [{"name": "A", "motion": "walk"}]})"),
       "ctl.json: layers[0].stateMachine.states[0].motion: unknown clip 'walk'"},
      {"unknown condition parameter",
       Doc(R"({"states": [{"name": "A", "transitions": [{"destination": "A", "duration": 1, "conditions": [{"parameter": "X", "mode": "If"}]}]}]})"),
       "ctl.json: layers[0].stateMachine.states[0].transitions[0].conditions[0].parameter: unknown parameter 'X'"},
      {"condition mode of another type",
       Doc(R"({"states": [{"name": "A", "transitions": [{"destination": "A", "duration": 1, "conditions": [{"parameter": "B", "mode": "Greater"}]}]}]})"),
       "conditions[0].mode: 'Greater' does not apply to parameter 'B'"},
      {"unknown behaviour type", Doc(R"({"states": [{"name": "A", "behaviours": [{"type": "Nope"}]}]})"),
       "ctl.json: layers[0].stateMachine.states[0].behaviours[0].type: 'Nope' is not a state machine behaviour type"},
      {"blend thresholds out of order",
       Doc(R"({"states": [{"name": "A", "motion": {"blendTree": {"parameter": "F", "children": [
             {"motion": "c", "threshold": 1}, {"motion": "c", "threshold": 0}]}}}]})"),
       "ctl.json: layers[0].stateMachine.states[0].motion.blendTree.children[1].threshold: thresholds must ascend"},
      {"blend parameter not a float",
       Doc(R"({"states": [{"name": "A", "motion": {"blendTree": {"parameter": "B", "children": [{"motion": "c", "threshold": 0}]}}}]})"),
       "motion.blendTree.parameter: 'B' is not a Float parameter"},
      {"clip with zero length",
       R"({"clips": [{"name": "c", "length": 0}], "layers": [{"name": "Base", "stateMachine": {"states": [{"name": "A"}]}}]})",
       "ctl.json: clips[0].length: must be greater than 0"},
      {"event after the clip's end",
       R"({"clips": [{"name": "c", "length": 1, "events": [{"time": 2, "function": "F"}]}],
           "layers": [{"name": "Base", "stateMachine": {"states": [{"name": "A"}]}}]})",
       "ctl.json: clips[0].events[0].time: out of range (0 to 1)"},
      {"unknown bone",
       R"({"clips": [{"name": "c", "length": 1, "bones": [{"bone": "Tail", "keys": [{"time": 0}]}]}],
           "layers": [{"name": "Base", "stateMachine": {"states": [{"name": "A"}]}}]})",
       "ctl.json: clips[0].bones[0].bone: unknown bone 'Tail'"},
      {"duplicate state", Doc(R"({"states": [{"name": "A"}, {"name": "A"}]})"),
       "ctl.json: layers[0].stateMachine.states[1].name: state 'Base.A' exists already"},
      {"empty machine", Doc(R"({"states": []})"), "ctl.json: layers[0].stateMachine.states: a state machine needs at least one state"},
      {"first layer synced", R"({"layers": [{"name": "Base", "syncedLayerIndex": 0}]})",
       "ctl.json: layers[0].syncedLayerIndex: the first layer cannot be synced"},
      {"weight of the wrong kind", Doc(R"({"states": [{"name": "A"}]})", R"(, {"name": "L", "weight": "heavy", "syncedLayerIndex": 0})"),
       "ctl.json: layers[1].weight: must be a number"},
  };
  for (const Case& c : cases) {
    testing::Driver d;
    auto load = AnimatorController::Load(c.text, "ctl.json");
    EXPECT_FALSE(load) << c.name;
    EXPECT_NE(load.error.find(c.error), std::string::npos) << c.name << "\n  got: " << load.error;
    EXPECT_TRUE(d.capture().Contains(LogSeverity::Error, "Animator controller refused: " + load.error)) << c.name;
  }
}

TEST(AnimatorControllerLoad, AcceptsLoopsThatNeedATriggerOrTime) {
  const std::string text = Doc(R"({"states": [
      {"name": "A", "transitions": [{"destination": "B", "conditions": [{"parameter": "T", "mode": "If"}]}]},
      {"name": "B", "transitions": [{"destination": "A", "hasExitTime": true, "exitTime": 1}]},
      {"name": "C", "transitions": [{"destination": "C", "duration": 0.1}]}]})");
  testing::Driver d;
  EXPECT_TRUE(AnimatorController::Load(text, "ok.json")) << AnimatorController::Load(text, "ok.json").error;
}

TEST(AnimationClipLoad, ReadsAClipDocumentOrNamesTheFaultyField) {
  testing::Driver d;
  auto good = AnimationClip::Load(R"({"name": "walk", "length": 0.8, "loop": true,
      "events": [{"time": 0.6, "function": "B"}, {"time": 0.2, "function": "A", "intParameter": 3}],
      "bones": [{"bone": "Head", "keys": [{"time": 0, "rotation": [0, 0, 0, 2]}]}]})",
                                  "walk.json");
  ASSERT_TRUE(good) << good.error;
  EXPECT_EQ(good.asset->events[0].functionName, "A") << "events sorted by time";
  EXPECT_EQ(good.asset->events[0].intParameter, 3);
  EXPECT_NE(good.asset->TrackOf(HumanBodyBones::Head), nullptr);
  EXPECT_EQ(good.asset->TrackOf(HumanBodyBones::Hips), nullptr);
  EXPECT_FLOAT_EQ(good.asset->boneTracks[0].keys[0].rotation.w, 1) << "rotations normalised";

  auto bad = AnimationClip::Load(R"({"name": "walk", "length": 1, "bones": [{"bone": "Head", "keys": [{"time": 0.5}, {"time": 0.2}]}]})",
                                 "walk.json");
  EXPECT_FALSE(bad);
  EXPECT_EQ(bad.error, "walk.json: bones[0].keys[1].time: keys must be in ascending time");

  // A clip document passed in serves the controller like its own clips.
  auto controller = AnimatorController::Load(
      R"({"layers": [{"name": "Base", "stateMachine": {"states": [{"name": "W", "motion": "walk"}]}}]})", "c.json",
      std::vector<std::shared_ptr<const AnimationClip>>{good.asset});
  ASSERT_TRUE(controller) << controller.error;
  EXPECT_FLOAT_EQ(controller.asset->AverageLength(controller.asset->layers[0].states[0].motion), 0.8f);
}

}  // namespace
}  // namespace engine

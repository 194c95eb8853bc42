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
  // The brace after `machine` closes the first layer, and `extra` follows inside the layers array.
  // It therefore has to begin with a comma and hold whole layers, as in , {"name": "L",
  // "syncedLayerIndex": 0}. The parameters F, B and T and the clip "c" are what the cases below
  // refer to, and one test searches for the exact text of T's entry.
  return R"({"clips": [{"name": "c", "length": 1, "loop": true}],
             "parameters": [{"name": "F", "type": "Float"}, {"name": "B", "type": "Bool"}, {"name": "T", "type": "Trigger"}],
             "layers": [{"name": "Base", "stateMachine": )" +
         machine + "}" + extra + "]}";
}

// `open` repeated `levels` times, `inner`, then `close` as often.
std::string Nested(const std::string& open, const std::string& close, int levels, const std::string& inner) {
  // Zero levels would give `inner` alone. The result is balanced only if `close` ends exactly what
  // one `open` began.
  std::string text;
  for (int i = 0; i < levels; ++i) text += open;
  text += inner;
  for (int i = 0; i < levels; ++i) text += close;
  return text;
}

// Each text breaks one rule, and the path in the error, such as layers[0].stateMachine.states[0],
// shows which element was at fault, with indices counted from 0. Most rows start from Doc; rows
// that need other clips or parameters, or a different layer list, spell out the whole document.
TEST(AnimatorControllerLoad, RefusesBadDocumentsWithFileAndField) {
  // The cycle rows turn on whether all conditions round the loop can hold at once with no time
  // passing. A to B to C to A needs B true and F above 1, which are independent, so it could run
  // forever in one evaluation. The any-state row needs F below 2 and above 1, which 1.5 satisfies;
  // barring a self transition does not help, because the loop passes through B before returning to
  // A.
  struct Case {
    const char* name;
    // Limits are overstepped clearly or by the smallest margin: 200 brackets against 160 levels,
    // 30 nested machines or trees against 24, and -2147483649 just below the smallest int. The
    // nested machines may all be called M because each path grows, Base.M, then Base.M.M, whereas
    // two siblings called M share one path and are refused.
    std::string text;
    // Matched as a substring, so a row may give only the telling end of a message. Rows that begin
    // with "ctl.json:" also pin the file name and the full path of the field.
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
      {"cycle of zero-length transitions whose conditions can all hold",
       Doc(R"({"states": [
              {"name": "A", "transitions": [{"destination": "B", "conditions": [{"parameter": "B", "mode": "If"}]}]},
              {"name": "B", "transitions": [{"destination": "C", "conditions": [{"parameter": "B", "mode": "If"}]}]},
              {"name": "C", "transitions": [{"destination": "A", "conditions": [{"parameter": "F", "mode": "Greater", "threshold": 1}]}]}]})"),
       "ctl.json: layers[0]: a cycle of transitions that take no time runs through state 'Base.A'"},
      {"zero-length cycle through the any state",
       Doc(R"({"states": [{"name": "A", "transitions": [{"destination": "B", "conditions": [{"parameter": "F", "mode": "Less", "threshold": 2}]}]},
                          {"name": "B"}],
               "anyStateTransitions": [{"destination": "A", "canTransitionToSelf": false,
                                        "conditions": [{"parameter": "F", "mode": "Greater", "threshold": 1}]}]})"),
       "ctl.json: layers[0]: a cycle of transitions that take no time runs through state 'Base.A'"},
      {"entry transition back into its own sub-machine",
       Doc(R"({"states": [{"name": "A", "transitions": [{"destination": "M", "duration": 0.1}]}],
               "stateMachines": [{"name": "M", "states": [{"name": "S"}],
                                  "entryTransitions": [{"destination": "M", "conditions": [{"parameter": "B", "mode": "If"}]}]}]})"),
       "ctl.json: layers[0]: the entry transitions of state machine 'Base.M' lead back into it"},
      {"entry transitions in a ring of sub-machines",
       Doc(R"({"states": [{"name": "A"}], "stateMachines": [
               {"name": "M", "states": [{"name": "S"}], "entryTransitions": [{"destination": "N"}]},
               {"name": "N", "states": [{"name": "S"}], "entryTransitions": [{"destination": "M"}]}]})"),
       "lead back into it"},
      {"Int threshold beyond the int range",
       R"({"parameters": [{"name": "I", "type": "Int"}], "layers": [{"name": "Base", "stateMachine": {"states": [
           {"name": "A", "transitions": [{"destination": "A", "duration": 1,
                                          "conditions": [{"parameter": "I", "mode": "Equals", "threshold": 3e9}]}]}]}}]})",
       "ctl.json: layers[0].stateMachine.states[0].transitions[0].conditions[0].threshold: out of range for an Int parameter"},
      {"Int threshold below the int range",
       R"({"parameters": [{"name": "I", "type": "Int"}], "layers": [{"name": "Base", "stateMachine": {"states": [
           {"name": "A", "transitions": [{"destination": "A", "duration": 1,
                                          "conditions": [{"parameter": "I", "mode": "Less", "threshold": -2147483649}]}]}]}}]})",
       "conditions[0].threshold: out of range for an Int parameter"},
      {"clip too short to play",
       R"({"clips": [{"name": "c", "length": 1e-45}], "layers": [{"name": "Base", "stateMachine": {"states": [{"name": "A"}]}}]})",
       "ctl.json: clips[0].length: must be at least 0.001 s"},
      {"tangent that is neither a number nor infinite",
       R"({"clips": [{"name": "c", "length": 1, "rootMotion": {"positionX": [{"time": 0, "value": 0, "outTangent": "steep"}]}}],
           "layers": [{"name": "Base", "stateMachine": {"states": [{"name": "A"}]}}]})",
       "ctl.json: clips[0].rootMotion.positionX[0].outTangent: must be a number, \"Infinity\" or \"-Infinity\""},
      {"document nested too deep",
       Doc(R"({"states": [{"name": "A", "behaviours": [{"type": "Test.RecordingBehaviour", "label": )" + std::string(200, '[') +
           std::string(200, ']') + "}]}]}"),
       "ctl.json: (document): nested deeper than 160 levels"},
      {"sub-machines nested too deep", Doc(Nested("{\"name\": \"M\", \"states\": [{\"name\": \"S\"}], \"stateMachines\": [", "]}", 30,
                                                  "{\"name\": \"M\", \"states\": [{\"name\": \"S\"}]}")),
       "sub-machines nest deeper than 24 levels"},
      {"blend trees nested too deep",
       Doc("{\"states\": [{\"name\": \"A\", \"motion\": " +
           Nested("{\"blendTree\": {\"parameter\": \"F\", \"children\": [{\"threshold\": 0, \"motion\": ", "}]}}", 30, "\"c\"") +
           "}]}"),
       "blend trees nest deeper than 24 levels"},
      {"parameter curve for a parameter of another type",
       R"({"clips": [{"name": "c", "length": 1, "curves": [{"parameter": "B", "keys": [{"time": 0, "value": 1}]}]}],
           "parameters": [{"name": "B", "type": "Bool"}], "layers": [{"name": "Base", "stateMachine": {"states": [{"name": "A"}]}}]})",
       "ctl.json: clip 'c'.curves[0].parameter: 'B' is not a Float parameter"},
      {"parameter curve without keys",
       R"({"clips": [{"name": "c", "length": 1, "curves": [{"parameter": "F", "keys": []}]}],
           "layers": [{"name": "Base", "stateMachine": {"states": [{"name": "A"}]}}]})",
       "ctl.json: clips[0].curves[0].keys: must hold at least one key"},
      {"two sub-machines with one path",
       Doc(R"({"states": [{"name": "A"}], "stateMachines": [{"name": "M", "states": [{"name": "S"}]}, {"name": "M", "states": [{"name": "T"}]}]})"),
       "ctl.json: layers[0].stateMachine.stateMachines[1].name: state machine 'Base.M' exists already"},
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
       "ctl.json: clips[0].length: must be at least 0.001 s"},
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
    // A new driver per case, so that the log searched below is the one belonging to this load.
    testing::Driver d;
    auto load = AnimatorController::Load(c.text, "ctl.json");
    EXPECT_FALSE(load) << c.name;
    // npos means the expected text is absent; the message then prints the error that was actually
    // returned.
    EXPECT_NE(load.error.find(c.error), std::string::npos) << c.name << "\n  got: " << load.error;
    // A refusal is reported twice, in the returned error and in the log. The logged line must
    // contain the whole returned text after its prefix, not just the fragment from the table.
    EXPECT_TRUE(d.capture().Contains(LogSeverity::Error, "Animator controller refused: " + load.error)) << c.name;
  }
}

// The counterpart of the refused cycles: these loops also have transitions without a duration, but
// something stops them from going round within one evaluation. Either the conditions exclude each
// other, or the way round needs a trigger or elapsed time.
TEST(AnimatorControllerLoad, AcceptsLoopsThatCannotFireWithinOneEvaluation) {
  // Builds A to B on `there` and B to A on `back`, each a complete condition object. Neither
  // transition gets a duration, so the loader can accept the pair only if it proves that both
  // conditions cannot hold together.
  auto toggle = [](const std::string& there, const std::string& back) {
    return Doc(R"({"states": [{"name": "A", "transitions": [{"destination": "B", "conditions": [)" + there + R"(]}]},
                              {"name": "B", "transitions": [{"destination": "A", "conditions": [)" + back + "]}]}]}");
  };
  // Common start of the Int conditions. Each use supplies the opening brace, then the mode and
  // threshold.
  const std::string i = R"("parameter": "I", "mode": )";
  // The Int row with "Greater 2" and "Less 3" depends on the type: no whole number lies between
  // them, while a Float of 2.5 would satisfy both. Float bounds of above 1 and below 0.5 leave no
  // overlap either. In the last row A is the only state and the any-state transition may not lead
  // to itself, so it has nowhere to start from; the refused table holds the same document without
  // that flag.
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"needs a trigger or time", Doc(R"({"states": [
          {"name": "A", "transitions": [{"destination": "B", "conditions": [{"parameter": "T", "mode": "If"}]}]},
          {"name": "B", "transitions": [{"destination": "A", "hasExitTime": true, "exitTime": 1}]},
          {"name": "C", "transitions": [{"destination": "C", "duration": 0.1}]}]})")},
      {"Bool toggle", toggle(R"({"parameter": "B", "mode": "If"})", R"({"parameter": "B", "mode": "IfNot"})")},
      {"Float ranges apart", toggle(R"({"parameter": "F", "mode": "Greater", "threshold": 1})",
                                    R"({"parameter": "F", "mode": "Less", "threshold": 0.5})")},
      {"Int Equals and NotEqual", toggle("{" + i + R"("Equals", "threshold": 2})", "{" + i + R"("NotEqual", "threshold": 2})")},
      {"Int values with nothing between", toggle("{" + i + R"("Greater", "threshold": 2})", "{" + i + R"("Less", "threshold": 3})")},
      {"Int Equals two values", toggle("{" + i + R"("Equals", "threshold": 1})", "{" + i + R"("Equals", "threshold": 2})")},
      {"any state back to where it came from, not to itself",
       Doc(R"({"states": [{"name": "A"}], "anyStateTransitions": [{"destination": "A", "canTransitionToSelf": false}]})")},
  };
  // Not const, because the loop edits each text before loading it.
  for (Case& c : cases) {
    const std::size_t at = c.text.find(R"({"name": "T", "type": "Trigger"})");
    c.text.insert(at, R"({"name": "I", "type": "Int"}, )");
    testing::Driver d;
    auto load = AnimatorController::Load(c.text, "ok.json");
    EXPECT_TRUE(load) << c.name << ": " << load.error;
  }
}

// Rings of 10,000 states and chains of as many sub-machines: the loader's checks neither
// recurse nor compare every pair, and entering a machine follows its entry transitions one
// hop at a time.
TEST(AnimatorControllerLoad, LongChainsLoadWithoutDeepRecursion) {
  constexpr int kLength = 10000;
  std::string states;
  // The modulo sends S9999 back to S0 and closes the ring. No transition has a condition or a
  // duration, so the whole ring takes no time and must be refused, with S0 named as the state it
  // runs through.
  for (int k = 0; k < kLength; ++k)
    states += (k ? "," : "") + std::string(R"({"name": "S)") + std::to_string(k) + R"(", "transitions": [{"destination": "S)" +
              std::to_string((k + 1) % kLength) + "\"}]}";
  testing::Driver d;
  auto closed = AnimatorController::Load(Doc(R"({"states": [)" + states + "]}"), "ring.json");
  EXPECT_EQ(closed.error, "ring.json: layers[0]: a cycle of transitions that take no time runs through state 'Base.S0'");

  std::string machines;
  // Each machine's entry transition leads to the next one, and the last has none, so this is a
  // chain and not a ring. It must load, unlike the two machines in the refused table that point at
  // each other.
  for (int k = 0; k < kLength; ++k)
    machines += (k ? "," : "") + std::string(R"({"name": "M)") + std::to_string(k) + R"(", "states": [{"name": "S"}])" +
                (k + 1 < kLength ? R"(, "entryTransitions": [{"destination": "M)" + std::to_string(k + 1) + "\"}]" : std::string()) +
                "}";
  auto entered = AnimatorController::Load(
      Doc(R"({"states": [{"name": "A", "transitions": [{"destination": "M0", "duration": 0}]}], "stateMachines": [)" + machines + "]}"),
      "machines.json");
  ASSERT_TRUE(entered) << entered.error;
  Animator* a = anim_testing::MakeAnimator(entered.asset);
  // A single update has to take the transition to M0 and follow all 9,999 entry transitions after
  // it. They have no conditions, so each is preferred to the default state S of its machine.
  a->Update(0.1f);
  // The full path is needed here, because all the machines have a state called S and the short
  // name would not tell which one was reached.
  EXPECT_TRUE(a->GetCurrentStateSnapshot(0).IsName("Base.M" + std::to_string(kLength - 1) + ".S"));
}

TEST(AnimatorControllerLoad, IntThresholdsCompareAsInts) {
  struct Case {
    const char* mode;
    // Kept as text and pasted into the JSON, so the loader sees exactly these digits and no C++
    // conversion comes before its own.
    const char* threshold;
    // The smallest int is written as -2147483647 - 1, because 2147483648 does not fit an int and
    // the minus sign is applied only afterwards.
    int value;
    bool holds;
  } cases[] = {
      {"Equals", "2147483647", 2147483647, true}, {"Equals", "-2147483648", -2147483647 - 1, true},
      {"Equals", "2147483647", 2147483646, false}, {"Greater", "2.5", 3, true},
      {"Greater", "2.5", 2, false},               {"Less", "2.5", 2, true},
      {"Less", "2.5", 3, false},                  {"NotEqual", "16777217", 16777216, true},
  };
  for (const Case& c : cases) {
    testing::Driver d;
    auto load = AnimatorController::Load(
        std::string(R"({"parameters": [{"name": "I", "type": "Int"}], "layers": [{"name": "Base", "stateMachine": {"states": [
          {"name": "A", "transitions": [{"destination": "B", "conditions": [{"parameter": "I", "mode": ")") +
            c.mode + R"(", "threshold": )" + c.threshold + "}]}]}, {\"name\": \"B\"}]}}]}",
        "int.json");
    ASSERT_TRUE(load) << load.error;
    Animator* a = anim_testing::MakeAnimator(load.asset);
    a->SetInteger("I", c.value);
    // The transition has no duration, so if the condition holds this one update already makes B
    // the current state; otherwise A stays.
    a->Update(0.1f);
    EXPECT_EQ(a->GetCurrentStateSnapshot(0).IsName("B"), c.holds) << c.mode << " " << c.threshold << " with " << c.value;
  }
}

// Covers a clip loaded by itself, what loading changes in it, and its use by a controller. Order
// is treated differently by kind: events may come in any order and are sorted, while bone keys out
// of order are refused.
TEST(AnimationClipLoad, ReadsAClipDocumentOrNamesTheFaultyField) {
  testing::Driver d;
  auto good = AnimationClip::Load(R"({"name": "walk", "length": 0.8, "loop": true,
      "events": [{"time": 0.6, "function": "B"}, {"time": 0.2, "function": "A", "intParameter": 3}],
      "bones": [{"bone": "Head", "keys": [{"time": 0, "rotation": [0, 0, 0, 2]}]}]})",
                                  "walk.json");
  ASSERT_TRUE(good) << good.error;
  // The document lists "B" at 0.6 s before "A" at 0.2 s, so finding "A" first proves the sort. The
  // next check shows that its intParameter moved along with it.
  EXPECT_EQ(good.asset->events[0].functionName, "A") << "events sorted by time";
  EXPECT_EQ(good.asset->events[0].intParameter, 3);
  EXPECT_NE(good.asset->TrackOf(HumanBodyBones::Head), nullptr);
  // A bone the document does not mention gives a null track, so callers have to test for it.
  EXPECT_EQ(good.asset->TrackOf(HumanBodyBones::Hips), nullptr);
  // The document gives the quaternion (0, 0, 0, 2), of length 2; divided by its length, w becomes
  // 1.
  EXPECT_FLOAT_EQ(good.asset->boneTracks[0].keys[0].rotation.w, 1) << "rotations normalised";

  auto bad = AnimationClip::Load(R"({"name": "walk", "length": 1, "bones": [{"bone": "Head", "keys": [{"time": 0.5}, {"time": 0.2}]}]})",
                                 "walk.json");
  EXPECT_FALSE(bad);
  // The path starts at bones[0], without a clips[...] part, because the document is the clip
  // itself. The key blamed is the second, whose 0.2 follows 0.5.
  EXPECT_EQ(bad.error, "walk.json: bones[0].keys[1].time: keys must be in ascending time");

  // A clip document passed in serves the controller like its own clips.
  auto controller = AnimatorController::Load(
      R"({"layers": [{"name": "Base", "stateMachine": {"states": [{"name": "W", "motion": "walk"}]}}]})", "c.json",
      std::vector<std::shared_ptr<const AnimationClip>>{good.asset});
  ASSERT_TRUE(controller) << controller.error;
  // The controller's text has no clips of its own, so "walk" can only have come from the list
  // passed to Load. For a motion that is a single clip the average length is that clip's length,
  // 0.8 s.
  EXPECT_FLOAT_EQ(controller.asset->AverageLength(controller.asset->layers[0].states[0].motion), 0.8f);
}

// An infinite tangent on either side of a segment, with either sign, makes it a step. The first
// segment is stepped by the outgoing tangent of its left key, the second by the incoming tangent
// of its right key, although the middle key's own tangents are 0.
TEST(AnimationClipLoad, SteppedKeysHoldTheirStartValue) {
  testing::Driver d;
  auto clip = AnimationClip::Load(R"({"name": "door", "length": 2, "rootMotion": {
      "positionX": [{"time": 0, "value": 0, "outTangent": "Infinity"}, {"time": 1, "value": 1, "inTangent": 0, "outTangent": 0},
                    {"time": 2, "value": 3, "inTangent": "-Infinity"}]}})",
                                  "door.json");
  ASSERT_TRUE(clip) << clip.error;
  // A reference into the loaded asset, so `clip` has to outlive its use below.
  const AnimationCurve& x = clip.asset->rootMotion.positionX;
  // The value jumps exactly at the next key: still 0 at 0.999, but 1 at time 1. At 1.5 a smooth
  // curve with flat tangents would be halfway from 1 to 3, at 2, whereas the step still gives 1.
  // At the last key the curve gives 3.
  struct Case {
    float time;
    float value;
  } cases[] = {{0.5f, 0}, {0.999f, 0}, {1, 1}, {1.5f, 1}, {2, 3}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(x.Evaluate(c.time), c.value) << c.time;
}

}  // namespace
}  // namespace engine

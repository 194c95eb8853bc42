#pragma once
// Small controllers shared by the animator tests.

namespace engine::anim_testing {

// Idle (1 s loop, tag Locomotion) <-> Run (2 s loop) on Speed, Idle -> Jump (0.5 s, once) on
// the Jump trigger, Jump -> Idle at its end; recording behaviours on every state.
inline constexpr const char* kBasicController = R"({
  "name": "Basic",
  "clips": [{"name": "idle", "length": 1, "loop": true},
            {"name": "run", "length": 2, "loop": true},
            {"name": "once", "length": 0.5}],
  "parameters": [{"name": "Speed", "type": "Float"},
                 {"name": "Jump", "type": "Trigger"},
                 {"name": "Crouch", "type": "Bool"},
                 {"name": "Weapon", "type": "Int", "default": 2}],
  "layers": [{"name": "Base", "stateMachine": {"defaultState": "Idle", "states": [
    {"name": "Idle", "tag": "Locomotion", "motion": "idle",
     "behaviours": [{"type": "Test.RecordingBehaviour", "label": "Idle"}],
     "transitions": [
       {"destination": "Run", "conditions": [{"parameter": "Speed", "mode": "Greater", "threshold": 0.5}], "duration": 0.2},
       {"destination": "Jump", "conditions": [{"parameter": "Jump", "mode": "If"}], "duration": 0}]},
    {"name": "Run", "motion": "run",
     "behaviours": [{"type": "Test.RecordingBehaviour", "label": "Run"}],
     "transitions": [
       {"destination": "Idle", "conditions": [{"parameter": "Speed", "mode": "Less", "threshold": 0.5}], "duration": 0.2}]},
    {"name": "Jump", "motion": "once",
     "behaviours": [{"type": "Test.RecordingBehaviour", "label": "Jump"}],
     "transitions": [{"destination": "Idle", "hasExitTime": true, "exitTime": 1, "duration": 0}]}
  ]}}]
})";

}  // namespace engine::anim_testing

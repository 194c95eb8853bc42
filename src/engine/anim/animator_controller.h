#pragma once
// AnimatorController: layers of state machines with parameters and transitions, as the
// content build writes it (JSON). The document:
//
//   {"name": "Soldier",
//    "clips": [<clip documents, see animation_clip.h>],          (optional; more can be passed in)
//    "clipAssets": ["Run", ...],    (optional: clip assets of the bundle, shared by its controllers)
//    "parameters": [{"name": "Speed", "type": "Float"|"Int"|"Bool"|"Trigger", "default": 0}],
//    "layers": [{"name": "Base", "weight": 1, "blending": "Override"|"Additive",
//                "mask": ["Hips", ...], "syncedLayerIndex": -1,
//                "stateMachine": <machine>}]}                     (a synced layer has none)
//   a synced layer may name its own motions for states of its source layer, played at the
//   source state's normalized time:
//             "motions": [{"state": "Machine.State", "motion": "<clip name>" | {"blendTree": <tree>}}]
//   machine: {"name": (sub-machines only), "defaultState": "Idle", "states": [<state>],
//             "stateMachines": [<machine>], "anyStateTransitions": [<transition>],
//             "entryTransitions": [<transition>], "behaviours": [<behaviour>]}
//   state:   {"name": "Idle", "tag": "", "speed": 1, "speedParameter": "",
//             "motion": "<clip name>" | {"blendTree": <tree>}, "behaviours": [<behaviour>],
//             "transitions": [<transition>]}
//   tree:    {"type": "Simple1D", "parameter": "Speed", "children": [{"motion": .., "threshold": 0, "timeScale": 1}]}
//            {"type": "FreeformCartesian2D", "parameterX": "X", "parameterY": "Y",
//             "children": [{"motion": .., "position": [x, y], "timeScale": 1}]}
//   transition: {"destination": "Machine.State" (or a machine) | "exit": true,
//                "conditions": [{"parameter": "Speed", "mode": "If"|"IfNot"|"Greater"|"Less"|"Equals"|"NotEqual", "threshold": 0}],
//                "hasExitTime": false, "exitTime": 1, "duration": 0.25, "hasFixedDuration": true, "offset": 0,
//                "interruptionSource": "None"|"Source"|"Destination"|"SourceThenDestination"|"DestinationThenSource",
//                "orderedInterruption": true, "canTransitionToSelf": true}
//   behaviour: {"type": "<registered StateMachineBehaviour type>", <its declared fields>}
//              (a field that holds an asset names it: "clip": "Rifle_Shot", see asset_reference.h)
//
// Full paths are "Layer.Machine.State" (the root machine carries the layer's name), and
// destinations are written relative to the layer's root machine. A machine behaviour gets
// the callbacks of every state inside it.
//
// Loading refuses, naming the file and the field: unknown states, clips, parameters,
// behaviour types and assets named in behaviour fields, transitions to nowhere, values out
// of range (an Int condition's threshold must fit an int), documents nested deeper than 160
// levels, sub-machines or blend trees nested deeper than kMaxNesting, entry transitions that
// lead back into their own machine, and a cycle of transitions that take no time (zero
// duration, no exit time, no trigger) whose conditions can all hold at once: such a layer
// would change state at every evaluation without rest. An instant toggle (If/IfNot on one Bool, Equals/NotEqual on one
// value) is no such cycle.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/anim/anim_types.h"
#include "engine/anim/animation_clip.h"
#include "engine/math/vector2.h"

namespace engine {

class AssetResolver;
class StateMachineBehaviour;

enum class AnimatorControllerParameterType { Float = 1, Int = 3, Bool = 4, Trigger = 9 };
enum class AnimatorConditionMode { If = 1, IfNot = 2, Greater = 3, Less = 4, Equals = 6, NotEqual = 7 };
enum class TransitionInterruptionSource { None, Source, Destination, SourceThenDestination, DestinationThenSource };
enum class AnimatorLayerBlendingMode { Override, Additive };
enum class BlendTreeType { Simple1D, FreeformCartesian2D };

struct AnimatorControllerParameter {
  std::string name;
  int32_t nameHash = 0;
  AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
  float defaultFloat = 0;
  int defaultInt = 0;
  bool defaultBool = false;
};

struct AnimatorCondition {
  AnimatorConditionMode mode = AnimatorConditionMode::If;
  int parameter = -1;  // index into parameters
  float threshold = 0;
  // An Int parameter's threshold as an int: Greater compares with its floor, Less with its
  // ceiling, Equals and NotEqual with its integer part.
  int intThreshold = 0;
};

struct AnimatorStateTransition {
  int destinationState = -1;    // index into the layer's states; -1 for an exit
  int destinationMachine = -1;  // the machine entered when the destination is a machine, else -1
  bool isExit = false;
  std::vector<AnimatorCondition> conditions;
  bool hasExitTime = false;
  float exitTime = 1;
  float duration = 0;
  bool hasFixedDuration = true;
  float offset = 0;
  TransitionInterruptionSource interruptionSource = TransitionInterruptionSource::None;
  bool orderedInterruption = true;
  bool canTransitionToSelf = true;
  int sourceState = -1;  // -1 for any-state and entry transitions
};

// A clip (clip >= 0) or a blend tree (tree >= 0); neither for an empty state.
struct Motion {
  int clip = -1;
  int tree = -1;
};

struct BlendTreeChild {
  Motion motion;
  float threshold = 0;
  Vector2 position;
  float timeScale = 1;
};

struct BlendTree {
  BlendTreeType type = BlendTreeType::Simple1D;
  int parameterX = -1;
  int parameterY = -1;
  std::vector<BlendTreeChild> children;
  int weightOffset = 0;  // the first of its children's slots in an animator's weight table
};

struct AnimatorStateDef {
  std::string name;
  std::string fullPath;
  int32_t nameHash = 0;
  int32_t fullPathHash = 0;
  std::string tag;
  int32_t tagHash = 0;
  float speed = 1;
  int speedParameter = -1;  // a Float parameter, or -1
  Motion motion;
  std::vector<AnimatorStateTransition> transitions;
  int machine = -1;                  // the enclosing machine
  std::vector<int> behaviourIndices;  // callbacks go to these, enclosing machines' first
};

struct AnimatorStateMachineDef {
  std::string name;
  std::string fullPath;
  int32_t fullPathHash = 0;
  int parent = -1;
  int defaultState = -1;
  std::vector<int> states;    // indices into the layer's states
  std::vector<int> machines;  // child machines
  std::vector<AnimatorStateTransition> entryTransitions;
  std::vector<int> behaviourIndices;  // its own
};

struct AnimatorControllerLayer {
  std::string name;
  float defaultWeight = 1;
  AnimatorLayerBlendingMode blending = AnimatorLayerBlendingMode::Override;
  std::vector<HumanBodyBones> mask;  // empty: every bone
  int syncedLayerIndex = -1;
  // A synced layer's motion for each state of its source layer (the source's own unless the
  // layer names another); empty for other layers.
  std::vector<Motion> stateMotions;
  std::vector<AnimatorStateMachineDef> machines;  // [0] is the root; empty for a synced layer
  std::vector<AnimatorStateDef> states;
  std::vector<AnimatorStateTransition> anyStateTransitions;
};

struct StateMachineBehaviourDef {
  std::string type;
  // The behaviour's entry, read into each new instance (parsed once, at load).
  std::shared_ptr<const nlohmann::ordered_json> fields;
  bool shared = false;     // one instance for every animator of this controller
  std::shared_ptr<StateMachineBehaviour> sharedInstance;
  // The assets its fields name, found at load, for each new instance; null when none.
  std::shared_ptr<AssetResolver> assets;
};

struct AnimatorControllerLoadOptions {
  // The content build reads controllers without the game's behaviour types linked in: an
  // unknown type then loads as an entry that makes no instance.
  bool allowUnknownBehaviourTypes = false;
  // Finds the clip asset a controller names in "clipAssets"; null when there is none. Without
  // it a controller that names clip assets is refused.
  std::function<std::shared_ptr<const AnimationClip>(std::string_view name)> clipAsset;
  // Finds the asset of a class that a behaviour's field names (asset_reference.h); null when
  // there is none. A named asset it does not find, or any named asset without it, refuses
  // the controller.
  std::function<std::shared_ptr<void>(std::type_index type, std::string_view name)> asset;
};

class AnimatorController {
 public:
  std::string name;
  std::vector<AnimatorControllerParameter> parameters;
  std::vector<AnimatorControllerLayer> layers;
  std::vector<std::shared_ptr<const AnimationClip>> clips;
  std::vector<BlendTree> trees;
  std::vector<StateMachineBehaviourDef> behaviours;  // authored order (layers, machines, states)
  int weightSlots = 0;  // blend-tree children in all
  // Per clip, per parameter curve: the Float parameter it drives, or -1 when this controller
  // has no parameter of that name.
  std::vector<std::vector<int>> clipCurveParameters;
  std::vector<int> curveParameters;  // the Float parameters some clip drives, ascending

  // Sub-machines within sub-machines, blend trees within blend trees.
  static constexpr int kMaxNesting = 24;

  int FindParameter(int32_t nameHash) const;  // index or -1
  // Length in seconds of a motion, as the default blend (the average of a tree's children).
  float AverageLength(const Motion& motion) const;

  // `clips` are the clip documents the controller may name besides its own "clips".
  static AssetLoad<AnimatorController> Load(std::string_view text, std::string_view file,
                                            std::span<const std::shared_ptr<const AnimationClip>> clips = {},
                                            const AnimatorControllerLoadOptions& options = {});

 private:
  std::vector<std::pair<int32_t, int>> parameterIndex_;  // sorted by hash
  friend class AnimatorControllerLoader;
};

}  // namespace engine

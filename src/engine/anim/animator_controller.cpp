/*
 * Turns the JSON text of an animator controller into a filled AnimatorController, or into an error
 * text and no asset. Load parses the text and hands the document to a loader that fills the
 * controller in a fixed order: clips, parameters, curve bindings, then layers. States, machines,
 * trees and clips refer to one another by index into the controller's vectors, so names are
 * resolved once, here. Transitions wait in a queue until their layer's states are complete, and
 * synced layers and cycle checks wait until the last layer is read. The first failure ends the
 * load.
 */
#include "engine/anim/animator_controller.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "engine/anim/animator.h"
#include "engine/anim/asset_reference.h"
#include "engine/anim/asset_reader_internal.h"
#include "engine/anim/clip_reader_internal.h"
#include "engine/core/debug.h"

namespace engine {

using anim_detail::AssetReader;
using anim_detail::JsonValue;

// Binary search over (hash, index) pairs, which relies on the loader having sorted parameterIndex_
// as its last step. Hashes are unique there, because ReadParameters refuses a second parameter
// with the same one. Gives -1 for an unknown hash.
int AnimatorController::FindParameter(int32_t nameHash) const {
  auto it = std::lower_bound(parameterIndex_.begin(), parameterIndex_.end(), nameHash,
                             [](const std::pair<int32_t, int>& e, int32_t h) { return e.first < h; });
  return it != parameterIndex_.end() && it->first == nameHash ? it->second : -1;
}

// Recurses through nested trees and takes a plain mean of the children, ignoring blend weights. A
// child's length is divided by its timeScale: clips of 2 s at timeScale 2 and 3 s at timeScale 1
// give (1 + 3) / 2 = 2. A motion with neither clip nor tree counts as 1, so callers get a usable
// length for an empty state.
float AnimatorController::AverageLength(const Motion& motion) const {
  if (motion.clip >= 0) return clips[motion.clip]->length;
  if (motion.tree < 0) return 1;
  const BlendTree& tree = trees[motion.tree];
  float sum = 0;
  // ReadMotion accepts no timeScale below 0.001, so the division cannot be by zero for a loaded
  // tree.
  for (const BlendTreeChild& child : tree.children) sum += AverageLength(child.motion) / child.timeScale;
  return tree.children.empty() ? 1 : sum / static_cast<float>(tree.children.size());
}

namespace {

// The assets a behaviour's fields name: found through the loader's finder while the
// controller loads, then handed to every instance the animators make.
class BehaviourAssets final : public AssetResolver {
 public:
  using Finder = std::function<std::shared_ptr<void>(std::type_index, std::string_view)>;
  explicit BehaviourAssets(const Finder& finder) : finder_(&finder) {}

  // Answers from the cache first, so an asset found during the load is handed out again without
  // the finder. The key holds the type as well as the name, since two types may use one name. Once
  // sealed, or with an empty finder, a name outside the cache gives null.
  std::shared_ptr<void> FindAsset(std::type_index type, std::string_view name) override {
    const auto it = found_.find({type, std::string(name)});
    if (it != found_.end()) return it->second;
    if (!finder_ || !*finder_) return nullptr;
    std::shared_ptr<void> asset = (*finder_)(type, name);
    // Failed lookups are not stored; a later request for the same name asks the finder again while
    // it is still set.
    if (asset) found_.emplace(std::pair(type, std::string(name)), asset);
    return asset;
  }
  void Missing(std::string_view name, const Json& at) override {
    // Keeps the first miss, so the error names the earliest field that failed. The pointer refers
    // into the JSON being read and may be used only while that document is alive.
    if (missing) return;
    missing = &at;
    missingName = std::string(name);
  }
  // After the load only the assets found then are given out.
  void Seal() { finder_ = nullptr; }
  bool empty() const { return found_.empty(); }

  const Json* missing = nullptr;  // the first name that found nothing, in the document read
  std::string missingName;

 private:
  // Borrowed, not owned. It points at the finder given to the constructor, so it has to be cleared
  // before this object outlives the load.
  const Finder* finder_;
  std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>> found_;
};

// Appends to `path` the way from `value` down to `target`, a value inside it; false when it
// is not there.
bool PathTo(const JsonValue& value, const JsonValue* target, std::string& path) {
  // Compares addresses, not contents, so an equal value elsewhere in the document is not mistaken
  // for the target. The target must therefore be the very object inside this tree and not a copy
  // of it.
  if (&value == target) return true;
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      // Each branch extends its own copy of the path. The caller's string changes only when the
      // target is found below, so a failed search leaves it as it was.
      std::string inner = AssetReader::Join(path, it.key());
      if (PathTo(*it, target, inner)) {
        path = std::move(inner);
        return true;
      }
    }
  } else if (value.is_array()) {
    for (std::size_t i = 0; i < value.size(); ++i) {
      std::string inner = AssetReader::At(path, i);
      if (PathTo(value[i], target, inner)) {
        path = std::move(inner);
        return true;
      }
    }
  }
  return false;
}

}  // namespace

// Fills one controller from one parsed document and is used for a single load. It keeps
// name-to-index maps beside the controller and raw pointers into the document for work it has to
// put off, so the document must stay alive and unchanged until Load returns. Errors go to the
// shared reader, and methods report them with false or -1.
class AnimatorControllerLoader {
 public:
  AnimatorControllerLoader(AssetReader& r, AnimatorController& c, const AnimatorControllerLoadOptions& options)
      : r_(r), c_(c), options_(options) {}

  // The order matters: motions look clips up by name, curves need both clips and parameters, and
  // states, trees and conditions need the parameters. Extra clips join the document's own under
  // the same rule of unique names.
  bool Load(const JsonValue& doc, std::span<const std::shared_ptr<const AnimationClip>> extraClips) {
    if (!r_.String(doc, "name", "", c_.name)) return false;
    if (!ReadClips(doc, extraClips) || !ReadParameters(doc) || !BindParameterCurves()) return false;
    const JsonValue* layers = r_.Array(doc, "layers", "");
    // The reader gives null both for an absent field and for one of the wrong kind. failed() tells
    // them apart, so an error already recorded is not replaced by "missing". The optional arrays
    // below use the same test.
    if (!layers) return r_.failed() ? false : r_.Fail("layers", "missing");
    if (layers->empty()) return r_.Fail("layers", "must hold at least one layer");
    for (std::size_t i = 0; i < layers->size(); ++i)
      if (!ReadLayer((*layers)[i], AssetReader::At("layers", i), static_cast<int>(i), static_cast<int>(layers->size())))
        return false;
    // A second pass, because a synced layer may name a source that comes later in the array.
    // Within a layer CheckSync runs first: ReadSyncedMotions copies the source's own states, and a
    // source that is itself synced has none.
    for (std::size_t i = 0; i < c_.layers.size(); ++i)
      if (!CheckSync(static_cast<int>(i)) || !ReadSyncedMotions(static_cast<int>(i)) || !CheckEntryCycles(static_cast<int>(i)) ||
          !CheckZeroLengthCycles(static_cast<int>(i)))
        return false;
    // Built last, once the parameter indices are final. Sorting the pairs orders them by hash,
    // which FindParameter's binary search depends on.
    c_.parameterIndex_.clear();
    for (std::size_t i = 0; i < c_.parameters.size(); ++i)
      c_.parameterIndex_.emplace_back(c_.parameters[i].nameHash, static_cast<int>(i));
    std::sort(c_.parameterIndex_.begin(), c_.parameterIndex_.end());
    return true;
  }

 private:
  // A transition whose slot exists but whose content is still to be read. Its destination may be a
  // state authored further down, so reading waits until the whole layer is known.
  struct PendingTransition {
    AnimatorStateTransition* target;  // stable: the owning vectors are complete when resolving
    const JsonValue* json;
    std::string path;
  };

  // Clip indices follow the order of adding: clips written in the document, then the caller's
  // extra clips, then clip assets. Motions and clipCurveParameters refer to clips by these
  // indices.
  bool ReadClips(const JsonValue& doc, std::span<const std::shared_ptr<const AnimationClip>> extraClips) {
    if (const JsonValue* clips = r_.Array(doc, "clips", "")) {
      for (std::size_t i = 0; i < clips->size(); ++i) {
        auto clip = std::make_shared<AnimationClip>();
        const std::string path = AssetReader::At("clips", i);
        if (!anim_detail::ReadClip(r_, (*clips)[i], path, *clip)) return false;
        if (!AddClip(clip, path + ".name")) return false;
      }
    } else if (r_.failed()) {
      return false;
    }
    // Null entries in the caller's list are skipped. These clips have no place in the document, so
    // an error names the clip itself instead of a JSON path.
    for (const auto& clip : extraClips)
      if (clip && !AddClip(clip, "clip '" + clip->name + "'")) return false;
    return ReadClipAssets(doc);
  }

  // Clip assets are loaded once by their bundle and shared by every controller naming them.
  bool ReadClipAssets(const JsonValue& doc) {
    const JsonValue* names = r_.Array(doc, "clipAssets", "");
    if (!names) return !r_.failed();
    for (std::size_t i = 0; i < names->size(); ++i) {
      const std::string path = AssetReader::At("clipAssets", i);
      const JsonValue& name = (*names)[i];
      if (!name.is_string() || name.get<std::string>().empty()) return r_.Fail(path, "must be a clip asset's name");
      // Without a clip finder in the options a name cannot be resolved, so the load is refused
      // instead of leaving a gap in the clip list.
      if (!options_.clipAsset) return r_.Fail(path, "clip assets are found only in a bundle");
      std::shared_ptr<const AnimationClip> clip = options_.clipAsset(name.get<std::string>());
      if (!clip) return r_.Fail(path, "no clip asset named '" + name.get<std::string>() + "'");
      if (!AddClip(std::move(clip), path)) return false;
    }
    return true;
  }

  // The map stores the index the clip is about to get, so the size has to be read before
  // push_back. emplace does not overwrite, so a repeated name is detected and the first clip keeps
  // its entry, whichever of the three sources the two came from.
  bool AddClip(std::shared_ptr<const AnimationClip> clip, const std::string& field) {
    if (!clipByName_.emplace(clip->name, static_cast<int>(c_.clips.size())).second)
      return r_.Fail(field, "a clip named '" + clip->name + "' exists already");
    c_.clips.push_back(std::move(clip));
    return true;
  }

  // The type decides which default field is read: defaultFloat, defaultInt or, for both Bool and
  // Trigger, defaultBool. The array position becomes the parameter's index, which conditions,
  // trees and state speeds store.
  bool ReadParameters(const JsonValue& doc) {
    const JsonValue* params = r_.Array(doc, "parameters", "");
    if (!params) return !r_.failed();
    for (std::size_t i = 0; i < params->size(); ++i) {
      const JsonValue& p = (*params)[i];
      const std::string path = AssetReader::At("parameters", i);
      if (!r_.Object(p, path)) return false;
      AnimatorControllerParameter param;
      std::string type;
      if (!r_.String(p, "name", path, param.name, true) || !r_.String(p, "type", path, type, true)) return false;
      param.nameHash = StringHash(param.name);
      if (type == "Float") {
        param.type = AnimatorControllerParameterType::Float;
        if (!r_.Float(p, "default", path, param.defaultFloat)) return false;
      } else if (type == "Int") {
        param.type = AnimatorControllerParameterType::Int;
        if (!r_.Int(p, "default", path, param.defaultInt)) return false;
      } else if (type == "Bool" || type == "Trigger") {
        param.type = type == "Bool" ? AnimatorControllerParameterType::Bool : AnimatorControllerParameterType::Trigger;
        if (!r_.Bool(p, "default", path, param.defaultBool)) return false;
      } else {
        return r_.Fail(path + ".type", "unknown parameter type '" + type + "'");
      }
      // Keyed by hash, not by name. Two different names that share a hash are refused as well,
      // because FindParameter has nothing but the hash to go by and could not tell them apart.
      if (!parameterByHash_.emplace(param.nameHash, static_cast<int>(c_.parameters.size())).second)
        return r_.Fail(path + ".name", "parameter '" + param.name + "' exists already");
      c_.parameters.push_back(std::move(param));
    }
    return true;
  }

  // Gives each clip a list parallel to its parameterCurves, holding a parameter index or -1. With
  // one Float parameter "Speed" at index 2, curves for "Speed" and "Other" yield {2, -1}. A curve
  // that matches no parameter is accepted, but one that names an Int, Bool or Trigger is refused.
  bool BindParameterCurves() {
    c_.clipCurveParameters.assign(c_.clips.size(), {});
    std::vector<char> driven(c_.parameters.size(), 0);
    for (std::size_t i = 0; i < c_.clips.size(); ++i) {
      const AnimationClip& clip = *c_.clips[i];
      for (std::size_t k = 0; k < clip.parameterCurves.size(); ++k) {
        const std::string& name = clip.parameterCurves[k].parameter;
        const int p = ParameterByName(name);
        if (p >= 0 && c_.parameters[p].type != AnimatorControllerParameterType::Float)
          return r_.Fail("clip '" + clip.name + "'.curves[" + std::to_string(k) + "].parameter",
                         "'" + name + "' is not a Float parameter");
        // Pushed for unmatched curves too; leaving out the -1 would shift the later entries away
        // from their curves.
        c_.clipCurveParameters[i].push_back(p);
        if (p >= 0) driven[p] = 1;
      }
    }
    // Collecting through the flags lists a parameter once however many clips drive it, in
    // ascending index order.
    for (std::size_t p = 0; p < driven.size(); ++p)
      if (driven[p]) c_.curveParameters.push_back(static_cast<int>(p));
    return true;
  }

  // The name is compared after the hash lookup, so an undeclared name whose hash happens to equal
  // a parameter's hash still gives -1.
  int ParameterByName(const std::string& name) const {
    auto it = parameterByHash_.find(StringHash(name));
    return it != parameterByHash_.end() && c_.parameters[it->second].name == name ? it->second : -1;
  }

  // Appends the layer and reads it in one of two ways: a synced layer records its source and puts
  // its motions aside, while an ordinary one reads its machine tree, resolves its transitions and
  // merges behaviour lists. No other layer is appended meanwhile, so the reference to it stays
  // valid.
  bool ReadLayer(const JsonValue& l, const std::string& path, int index, int layerTotal) {
    if (!r_.Object(l, path)) return false;
    AnimatorControllerLayer& layer = c_.layers.emplace_back();
    if (!r_.String(l, "name", path, layer.name, true)) return false;
    if (!layerNames_.insert(layer.name).second) return r_.Fail(path + ".name", "layer '" + layer.name + "' exists already");
    if (!r_.Float(l, "weight", path, layer.defaultWeight, 0, 1)) return false;
    std::string blending = "Override";
    if (!r_.String(l, "blending", path, blending)) return false;
    if (blending == "Additive") layer.blending = AnimatorLayerBlendingMode::Additive;
    else if (blending != "Override") return r_.Fail(path + ".blending", "unknown blending '" + blending + "'");
    if (const JsonValue* mask = r_.Array(l, "mask", path)) {
      for (std::size_t i = 0; i < mask->size(); ++i) {
        const std::string mp = AssetReader::At(path + ".mask", i);
        if (!(*mask)[i].is_string()) return r_.Fail(mp, "must be a bone name");
        const HumanBodyBones bone = HumanBoneFromName((*mask)[i].get<std::string>());
        // LastBone is what a failed name lookup is recognised by, so that value never enters a
        // mask.
        if (bone == HumanBodyBones::LastBone) return r_.Fail(mp, "unknown bone '" + (*mask)[i].get<std::string>() + "'");
        layer.mask.push_back(bone);
      }
    } else if (r_.failed()) {
      return false;
    }
    // Bounded by the number of layers in the document, not by those read so far, so a later layer
    // is a legal source. With three layers the range is -1 to 2, where -1 means not synced.
    if (!r_.Int(l, "syncedLayerIndex", path, layer.syncedLayerIndex, -1, layerTotal - 1)) return false;
    if (layer.syncedLayerIndex >= 0) {
      if (index == 0) return r_.Fail(path + ".syncedLayerIndex", "the first layer cannot be synced");
      if (layer.syncedLayerIndex == index) return r_.Fail(path + ".syncedLayerIndex", "a layer cannot sync to itself");
      if (l.contains("stateMachine")) return r_.Fail(path + ".stateMachine", "a synced layer has no state machine of its own");
      // Its own motions are resolved once the source layer is read.
      if (auto motions = l.find("motions"); motions != l.end()) syncedMotions_.push_back({index, &*motions, path + ".motions"});
      return true;
    }
    if (l.contains("motions")) return r_.Fail(path + ".motions", "only a synced layer has motions of its own");
    auto it = l.find("stateMachine");
    if (it == l.end()) return r_.Fail(path + ".stateMachine", "missing");
    std::vector<PendingTransition> pending;
    const int layerIndex = static_cast<int>(c_.layers.size()) - 1;
    // Paths and queued transitions belong to one layer. Without clearing, a transition could
    // resolve to a state index of the previous layer.
    statePaths_.clear();
    machinePaths_.clear();
    stateTransitions_.clear();
    if (ReadMachine(layerIndex, *it, path + ".stateMachine", -1, pending, 0) < 0) return false;
    // Must follow ReadMachine. Transition lists live inside the states, and pointers into them are
    // taken only when no further state will be appended.
    QueueStateTransitions(layerIndex, pending);
    // Vectors of states and machines are final now: resolve every transition against them.
    AnimatorControllerLayer& done = c_.layers[layerIndex];
    for (auto& p : pending)
      if (!ReadTransition(done, *p.json, p.path, *p.target)) return false;
    // Flattens the behaviours that apply to a state into one list: those of the outermost machine
    // first, then inwards, then the state's own. With behaviour 0 on the root, 3 on a sub-machine
    // and 4 on the state, the list becomes {0, 3, 4}. States of one machine share its behaviour
    // indices and so its definitions.
    for (AnimatorStateDef& state : done.states) {
      std::vector<int> chain;
      for (int m = state.machine; m >= 0; m = done.machines[m].parent) chain.push_back(m);
      std::vector<int> indices;
      // The chain was collected from the state's machine upwards, so it is walked backwards to put
      // the root first.
      for (auto m = chain.rbegin(); m != chain.rend(); ++m)
        indices.insert(indices.end(), done.machines[*m].behaviourIndices.begin(), done.machines[*m].behaviourIndices.end());
      indices.insert(indices.end(), state.behaviourIndices.begin(), state.behaviourIndices.end());
      state.behaviourIndices = std::move(indices);
    }
    return true;
  }

  // Reads a machine and its contents in authored order; returns its index or -1.
  int ReadMachine(int layerIndex, const JsonValue& m, const std::string& path, int parent,
                  std::vector<PendingTransition>& pending, int depth) {
    // Works depth first: the machine is appended before its children are read, so the root of a
    // layer is index 0 and a parent has a lower index than its sub-machines. CheckZeroLengthCycles
    // relies on the root being first.
    if (!r_.Object(m, path)) return -1;
    // The root is depth 0, so kMaxNesting levels of sub-machines are accepted below it. The limit
    // also bounds this recursion.
    if (depth > AnimatorController::kMaxNesting) {
      r_.Fail(path, "sub-machines nest deeper than " + std::to_string(AnimatorController::kMaxNesting) + " levels");
      return -1;
    }
    AnimatorControllerLayer& layer = c_.layers[layerIndex];
    const int index = static_cast<int>(layer.machines.size());
    {
      AnimatorStateMachineDef machine;
      machine.parent = parent;
      if (parent < 0) {
        // The root takes the layer's name, which makes it the first part of the full paths below
        // it, such as "Base.Combat.Idle". It is not entered in machinePaths_, as no destination
        // can spell the bare layer name.
        machine.name = layer.name;
        machine.fullPath = layer.name;
      } else {
        if (!r_.String(m, "name", path, machine.name, true)) return -1;
        machine.fullPath = layer.machines[parent].fullPath + "." + machine.name;
        if (!machinePaths_.emplace(machine.fullPath, index).second) {
          r_.Fail(path + ".name", "state machine '" + machine.fullPath + "' exists already");
          return -1;
        }
      }
      machine.fullPathHash = StringHash(machine.fullPath);
      layer.machines.push_back(std::move(machine));
    }
    if (!ReadBehaviours(m, path, layer.machines[index].behaviourIndices)) return -1;
    if (const JsonValue* states = r_.Array(m, "states", path)) {
      for (std::size_t i = 0; i < states->size(); ++i) {
        const std::string sp = AssetReader::At(path + ".states", i);
        if (!ReadState(layerIndex, (*states)[i], sp, index)) return -1;
      }
    } else if (r_.failed()) {
      return -1;
    }
    if (const JsonValue* machines = r_.Array(m, "stateMachines", path)) {
      for (std::size_t i = 0; i < machines->size(); ++i) {
        const int child =
            ReadMachine(layerIndex, (*machines)[i], AssetReader::At(path + ".stateMachines", i), index, pending, depth + 1);
        if (child < 0) return -1;
        // Looked up again by index, because the recursive call appends to the machines vector and
        // may have moved its elements.
        c_.layers[layerIndex].machines[index].machines.push_back(child);
      }
    } else if (r_.failed()) {
      return -1;
    }
    AnimatorControllerLayer& l = c_.layers[layerIndex];
    // Taken only now, after the sub-machines are read. A reference held across the recursion could
    // be left dangling when the vector grows.
    AnimatorStateMachineDef& machine = l.machines[index];
    std::string defaultName;
    if (!r_.String(m, "defaultState", path, defaultName)) return -1;
    // A named default is searched among the machine's direct states only; one inside a sub-machine
    // is an unknown state here. With no name given, the first direct state is used, and failing
    // that the default of the first sub-machine.
    if (!defaultName.empty()) {
      for (int s : machine.states)
        if (l.states[s].name == defaultName) machine.defaultState = s;
      if (machine.defaultState < 0) {
        r_.Fail(path + ".defaultState", "unknown state '" + defaultName + "'");
        return -1;
      }
    } else if (!machine.states.empty()) {
      machine.defaultState = machine.states.front();
    } else if (!machine.machines.empty()) {
      // The child has a default already, since a machine without one makes ReadMachine fail. So a
      // machine that was read successfully has a valid defaultState, and ReadTransition can use it
      // without checking.
      machine.defaultState = l.machines[machine.machines.front()].defaultState;
    } else {
      r_.Fail(path + ".states", "a state machine needs at least one state");
      return -1;
    }
    // Transitions are kept in place (the vectors no longer grow for this machine's lists).
    if (const JsonValue* entry = r_.Array(m, "entryTransitions", path)) {
      // Sized in full before addresses of its elements are queued; growing it one by one would
      // invalidate the earlier pointers.
      machine.entryTransitions.resize(entry->size());
      for (std::size_t i = 0; i < entry->size(); ++i)
        pending.push_back({&machine.entryTransitions[i], &(*entry)[i], AssetReader::At(path + ".entryTransitions", i)});
    } else if (r_.failed()) {
      return -1;
    }
    if (const JsonValue* any = r_.Array(m, "anyStateTransitions", path)) {
      // Any-state transitions are gathered per layer, not per machine. Just the JSON is remembered
      // here, because the final count is unknown until the root has been read.
      anyPending_.push_back({layerIndex, any, path + ".anyStateTransitions"});
    } else if (r_.failed()) {
      return -1;
    }
    if (parent < 0) {
      // The layer's any-state list is complete once the root machine is read.
      std::size_t total = 0;
      // Counts first, then resizes once, so that the addresses queued below stay good.
      // Sub-machines finish before the machine holding them, so their any-state transitions come
      // earlier in the list than its own.
      for (const auto& a : anyPending_) total += a.json->size();
      l.anyStateTransitions.resize(total);
      std::size_t k = 0;
      for (const auto& a : anyPending_)
        for (std::size_t i = 0; i < a.json->size(); ++i)
          pending.push_back({&l.anyStateTransitions[k++], &(*a.json)[i], AssetReader::At(a.path, i)});
      // Emptied so that the next layer's root does not collect these entries again.
      anyPending_.clear();
    }
    return index;
  }

  // Builds the state in a local and appends it once the rest has been read. Transitions are only
  // queued, because both their destinations and their final storage are still unknown.
  bool ReadState(int layerIndex, const JsonValue& s, const std::string& path, int machine) {
    if (!r_.Object(s, path)) return false;
    AnimatorStateDef state;
    state.machine = machine;
    {
      AnimatorControllerLayer& layer = c_.layers[layerIndex];
      if (!r_.String(s, "name", path, state.name, true)) return false;
      // Dots separate the parts of a full path. A state called "Combat.Idle" could not be told
      // from a state "Idle" in a machine "Combat".
      if (state.name.find('.') != std::string::npos) return r_.Fail(path + ".name", "a state name cannot hold a dot");
      state.fullPath = layer.machines[machine].fullPath + "." + state.name;
      // Records the index the state will have. Nothing between here and the push_back below
      // appends a state, so it equals the index computed there.
      if (!statePaths_.emplace(state.fullPath, static_cast<int>(layer.states.size())).second)
        return r_.Fail(path + ".name", "state '" + state.fullPath + "' exists already");
    }
    state.nameHash = StringHash(state.name);
    state.fullPathHash = StringHash(state.fullPath);
    if (!r_.String(s, "tag", path, state.tag)) return false;
    state.tagHash = StringHash(state.tag);
    // Negative speeds are accepted down to -100.
    if (!r_.Float(s, "speed", path, state.speed, -100, 100)) return false;
    std::string speedParameter;
    if (!r_.String(s, "speedParameter", path, speedParameter)) return false;
    if (!speedParameter.empty()) {
      state.speedParameter = ParameterByName(speedParameter);
      if (state.speedParameter < 0 || c_.parameters[state.speedParameter].type != AnimatorControllerParameterType::Float)
        return r_.Fail(path + ".speedParameter", "'" + speedParameter + "' is not a Float parameter");
    }
    // A state may go without a motion; it then keeps the default one, and is not an error.
    if (auto it = s.find("motion"); it != s.end())
      if (!ReadMotion(*it, path + ".motion", state.motion, 0)) return false;
    if (!ReadBehaviours(s, path, state.behaviourIndices)) return false;
    const JsonValue* transitions = r_.Array(s, "transitions", path);
    if (r_.failed()) return false;
    AnimatorControllerLayer& layer = c_.layers[layerIndex];
    const int index = static_cast<int>(layer.states.size());
    layer.machines[machine].states.push_back(index);
    layer.states.push_back(std::move(state));
    if (transitions) stateTransitions_.push_back({layerIndex, index, transitions, path + ".transitions"});
    // The layer's state vector still grows: transitions are placed once it is complete.
    return true;
  }

  // A string is a clip name and gives out.clip; an object must hold a blend tree and gives
  // out.tree. Children are read recursively before their tree is stored, so a nested tree has a
  // lower index than the one containing it. A clip must be known already, which is why clips are
  // read first.
  bool ReadMotion(const JsonValue& m, const std::string& path, Motion& out, int depth) {
    if (m.is_string()) {
      auto it = clipByName_.find(m.get<std::string>());
      if (it == clipByName_.end()) return r_.Fail(path, "unknown clip '" + m.get<std::string>() + "'");
      out.clip = it->second;
      return true;
    }
    if (!m.is_object() || !m.contains("blendTree")) return r_.Fail(path, "must be a clip name or {\"blendTree\": ...}");
    const JsonValue& t = m["blendTree"];
    const std::string tp = path + ".blendTree";
    if (!r_.Object(t, tp)) return false;
    // The outermost tree is depth 0, so at most kMaxNesting trees lie inside one another.
    // AverageLength recurses over the same nesting.
    if (depth >= AnimatorController::kMaxNesting)
      return r_.Fail(tp, "blend trees nest deeper than " + std::to_string(AnimatorController::kMaxNesting) + " levels");
    BlendTree tree;
    std::string type = "Simple1D";
    if (!r_.String(t, "type", tp, type)) return false;
    if (type == "Simple1D") tree.type = BlendTreeType::Simple1D;
    else if (type == "FreeformCartesian2D") tree.type = BlendTreeType::FreeformCartesian2D;
    else return r_.Fail(tp + ".type", "unknown blend tree type '" + type + "'");
    // Resolves a required parameter name and accepts only a Float, so a stored tree has valid
    // indices for the axes its type uses.
    auto floatParam = [&](const char* key, int& out) {
      std::string name;
      if (!r_.String(t, key, tp, name, true)) return false;
      out = ParameterByName(name);
      if (out < 0 || c_.parameters[out].type != AnimatorControllerParameterType::Float)
        return r_.Fail(tp + "." + key, "'" + name + "' is not a Float parameter");
      return true;
    };
    if (tree.type == BlendTreeType::Simple1D) {
      if (!floatParam("parameter", tree.parameterX)) return false;
    } else if (!floatParam("parameterX", tree.parameterX) || !floatParam("parameterY", tree.parameterY)) {
      return false;
    }
    const JsonValue* children = r_.Array(t, "children", tp);
    if (!children || children->empty()) return r_.Fail(tp + ".children", "must hold at least one child");
    for (std::size_t i = 0; i < children->size(); ++i) {
      const JsonValue& ch = (*children)[i];
      const std::string cp = AssetReader::At(tp + ".children", i);
      if (!r_.Object(ch, cp)) return false;
      BlendTreeChild child;
      auto mm = ch.find("motion");
      if (mm == ch.end()) return r_.Fail(cp + ".motion", "missing");
      if (!ReadMotion(*mm, cp + ".motion", child.motion, depth + 1)) return false;
      if (!r_.Float(ch, "timeScale", cp, child.timeScale, 0.001f, 1000)) return false;
      if (tree.type == BlendTreeType::Simple1D) {
        if (!r_.Float(ch, "threshold", cp, child.threshold, -1e6f, 1e6f, true)) return false;
        // Strictly ascending, so equal thresholds are refused too: 0, 0.5, 0.5 fails at the third
        // child. Neighbouring children thus have a gap greater than zero between them.
        if (!tree.children.empty() && child.threshold <= tree.children.back().threshold)
          return r_.Fail(cp + ".threshold", "thresholds must ascend");
      } else {
        auto pos = ch.find("position");
        if (pos == ch.end() || !pos->is_array() || pos->size() != 2 || !(*pos)[0].is_number() || !(*pos)[1].is_number())
          return r_.Fail(cp + ".position", "must be [x, y]");
        child.position = Vector2((*pos)[0].get<float>(), (*pos)[1].get<float>());
        // Tested after the conversion to float, since a number that is finite in the document may
        // be too large for a float.
        if (!std::isfinite(child.position.x) || !std::isfinite(child.position.y))
          return r_.Fail(cp + ".position", "out of range");
        for (const auto& other : tree.children)
          if (other.position.x == child.position.x && other.position.y == child.position.y)
            return r_.Fail(cp + ".position", "two children share a position");
      }
      tree.children.push_back(child);
    }
    // Reserves a run of weight slots, one per child, in a range shared by the controller's trees.
    // A tree of two children, one of them a tree of three, gives the inner tree offset 0 and the
    // outer one offset 3, five slots in total. This has to come after the children are read, or
    // the runs would overlap.
    tree.weightOffset = c_.weightSlots;
    c_.weightSlots += static_cast<int>(tree.children.size());
    out.tree = static_cast<int>(c_.trees.size());
    c_.trees.push_back(std::move(tree));
    return true;
  }

  // Appends definitions to the controller's common list and returns their indices through out. For
  // a known type an instance is created during the load, so missing assets are reported now, with
  // the path of the field that named them.
  bool ReadBehaviours(const JsonValue& owner, const std::string& path, std::vector<int>& out) {
    const JsonValue* list = r_.Array(owner, "behaviours", path);
    if (!list) return !r_.failed();
    for (std::size_t i = 0; i < list->size(); ++i) {
      const JsonValue& b = (*list)[i];
      const std::string bp = AssetReader::At(path + ".behaviours", i);
      if (!r_.Object(b, bp)) return false;
      StateMachineBehaviourDef def;
      if (!r_.String(b, "type", bp, def.type, true)) return false;
      const TypeInfo* type = TypeRegistry::Find(def.type);
      // The type must be registered, be creatable and derive from StateMachineBehaviour. With
      // allowUnknownBehaviourTypes set, another type keeps its name and fields but gets neither an
      // instance nor assets.
      const bool known = type && type->create && type->IsA(StateMachineBehaviour::StaticType());
      if (!known && !options_.allowUnknownBehaviourTypes)
        return r_.Fail(bp + ".type", "'" + def.type + "' is not a state machine behaviour type");
      // A copy of the JSON, because the parsed document is gone after the load while the
      // definition stays with the controller.
      def.fields = std::make_shared<const JsonValue>(b);
      if (known) {
        // One instance read now finds the assets its fields name; later ones take them.
        auto assets = std::make_shared<BehaviourAssets>(options_.asset);
        std::shared_ptr<StateMachineBehaviour> instance = StateMachineBehaviour::CreateFromJson(def.type, b, assets.get());
        // The recorded pointer lies inside b, which was passed to the instance directly, so PathTo
        // can find it. If it were not found, the path would stay that of the behaviour as a whole.
        if (assets->missing) {
          std::string at = bp;
          PathTo(b, assets->missing, at);
          return r_.Fail(at, "no asset '" + assets->missingName + "'" +
                                 (options_.asset ? std::string() : " (assets are found only in a bundle)"));
        }
        // Drops the pointer to the loader's finder before the definition keeps these assets; from
        // here on the cache alone answers.
        assets->Seal();
        if (!assets->empty()) def.assets = std::move(assets);
        // A type marked SharedBetweenAnimators keeps the instance just made. For other types that
        // instance has served its purpose and is released at the end of this block.
        def.shared = type->GetAttribute<SharedBetweenAnimators>() != nullptr;
        if (def.shared) def.sharedInstance = std::move(instance);
      }
      out.push_back(static_cast<int>(c_.behaviours.size()));
      c_.behaviours.push_back(std::move(def));
    }
    return true;
  }

  bool ReadTransition(const AnimatorControllerLayer& layer, const JsonValue& t, const std::string& path,
                      AnimatorStateTransition& out) {
    // Called after the layer's states and machines are complete, so destinations can point
    // forwards as well as back. Indices stored here are positions in the layer's own vectors.
    if (!r_.Object(t, path)) return false;
    if (!r_.Bool(t, "exit", path, out.isExit)) return false;
    std::string destination;
    if (!r_.String(t, "destination", path, destination)) return false;
    if (out.isExit && !destination.empty()) return r_.Fail(path + ".destination", "an exit transition has no destination");
    if (!out.isExit) {
      if (destination.empty()) return r_.Fail(path + ".destination", "a transition to nowhere (no destination, not an exit)");
      // Destinations are written relative to the layer: "Combat.Idle" in layer "Base" is looked up
      // as "Base.Combat.Idle". A state is tried first, so it wins when a machine has the same
      // path.
      const std::string full = layer.name + "." + destination;
      if (auto s = statePaths_.find(full); s != statePaths_.end()) {
        out.destinationState = s->second;
      } else if (auto m = machinePaths_.find(full); m != machinePaths_.end()) {
        // Both fields are set for a machine. CheckEntryCycles follows destinationMachine, while
        // the check for instant cycles uses the machine's default state as the target.
        out.destinationMachine = m->second;
        out.destinationState = layer.machines[m->second].defaultState;
      }
      if (out.destinationState < 0) return r_.Fail(path + ".destination", "unknown state '" + full + "'");
    }
    if (!r_.Bool(t, "hasExitTime", path, out.hasExitTime) || !r_.Float(t, "exitTime", path, out.exitTime, 0, 1e6f) ||
        !r_.Float(t, "duration", path, out.duration, 0, 1e6f) ||
        !r_.Bool(t, "hasFixedDuration", path, out.hasFixedDuration) || !r_.Float(t, "offset", path, out.offset, 0, 1) ||
        !r_.Bool(t, "orderedInterruption", path, out.orderedInterruption) ||
        !r_.Bool(t, "canTransitionToSelf", path, out.canTransitionToSelf))
      return false;
    std::string source = "None";
    if (!r_.String(t, "interruptionSource", path, source)) return false;
    static const std::pair<const char*, TransitionInterruptionSource> kSources[] = {
        {"None", TransitionInterruptionSource::None},
        {"Source", TransitionInterruptionSource::Source},
        {"Destination", TransitionInterruptionSource::Destination},
        {"SourceThenDestination", TransitionInterruptionSource::SourceThenDestination},
        {"DestinationThenSource", TransitionInterruptionSource::DestinationThenSource}};
    bool known = false;
    for (const auto& [name, value] : kSources)
      if (source == name) {
        out.interruptionSource = value;
        known = true;
      }
    if (!known) return r_.Fail(path + ".interruptionSource", "unknown interruption source '" + source + "'");
    if (const JsonValue* conditions = r_.Array(t, "conditions", path)) {
      for (std::size_t i = 0; i < conditions->size(); ++i) {
        const JsonValue& c = (*conditions)[i];
        const std::string cp = AssetReader::At(path + ".conditions", i);
        if (!r_.Object(c, cp)) return false;
        AnimatorCondition cond;
        std::string parameter, mode;
        if (!r_.String(c, "parameter", cp, parameter, true) || !r_.String(c, "mode", cp, mode, true) ||
            !r_.Float(c, "threshold", cp, cond.threshold))
          return false;
        cond.parameter = ParameterByName(parameter);
        if (cond.parameter < 0) return r_.Fail(cp + ".parameter", "unknown parameter '" + parameter + "'");
        static const std::pair<const char*, AnimatorConditionMode> kModes[] = {
            {"If", AnimatorConditionMode::If},           {"IfNot", AnimatorConditionMode::IfNot},
            {"Greater", AnimatorConditionMode::Greater}, {"Less", AnimatorConditionMode::Less},
            {"Equals", AnimatorConditionMode::Equals},   {"NotEqual", AnimatorConditionMode::NotEqual}};
        bool found = false;
        for (const auto& [name, value] : kModes)
          if (mode == name) {
            cond.mode = value;
            found = true;
          }
        if (!found) return r_.Fail(cp + ".mode", "unknown condition mode '" + mode + "'");
        const auto type = c_.parameters[cond.parameter].type;
        const bool boolean = cond.mode == AnimatorConditionMode::If || cond.mode == AnimatorConditionMode::IfNot;
        const bool ordering = cond.mode == AnimatorConditionMode::Greater || cond.mode == AnimatorConditionMode::Less;
        // Bool takes If and IfNot, Trigger only If, Float only Greater and Less, and Int the four
        // comparisons. CheckZeroLengthCycles depends on this, as it treats Equals and NotEqual as
        // integer conditions.
        const bool fits = (type == AnimatorControllerParameterType::Bool && boolean) ||
                          (type == AnimatorControllerParameterType::Trigger && cond.mode == AnimatorConditionMode::If) ||
                          (type == AnimatorControllerParameterType::Float && ordering) ||
                          (type == AnimatorControllerParameterType::Int && !boolean);
        if (!fits) return r_.Fail(cp + ".mode", "'" + mode + "' does not apply to parameter '" + parameter + "'");
        if (type == AnimatorControllerParameterType::Int) {
          // Compared as ints: read exactly (not through a float) and refused outside the int range.
          const double d = c.contains("threshold") ? c["threshold"].get<double>() : 0.0;
          // Written as a negated range test so that a value that compares false with everything is
          // refused as well. It must precede the casts below, which are undefined for values
          // outside the int range.
          if (!(d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max()))
            return r_.Fail(cp + ".threshold", "out of range for an Int parameter");
          // Rounds so that the integer comparison means the same as the fractional one. Greater
          // than 2.5 becomes greater than 2, which 3 is the first to meet; less than 2.5 becomes
          // less than 3, which 2 still meets. Flooring keeps this right below zero: greater than
          // -1.5 becomes greater than -2, so -1 passes.
          cond.intThreshold = cond.mode == AnimatorConditionMode::Greater ? static_cast<int>(std::floor(d))
                              : cond.mode == AnimatorConditionMode::Less  ? static_cast<int>(std::ceil(d))
                                                                          : static_cast<int>(d);
        }
        out.conditions.push_back(cond);
      }
    } else if (r_.failed()) {
      return false;
    }
    return true;
  }

  // Allows one step of syncing only. The source's own index can be read here because the layers
  // are all loaded by now, and ReadLayer has already limited the index to existing layers.
  bool CheckSync(int index) {
    const AnimatorControllerLayer& layer = c_.layers[index];
    if (layer.syncedLayerIndex < 0) return true;
    if (c_.layers[layer.syncedLayerIndex].syncedLayerIndex >= 0)
      return r_.Fail(AssetReader::At("layers", index) + ".syncedLayerIndex", "the source layer is itself synced");
    return true;
  }

  // A synced layer plays its source's states, each with the source's motion unless the layer
  // names its own for that state.
  bool ReadSyncedMotions(int index) {
    AnimatorControllerLayer& layer = c_.layers[index];
    if (layer.syncedLayerIndex < 0) return true;
    const AnimatorControllerLayer& source = c_.layers[layer.syncedLayerIndex];
    // stateMotions runs parallel to the source's states. It starts as a copy of their motions, and
    // named entries then replace single elements.
    layer.stateMotions.clear();
    for (const AnimatorStateDef& s : source.states) layer.stateMotions.push_back(s.motion);
    const SyncedMotions* entry = nullptr;
    for (const SyncedMotions& m : syncedMotions_)
      if (m.layer == index) entry = &m;
    if (!entry) return true;
    // ReadLayer stored the value without looking at its kind, so it is checked here before being
    // used as an array.
    if (!entry->json->is_array()) return r_.Fail(entry->path, "must be an array");
    std::unordered_map<std::string, int> byPath;
    for (std::size_t s = 0; s < source.states.size(); ++s) byPath.emplace(source.states[s].fullPath, static_cast<int>(s));
    std::vector<char> seen(source.states.size(), 0);
    for (std::size_t i = 0; i < entry->json->size(); ++i) {
      const JsonValue& m = (*entry->json)[i];
      const std::string mp = AssetReader::At(entry->path, i);
      if (!r_.Object(m, mp)) return false;
      std::string state;
      if (!r_.String(m, "state", mp, state, true)) return false;
      // State names are relative to the source layer, not to this one: "Combat.Idle" with source
      // "Base" means "Base.Combat.Idle".
      auto it = byPath.find(source.name + "." + state);
      if (it == byPath.end()) return r_.Fail(mp + ".state", "unknown state '" + source.name + "." + state + "'");
      // A second entry for the same state would silently replace the first, so it is refused.
      if (seen[it->second]) return r_.Fail(mp + ".state", "state '" + state + "' has a motion already");
      seen[it->second] = 1;
      auto motion = m.find("motion");
      if (motion == m.end()) return r_.Fail(mp + ".motion", "missing");
      Motion own;
      if (!ReadMotion(*motion, mp + ".motion", own, 0)) return false;
      c_.layers[index].stateMotions[it->second] = own;
    }
    return true;
  }

  // Entering a machine follows its entry transitions; one that leads back into a machine
  // already being entered would never end.
  bool CheckEntryCycles(int index) {
    // Depth-first search with an explicit stack. Meeting a machine that is still on the path
    // closes a cycle: if A enters B and B enters A, the search goes A, B and finds A with colour
    // 1. Conditions are not considered, so a cycle is refused even if they could not all hold. A
    // synced layer has no machines and passes.
    const AnimatorControllerLayer& layer = c_.layers[index];
    const int n = static_cast<int>(layer.machines.size());
    std::vector<char> color(n, 0);  // 0 unseen, 1 on the path, 2 done
    std::vector<std::pair<int, std::size_t>> stack;
    for (int root = 0; root < n; ++root) {
      if (color[root]) continue;
      stack.push_back({root, 0});
      color[root] = 1;
      while (!stack.empty()) {
        auto& [m, next] = stack.back();
        const auto& entries = layer.machines[m].entryTransitions;
        if (next == entries.size()) {
          color[m] = 2;
          stack.pop_back();
          continue;
        }
        // next is advanced before the push below, which may move the stack's elements and leave
        // these references invalid. They are not used after it.
        const int to = entries[next++].destinationMachine;
        // An entry transition to a state ends the chain, and a finished machine is known to lead
        // to no cycle, so neither is followed.
        if (to < 0 || color[to] == 2) continue;
        if (color[to] == 1)
          return r_.Fail(AssetReader::At("layers", index),
                         "the entry transitions of state machine '" + layer.machines[to].fullPath + "' lead back into it");
        color[to] = 1;
        stack.push_back({to, 0});
      }
    }
    return true;
  }

  // A cycle of transitions that take no time (no duration, no exit time) and need no trigger,
  // whose conditions can all hold at once, would change the layer's state at every evaluation
  // for as long as the parameters stay. Toggles whose conditions exclude each other (If and
  // IfNot on a Bool, Equals and NotEqual on one value, disjoint ranges) are no such cycle.
  //
  // The search keeps, per parameter, what the conditions along the path demand of it, and
  // goes only through strongly connected parts of the graph of instant transitions; the
  // any-state transitions hang off one extra node that every state leads to. It is bounded:
  // a layer too tangled to check is refused as well.
  bool CheckZeroLengthCycles(int index) {
    const AnimatorControllerLayer& layer = c_.layers[index];
    // A synced layer has no machines or states of its own; its source is checked under its own
    // index.
    if (layer.machines.empty()) return true;
    auto instant = [&](const AnimatorStateTransition& t) {
      if (t.duration > 0 || t.hasExitTime) return false;
      for (const auto& c : t.conditions)
        if (c_.parameters[c.parameter].type == AnimatorControllerParameterType::Trigger) return false;
      return true;
    };
    // An exit carries no destination state, and is followed here to the default state of the root
    // machine. Without this its target would be a negative index.
    auto target = [&](const AnimatorStateTransition& t) {
      return t.isExit ? layer.machines[0].defaultState : t.destinationState;
    };
    struct Edge {
      int to;
      const AnimatorStateTransition* t;  // null for a state's edge to the any-state node
    };
    const int n = static_cast<int>(layer.states.size());
    const int any = n;  // the any-state node
    std::vector<std::vector<Edge>> edges(n + 1);
    for (const auto& t : layer.anyStateTransitions)
      if (instant(t)) edges[any].push_back({target(t), &t});
    // With no instant any-state transition the extra node leads nowhere, so the states get no edge
    // to it and the search stays smaller.
    const bool anyInstant = !edges[any].empty();
    for (int s = 0; s < n; ++s) {
      for (const auto& t : layer.states[s].transitions)
        if (instant(t)) edges[s].push_back({target(t), &t});
      if (anyInstant) edges[s].push_back({any, nullptr});
    }
    const std::vector<int> component = Components(edges);

    // What the path's conditions demand of each parameter.
    struct Demand {
      // The defaults demand nothing. Conditions narrow them: on an Int, greater than 2 and less
      // than 4 leave low = high = 3. Floats keep open bounds because their conditions are strict,
      // so above 0.5 and below 0.5 leaves nothing.
      int8_t boolean = -1;  // -1 free, 0 false, 1 true
      double above = -std::numeric_limits<double>::infinity(), below = std::numeric_limits<double>::infinity();  // floats: open
      int64_t low = std::numeric_limits<int64_t>::min(), high = std::numeric_limits<int64_t>::max();  // ints: closed
    };
    std::vector<Demand> demand(c_.parameters.size());
    std::vector<std::pair<int, int64_t>> excluded;         // NotEqual values on the path
    // A log of old values, so that stepping back restores what was changed without copying the
    // demands of every parameter at each step.
    std::vector<std::pair<int, Demand>> undo;              // demands as they were
    std::vector<std::size_t> excludedMarks;
    // Tells whether some value still meets the ranges. Excluded values matter once an integer
    // range has shrunk to a single value: Equals 3 together with NotEqual 3 fails here.
    // Contradicting booleans are caught in apply.
    auto satisfiable = [&](int p) {
      const Demand& d = demand[p];
      if (d.above >= d.below || d.low > d.high) return false;
      if (d.low == d.high)
        for (const auto& [q, v] : excluded)
          if (q == p && v == d.low) return false;
      return true;
    };
    // Adds one transition's conditions to the demands and tells whether they can still hold
    // together with the path so far. It runs to the end even after a contradiction, so the caller
    // has to restore to its marks when this returns false.
    auto apply = [&](const AnimatorStateTransition& t) {
      bool ok = true;
      for (const AnimatorCondition& c : t.conditions) {
        undo.push_back({c.parameter, demand[c.parameter]});
        Demand& d = demand[c.parameter];
        const bool isInt = c_.parameters[c.parameter].type == AnimatorControllerParameterType::Int;
        switch (c.mode) {
          case AnimatorConditionMode::If:
          case AnimatorConditionMode::IfNot: {
            const int8_t wanted = c.mode == AnimatorConditionMode::If ? 1 : 0;
            if (d.boolean == 1 - wanted) ok = false;
            d.boolean = wanted;
            break;
          }
          case AnimatorConditionMode::Greater:
            // Widened to 64 bits before adding one, because a threshold equal to the largest int
            // would overflow. The bounds are closed, so greater than 2 is stored as at least 3.
            if (isInt) d.low = std::max<int64_t>(d.low, int64_t{c.intThreshold} + 1);
            else d.above = std::max<double>(d.above, c.threshold);
            break;
          case AnimatorConditionMode::Less:
            if (isInt) d.high = std::min<int64_t>(d.high, int64_t{c.intThreshold} - 1);
            else d.below = std::min<double>(d.below, c.threshold);
            break;
          case AnimatorConditionMode::Equals:
            d.low = std::max<int64_t>(d.low, c.intThreshold);
            d.high = std::min<int64_t>(d.high, c.intThreshold);
            break;
          case AnimatorConditionMode::NotEqual: excluded.push_back({c.parameter, c.intThreshold}); break;
        }
        ok = ok && satisfiable(c.parameter);
      }
      return ok;
    };
    auto restore = [&](std::size_t mark, std::size_t excludedMark) {
      // Undone newest first, so a parameter that was narrowed several times ends with the value it
      // had before the first of those changes.
      while (undo.size() > mark) {
        demand[undo.back().first] = undo.back().second;
        undo.pop_back();
      }
      excluded.resize(excludedMark);
    };

    // One step of the search: a node, the next edge to try from it and the log sizes from before
    // it was entered. Leaving the node restores to those marks.
    struct Frame {
      int node;
      std::size_t edge;
      std::size_t undoMark, excludedMark;  // before the edge into this node
    };
    std::vector<Frame> path;
    std::vector<char> onPath(n + 1, 0);
    // A node may be visited again along another path, since different conditions may then apply,
    // and the number of paths can grow very fast. The budget counts tried edges over the whole
    // layer, not per starting state.
    std::size_t budget = 200000;
    // The any-state node is never a start. Its edges lead only to states, so a cycle through it
    // also holds a state and is found from there.
    for (int start = 0; start < n; ++start) {
      if (component[start] < 0) continue;  // on no cycle
      // The marks are zero because the logs are empty whenever a new start is taken; the previous
      // search undid its changes as its frames were popped.
      path.push_back({start, 0, 0, 0});
      onPath[start] = 1;
      while (!path.empty()) {
        Frame& f = path.back();
        if (f.edge == edges[f.node].size()) {
          onPath[f.node] = 0;
          restore(f.undoMark, f.excludedMark);
          path.pop_back();
          continue;
        }
        const Edge& e = edges[f.node][f.edge++];
        // Cycles are found from their lowest state, within one component.
        if (component[e.to] != component[start] || (e.to < start)) continue;
        // The frame before the any-state node is the state the layer is in. A transition that may
        // not go to its own state is skipped when it would lead back there, but is still followed
        // from other states.
        if (f.node == any && e.t && !e.t->canTransitionToSelf && path.size() >= 2 &&
            path[path.size() - 2].node == e.to)
          continue;
        if (--budget == 0)
          return r_.Fail(AssetReader::At("layers", index), "too many transitions that take no time to check for cycles");
        const std::size_t mark = undo.size(), excludedMark = excluded.size();
        // Edges from a state to the any-state node have no transition and add no conditions. If
        // the conditions contradict the path, this edge is undone and the next one tried.
        if (e.t && !apply(*e.t)) {
          restore(mark, excludedMark);
          continue;
        }
        // Back at the start with the demands still satisfiable: one set of parameter values allows
        // the whole round. This also covers a state with an instant transition to itself.
        if (e.to == start)
          return r_.Fail(AssetReader::At("layers", index),
                         "a cycle of transitions that take no time runs through state '" + layer.states[start].fullPath + "'");
        // This closes a smaller loop that does not include the start. It is left for the search
        // that begins at that loop's own lowest state.
        if (onPath[e.to]) {
          restore(mark, excludedMark);
          continue;
        }
        onPath[e.to] = 1;
        // The demands of the edge stay in force while this frame is on the path. The push may move
        // the frames, so f is not used after it.
        path.push_back({e.to, 0, mark, excludedMark});
      }
    }
    return true;
  }

  // Strongly connected components (iterative Tarjan); -1 for a node on no cycle.
  template <class Edges>
  static std::vector<int> Components(const std::vector<Edges>& edges) {
    // order holds when a node was first seen and low the earliest node still on the stack it can
    // reach; where the two are equal, a component is complete. With edges 0 to 1, 1 to 0 and 2 to
    // 0, nodes 0 and 1 get component 0 and node 2 gets -1.
    const int n = static_cast<int>(edges.size());
    std::vector<int> order(n, -1), low(n, 0), component(n, -1);
    std::vector<char> onStack(n, 0);
    std::vector<int> stack;
    std::vector<std::pair<int, std::size_t>> work;
    int counter = 0, components = 0;
    for (int root = 0; root < n; ++root) {
      if (order[root] >= 0) continue;
      work.push_back({root, 0});
      while (!work.empty()) {
        auto& [v, i] = work.back();
        // An edge position of zero means the node is seen for the first time, as it is advanced in
        // the same round when there are edges.
        if (i == 0) {
          order[v] = low[v] = counter++;
          stack.push_back(v);
          onStack[v] = 1;
        }
        if (i < edges[v].size()) {
          const int w = edges[v][i++].to;
          if (order[w] < 0) work.push_back({w, 0});
          else if (onStack[w]) low[v] = std::min(low[v], order[w]);
          continue;
        }
        // Copied because v refers to the element that pop_back removes. The finished node's low
        // then passes to its parent, as a return from recursion would do.
        const int done = v;
        work.pop_back();
        if (!work.empty()) low[work.back().first] = std::min(low[work.back().first], low[done]);
        if (low[done] == order[done]) {
          std::vector<int> members;
          int w;
          do {
            w = stack.back();
            stack.pop_back();
            onStack[w] = 0;
            members.push_back(w);
          } while (w != done);
          // A single node is on a cycle only if it has an edge to itself. The counter also
          // advances for parts without a cycle, so component numbers may have gaps.
          bool cyclic = members.size() > 1;
          for (const auto& e : edges[done]) cyclic = cyclic || e.to == done;
          for (int m : members) component[m] = cyclic ? components : -1;
          ++components;
        }
      }
    }
    return component;
  }

  // Any-state transitions of one machine, waiting for the root of the layer to be finished.
  struct AnyPending {
    int layer;
    const JsonValue* json;
    std::string path;
  };
  // Refers to the state by index instead of by pointer, because the layer's state vector is still
  // growing when the entry is made.
  struct StatePending {
    int layer;
    int state;
    const JsonValue* json;
    std::string path;
  };

  // Called once the layer's states are final: sizes the state transition lists and queues
  // their entries for resolution.
  void QueueStateTransitions(int layerIndex, std::vector<PendingTransition>& pending) {
    AnimatorControllerLayer& layer = c_.layers[layerIndex];
    for (const StatePending& sp : stateTransitions_) {
      if (sp.layer != layerIndex) continue;
      auto& list = layer.states[sp.state].transitions;
      // Resized once per state before element addresses are taken, so the queued pointers stay
      // valid while ReadTransition fills them.
      list.resize(sp.json->size());
      for (std::size_t i = 0; i < sp.json->size(); ++i) {
        list[i].sourceState = sp.state;
        pending.push_back({&list[i], &(*sp.json)[i], AssetReader::At(sp.path, i)});
      }
    }
  }

  AssetReader& r_;
  AnimatorController& c_;
  const AnimatorControllerLoadOptions& options_;
  std::unordered_map<std::string, int> clipByName_;
  std::unordered_map<int32_t, int> parameterByHash_;
  std::unordered_set<std::string> layerNames_;
  std::unordered_map<std::string, int> statePaths_, machinePaths_;  // of the layer being read
  struct SyncedMotions {
    int layer;
    const JsonValue* json;
    std::string path;
  };
  // Lives on across layers, unlike the path maps, because the entries are used in the second pass
  // after the last layer is read.
  std::vector<SyncedMotions> syncedMotions_;
  std::vector<AnyPending> anyPending_;
  std::vector<StatePending> stateTransitions_;
};

// The document is a local that outlives the loader, which keeps pointers into it. The controller
// moves into the result only after a complete load, so a caller gets either a whole controller or
// a null asset with the reader's error text, which is logged too.
AssetLoad<AnimatorController> AnimatorController::Load(std::string_view text, std::string_view file,
                                                       std::span<const std::shared_ptr<const AnimationClip>> clips,
                                                       const AnimatorControllerLoadOptions& options) {
  AssetReader reader(file);
  JsonValue doc;
  auto controller = std::make_shared<AnimatorController>();
  AssetLoad<AnimatorController> result;
  if (reader.Parse(text, doc)) {
    AnimatorControllerLoader loader(reader, *controller, options);
    if (loader.Load(doc, clips)) result.asset = std::move(controller);
  }
  if (!result.asset) {
    result.error = reader.error();
    Debug::LogError("Animator controller refused: " + result.error);
  }
  return result;
}

}  // namespace engine

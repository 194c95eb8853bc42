#pragma once
// Animator states named in settings by their full path ("Layer.Machine.State"), and sets of
// them that answer how strongly a layer is in the set: 1 inside, 0 outside, the transition's
// progress while the layer blends into or out of it.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/anim/anim_types.h"
#include "engine/core/fields.h"

namespace engine {
class Animator;
}

namespace Korvane {

class AnimatorInfoManager;

// The presence of something (a state, a tag, a set) on a layer from whether the current and
// the next state have it: outside a transition 1 or 0; in one, 1 for both, 1 - t for the
// current alone, t for the next alone (t clamped to 0..1). `present` is whether either has it.
struct LayerPresence {
  bool present = false;
  float weight = 0;
  static LayerPresence Of(bool isInTransition, bool inCurrent, bool inNext, float transitionTime);
};

class AnimatorState {
 public:
  AnimatorState() = default;
  explicit AnimatorState(std::string fullPath, std::string stateLayerName = {});

  const std::string& fullPath() const { return _fullPath; }
  void SetFullPath(std::string fullPath);  // also sets fullPathHash
  int32_t fullPathHash() const { return _fullPathHash; }
  const std::string& stateLayerName() const { return _stateLayerName; }
  void SetStateLayerName(std::string name) { _stateLayerName = std::move(name); }
  operator int32_t() const { return _fullPathHash; }

  static void DeclareFields(engine::Fields<AnimatorState>& f) {
    f.Field("_fullPath", &AnimatorState::_fullPath)
        .Field("_fullPathHash", &AnimatorState::_fullPathHash)
        .Field("_stateLayerName", &AnimatorState::_stateLayerName);
  }

 private:
  std::string _fullPath;
  int32_t _fullPathHash = 0;
  std::string _stateLayerName;
};

class AnimatorStates {
 public:
  std::vector<std::string> fullPaths;
  std::vector<std::string> layerNames;
  // Resolved on the first weight query (hence mutable: queries are const).
  mutable bool initializedLayerIndexes = false;
  mutable std::vector<int32_t> layerIndexes;

  // Ascending; rebuilt by Init, never stored.
  const std::vector<int32_t>& fullPathHashs() const { return _fullPathHashs; }

  void Init();
  // Resolves layerNames once, against the first animator passed; later calls do nothing.
  void InitLayerIndexes(const engine::Animator& animator) const;
  bool Contains(int32_t fullPathHash) const;

  float GetWeight(int layer, bool isInTransition, const engine::StateSnapshot& current,
                  const engine::StateSnapshot& next, const engine::TransitionSnapshot& transition) const;
  float GetWeight(const engine::Animator& animator, int layer) const;
  float GetWeight(const AnimatorInfoManager& cache, int layer) const;
  // The largest layer value over the set's layers (layer weights applied except on layer 0
  // when includeLayerWeight); 0 when none of its layers exists.
  float GetWeight(const engine::Animator& animator, bool includeLayerWeight) const;
  float GetWeight(const AnimatorInfoManager& cache, bool includeLayerWeight) const;

  // layerNames from fullPaths (text before the first dot, each once, in order).
  void OnBeforeSerialize();
  void OnAfterDeserialize() { Init(); }

  static void DeclareFields(engine::Fields<AnimatorStates>& f) {
    f.Field("fullPaths", &AnimatorStates::fullPaths).Field("layerNames", &AnimatorStates::layerNames);
  }

 private:
  std::vector<int32_t> _fullPathHashs;
};

struct AnimatorStateGroup {
  std::string groupName = "Unnamed";
  AnimatorStates animatorStates;

  static void DeclareFields(engine::Fields<AnimatorStateGroup>& f) {
    f.Field("groupName", &AnimatorStateGroup::groupName).Field("animatorStates", &AnimatorStateGroup::animatorStates);
  }
};

// Normalized times by state full-path hash, stored as pairs. A state stored twice keeps the
// later time.
class AnimatorStateNormalizedTimeDictionary {
 public:
  struct Pair {
    AnimatorState state;
    float normalizedTime = 0;
    static void DeclareFields(engine::Fields<Pair>& f) {
      f.Field("state", &Pair::state).Field("normalizedTime", &Pair::normalizedTime);
    }
  };
  std::vector<Pair> stateNormalizedTimes;

  bool TryGetValue(int32_t fullPathHash, float& normalizedTime) const;
  bool ContainsKey(int32_t fullPathHash) const { return map_.count(fullPathHash) != 0; }
  void Set(int32_t fullPathHash, float normalizedTime) { map_[fullPathHash] = normalizedTime; }
  bool Remove(int32_t fullPathHash) { return map_.erase(fullPathHash) != 0; }
  std::size_t Count() const { return map_.size(); }

  void OnBeforeSerialize() {}
  void OnAfterDeserialize();

  static void DeclareFields(engine::Fields<AnimatorStateNormalizedTimeDictionary>& f) {
    f.Field("stateNormalizedTimes", &AnimatorStateNormalizedTimeDictionary::stateNormalizedTimes);
  }

 private:
  std::unordered_map<int32_t, float> map_;
};

}  // namespace Korvane

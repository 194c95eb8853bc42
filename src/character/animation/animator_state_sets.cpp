/*
 * Turns configured state paths into sorted hashes and tests layer snapshots against them. Init
 * must follow any change to fullPaths, because Contains reads only the hashes. The weight
 * overloads narrow down to one rule, LayerPresence::Of, and the set-wide ones first resolve layer
 * names to indexes and then take the largest result.
 */
#include "character/animation/animator_state_sets.h"

#include <algorithm>

#include "character/animation/animator_info_manager.h"
#include "engine/anim/animator.h"
#include "engine/core/debug.h"
#include "engine/math/mathf.h"

namespace Korvane {

LayerPresence LayerPresence::Of(bool isInTransition, bool inCurrent, bool inNext, float transitionTime) {
  // Outside a transition transitionTime is ignored, so a leftover value does no harm.
  if (!isInTransition) return {inCurrent, inCurrent ? 1.0f : 0.0f};
  const float t = engine::Mathf::Clamp01(transitionTime);
  // A blend between two members stays at 1 instead of dipping.
  if (inCurrent && inNext) return {true, 1};
  // At t = 1 the weight is 0 but present is still true.
  if (inCurrent) return {true, 1 - t};
  if (inNext) return {true, t};
  return {false, 0};
}

AnimatorState::AnimatorState(std::string fullPath, std::string stateLayerName)
    : _stateLayerName(std::move(stateLayerName)) {
  SetFullPath(std::move(fullPath));
}

void AnimatorState::SetFullPath(std::string fullPath) {
  _fullPath = std::move(fullPath);
  _fullPathHash = engine::StringHash(_fullPath);
}

void AnimatorStates::Init() {
  _fullPathHashs.clear();
  for (const std::string& path : fullPaths) _fullPathHashs.push_back(engine::StringHash(path));
  // Sorting serves both the binary search in Contains and std::unique, which drops only
  // neighbours: 7, 3, 7 becomes 3, 7, 7 and then 3, 7.
  std::sort(_fullPathHashs.begin(), _fullPathHashs.end());
  _fullPathHashs.erase(std::unique(_fullPathHashs.begin(), _fullPathHashs.end()), _fullPathHashs.end());
}

void AnimatorStates::InitLayerIndexes(const engine::Animator& animator) const {
  if (initializedLayerIndexes) return;
  layerIndexes.clear();
  for (const std::string& name : layerNames)
    if (const int index = animator.GetLayerIndex(name); index >= 0) layerIndexes.push_back(index);
  // Set even when no name was found, so missing layers are not looked up again on later queries.
  initializedLayerIndexes = true;
}

bool AnimatorStates::Contains(int32_t fullPathHash) const {
  return std::binary_search(_fullPathHashs.begin(), _fullPathHashs.end(), fullPathHash);
}

// The layer number is unused, since the caller has already picked that layer's snapshots.
float AnimatorStates::GetWeight(int, bool isInTransition, const engine::StateSnapshot& current,
                                const engine::StateSnapshot& next, const engine::TransitionSnapshot& transition) const {
  return LayerPresence::Of(isInTransition, Contains(current.fullPathHash), isInTransition && Contains(next.fullPathHash),
                           transition.normalizedTime)
      .weight;
}

float AnimatorStates::GetWeight(const engine::Animator& animator, int layer) const {
  return GetWeight(layer, animator.IsInTransition(layer), animator.GetCurrentStateSnapshot(layer),
                   animator.GetNextStateSnapshot(layer), animator.GetTransitionSnapshot(layer));
}

float AnimatorStates::GetWeight(const AnimatorInfoManager& cache, int layer) const {
  return GetWeight(layer, cache.IsInTransition(layer), cache.GetCurrentStateSnapshot(layer),
                   cache.GetNextStateSnapshot(layer), cache.GetTransitionSnapshot(layer));
}

float AnimatorStates::GetWeight(const engine::Animator& animator, bool includeLayerWeight) const {
  InitLayerIndexes(animator);
  float best = 0;
  for (int32_t layer : layerIndexes) {
    // Layer 0 counts in full; another layer at weight 0.5 with presence 0.8 gives 0.4.
    const float factor = includeLayerWeight && layer != 0 ? animator.GetLayerWeight(layer) : 1.0f;
    best = std::max(best, factor * GetWeight(animator, static_cast<int>(layer)));
  }
  return best;
}

float AnimatorStates::GetWeight(const AnimatorInfoManager& cache, bool includeLayerWeight) const {
  // Without an animator, indexes resolved earlier are used; if there are none the result is 0.
  if (const engine::Animator* animator = cache.animator()) InitLayerIndexes(*animator);
  float best = 0;
  for (int32_t layer : layerIndexes) {
    // The indexes may come from an animator with more layers than this cache holds.
    if (layer >= cache.layerCount()) continue;
    const float factor = includeLayerWeight && layer != 0 ? cache.GetLayerWeight(layer) : 1.0f;
    best = std::max(best, factor * GetWeight(cache, static_cast<int>(layer)));
  }
  return best;
}

void AnimatorStates::OnBeforeSerialize() {
  layerNames.clear();
  for (const std::string& path : fullPaths) {
    if (path.find('.') == std::string::npos)
      engine::Debug::LogWarning("Animator state '" + path + "' has no layer: a full path is \"Layer.State\"");
    // "Base.Cover.Left" gives "Base"; a path without a dot is taken whole as the layer name, after
    // the warning.
    const std::string layer = path.substr(0, path.find('.'));
    if (std::find(layerNames.begin(), layerNames.end(), layer) == layerNames.end()) layerNames.push_back(layer);
  }
}

// On a miss normalizedTime is left untouched.
bool AnimatorStateNormalizedTimeDictionary::TryGetValue(int32_t fullPathHash, float& normalizedTime) const {
  auto it = map_.find(fullPathHash);
  if (it == map_.end()) return false;
  normalizedTime = it->second;
  return true;
}

void AnimatorStateNormalizedTimeDictionary::OnAfterDeserialize() {
  map_.clear();
  // Assignment through operator[] lets a later pair replace an earlier one with the same hash.
  for (const Pair& p : stateNormalizedTimes) map_[p.state.fullPathHash()] = p.normalizedTime;
}

}  // namespace Korvane

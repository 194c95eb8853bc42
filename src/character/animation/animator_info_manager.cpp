/*
 * Turns a controller into plain records at build time, and at run time indexes those records by
 * path hash beside a copy of the animator's per-layer values. Initialize must run before the
 * cached values are read; both lookup functions, the registry one and RefreshAnimatorInfoManager,
 * call it on what they find. After that, layer 0's enter and update callbacks recopy the values of
 * all cached layers. The functions at the end bypass the cache and ask the animator directly.
 */
#include "character/animation/animator_info_manager.h"

#include "engine/core/world_local.h"
#include "engine/scene/scene_manager.h"

namespace Korvane {

std::vector<DetailedAnimatorLayerInfo> AnimatorInfoManager::Bake(const engine::AnimatorController& controller) {
  std::vector<DetailedAnimatorLayerInfo> layers;
  for (const engine::AnimatorControllerLayer& layer : controller.layers) {
    DetailedAnimatorLayerInfo& info = layers.emplace_back(layer.name, layer.syncedLayerIndex >= 0);
    for (const engine::AnimatorStateMachineDef& m : layer.machines)
      info.animatorStateMachineInfos.push_back({m.fullPath, m.fullPathHash, m.name});
    for (const engine::AnimatorStateDef& s : layer.states) {
      DetailedAnimatorStateInfo state;
      state.fullPath = s.fullPath;
      state.fullPathHash = s.fullPathHash;
      state.name = s.name;
      state.tag = s.tag;
      state.tagHash = s.tagHash;
      // A state stores its machine as an index into the same layer's machines, so it must be a
      // valid index; the record keeps the path and hash instead.
      const engine::AnimatorStateMachineDef& parent = layer.machines[s.machine];
      state.parentStateMachineFullPath = parent.fullPath;
      state.parentStateMachineFullPathHash = parent.fullPathHash;
      state.averageDuration = controller.AverageLength(s.motion);
      for (const engine::AnimatorStateTransition& t : s.transitions) {
        DetailedAnimatorStateTransitionInfo ti;
        // An exit transition is recorded as leading to the default state of the layer's first
        // machine, whichever machine the source state belongs to. With machines[0].defaultState at
        // 2, the record describes states[2].
        const int destination = t.isExit ? layer.machines[0].defaultState : t.destinationState;
        const engine::AnimatorStateDef& d = layer.states[destination];
        ti.destinationStateFullPath = d.fullPath;
        ti.destinationStateFullPathHash = d.fullPathHash;
        // A transition aimed at a machine records that machine, which may differ from the one
        // owning the destination state. With destinationMachine 3 and a state owned by machine 5,
        // machine 3 is recorded; with -1, machine 5 is.
        const engine::AnimatorStateMachineDef& dm = layer.machines[t.destinationMachine >= 0 ? t.destinationMachine : d.machine];
        ti.destinationStateMachineFullPath = dm.fullPath;
        ti.destinationStateMachineFullPathHash = dm.fullPathHash;
        ti.destinationStateTag = d.tag;
        ti.destinationStateTagHash = d.tagHash;
        ti.duration = t.duration;
        ti.hasFixedDuration = t.hasFixedDuration;
        state.animatorStateTransitionInfos.push_back(std::move(ti));
      }
      info.animatorStateInfos.push_back(std::move(state));
    }
  }
  return layers;
}

// Works once per manager; later calls return at once, so callers may repeat it freely. The
// description tables are sized by the baked layers and the value arrays by the animator's layers,
// and the two counts may differ.
void AnimatorInfoManager::Initialize(engine::Animator& animator) {
  if (initialized_) return;
  animator_ = &animator;
  animatorStateMachineInfosDictionaries_.assign(animatorLayerInfos.size(), {});
  animatorStateInfosDictionaries_.assign(animatorLayerInfos.size(), {});
  for (std::size_t i = 0; i < animatorLayerInfos.size(); ++i) {
    // The tables hold copies, so changing animatorLayerInfos afterwards does not reach the
    // lookups. If two records in a layer share a hash, the later one wins.
    for (const auto& m : animatorLayerInfos[i].animatorStateMachineInfos) animatorStateMachineInfosDictionaries_[i][m.fullPathHash] = m;
    for (const auto& s : animatorLayerInfos[i].animatorStateInfos) animatorStateInfosDictionaries_[i][s.fullPathHash] = s;
  }
  layerCount_ = animator.layerCount();
  isInTransitions_.assign(layerCount_, false);
  layerWeights_.assign(layerCount_, 0.0f);
  currentStateSnapshots_.assign(layerCount_, {});
  nextStateSnapshots_.assign(layerCount_, {});
  transitionSnapshots_.assign(layerCount_, {});
  // Needs the arrays sized above, since it writes by index; it fills them so that readers have
  // real values before the first callback.
  UpdateStates(animator);
  initialized_ = true;
}

void AnimatorInfoManager::UpdateStates(const engine::Animator& animator) {
  // A controller swapped under the cache makes a new cache; never read past the arrays.
  const int layers = std::min(layerCount_, animator.layerCount());
  // With 3 cached layers and 2 live ones, layer 2 keeps its previous values; with 5 live ones,
  // layers 3 and 4 are not cached.
  for (int i = 0; i < layers; ++i) {
    layerWeights_[i] = animator.GetLayerWeight(i);
    isInTransitions_[i] = animator.IsInTransition(i);
    currentStateSnapshots_[i] = animator.GetCurrentStateSnapshot(i);
    nextStateSnapshots_[i] = animator.GetNextStateSnapshot(i);
    transitionSnapshots_[i] = animator.GetTransitionSnapshot(i);
  }
}

// Picks up a new state on entry without waiting for the next update callback, and does not raise
// onPostAnimatorUpdate. Other layers' entries are ignored here.
void AnimatorInfoManager::OnStateEnter(engine::Animator& animator, const engine::StateSnapshot&, int layerIndex) {
  if (layerIndex == 0 && initialized_) UpdateStates(animator);
}

void AnimatorInfoManager::OnStateUpdate(engine::Animator& animator, const engine::StateSnapshot& state, int layerIndex) {
  // During a transition both states call back; only the current one refreshes.
  if (layerIndex != 0 || !initialized_ || animator.GetCurrentStateSnapshot(0).fullPathHash != state.fullPathHash) return;
  UpdateStates(animator);
  // Comes after the refresh, so listeners that read this cache get the new values.
  if (!onPostAnimatorUpdate.empty()) onPostAnimatorUpdate.Invoke();
}

bool AnimatorInfoManager::IsSyncLayer(int layer) const {
  return layer >= 0 && layer < static_cast<int>(animatorLayerInfos.size()) && animatorLayerInfos[layer].isSyncLayer;
}

bool AnimatorInfoManager::GetAnimatorStateInfo(int layer, int32_t fullPathHash, DetailedAnimatorStateInfo& info) const {
  // Cleared before any check, so a record the caller reuses never keeps an earlier answer.
  info = {};
  if (layer < 0 || layer >= static_cast<int>(animatorStateInfosDictionaries_.size())) return false;
  auto it = animatorStateInfosDictionaries_[layer].find(fullPathHash);
  if (it == animatorStateInfosDictionaries_[layer].end()) return false;
  info = it->second;
  return true;
}

// Answers true when nothing is known: before Initialize, for a layer outside the baked ones, or
// for one with no recorded states. If a layer records hashes 10 and 20, then 10 gives true and 30
// gives false.
bool AnimatorInfoManager::MayHoldState(int layer, int32_t fullPathHash) const {
  if (layer < 0 || layer >= static_cast<int>(animatorStateInfosDictionaries_.size())) return true;
  const auto& states = animatorStateInfosDictionaries_[layer];
  return states.empty() || states.count(fullPathHash) != 0;
}

bool AnimatorInfoManager::GetAnimatorStateMachineInfo(int layer, int32_t fullPathHash,
                                                      DetailedAnimatorStateMachineInfo& info) const {
  info = {};
  if (layer < 0 || layer >= static_cast<int>(animatorStateMachineInfosDictionaries_.size())) return false;
  auto it = animatorStateMachineInfosDictionaries_[layer].find(fullPathHash);
  if (it == animatorStateMachineInfosDictionaries_[layer].end()) return false;
  info = it->second;
  return true;
}

// ---- registry --------------------------------------------------------------------------------

namespace {
struct RefHash {
  std::size_t operator()(const engine::Ref<engine::Animator>& r) const { return r.Hash(); }
};
struct InfoManagerRegistry {
  // Set once this world's registry has subscribed to scene unloads, so repeated lookups do not add
  // the handler again.
  bool initialized = false;
  std::unordered_map<engine::Ref<engine::Animator>, std::shared_ptr<AnimatorInfoManager>, RefHash> animatorInfoManagers;
};
engine::WorldLocal<InfoManagerRegistry> registry;

// Drops the entries of all animators, whichever scene was unloaded. A surviving animator is
// entered again at its next lookup, and its manager, if already initialised, keeps its state.
void ClearRegistry(engine::Scene) { registry.Get().animatorInfoManagers.clear(); }
}  // namespace

std::shared_ptr<AnimatorInfoManager> AnimatorExtensionForAnimatorInfoManager::GetAnimatorInfoManager(engine::Animator* animator) {
  InfoManagerRegistry& r = registry.Get();
  if (!r.initialized) {
    r.initialized = true;
    engine::SceneManager::sceneUnloaded() += &ClearRegistry;
  }
  const engine::Ref<engine::Animator> key(animator);
  // Must precede the calls through the pointer below; a null animator ends here.
  if (!key) return nullptr;
  // A destroyed manager counts as a miss and is looked up afresh.
  if (auto it = r.animatorInfoManagers.find(key); it != r.animatorInfoManagers.end() && it->second && !it->second->destroyed())
    return it->second;
  std::shared_ptr<AnimatorInfoManager> found = animator->GetBehaviour<AnimatorInfoManager>();
  if (!found) {
    // Removes a stale entry, so IsRegistered stops reporting an animator whose manager is gone.
    r.animatorInfoManagers.erase(key);
    return nullptr;
  }
  r.animatorInfoManagers[key] = found;
  found->Initialize(*animator);
  return found;
}

bool AnimatorExtensionForAnimatorInfoManager::IsRegistered(const engine::Animator* animator) {
  const engine::Ref<engine::Animator> key(const_cast<engine::Animator*>(animator));
  // Looks only for the key, so an entry whose manager has been destroyed still counts until the
  // next lookup or scene unload.
  return registry.Get().animatorInfoManagers.count(key) != 0;
}

std::shared_ptr<AnimatorInfoManager>& RefreshAnimatorInfoManager(std::shared_ptr<AnimatorInfoManager>& cache,
                                                                 engine::Animator* animator) {
  // Does not touch the registry. Without an animator the cache is returned as it was, even if
  // destroyed; with one, a failed search leaves it null.
  if ((!cache || cache->destroyed()) && engine::Ref<engine::Animator>(animator)) {
    cache = animator->GetBehaviour<AnimatorInfoManager>();
    if (cache) cache->Initialize(*animator);
  }
  return cache;
}

// ---- live questions --------------------------------------------------------------------------

bool AnimatorExtensions::IsInState(const engine::Animator& animator, int layerIndex, const AnimatorState& state, float& weight) {
  // The next state is compared only during a transition; otherwise its flag is false. The weight
  // is written even when the state is absent.
  const bool inTransition = animator.IsInTransition(layerIndex);
  const LayerPresence p = LayerPresence::Of(
      inTransition, animator.GetCurrentStateSnapshot(layerIndex).fullPathHash == state.fullPathHash(),
      inTransition && animator.GetNextStateSnapshot(layerIndex).fullPathHash == state.fullPathHash(),
      animator.GetTransitionSnapshot(layerIndex).normalizedTime);
  weight = p.weight;
  return p.present;
}

bool AnimatorExtensions::IsInState(const engine::Animator& animator, int layerIndex, const AnimatorState& state) {
  float weight;
  return IsInState(animator, layerIndex, state, weight);
}

bool AnimatorExtensions::CheckTag(const engine::Animator& animator, int layerIndex, int32_t tagHash, float& weight) {
  const bool inTransition = animator.IsInTransition(layerIndex);
  // Several states can share a tag, so during a transition both the current and the next state may
  // match, and both flags are passed on.
  const LayerPresence p = LayerPresence::Of(inTransition, animator.GetCurrentStateSnapshot(layerIndex).tagHash == tagHash,
                                            inTransition && animator.GetNextStateSnapshot(layerIndex).tagHash == tagHash,
                                            animator.GetTransitionSnapshot(layerIndex).normalizedTime);
  weight = p.weight;
  return p.present;
}

bool AnimatorExtensions::CheckTag(const engine::Animator& animator, int layerIndex, int32_t tagHash) {
  float weight;
  return CheckTag(animator, layerIndex, tagHash, weight);
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::AnimatorInfoManager)

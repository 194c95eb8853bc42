#pragma once
// The per-update cache of an animator's layers (weights, transition flags, current, next and
// transition records), refreshed once per animator update from layer 0's callbacks, with the
// baked description of the controller (layers, machines, states with tags and average
// durations, transitions out of each state). Also: the registry that finds an animator's
// cache, and the same state and tag questions asked of the live animator.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "character/animation/animator_state_sets.h"
#include "engine/anim/animator.h"
#include "engine/core/event.h"
#include "engine/core/fields.h"
#include "engine/core/ref.h"

namespace Korvane {

struct DetailedAnimatorStateMachineInfo {
  std::string fullPath;
  int32_t fullPathHash = 0;
  std::string name;
  static void DeclareFields(engine::Fields<DetailedAnimatorStateMachineInfo>& f) {
    f.Field("fullPath", &DetailedAnimatorStateMachineInfo::fullPath)
        .Field("fullPathHash", &DetailedAnimatorStateMachineInfo::fullPathHash)
        .Field("name", &DetailedAnimatorStateMachineInfo::name);
  }
};

struct DetailedAnimatorStateTransitionInfo {
  std::string destinationStateFullPath;
  int32_t destinationStateFullPathHash = 0;
  std::string destinationStateMachineFullPath;
  int32_t destinationStateMachineFullPathHash = 0;
  std::string destinationStateTag;
  int32_t destinationStateTagHash = 0;
  float duration = 0;
  bool hasFixedDuration = false;
  static void DeclareFields(engine::Fields<DetailedAnimatorStateTransitionInfo>& f) {
    using T = DetailedAnimatorStateTransitionInfo;
    f.Field("destinationStateFullPath", &T::destinationStateFullPath)
        .Field("destinationStateFullPathHash", &T::destinationStateFullPathHash)
        .Field("destinationStateMachineFullPath", &T::destinationStateMachineFullPath)
        .Field("destinationStateMachineFullPathHash", &T::destinationStateMachineFullPathHash)
        .Field("destinationStateTag", &T::destinationStateTag)
        .Field("destinationStateTagHash", &T::destinationStateTagHash)
        .Field("duration", &T::duration)
        .Field("hasFixedDuration", &T::hasFixedDuration);
  }
};

struct DetailedAnimatorStateInfo {
  std::string fullPath;
  int32_t fullPathHash = 0;
  std::string name;
  std::string tag;
  int32_t tagHash = 0;
  std::string parentStateMachineFullPath;
  int32_t parentStateMachineFullPathHash = 0;
  float averageDuration = 0;
  std::vector<DetailedAnimatorStateTransitionInfo> animatorStateTransitionInfos;
  static void DeclareFields(engine::Fields<DetailedAnimatorStateInfo>& f) {
    using T = DetailedAnimatorStateInfo;
    f.Field("fullPath", &T::fullPath)
        .Field("fullPathHash", &T::fullPathHash)
        .Field("name", &T::name)
        .Field("tag", &T::tag)
        .Field("tagHash", &T::tagHash)
        .Field("parentStateMachineFullPath", &T::parentStateMachineFullPath)
        .Field("parentStateMachineFullPathHash", &T::parentStateMachineFullPathHash)
        .Field("averageDuration", &T::averageDuration)
        .Field("animatorStateTransitionInfos", &T::animatorStateTransitionInfos);
  }
};

struct DetailedAnimatorLayerInfo {
  std::string name;
  bool isSyncLayer = false;
  std::vector<DetailedAnimatorStateMachineInfo> animatorStateMachineInfos;
  std::vector<DetailedAnimatorStateInfo> animatorStateInfos;
  DetailedAnimatorLayerInfo() = default;
  DetailedAnimatorLayerInfo(std::string layerName, bool syncLayer) : name(std::move(layerName)), isSyncLayer(syncLayer) {}
  static void DeclareFields(engine::Fields<DetailedAnimatorLayerInfo>& f) {
    f.Field("name", &DetailedAnimatorLayerInfo::name)
        .Field("isSyncLayer", &DetailedAnimatorLayerInfo::isSyncLayer)
        .Field("animatorStateMachineInfos", &DetailedAnimatorLayerInfo::animatorStateMachineInfos)
        .Field("animatorStateInfos", &DetailedAnimatorLayerInfo::animatorStateInfos);
  }
};

class AnimatorInfoManager : public engine::StateMachineBehaviour {
  KORVANE_DECLARE_TYPE(AnimatorInfoManager, engine::StateMachineBehaviour, "Korvane.AnimatorInfoManager")

 public:
  // Baked with the controller; the only stored field.
  std::vector<DetailedAnimatorLayerInfo> animatorLayerInfos;
  // Raised after each refresh that a state-updated callback causes.
  engine::Event<> onPostAnimatorUpdate;

  // What the content build writes into animatorLayerInfos for a controller.
  static std::vector<DetailedAnimatorLayerInfo> Bake(const engine::AnimatorController& controller);

  void Initialize(engine::Animator& animator);
  bool initialized() const { return initialized_; }
  int layerCount() const { return layerCount_; }
  engine::Animator* animator() const { return animator_.Get(); }

  // The last refresh; the layer must lie in 0 .. layerCount - 1.
  bool IsInTransition(int layer) const { return isInTransitions_[layer]; }
  float GetLayerWeight(int layer) const { return layerWeights_[layer]; }
  const engine::StateSnapshot& GetCurrentStateSnapshot(int layer) const { return currentStateSnapshots_[layer]; }
  const engine::StateSnapshot& GetNextStateSnapshot(int layer) const { return nextStateSnapshots_[layer]; }
  const engine::TransitionSnapshot& GetTransitionSnapshot(int layer) const { return transitionSnapshots_[layer]; }

  // False for a layer outside the baked layers.
  bool IsSyncLayer(int layer) const;
  // False, with an empty record, when the layer has no such state or machine.
  bool GetAnimatorStateInfo(int layer, int32_t fullPathHash, DetailedAnimatorStateInfo& info) const;
  // False only when the layer's states are recorded and this one is not among them.
  bool MayHoldState(int layer, int32_t fullPathHash) const;
  bool GetAnimatorStateMachineInfo(int layer, int32_t fullPathHash, DetailedAnimatorStateMachineInfo& info) const;

  void OnStateEnter(engine::Animator& animator, const engine::StateSnapshot& state, int layerIndex) override;
  void OnStateUpdate(engine::Animator& animator, const engine::StateSnapshot& state, int layerIndex) override;

  static void DeclareFields(engine::Fields<AnimatorInfoManager>& f) {
    f.Field("animatorLayerInfos", &AnimatorInfoManager::animatorLayerInfos);
  }

 private:
  void UpdateStates(const engine::Animator& animator);

  int layerCount_ = 0;
  std::vector<std::unordered_map<int32_t, DetailedAnimatorStateMachineInfo>> animatorStateMachineInfosDictionaries_;
  std::vector<std::unordered_map<int32_t, DetailedAnimatorStateInfo>> animatorStateInfosDictionaries_;
  std::vector<bool> isInTransitions_;
  std::vector<float> layerWeights_;
  std::vector<engine::StateSnapshot> currentStateSnapshots_;
  std::vector<engine::StateSnapshot> nextStateSnapshots_;
  std::vector<engine::TransitionSnapshot> transitionSnapshots_;
  bool initialized_ = false;
  engine::Ref<engine::Animator> animator_;
};

// Finds the cache of an animator; the table is per world and emptied at every scene unload.
struct AnimatorExtensionForAnimatorInfoManager {
  AnimatorExtensionForAnimatorInfoManager() = delete;
  static std::shared_ptr<AnimatorInfoManager> GetAnimatorInfoManager(engine::Animator* animator);
  // Whether the registry of the current world holds an entry for the animator.
  static bool IsRegistered(const engine::Animator* animator);
};

// The rule by which holders keep a cache: fetch it again and initialise it when it is
// missing or destroyed.
std::shared_ptr<AnimatorInfoManager>& RefreshAnimatorInfoManager(std::shared_ptr<AnimatorInfoManager>& cache,
                                                                 engine::Animator* animator);

// The state and tag questions asked of the live animator, without the cache.
struct AnimatorExtensions {
  AnimatorExtensions() = delete;
  static bool IsInState(const engine::Animator& animator, int layerIndex, const AnimatorState& state, float& weight);
  static bool IsInState(const engine::Animator& animator, int layerIndex, const AnimatorState& state);
  static bool CheckTag(const engine::Animator& animator, int layerIndex, int32_t tagHash, float& weight);
  static bool CheckTag(const engine::Animator& animator, int layerIndex, int32_t tagHash);
};

}  // namespace Korvane

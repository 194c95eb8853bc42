#pragma once
// Animator synchronization: for chosen layers, the state each layer is in (or heading to)
// with its normalized time, the layer weights and the values of chosen parameters. The
// receiving side sets the parameters every frame, moves the weights toward the received
// ones and, once per received sample, restarts the received state only where the animator
// has drifted more than maxTimeMargin seconds from it (or is in another state): by a
// cross-fade along the controller's own transition when there is one, else by a jump,
// started one synchronization interval earlier than received (by at most half the state).
//
// - AnimatorSynchronization: a part of the object's SynchronizationBinder; one record per
//   send.
// - KeyframeAnimatorSynchronization: a part of the object's keyframe handler; the sample
//   is applied once, when its keyframe enters the playback window.
//
// Empty-state layers (layerIndex > 0 with useEmptyState), numbered k = 0, 1, ... in
// layerInfos order, own bit k of the empty-state bits; a layer resting in its empty state
// sends only its bit. Wire forms (nothing says which fields follow: both ends hold the same
// configuration):
//
//   field                 record (binder)              keyframe
//   empty-state bits      byte, when any such layer    packed u32, always
//   per synchronized layer, in order:
//     state               int32 full-path hash         packed u32 of its bit pattern
//     normalized time     half or float (per layer)    same
//                         (state and time: ordinary layer not resting in its empty state)
//     weight              float                        half   (layerIndex > 0, synchronizeWeight)
//   per synchronized parameter, in order:
//     float               half or float                same
//     integer             int32                        packed u32 of its bit pattern
//     bool, trigger       byte                         byte
//
// A received sample with a non-finite time, weight or float, or an empty-state bit beyond
// the configured layers, fails the reader and changes nothing. The record holds up to 8
// empty-state layers, the keyframe up to 32.
//
// The states' lengths and transitions come from the animator's description, which the
// animation code provides through AnimatorDescriptions (a state it does not describe is
// played directly, without offset).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/world_local.h"
#include "engine/math/half.h"
#include "gameserver/replication/keyframe.h"
#include "gameserver/replication/synchronization.h"

namespace QeSynchronization {

class KeyframeSynchronizationHandler;
class SynchronizationBinder;

// What replication needs to know of an animator's states.
struct AnimatorTransitionDescription {
  std::int32_t destinationStateFullPathHash = 0;
  std::int32_t destinationStateMachineFullPathHash = 0;
  float duration = 0;
  bool hasFixedDuration = false;
};
struct AnimatorStateDescription {
  std::int32_t fullPathHash = 0;
  std::int32_t parentStateMachineFullPathHash = 0;
  float averageDuration = 0;
  std::vector<AnimatorTransitionDescription> transitions;
};
class IAnimatorDescription {
 public:
  virtual ~IAnimatorDescription() = default;
  // False when the layer has no such state.
  virtual bool GetState(int layer, std::int32_t fullPathHash, AnimatorStateDescription& out) const = 0;
  // False only when the description lists the layer's states and this one is not among them.
  virtual bool MayHoldState(int layer, std::int32_t fullPathHash) const {
    AnimatorStateDescription ignored;
    return GetState(layer, fullPathHash, ignored);
  }
};
// Where an animator's description is found (per world); the animation code fills it.
struct AnimatorDescriptions {
  std::function<std::shared_ptr<IAnimatorDescription>(engine::Animator*)> find;
  static AnimatorDescriptions& Current();
};

// A state named by its full path ("Layer.Machine.State").
struct SyncedAnimatorState {
  std::string _fullPath;
  std::int32_t _fullPathHash = 0;
  SyncedAnimatorState() = default;
  explicit SyncedAnimatorState(std::string fullPath);
  static void DeclareFields(engine::Fields<SyncedAnimatorState>& f) {
    f.Field("_fullPath", &SyncedAnimatorState::_fullPath).Field("_fullPathHash", &SyncedAnimatorState::_fullPathHash);
  }
};
// A set of states by full path.
struct SyncedAnimatorStates {
  std::vector<std::string> fullPaths;
  bool Contains(std::int32_t fullPathHash) const;
  static void DeclareFields(engine::Fields<SyncedAnimatorStates>& f) {
    f.Field("fullPaths", &SyncedAnimatorStates::fullPaths);
  }

 private:
  mutable std::vector<std::int32_t> hashes_;
  mutable bool hashed_ = false;
};

struct AnimatorLayerInfo {
  std::string layer;
  std::int32_t layerIndex = 0;
  std::int32_t syncedLayerIndex = -1;
  bool synchronize = true;
  float maxTimeMargin = 0.1f;
  bool dontInteruptTransition = false;
  bool synchronizeWeight = false;
  float weightSynchronizationSpeed = 5;
  bool useEmptyState = false;
  SyncedAnimatorState emptyState;
  bool useHalfPrecisionForNormalizedTime = true;
  // ---- received
  std::int32_t currentStateFullPathHash = 0;
  float currentStateNormalizedTime = 0;
  float currentWeight = 0;

  bool CarriesState() const { return syncedLayerIndex == -1; }
  bool CarriesWeight() const { return layerIndex != 0 && synchronizeWeight; }
  bool IsEmptyStateLayer() const { return layerIndex > 0 && useEmptyState; }
  static void DeclareFields(engine::Fields<AnimatorLayerInfo>& f);
};

struct AnimatorParameterInfo {
  std::string parameter;
  std::int32_t parameterHash = 0;
  bool synchronize = true;
  engine::AnimatorControllerParameterType type = engine::AnimatorControllerParameterType::Float;
  float dampTime = 0;
  bool useHalfPrecision = true;
  // ---- received (a trigger uses boolValue)
  std::int32_t intValue = 0;
  float floatValue = 0;
  bool boolValue = false;
  static void DeclareFields(engine::Fields<AnimatorParameterInfo>& f);
};

class AnimatorSynchronizationBase : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(AnimatorSynchronizationBase, engine::Behaviour, "AnimatorSynchronizationBase")

 public:
  using PlayAnimationDelegate = std::function<void(std::int32_t fullPathHash, int layer, float normalizedTime)>;
  using CrossFadeAnimationDelegate =
      std::function<void(std::int32_t fullPathHash, int layer, float normalizedTime, float transitionDuration)>;

  engine::Ref<engine::Animator> animator;
  bool updateAnimatorManually = false;
  std::vector<AnimatorParameterInfo> parameterInfos;
  std::vector<AnimatorLayerInfo> layerInfos;
  SyncedAnimatorStates statesIgnoringMaxTimeMarginCorrection;
  PlayAnimationDelegate playAnimationMethod;
  CrossFadeAnimationDelegate crossFadeAnimationMethod;
  bool syncInitialized = false;
  bool waitForSync = false;

  // The playback step with the caller's delegates (receiving side only).
  void UpdateAnimator(const PlayAnimationDelegate& playAnimation, const CrossFadeAnimationDelegate& crossfadeAnimation,
                      float deltaTime);
  void UpdateAnimator(float deltaTime) { UpdateAnimator(playAnimationMethod, crossFadeAnimationMethod, deltaTime); }
  std::shared_ptr<const engine::AnimatorController> GetAnimatorController() const;
  bool GetTransitionInfo(int layerIndex, std::int32_t currentFullPathHash, std::int32_t targetFullPathHash,
                         AnimatorTransitionDescription& transitionInfo);
  virtual float GetSyncInterval() const = 0;
  // Whether this side drives the animator (then nothing is played back).
  bool HasAuthority() const;

  // ---- the sample, shared by both wire forms
  struct LayerSample {
    std::optional<std::int32_t> fullPathHash;
    std::optional<float> normalizedTime;
    std::optional<float> weight;
  };
  struct ParameterSample {
    std::optional<bool> boolValue;
    std::optional<std::int32_t> intValue;
    std::optional<float> floatValue;
  };
  struct Sample {
    std::uint32_t emptyStateInfos = 0;
    std::vector<LayerSample> layers;          // one per synchronized layer
    std::vector<ParameterSample> parameters;  // one per synchronized parameter
    void Clear() {
      emptyStateInfos = 0;
      layers.clear();
      parameters.clear();
    }
  };
  // The animator now (authority side).
  void TakeSample(Sample& sample) const;
  // Writes / reads one sample; `keyframe` picks the keyframe's widths. Reading fails the
  // reader on a value no honest sender writes.
  void WriteSample(engine::NetworkWriter& writer, const Sample& sample, bool keyframe) const;
  void ReadSample(engine::NetworkReader& reader, Sample& sample, bool keyframe) const;
  // The received values into the infos; sets syncInitialized and waitForSync.
  void ApplySample(const Sample& sample);
  int EmptyStateLayerCount() const;

  static void DeclareFields(engine::Fields<AnimatorSynchronizationBase>& f);

 protected:
  AnimatorSynchronizationBase() = default;
  void Awake() override;
  void Update() override;

  engine::Ref<KeyframeSynchronizationHandler> synchronizationHandler_;

 private:
  IAnimatorDescription* Description() const;
  // Whether layer `info` rests in its empty state now.
  bool RestsInEmptyState(const AnimatorLayerInfo& info) const;
  mutable std::shared_ptr<IAnimatorDescription> description_;
  engine::Animator* describedAnimator_ = nullptr;
};

class AnimatorSynchronization final : public AnimatorSynchronizationBase, public ISynchronization {
  KORVANE_DECLARE_TYPE(AnimatorSynchronization, AnimatorSynchronizationBase, "AnimatorSynchronization")

 public:
  float GetSyncInterval() const override;
  void Serialization(engine::NetworkWriter& writer) override;
  void Deserialization(engine::NetworkReader& reader) override;
  void ClearReader(engine::NetworkReader& reader) override;

 protected:
  void Awake() override;

 private:
  engine::Ref<SynchronizationBinder> synchronizationBinder_;
  Sample scratch_;
};

class KeyframeAnimatorSynchronization final : public AnimatorSynchronizationBase, public IKeyframeSynchronization {
  KORVANE_DECLARE_TYPE(KeyframeAnimatorSynchronization, AnimatorSynchronizationBase, "KeyframeAnimatorSynchronization")

 public:
  class AnimatorSynchronizationKeyframe final : public Keyframe {
   public:
    KeyframeAnimatorSynchronization* animatorSynchronization = nullptr;
    Sample sample;
    void OnRelease() override {
      animatorSynchronization = nullptr;
      sample.Clear();
      Keyframe::OnRelease();
    }
    void Serialize(engine::NetworkWriter& writer) override;
    void Deserialize(engine::NetworkReader& reader) override;
  };

  std::uint64_t currentLocalKeyframeID = 0;

  float GetSyncInterval() const override;
  Keyframe* CreateEmptyKeyframe() override;
  void PopulateSyncKeyframe(Keyframe* keyframe) override;
  void ApplyKeyframePlayback(Keyframe* keyframe, Keyframe* nextKeyframe, float playbackTime, float deltaTime) override;
  void CorrectKeyframe(Keyframe*, Keyframe*, float) override {}
  void OnPreCorrectKeyframe() override {}
  void OnPostCorrectKeyframe() override {}
};

}  // namespace QeSynchronization

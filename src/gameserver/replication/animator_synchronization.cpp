/*
 * Copies an animator's chosen layers and parameters from the side with authority to the others.
 * TakeSample reads the animator into a Sample, WriteSample and ReadSample carry it over the wire,
 * ApplySample stores it in the layer and parameter infos, and UpdateAnimator later plays those
 * infos into the receiving animator. The four sample methods walk layerInfos and parameterInfos in
 * the same order with the same skips, so a change to one walk must be made in all of them. The
 * binder and keyframe classes at the end differ in wire widths, in where their send interval comes
 * from and in when a sample is applied.
 */
#include "gameserver/replication/animator_synchronization.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/anim/string_hash.h"
#include "engine/core/time.h"
#include "engine/math/mathf.h"
#include "engine/net/network_identity.h"
#include "foundation/object_pool.h"
#include "gameserver/replication/keyframe_synchronization_handler.h"
#include "gameserver/replication/synchronization_binder.h"

namespace QeSynchronization {

using engine::AnimatorControllerParameterType;
using engine::Half;

namespace {

engine::WorldLocal<AnimatorDescriptions> descriptions;

// These limits are the widths of the wire fields that hold the empty-state bits, a byte and a
// 32-bit integer, so neither can grow without changing its field.
constexpr int kRecordEmptyStateBits = 8;
constexpr int kKeyframeEmptyStateBits = 32;
// Stands for the time of a layer resting in its empty state, for which none is sent. Adding a
// start offset to it leaves it unchanged.
constexpr float kNoTime = -std::numeric_limits<float>::infinity();

int EmptyStateBitLimit(bool keyframe) { return keyframe ? kKeyframeEmptyStateBits : kRecordEmptyStateBits; }

}  // namespace

AnimatorDescriptions& AnimatorDescriptions::Current() { return descriptions.Get(); }

// The hash is taken from the member and not from the parameter, which has been moved from by then.
// This relies on _fullPath being declared before _fullPathHash, because members are initialized in
// declaration order.
SyncedAnimatorState::SyncedAnimatorState(std::string fullPath)
    : _fullPath(std::move(fullPath)), _fullPathHash(engine::StringHash(_fullPath)) {}

// Hashes the paths on the first call and again when their number differs from the number of cached
// hashes; other calls only search the cache. The cache is mutable so that this const lookup can
// fill it.
bool SyncedAnimatorStates::Contains(std::int32_t fullPathHash) const {
  if (!hashed_ || hashes_.size() != fullPaths.size()) {
    hashes_.clear();
    for (const auto& path : fullPaths) hashes_.push_back(engine::StringHash(path));
    hashed_ = true;
  }
  return std::find(hashes_.begin(), hashes_.end(), fullPathHash) != hashes_.end();
}

// Covers the configuration only; the received state, time and weight are run-time values and are
// left out.
void AnimatorLayerInfo::DeclareFields(engine::Fields<AnimatorLayerInfo>& f) {
  using T = AnimatorLayerInfo;
  f.Field("layer", &T::layer)
      .Field("layerIndex", &T::layerIndex)
      .Field("syncedLayerIndex", &T::syncedLayerIndex)
      .Field("synchronize", &T::synchronize)
      .Field("maxTimeMargin", &T::maxTimeMargin)
      .Field("dontInteruptTransition", &T::dontInteruptTransition)
      .Field("synchronizeWeight", &T::synchronizeWeight)
      .Field("weightSynchronizationSpeed", &T::weightSynchronizationSpeed)
      .Field("useEmptyState", &T::useEmptyState)
      .Field("emptyState", &T::emptyState)
      .Field("useHalfPrecisionForNormalizedTime", &T::useHalfPrecisionForNormalizedTime);
}

// The animator is addressed by parameterHash alone and nothing here derives it from the name, so
// the two have to be configured to match. The received values are left out.
void AnimatorParameterInfo::DeclareFields(engine::Fields<AnimatorParameterInfo>& f) {
  using T = AnimatorParameterInfo;
  f.Field("parameter", &T::parameter)
      .Field("parameterHash", &T::parameterHash)
      .Field("synchronize", &T::synchronize)
      .Field("type", &T::type)
      .Field("dampTime", &T::dampTime)
      .Field("useHalfPrecision", &T::useHalfPrecision);
}

void AnimatorSynchronizationBase::DeclareFields(engine::Fields<AnimatorSynchronizationBase>& f) {
  using T = AnimatorSynchronizationBase;
  f.Field("animator", &T::animator)
      .Field("updateAnimatorManually", &T::updateAnimatorManually)
      .Field("parameterInfos", &T::parameterInfos)
      .Field("layerInfos", &T::layerInfos)
      .Field("statesIgnoringMaxTimeMarginCorrection", &T::statesIgnoringMaxTimeMarginCorrection);
}

// ---- base

void AnimatorSynchronizationBase::Awake() {
  // Both flags start false, so UpdateAnimator leaves the animator alone until ApplySample has
  // stored a first sample.
  syncInitialized = false;
  waitForSync = false;
  synchronizationHandler_ = engine::Ref<KeyframeSynchronizationHandler>(GetComponent<KeyframeSynchronizationHandler>());
  // The default delegates look the animator up when they are called, so a later change of the
  // animator field takes effect. Awake overwrites both delegates, so custom ones have to be
  // assigned after it.
  playAnimationMethod = [this](std::int32_t hash, int layer, float normalizedTime) {
    if (engine::Animator* a = animator.Get()) a->Play(hash, layer, normalizedTime);
  };
  // The delegate takes the start time before the duration, while CrossFade takes the duration
  // right after the hash, hence the changed argument order.
  crossFadeAnimationMethod = [this](std::int32_t hash, int layer, float normalizedTime, float duration) {
    if (engine::Animator* a = animator.Get()) a->CrossFade(hash, duration, layer, normalizedTime);
  };
}

void AnimatorSynchronizationBase::Update() {
  if (!updateAnimatorManually) UpdateAnimator(engine::Time::deltaTime());
}

// The keyframe handler decides when there is one, then the network identity. An object with
// neither counts as having authority, so nothing is played back on it.
bool AnimatorSynchronizationBase::HasAuthority() const {
  if (auto* handler = synchronizationHandler_.Get()) return handler->hasAuthority();
  auto* identity = GetComponent<engine::NetworkIdentity>();
  return !identity || identity->hasAuthority();
}

std::shared_ptr<const engine::AnimatorController> AnimatorSynchronizationBase::GetAnimatorController() const {
  engine::Animator* a = animator.Get();
  return a ? a->runtimeAnimatorController() : nullptr;
}

// The raw pointer is kept alive by description_, which the next call replaces, so use it at once
// and do not hold it across another call, including one made through GetTransitionInfo. Returns
// null without an animator or a find function.
IAnimatorDescription* AnimatorSynchronizationBase::Description() const {
  engine::Animator* a = animator.Get();
  if (!a) return nullptr;
  // Asked each time: the animation code hands out a fresh description when its cache was
  // replaced (a scene unload, a new controller).
  const auto& find = AnimatorDescriptions::Current().find;
  description_ = find ? find(a) : nullptr;
  return description_.get();
}

// Looks only at transitions leaving the current state. A transition straight to the target wins
// wherever it stands in the list, because the first loop finishes before the second looks for one
// that leads into the state machine containing the target. On failure transitionInfo is left at
// its defaults.
bool AnimatorSynchronizationBase::GetTransitionInfo(int layerIndex, std::int32_t currentFullPathHash,
                                                    std::int32_t targetFullPathHash,
                                                    AnimatorTransitionDescription& transitionInfo) {
  transitionInfo = {};
  IAnimatorDescription* description = Description();
  AnimatorStateDescription current;
  if (!description || !description->GetState(layerIndex, currentFullPathHash, current)) return false;
  for (const auto& t : current.transitions)
    if (t.destinationStateFullPathHash == targetFullPathHash) {
      transitionInfo = t;
      return true;
    }
  AnimatorStateDescription target;
  if (!description->GetState(layerIndex, targetFullPathHash, target)) return false;
  for (const auto& t : current.transitions)
    if (t.destinationStateMachineFullPathHash == target.parentStateMachineFullPathHash) {
      transitionInfo = t;
      return true;
    }
  return false;
}

int AnimatorSynchronizationBase::EmptyStateLayerCount() const {
  int count = 0;
  for (const auto& info : layerInfos)
    if (info.IsEmptyStateLayer()) ++count;
  return count;
}

// A layer blending out of its empty state does not count as resting, since its next state must
// then be sent.
bool AnimatorSynchronizationBase::RestsInEmptyState(const AnimatorLayerInfo& info) const {
  const engine::Animator* a = animator.Get();
  return a && !a->IsInTransition(info.layerIndex) &&
         a->GetCurrentStateSnapshot(info.layerIndex).fullPathHash == info.emptyState._fullPathHash;
}

void AnimatorSynchronizationBase::TakeSample(Sample& sample) const {
  // Sampled for the wider form; the record drops the bits past its byte and sends those
  // layers' states instead (see WriteSample).
  sample.Clear();
  const engine::Animator* a = animator.Get();
  int k = 0;
  // Bits are numbered over the empty-state layers whether or not they are synchronized.
  // ReadSample, WriteSample and ApplySample count the same way, so skipping unsynchronized layers
  // here would shift the later bits.
  for (const auto& info : layerInfos) {
    if (!info.IsEmptyStateLayer()) continue;
    if (k < kKeyframeEmptyStateBits && RestsInEmptyState(info)) sample.emptyStateInfos |= 1u << k;
    ++k;
  }
  for (const auto& info : layerInfos) {
    if (!info.synchronize) continue;
    LayerSample layer;
    if (info.CarriesState() && a) {
      // During a transition the target state is sampled, not the one being left, so the receiver
      // heads for the same state.
      const bool inTransition = a->IsInTransition(info.layerIndex);
      const engine::StateSnapshot state =
          inTransition ? a->GetNextStateSnapshot(info.layerIndex) : a->GetCurrentStateSnapshot(info.layerIndex);
      layer.fullPathHash = state.fullPathHash;
      layer.normalizedTime = state.normalizedTime;
    }
    if (info.CarriesWeight() && a) layer.weight = a->GetLayerWeight(info.layerIndex);
    // An entry is added even when the layer carries neither state nor weight, because the other
    // methods match entries to layers by position.
    sample.layers.push_back(layer);
  }
  for (const auto& info : parameterInfos) {
    if (!info.synchronize) continue;
    ParameterSample parameter;
    switch (info.type) {
      case AnimatorControllerParameterType::Float:
        parameter.floatValue = a ? a->GetFloat(info.parameterHash) : 0.0f;
        break;
      case AnimatorControllerParameterType::Int:
        parameter.intValue = a ? a->GetInteger(info.parameterHash) : 0;
        break;
      // Triggers share this branch with bools: both are read with GetBool and travel as one
      // boolean.
      default:
        parameter.boolValue = a && a->GetBool(info.parameterHash);
        break;
    }
    sample.parameters.push_back(parameter);
  }
}

void AnimatorSynchronizationBase::WriteSample(engine::NetworkWriter& writer, const Sample& sample,
                                              bool keyframe) const {
  const int limit = EmptyStateBitLimit(keyframe);
  // The record keeps only the low eight bits. With bits 2 and 8 set (0x104) it writes 0x04: layer
  // 2 sends no state, while layer 8 is past the limit and sends its hash and time in full.
  const std::uint32_t bits = keyframe ? sample.emptyStateInfos : (sample.emptyStateInfos & 0xFFu);
  if (keyframe) writer.WritePackedUInt32(bits);
  else if (EmptyStateLayerCount() > 0) writer.Write(static_cast<std::uint8_t>(bits));

  std::size_t layerPos = 0;
  int k = 0;
  for (const auto& info : layerInfos) {
    const int bit = info.IsEmptyStateLayer() ? k++ : -1;
    if (!info.synchronize) continue;
    // A missing entry is written as zeros instead of being skipped. The reader expects fields by
    // configuration alone, so leaving one out would misalign what follows.
    const LayerSample& layer = layerPos < sample.layers.size() ? sample.layers[layerPos] : LayerSample{};
    ++layerPos;
    if (info.CarriesState()) {
      const bool resting = bit >= 0 && bit < limit && (bits >> bit & 1u);
      if (!resting) {
        const std::int32_t hash = layer.fullPathHash.value_or(0);
        const float time = layer.normalizedTime.value_or(0);
        // The cast keeps the bit pattern, so a negative hash survives packing and ReadSample's
        // cast back restores it.
        if (keyframe) writer.WritePackedUInt32(static_cast<std::uint32_t>(hash));
        else writer.Write(hash);
        if (info.useHalfPrecisionForNormalizedTime) writer.Write(Half::FromSingle(time));
        else writer.Write(time);
      }
    }
    if (info.CarriesWeight()) {
      const float weight = layer.weight.value_or(0);
      if (keyframe) writer.Write(Half::FromSingle(weight));
      else writer.Write(weight);
    }
  }
  std::size_t parameterPos = 0;
  for (const auto& info : parameterInfos) {
    if (!info.synchronize) continue;
    const ParameterSample& parameter =
        parameterPos < sample.parameters.size() ? sample.parameters[parameterPos] : ParameterSample{};
    ++parameterPos;
    switch (info.type) {
      case AnimatorControllerParameterType::Float: {
        const float value = parameter.floatValue.value_or(0);
        if (info.useHalfPrecision) writer.Write(Half::FromSingle(value));
        else writer.Write(value);
        break;
      }
      case AnimatorControllerParameterType::Int: {
        const std::int32_t value = parameter.intValue.value_or(0);
        if (keyframe) writer.WritePackedUInt32(static_cast<std::uint32_t>(value));
        else writer.Write(value);
        break;
      }
      default:
        writer.Write(parameter.boolValue.value_or(false));
        break;
    }
  }
}

// Mirrors WriteSample field by field. A failure can leave the sample partly filled, so callers
// must check reader.Failed() before applying it.
void AnimatorSynchronizationBase::ReadSample(engine::NetworkReader& reader, Sample& sample, bool keyframe) const {
  sample.Clear();
  const int limit = EmptyStateBitLimit(keyframe);
  const int emptyLayers = EmptyStateLayerCount();
  std::uint32_t bits = 0;
  if (keyframe) bits = reader.ReadPackedUInt32();
  else if (emptyLayers > 0) bits = reader.ReadByte();
  // With three empty-state layers, carried is 3: bits 101 shift down to 0 and pass, while 1000
  // shifts down to 1 and fails. At 32 the test is skipped, since all bits are then in use and
  // shifting a 32-bit value by 32 is undefined.
  const int carried = std::min(emptyLayers, limit);
  if (!reader.Failed() && carried < 32 && (bits >> carried) != 0) {
    reader.Fail("an animator sample names an empty-state layer that is not configured");
    return;
  }
  sample.emptyStateInfos = bits;

  auto readTime = [&](bool half) { return half ? reader.ReadHalf().ToSingle() : reader.ReadSingle(); };
  const IAnimatorDescription* description = nullptr;
  bool describedOnce = false;
  int k = 0;
  for (const auto& info : layerInfos) {
    const int bit = info.IsEmptyStateLayer() ? k++ : -1;
    if (!info.synchronize) continue;
    LayerSample layer;
    if (info.CarriesState()) {
      const bool resting = bit >= 0 && bit < limit && (bits >> bit & 1u);
      if (!resting) {
        layer.fullPathHash =
            keyframe ? static_cast<std::int32_t>(reader.ReadPackedUInt32()) : reader.ReadInt32();
        // A state the controller does not have is no honest sender's: the animator would
        // otherwise be asked to play (and remember) whatever a peer names.
        if (!reader.Failed() && *layer.fullPathHash != 0) {
          // Looked up at most once per sample, at the first hash that needs it. Without a
          // description the state check is skipped.
          if (!describedOnce) description = Description(), describedOnce = true;
          if (description && !description->MayHoldState(info.layerIndex, *layer.fullPathHash)) {
            reader.Fail("an animator sample names a state its controller does not have");
            return;
          }
        }
        layer.normalizedTime = readTime(info.useHalfPrecisionForNormalizedTime);
        if (!reader.Failed() && !std::isfinite(*layer.normalizedTime)) {
          reader.Fail("an animator sample's normalized time is not a number");
          return;
        }
      }
    }
    if (info.CarriesWeight()) {
      layer.weight = readTime(keyframe);
      if (!reader.Failed() && !std::isfinite(*layer.weight)) {
        reader.Fail("an animator sample's layer weight is not a number");
        return;
      }
    }
    sample.layers.push_back(layer);
  }
  for (const auto& info : parameterInfos) {
    if (!info.synchronize) continue;
    ParameterSample parameter;
    switch (info.type) {
      case AnimatorControllerParameterType::Float:
        parameter.floatValue = readTime(info.useHalfPrecision);
        if (!reader.Failed() && !std::isfinite(*parameter.floatValue)) {
          reader.Fail("an animator sample's parameter is not a number");
          return;
        }
        break;
      case AnimatorControllerParameterType::Int:
        parameter.intValue = keyframe ? static_cast<std::int32_t>(reader.ReadPackedUInt32()) : reader.ReadInt32();
        break;
      default:
        parameter.boolValue = reader.ReadBoolean();
        break;
    }
    sample.parameters.push_back(parameter);
  }
}

// Only stores values; the animator is not touched until UpdateAnimator runs. Fields absent from
// the sample keep what was received before, and a sample shorter than the configuration leaves the
// remaining infos as they were.
void AnimatorSynchronizationBase::ApplySample(const Sample& sample) {
  std::size_t layerPos = 0;
  int k = 0;
  for (auto& info : layerInfos) {
    const int bit = info.IsEmptyStateLayer() ? k++ : -1;
    if (!info.synchronize) continue;
    if (layerPos >= sample.layers.size()) break;
    const LayerSample& layer = sample.layers[layerPos++];
    if (info.CarriesState()) {
      if (bit >= 0 && bit < 32 && (sample.emptyStateInfos >> bit & 1u)) {
        info.currentStateFullPathHash = info.emptyState._fullPathHash;
        info.currentStateNormalizedTime = kNoTime;
      } else if (layer.fullPathHash) {
        info.currentStateFullPathHash = *layer.fullPathHash;
        info.currentStateNormalizedTime = layer.normalizedTime.value_or(0);
      }
    }
    if (info.CarriesWeight() && layer.weight) info.currentWeight = *layer.weight;
  }
  std::size_t parameterPos = 0;
  for (auto& info : parameterInfos) {
    if (!info.synchronize) continue;
    if (parameterPos >= sample.parameters.size()) break;
    const ParameterSample& parameter = sample.parameters[parameterPos++];
    if (parameter.floatValue) info.floatValue = *parameter.floatValue;
    if (parameter.intValue) info.intValue = *parameter.intValue;
    if (parameter.boolValue) info.boolValue = *parameter.boolValue;
  }
  syncInitialized = true;
  waitForSync = true;
}

void AnimatorSynchronizationBase::UpdateAnimator(const PlayAnimationDelegate& playAnimation,
                                                 const CrossFadeAnimationDelegate& crossfadeAnimation,
                                                 float deltaTime) {
  engine::Animator* a = animator.Get();
  // Playing back on the side with authority would overwrite the very animator that is being
  // sampled.
  if (!a || !syncInitialized || HasAuthority()) return;
  for (const auto& info : parameterInfos) {
    if (!info.synchronize) continue;
    switch (info.type) {
      case AnimatorControllerParameterType::Float:
        // The damping advances by deltaTime, so this has to run each frame and not only when a
        // sample arrives.
        a->SetFloat(info.parameterHash, info.floatValue, info.dampTime, deltaTime);
        break;
      case AnimatorControllerParameterType::Int:
        a->SetInteger(info.parameterHash, info.intValue);
        break;
      case AnimatorControllerParameterType::Bool:
        a->SetBool(info.parameterHash, info.boolValue);
        break;
      case AnimatorControllerParameterType::Trigger:
        if (info.boolValue) a->SetTrigger(info.parameterHash);
        break;
    }
  }
  const int layers = a->layerCount();
  for (const auto& info : layerInfos) {
    if (!info.synchronize || !info.CarriesWeight() || info.layerIndex >= layers) continue;
    // The speed is weight per second: at 5 with a frame of 0.02 seconds, the weight moves by at
    // most 0.1, so going from 0 to 1 takes ten such frames.
    a->SetLayerWeight(info.layerIndex, engine::Mathf::MoveTowards(a->GetLayerWeight(info.layerIndex),
                                                                   info.currentWeight,
                                                                   info.weightSynchronizationSpeed * deltaTime));
  }
  // Parameters and weights above follow the last sample each frame; the states below are compared
  // once per sample.
  if (!waitForSync) return;
  for (const auto& info : layerInfos) {
    if (!info.synchronize || !info.CarriesState() || info.layerIndex < 0 || info.layerIndex >= layers) continue;
    const int layer = info.layerIndex;
    const bool inTransition = a->IsInTransition(layer);
    // The layer is not revisited on the next frame, because waitForSync is cleared after this
    // pass; it waits for the next sample.
    if (inTransition && info.dontInteruptTransition) continue;
    const engine::StateSnapshot cur = a->GetCurrentStateSnapshot(layer);
    const std::int32_t received = info.currentStateFullPathHash;
    // The difference in normalized time is multiplied by the state's length to get seconds. With a
    // length of 2 and a margin of 0.1, received 1.30 against local 1.20 is 0.2 seconds off and
    // restarts, while 1.26 is 0.12 off and 1.24 only 0.08, which is left alone. States on the
    // ignore list skip the drift test but still restart when the received state is a different
    // one.
    const bool restart =
        cur.fullPathHash != received ||
        (!statesIgnoringMaxTimeMarginCorrection.Contains(cur.fullPathHash) &&
         std::abs(info.currentStateNormalizedTime - cur.normalizedTime) * cur.length > info.maxTimeMargin);
    if (!restart) continue;

    float offset = 0;
    AnimatorStateDescription target;
    if (IAnimatorDescription* description = Description();
        description && description->GetState(layer, received, target) && target.averageDuration > 0) {
      // The interval becomes a fraction of the state: 0.1 seconds over an average duration of 0.5
      // gives -0.2, so a received time of 0.7 starts at 0.5. Over a duration of 0.1 it would be
      // -1, which is held at -0.5.
      offset = std::max(-GetSyncInterval() / target.averageDuration, -0.5f);
    }
    const float startTime = offset + info.currentStateNormalizedTime;

    AnimatorTransitionDescription transition;
    const engine::StateSnapshot next = inTransition ? a->GetNextStateSnapshot(layer) : engine::StateSnapshot{};
    // In mid-transition the controller may have no transition from the state being left, so one
    // from the state being entered is tried as well.
    const bool found = GetTransitionInfo(layer, cur.fullPathHash, received, transition) ||
                       (inTransition && GetTransitionInfo(layer, next.fullPathHash, received, transition));
    if (found && transition.duration > 0) {
      // The animator is already on its way to the received state, and a new cross-fade would start
      // that blend over.
      if (inTransition && next.fullPathHash == received) continue;
      // A fixed duration is divided by the current state's length to give a fraction of that
      // state: 0.25 over a length of 2 becomes 0.125. Other durations, and states of zero length,
      // are divided by 1.
      const float d = transition.hasFixedDuration && cur.length > 0 ? cur.length : 1.0f;
      if (crossfadeAnimation) crossfadeAnimation(received, layer, startTime, transition.duration / d);
    } else if (playAnimation) {
      playAnimation(received, layer, startTime);
    }
  }
  // Cleared even if some layers were skipped, so a sample gets one pass and cannot restart states
  // again on later frames.
  waitForSync = false;
}

// ---- binder part

void AnimatorSynchronization::Awake() {
  AnimatorSynchronizationBase::Awake();
  synchronizationBinder_ = engine::Ref<SynchronizationBinder>(GetComponent<SynchronizationBinder>());
}

// The interval sets how far back UpdateAnimator starts a restarted state; 0.1 seconds stands in
// when there is no binder.
float AnimatorSynchronization::GetSyncInterval() const {
  auto* binder = synchronizationBinder_.Get();
  return binder ? binder->GetSyncInterval() : 0.1f;
}

void AnimatorSynchronization::Serialization(engine::NetworkWriter& writer) {
  // Sending and receiving share scratch_, which TakeSample and ReadSample both clear first; its
  // vectors keep their capacity between samples.
  TakeSample(scratch_);
  WriteSample(writer, scratch_, false);
}

void AnimatorSynchronization::Deserialization(engine::NetworkReader& reader) {
  ReadSample(reader, scratch_, false);
  // ReadSample may stop halfway, and applying such a sample would mix new values with old ones.
  if (!reader.Failed()) ApplySample(scratch_);
}

// Parses the record in full to move the reader past it, because its length depends on the
// configuration and the bits. The result is not applied, though bad data still fails the reader.
void AnimatorSynchronization::ClearReader(engine::NetworkReader& reader) { ReadSample(reader, scratch_, false); }

// ---- keyframe part

void KeyframeAnimatorSynchronization::AnimatorSynchronizationKeyframe::Serialize(engine::NetworkWriter& writer) {
  // The keyframe cannot tell its own layout and needs its owner's layer and parameter lists;
  // without an owner nothing is written.
  if (animatorSynchronization) animatorSynchronization->WriteSample(writer, sample, true);
}

void KeyframeAnimatorSynchronization::AnimatorSynchronizationKeyframe::Deserialize(engine::NetworkReader& reader) {
  if (animatorSynchronization) animatorSynchronization->ReadSample(reader, sample, true);
}

float KeyframeAnimatorSynchronization::GetSyncInterval() const {
  auto* handler = synchronizationHandler_.Get();
  return handler ? handler->GetNetworkSendInterval() : 0.1f;
}

Keyframe* KeyframeAnimatorSynchronization::CreateEmptyKeyframe() {
  // release() gives up the pooled pointer's ownership, so the caller has to see to the keyframe's
  // return. The owner is set each time because OnRelease clears it.
  auto* keyframe = QeUtility::AutoObjectPool::Obtain<AnimatorSynchronizationKeyframe>().release();
  keyframe->animatorSynchronization = this;
  return keyframe;
}

void KeyframeAnimatorSynchronization::PopulateSyncKeyframe(Keyframe* keyframe) {
  // The cast is unchecked: the keyframe must be one that CreateEmptyKeyframe made.
  TakeSample(static_cast<AnimatorSynchronizationKeyframe*>(keyframe)->sample);
}

void KeyframeAnimatorSynchronization::ApplyKeyframePlayback(Keyframe* keyframe, Keyframe* nextKeyframe, float, float) {
  // Takes the later end of the playback window, or the earlier one when no next keyframe exists.
  // With keyframes 4 and 5, 5 is applied; further frames in that window stop at the id test, and 6
  // is applied once it becomes the next one. The stored id starts at 0, so a keyframe with id 0 is
  // not applied.
  auto* newest = static_cast<AnimatorSynchronizationKeyframe*>(nextKeyframe ? nextKeyframe : keyframe);
  if (!newest || newest->localKeyframeID <= currentLocalKeyframeID) return;
  currentLocalKeyframeID = newest->localKeyframeID;
  ApplySample(newest->sample);
}

}  // namespace QeSynchronization

KORVANE_DEFINE_TYPE(QeSynchronization::AnimatorSynchronizationBase)
KORVANE_DEFINE_TYPE(QeSynchronization::AnimatorSynchronization)
KORVANE_DEFINE_TYPE(QeSynchronization::KeyframeAnimatorSynchronization)

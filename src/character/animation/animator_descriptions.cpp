/*
 * Bridges the animator info cache to replication: the installed finder wraps an animator's cache
 * in a description, which looks states up there and converts them on request. Each description
 * shares ownership of its cache, so the records outlive the lookup.
 */
#include "character/animation/animator_descriptions.h"

namespace Korvane {

QeSynchronization::AnimatorStateDescription DescribeState(const DetailedAnimatorStateInfo& state) {
  QeSynchronization::AnimatorStateDescription out;
  out.fullPathHash = state.fullPathHash;
  out.parentStateMachineFullPathHash = state.parentStateMachineFullPathHash;
  out.averageDuration = state.averageDuration;
  out.transitions.reserve(state.animatorStateTransitionInfos.size());
  for (const DetailedAnimatorStateTransitionInfo& t : state.animatorStateTransitionInfos)
    out.transitions.push_back(
        {t.destinationStateFullPathHash, t.destinationStateMachineFullPathHash, t.duration, t.hasFixedDuration});
  return out;
}

// On a missing cache or unknown state it returns false and leaves out untouched, since the
// conversion runs only after a successful lookup.
bool AnimatorInfoDescription::GetState(int layer, std::int32_t fullPathHash,
                                       QeSynchronization::AnimatorStateDescription& out) const {
  DetailedAnimatorStateInfo state;
  if (!cache_ || !cache_->GetAnimatorStateInfo(layer, fullPathHash, state)) return false;
  out = DescribeState(state);
  return true;
}

// Without a cache the answer is true, although GetState then fails: true here does not promise a
// description.
bool AnimatorInfoDescription::MayHoldState(int layer, std::int32_t fullPathHash) const {
  return !cache_ || cache_->MayHoldState(layer, fullPathHash);
}

void InstallAnimatorDescriptions() {
  QeSynchronization::AnimatorDescriptions::Current().find =
      [](engine::Animator* animator) -> std::shared_ptr<QeSynchronization::IAnimatorDescription> {
    auto cache = AnimatorExtensionForAnimatorInfoManager::GetAnimatorInfoManager(animator);
    return cache ? std::make_shared<AnimatorInfoDescription>(std::move(cache)) : nullptr;
  };
}

}  // namespace Korvane

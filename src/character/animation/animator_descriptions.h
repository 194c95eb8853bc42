#pragma once
// The animator synchronization learns an animator's states (average durations, transitions)
// from the animator's info cache. Each world that runs the game's network manager installs it.

#include <memory>

#include "character/animation/animator_info_manager.h"
#include "gameserver/replication/animator_synchronization.h"

namespace Korvane {

// The description of one animator, read from its cache's baked records.
class AnimatorInfoDescription final : public QeSynchronization::IAnimatorDescription {
 public:
  explicit AnimatorInfoDescription(std::shared_ptr<AnimatorInfoManager> cache) : cache_(std::move(cache)) {}
  bool GetState(int layer, std::int32_t fullPathHash, QeSynchronization::AnimatorStateDescription& out) const override;
  // A layer without baked records holds whatever is asked.
  bool MayHoldState(int layer, std::int32_t fullPathHash) const override;

 private:
  std::shared_ptr<AnimatorInfoManager> cache_;
};

// The state as replication needs it.
QeSynchronization::AnimatorStateDescription DescribeState(const DetailedAnimatorStateInfo& state);

// Fills the current world's slot: an animator's description comes from its info cache, none
// for an animator without one.
void InstallAnimatorDescriptions();

}  // namespace Korvane

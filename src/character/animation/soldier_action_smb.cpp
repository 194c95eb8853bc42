/*
 * Calls the bound soldier once when the playing state's time crosses triggerTime: entering the
 * state rearms the trigger, and each update compares the previous and the current time with the
 * threshold.
 */
#include "character/animation/soldier_action_smb.h"

#include <limits>

namespace Korvane {

void SoldierActionSMB::OnStateEnter(engine::Animator&, const engine::StateSnapshot&, int) {
  // Minus infinity lies below any finite triggerTime, so a trigger at 0 fires too.
  lastNormalizedTime_ = -std::numeric_limits<float>::infinity();
}

void SoldierActionSMB::OnStateUpdate(engine::Animator&, const engine::StateSnapshot& state, int) {
  Fire(state.normalizedTime);
}

void SoldierActionSMB::Fire(float t) {
  ISoldierAction* receiver = soldierAction_;
  // Leaves the last time unrecorded.
  if (!receiver) return;
  // Normalized time keeps growing through the loops, so the action fires once per entry.
  if (t >= triggerTime && triggerTime > lastNormalizedTime_) {
    lastNormalizedTime_ = t;
    switch (action) {
      case SoldierAction::Reload: receiver->Reload(); break;
      case SoldierAction::ThrowGrenade: receiver->ThrowGrenade(throwGrenadeOriginOffset); break;
      case SoldierAction::BoltAction: receiver->BoltAction(); break;
    }
    return;
  }
  lastNormalizedTime_ = t;
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::SoldierActionSMB)

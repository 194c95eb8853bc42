/*
 * Forwards ragdoll requests to a RagdollHandler, looked up in Awake when none was assigned, and
 * keeps a flag of its own beside it.
 */
#include "combat/soldier_ragdoll.h"

namespace Korvane {

void SoldierRagdoll::Awake() {
  if (!ragdollHandler.Get()) ragdollHandler = engine::Ref<RagdollHandler>(GetComponentInChildren<RagdollHandler>(true));
}

bool SoldierRagdoll::IsRagdolled() const {
  // The handler's own state wins; the flag answers just when there is no handler.
  const RagdollHandler* handler = ragdollHandler.Get();
  return handler ? handler->ragdolled() : ragdolled_;
}

void SoldierRagdoll::SwitchToRagdolledState() {
  // Set whether or not a handler exists, so IsRagdolled turns true on a soldier without one.
  ragdolled_ = true;
  if (RagdollHandler* handler = ragdollHandler.Get()) handler->SwitchToRagdolledState();
}

void SoldierRagdoll::SwitchToRagdolledState(engine::Vector3 impulse) {
  ragdolled_ = true;
  if (RagdollHandler* handler = ragdollHandler.Get()) handler->SwitchToRagdolledState(impulse);
}

void SoldierRagdoll::SwitchToAnimatedState() {
  ragdolled_ = false;
  if (RagdollHandler* handler = ragdollHandler.Get()) handler->SwitchToAnimatedState();
}

void SoldierRagdoll::UpdateRagdoll() {
  if (RagdollHandler* handler = ragdollHandler.Get()) handler->UpdateRagdoll();
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::SoldierRagdoll)

/*
 * Refuses pushes while the soldier's animator is in a traversal or cover state, read from the
 * controller that Awake looks up.
 */
#include "ai/soldiers/soldier_actor_pusher.h"

#include "ai/soldiers/soldier_controller.h"

namespace Korvane {

void AISoldierActorPusher::Awake() {
  TeamUnitActorPusher::Awake();
  aiSoldierController_ = engine::Ref<AISoldierController>(GetComponent<AISoldierController>());
}

bool AISoldierActorPusher::CanBePushed() {
  if (!TeamUnitActorPusher::CanBePushed()) return false;
  AISoldierController* soldier = aiSoldierController_.Get();
  // Without a controller on the object there is no state to consult, so the base class's consent
  // stands.
  if (!soldier) return true;
  CharacterAnimatorStateCheck& check = soldier->animator.animatorStateCheck;
  return !(check.Vaulting() || check.Climbing() || check.LongVaulting() || check.GoingToCover() || check.Covering() ||
           check.CoverEdgeAiming() || check.CrouchCoverAimingUp());
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::AISoldierActorPusher)

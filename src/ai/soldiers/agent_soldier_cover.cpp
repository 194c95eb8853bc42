// The computer-driven soldier in cover: when it raises its aim over the cover, leans out at
// an edge or rises from a crouching cover, when it turns its back the other way, which throw
// it takes from cover, and whether it may shoot or leave the cover now.

#include "ai/soldiers/agent_soldier_animator.h"

namespace Korvane {

bool AgentSoldierAnimator::HandleCoverAiming(float, bool) { return false; }
void AgentSoldierAnimator::UpdateCoverAimingState() {}
void AgentSoldierAnimator::HandleCoverEdgeAiming(bool) {}
bool AgentSoldierAnimator::HandleCoverEdgeAiming(bool, bool) { return false; }
bool AgentSoldierAnimator::HandleCrouchCoverAimingUp(bool) { return false; }
void AgentSoldierAnimator::HandleCoverFaceDirection() {}
bool AgentSoldierAnimator::HandleThrowingGrenadeWhenCovering(bool) { return false; }
bool AgentSoldierAnimator::CanCoverAim() { return false; }
bool AgentSoldierAnimator::CanCoverEdgeAiming() { return false; }
bool AgentSoldierAnimator::CanCrouchCoverAimingUp() { return false; }
bool AgentSoldierAnimator::CoverAiming() const { return false; }
bool AgentSoldierAnimator::ShouldForceChangingFaceDirection(float, float, bool&) const { return false; }
bool AgentSoldierAnimator::CanShoot(bool, bool) { return false; }
bool AgentSoldierAnimator::CanExitCover() { return false; }
float AgentSoldierAnimator::FaceAngle() const { return 0; }
float AgentSoldierAnimator::SideAngle() { return 0; }
float AgentSoldierAnimator::FullCircleAngle() { return 0; }
bool AgentSoldierAnimator::CoverAimLayerAbove(float) const { return false; }

}  // namespace Korvane

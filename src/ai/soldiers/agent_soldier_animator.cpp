#include "ai/soldiers/agent_soldier_animator.h"

#include "ai/soldiers/soldier_motor.h"

namespace Korvane {

AgentSoldierAnimator::AgentSoldierAnimator() : sprintCooldownTimer_(sprintCooldown) {}

void AgentSoldierAnimator::DeclareFields(engine::Fields<AgentSoldierAnimator>&) {}
void AgentSoldierAnimator::OnAfterDeserialize() {}
std::string AgentSoldierAnimator::Check(const engine::AnimatorController&, std::string_view) const { return {}; }
void AgentSoldierAnimator::Initialize(AISoldierMotor& soldier, engine::Animator* animator) {
  motor_ = &soldier;
  cAnimator_ = engine::Ref<engine::Animator>(animator);
}
void AgentSoldierAnimator::SetupCoverAnimator(ISteadyCoveringInfo* coveringInfo, SoldierCoverPlacement a,
                                              SoldierCoverPlacement b, SoldierCoverPlacement c) {
  coveringInfo_ = coveringInfo;
  moveToCoverPosRot_ = std::move(a);
  moveToCoverEdgeAimingPosRot_ = std::move(b);
  moveToCrouchCoverAimingUpPosRot_ = std::move(c);
}
void AgentSoldierAnimator::HandleAgentSpeed(float) {}
void AgentSoldierAnimator::HandleLocomotion(float) {}
void AgentSoldierAnimator::SetLocomotionSpeed(float, float, float, float) {}
void AgentSoldierAnimator::HandleTurning(float, float) {}
void AgentSoldierAnimator::HandleRotation(const CharacterBasicControl&, float, bool, float&, float&) {}
bool AgentSoldierAnimator::HandleSprinting(bool) { return false; }
bool AgentSoldierAnimator::HandleEvading(bool, float) { return false; }
bool AgentSoldierAnimator::HandleThrowingGrenade(bool) { return false; }
bool AgentSoldierAnimator::HandleReloading(bool, CharacterWeapon*) { return false; }
bool AgentSoldierAnimator::HandleBoltAction(CharacterWeapon*) { return false; }
void AgentSoldierAnimator::HandleReloadingLayer() {}
void AgentSoldierAnimator::UpdateAimAngle(engine::Vector3) {}
void AgentSoldierAnimator::UpdateLeftHandedWeight() {}
void AgentSoldierAnimator::HandleSoundEffects() {}
void AgentSoldierAnimator::HandlePoseSmoothing() {}
bool AgentSoldierAnimator::ShouldStartSmoothing() { return false; }
void AgentSoldierAnimator::OnAnimatorMove(float, int, engine::Vector3, bool) {}
void AgentSoldierAnimator::OnAnimatorRotate(engine::Vector3) {}
bool AgentSoldierAnimator::OnAnimatorMatching(float) { return false; }
void AgentSoldierAnimator::OnSyncAnimatorMove(float) {}
void AgentSoldierAnimator::ApplyPositionSynchronization() {}
bool AgentSoldierAnimator::ApplyAnimatorSynchronization(float) { return false; }
void AgentSoldierAnimator::SyncPlayAnimation(std::int32_t, int, float) {}
void AgentSoldierAnimator::SyncCrossfadeAnimation(std::int32_t, int, float, float) {}
bool AgentSoldierAnimator::CanEvade() { return false; }
bool AgentSoldierAnimator::CanReload(CharacterWeapon*) { return false; }
bool AgentSoldierAnimator::CanBoltAction(CharacterWeapon*) { return false; }
bool AgentSoldierAnimator::CanThrowGrenade() { return false; }
bool AgentSoldierAnimator::CanEnterCover() { return false; }
bool AgentSoldierAnimator::AgentCanMove() { return false; }
engine::Vector3 AgentSoldierAnimator::GetShootOrigin() const { return {}; }
float AgentSoldierAnimator::GetReloadWithoutUpperBodyWeight() const { return 0; }
void AgentSoldierAnimator::ResetLayer(int, const AnimatorState&, float) {}
void AgentSoldierAnimator::OnDie(IDamageDealer*) {}
void AgentSoldierAnimator::OnRespawn() {}
void AgentSoldierAnimator::FadeOutSpeak(float) {}
void AgentSoldierAnimator::TriggerTakingDamageState() {}
bool AgentSoldierAnimator::hasAuthority() const { return false; }
bool AgentSoldierAnimator::TakeAction(int) { return false; }
bool AgentSoldierAnimator::ActionInProgress() { return false; }
float AgentSoldierAnimator::LayerWeight(int) const { return 0; }

}  // namespace Korvane

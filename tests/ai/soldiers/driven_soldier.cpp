/*
 * Binds a soldier motor to the world's shared animator controller and runs it on every peer.
 * Initialize has to find the animator first, because the action states and trigger callbacks are
 * wired through it. Each Update then takes one of two paths: with authority it works out speed,
 * facing and aim from the scripted values, otherwise it replays received state. Both paths hand
 * the resulting aimTarget to agentAnimator.
 */
#include "ai/soldiers/driven_soldier.h"

#include <string>

#include "character/animation/animator_info_manager.h"
#include "character/animation/soldier_action_smb.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/math/quaternion.h"

namespace soldier_test {

void DrivenSoldier::Initialize() {
  AISoldierMotor::Initialize();
  animator_ = gameObject()->GetComponentInChildren<engine::Animator>(true);
  const std::shared_ptr<const engine::AnimatorController>& shipped = controller.Get();
  if (animator_ && shipped) {
    // The controller goes in before the behaviour lookup, since state behaviours belong to the
    // controller. The cache then gets its layer data before it is initialized.
    animator_->SetController(shipped);
    animator_->cullingMode = engine::AnimatorCullingMode::AlwaysAnimate;
    if (auto cache = animator_->GetBehaviour<Korvane::AnimatorInfoManager>()) {
      cache->animatorLayerInfos = Korvane::AnimatorInfoManager::Bake(*shipped);
      cache->Initialize(*animator_);
    }
  }
  agentAnimator.OnAfterDeserialize();
  agentAnimator.Initialize(*this, animator_);
  agentAnimator.SetupCoverAnimator(this, {}, {}, {});
}

void DrivenSoldier::Setup() {
  AISoldierMotor::Setup();
  // The action states call this soldier, on every peer.
  if (animator_)
    for (const auto& smb : animator_->GetBehaviours<Korvane::SoldierActionSMB>()) smb->Setup(this);
}

void DrivenSoldier::SetupActionManager() {
  Korvane::ActionManager* registry = actionManager();
  if (!registry || !animator_) return;
  const std::pair<int, const char*> triggers[] = {{9, "Reload"}, {10, "BoltAction"}, {11, "ThrowGrenade"}};
  for (auto [id, trigger] : triggers) {
    // The callbacks run after this iteration has ended, so each one captures its own copy of the
    // name. Id 9, for example, sets and resets "Reload".
    const std::string name = trigger;
    registry->Register(
        id, [this, name] { animator_->SetTrigger(name); }, [this, name] { animator_->ResetTrigger(name); },
        [] { return false; });
  }
}

// Names AIUnitMotor directly, so an Update defined in AISoldierMotor would not run from here.
void DrivenSoldier::Update() {
  AIUnitMotor::Update();
  const float dt = engine::Time::deltaTime();
  if (hasAuthority()) {
    HandleRespawn();
    if (!isDead) {
      agentAnimator.HandleAgentSpeed(dt);
      agentAnimator.HandleLocomotion(dt);
      // Order matters: this sets the face and aimTarget that the rotation and the aim angle below
      // work from.
      UpdateFaceDirectionAndAimTarget(scriptedFace, scriptedAim, true, dt);
      UpdateRotation(GetAngleToForward(), rotateSpeed, 0, dt);
      agentAnimator.UpdateAimAngle(aimTarget);
    }
    UpdateAgentReachingDestination();
  } else {
    // Playback advances before anything is applied, and life is applied before isDead decides
    // whether the body still follows the received transform.
    if (auto* handler = synchronizationHandler()) handler->UpdatePlayback(dt, false);
    ApplyLifeSynchronization();
    agentAnimator.ApplyAnimatorSynchronization(dt);
    if (auto* t = transformSynchronization(); t && !isDead) {
      t->ApplyPositionSynchronization();
      t->ApplyRotationSynchronization();
    }
    SyncUpdateFaceDirectionAndAimTarget(dt, true);
    agentAnimator.HandleLocomotion(dt);
    agentAnimator.UpdateAimAngle(aimTarget);
  }
  UpdateVisibility();
}

// Runs on the physics step with its fixed delta and does not test authority, so each peer goes
// through it.
void DrivenSoldier::FixedUpdate() {
  FixedUpdateRagdoll();
  HandleAimingAndShooting(engine::Time::fixedDeltaTime());
  FinalizePhysicsUpdate();
}

}  // namespace soldier_test

KORVANE_DEFINE_TYPE(soldier_test::DrivenSoldier)

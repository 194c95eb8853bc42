/*
 * Splits a zombie's frame between Update, which picks a simulation level and passes it on through
 * Register, and LateUpdate, which finishes whatever update was handled. The two halves meet in
 * handledUpdate, updateDeltaTime and updateLod: LateUpdate runs PostUpdate only when the flag is
 * set, then clears it. In frames without an update it still moves the model by interpolation, as
 * long as the zombie lives. Facing is worked out in PostUpdate from the agent's path and the
 * target, and TryUsingSkill influences it by stopping that agent.
 */
#include "ai/monsters/zombie_controller.h"

#include <cmath>

#include "character/player/player_controller.h"
#include "engine/anim/string_hash.h"
#include "engine/core/game_object.h"
#include "engine/nav/nav_agent.h"
#include "engine/core/time.h"
#include "engine/math/mathf.h"
#include "foundation/math_utility.h"
#include "gameserver/replication/keyframe_synchronization_handler.h"

namespace Korvane {

using engine::Mathf;
using engine::Vector3;
using Utilities::MathUtility;

ZombieController::ZombieController() { lessSimulationRateTimeAfterDead = 2; }

void ZombieController::DeclareFields(engine::Fields<ZombieController>& f) {
  using S = ZombieController;
  f.Field("updateManagerIdentifier", &S::updateManagerIdentifier)
      .Field("renderers", &S::renderers)
      .Field("lookAtTargetDistance", &S::lookAtTargetDistance)
      .Field("switchingLookAtSpeed", &S::switchingLookAtSpeed)
      .Field("maxTimeCorrectionFactor", &S::maxTimeCorrectionFactor)
      .Field("updateTimeCorrectionSpeed", &S::updateTimeCorrectionSpeed);
  // The lod settings are declared by their shared base, with the document's name for the time
  // after death passed in.
  SoldierLodSettings::DeclareLodFields(f, "reduceSimulationRateTimeAfterDead");
}

UnitUpdateManager* ZombieController::updateManager() {
  // An empty reference is looked up again on the next call, so a manager that appears later is
  // still picked up.
  if (!updateManagerLooked_ || !updateManager_) {
    updateManager_ = engine::Ref<UnitUpdateManager>(UnitUpdateManager::GetManager(updateManagerIdentifier));
    updateManagerLooked_ = true;
  }
  return updateManager_.Get();
}

void ZombieController::Register(bool cancelExisting, int level) {
  // With no manager at all the zombie updates itself at once, at level 0 with the plain frame
  // time, and the requested level is ignored.
  if (UnitUpdateManager* m = updateManager()) m->RegisterUnitUpdate(this, cancelExisting, level);
  else HandleUpdate(engine::Time::deltaTime(), 0);
}

// ---- visibility

bool ZombieController::IsVisible() const {
  if (AnimationImportant()) return true;
  for (const auto& r : renderers)
    if (const engine::Renderer* renderer = r.Get(); renderer && renderer->isVisible()) return true;
  return false;
}

bool ZombieController::InSight() const {
  if (!IsVisible()) return false;
  if (AnimationImportant()) return true;
  if (const LineOfSightDetector* sight = lineOfSightDetector(); sight && sight->inSight()) return true;
  float w;
  // A spawning zombie counts as in sight even when the line of sight fails; the weight in w is
  // required by the call and not used.
  return animatorStateCheck.CheckTag(0, ZombieAnimatorStateCheck::spawningTag, w);
}

bool ZombieController::ShouldBeVisible() {
  if (hasAuthority()) return true;
  // A copy without authority stays hidden until its first PostUpdate has set updatedOnce, so it is
  // not shown before its facing and rotation have been worked out.
  return ZombieAnimator::ShouldBeVisible() && updatedOnce;
}

bool ZombieController::IsObserved() const { return ZombieAnimator::IsObserved() && !animatorStateCheck.ForceNotObserved(); }

bool ZombieController::IsKillerOfLocalPlayer() const {
  const PlayerController* local = PlayerController::mine();
  return local && local->killerUnit.Get() == static_cast<const Unit*>(this);
}

// ---- each frame

void ZombieController::Update() {
  ZombieAnimator::Update();
  const float frameTime = engine::Time::deltaTime();
  if (rigInterpolator)
    if (engine::Animator* a = cAnimator()) a->SetEnabled(false);
  const bool client = RunsClientRole();
  // Playback belongs to copies without authority and runs before the scheduling below, so an
  // update run in this frame works on the fresh keyframe state.
  if (auto* handler = synchronizationHandler(); handler && !hasAuthority()) handler->UpdatePlayback(frameTime, !client);
  if (!client) {
    const SoldierLodDecision d = SoldierLodRules::DecideOnServer(*this);
    Register(d.cancelExisting, d.level);
  } else {
    // Counts only while dead and falls back to zero on revival, so a later death starts its count
    // afresh.
    timeAfterDead = isDead ? timeAfterDead + frameTime : 0.0f;
    const bool visible = IsVisible();
    const bool inSight = InSight();
    ApplyClientLod(*this, visible, inSight);
  }
  if (hasAuthority()) UpdateAgentReachingDestination();
}

void ZombieController::HandleUpdate(float deltaTime, int lod) {
  deltaTime = HandleUnitUpdate(*this, deltaTime, lod);
  UpdateCharacterController();
  SyncRotation(deltaTime);
  if (RunsClientRole()) HandleSoundEffects();
}

void ZombieController::HandleInterpolation(float, float, float currentTime) { interpolationCurrentTime = currentTime; }

void ZombieController::LateUpdate() {
  const bool visible = IsVisible();
  const bool inSight = InSight();
  // Until a PostUpdate has run, the update is forced here instead of waiting for the scheduler's
  // turn.
  if (!updatedOnce) HandleUpdate(engine::Time::deltaTime(), -1);
  if (handledUpdate) {
    PostUpdate(updateDeltaTime, updateLod, isDead, visible, inSight);
    // PostUpdate has already turned the body, so interpolation is prepared toward the final pose
    // of this update. The dead skip it.
    if (!isDead) {
      PrepareForInterpolation(visible, updateDeltaTime, updateLod);
      UpdateInterpolation(visible, inSight);
    }
  } else if (!isDead) {
    UpdateInterpolation(visible, inSight);
  }
  // On a client, an unseen zombie skips the late ragdoll work in frames without an update.
  if ((visible && inSight) || !RunsClientRole() || handledUpdate) LateUpdateRagdoll();
  handledUpdate = false;
}

void ZombieController::PostUpdate(float deltaTime, int, bool, bool isVisible, bool isInSight) {
  UpdateStateGroupBlender(isVisible, isInSight);
  UpdateFaceDirection(deltaTime);
  HandleRotation(deltaTime);
  updatedOnce = true;
}

void ZombieController::UpdateInterpolation(bool isVisible, bool isInSight) {
  // The time set by HandleInterpolation serves one frame: it is reset after use. When none came,
  // the model is put straight on the zombie's own transform, so it cannot lag behind.
  if (!interpolationCurrentTime) {
    if (engine::Transform* model = interpolatedTransform.Get())
      model->SetPositionAndRotation(transform()->position(), transform()->rotation());
    return;
  }
  ZombieAnimator::HandleInterpolation(isVisible, isInSight, *interpolationCurrentTime);
  interpolationCurrentTime.reset();
}

void ZombieController::FixedUpdate() {
  FixedUpdateRagdoll();
  FinalizePhysicsUpdate();
}

// ---- facing

void ZombieController::UpdateFaceDirection(float deltaTime) {
  if (!hasAuthority()) {
    SyncUpdateFaceDirection(deltaTime);
    return;
  }
  // Builds the wanted direction in layers: the body's forward, replaced by the direction to the
  // steering point while a path is followed, then blended toward the target by lookAtTargetWeight.
  // Copies without authority never get here and follow the synchronized direction instead.
  const Vector3 position = transform()->position();
  engine::NavAgent* nav = agent();
  Vector3 desired = transform()->forward();
  if (nav && nav->enabled() && !nav->isStopped && nav->hasPath()) {
    const Vector3 toSteer = MathUtility::XZVector(nav->steeringTarget() - position, true);
    // A steering point straight above or below leaves no horizontal direction, so forward is kept.
    if (toSteer.sqrMagnitude() > 0) desired = toSteer;
  }
  IUnitTarget* target = GetTarget();
  if (!target) {
    lookAtTargetWeight = 0;
  } else {
    const Vector3 toTarget = MathUtility::XZVector(target->GetPosition() - position);
    AITargetDetector* detector = targetDetector.Get();
    const float goal = toTarget.magnitude() < lookAtTargetDistance && detector && detector->CanObserveTarget(target) ? 1.0f : 0.0f;
    // The weight closes a share of the remaining gap at each update. With speed 3 and a step of
    // 0.1 s the share is 0.3, so from 0 toward 1 it goes 0.3, then 0.51. It fades out the same way
    // when the target gets too far or unobserved, but drops to 0 at once when there is no target.
    lookAtTargetWeight = Mathf::Lerp(lookAtTargetWeight, goal, switchingLookAtSpeed * deltaTime);
    if (toTarget.sqrMagnitude() > 0)
      desired = MathUtility::DirectionLerpInSpericalCooridnate(desired, toTarget.normalized(), lookAtTargetWeight);
  }
  // A second smoothing, on the direction itself: a step of 0.1 s covers 0.3 of the way to the
  // wanted direction.
  UpdateFaceDirection(MathUtility::DirectionLerpInSpericalCooridnate(faceDirection, desired, 3 * deltaTime), deltaTime);
}

// ---- what the commander asks

bool ZombieController::TryUsingSkill(const std::string& skillIdentifier) {
  // CanCombo is the second way in: it lets a swing that allows a combo lead into the next skill
  // while CanUseSkill still says no.
  if (ActionHasBeenTaken() || (!animatorStateCheck.CanUseSkill() && !CanCombo())) return false;
  if (engine::NavAgent* nav = agent(); nav && nav->enabled()) {
    // Stopping and dropping the path also ends the steering part of UpdateFaceDirection, so during
    // the skill the old path no longer turns the zombie.
    nav->isStopped = true;
    nav->ResetPath();
  }
  return TakeAction(engine::StringHash(skillIdentifier));
}

bool ZombieController::CanCombo() const {
  const engine::Animator* a = cAnimator();
  return a && a->layerCount() > 0 && !a->IsInTransition(0) && canMeleeCombo;
}

const AnimatorInfoManager* ZombieController::GetAnimatorInfoManager() {
  // The controller keeps ownership through animatorInfoManager_; ask again instead of storing the
  // pointer, as each call refreshes it.
  return RefreshAnimatorInfoManager(animatorInfoManager_, cAnimator()).get();
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::ZombieController)

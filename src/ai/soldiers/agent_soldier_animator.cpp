/*
 * Drives a soldier's animator from navigation, aim and actions, and feeds the motion of the
 * animation back to the navigation agent. The handlers read the current state through
 * animatorStateCheck and answer with animator parameters, layer weights or requests to the action
 * manager. With authority the motion comes from the agent and from root motion; without it, from
 * the replicated transform and animator states. Initialize must run first, as it resolves the
 * references and layer indices, and most steps do nothing while theirs is missing. HandleRotation
 * and HandleTurning share startedToRotate_, and the placements given to SetupCoverAnimator take
 * over from root motion in cover.
 */
#include "ai/soldiers/agent_soldier_animator.h"

#include <algorithm>
#include <cmath>

#include "ai/soldiers/soldier_motor.h"
#include "character/animation/animator_events.h"
#include "character/animation/hash.h"
#include "character/animation/soldier_animation_steps.h"
#include "character/player/action_manager.h"
#include "character/player/soldier_action.h"
#include "character/player/unit.h"
#include "combat/character_weapon.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/math/mathf.h"
#include "foundation/audio_setting.h"
#include "foundation/player_references.h"

namespace Korvane {

using engine::Mathf;
using engine::Quaternion;
using engine::Vector3;
using ParameterType = engine::AnimatorControllerParameterType;

using Requirement = SoldierAnimation::ControllerRequirement;

// Starts the timer with the default cool-down; Initialize builds it again, because the setting may
// have been loaded in between.
AgentSoldierAnimator::AgentSoldierAnimator() : sprintCooldownTimer_(sprintCooldown) {}

// An empty result means that the controller fits; LoadAgentSoldierController treats other text as
// a load error. reloadingWithUpperBodyLayer is not among the requirements: without that layer its
// index is negative and HandleReloadingLayer does nothing.
std::string AgentSoldierAnimator::Check(const engine::AnimatorController& controller, std::string_view file) const {
  const Requirement requirements[] = {
      {"turningLayer", turningLayer},
      {"coverAimingRightLayer", coverAimingRightLayer},
      {"coverAimingLeftLayer", coverAimingLeftLayer},
      {"reloadingLayer", reloadingLayer},
      {{}, "MoveHorizontal"},
      {{}, "MoveVertical"},
      {{}, "MoveMagnitude"},
      {{}, "RunningWeight"},
      {{}, "TurningSpeed"},
      {{}, "AimYaw"},
      {{}, "LeftHandedWeight"},
      {{}, "EvadeAngle"},
      {{}, "Sprint", ParameterType::Bool},
      {{}, "ReloadType", ParameterType::Int},
      {{}, "BoltActionType", ParameterType::Int},
      {{}, "CoverAim", ParameterType::Bool},
      {{}, "CoverAiming", ParameterType::Bool},
      {{}, "IsCoverAimingRight", ParameterType::Bool},
      {{}, "LeftCoverEdgeAim", ParameterType::Bool},
      {{}, "RightCoverEdgeAim", ParameterType::Bool},
      {{}, "CrouchCoverAimUp", ParameterType::Bool},
      {{}, "ExitCrouchCoverAimingUpInAlternateDirection", ParameterType::Bool},
      {{}, "ForceChangingFaceDirection", ParameterType::Bool},
      {{}, "IsForcedFacingRight", ParameterType::Bool},
  };
  return SoldierAnimation::CheckController(controller, file, requirements);
}

// The check uses the layer names in settings, so pass the settings of the soldier that will use
// the controller. A failed check drops the loaded asset, so the caller does not receive a
// controller together with an error.
engine::AssetLoad<engine::AnimatorController> LoadAgentSoldierController(std::string_view text, std::string_view file,
                                                                        const AgentSoldierAnimator& settings) {
  auto load = engine::AnimatorController::Load(text, file);
  if (!load) return load;
  std::string error = settings.Check(*load.asset, file);
  if (!error.empty()) return {nullptr, std::move(error)};
  return load;
}

// ---- setting up

void AgentSoldierAnimator::Initialize(AISoldierMotor& soldier, engine::Animator* animator) {
  motor_ = &soldier;
  engine::GameObject* go = soldier.gameObject();
  transform_ = engine::Ref<engine::Transform>(soldier.transform());
  // The agent, animator and other components are held as references and fetched at each use, which
  // is why the methods below test them for null every time.
  agent_ = engine::Ref<engine::NavAgent>(soldier.agent());
  cAnimator_ = engine::Ref<engine::Animator>(animator);
  synchronizationHandler_ =
      engine::Ref<QeSynchronization::KeyframeSynchronizationHandler>(soldier.synchronizationHandler());
  animatorSynchronization_ = engine::Ref<QeSynchronization::AnimatorSynchronizationBase>(
      go->GetComponent<QeSynchronization::AnimatorSynchronizationBase>());
  transformSynchronization_ = engine::Ref<TransformSynchronization>(soldier.transformSynchronization());
  poseHandler_ = engine::Ref<CharacterPoseHandler>(go->GetComponentInChildren<CharacterPoseHandler>(true));
  poseSmoother_ = engine::Ref<PoseSmoother>(go->GetComponentInChildren<PoseSmoother>(true));
  actionManager_ = soldier.actionManager();
  animatorStateCheck.Setup(animator);
  // Without an animator each index is -1, the value the layer handlers test for before they touch
  // a weight.
  auto index = [&](const std::string& name) { return animator ? animator->GetLayerIndex(name) : -1; };
  turningLayerIndex_ = index(turningLayer);
  coverAimingRightLayerIndex_ = index(coverAimingRightLayer);
  coverAimingLeftLayerIndex_ = index(coverAimingLeftLayer);
  reloadingLayerIndex_ = index(reloadingLayer);
  reloadingWithUpperBodyLayerIndex_ = index(reloadingWithUpperBodyLayer);
  startedToRotate_ = false;
  sprintCooldownTimer_ = Utilities::CooldownTimer(sprintCooldown);
  // The first moan comes only after one cool-down.
  if (moanSoundEffect->cooldownTimer) moanSoundEffect->cooldownTimer->Trigger();
}

// The placements may be empty functions. OnAnimatorMatching still treats the cover state as
// matched then, but moves nothing.
void AgentSoldierAnimator::SetupCoverAnimator(ISteadyCoveringInfo* coveringInfo, SoldierCoverPlacement moveToCoverPosRot,
                                              SoldierCoverPlacement moveToCoverEdgeAimingPosRot,
                                              SoldierCoverPlacement moveToCrouchCoverAimingUpPosRot) {
  coveringInfo_ = coveringInfo;
  moveToCoverPosRot_ = std::move(moveToCoverPosRot);
  moveToCoverEdgeAimingPosRot_ = std::move(moveToCoverEdgeAimingPosRot);
  moveToCrouchCoverAimingUpPosRot_ = std::move(moveToCrouchCoverAimingUpPosRot);
}

// A soldier without a synchronization handler or network identity counts as having authority, so
// it moves itself when used outside a network game.
bool AgentSoldierAnimator::hasAuthority() const {
  QeSynchronization::KeyframeSynchronizationHandler* handler = synchronizationHandler_.Get();
  if (!handler) return true;
  engine::NetworkIdentity* identity = handler->networkIdentity();
  return !identity || identity->hasAuthority();
}

// Without an action manager the action is refused, and ActionInProgress below reports none, so
// callers need no test of their own.
bool AgentSoldierAnimator::TakeAction(int id) { return actionManager_ && actionManager_->TakeAction(id); }

bool AgentSoldierAnimator::ActionInProgress() { return actionManager_ && actionManager_->ActionHasBeenTaken(); }

// ---- movement

void AgentSoldierAnimator::HandleAgentSpeed(float) {
  if (!motor_) return;
  CharacterAnimatorStateCheck& c = animatorStateCheck;
  // Zero is the default: entering, holding or leaving cover stops the agent even if a locomotion
  // state is also active, and so does a state that is neither locomotion nor sprint.
  float speed = 0;
  if (!c.GoingToCover() && !c.Covering() && !c.ExitingCover()) {
    if (c.InLocomotion()) speed = locomotionSpeed;
    else if (c.Sprinting()) speed = sprintingSpeed;
  }
  motor_->SetAgentSpeed(speed);
}

void AgentSoldierAnimator::HandleLocomotion(float deltaTime) {
  engine::Animator* a = cAnimator_.Get();
  engine::Transform* t = transform_.Get();
  // Written as a negated comparison so that a NaN is turned away along with zero and negative
  // times; the velocity below divides by deltaTime.
  if (!(deltaTime > 0) || !a || !t || !motor_) return;
  Vector3 v{};
  if (hasAuthority()) {
    CharacterAnimatorStateCheck& c = animatorStateCheck;
    float w = 0;
    // In other states v stays zero, so the movement parameters ease back to standing instead of
    // keeping their last value.
    if (c.InLocomotion(w) && !c.GoingToCover() && !c.ExitingCover()) {
      engine::NavAgent* nav = agent_.Get();
      // The weight w scales the agent's speed, so the soldier gathers and loses pace as locomotion
      // blends in and out. The returned displacement becomes a velocity: 0.06 moved in 0.02 s is 3
      // per second.
      const Vector3 moved = motor_->TranslateToAgent(w * (nav ? nav->speed : 0.0f));
      v = moved * (1 / deltaTime);
    }
  } else if (TransformSynchronization* sync = transformSynchronization_.Get()) {
    // A peer without authority does not move the agent here; it only animates the replicated
    // velocity.
    v = sync->syncVelocity();
  }
  const float speed = v.magnitude();
  const Vector3 local = t->InverseTransformDirection(v);
  // Scales the local direction so that locomotionSpeed gives a length of 1: at a locomotionSpeed
  // of 4, a speed of 3 gives 0.75. Standing still is handled apart, as a zero vector has no
  // direction.
  const Vector3 target = speed > 0 ? local.normalized() * (speed / locomotionSpeed) : Vector3{};
  // Eases the animated movement so that a sudden change of velocity does not snap the pose; the
  // clamp keeps a long frame from passing the target.
  localMoveVelocity_ = Vector3::Lerp(localMoveVelocity_, target, Mathf::Clamp01(localMovementSpeedLerpSpeed * deltaTime));
  SetLocomotionSpeed(deltaTime, localMoveVelocity_.x, localMoveVelocity_.z, setMovementSpeed);
  // Comes after SetLocomotionSpeed, so the running weight is updated once this frame's movement
  // parameters have been set.
  SoldierAnimation::UpdateRunningWeight(*a, deltaTime, movementMagnitudeToStartRunning,
                                        maxMovementMagnitudeToAchieveMaxRunning, setRunningSpeed);
}

void AgentSoldierAnimator::SetLocomotionSpeed(float deltaTime, float moveHorizontal, float moveVertical, float speed) {
  if (engine::Animator* a = cAnimator_.Get()) SoldierAnimation::SetLocomotionSpeed(*a, deltaTime, moveHorizontal, moveVertical, speed);
}

void AgentSoldierAnimator::HandleTurning(float angleToForward, float deltaTime) {
  engine::Animator* a = cAnimator_.Get();
  // A controller without the turning layer has a negative index and is left alone.
  if (!a || turningLayerIndex_ < 0) return;
  float w = 0;
  const bool inLocomotion = animatorStateCheck.InLocomotion(w);
  if (!inLocomotion) w = 0;
  const float m = std::hypot(a->GetFloat(Hash::moveHorizontalFloat), a->GetFloat(Hash::moveVerticalFloat));
  // The turning layer shows fully while standing and fades out with movement: its factor is 1 at
  // magnitude 0, 0.5 at 0.475 and 0 at 0.95. The factor w also removes it as locomotion blends
  // out.
  a->SetLayerWeight(turningLayerIndex_, Mathf::InverseLerp(0.95f, 0, m) * w);
  // Turning is animated only after HandleRotation has started a turn. The value keeps the sign of
  // the angle: with a response of 2, 90 degrees gives 1 and -90 gives -1. Otherwise it decays to 0
  // with its own damping time.
  if (startedToRotate_ && inLocomotion)
    a->SetFloat(Hash::turningSpeedFloat, turningResponse * angleToForward / 180, setTurningSpeedDampTime, deltaTime);
  else
    a->SetFloat(Hash::turningSpeedFloat, 0, resetTurningSpeedDampTime, deltaTime);
}

void AgentSoldierAnimator::HandleRotation(const CharacterBasicControl& control, float angleToForward, bool wasVisible,
                                          float& rotateSpeed, float& maxAngleToForward) {
  // Both outputs start from the control's settings and are then adjusted, so the caller always
  // receives values, even without an animator.
  rotateSpeed = control.rotateSpeed;
  maxAngleToForward = control.maxAngleToForward;
  // A soldier that was not visible gets no allowance between body and aim.
  if (control.canRotate >= 1 && !wasVisible) maxAngleToForward = 0;
  const float angle = std::abs(angleToForward);
  // Two limits keep the turn from flickering on and off. If turning started above 60 degrees and
  // stopped below 5, an angle of 30 would go on with a turn in progress but not begin one.
  if (control.canRotate >= 1 && angle > control.maxAngleToForwardTriggeringTurning) startedToRotate_ = true;
  else if (angle < control.angleToStopTurning) startedToRotate_ = false;
  float w = 0;
  engine::Animator* a = cAnimator_.Get();
  if (a && animatorStateCheck.InLocomotion(w)) {
    // Movement is weighted by the locomotion state, so the adjustments below fade along with it.
    const float m = std::hypot(a->GetFloat(Hash::moveHorizontalFloat), a->GetFloat(Hash::moveVerticalFloat)) * w;
    // Moving closes the gap allowed between body and aim: at m = 0.5 half the allowance is left,
    // at 1 none. The rotation speed shifts toward rotateSpeedWhenMoving by the same share.
    maxAngleToForward = Mathf::Lerp(maxAngleToForward, 0, m);
    rotateSpeed = Mathf::Lerp(rotateSpeed, rotateSpeedWhenMoving, m);
    // Past a slight movement the turn counts as started whatever the angle, so a walking soldier
    // keeps lining up with its aim. This has to come before the test below.
    if (m > 0.1f) startedToRotate_ = true;
  }
  // Zero speed holds the body still until a turn starts.
  if (!startedToRotate_) rotateSpeed = 0;
}

void AgentSoldierAnimator::UpdateAimAngle(Vector3 aimTarget) {
  engine::Animator* a = cAnimator_.Get();
  engine::Transform* t = transform_.Get();
  if (a && t) SoldierAnimation::UpdateAimYaw(*a, *t, aimTarget);
}

void AgentSoldierAnimator::UpdateLeftHandedWeight() {
  engine::Animator* a = cAnimator_.Get();
  CharacterPoseHandler* pose = poseHandler_.Get();
  if (a && pose) SoldierAnimation::UpdateLeftHandedWeight(*a, *pose);
}

// ---- actions

bool AgentSoldierAnimator::HandleSprinting(bool tryToSprint) {
  engine::Animator* a = cAnimator_.Get();
  // The request, the cool-down and the animator state must all agree; the result is both sent to
  // the animator and returned.
  const bool sprint = tryToSprint && sprintCooldownTimer_.IsFinished() && animatorStateCheck.CanSprint();
  float w = 0;
  // Movement follows the state that is playing, not the request, so the soldier keeps travelling
  // while the sprint blends out.
  if (animatorStateCheck.Sprinting(w) && motor_) {
    engine::NavAgent* nav = agent_.Get();
    motor_->TranslateToAgent(w * (nav ? nav->speed : 0.0f));
    wasSprinting_ = true;
  }
  // While the sprint state still plays, wasSprinting_ is set again on each call, so the cool-down
  // is set anew until that state has ended. In effect it counts from the end of the animation, not
  // from the end of the request.
  if (!sprint && wasSprinting_) {
    sprintCooldownTimer_.SetCooldown(sprintCooldown, true);
    wasSprinting_ = false;
  }
  if (a) a->SetBool(Hash::sprintBool, sprint);
  return sprint;
}

bool AgentSoldierAnimator::HandleEvading(bool tryEvading, float evadeAngle) {
  // Unlike reloading and throwing, this does not test ActionInProgress, so an evade can be
  // requested while another action runs. A true result says that the request was made, not that
  // the action manager accepted it.
  if (!tryEvading || !CanEvade()) return false;
  TakeAction(static_cast<int>(SoldierAction::Evade));
  if (engine::Animator* a = cAnimator_.Get()) a->SetFloat(Hash::evadeAngleFloat, evadeAngle);
  return true;
}

bool AgentSoldierAnimator::HandleThrowingGrenade(bool tryToThrowGrenade) {
  // A soldier in cover is refused here whatever CanThrowGrenade says.
  if (animatorStateCheck.Covering() || ActionInProgress() || !tryToThrowGrenade || !CanThrowGrenade()) return false;
  return TakeAction(static_cast<int>(SoldierAction::ThrowGrenade));
}

bool AgentSoldierAnimator::HandleReloading(bool tryToReload, CharacterWeapon* weapon) {
  // Two different checks: the weapon's own CanReload and this class's, which looks at shooting and
  // the animator state.
  if (!weapon || !tryToReload || ActionInProgress() || !weapon->CanReload() || !CanReload(weapon)) return false;
  // The type is set before the action is taken, so the animator already has the right variant when
  // the reload starts.
  if (engine::Animator* a = cAnimator_.Get()) a->SetInteger(Hash::reloadTypeInt, weapon->reloadType);
  return TakeAction(static_cast<int>(SoldierAction::Reload));
}

bool AgentSoldierAnimator::HandleBoltAction(CharacterWeapon* weapon) {
  // Shares the reload condition, which is also all that CanBoltAction tests, and sets its type
  // ahead of the action in the same way.
  if (!weapon || ActionInProgress() || !weapon->CanBoltAction() || !CanReload(weapon)) return false;
  if (engine::Animator* a = cAnimator_.Get()) a->SetInteger(Hash::boltActionTypeInt, weapon->boltActionType);
  return TakeAction(static_cast<int>(SoldierAction::BoltAction));
}

bool AgentSoldierAnimator::CanEvade() { return animatorStateCheck.CanEvade(); }
bool AgentSoldierAnimator::CanReload(CharacterWeapon* weapon) {
  // A shot still being processed blocks both reload and bolt action. A null weapon skips this test
  // and leaves the decision to the animator state.
  if (weapon && weapon->IsProcessingShooting()) return false;
  return animatorStateCheck.CanReload();
}
bool AgentSoldierAnimator::CanBoltAction(CharacterWeapon* weapon) { return CanReload(weapon); }
bool AgentSoldierAnimator::CanThrowGrenade() { return animatorStateCheck.CanThrowGrenade(); }
bool AgentSoldierAnimator::CanEnterCover() { return animatorStateCheck.CanEnterCover(); }
bool AgentSoldierAnimator::AgentCanMove() { return animatorStateCheck.InLocomotion(); }

// The origin is a fixed height above the soldier's position and does not follow the animated pose.
// Without a transform it is the world origin.
Vector3 AgentSoldierAnimator::GetShootOrigin() const {
  engine::Transform* t = transform_.Get();
  return t ? t->position() + Vector3::up * shootOriginOffset : Vector3{};
}

// ---- reloading layers and pose smoothing

void AgentSoldierAnimator::HandleReloadingLayer() {
  engine::Animator* a = cAnimator_.Get();
  if (!a || reloadingWithUpperBodyLayerIndex_ < 0) return;
  // The layer never falls below half: a weight of 0 in the states without upper body gives 1, 0.4
  // gives 0.8 and 1 gives 0.5.
  a->SetLayerWeight(reloadingWithUpperBodyLayerIndex_, 1 - 0.5f * GetReloadWithoutUpperBodyWeight());
  CharacterAnimatorStateCheck& c = animatorStateCheck;
  // Weapon switching, vaulting and climbing take precedence over a reload that is still playing.
  if (c.Reloading() && (c.SwitchingWeapon() || c.Vaulting() || c.LongVaulting() || c.Climbing())) ResetReloadingLayer();
}

float AgentSoldierAnimator::GetReloadWithoutUpperBodyWeight() const {
  // The getter for the cached animator state is not const, hence the cast; this method itself only
  // reads from it.
  auto& check = const_cast<CharacterAnimatorStateCheck&>(animatorStateCheck);
  std::shared_ptr<AnimatorInfoManager> cache = check.cAnimatorInfoManager();
  if (!cache) return 0;
  // A negative weight counts as 0, which keeps the layer weight computed from it at or below 1.
  return std::max(0.0f, reloadWithoutUpperBodyStates.GetWeight(*cache, true));
}

void AgentSoldierAnimator::ResetLayer(int layerIndex, const AnimatorState& emptyState, float transitionDuration) {
  engine::Animator* a = cAnimator_.Get();
  std::shared_ptr<AnimatorInfoManager> cache = animatorStateCheck.cAnimatorInfoManager();
  if (a && cache) SoldierAnimation::ResetLayer(*a, *cache, layerIndex, emptyState.fullPathHash(), transitionDuration);
}

// True only on the call that finds the group membership changed, whether the soldier enters or
// leaves it. The new membership is stored at once, so a second call in the same frame returns
// false; HandlePoseSmoothing should stay its one caller per frame.
bool AgentSoldierAnimator::ShouldStartSmoothing() {
  std::shared_ptr<AnimatorInfoManager> cache = animatorStateCheck.cAnimatorInfoManager();
  if (!cache || cache->layerCount() == 0) return false;
  // During a transition the state being entered decides, so smoothing starts with the blend and
  // not after it.
  const bool inGroup = poseSmoothingGroup.Contains(cache->IsInTransition(0) ? cache->GetNextStateSnapshot(0).fullPathHash
                                                                            : cache->GetCurrentStateSnapshot(0).fullPathHash);
  const bool changed = inGroup != lastPoseSmoothingGroup_;
  lastPoseSmoothingGroup_ = inGroup;
  return changed;
}

void AgentSoldierAnimator::HandlePoseSmoothing() {
  // The change is consumed even when there is no smoother to act on it.
  if (ShouldStartSmoothing())
    if (PoseSmoother* smoother = poseSmoother_.Get()) smoother->StartSmoothing();
}

float AgentSoldierAnimator::LayerWeight(int layer) const {
  auto& check = const_cast<CharacterAnimatorStateCheck&>(animatorStateCheck);
  std::shared_ptr<AnimatorInfoManager> cache = check.cAnimatorInfoManager();
  // An unknown layer, including the -1 of a missing one, has weight 0, so callers can pass a
  // stored index unchecked.
  if (!cache || layer < 0 || layer >= cache->layerCount()) return 0;
  return cache->GetLayerWeight(layer);
}

// ---- root motion

void AgentSoldierAnimator::OnAnimatorMove(float deltaTime, int lod, Vector3 faceDirection, bool) {
  engine::Animator* a = cAnimator_.Get();
  engine::Transform* t = transform_.Get();
  if (!(deltaTime > 0) || !a || !t || !motor_) return;
  // Cleared on each pass, so after this method the flag tells whether the replicated position was
  // applied in this frame.
  appliedPositionSynchronization = false;
  isAnimatorMatching = OnAnimatorMatching(deltaTime);
  if (isAnimatorMatching) {
    // In cover the placement moves the body, so the agent's position is set to match it. Otherwise
    // the agent would stay behind and pull the soldier back afterwards. Root motion and rotation
    // by the animator are skipped.
    if (engine::NavAgent* nav = agent_.Get()) nav->SetNextPosition(t->position());
    return;
  }
  if (hasAuthority()) {
    motor_->KeepTransformAgentDeltaPosition();
    // Cleared before the weight test, so a frame without root motion leaves no old velocity for a
    // later reader.
    nextAnimatorMoveVelocity.reset();
    std::shared_ptr<AnimatorInfoManager> cache = animatorStateCheck.cAnimatorInfoManager();
    const float w = cache && cache->layerCount() > 0 ? rootMotionStates.GetWeight(*cache, 0) : 0.0f;
    if (w > 0) {
      // Turns this frame's root motion into a velocity, scaled by the weight of the root-motion
      // states: 0.03 moved in 0.02 s at weight 0.5 gives 0.75 per second. At weight 0 the agent's
      // velocity is not touched.
      const Vector3 velocity = a->deltaPosition() * (w / deltaTime);
      // The velocity is also kept for the frames after this one, but only at a level of detail
      // other than 0.
      if (lod != 0) nextAnimatorMoveVelocity = velocity;
      motor_->SetAgentVelocity(velocity);
    }
  } else {
    OnSyncAnimatorMove(deltaTime);
  }
  // Runs with and without authority, but not while a cover placement is in charge.
  OnAnimatorRotate(faceDirection);
}

bool AgentSoldierAnimator::OnAnimatorMatching(float deltaTime) {
  engine::Animator* a = cAnimator_.Get();
  CharacterAnimatorStateCheck& c = animatorStateCheck;
  // Leaving cover hands the body back to root motion even if a covering state is still active.
  if (!a || c.ExitingCover()) return false;
  const SoldierCoverPlacement* placement = nullptr;
  // The aiming placements are tested before plain cover, because an aiming state may count as
  // covering too; in the reverse order the soldier would be held at the ordinary cover spot while
  // aiming.
  if (c.CrouchCoverAimingUp()) placement = &moveToCrouchCoverAimingUpPosRot_;
  else if (c.CoverEdgeAiming()) placement = &moveToCoverEdgeAimingPosRot_;
  else if (c.Covering() || c.GoingToCover()) placement = &moveToCoverPosRot_;
  if (!placement) return false;
  // An empty placement still reports a match, so cover suppresses root motion even when nothing
  // moves the body.
  if (*placement) (*placement)(*a, c, deltaTime);
  return true;
}

void AgentSoldierAnimator::OnAnimatorRotate(Vector3 faceDirection) {
  engine::Animator* a = cAnimator_.Get();
  engine::Transform* t = transform_.Get();
  if (a && t) SoldierAnimation::RotateByAnimator(*a, *t, faceDirection, turningLayerIndex_);
}

void AgentSoldierAnimator::OnSyncAnimatorMove(float) {
  if (ShouldApplyTransformSynchronization()) {
    ApplyPositionSynchronization();
    return;
  }
  TransformSynchronization* sync = transformSynchronization_.Get();
  engine::Transform* t = transform_.Get();
  // When the animation moves this peer's soldier, the gap to the replicated position is recorded
  // for the synchronization: a body at x = 5.2 against a replicated 5.0 leaves a drift of 0.2.
  if (sync && t) sync->extrapolationPositionDrift = t->position() - sync->syncPositionWithOutErrorCorrection();
}

void AgentSoldierAnimator::ApplyPositionSynchronization() {
  if (TransformSynchronization* sync = transformSynchronization_.Get()) sync->ApplyPositionSynchronization();
  // Set even without a transform synchronization, as it marks that the step was taken.
  appliedPositionSynchronization = true;
}

// ---- animator replication

bool AgentSoldierAnimator::ApplyAnimatorSynchronization(float deltaTime) {
  // Reset before UpdateAnimator, whose callbacks may set it. The result tells the caller that a
  // state was started by SyncPlayAnimation and the animator wants a second update; a crossfade
  // does not ask for one.
  shouldProcessSecondaryAnimatorUpdate_ = false;
  if (QeSynchronization::AnimatorSynchronizationBase* sync = animatorSynchronization_.Get())
    sync->UpdateAnimator([this](std::int32_t h, int layer, float t) { SyncPlayAnimation(h, layer, t); },
                         [this](std::int32_t h, int layer, float t, float d) { SyncCrossfadeAnimation(h, layer, t, d); },
                         deltaTime);
  return shouldProcessSecondaryAnimatorUpdate_;
}

void AgentSoldierAnimator::SyncPlayAnimation(std::int32_t fullPathHash, int layer, float normalizedTime) {
  engine::Animator* a = cAnimator_.Get();
  if (!a) return;
  a->Play(fullPathHash, layer, normalizedTime);
  shouldProcessSecondaryAnimatorUpdate_ = true;
}

void AgentSoldierAnimator::SyncCrossfadeAnimation(std::int32_t fullPathHash, int layer, float normalizedTime,
                                                  float transitionDuration) {
  engine::Animator* a = cAnimator_.Get();
  if (!a) return;
  CharacterPoseHandler* pose = poseHandler_.Get();
  // The pose handler decides on visibility when there is one; the animator's renderers are asked
  // only without it.
  const bool visible = pose ? pose->IsCharacterVisible() : a->renderersVisible();
  // A blend is worth its cost only when it can be seen; a hidden soldier jumps straight to the
  // state at the same normalized time.
  if (visible) a->CrossFade(fullPathHash, transitionDuration, layer, normalizedTime);
  else a->Play(fullPathHash, layer, normalizedTime);
  if (QeSynchronization::KeyframeSynchronizationHandler* handler = synchronizationHandler_.Get()) {
    engine::NetworkIdentity* identity = handler->networkIdentity();
    // With authority the new state is sent at once; otherwise the handler is only marked dirty.
    if (identity && identity->hasAuthority()) handler->SendLocalSync();
    else handler->SetDirty();
  }
}

// ---- damage, sounds, life

void AgentSoldierAnimator::TriggerTakingDamageState() {
  engine::Animator* a = cAnimator_.Get();
  std::shared_ptr<AnimatorInfoManager> cache = animatorStateCheck.cAnimatorInfoManager();
  const int layer = takingDamageLayerIndex;
  // These conditions guard the animation alone: a soldier without hit states or with a layer out
  // of range still gets the hurt sound below.
  if (a && cache && !takingDamageStates.fullPathHashs().empty() && layer >= 0 && layer < cache->layerCount()) {
    const engine::StateSnapshot& state =
        cache->IsInTransition(layer) ? cache->GetNextStateSnapshot(layer) : cache->GetCurrentStateSnapshot(layer);
    // A hit reaction in progress is not restarted until it has passed the threshold. At a
    // threshold of 0.5, a hit at 0.3 is ignored, sound included, while one at 0.6 starts a new
    // reaction.
    if (takingDamageStates.Contains(state.fullPathHash) && !(state.normalizedTime > nextTakingDamageThreshold)) return;
    const std::vector<std::int32_t>& states = takingDamageStates.fullPathHashs();
    // The integer upper bound is exclusive, so the size gives a valid index; the test above has
    // ruled out an empty list.
    const std::int32_t pick = states[engine::Random::Range(0, static_cast<int>(states.size()))];
    a->CrossFadeInFixedTime(pick, 0.1f, layer);
  }
  // A hurt sound that is playing is left to finish, and the moan is faded out so that the two
  // voices do not overlap.
  if (!hurtSoundEffect->IsPlaying()) {
    moanSoundEffect->FadeOut(0.3f);
    if (engine::Transform* t = transform_.Get()) hurtSoundEffect->Play(t->position(), 1, 0);
  }
}

void AgentSoldierAnimator::HandleSoundEffects() {
  // Can be called repeatedly, since the effect's own cool-down spaces the moans.
  if (engine::Transform* t = transform_.Get()) moanSoundEffect->Play(t->position(), 1, 0);
}

void AgentSoldierAnimator::FadeOutSpeak(float) {
  // A process that runs no client has no listener, so sounds are left alone. The fade time is
  // fixed and the argument is not used.
  if (!Unit::RunsClient()) return;
  moanSoundEffect->FadeOut(0.3f);
  hurtSoundEffect->FadeOut(0.3f);
}

void AgentSoldierAnimator::OnDie(IDamageDealer*) {
  engine::Transform* t = transform_.Get();
  if (!t || !Unit::RunsClient()) return;
  const Vector3 body = t->position();
  // The distance is compared squared, so 900 means within 30 units of the camera. This limit
  // applies to deathSound only; dieSoundEffect below is played at any distance.
  if (!deathSound.empty())
    if (engine::Transform* camera = PlayerReferences::cameraRig(); camera && (camera->position() - body).sqrMagnitude() < 900)
      if (ICharacterAnimatorEventActions* actions = ICharacterAnimatorEventActions::installed())
        actions->PlaySound(deathSound, body, Utilities::AudioSetting::soundEffectVolume(), 0);
  // The living voices are faded before the death cry starts.
  moanSoundEffect->FadeOut(0.3f);
  hurtSoundEffect->FadeOut(0.3f);
  dieSoundEffect->Play(body, 1, 0);
}

void AgentSoldierAnimator::OnRespawn() {
  // Drops the turn and the smoothed movement of the previous life, so the soldier does not start
  // out turning or gliding. The sprint cool-down is not reset here.
  startedToRotate_ = false;
  localMoveVelocity_ = Vector3{};
}

// ---- settings

void AgentSoldierAnimator::DeclareFields(engine::Fields<AgentSoldierAnimator>& f) {
  using T = AgentSoldierAnimator;
  // State sets read through these names still need preparing in OnAfterDeserialize, so a new
  // AnimatorStates field must be added to its list as well as here.
  f.Field("rootMotionStates", &T::rootMotionStates)
      .Field("locomotionSpeed", &T::locomotionSpeed)
      .Field("setMovementSpeed", &T::setMovementSpeed)
      .Field("rotateSpeedWhenMoving", &T::rotateSpeedWhenMoving)
      .Field("localMovementSpeedLerpSpeed", &T::localMovementSpeedLerpSpeed)
      .Field("movementMagnitudeToStartRunning", &T::movementMagnitudeToStartRunning)
      .Field("maxMovementMagnitudeToAchieveMaxRunning", &T::maxMovementMagnitudeToAchieveMaxRunning)
      .Field("setRunningSpeed", &T::setRunningSpeed)
      .Field("turningLayer", &T::turningLayer)
      .Field("turningResponse", &T::turningResponse)
      .Field("setTurningSpeedDampTime", &T::setTurningSpeedDampTime)
      .Field("resetTurningSpeedDampTime", &T::resetTurningSpeedDampTime)
      .Field("sprintingSpeed", &T::sprintingSpeed)
      .Field("sprintCooldown", &T::sprintCooldown)
      .Field("shootOriginOffset", &T::shootOriginOffset)
      .Field("reloadingLayer", &T::reloadingLayer)
      .Field("reloadingWithUpperBodyLayer", &T::reloadingWithUpperBodyLayer)
      .Field("reloadEmptyState", &T::reloadEmptyState)
      .Field("reloadWithoutUpperBodyStates", &T::reloadWithoutUpperBodyStates)
      .Field("poseSmoothingGroup", &T::poseSmoothingGroup)
      .Field("deathSound", &T::deathSound)
      .Field("animatorStateCheck", &T::animatorStateCheck)
      .Field("takingDamageLayerIndex", &T::takingDamageLayerIndex)
      .Field("takingDamageStates", &T::takingDamageStates)
      .Field("nextTakingDamageThreshold", &T::nextTakingDamageThreshold)
      .Field("throwingGrenadeWhenCoveringAngleLimitMin", &T::throwingGrenadeWhenCoveringAngleLimitMin)
      .Field("throwingGrenadeWhenCoveringAngleLimitMax", &T::throwingGrenadeWhenCoveringAngleLimitMax)
      .Field("keepCoverAimReloadingStates", &T::keepCoverAimReloadingStates)
      .Field("rightCoveringStates", &T::rightCoveringStates)
      .Field("leftCoveringStates", &T::leftCoveringStates)
      .Field("nonCoveringStates", &T::nonCoveringStates)
      .Field("forceFacingStartingLimit", &T::forceFacingStartingLimit)
      .Field("forceFacingEndingLimit", &T::forceFacingEndingLimit)
      .Field("coverAimingRightLayer", &T::coverAimingRightLayer)
      .Field("coverAimingLeftLayer", &T::coverAimingLeftLayer)
      .Field("coverAimSpeed", &T::coverAimSpeed)
      .Field("resetCoverAimSpeed", &T::resetCoverAimSpeed)
      .Field("coverAimingAngleLimitMin", &T::coverAimingAngleLimitMin)
      .Field("coverAimingAngleLimitMax", &T::coverAimingAngleLimitMax)
      .Field("disableCoverAimTime", &T::disableCoverAimTime)
      .Field("coverEdgeAimingAngleLimitWhenCoverEdgeAiming", &T::coverEdgeAimingAngleLimitWhenCoverEdgeAiming)
      .Field("coverEdgeAimingAngleLimitWhenNotCoverEdgeAiming", &T::coverEdgeAimingAngleLimitWhenNotCoverEdgeAiming)
      .Field("disableCoverEdgeAimTime", &T::disableCoverEdgeAimTime)
      .Field("crouchCoverAimingUpAngleStartingLimitWhenCrouchCoverAimingUp",
             &T::crouchCoverAimingUpAngleStartingLimitWhenCrouchCoverAimingUp)
      .Field("crouchCoverAimingUpAngleEndingLimitWhenCrouchCoverAimingUp",
             &T::crouchCoverAimingUpAngleEndingLimitWhenCrouchCoverAimingUp)
      .Field("crouchCoverAimingUpAngleStartingLimitWhenNotCrouchCoverAimingUp",
             &T::crouchCoverAimingUpAngleStartingLimitWhenNotCrouchCoverAimingUp)
      .Field("crouchCoverAimingUpAngleEndingLimitWhenNotCrouchCoverAimingUp",
             &T::crouchCoverAimingUpAngleEndingLimitWhenNotCrouchCoverAimingUp)
      .Field("disableCoverAimUpTime", &T::disableCoverAimUpTime);
}

namespace {
void HashedState(AnimatorState& state) {
  // Setting the path to itself is what fills in the hash. A state that has its hash already, or
  // has no path, is left unchanged.
  if (state.fullPathHash() == 0 && !state.fullPath().empty()) state.SetFullPath(state.fullPath());
}
}  // namespace

void AgentSoldierAnimator::OnAfterDeserialize() {
  CharacterAnimatorStateCheck& c = animatorStateCheck;
  for (AnimatorStates* set :
       {&c.coveringStates, &c.crouchCoveringStates, &c.coverAimingStates, &c.leftCoveringStates, &c.coverEdgeAimingStates,
        &c.crouchCoverAimingUpStates, &c.animationImportantStates, &rootMotionStates, &reloadWithoutUpperBodyStates,
        &poseSmoothingGroup, &takingDamageStates, &keepCoverAimReloadingStates, &rightCoveringStates,
        &leftCoveringStates, &nonCoveringStates}) {
    // Has to come before Init, and is done only for a set whose layer names are still empty.
    if (set->layerNames.empty()) set->OnBeforeSerialize();
    set->Init();
  }
  // A single state is not part of the loop above, which handles sets, so its hash is completed
  // separately; ResetLayer passes such a hash on to the animation step.
  HashedState(reloadEmptyState);
}

}  // namespace Korvane

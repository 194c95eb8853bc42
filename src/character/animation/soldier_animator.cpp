/*
 * Translates what a soldier wants to do into animator parameters, layer weights and actions, and
 * moves its body with the result. Initialize binds the animator and resolves the layer indices
 * that later calls use. The Handle methods set parameters or start actions, guarded by predicates
 * that read the animator's states through animatorStateCheck. OnAnimatorMotion moves and turns the
 * body: from input and root motion with authority, from replicated positions without it. The Sync
 * callbacks replay replicated states, and a matching vault or climb under way can refuse them.
 */
#include "character/animation/soldier_animator.h"

#include <algorithm>
#include <cmath>

#include "character/animation/animator_events.h"
#include "character/animation/hash.h"
#include "character/animation/soldier_animation_steps.h"
#include "engine/net/network_client.h"
#include "engine/core/time.h"
#include "engine/math/mathf.h"
#include "foundation/audio_setting.h"
#include "foundation/player_references.h"
#include "foundation/quality_setting.h"

namespace Korvane {

using engine::Mathf;
using engine::Vector3;
using Type = engine::AnimatorControllerParameterType;

// A layer entry carries the name this instance is configured with, so renaming a layer in the
// settings changes what the controller must contain. A parameter entry has an empty setting, and
// its type is Float unless given.
std::vector<SoldierAnimator::Requirement> SoldierAnimator::Requirements() const {
  return {
      {"turningLayer", turningLayer},
      {"coverAimingRightLayer", coverAimingRightLayer},
      {"coverAimingLeftLayer", coverAimingLeftLayer},
      {"switchingWeaponLayer", switchingWeaponLayer},
      {"reloadingLayer", reloadingLayer},
      {"reloadingWithUpperBodyLayer", reloadingWithUpperBodyLayer},
      {"throwingGrenadeLayer", throwingGrenadeLayer},
      {{}, "MoveHorizontal"},
      {{}, "MoveVertical"},
      {{}, "MoveMagnitude"},
      {{}, "MovementSpeed"},
      {{}, "RunningWeight"},
      {{}, "TurningSpeed"},
      {{}, "AimYaw"},
      {{}, "EvadeAngle"},
      {{}, "Sprint", Type::Bool},
      {{}, "NextWeaponAnimationID", Type::Int},
      {{}, "MeleeAttackType", Type::Int},
      {{}, "ReloadType", Type::Int},
      {{}, "BoltActionType", Type::Int},
  };
}

std::string SoldierAnimator::Check(const engine::AnimatorController& controller, std::string_view file) const {
  return SoldierAnimation::CheckController(controller, file, Requirements());
}

// A controller that fails the check is dropped and its error returned with a null asset, so a
// caller that gets an asset has one with the required layers and parameters. A load that failed by
// itself is passed on with its own error.
engine::AssetLoad<engine::AnimatorController> LoadSoldierController(std::string_view text, std::string_view file,
                                                                   const SoldierAnimator& settings) {
  auto load = engine::AnimatorController::Load(text, file);
  if (!load) return load;
  std::string error = settings.Check(*load.asset, file);
  if (!error.empty()) return {nullptr, std::move(error)};
  return load;
}

// Sets up what depends on the body and animator: layer indices, last position, footstep volume and
// sprint cooldown. The indices are looked up by name here and then reused, so the layer names must
// be final before the call.
void SoldierAnimator::Initialize(engine::Animator* characterAnimator, ISoldierActor* actor,
                                 ISoldierActions* actionManager, const ISoldierIdentity* identity) {
  cAnimator_ = characterAnimator;
  actor_ = actor;
  actionManager_ = actionManager;
  identity_ = identity;
  animatorStateCheck.Setup(characterAnimator);
  // Without an animator each index becomes -1, which the weight-setting code skips.
  auto index = [&](const std::string& name) { return characterAnimator ? characterAnimator->GetLayerIndex(name) : -1; };
  turningLayerIndex_ = index(turningLayer);
  coverAimingRightLayerIndex_ = index(coverAimingRightLayer);
  coverAimingLeftLayerIndex_ = index(coverAimingLeftLayer);
  switchingWeaponLayerIndex_ = index(switchingWeaponLayer);
  reloadingLayerIndex_ = index(reloadingLayer);
  reloadingWithUpperBodyLayerIndex_ = index(reloadingWithUpperBodyLayer);
  throwingGrenadeLayerIndex_ = index(throwingGrenadeLayer);
  if (actor_) lastActorPosition = actor_->transform()->position();
  SetFootstepTriggerVolumeScale(0);
  sprintCooldownTimer_ = Utilities::CooldownTimer(sprintCooldown);
}

void SoldierAnimator::SetupPose(CharacterPoseHandler* poseHandler, PoseSmoother* poseSmoother) {
  poseHandler_ = poseHandler;
  poseSmoother_ = poseSmoother;
}

// Answers and remembers at once: lastPoseSmoothingGroup_ takes the new value, so a second call in
// the same update finds no change and returns false. Entering and leaving the group both count as
// a change.
bool SoldierAnimator::ShouldStartSmoothing() {
  engine::Animator* a = cAnimator_.Get();
  if (!a) return false;
  bool inGroup;
  if (auto cache = AnimatorExtensionForAnimatorInfoManager::GetAnimatorInfoManager(a); cache && cache->initialized() &&
                                                                                         cache->layerCount() > 0) {
    // During a transition the destination state decides, so smoothing begins with the blend and
    // not when it ends.
    inGroup = poseSmoothingGroup.Contains(cache->IsInTransition(0) ? cache->GetNextStateSnapshot(0).fullPathHash
                                                                  : cache->GetCurrentStateSnapshot(0).fullPathHash);
  } else {
    inGroup = poseSmoothingGroup.Contains(a->IsInTransition(0) ? a->GetNextStateSnapshot(0).fullPathHash
                                                               : a->GetCurrentStateSnapshot(0).fullPathHash);
  }
  const bool changed = inGroup != lastPoseSmoothingGroup_;
  lastPoseSmoothingGroup_ = inGroup;
  return changed;
}

void SoldierAnimator::HandlePoseSmoothing() {
  if (ShouldStartSmoothing())
    if (PoseSmoother* smoother = poseSmoother_.Get()) smoother->StartSmoothing();
}

void SoldierAnimator::UpdateLeftHandedWeight() {
  engine::Animator* a = cAnimator_.Get();
  CharacterPoseHandler* pose = poseHandler_.Get();
  if (a && pose) SoldierAnimation::UpdateLeftHandedWeight(*a, *pose);
}

// ---- replication

void SoldierAnimator::SetupSynchronization(QeSynchronization::KeyframeSynchronizationHandler* synchronizationHandler,
                                           QeSynchronization::AnimatorSynchronizationBase* animatorSynchronization,
                                           ActorSynchronization* actorSynchronization) {
  synchronizationHandler_ = synchronizationHandler;
  animatorSynchronization_ = animatorSynchronization;
  actorSynchronization_ = actorSynchronization;
}

// A keyframe counts when it is newer than the last local matching: with lastMatchingTime_ 12.0, a
// sync time of 12.0 is refused and 12.1 passes. A replicated matching still in progress refuses it
// as well.
bool SoldierAnimator::ShouldApplyActorSynchronization() const {
  QeSynchronization::KeyframeSynchronizationHandler* handler = synchronizationHandler_.Get();
  if (!handler || !(handler->lastSyncTime() > lastMatchingTime_)) return false;
  return !matchingInfo_ || !matchingInfo_->syncIsMatching() || matchingInfo_->syncIsMatchingEnded();
}

void SoldierAnimator::OnSyncAnimatorMove(float deltaTime) {
  (void)deltaTime;
  if (!ShouldApplyActorSynchronization()) return;
  ActorSynchronization* sync = actorSynchronization_.Get();
  if (wasMatching_ && sync && actor_) {
    // The body continues from where the local matching left it.
    sync->extrapolationPositionDrift = actor_->transform()->position() - sync->syncPositionWithOutErrorCorrection();
    // Cleared so that the drift is measured once, on the first synchronized update after the
    // matching; measuring it again would overwrite the offset with one from the body's later
    // position.
    wasMatching_ = false;
  }
  ApplyPositionSynchronization();
}

void SoldierAnimator::ApplyPositionSynchronization() {
  if (ActorSynchronization* sync = actorSynchronization_.Get()) sync->ApplyPositionSynchronization();
  appliedPositionSynchronization_ = true;
}

bool SoldierAnimator::ApplyAnimatorSynchronization(float deltaTime) {
  // Cleared first so that the result speaks for this call alone. SyncPlayAnimation, handed over as
  // the first callback, raises it when it jumps to a state.
  shouldProcessSecondaryAnimatorUpdate_ = false;
  if (QeSynchronization::AnimatorSynchronizationBase* sync = animatorSynchronization_.Get())
    sync->UpdateAnimator([this](int32_t h, int layer, float t) { SyncPlayAnimation(h, layer, t); },
                         [this](int32_t h, int layer, float t, float d) { SyncCrossfadeAnimation(h, layer, t, d); },
                         deltaTime);
  return shouldProcessSecondaryAnimatorUpdate_;
}

// The side with authority sends its state onward; without authority, or without an identity, the
// handler is marked dirty instead.
void SoldierAnimator::AfterSync() {
  if (QeSynchronization::KeyframeSynchronizationHandler* handler = synchronizationHandler_.Get()) {
    engine::NetworkIdentity* identity = handler->networkIdentity();
    if (identity && identity->hasAuthority()) handler->SendLocalSync();
    else handler->SetDirty();
  }
}

void SoldierAnimator::SyncPlayAnimation(int32_t fullPathHash, int layer, float normalizedTime) {
  engine::Animator* a = cAnimator_.Get();
  if (a && ShouldSyncAnimation(fullPathHash, layer, normalizedTime)) {
    a->Play(fullPathHash, layer, normalizedTime);
    shouldProcessSecondaryAnimatorUpdate_ = true;
    AfterSync();
  }
  // Runs even if the state was refused, so the matching ID keeps up with replication.
  if (matchingInfo_) matchingInfo_->SynchronizeMatchingID();
}

void SoldierAnimator::SyncCrossfadeAnimation(int32_t fullPathHash, int layer, float normalizedTime,
                                             float transitionDuration) {
  engine::Animator* a = cAnimator_.Get();
  if (a && ShouldSyncAnimation(fullPathHash, layer, normalizedTime)) {
    // An unseen body needs no blend: it jumps to the state.
    CharacterPoseHandler* pose = poseHandler_.Get();
    const bool visible = pose ? pose->IsCharacterVisible() : a->renderersVisible();
    if (visible) a->CrossFade(fullPathHash, transitionDuration, layer, normalizedTime);
    else a->Play(fullPathHash, layer, normalizedTime);
    AfterSync();
  }
  if (matchingInfo_) matchingInfo_->SynchronizeMatchingID();
}

// A refusal needs all of these: layer 0, a state the cache knows, a replicated matching whose ID
// equals the local one and is not 0, and a vault or climb tag. With local ID 3, a vault state is
// refused while the replicated ID is 3 and accepted once it is 4. Restarting the same matched
// motion midway would disturb it.
bool SoldierAnimator::ShouldSyncAnimation(int32_t fullPathHash, int layer, float normalizedTime) {
  (void)normalizedTime;
  if (layer != 0) return true;
  std::shared_ptr<AnimatorInfoManager> cache = animatorStateCheck.cAnimatorInfoManager();
  DetailedAnimatorStateInfo info;
  if (!cache || !cache->GetAnimatorStateInfo(layer, fullPathHash, info)) return true;
  if (!matchingInfo_ || !matchingInfo_->syncIsMatching() || matchingInfo_->matchingID() == 0 ||
      matchingInfo_->syncMatchingID() != matchingInfo_->matchingID())
    return true;
  return info.tagHash != Hash::vaultTag && info.tagHash != Hash::climbTag;
}

// ---- locomotion, turning, rotation

void SoldierAnimator::HandleLocomotion(float deltaTime, Vector3 localMoveVector) {
  engine::Animator* a = cAnimator_.Get();
  if (!a) return;
  // Without authority the movement parameters are left as they stand, and just the speed and
  // running weight are updated below.
  if (hasAuthority()) {
    // The order matters: locomotion wins over sprinting, so setSprintDirectionSpeed applies when
    // the first test fails. In the remaining case forward movement eases to 0 while the sideways
    // part still follows the input.
    if (localMoveVector.magnitude() >= minMoveMagnitudeToMove && animatorStateCheck.InLocomotion() &&
        !animatorStateCheck.MeleeAttacking())
      SetLocomotionSpeed(deltaTime, localMoveVector.x, localMoveVector.z, setMovementSpeed);
    else if (animatorStateCheck.Sprinting())
      SetLocomotionSpeed(deltaTime, localMoveVector.x, localMoveVector.z, setSprintDirectionSpeed);
    else
      SetLocomotionSpeed(deltaTime, localMoveVector.x, 0, setMovementSpeed);
  }
  a->SetFloat(Hash::movementSpeedFloat, characterMovementSpeed);
  SoldierAnimation::UpdateRunningWeight(*a, deltaTime, movementMagnitudeToStartRunning,
                                        maxMovementMagnitudeToAchieveMaxRunning, setRunningSpeed);
}

void SoldierAnimator::SetLocomotionSpeed(float deltaTime, float moveHorizontal, float moveVertical, float speed) {
  if (engine::Animator* a = cAnimator_.Get()) SoldierAnimation::SetLocomotionSpeed(*a, deltaTime, moveHorizontal, moveVertical, speed);
}

void SoldierAnimator::HandleTurning(float deltaTime, float angleToForward) {
  engine::Animator* a = cAnimator_.Get();
  if (!a) return;
  float locomotion = 0, melee = 0;
  const bool inLocomotion = animatorStateCheck.InLocomotion(locomotion);
  const bool meleeAttacking = animatorStateCheck.MeleeAttacking(melee);
  // The weights are zeroed when their checks fail, so l is 0 outside locomotion and falls as a
  // melee attack blends in.
  if (!inLocomotion) locomotion = 0;
  if (!meleeAttacking) melee = 0;
  const float l = locomotion * (1 - melee);
  // The limits are inverted: 1 when standing still, 0 from a magnitude of 0.95 up. A magnitude of
  // 0.475 gives 0.5, and with l at 0.5 the turning layer gets weight 0.25.
  const float s = Mathf::InverseLerp(0.95f, 0, std::hypot(a->GetFloat(Hash::moveHorizontalFloat), a->GetFloat(Hash::moveVerticalFloat)));
  // A turningResponse of 2 and an angle of 45° aim for a turning speed of 0.5, and the sign of the
  // angle gives the direction. Otherwise the parameter is damped back to 0 with its own time.
  if (startedToRotate_ && inLocomotion && !meleeAttacking)
    a->SetFloat(Hash::turningSpeedFloat, turningResponse * angleToForward / 180, setTurningSpeedDampTime, deltaTime);
  else
    a->SetFloat(Hash::turningSpeedFloat, 0, resetTurningSpeedDampTime, deltaTime);
  if (turningLayerIndex_ >= 0) a->SetLayerWeight(turningLayerIndex_, s * l);
}

// Turns nothing itself: it updates startedToRotate_ and hands the caller a rotation speed and an
// angle limit. The steps run from the control's values through movement to cover, each adjusting
// the result of the one before, so their order counts.
void SoldierAnimator::HandleRotation(const CharacterBasicControl& control, float angleToForward, bool wasVisible,
                                     float& rotateSpeed, float& maxAngleToForward) {
  engine::Animator* a = cAnimator_.Get();
  rotateSpeed = control.rotateSpeed;
  maxAngleToForward = control.maxAngleToForward;
  const float angle = std::abs(angleToForward);
  // Two thresholds keep the turn from stuttering: with 60 to start and 5 to stop, an angle of 30°
  // leaves startedToRotate_ as it was.
  if (control.canRotate > 0 && angle > control.maxAngleToForwardTriggeringTurning) startedToRotate_ = true;
  else if (angle < control.angleToStopTurning) startedToRotate_ = false;
  if (control.canRotate > 0 && !wasVisible) maxAngleToForward = 0;
  float locomotion = 0;
  if (a && animatorStateCheck.InLocomotion(locomotion) && !animatorStateCheck.MeleeAttacking()) {
    const float m = std::hypot(a->GetFloat(Hash::moveHorizontalFloat), a->GetFloat(Hash::moveVerticalFloat)) * locomotion;
    maxAngleToForward = Mathf::Lerp(maxAngleToForward, maxAngleToForwardWhenMoving, m);
    rotateSpeed = Mathf::Lerp(rotateSpeed, rotateSpeedWhenMoving, m);
    if (m > 0.1f) startedToRotate_ = true;
  }
  if (!animatorStateCheck.ExitingCover() && (animatorStateCheck.CoverEdgeAiming() || animatorStateCheck.Covering() ||
                                             animatorStateCheck.GoingToCover())) {
    std::shared_ptr<AnimatorInfoManager> cache = animatorStateCheck.cAnimatorInfoManager();
    // w is the weight of the states outside cover. At 0 the speed is 0, the limit 180 and the turn
    // is called off; at 0.25 a limit of 60 becomes 150 and a quarter of the speed remains. Without
    // a cache the values stay unchanged.
    const float w = cache ? nonCoveringStates.GetWeight(*cache, 0) : 1.0f;
    rotateSpeed = Mathf::Lerp(0, rotateSpeed, w);
    maxAngleToForward = Mathf::Lerp(180, maxAngleToForward, w);
    if (w == 0) startedToRotate_ = false;
  } else if (!startedToRotate_) {
    // A body that has not started to turn stays put until the angle passes the trigger or it
    // moves.
    rotateSpeed = 0;
  }
}

void SoldierAnimator::UpdateAimAngle(Vector3 aimTarget) {
  engine::Animator* a = cAnimator_.Get();
  if (a && actor_) SoldierAnimation::UpdateAimYaw(*a, *actor_->transform(), aimTarget);
}

void SoldierAnimator::OnAnimatorMotion(float deltaTime, Vector3 globalMoveVector, Vector3 faceDirection,
                                       bool isProcessingSecondaryAnimatorUpdate) {
  engine::Animator* a = cAnimator_.Get();
  if (!(deltaTime > 0) || !a || !actor_) return;
  appliedPositionSynchronization_ = false;
  isAnimatorMatching_ = OnAnimatorMatching();
  // While a matching drives the body, neither movement nor rotation from here may touch it.
  // wasMatching_ records this so that the first synchronized update afterwards can measure the
  // drift.
  if (isAnimatorMatching_) {
    wasMatching_ = true;
    return;
  }
  // A secondary animator update gets as far as the matching above and no further, so it neither
  // moves nor turns the body here.
  if (isProcessingSecondaryAnimatorUpdate) return;
  if (hasAuthority()) {
    wasMatching_ = false;
    float locomotion = 0, melee = 0;
    if (!animatorStateCheck.InLocomotion(locomotion)) locomotion = 0;
    if (!animatorStateCheck.MeleeAttacking(melee)) melee = 0;
    const float l = locomotion * (1 - melee);
    Vector3 rootVelocity = a->deltaPosition() * (1 / deltaTime);
    float evade = 0;
    // Scales root motion in step with the evade's weight: multiplier 1.4 at weight 0.5 gives 1.2,
    // and weight 0 leaves it unchanged.
    if (animatorStateCheck.Evading(evade)) rootVelocity = rootVelocity * (evade * (evadeRootMotionMultiplier - 1) + 1);
    const Vector3 target = Vector3::ClampMagnitude(globalMoveVector, 1) * (moveSpeed * characterMovementSpeed);
    // moveVelocity_ lasts between updates and closes part of the gap each time: moveBlendSpeed 10
    // over 0.02 s closes a fifth.
    moveVelocity_ = Vector3::Lerp(moveVelocity_, target, moveBlendSpeed * deltaTime);
    // Outside locomotion l is 0 and root motion alone moves the body; in full locomotion its share
    // is rootMotionWeight. With that at 0.2 and l at 0.5 the share is 0.6.
    const Vector3 velocity = Vector3::Lerp(moveVelocity_, rootVelocity, Mathf::Lerp(1, rootMotionWeight, l));
    actor_->Move(velocity, deltaTime);
  } else {
    OnSyncAnimatorMove(deltaTime);
  }
  OnAnimatorRotate(faceDirection);
}

void SoldierAnimator::OnAnimatorRotate(Vector3 faceDirection) {
  engine::Animator* a = cAnimator_.Get();
  if (a && actor_) SoldierAnimation::RotateByAnimator(*a, *actor_->transform(), faceDirection, turningLayerIndex_);
}

// ---- footsteps

void SoldierAnimator::EnableFootstepTrigger(bool value) { SwitchFootstepTriggers(value); }

void SoldierAnimator::HandleFootstepTriggers() {
  // The quality choice is about other soldiers' feet: the local player's own stay as their
  // set-up left them (on), whatever the choice or the camera's distance.
  if (hasAuthority()) return;
  // The player's quality choice, asked each time (always off on a server).
  const bool advancedFootsteps = Korvane::Settings::QualitySetting::enableAdvancedFootstep();
  // Without a body there is no distance to judge by, so the triggers can be switched off but not
  // on.
  if (!actor_) {
    if (!advancedFootsteps) SwitchFootstepTriggers(false);
    return;
  }
  RefreshFootstepTriggers(advancedFootsteps, PlayerReferences::cameraRig(), actor_->transform()->position());
}

void SoldierAnimator::HandleFootstep(float deltaTime) {
  if (actor_) UpdateFootstepVolume(deltaTime, actor_->transform()->position(), hasAuthority());
}

void SoldierAnimator::SetFootstepTriggerVolumeScale(float scale) { SetFootstepVolumeScale(scale, hasAuthority()); }

// ---- actions

void SoldierAnimator::HandleSprinting(bool tryToSprint) {
  engine::Animator* a = cAnimator_.Get();
  // A sprint that ends, whether by release or by a state that forbids it, takes the second branch
  // once and starts the cooldown; until that finishes, wanted stays false however long the input
  // is held.
  const bool wanted = tryToSprint && sprintCooldownTimer_.IsFinished() && animatorStateCheck.CanSprint();
  if (wanted) {
    wasSprinting_ = true;
  } else if (wasSprinting_) {
    sprintCooldownTimer_.SetCooldown(sprintCooldown, true);
    wasSprinting_ = false;
  }
  if (a) a->SetBool(Hash::sprintBool, wanted);
}

bool SoldierAnimator::HandleEvading(bool tryEvading, float evadeAngle) {
  if (!tryEvading || !actionManager_ || !CanEvade()) return false;
  actionManager_->TakeAction(SoldierActionId::Evade);
  // Written on an accepted evade alone, so a refused try leaves the angle of a running one
  // untouched.
  if (engine::Animator* a = cAnimator_.Get()) a->SetFloat(Hash::evadeAngleFloat, evadeAngle);
  return true;
}

bool SoldierAnimator::HandleThrowingGrenade(bool tryToThrowGrenade, const ISoldierInventory& inventory) {
  if (!tryToThrowGrenade || !actionManager_ || animatorStateCheck.Covering() || actionManager_->IsTakingAction() ||
      !CanThrowGrenade(inventory.currentWeapon()))
    return false;
  actionManager_->TakeAction(SoldierActionId::ThrowGrenade);
  return true;
}

bool SoldierAnimator::HandleMeleeAttack(bool tryToMeleeAttack, bool canMeleeCombo, std::optional<int> meleeAttackType) {
  if (!actionManager_) return false;
  const bool allowed = animatorStateCheck.CanMeleeAttack(canMeleeCombo);
  // While an attack runs, the call can stop it but not start another, so true means that an attack
  // began in this update.
  if (actionManager_->IsTakingAction(SoldierActionId::MeleeAttack)) {
    if (!allowed) actionManager_->StopAction(SoldierActionId::MeleeAttack);
    return false;
  }
  if (!tryToMeleeAttack || !allowed || actionManager_->IsTakingAction()) return false;
  if (engine::Animator* a = cAnimator_.Get()) a->SetInteger(Hash::meleeAttackTypeInt, meleeAttackType.value_or(0));
  actionManager_->TakeAction(SoldierActionId::MeleeAttack);
  return true;
}

bool SoldierAnimator::HandleReloading(bool tryToReload, const ISoldierInventory& inventory) {
  ISoldierWeapon* weapon = inventory.currentWeapon();
  // A running action does not by itself refuse a reload here, as IsTakingAction is not asked;
  // CanReload judges the weapon and the animator's state.
  if (!tryToReload || !weapon || !actionManager_ || !CanReload(weapon)) return false;
  // The type is set before the action is taken, so the animator already holds it when the action
  // begins.
  if (engine::Animator* a = cAnimator_.Get()) a->SetInteger(Hash::reloadTypeInt, weapon->reloadType());
  actionManager_->TakeAction(SoldierActionId::Reload);
  return true;
}

bool SoldierAnimator::HandleBoltAction(const ISoldierInventory& inventory) {
  ISoldierWeapon* weapon = inventory.currentWeapon();
  // No input is asked for: the bolt is worked as soon as the weapon and the animator's state allow
  // it and no other action is running.
  if (!weapon || !actionManager_ || !CanBoltAction(weapon) || actionManager_->IsTakingAction()) return false;
  if (engine::Animator* a = cAnimator_.Get()) a->SetInteger(Hash::boltActionTypeInt, weapon->boltActionType());
  actionManager_->TakeAction(SoldierActionId::BoltAction);
  return true;
}

bool SoldierAnimator::HandleWeaponSwitch(const ISoldierInventory& inventory) {
  int animationID = 0;
  if (!actionManager_ || actionManager_->IsTakingAction() || !inventory.ShouldSwitchWeapon(animationID) ||
      !CanSwitchWeapon(inventory.currentWeapon()))
    return false;
  if (engine::Animator* a = cAnimator_.Get()) a->SetInteger(Hash::nextWeaponAnimationIDInt, animationID);
  actionManager_->TakeAction(SoldierActionId::SwitchWeapon);
  return true;
}

// ---- weapon in hand, layers

void SoldierAnimator::HandleCurrentWeapon(ISoldierInventory& inventory) {
  std::shared_ptr<AnimatorInfoManager> cache = animatorStateCheck.cAnimatorInfoManager();
  const int layer = switchingWeaponLayerIndex_;
  if (!cache || layer < 0 || layer >= cache->layerCount()) return;
  // During a transition the state being entered counts, so a weapon change is timed by the
  // incoming clip.
  const engine::StateSnapshot& state =
      cache->IsInTransition(layer) ? cache->GetNextStateSnapshot(layer) : cache->GetCurrentStateSnapshot(layer);
  const float time = state.normalizedTime;
  float threshold = 0;
  if (equipStateInfos.TryGetValue(state.fullPathHash, threshold)) {
    // Fires on the update that crosses the threshold: at 0.4, times of 0.3, 0.5 and 0.7 act at 0.5
    // alone, since 0.5 is then the last time. The reset value -1 lets a threshold of 0 fire too.
    if (time >= threshold && threshold > lastEquipWeaponStateNormalizedTime_) {
      inventory.ApplyWeaponSwitch(false);
      inventory.EnableCurrentWeapon();
    }
    lastEquipWeaponStateNormalizedTime_ = time;
    // Clearing the other timer arms the holster for its next entry; otherwise its old time could
    // hide the threshold.
    lastHolsterWeaponStateNormalizedTime_ = -1;
  } else if (holsterStateInfos.TryGetValue(state.fullPathHash, threshold)) {
    if (time >= threshold && threshold > lastHolsterWeaponStateNormalizedTime_) inventory.DisableAllWeapons(true);
    lastHolsterWeaponStateNormalizedTime_ = time;
    lastEquipWeaponStateNormalizedTime_ = -1;
  } else {
    lastEquipWeaponStateNormalizedTime_ = -1;
    lastHolsterWeaponStateNormalizedTime_ = -1;
    // Away from both kinds of state no threshold can trigger the switch, so a soldier without
    // authority applies it here, before the current weapon is enabled.
    if (!hasAuthority()) inventory.ForceApplyingWeaponSwitch();
    inventory.EnableCurrentWeapon();
  }
}

void SoldierAnimator::HandleCurrentMeleeWeapon(ISoldierInventory& inventory) {
  if (animatorStateCheck.MeleeAttacking()) inventory.EnableCurrentMeleeWeapons();
  else inventory.DisableAllMeleeWeapons();
}

void SoldierAnimator::HandleReloadingLayer() {
  engine::Animator* a = cAnimator_.Get();
  if (!a) return;
  if (reloadingWithUpperBodyLayerIndex_ >= 0)
    a->SetLayerWeight(reloadingWithUpperBodyLayerIndex_, 1 - 0.5f * GetReloadWithoutUpperBodyWeight());
  CharacterAnimatorStateCheck& check = animatorStateCheck;
  // A weapon switch, vault or climb interrupts the reload, whose layer would otherwise go on
  // playing over the new motion.
  if (check.Reloading() && (check.SwitchingWeapon() || check.Vaulting() || check.LongVaulting() || check.Climbing()))
    ResetReloadingLayer();
}

float SoldierAnimator::GetReloadWithoutUpperBodyWeight() const {
  CharacterAnimatorStateCheck& check = const_cast<CharacterAnimatorStateCheck&>(animatorStateCheck);
  std::shared_ptr<AnimatorInfoManager> cache = check.cAnimatorInfoManager();
  if (!cache) return 0;
  return std::max(0.0f, reloadWithoutUpperBodyStates.GetWeight(*cache, true));
}

void SoldierAnimator::ResetLayer(int layerIndex, const AnimatorState& emptyState, float transitionDuration) {
  engine::Animator* a = cAnimator_.Get();
  std::shared_ptr<AnimatorInfoManager> cache = animatorStateCheck.cAnimatorInfoManager();
  if (a && cache) SoldierAnimation::ResetLayer(*a, *cache, layerIndex, emptyState.fullPathHash(), transitionDuration);
}

// ---- predicates

float SoldierAnimator::LayerWeight(int layer) const {
  CharacterAnimatorStateCheck& check = const_cast<CharacterAnimatorStateCheck&>(animatorStateCheck);
  std::shared_ptr<AnimatorInfoManager> cache = check.cAnimatorInfoManager();
  if (!cache || layer < 0 || layer >= cache->layerCount()) return 0;
  return cache->GetLayerWeight(layer);
}

// Shared by CanAim, CanShoot and CanAssistAim, so a state added here bars all three.
bool SoldierAnimator::Blocked() {
  CharacterAnimatorStateCheck& c = animatorStateCheck;
  return c.ThrowingGrenade() || c.Sprinting() || c.GoingToCover() || c.SwitchingWeapon() || c.MeleeAttacking() ||
         c.Reloading() || c.Evading();
}

bool SoldierAnimator::CoverAimLayerAbove(float threshold) const {
  return LayerWeight(coverAimingRightLayerIndex_) > threshold || LayerWeight(coverAimingLeftLayerIndex_) > threshold;
}

bool SoldierAnimator::AimTagOutsideTransition() {
  std::shared_ptr<AnimatorInfoManager> cache = animatorStateCheck.cAnimatorInfoManager();
  // During a transition the current tag belongs to the state being left, so it proves nothing yet.
  if (!cache || cache->layerCount() == 0 || cache->IsInTransition(0)) return false;
  const int32_t tag = cache->GetCurrentStateSnapshot(0).tagHash;
  return tag == Hash::coverEdgeAimTag || tag == Hash::crouchCoverAimUpTag;
}

bool SoldierAnimator::CanAim(bool aiming) {
  (void)aiming;
  if (Blocked()) return false;
  CharacterAnimatorStateCheck& c = animatorStateCheck;
  // Looser than CanShoot: some weight on a cover aiming layer is enough, and so is being on the
  // way into an edge or crouch aim.
  if (c.InLocomotion() || CoverAimLayerAbove(0) || c.GoingToCoverEdgeAim() || c.GoingToCrouchCoverAimUp()) return true;
  return AimTagOutsideTransition();
}

bool SoldierAnimator::CanShoot(bool aiming) {
  if (Blocked()) return false;
  if (animatorStateCheck.InLocomotion()) return true;
  // A soldier not yet aiming must wait until a layer is nearly full: at weight 0.5 this test
  // passes when aiming is true and fails when it is false.
  if (CoverAimLayerAbove(aiming ? 0.0f : 0.95f)) return true;
  return AimTagOutsideTransition();
}

bool SoldierAnimator::CanAssistAim(bool aiming) {
  (void)aiming;
  return !Blocked();
}

bool SoldierAnimator::CanSwitchWeapon(const ISoldierWeapon* weapon) {
  if (weapon && weapon->isProcessingShot()) return false;
  return animatorStateCheck.CanSwitchWeapon();
}

bool SoldierAnimator::CanThrowGrenade(const ISoldierWeapon* weapon) {
  if (weapon && weapon->isProcessingShot()) return false;
  return animatorStateCheck.CanThrowGrenade();
}

bool SoldierAnimator::CanReload(const ISoldierWeapon* weapon) {
  // Unlike a switch or a throw, reloading needs a weapon. The animator's state is judged before
  // the weapon itself is asked.
  if (!weapon || weapon->isProcessingShot() || !animatorStateCheck.CanReload()) return false;
  return weapon->CanReload();
}

bool SoldierAnimator::CanBoltAction(const ISoldierWeapon* weapon) {
  if (!weapon || weapon->isProcessingShot() || !animatorStateCheck.CanReload()) return false;
  return weapon->CanBoltAction();
}

bool SoldierAnimator::CanExitCover() {
  CharacterAnimatorStateCheck& c = animatorStateCheck;
  if (c.ThrowingGrenade() || c.ExitingCover()) return false;
  std::shared_ptr<AnimatorInfoManager> cache = c.cAnimatorInfoManager();
  // Leaving needs a settled pose: a transition on layer 0 refuses even between two cover states,
  // and a settled state must carry one of the four tags below.
  if (!cache || cache->layerCount() == 0 || cache->IsInTransition(0)) return false;
  const int32_t tag = cache->GetCurrentStateSnapshot(0).tagHash;
  return tag == Hash::coverIdleTag || tag == Hash::coverLocomotionTag || tag == Hash::coverEdgeAimTag ||
         tag == Hash::crouchCoverAimUpTag;
}

// Drops what the previous life left behind: a kept moveVelocity_ would carry the body on in its
// old direction. The last position is read from the body here, so the body should already stand at
// its new place.
void SoldierAnimator::OnRespawn() {
  startedToRotate_ = false;
  startedVaultingMatching_ = endedVaultingMatching_ = false;
  moveVelocity_ = Vector3{};
  if (actor_) lastActorPosition = actor_->transform()->position();
  SetFootstepTriggerVolumeScale(0);
}

void SoldierAnimator::OnDie() {
  if (deathSound.empty() || !actor_ || !engine::NetworkClient::active()) return;
  engine::Transform* camera = PlayerReferences::cameraRig();
  const Vector3 body = actor_->transform()->position();
  // 900 is 30 squared: a camera 20 away gives 400 and the sound may play, while at exactly 30 it
  // does not. The negated test refuses NaN too.
  if (!camera || !((camera->position() - body).sqrMagnitude() < 900)) return;
  if (ICharacterAnimatorEventActions* actions = ICharacterAnimatorEventActions::installed())
    actions->PlaySound(deathSound, body, Utilities::AudioSetting::soundEffectVolume(), 0);
}

void SoldierAnimator::Release() {
  if (engine::Animator* a = cAnimator_.Get()) AnimatorEventSMB::ReleaseAll(*a);
}

}  // namespace Korvane

namespace Korvane {

void SoldierAnimator::DeclareFields(engine::Fields<SoldierAnimator>& f) {
  using T = SoldierAnimator;
  // Each setting is declared under the name of its member, so the two should be changed together,
  // and a new setting needs its own entry here.
  f.Field("animatorStateCheck", &T::animatorStateCheck)
      .Field("setMovementSpeed", &T::setMovementSpeed)
      .Field("minMoveMagnitudeToMove", &T::minMoveMagnitudeToMove)
      .Field("moveBlendSpeed", &T::moveBlendSpeed)
      .Field("moveSpeed", &T::moveSpeed)
      .Field("rootMotionWeight", &T::rootMotionWeight)
      .Field("movementMagnitudeToStartRunning", &T::movementMagnitudeToStartRunning)
      .Field("maxMovementMagnitudeToAchieveMaxRunning", &T::maxMovementMagnitudeToAchieveMaxRunning)
      .Field("setRunningSpeed", &T::setRunningSpeed)
      .Field("maxAngleToForwardWhenMoving", &T::maxAngleToForwardWhenMoving)
      .Field("rotateSpeedWhenMoving", &T::rotateSpeedWhenMoving)
      .Field("evadeRootMotionMultiplier", &T::evadeRootMotionMultiplier)
      .Field("turningLayer", &T::turningLayer)
      .Field("turningResponse", &T::turningResponse)
      .Field("setTurningSpeedDampTime", &T::setTurningSpeedDampTime)
      .Field("resetTurningSpeedDampTime", &T::resetTurningSpeedDampTime)
      .Field("sprintCooldown", &T::sprintCooldown)
      .Field("setSprintDirectionSpeed", &T::setSprintDirectionSpeed)
      .Field("nonCoveringStates", &T::nonCoveringStates)
      .Field("poseSmoothingGroup", &T::poseSmoothingGroup)
      .Field("coverAimingRightLayer", &T::coverAimingRightLayer)
      .Field("coverAimingLeftLayer", &T::coverAimingLeftLayer)
      .Field("switchingWeaponLayer", &T::switchingWeaponLayer)
      .Field("holsterStateInfos", &T::holsterStateInfos)
      .Field("equipStateInfos", &T::equipStateInfos)
      .Field("reloadingLayer", &T::reloadingLayer)
      .Field("reloadingWithUpperBodyLayer", &T::reloadingWithUpperBodyLayer)
      .Field("reloadEmptyState", &T::reloadEmptyState)
      .Field("reloadWithoutUpperBodyStates", &T::reloadWithoutUpperBodyStates)
      .Field("throwingGrenadeLayer", &T::throwingGrenadeLayer)
      .Field("throwGrenadeEmptyState", &T::throwGrenadeEmptyState);
  FootstepTriggerGroup::DeclareFootstepFields(f);
  f.Field("deathSound", &T::deathSound)
      .Field("aimTargetCorrectionLerpSpeed", &T::aimTargetCorrectionLerpSpeed)
      .Field("rightCoveringStates", &T::rightCoveringStates)
      .Field("leftCoveringStates", &T::leftCoveringStates)
      .Field("forceFacingStartingLimit", &T::forceFacingStartingLimit)
      .Field("forceFacingEndingLimit", &T::forceFacingEndingLimit)
      .Field("coverAimSpeed", &T::coverAimSpeed)
      .Field("resetCoverAimSpeed", &T::resetCoverAimSpeed)
      .Field("coverAimingAngleLimitMin", &T::coverAimingAngleLimitMin)
      .Field("coverAimingAngleLimitMax", &T::coverAimingAngleLimitMax)
      .Field("disableCoverAimTime", &T::disableCoverAimTime)
      .Field("coverEdgeAimingAngleLimitWhenCoverEdgeAiming", &T::coverEdgeAimingAngleLimitWhenCoverEdgeAiming)
      .Field("coverEdgeAimingAngleLimitWhenNotCoverEdgeAiming", &T::coverEdgeAimingAngleLimitWhenNotCoverEdgeAiming)
      .Field("disableCoverEdgeAimTime", &T::disableCoverEdgeAimTime)
      .Field("angleToForceCrouchCoverAimUp", &T::angleToForceCrouchCoverAimUp)
      .Field("crouchCoverAimingUpAngleStartingLimitWhenCrouchCoverAimingUp",
             &T::crouchCoverAimingUpAngleStartingLimitWhenCrouchCoverAimingUp)
      .Field("crouchCoverAimingUpAngleEndingLimitWhenCrouchCoverAimingUp",
             &T::crouchCoverAimingUpAngleEndingLimitWhenCrouchCoverAimingUp)
      .Field("crouchCoverAimingUpAngleStartingLimitWhenNotCrouchCoverAimingUp",
             &T::crouchCoverAimingUpAngleStartingLimitWhenNotCrouchCoverAimingUp)
      .Field("crouchCoverAimingUpAngleEndingLimitWhenNotCrouchCoverAimingUp",
             &T::crouchCoverAimingUpAngleEndingLimitWhenNotCrouchCoverAimingUp)
      .Field("disableCoverAimUpTime", &T::disableCoverAimUpTime)
      .Field("keepCoverAimReloadingStates", &T::keepCoverAimReloadingStates)
      .Field("throwingGrenadeWhenCoveringAngleLimitMin", &T::throwingGrenadeWhenCoveringAngleLimitMin)
      .Field("throwingGrenadeWhenCoveringAngleLimitMax", &T::throwingGrenadeWhenCoveringAngleLimitMax)
      .Field("vaultControl", &T::vaultControl)
      .Field("longVaultControl", &T::longVaultControl)
      .Field("climbControl", &T::climbControl);
}

namespace {
// Sets the path again for a state that has a path but no hash yet; a state that has a hash, or has
// no path, is left as it is.
void Hashed(AnimatorState& state) {
  if (state.fullPathHash() == 0 && !state.fullPath().empty()) state.SetFullPath(state.fullPath());
}
// A table filled in code (no stored pairs) keeps what it holds.
void Built(AnimatorStateNormalizedTimeDictionary& table) {
  if (table.stateNormalizedTimes.empty()) return;
  // Taken by reference so that the changes land in the stored pairs, and done before
  // OnAfterDeserialize so that it finds the states already prepared.
  for (auto& pair : table.stateNormalizedTimes) Hashed(pair.state);
  table.OnAfterDeserialize();
}
}  // namespace

void SoldierAnimator::OnAfterDeserialize() {
  CharacterAnimatorStateCheck& c = animatorStateCheck;
  // Lists state sets of this class and of the check it owns; leftCoveringStates appears in both,
  // as two separate sets. A set that is added but not listed here misses its Init.
  for (AnimatorStates* set : {&c.coveringStates, &c.crouchCoveringStates, &c.coverAimingStates, &c.leftCoveringStates,
                              &c.coverEdgeAimingStates, &c.crouchCoverAimingUpStates, &c.animationImportantStates,
                              &nonCoveringStates, &poseSmoothingGroup, &reloadWithoutUpperBodyStates,
                              &rightCoveringStates, &leftCoveringStates, &keepCoverAimReloadingStates}) {
    if (set->layerNames.empty()) set->OnBeforeSerialize();
    set->Init();
  }
  Built(holsterStateInfos);
  Built(equipStateInfos);
  Hashed(reloadEmptyState);
  Hashed(throwGrenadeEmptyState);
}

}  // namespace Korvane

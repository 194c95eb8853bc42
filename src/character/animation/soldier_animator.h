#pragma once
// SoldierAnimator: drives one soldier's animator from the decisions the player component
// passes in. It sets the locomotion, turning and action parameters, takes actions in the
// registry, swaps the weapon in the hand at the switch animation's thresholds, cuts reloads
// off, moves and turns the body from scripted and root motion, sets the feet's footstep
// volume, and answers which actions the current animation allows. A plain object owned by the
// player component; everything runs on the main thread in that component's frame steps.
//
// What it needs of the weapons, inventory, body and registry comes through the interfaces of
// soldier_interfaces.h; the cover and the vault and climb targets through soldier_cover.h.
// Cover aiming, the peek and aim-up decisions, vault and climb matching and the aim-target
// correction live in soldier_animator_cover.cpp.
//
// LoadSoldierController refuses a controller that lacks a layer or a parameter the soldier
// drives, naming the file and the field.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "character/animation/animator_state_check.h"
#include "character/animation/animator_state_sets.h"
#include "character/animation/character_pose_handler.h"
#include "character/animation/character_state_group_blender.h"
#include "character/animation/footsteps.h"
#include "character/animation/pose_smoother.h"
#include "character/animation/soldier_animation_steps.h"
#include "character/animation/soldier_cover.h"
#include "character/animation/soldier_interfaces.h"
#include "engine/anim/animator.h"
#include "engine/core/ref.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"
#include "foundation/cooldown_timer.h"
#include "gameserver/replication/animator_synchronization.h"
#include "gameserver/replication/body_synchronization.h"
#include "gameserver/replication/keyframe_synchronization_handler.h"

namespace Korvane {

class SoldierAnimator : public FootstepTriggerGroup {
 public:
  CharacterAnimatorStateCheck animatorStateCheck;
  float setMovementSpeed = 2.5f;
  float minMoveMagnitudeToMove = 0.05f;
  float moveBlendSpeed = 7;
  float moveSpeed = 3.5f;
  float rootMotionWeight = 0.5f;
  float movementMagnitudeToStartRunning = 0.45f;
  float maxMovementMagnitudeToAchieveMaxRunning = 0.8f;
  float setRunningSpeed = 2.5f;
  float maxAngleToForwardWhenMoving = 20;
  float rotateSpeedWhenMoving = 7;
  float evadeRootMotionMultiplier = 1;
  std::string turningLayer = "Turning";
  float turningResponse = 7;
  float setTurningSpeedDampTime = 0.03f;
  float resetTurningSpeedDampTime = 0.1f;
  float sprintCooldown = 0.7f;
  float setSprintDirectionSpeed = 1.5f;
  AnimatorStates nonCoveringStates;
  // Entering or leaving one of these states blends the pose from the last frame's.
  AnimatorStates poseSmoothingGroup;
  std::string coverAimingRightLayer = "CoverAimingRight";
  std::string coverAimingLeftLayer = "CoverAimingLeft";
  std::string switchingWeaponLayer = "SwitchingWeapon";
  AnimatorStateNormalizedTimeDictionary holsterStateInfos;
  AnimatorStateNormalizedTimeDictionary equipStateInfos;
  std::string reloadingLayer = "Reloading";
  std::string reloadingWithUpperBodyLayer = "ReloadingWithUpperBody";
  AnimatorState reloadEmptyState;
  AnimatorStates reloadWithoutUpperBodyStates;
  std::string throwingGrenadeLayer = "ThrowingGrenade";
  AnimatorState throwGrenadeEmptyState;
  std::string deathSound;  // a sound item's content name; empty for none

  // ---- cover aiming and matching settings
  float aimTargetCorrectionLerpSpeed = 15;
  AnimatorStates rightCoveringStates;
  AnimatorStates leftCoveringStates;
  float forceFacingStartingLimit = 55;
  float forceFacingEndingLimit = 85;
  float coverAimSpeed = 7;
  float resetCoverAimSpeed = 3.5f;
  float coverAimingAngleLimitMin = 30;
  float coverAimingAngleLimitMax = 330;
  float disableCoverAimTime = 0.15f;
  float coverEdgeAimingAngleLimitWhenCoverEdgeAiming = 70;
  float coverEdgeAimingAngleLimitWhenNotCoverEdgeAiming = 60;
  float disableCoverEdgeAimTime = 0.3f;
  float angleToForceCrouchCoverAimUp = 10;
  float crouchCoverAimingUpAngleStartingLimitWhenCrouchCoverAimingUp = 70;
  float crouchCoverAimingUpAngleEndingLimitWhenCrouchCoverAimingUp = 90;
  float crouchCoverAimingUpAngleStartingLimitWhenNotCrouchCoverAimingUp = 60;
  float crouchCoverAimingUpAngleEndingLimitWhenNotCrouchCoverAimingUp = 80;
  float disableCoverAimUpTime = 0.3f;
  AnimatorStates keepCoverAimReloadingStates;
  float throwingGrenadeWhenCoveringAngleLimitMin = 60;
  float throwingGrenadeWhenCoveringAngleLimitMax = 300;
  VaultControl vaultControl;
  VaultControl longVaultControl;
  ClimbControl climbControl;

  // The character attributes' movement speed factor; the owner keeps it current.
  float characterMovementSpeed = 1;

  // The settings a template sets (under the soldier's "animator" field).
  static void DeclareFields(engine::Fields<SoldierAnimator>& f);
  // After the settings were read: the state sets and tables build their lookups, and states
  // given by path alone get their hashes.
  void OnAfterDeserialize();

  // The layers and parameters a soldier controller must have.
  using Requirement = SoldierAnimation::ControllerRequirement;
  std::vector<Requirement> Requirements() const;
  // Empty when the controller serves; else "<file>: <field>: <what is missing>".
  std::string Check(const engine::AnimatorController& controller, std::string_view file) const;

  // ---- start-up
  void Initialize(engine::Animator* characterAnimator, ISoldierActor* actor, ISoldierActions* actionManager,
                  const ISoldierIdentity* identity);
  void Setup() { EnableFootstepTrigger(hasAuthority()); }
  bool hasAuthority() const { return !identity_ || identity_->hasAuthority(); }

  // Replication: the keyframe handler and animator synchronization of this soldier, and the
  // player's matching state (each may be null).
  void SetupSynchronization(QeSynchronization::KeyframeSynchronizationHandler* synchronizationHandler,
                            QeSynchronization::AnimatorSynchronizationBase* animatorSynchronization,
                            ActorSynchronization* actorSynchronization = nullptr);
  void SetupMatchingAnimator(ISoldierMatchingInfo* matchingInfo) { matchingInfo_ = matchingInfo; }
  // The soldier's pose finishing (either may be null: no smoothing, no handedness).
  void SetupPose(CharacterPoseHandler* poseHandler, PoseSmoother* poseSmoother);
  CharacterPoseHandler* poseHandler() const { return poseHandler_.Get(); }
  PoseSmoother* poseSmoother() const { return poseSmoother_.Get(); }
  void SetupMatchingAnimator(ISoldierMatchingInfo* matchingInfo, ISoldierVaultingInfo* vaultingInfo,
                             ISoldierClimbingInfo* climbingInfo) {
    matchingInfo_ = matchingInfo;
    vaultingInfo_ = vaultingInfo;
    climbingInfo_ = climbingInfo;
  }
  void SetupCoverAnimator(ISoldierCoveringInfo* coveringInfo, CoverPlacement moveToCoverPosRot,
                          CoverPlacement moveToCoverEdgeAimingPosRot, CoverEdgeAimingPointCheck checkForCoverEdgeAimingPoint,
                          CoverPlacement moveToCrouchCoverAimingUpPosRot);

  // ---- cover aiming (true: the aim began this step)
  bool HandleCoverAiming(float deltaTime, bool tryCoverAiming);
  bool HandleCoverEdgeAiming(bool tryCoverEdgeAiming);
  bool HandleCrouchCoverAimingUp(bool tryCrouchCoverAimingUp);
  void HandleCoverFaceDirection();
  bool HandleThrowingGrenadeWhenCovering(bool tryToThrowGrenade, const ISoldierInventory& inventory);
  void UpdateCoverAimingState();
  void UpdateCoverPeekingWeight();
  bool CanCoverAim() { return animatorStateCheck.CanCoverAim(); }
  bool CanCoverEdgeAiming();
  bool CanCrouchCoverAimingUp();
  bool CoverAiming() const;
  bool ShouldForceChangingFaceDirection(float startingLimit, float endingLimit, bool& forceFacingRight) const;
  float coverAimWeight() const { return coverAimWeight_; }

  // ---- vault, climb and cover matching (the first part of every root-motion step)
  bool OnAnimatorMatching();
  bool ClimbingMatch();
  bool VaultingMatch();
  bool IsVaultingMatching();
  bool IsLongVaultingMatching();
  bool IsClimbingMatching();
  bool isAnimatorMatching() const { return isAnimatorMatching_; }
  // While leaving cover, throwing from it or peeking past its edge, keeps the aim on the
  // cover's side.
  void CorrectAimTarget(float deltaTime, engine::Vector3& aimTarget);

  // ---- replicated animator state (remote copies)
  // Plays back the replicated parameters and states; true when a state was played at once,
  // so that the animator needs another evaluation.
  bool ApplyAnimatorSynchronization(float deltaTime);
  void SyncPlayAnimation(int32_t fullPathHash, int layer, float normalizedTime);
  // transitionDuration: a fraction of the current state's length, as the synchronization gives it.
  void SyncCrossfadeAnimation(int32_t fullPathHash, int layer, float normalizedTime, float transitionDuration);
  // False only for a vault or climb state of layer 0 that replays the matching this copy is
  // already doing.
  bool ShouldSyncAnimation(int32_t fullPathHash, int layer, float normalizedTime);

  // ---- per step
  void HandleLocomotion(float deltaTime, engine::Vector3 localMoveVector);
  void SetLocomotionSpeed(float deltaTime, float moveHorizontal, float moveVertical, float speed);
  void HandleTurning(float deltaTime, float angleToForward);
  void HandleRotation(const CharacterBasicControl& characterBasicControl, float angleToForward, bool wasVisible,
                      float& rotateSpeed, float& maxAngleToForward);
  void UpdateAimAngle(engine::Vector3 aimTarget);
  void OnAnimatorMotion(float deltaTime, engine::Vector3 globalMoveVector, engine::Vector3 faceDirection,
                        bool isProcessingSecondaryAnimatorUpdate);
  void OnAnimatorRotate(engine::Vector3 faceDirection);
  // A remote copy's body follows the replicated position once a sync newer than its last
  // matching has come and the replicated matching is over.
  void OnSyncAnimatorMove(float deltaTime);
  bool ShouldApplyActorSynchronization() const;
  void ApplyPositionSynchronization();
  bool appliedPositionSynchronization() const { return appliedPositionSynchronization_; }

  // ---- pose (every copy on a client, after the pose step)
  // True when the soldier entered or left poseSmoothingGroup since the last call (during a
  // transition the next state counts).
  bool ShouldStartSmoothing();
  void HandlePoseSmoothing();
  // The float LeftHandedWeight: the pose handler's left-handed states' weight on layer 0.
  void UpdateLeftHandedWeight();
  engine::Vector3 moveVelocity() const { return moveVelocity_; }
  bool startedToRotate() const { return startedToRotate_; }

  // ---- footsteps
  void EnableFootstepTrigger(bool value);
  void HandleFootstepTriggers();
  void HandleFootstep(float deltaTime);
  void SetFootstepTriggerVolumeScale(float scale);

  // ---- actions (with authority)
  void HandleSprinting(bool tryToSprint);
  bool HandleEvading(bool tryEvading, float evadeAngle);
  bool HandleThrowingGrenade(bool tryToThrowGrenade, const ISoldierInventory& inventory);
  // meleeAttackType: the melee item's, none without an item.
  bool HandleMeleeAttack(bool tryToMeleeAttack, bool canMeleeCombo, std::optional<int> meleeAttackType);
  bool HandleReloading(bool tryToReload, const ISoldierInventory& inventory);
  bool HandleBoltAction(const ISoldierInventory& inventory);
  bool HandleWeaponSwitch(const ISoldierInventory& inventory);

  // ---- weapon in hand and layers (every copy)
  void HandleCurrentWeapon(ISoldierInventory& inventory);
  void HandleCurrentMeleeWeapon(ISoldierInventory& inventory);
  void HandleReloadingLayer();
  float GetReloadWithoutUpperBodyWeight() const;
  void ResetLayer(int layerIndex, const AnimatorState& emptyState, float transitionDuration);
  void ResetReloadingLayer() { ResetLayer(reloadingLayerIndex_, reloadEmptyState, 0.15f); }
  void ResetThrowingGrenadeLayer() { ResetLayer(throwingGrenadeLayerIndex_, throwGrenadeEmptyState, 0.15f); }

  // ---- what the current animation allows
  bool CanSwitchWeapon(const ISoldierWeapon* currentWeapon);
  bool CanThrowGrenade(const ISoldierWeapon* currentWeapon);
  bool CanReload(const ISoldierWeapon* currentWeapon);
  bool CanBoltAction(const ISoldierWeapon* currentWeapon);
  bool CanUseScope(bool usingScope) { return CanShoot(usingScope); }
  bool CanAim(bool aiming);
  bool CanAssistAim(bool aiming);
  bool CanShoot(bool aiming);
  bool CanVault() { return animatorStateCheck.CanVault(); }
  bool CanClimb() { return animatorStateCheck.CanClimb(); }
  bool CanEvade() { return animatorStateCheck.CanEvade(); }
  bool CanEnterCover() { return animatorStateCheck.CanEnterCover(); }
  bool CanExitCover();

  // ---- life
  void OnRespawn();
  // The death sound, where a client runs and the local camera is within 30 m of the body.
  void OnDie();
  // Forgets the event bookkeeping of this soldier's animator; call when the soldier goes away.
  void Release();

  int turningLayerIndex() const { return turningLayerIndex_; }
  int reloadingLayerIndex() const { return reloadingLayerIndex_; }
  int switchingWeaponLayerIndex() const { return switchingWeaponLayerIndex_; }

 private:
  bool Blocked();
  bool CoverAimLayerAbove(float threshold) const;
  bool AimTagOutsideTransition();
  float LayerWeight(int layer) const;

  engine::Ref<engine::Animator> cAnimator_;
  ISoldierActor* actor_ = nullptr;
  ISoldierActions* actionManager_ = nullptr;
  const ISoldierIdentity* identity_ = nullptr;
  engine::Ref<QeSynchronization::KeyframeSynchronizationHandler> synchronizationHandler_;
  engine::Ref<QeSynchronization::AnimatorSynchronizationBase> animatorSynchronization_;
  ISoldierMatchingInfo* matchingInfo_ = nullptr;
  engine::Ref<ActorSynchronization> actorSynchronization_;
  engine::Ref<CharacterPoseHandler> poseHandler_;
  engine::Ref<PoseSmoother> poseSmoother_;
  bool lastPoseSmoothingGroup_ = false;
  // Cover and matching state.
  float FaceAngle() const;
  float CoverAimAngle(bool facingLeft) const;
  bool FacingLeftInTransition();
  bool CurrentOrNextTagged(int32_t tag);
  float MatchingTime(int32_t tag);
  bool Match(bool active, const InteractionMatching& control, const InteractionTarget& target, int32_t tag,
             engine::Vector3& startPos, engine::Quaternion& startRot, bool& anticlockwise, bool& started, bool& ended,
             engine::Vector3 inertiaAtEnd, engine::Vector3 inertiaOnSnap);
  ISoldierCoveringInfo* coveringInfo_ = nullptr;
  ISoldierVaultingInfo* vaultingInfo_ = nullptr;
  ISoldierClimbingInfo* climbingInfo_ = nullptr;
  CoverPlacement moveToCoverPosRot_, moveToCoverEdgeAimingPosRot_, moveToCrouchCoverAimingUpPosRot_;
  CoverEdgeAimingPointCheck checkForCoverEdgeAimingPoint_;
  float disableCoverAimTimer_ = 0, disableCoverEdgeAimTimer_ = 0, disableCoverAimUpTimer_ = 0;
  float coverAimWeightSmoothTimer_ = 0;
  float coverAimWeight_ = 0;
  bool startedVaultingMatching_ = false, endedVaultingMatching_ = false;
  bool startedClimbingMatching_ = false, endedClimbingMatching_ = false;
  bool anticlockwiseVaulting_ = false, anticlockwiseClimbing_ = false;
  bool isAnimatorMatching_ = false;
  engine::Vector3 vaultingStartPos_{}, climbingStartPos_{};
  engine::Quaternion vaultingStartRot_ = engine::Quaternion::identity, climbingStartRot_ = engine::Quaternion::identity;
  engine::Vector3 lastCorrectedAimTarget_{};
  bool appliedPositionSynchronization_ = false;
  bool wasMatching_ = false;
  float lastMatchingTime_ = 0;  // set by the vault and climb matching
  bool shouldProcessSecondaryAnimatorUpdate_ = false;
  void AfterSync();
  engine::Vector3 moveVelocity_{};
  int turningLayerIndex_ = -1;
  int coverAimingRightLayerIndex_ = -1;
  int coverAimingLeftLayerIndex_ = -1;
  int switchingWeaponLayerIndex_ = -1;
  int reloadingLayerIndex_ = -1;
  int reloadingWithUpperBodyLayerIndex_ = -1;
  int throwingGrenadeLayerIndex_ = -1;
  float lastHolsterWeaponStateNormalizedTime_ = -1;
  float lastEquipWeaponStateNormalizedTime_ = -1;
  Utilities::CooldownTimer sprintCooldownTimer_;
  bool wasSprinting_ = false;
  bool startedToRotate_ = false;
};

// The controller document, refused when it lacks what `settings` drives.
engine::AssetLoad<engine::AnimatorController> LoadSoldierController(std::string_view text, std::string_view file,
                                                                   const SoldierAnimator& settings = {});

}  // namespace Korvane

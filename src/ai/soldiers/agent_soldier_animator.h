#pragma once
// AgentSoldierAnimator: the plain object through which a computer-driven soldier drives its
// animator. The soldier's animator layer (AISoldierAnimator) makes exactly one, hands it its
// references in Initialize and calls its operations during the soldier's update. The
// navigation agent moves the body; this object turns the agent's motion into the locomotion
// and turning parameters and, the other way, the animator's root motion into agent velocity.
// It holds the soldier's animation tuning and sounds, takes the one-shot actions (reload 9,
// bolt action 10, throw 11, the cover throws 12 to 15, evade 17) through the soldier's action
// registry, answers what the current animation allows, and plays back the replicated animator
// state on remote copies.
//
// Its cover operations (cover aim, edge lean-out, aiming up from a crouching cover, turning
// the back, the cover throws, CanShoot and CanExitCover) live in agent_soldier_cover.cpp.
//
// CheckAgentSoldierController refuses a controller that lacks a parameter or layer the
// soldier drives, naming it. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/soldiers/steady_covering_info.h"
#include "character/animation/animator_state_check.h"
#include "character/animation/animator_state_sets.h"
#include "character/animation/character_pose_handler.h"
#include "character/animation/character_state_group_blender.h"
#include "character/animation/pose_smoother.h"
#include "engine/anim/animator.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/math/vector3.h"
#include "engine/nav/nav_agent.h"
#include "foundation/audio_players.h"
#include "foundation/cooldown_timer.h"
#include "gameserver/replication/animator_synchronization.h"
#include "gameserver/replication/body_synchronization.h"
#include "gameserver/replication/keyframe_synchronization_handler.h"

namespace Korvane {

class ActionManager;
class AISoldierMotor;
class CharacterWeapon;
class IDamageDealer;

// A sound effect of one soldier's own: copying the settings (a template's instantiation)
// gives the copy a fresh one, playing nothing.
class SoldierSoundEffect {
 public:
  SoldierSoundEffect() : effect_(std::make_unique<RandomSoundEffect>()) {}
  SoldierSoundEffect(const SoldierSoundEffect&) : SoldierSoundEffect() {}
  SoldierSoundEffect& operator=(const SoldierSoundEffect&) { return *this; }
  RandomSoundEffect* operator->() const { return effect_.get(); }
  RandomSoundEffect& operator*() const { return *effect_; }

 private:
  std::unique_ptr<RandomSoundEffect> effect_;
};

class AgentSoldierAnimator {
 public:
  // ---- settings (under the soldier's "agentAnimator" field on the template)
  AnimatorStates rootMotionStates;
  float locomotionSpeed = 2;
  float setMovementSpeed = 2.5f;
  float rotateSpeedWhenMoving = 7;
  float localMovementSpeedLerpSpeed = 10;
  float movementMagnitudeToStartRunning = 0.45f;
  float maxMovementMagnitudeToAchieveMaxRunning = 0.8f;
  float setRunningSpeed = 2.5f;
  std::string turningLayer = "Turning";
  float turningResponse = 7;
  float setTurningSpeedDampTime = 0.03f;
  float resetTurningSpeedDampTime = 0.1f;
  float sprintingSpeed = 3;
  float sprintCooldown = 0.7f;
  float shootOriginOffset = 1.5f;
  std::string reloadingLayer = "Reloading";
  std::string reloadingWithUpperBodyLayer = "ReloadingWithUpperBody";
  AnimatorState reloadEmptyState;
  AnimatorStates reloadWithoutUpperBodyStates;
  AnimatorStates poseSmoothingGroup;
  std::string deathSound;  // a sound item's content name; empty for none
  CharacterAnimatorStateCheck animatorStateCheck;
  int takingDamageLayerIndex = 2;
  AnimatorStates takingDamageStates;
  float nextTakingDamageThreshold = 0.6f;
  SoldierSoundEffect moanSoundEffect;
  SoldierSoundEffect dieSoundEffect;
  SoldierSoundEffect hurtSoundEffect;

  // ---- cover settings
  float throwingGrenadeWhenCoveringAngleLimitMin = 60;
  float throwingGrenadeWhenCoveringAngleLimitMax = 300;
  AnimatorStates keepCoverAimReloadingStates;
  AnimatorStates rightCoveringStates;
  AnimatorStates leftCoveringStates;
  AnimatorStates nonCoveringStates;
  float forceFacingStartingLimit = 55;
  float forceFacingEndingLimit = 85;
  std::string coverAimingRightLayer = "CoverAimingRight";
  std::string coverAimingLeftLayer = "CoverAimingLeft";
  float coverAimSpeed = 7;
  float resetCoverAimSpeed = 3.5f;
  float coverAimingAngleLimitMin = 30;
  float coverAimingAngleLimitMax = 330;
  float disableCoverAimTime = 0.15f;
  float coverEdgeAimingAngleLimitWhenCoverEdgeAiming = 70;
  float coverEdgeAimingAngleLimitWhenNotCoverEdgeAiming = 60;
  float disableCoverEdgeAimTime = 0.3f;
  float crouchCoverAimingUpAngleStartingLimitWhenCrouchCoverAimingUp = 90;
  float crouchCoverAimingUpAngleEndingLimitWhenCrouchCoverAimingUp = 90;
  float crouchCoverAimingUpAngleStartingLimitWhenNotCrouchCoverAimingUp = 80;
  float crouchCoverAimingUpAngleEndingLimitWhenNotCrouchCoverAimingUp = 80;
  float disableCoverAimUpTime = 0.3f;

  AgentSoldierAnimator();
  AgentSoldierAnimator(const AgentSoldierAnimator&) = default;
  AgentSoldierAnimator& operator=(const AgentSoldierAnimator&) = default;
  virtual ~AgentSoldierAnimator() = default;

  static void DeclareFields(engine::Fields<AgentSoldierAnimator>& f);
  // After the settings were read: the state sets build their lookups.
  void OnAfterDeserialize();

  // The parameters and layers the soldier drives; empty when `controller` has them all, else
  // "<file>: <what is missing>" naming the first one missing.
  std::string Check(const engine::AnimatorController& controller, std::string_view file) const;

  // ---- setting up
  // The references from the soldier: its transform, agent, keyframe handler and transform
  // synchronization (from the motor), its animator, animator synchronization, pose handler
  // and pose smoother (found on the object), and its action registry.
  virtual void Initialize(AISoldierMotor& soldier, engine::Animator* animator);
  virtual void SetupCoverAnimator(ISteadyCoveringInfo* coveringInfo, SoldierCoverPlacement moveToCoverPosRot,
                                  SoldierCoverPlacement moveToCoverEdgeAimingPosRot,
                                  SoldierCoverPlacement moveToCrouchCoverAimingUpPosRot);

  // ---- per update
  virtual void HandleAgentSpeed(float deltaTime);
  virtual void HandleLocomotion(float deltaTime);
  virtual void SetLocomotionSpeed(float deltaTime, float moveHorizontal, float moveVertical, float speed);
  virtual void HandleTurning(float angleToForward, float deltaTime);
  virtual void HandleRotation(const CharacterBasicControl& control, float angleToForward, bool wasVisible,
                              float& rotateSpeed, float& maxAngleToForward);
  virtual bool HandleSprinting(bool tryToSprint);
  virtual bool HandleEvading(bool tryEvading, float evadeAngle);
  virtual bool HandleThrowingGrenade(bool tryToThrowGrenade);
  virtual bool HandleReloading(bool tryToReload, CharacterWeapon* currentWeapon);
  virtual bool HandleBoltAction(CharacterWeapon* currentWeapon);
  virtual void HandleReloadingLayer();
  virtual void UpdateAimAngle(engine::Vector3 aimTarget);
  virtual void UpdateLeftHandedWeight();
  virtual void HandleSoundEffects();
  virtual void HandlePoseSmoothing();
  virtual bool ShouldStartSmoothing();

  // ---- root motion
  virtual void OnAnimatorMove(float deltaTime, int lod, engine::Vector3 faceDirection,
                              bool isProcessingSecondaryAnimatorUpdate);
  virtual void OnAnimatorRotate(engine::Vector3 faceDirection);
  virtual bool OnAnimatorMatching(float deltaTime);
  virtual void OnSyncAnimatorMove(float deltaTime);
  virtual bool ShouldApplyTransformSynchronization() { return true; }
  void ApplyPositionSynchronization();

  // ---- animator replication (remote copies)
  virtual bool ApplyAnimatorSynchronization(float deltaTime);
  void SyncPlayAnimation(std::int32_t fullPathHash, int layer, float normalizedTime);
  void SyncCrossfadeAnimation(std::int32_t fullPathHash, int layer, float normalizedTime, float transitionDuration);

  // ---- questions
  virtual bool CanEvade();
  virtual bool CanReload(CharacterWeapon* weapon);
  virtual bool CanBoltAction(CharacterWeapon* weapon);
  virtual bool CanThrowGrenade();
  bool CanEnterCover();
  bool CanExitCover();
  virtual bool CanShoot(bool aiming, bool allowShootingWhenSprinting);
  bool AgentCanMove();
  virtual engine::Vector3 GetShootOrigin() const;

  // ---- reloading layer
  float GetReloadWithoutUpperBodyWeight() const;
  void ResetLayer(int layerIndex, const AnimatorState& emptyState, float transitionDuration);
  void ResetReloadingLayer() { ResetLayer(reloadingLayerIndex_, reloadEmptyState, 0.15f); }

  // ---- life
  virtual void OnDie(IDamageDealer* killer);
  virtual void OnRespawn();
  virtual void OnRespawnLate() {}
  virtual void FadeOutSpeak(float time);
  virtual void TriggerTakingDamageState();

  // ---- cover (agent_soldier_cover.cpp)
  // True on the update in which the aim is newly raised.
  virtual bool HandleCoverAiming(float deltaTime, bool tryCoverAiming);
  // Client processes: the aim weight onto the cover-aiming layers, and "CoverAiming".
  virtual void UpdateCoverAimingState();
  // While leaning out: decides whether to stop.
  void HandleCoverEdgeAiming(bool tryCoverEdgeAiming);
  // Starts a lean-out at one edge; true when it did.
  bool HandleCoverEdgeAiming(bool tryCoverEdgeAiming, bool rightCoverEdge);
  virtual bool HandleCrouchCoverAimingUp(bool tryCrouchCoverAimingUp);
  virtual void HandleCoverFaceDirection();
  virtual bool HandleThrowingGrenadeWhenCovering(bool tryToThrowGrenade);
  bool CanCoverAim();
  bool CanCoverEdgeAiming();
  bool CanCrouchCoverAimingUp();
  bool CoverAiming() const;
  bool ShouldForceChangingFaceDirection(float startingLimit, float endingLimit, bool& forceFacingRight) const;

  // ---- accessors
  AISoldierMotor* motor() const { return motor_; }
  engine::Transform* transform() const { return transform_.Get(); }
  engine::NavAgent* agent() const { return agent_.Get(); }
  engine::Animator* cAnimator() const { return cAnimator_.Get(); }
  QeSynchronization::KeyframeSynchronizationHandler* synchronizationHandler() const { return synchronizationHandler_.Get(); }
  QeSynchronization::AnimatorSynchronizationBase* animatorSynchronization() const { return animatorSynchronization_.Get(); }
  TransformSynchronization* transformSynchronization() const { return transformSynchronization_.Get(); }
  CharacterPoseHandler* poseHandler() const { return poseHandler_.Get(); }
  PoseSmoother* poseSmoother() const { return poseSmoother_.Get(); }
  ActionManager* actionManager() const { return actionManager_; }
  bool hasAuthority() const;
  const std::shared_ptr<AnimatorInfoManager>& cAnimatorInfoManager() { return animatorStateCheck.cAnimatorInfoManager(); }
  bool appliedPositionSynchronization = false;
  std::optional<engine::Vector3> nextAnimatorMoveVelocity;
  float coverAimWeight = 0;
  bool isAnimatorMatching = false;
  engine::Vector3 localMoveVelocity() const { return localMoveVelocity_; }
  bool startedToRotate() const { return startedToRotate_; }
  int turningLayerIndex() const { return turningLayerIndex_; }
  int coverAimingRightLayerIndex() const { return coverAimingRightLayerIndex_; }
  int coverAimingLeftLayerIndex() const { return coverAimingLeftLayerIndex_; }
  int reloadingLayerIndex() const { return reloadingLayerIndex_; }
  int reloadingWithUpperBodyLayerIndex() const { return reloadingWithUpperBodyLayerIndex_; }
  const Utilities::CooldownTimer& sprintCooldownTimer() const { return sprintCooldownTimer_; }

 private:
  bool TakeAction(int id);
  bool ActionInProgress();
  float FaceAngle() const;
  float SideAngle();
  float FullCircleAngle();
  bool CoverAimLayerAbove(float threshold) const;
  float LayerWeight(int layer) const;

  AISoldierMotor* motor_ = nullptr;
  engine::Ref<engine::Transform> transform_;
  engine::Ref<engine::NavAgent> agent_;
  engine::Ref<engine::Animator> cAnimator_;
  engine::Ref<QeSynchronization::KeyframeSynchronizationHandler> synchronizationHandler_;
  engine::Ref<QeSynchronization::AnimatorSynchronizationBase> animatorSynchronization_;
  engine::Ref<TransformSynchronization> transformSynchronization_;
  engine::Ref<CharacterPoseHandler> poseHandler_;
  engine::Ref<PoseSmoother> poseSmoother_;
  ActionManager* actionManager_ = nullptr;
  ISteadyCoveringInfo* coveringInfo_ = nullptr;
  SoldierCoverPlacement moveToCoverPosRot_, moveToCoverEdgeAimingPosRot_, moveToCrouchCoverAimingUpPosRot_;

  int turningLayerIndex_ = -1;
  int coverAimingRightLayerIndex_ = -1;
  int coverAimingLeftLayerIndex_ = -1;
  int reloadingLayerIndex_ = -1;
  int reloadingWithUpperBodyLayerIndex_ = -1;
  Utilities::CooldownTimer sprintCooldownTimer_;
  engine::Vector3 localMoveVelocity_{};
  bool startedToRotate_ = false;
  bool shouldProcessSecondaryAnimatorUpdate_ = false;
  bool wasSprinting_ = false;
  bool lastPoseSmoothingGroup_ = false;
  float disableCoverAimTimer_ = 0;
  float disableCoverEdgeAimTimer_ = 0;
  float disableCoverAimUpTimer_ = 0;
  float coverAimWeightSmoothTimer_ = 0;
};

// The controller document, refused ("<file>: ..." naming what is missing) when it lacks a
// parameter or layer that `settings` drives.
engine::AssetLoad<engine::AnimatorController> LoadAgentSoldierController(std::string_view text, std::string_view file,
                                                                        const AgentSoldierAnimator& settings);

}  // namespace Korvane

#pragma once
// PlayerAnimator: the animated layer of the player soldier. It turns the motor's state and
// the input into the soldier animator's decisions (reload, switch, bolt action, grenades,
// melee, sprint, evade, cover, vault and climb), registers the soldier's actions, moves the
// body from the animator's root motion (or places it on the cover and along a vault or
// climb), turns it, bobs the local camera and widens its view while sprinting, and moves the
// visual root of a remote soldier smoothly between its sparse simulation steps.
//
// It sits on top of PlayerController and fills that class's hooks of the animated layer; the
// combat soldier (PlayerSoldier) derives from it, so every match soldier is animated. The
// guns, the inventory and the melee weapon come through IPlayerAnimatorWeapons, found on
// the soldier's object; without it the weapon handlers do nothing. The weapon layers, the
// pose handler, the pose smoother, the state-group blender and the animator synchronization
// are found on the soldier's object (or below it) at initialisation; each may be missing.
// The action states' behaviours (SoldierActionSMB) call this soldier's ISoldierAction: they
// are bound when the soldier is enabled and on every respawn.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "character/animation/animator_state_sets.h"
#include "character/animation/character_pose_handler.h"
#include "character/animation/character_state_group_blender.h"
#include "character/animation/pose_smoother.h"
#include "character/animation/soldier_action_smb.h"
#include "character/animation/soldier_animator.h"
#include "character/animation/weapon_layers.h"
#include "character/player/player_controller.h"
#include "engine/anim/animation_curve.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"

namespace Korvane {

class OnAnimatorMoveReceiver;

// What the animated layer asks of the soldier's weapons beyond aiming.
class IPlayerAnimatorWeapons {
 public:
  virtual ~IPlayerAnimatorWeapons() = default;
  virtual ISoldierInventory& inventory() = 0;
  virtual bool hasCurrentWeapon() const = 0;
  virtual bool isMagazineEmpty() const = 0;
  // The gun zooms in by itself when `attempt`ing to shoot at a target; true when it did.
  virtual bool TryAutoAim(bool attempt) = 0;
  // The current melee weapon's attack type; none without one.
  virtual std::optional<int> meleeAttackType() const = 0;
  // A copy without authority takes the replicated weapon choice before it shows the gun.
  virtual void ApplyReplicatedWeaponTypes() {}
  // The gun in hand as the pose step sees it; none without one.
  virtual IPoseWeapon* poseWeapon() { return nullptr; }
};

// The bob of this frame for the camera and the pose.
struct BobInfo {
  float shortBob = 0, longBob = 0, bobMagnitude = 0;
  engine::Vector3 bobDirection{0, 0, 0};
};

class PlayerAnimator : public PlayerController, public ISoldierAction {
  KORVANE_DECLARE_TYPE(PlayerAnimator, PlayerController, "PlayerAnimator")

 public:
  struct Timing {
    float initialTime = 0, finalTime = 0.3f;
    static void DeclareFields(engine::Fields<Timing>& f) {
      f.Field("initialTime", &Timing::initialTime).Field("finalTime", &Timing::finalTime);
    }
  };

  // The controller the soldier's animator plays, by bundle and asset name; when set, it is
  // loaded from its bundle (a baked ".controller") at initialisation and refused, with the
  // template and field named, when the bundle lacks it or it lacks what the soldier drives.
  struct ControllerReference {
    std::string assetBundleName, assetName;
    bool assigned() const { return !assetBundleName.empty() && !assetName.empty(); }
    // The controller from its bundle, when `check` (given it and "<bundle>/<asset>") finds
    // nothing missing; else none, with the error logged after `where` (the soldier is then not
    // animated).
    std::shared_ptr<engine::AnimatorController> Load(
        const std::string& where,
        const std::function<std::string(const engine::AnimatorController&, const std::string&)>& check) const;
    static void DeclareFields(engine::Fields<ControllerReference>& f) {
      f.Field("assetBundleName", &ControllerReference::assetBundleName)
          .Field("assetName", &ControllerReference::assetName);
    }
  };

  // ---- settings
  ControllerReference animatorController;
  AnimatorState resetState;
  engine::Ref<engine::Transform> interpolatedTransform;
  float additionalCameraFOVWhenSprinting = 10;
  float additionalCameraFOVWhenSprintingSmoothTime = 0.4f;
  float interactingThresholdAngle = 35;
  float autoReloadTime = 0.4f;
  AnimatorStates forcedRotatingAntiCloswiselyStates;
  float setCoverMoveSpeed = 10;
  float synchronizeCoverHorizontalDampTime = 0.15f;
  Timing goingToCoverTiming;
  engine::AnimationCurve goingToCoverRotationWeightMapping{{{0, 0, 1, 1}, {1, 1, 1, 1}}};
  float initialNormalizedTimeOfGoingToCoverEdgeAim = 0.1f, finalNormalizedTimeOfGoingToCoverEdgeAim = 1;
  float initialNormalizedTimeOfExitingCoverEdgeAim = 0.1f, finalNormalizedTimeOfExitingCoverEdgeAim = 1;
  float initialNormalizedTimeOfGoingToCrouchCoverAimUp = 0.4f, finalNormalizedTimeOfGoingToCrouchCoverAimUp = 1;
  float initialNormalizedTimeOfExitingCrouchCoverAimUp = 0, finalNormalizedTimeOfExitingCrouchCoverAimUp = 0.75f;
  float initialNormalizedTimeOfExitingCrouchCoverAimUpInAlternateDirection = 0.1f,
        finalNormalizedTimeOfExitingCrouchCoverAimUpInAlternateDirection = 0.75f;
  float exitCoverFrontAngle = 120;
  float verticalMagnitudeToExitCover = -0.7f;
  float bobMagnitudeLerpSpeed = 5;
  float bobPeriodWhenLocomotion = 1;
  float bobPeriodWhenSprinting = 0.65f;
  float cameraBobTiltMuliplier = 1;
  engine::Vector3 cameraBobTiltWhenLocomotion{0, 0, 0};
  engine::Vector3 cameraBobTiltWhenSprinting{0, 0, 0};
  bool noRagdollIfDieWhenOffscreen = true;
  SoldierAnimator soldierAnimator;

  static void DeclareFields(engine::Fields<PlayerAnimator>& f);

  // ---- state
  CharacterStateGroupSetting currentStateGroupSetting;
  bool requiredProcessingSecondaryAnimatorUpdate = false;
  bool isProcessingSecondaryAnimatorUpdate = false;
  bool initializingCovering = false;
  float bobMagnitude = 0, bobPhase = 0;
  float currentAdditionalCameraFOVWhenSprinting = 0, currentAdditionalCameraFOVWhenSprintingChangeSpeed = 0;
  float lastAnimatorDeltaTime = 0;
  bool ragdollInvisible = false;
  bool oneFramePassed = false, wasVisibleForRotation = false;
  engine::Vector3 coveringStartPos{};
  engine::Quaternion coveringStartRot = engine::Quaternion::identity;
  std::optional<engine::Vector3> lastVisibleCoveringPosition;
  engine::Vector3 lastVisibleCoveringPositionVel{};
  bool wasSprinting = false, wasShooting = false, handledUpdateOnce = false;
  std::optional<float> autoReloadTimer;
  // Set by the melee state while a combo may follow.
  bool canMeleeCombo = false;
  engine::Vector3 interpolationStartPosition{};
  engine::Quaternion interpolationStartRotation = engine::Quaternion::identity;
  engine::Quaternion interpolatedEndRotation = engine::Quaternion::identity;
  std::uint8_t lastContinuityID = 0;
  float interpolationStartTime = 0, interpolationEndTime = 0;
  bool wasVisibleForInterpolation = false;

  const BobInfo& bobInfo() const { return bobInfo_; }
  IPlayerAnimatorWeapons* weapons();

  // ---- the frame's steps (PlayerController calls them in order)
  void Initialize() override;
  void Setup() override;
  void SetupActionManager() override;
  void UpdateInput() override;
  void UpdateAnimator(float deltaTime, bool forceEvaluateAnimator) override;
  void PostUpdate(float deltaTime, bool isDead, bool isVisible, bool isSphereVisible, bool isInSight) override;
  void HandleCurrentWeapon();
  void HandleCurrentMeleeWeapon();
  void ProcessSecondaryAnimatorUpdate();
  void UpdateStateGroupBlender(bool isVisible);
  void HandleRotation(float deltaTime, bool isVisible);
  // The pose handler's step, then the pose smoothing (not on a spawned game server, nor
  // for a soldier nobody sees).
  void UpdatePose(float deltaTime, bool isVisible);
  // Binds every action state behaviour of the animator to this soldier (the combat soldier
  // adds the melee states).
  virtual void InitializeSMBs();
  // Empty when `controller` carries the action behaviours the soldier needs; else
  // "<file>: behaviours: <what is missing>".
  static std::string CheckActionBehaviours(const engine::AnimatorController& controller, std::string_view file);
  // The root-motion step, after every evaluation of the animator.
  void OnAnimatorMove();

  // ---- input-driven actions (with authority)
  void HandleMeleeAttack();
  void HandleWeaponSwitch();
  void HandleBoltAction();
  void HandleReloading();
  void HandleThrowingGrenade();
  void HandleSprinting();
  void HandleEvading();

  // ---- cover, vault and climb (player_animator_cover.cpp)
  void UpdateCoveringStates();
  void HandleCoverLocomotion(float deltaTime);
  void HandleEnteringAndExitingCover();
  void HandleCoverAiming(float deltaTime);
  void HandleCoverEdgeAiming();
  void HandleCrouchCoverAimingUp();
  void HandleClimbing();
  void HandleVaulting();
  bool PreferCovering(engine::Vector3 coveringPosition, engine::Vector3 coveringForward) const;
  bool PreferClimbingOrVaulting(engine::Vector3 interactingPosition, engine::Vector3 interactingForward);
  engine::Vector3 GetInteractionDirection(engine::Vector3 interactionPoint, engine::Vector3 interactionForward,
                                          float transitionDistanceStart, float transitionDistanceEnd) const;
  bool ShouldRotateClockwisely();
  void SetCoverLocomotionSpeed(float coverHorizontal, float setSpeedDeltaPerSecond, float deltaTime);
  // The placements on the cover, handed to the soldier animator.
  void MoveToCoverPosRot(engine::Animator& animator, CharacterAnimatorStateCheck& check);
  void MoveToCoverEdgeAimingPosRot(engine::Animator& animator, CharacterAnimatorStateCheck& check);
  void MoveToCrouchCoverAimingUpPosRot(engine::Animator& animator, CharacterAnimatorStateCheck& check);

  // ---- camera bob, the sprint's field of view, remote interpolation
  void UpdateBobInfo();
  void UpdateCameraBob();
  void OnModifyCameraFOV(float& currentFOV) override;

  // ---- the motor's questions
  engine::Vector3 GetEffectiveForward() const override;
  void CorrectAimTarget(engine::Vector3& aimTarget, float deltaTime) override;
  bool CanShoot() override;
  bool CanAim() override;
  bool CanUseScope() override;
  bool CanAssistAim() override;
  float GetCoverMovement() const override;
  void SynchronizeCoveringInfos(float deltaTime) override;
  void SynchronizeEvadingAngle();
  bool ShouldSynchronizeEvadeAngle(float& evadeAngle) override;
  bool ShouldSynchronizeMeleeAttackingInfo() override;
  bool ShouldSynchronizeVaultingInfo() override;
  bool IsVaultingMatchingEnded() override;
  bool ShouldSynchronizeClimbingInfo() override;
  bool IsClimbingMatchingEnded() override;
  bool ShouldSynchronizeCoveringInfo() override;
  bool ShouldSynchronizeCoverEdgeAimingInfo() override;
  bool ShouldBeVisible() override;
  // Where enemies aim and see from: lower while crouching behind a low cover (when exact).
  float GetAimablePointOffset(bool exact) const override;
  float GetVisionOffset(bool exact) const override { return GetAimablePointOffset(exact); }
  void TeleportTo(engine::Vector3 position, engine::Quaternion rotation) override;
  void OnDie(IDamageDealer* dealer, std::uint32_t deathCount) override;
  void OnRespawn() override;
  // After every respawn receiver: the weapon layers jump to the gun in hand.
  virtual void OnRespawnLate();

  // ---- the action states' calls (the combat soldier carries them out)
  void Reload() override {}
  void BoltAction() override {}
  void ThrowGrenade(engine::Vector3) override {}

  CharacterPoseHandler* poseHandler() const { return poseHandler_.Get(); }
  PoseSmoother* poseSmoother() const { return poseSmoother_.Get(); }
  WeaponLayerHandler* weaponLayerHandler() const { return weaponLayerHandler_.Get(); }

 protected:
  void OnEnable() override;
  void OnDestroy() override;
  // What the pose step reads of a dropped weapon; none by default.
  virtual const IWeaponDropInfo* weaponDropInfo() const { return nullptr; }
  void PreHandleUpdate(float deltaTime, int lod) override;
  void PrepareForInterpolation(bool isVisible, bool isSphereVisible, float deltaTime, int lod) override;
  void ApplyInterpolation(bool isVisible, bool isSphereVisible, bool isInSight, float currentTime) override;

 private:
  // The soldier animator's view of this soldier.
  struct ActorLink : ISoldierActor {
    PlayerAnimator* owner = nullptr;
    engine::Transform* transform() const override;
    void Move(engine::Vector3 velocity, float deltaTime) override;
    void StrictlyMove(engine::Vector3 movement) override;
    void ResetInertia() override;
    void SetInertia(engine::Vector3 velocity) override;
  };
  struct ActionsLink : ISoldierActions {
    PlayerAnimator* owner = nullptr;
    bool IsTakingAction() const override;
    bool IsTakingAction(int action) const override;
    bool TakeAction(int action) override;
    void StopAction(int action) override;
  };
  struct IdentityLink : ISoldierIdentity {
    PlayerAnimator* owner = nullptr;
    bool hasAuthority() const override;
    bool isLocalPlayer() const override;
    int8_t GetTeamID() const override;
  };
  struct CoverLink : ISoldierCoveringInfo, ISoldierVaultingInfo, ISoldierClimbingInfo {
    PlayerAnimator* owner = nullptr;
    bool reachedLeftCoverWall() const override { return owner->reachedLeftCoverWall; }
    bool reachedRightCoverWall() const override { return owner->reachedRightCoverWall; }
    bool reachedLeftCoverEdge() const override { return owner->reachedLeftCoverEdge; }
    bool reachedRightCoverEdge() const override { return owner->reachedRightCoverEdge; }
    bool preferCrouchCoverEdgeAiming() const override { return owner->preferCrouchCoverEdgeAiming; }
    bool crouchCovering() const override { return owner->crouchCovering; }
    engine::Vector3 coveringPosition() const override { return owner->coveringPosition; }
    engine::Vector3 coveringForward() const override { return owner->coveringForward; }
    engine::Vector3 coverEdgeAimingPosition() const override { return owner->coverEdgeAimingPosition; }
    engine::Vector3 coverEdgeAimingForward() const override { return owner->coverEdgeAimingForward; }
    engine::Vector3 coveringLocalFaceDirection() const override { return owner->coveringLocalFaceDirection; }
    InteractionTarget vaultingTarget() const override;
    InteractionTarget climbingTarget() const override;
  };

  CharacterAnimatorStateCheck& check() { return soldierAnimator.animatorStateCheck; }
  std::shared_ptr<AnimatorInfoManager> cache() { return check().cAnimatorInfoManager(); }
  bool CoverFirstStep(engine::Animator& animator);
  float NonCoveringWeight();
  engine::Transform* VisualRoot() const override;

  ActorLink actorLink_;
  ActionsLink actionsLink_;
  IdentityLink identityLink_;
  CoverLink coverLink_;
  BobInfo bobInfo_;
  void UpdateWeaponLayers(float deltaTime);
  void LoadAnimatorController(engine::Animator& animator);
  engine::Ref<CharacterStateGroupBlender> stateGroupBlender_;
  engine::Ref<CharacterPoseHandler> poseHandler_;
  engine::Ref<PoseSmoother> poseSmoother_;
  engine::Ref<WeaponLayerHandler> weaponLayerHandler_;
  std::vector<std::shared_ptr<SoldierActionSMB>> boundSMBs_;
  engine::Ref<OnAnimatorMoveReceiver> motionReceiver_;
  engine::EventToken motionToken_{};
  IPlayerAnimatorWeapons* weapons_ = nullptr;
  bool weaponsLooked_ = false;
};

}  // namespace Korvane

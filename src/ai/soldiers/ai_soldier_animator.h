#pragma once
// AISoldierAnimator<T>: the animation layer of a computer-driven soldier, between its motor
// (AISoldierMotor) and its controller (AISoldierController). T is the agent animator it
// drives (AgentSoldierAnimator, or a type derived from it with a parameterless constructor);
// the layer owns exactly one, made by the constructor.
//
// Once per soldier update it turns the motor's wishes (move, sprint, shoot, reload, throw,
// evade, enter and leave cover, lean out, aim up) into actions and animator parameters and
// advances the animator by the update's time step: by setting its playback speed so that the
// engine's own pass this frame advances it by exactly that step, or, when forced, by
// evaluating it at once. When the animator applies root motion the layer places the body on
// the cover (soldier_cover_placement.h) or hands the motion to the agent animator. In the
// late steps it blends the state groups, turns the body toward its face direction (or its
// melee or auto-direct target) and finishes the pose; between sparse updates it interpolates
// the visible body and the rig (soldier_interpolation.h). It also switches the foot
// triggers near the camera, the render queue in configured states, and hides a soldier that
// dies off-screen on a client instead of ragdolling it.
//
// With authority (the game server, or a phone hosting its own game) the layer decides; other
// peers play the soldier back. A client process also drives the presentation (aim angle,
// cover-aiming layers, left-handed weight, reloading layers, footsteps, sounds, pose); a
// headless server skips it and keeps the animator always animating.
//
// Actions registered (take: set the trigger, stop: reset it, taken: the trigger still set):
// 0 "CoverL", 1 "CoverR", 2 "CrouchCoverL", 3 "CrouchCoverR", 4 "ExitCover", 10
// "BoltAction", 9 "Reload", 17 "Evade", 11 "ThrowGrenade", 12 "ThrowGrenadeWhenCovering",
// 13 "ThrowGrenadeFromCoverLeft", 14 "ThrowGrenadeFromCoverRight", 15
// "ThrowGrenadeFromCoverUp", then one per aiSkillTriggers element under the string hash of
// its skillIdentifier (a hash already taken is refused by the registry with its warning).
// Main thread only.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ai/soldiers/agent_soldier_animator.h"
#include "ai/soldiers/soldier_cover_placement.h"
#include "ai/soldiers/soldier_interpolation.h"
#include "ai/soldiers/soldier_motor.h"
#include "character/animation/animator_state_sets.h"
#include "character/animation/character_pose_handler.h"
#include "character/animation/character_state_group_blender.h"
#include "character/animation/footsteps.h"
#include "character/animation/pose_smoother.h"
#include "character/animation/soldier_interfaces.h"
#include "character/animation/weapon_layers.h"
#include "character/player/player_animator.h"
#include "engine/anim/animator.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "foundation/rig_interpolator.h"
#include "gameserver/replication/animator_synchronization.h"

namespace Korvane {

class OnAnimatorMoveReceiver;

// A named skill taken as an animator trigger.
struct AISkillTrigger {
  std::string skillIdentifier;
  std::string skillTriggerParameter;

  static void DeclareFields(engine::Fields<AISkillTrigger>& f) {
    f.Field("skillIdentifier", &AISkillTrigger::skillIdentifier)
        .Field("skillTriggerParameter", &AISkillTrigger::skillTriggerParameter);
  }
};

// A template check: of the skills a commander uses (its setting `field`, such as
// "AISoldierCommander.meleeAttackSkills"), the first one no trigger takes, as "has the skill
// ... without its trigger ..."; empty when every one has its trigger. Such a skill would never play.
inline std::string SkillWithoutTrigger(const std::vector<std::string>& skills, const std::vector<AISkillTrigger>& triggers,
                                       const std::string& field) {
  for (std::size_t i = 0; i < skills.size(); ++i)
    if (std::none_of(triggers.begin(), triggers.end(),
                     [&](const AISkillTrigger& trigger) { return trigger.skillIdentifier == skills[i]; }))
      return "has the skill \"" + skills[i] + "\" (" + field + "[" + std::to_string(i) +
             "]) without its trigger in the controller's aiSkillTriggers";
  return {};
}

// The registered name of the layer over each agent animator type.
template <class T>
struct AISoldierAnimatorTypeName;
template <>
struct AISoldierAnimatorTypeName<AgentSoldierAnimator> {
  static constexpr const char* value = "Korvane.AISoldierAnimator<AgentSoldierAnimator>";
};

// The current gun as the weapon layers see it.
class AISoldierWeaponView final : public ISoldierWeapon {
 public:
  CharacterWeapon* weapon = nullptr;
  int weaponAnimationID() const override;
};

template <class T>
class AISoldierAnimator : public AISoldierMotor,
                          public SoldierCoverPlacementSettings,
                          public SoldierRenderQueueSwitch,
                          public FootstepTriggerGroup,
                          public SoldierInterpolationWindow {
  KORVANE_TYPE(AISoldierAnimator, AISoldierMotor, AISoldierAnimatorTypeName<T>::value)

 public:
  // ---- settings
  // The controller the animator plays, by bundle and asset name (a baked ".controller" of an
  // open bundle); when set it is loaded at initialisation and refused, with the template
  // named, when the bundle lacks it, it lacks what the agent animator drives, or a skill of
  // aiSkillTriggers names a trigger it does not have. Unset: the
  // animator keeps the controller it has.
  PlayerAnimator::ControllerReference animatorController;
  AnimatorState respawnState;
  float exitCoverFrontAngle = 120;
  std::vector<AISkillTrigger> aiSkillTriggers;
  engine::Ref<engine::Transform> interpolatedTransform;
  engine::Ref<QeOptimization::RigInterpolator> rigInterpolator;
  bool noRagdollIfDieWhenOffscreen = true;

  // ---- owned and found
  T animator;

  // ---- per-update state
  CharacterStateGroupSetting currentStateGroupSetting;
  float lastAnimatorDeltaTime = 0;
  int lastAnimatorLod = 0;
  bool translatedToAgent = false;
  float lastTranslateToAgentSpeed = 0;
  bool isProcessingSecondaryAnimatorUpdate = false;
  bool oneFramePassed = false;
  float lastSprintingTime = 0;
  engine::Vector3 nonSprintingDirection{0, 0, 1};
  engine::Vector3 nonSprintingAimTarget{};
  bool wasVisibleForRotation = false;
  engine::Vector3 coveringStartPos{};
  engine::Quaternion coveringStartRot = engine::Quaternion::identity;
  bool ragdollInvisible = false;

  AISoldierAnimator() = default;

  static void DeclareFields(engine::Fields<AISoldierAnimator>& f);

  engine::Animator* cAnimator() const { return cAnimator_.Get(); }
  CharacterPoseHandler* poseHandler() const { return poseHandler_.Get(); }
  PoseSmoother* poseSmoother() const { return poseSmoother_.Get(); }
  CharacterStateGroupBlender* stateGroupBlender() const { return stateGroupBlender_.Get(); }
  QeSynchronization::AnimatorSynchronizationBase* animatorSynchronization() const { return animatorSynchronization_.Get(); }
  WeaponLayerHandler* weaponLayerHandler() const { return weaponLayerHandler_.Get(); }
  MeleeAttackHandler* meleeAttackHandler() const { return meleeAttackHandler_.Get(); }
  const std::shared_ptr<AnimatorInfoManager>& cAnimatorInfoManager() { return animator.cAnimatorInfoManager(); }

  // ---- the soldier's update (the controller runs these)
  void UpdateAnimator(float deltaTime, int lod, bool forceEvaluateAnimator);
  void UpdateStateGroupBlender(bool isVisible, bool isInSight);
  void HandleRotation(float deltaTime, bool isVisible);
  void UpdatePose(float deltaTime, bool isVisible);
  // The root-motion step, after each evaluation of the animator.
  void OnAnimatorMove();
  virtual void HandleFootstep(float deltaTime);
  virtual void SetFootstepTriggerVolumeScale(float scale);
  virtual void HandleFootstepTriggers();
  virtual void PreHandleUpdate(float deltaTime, int lod);
  virtual void PrepareForInterpolation(bool isVisible, bool isSphereVisible, float deltaTime, int lod);
  void HandleInterpolation(bool isVisible, bool isSphereVisible, bool isInSight, float currentTime);
  void EnableFootstepTrigger(bool value) { SwitchFootstepTriggers(value); }
  void UpdateRenderQueue();

  // ---- cover placement (the agent animator's placement callbacks)
  void MoveToCoverPosRot(engine::Animator& cAnimator, CharacterAnimatorStateCheck& check, float deltaTime);
  void MoveToCoverEdgeAimingPosRot(engine::Animator& cAnimator, CharacterAnimatorStateCheck& check, float deltaTime);
  void MoveToCrouchCoverAimingUpPosRot(engine::Animator& cAnimator, CharacterAnimatorStateCheck& check, float deltaTime);
  bool ShouldRotateClockwisely();
  engine::Vector3 GetVisionPosition(const IUnitTarget* target) const override;

  // ---- the motor's questions
  bool CanShoot(bool allowShootingWhenSprinting) override;
  bool CanCoverShoot() override;
  bool CanCoverEdgeShoot() override;
  bool CanAimAtTarget() override { return AISoldierMotor::CanAimAtTarget(); }
  bool CanFaceToTarget() override;
  bool CanEnterCover() override;
  bool CanExitCover() override;
  bool CanThrowGrenade() override;
  bool CanEvade() override;
  bool AgentCanMove() const override;
  engine::Vector3 GetShootOrigin() const override;
  float GetAimablePointOffset(bool exact) const override;
  virtual bool ValidateEnteringCoverPoint(CoverPointInfo*) { return true; }
  bool ShouldSynchronizeCoveringInfo() override;
  bool ShouldSynchronizeCoverEdgeAimingInfo() override;
  bool ShouldBeVisible() override;
  engine::Vector3 TranslateToAgent(float speed) override;
  void UpdateFaceDirectionAndAimTarget(engine::Vector3 faceDirection, engine::Vector3 aimTarget, bool correction,
                                       float deltaTime) override;

  // ---- life
  void PredictTakeDamage(IDamageDealer* dealer) override;
  void PredictTakeDamage(IDamageDealer* dealer, std::uint8_t bodyPart) override;
  void PredictTakeMeleeDamage(IDamageDealer* dealer) override;
  void FadeOutSpeak(float time) { animator.FadeOutSpeak(time); }
  void OnRespawn() override;
  void OnRespawnLate() override;
  void SwitchToRagdolledState(IDamageDealer* killer, std::optional<KillInfo> killInfo) override;
  void SwitchToAnimatedState() override;

 protected:
  void Initialize() override;
  void Setup() override;
  void SetupActionManager() override;
  void OnEnable() override;
  void OnDestroy() override;
  void OnDie(IDamageDealer* killer) override;
  using AISoldierMotor::OnDie;
  void InitializeSMBs();

 private:
  bool HandleSprintingFaceDirectionAndAimTarget(engine::Vector3& face, engine::Vector3& aim, float deltaTime);
  void HandleEnteringAndExitingCover();
  void HandleCoverEdgeAiming();
  void HandleGrenade();
  void HandleEvading();
  void HandleSprinting();
  void UpdateWeaponLayers(float deltaTime);
  CoverPlacementInput CoverInput();
  void LoadAnimatorController(engine::Animator& animator);
  // Empty when every skill trigger names a trigger of the controller, else which does not.
  std::string CheckSkillTriggers(const engine::AnimatorController& controller) const;
  static bool IsClientProcess();
  static bool IsSpawnedGameServer();

  engine::Ref<engine::Animator> cAnimator_;
  engine::Ref<CharacterPoseHandler> poseHandler_;
  engine::Ref<PoseSmoother> poseSmoother_;
  engine::Ref<CharacterStateGroupBlender> stateGroupBlender_;
  engine::Ref<QeSynchronization::AnimatorSynchronizationBase> animatorSynchronization_;
  engine::Ref<WeaponLayerHandler> weaponLayerHandler_;
  engine::Ref<MeleeAttackHandler> meleeAttackHandler_;
  engine::Ref<OnAnimatorMoveReceiver> onAnimatorMoveReceiver_;
  engine::EventToken motionToken_{};
  std::vector<std::shared_ptr<SoldierActionSMB>> boundSMBs_;
  AISoldierWeaponView weaponView_;
};

extern template class AISoldierAnimator<AgentSoldierAnimator>;

}  // namespace Korvane

#pragma once
// ZombieAnimator: the layer of the zombie stack between its motor and its controller. It ties
// the zombie's animator to its navigation agent both ways:
// - with authority (the game server, or a phone hosting its own game) it sets the agent's
//   speed from the animation state, moves the body along the agent at the speed of the
//   locomotion and sprint states or along root motion in the states that carry it (measured
//   through the character controller, so that walls clip it), and feeds the locomotion,
//   turning and sprint parameters back to the animator;
// - everywhere it turns the body toward the face direction (or toward a melee or auto-direct
//   target while an attack allows it), switches the collider off in chosen states and can move
//   the renderers to another render queue;
// - without authority it plays back the replicated animator state and position.
// It also reacts to damage and death: hit animations on their own layer, predicted on a
// client when a player's shot lands; states in which the zombie cannot be killed; a damage
// reaction once enough damage has accumulated on the server; the death animation; hiding
// instead of ragdolling a zombie that dies off-screen on a client; and its four sounds (moan,
// rage, die, hurt).
//
// ZombieAnimatorStateCheck answers the tag and state-set questions about layer 0.
// The controller above (ZombieController) schedules the steps and interpolates the visible
// model between them. Main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <memory>
#include <vector>

#include "ai/ai_unit_update_manager.h"
#include "ai/monsters/zombie_jump.h"
#include "ai/monsters/zombie_motor.h"
#include "ai/soldiers/agent_soldier_animator.h"
#include "ai/soldiers/ai_soldier_animator.h"
#include "ai/soldiers/soldier_interpolation.h"
#include "character/animation/animator_state_sets.h"
#include "character/player/player_animator.h"
#include "engine/anim/animator.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "foundation/cooldown_timer.h"
#include "foundation/rig_interpolator.h"
#include "gameserver/replication/animator_synchronization.h"

namespace Korvane {

class MeleeAttackHandler;
class OnAnimatorMoveReceiver;

class ZombieAnimatorStateCheck {
 public:
  AnimatorStates animationImportantStates;
  AnimatorStates notObservedStates;

  void Setup(engine::Animator* animator);
  engine::Animator* animator() const { return animator_.Get(); }

  // Tags "Locomotion", "Sprint" and "Attack" on layer 0: 1 inside the state, following the
  // transition's progress while blending in or out.
  bool InLocomotion(float& weight) const { return CheckTag(0, locomotionTag, weight); }
  bool Sprinting(float& weight) const { return CheckTag(0, sprintTag, weight); }
  bool Attacking(float& weight) const { return CheckTag(0, attackTag, weight); }
  bool InLocomotion() const;
  bool Sprinting() const;
  bool Attacking() const;
  bool CheckTag(int layer, std::int32_t tagHash, float& weight) const;
  bool CanUseSkill() const;
  bool CanSprint() const { return !Attacking(); }
  // Layer 0's current state, or during a transition the next one, is in the set.
  bool InAnimationImportantState() const { return InSet(animationImportantStates); }
  bool ForceNotObserved() const { return InSet(notObservedStates); }

  static const std::int32_t locomotionTag, sprintTag, attackTag, spawningTag;

  static void DeclareFields(engine::Fields<ZombieAnimatorStateCheck>& f) {
    f.Field("animationImportantStates", &ZombieAnimatorStateCheck::animationImportantStates)
        .Field("notObservedStates", &ZombieAnimatorStateCheck::notObservedStates);
  }

 private:
  bool InSet(const AnimatorStates& set) const;
  engine::Ref<engine::Animator> animator_;
};

class ZombieAnimator : public ZombieMotor, public SoldierRenderQueueSwitch, public SoldierInterpolationWindow {
  KORVANE_DECLARE_TYPE(ZombieAnimator, ZombieMotor, "Korvane.ZombieAnimator")

 public:
  // ---- settings
  // The controller the animator plays, by bundle and asset name; refused (named) at
  // initialisation when the bundle lacks it or it lacks a parameter the zombie drives.
  PlayerAnimator::ControllerReference animatorController;
  AnimatorStates rootMotionStates;
  bool collisionTestForRootMotion = true;
  ZombieAnimatorStateCheck animatorStateCheck;
  AnimatorStates disableColliderStates;
  int locomotionTypeCount = 1;
  float locomotionAnimationSpeedMultiplier = 1;
  float locomotionSpeed = 1.7f;
  float setMovementSpeed = 2.5f;
  float rotateSpeedWhenMoving = 5;
  float localMovementSpeedLerpSpeed = 10;
  float sprintAnimationSpeedMultiplier = 1;
  float sprintingSpeed = 3;
  float sprintCooldown = 1;  // template key "sprintCooldownTimer"
  AnimatorStates syncRotationStates;
  float turningResponse = 15;
  float setTurningSpeedDampTime = 0.05f;
  float resetTurningSpeedDampTime = 0.1f;
  int turningLayerIndex = 1;
  engine::Ref<engine::Transform> interpolatedTransform;
  engine::Ref<QeOptimization::RigInterpolator> rigInterpolator;
  std::vector<AISkillTrigger> aiSkillTriggers;
  // Damage, death and sounds.
  AnimatorStates invulnerabletates;
  float deathStateTransition = 0.25f;
  AnimatorState deathState;
  int takingDamageLayerIndex = 2;
  AnimatorStates statesWithDamagingAnimations;
  AnimatorStates takingDamageStates;
  float nextTakingDamageThreshold = 0.6f;
  bool hasDamageReaction = false;
  int damageReactionTypeCount = 1;
  std::uint32_t minAccumulatedDamageToTriggerDamageReaction = 150;
  std::uint32_t maxAccumulatedDamageToTriggerDamageReaction = 200;
  // The clips of the four voices are the zombie's own (set after instantiation).
  SoldierSoundEffect moanSoundEffect, rageSoundEffect, dieSoundEffect, hurtSoundEffect;
  bool noRagdollIfDieWhenOffscreen = true;
  // The leaps (zombie_jump.cpp), by the string hash of their identifiers.
  std::vector<JumpAttackDefinition> jumpAttackDefinitions;

  // ---- run-time state
  engine::Vector3 currentMoveVelocity{};
  bool translatedToAgent = false;
  BasicAIUnitControl currentStateGroupSetting;
  engine::Vector3 localMoveVelocity{};
  bool startedToRotate = false;
  std::optional<engine::Vector3> nextAnimatorMoveVelocity;
  float lastAnimatorDeltaTime = 0;
  float lastTranslateToAgentSpeed = 0;
  bool wasSprinting = false;
  engine::Vector3 lastVelocity{};
  float lastSprintingTime = -1e9f;
  Utilities::CooldownTimer sprintCooldownTimer{1};
  bool ragdollInvisible = false;
  std::uint32_t nextAccumulatedDamageToTriggerReaction = 0;
  std::uint32_t accumulatedDamage = 0;
  std::unordered_map<int, JumpAttackDefinition> jumpAttackDefinitionsDict;
  const JumpAttackDefinition* currentJumpAttackDef = nullptr;  // the leap under way
  engine::Vector3 currentJumpStartPoint{}, currentJumpEndPoint{}, currentJumpAttackPoint{};
  engine::Vector3 currentJumpStartVelocity{};
  float currentJumpStartTime = 0, currentJumpEndTime = 0;
  bool jumpAttacking = false;  // landed, sliding to the attack point

  // The action identifier of the damage reaction (the string hash of "DamageReactionAction").
  static int damageReactionAction();

  engine::Animator* cAnimator() const { return cAnimator_.Get(); }
  BasicAIUnitStateGroupBlender* stateGroupBlender() const { return stateGroupBlender_.Get(); }

  // ---- the zombie's update (the controller runs these)
  void UpdateAnimator(float deltaTime, int lod, bool forceEvaluateAnimator);
  void UpdateCharacterController();
  void UpdateStateGroupBlender(bool isVisible, bool isInSight);
  void HandleRotation(float deltaTime);
  void HandleSoundEffects();
  void HandleTakingDamage(float deltaTime);
  virtual void SetLocomotionSpeed(float deltaTime, float moveHorizontal, float moveVertical, float setMovementSpeed);
  virtual bool InLocomotion(float& weight);
  virtual void OnSyncAnimatorMove(float deltaTime);
  virtual bool ShouldApplyTransformSynchronization() { return true; }
  virtual void ApplyAnimatorSynchronization(float deltaTime);
  virtual void PreHandleUpdate(float deltaTime, int lod);
  virtual void PrepareForInterpolation(bool isVisible, float deltaTime, int lod);
  void HandleInterpolation(bool isVisible, bool isInSight, float currentTime);
  void ResetInterpolation();
  // The root-motion step, after each evaluation of the animator.
  void OnAnimatorMove();

  // ---- overrides of the layers below
  void UpdateFaceDirection(engine::Vector3 faceDirection, float deltaTime) override;
  engine::Vector3 TranslateToAgent(float speed) override;
  float GetAimablePointOffset(bool) const override { return aimablePointOffset; }
  float GetVisionOffset(bool) const override { return aimablePointOffset; }
  bool AgentCanMove() const override;
  bool ShouldSynchronizeRotation() override;
  void ApplyPositionSynchronization() override;
  // Only with authority, no leap under way and a known identifier; false (nothing changed)
  // without a target, a landing point on the mesh or a launch solution.
  bool JumpAttack(int identifier) override;
  // The leap's step, in the animation step with authority.
  void HandleJumpAttack(float deltaTime);
  // A leap has taken off and not yet finished its slide.
  bool LeapMovesBody() const;

  // ---- damage, death, visibility
  virtual void FadeOutSpeak(float time);
  virtual bool CanTriggerDamageRection();
  void TriggerTakingDamageState();
  void ResetDamageReactionAccumulation();
  bool ShouldBeVisible() override;
  void SwitchToRagdolledState(IDamageDealer* killer, std::optional<KillInfo> killInfo) override;
  void SwitchToAnimatedState() override;
  void PredictTakeDamage(IDamageDealer* dealer) override;
  void PredictTakeDamage(IDamageDealer* dealer, std::uint8_t bodyPart) override;
  void PredictTakeMeleeDamage(IDamageDealer* dealer) override;
  bool TakeDamage(float damage, IDamageDealer* dealer) override;
  bool TakeDamage(float damage, IDamageDealer* dealer, std::uint8_t bodyPart) override;
  bool TakeExplosionDamage(float damage, IDamageDealer* dealer) override;
  bool TakeMeleeDamage(float damage, DamageLevel level, IDamageDealer* dealer) override;
  bool IsInvulnerable() const override;
  void OnServerTakeDamage(IDamageDealer* damageDealer, std::uint32_t damage) override;

  // Empty when the template may serve as a zombie, else what it lacks.
  std::string CheckTemplate() const override;

  static void DeclareFields(engine::Fields<ZombieAnimator>& f);

 protected:
  ZombieAnimator() = default;
  void Initialize() override;
  void Setup() override;
  void SetupActionManager() override;
  void OnEnable() override;
  void OnDestroy() override;
  void OnDie(IDamageDealer* killer) override;
  using ZombieMotor::OnDie;
  // A process that runs a client: the presentation (voices, hit animations, culling).
  static bool RunsClientRole() { return Unit::RunsClient(); }

 private:
  void HandleAgentSpeed();
  void HandleSprinting();
  void HandleLocomotion(float deltaTime);
  void HandleTurning(float deltaTime);
  float ClampedDamage(float damage, IDamageDealer* dealer) const;
  void LoadAnimatorController(engine::Animator& animator);
  // Binds the attack states' behaviours to this zombie and numbers the hit windows.
  void BindStateBehaviours();

  engine::Ref<engine::Animator> cAnimator_;
  std::vector<std::shared_ptr<engine::StateMachineBehaviour>> boundSMBs_;
  engine::Ref<BasicAIUnitStateGroupBlender> stateGroupBlender_;
  engine::Ref<QeSynchronization::AnimatorSynchronizationBase> animatorSynchronization_;
  engine::Ref<MeleeAttackHandler> meleeAttackHandler_;
  engine::Ref<OnAnimatorMoveReceiver> onAnimatorMoveReceiver_;
  engine::EventToken motionToken_{};
};

}  // namespace Korvane

/*
 * Turns what an AI soldier wants to do (shoot, reload, throw, evade, take cover) into animator
 * parameters and triggers, and carries the resulting root motion, aim and pose back to the body.
 * It sits on top of the motor class, so many overrides run the motor's version and add the
 * animation side. UpdateAnimator sets parameters and then advances the animator; OnAnimatorMove
 * uses the time step and level of detail it stored, and HandleInterpolation places the visible
 * transform between updates. Behaviour splits on hasAuthority(), where wishes become actions, and
 * on the client process, where aim angles, sounds and footsteps are worked out. The animator's
 * state behaviours hold a pointer to this soldier, so they must be bound again when the animator
 * recreates them and released before the soldier goes away.
 */
#include "ai/soldiers/ai_soldier_animator.h"

#include <cmath>
#include <limits>

#include "character/animation/animator_events.h"
#include "character/animation/hash.h"
#include "character/animation/soldier_animation_steps.h"
#include "character/equipment/weapon_proxies.h"
#include "character/player/player_motor.h"
#include "combat/character_weapon.h"
#include "content/bundles/asset_bundle_manager.h"
#include "engine/core/debug.h"
#include "character/animation/animator_info_manager.h"
#include "engine/anim/anim_types.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/math/mathf.h"
#include "engine/physics/physics.h"
#include "foundation/math_utility.h"
#include "foundation/player_references.h"
#include "gameserver/replication/body_synchronization.h"

namespace Korvane {

using engine::Mathf;
using engine::Quaternion;
using engine::Vector3;

// A view without a weapon reports id 0, so reading it needs no null check first.
int AISoldierWeaponView::weaponAnimationID() const { return weapon ? weapon->weaponAnimationID : 0; }

template <class T>
bool AISoldierAnimator<T>::IsClientProcess() {
  return Unit::RunsClient();
}

template <class T>
bool AISoldierAnimator<T>::IsSpawnedGameServer() {
  return CharacterPhysicsSchedule::Current().isSpawnedProcess;
}

template <class T>
void AISoldierAnimator<T>::DeclareFields(engine::Fields<AISoldierAnimator>& f) {
  using S = AISoldierAnimator;
  // The declared name "agentAnimator" differs from the member it fills, so searching for the
  // member's name alone will not find the key.
  f.Field("animatorController", &S::animatorController)
      .Field("agentAnimator", &S::animator)
      .Field("respawnState", &S::respawnState)
      .Field("exitCoverFrontAngle", &S::exitCoverFrontAngle)
      .Field("aiSkillTriggers", &S::aiSkillTriggers)
      .Field("interpolatedTransform", &S::interpolatedTransform)
      .Field("rigInterpolator", &S::rigInterpolator)
      .Field("noRagdollIfDieWhenOffscreen", &S::noRagdollIfDieWhenOffscreen);
  SoldierCoverPlacementSettings::DeclareCoverPlacementFields(f);
  SoldierRenderQueueSwitch::DeclareRenderQueueFields(f);
  FootstepTriggerGroup::DeclareFootstepFields(f);
}

// ---- life of the component

template <class T>
void AISoldierAnimator<T>::Initialize() {
  AISoldierMotor::Initialize();
  engine::GameObject* go = gameObject();
  cAnimator_ = engine::Ref<engine::Animator>(go->GetComponentInChildren<engine::Animator>(true));
  if (enableRenderQueueSwitching) {
    std::vector<engine::Renderer*> renderers;
    // Empty slots in the list are skipped, so RegisterRenderers receives no null pointers.
    for (const auto& r : unitRenderers)
      if (engine::Renderer* renderer = r.Get()) renderers.push_back(renderer);
    RegisterRenderers(renderers);
  }
  stateGroupBlender_ = engine::Ref<CharacterStateGroupBlender>(go->GetComponentInChildren<CharacterStateGroupBlender>(true));
  animatorSynchronization_ = engine::Ref<QeSynchronization::AnimatorSynchronizationBase>(
      go->GetComponent<QeSynchronization::AnimatorSynchronizationBase>());
  weaponLayerHandler_ = engine::Ref<WeaponLayerHandler>(go->GetComponentInChildren<WeaponLayerHandler>(true));
  meleeAttackHandler_ = engine::Ref<MeleeAttackHandler>(go->GetComponent<MeleeAttackHandler>());
  poseHandler_ = engine::Ref<CharacterPoseHandler>(go->GetComponentInChildren<CharacterPoseHandler>(true));
  poseSmoother_ = engine::Ref<PoseSmoother>(go->GetComponentInChildren<PoseSmoother>(true));
  forcedRotatingAntiCloswiselyStates.Init();
  switchRenderQueueStates.Init();
  // OnRespawn tests the hash, not the path. If only the path was filled in, setting it again here
  // gives the state its hash; with neither, the hash stays 0 and respawning plays no particular
  // state.
  if (respawnState.fullPathHash() == 0 && !respawnState.fullPath().empty()) respawnState.SetFullPath(respawnState.fullPath());
  animator.OnAfterDeserialize();
  // The controller goes in after the animator settings are deserialized, because animator.Check
  // judges it by them, and before animator.Initialize receives the engine animator.
  if (engine::Animator* a = cAnimator_.Get(); a && animatorController.assigned()) LoadAnimatorController(*a);
  if (engine::Animator* a = cAnimator_.Get()) {
    // Root motion only reaches the body through the root-motion step below.
    a->applyRootMotion = false;
    a->feetPivotActive = false;
    a->stabilizeFeet = false;
    if (auto* receiver = a->gameObject()->GetComponent<OnAnimatorMoveReceiver>()) {
      onAnimatorMoveReceiver_ = engine::Ref<OnAnimatorMoveReceiver>(receiver);
      // The callback captures this, so the token is kept and OnDestroy unsubscribes with it.
      // Otherwise the receiver could call into a destroyed soldier.
      motionToken_ = receiver->onAnimatorMove.Subscribe([this] { OnAnimatorMove(); });
    }
  }
  animator.Initialize(*this, cAnimator_.Get());
  translatedToAgent = false;
  SetFootstepTriggerVolumeScale(0);
}

template <class T>
void AISoldierAnimator<T>::LoadAnimatorController(engine::Animator& a) {
  // The prefix names the object, the type and the field, so a load error can be traced to the
  // soldier that caused it.
  const std::string where = gameObject()->name() + ": " + std::string(this->GetType().name) + ": animatorController: ";
  // An empty string from this callback means the controller is accepted. The skill triggers are
  // checked once the animator's own check has passed, so one error is reported at a time.
  auto controller = animatorController.Load(where, [this](const engine::AnimatorController& c, const std::string& file) {
    std::string error = animator.Check(c, file);
    if (error.empty()) error = CheckSkillTriggers(c);
    return error;
  });
  // When Load returns nothing, SetController is not called and the animator keeps whatever
  // controller it had.
  if (controller) a.SetController(controller);
}

template <class T>
std::string AISoldierAnimator<T>::CheckSkillTriggers(const engine::AnimatorController& controller) const {
  // Stops at the first bad entry and returns its message. For a first entry "roar" whose trigger
  // parameter "Roar" is a float in the controller, the result starts with: aiSkillTriggers[0]
  // "roar": the controller has no trigger "Roar".
  for (std::size_t i = 0; i < aiSkillTriggers.size(); ++i) {
    const AISkillTrigger& skill = aiSkillTriggers[i];
    const std::string which = "aiSkillTriggers[" + std::to_string(i) + "] \"" + skill.skillIdentifier + "\": ";
    if (skill.skillIdentifier.empty()) return which + "no skill identifier";
    const int p = controller.FindParameter(engine::StringHash(skill.skillTriggerParameter));
    // The index is tested before it is used, since a negative one means the parameter was not
    // found. A parameter of the right name but another type is refused too.
    if (p < 0 || controller.parameters[p].type != engine::AnimatorControllerParameterType::Trigger)
      return which + "the controller has no trigger \"" + skill.skillTriggerParameter + "\"";
  }
  return {};
}

template <class T>
void AISoldierAnimator<T>::Setup() {
  AISoldierMotor::Setup();
  // The enemy's own gun: no ammunition inventory, no attachments, no enhancements, level 0.
  if (AIGenericWeapon* weapon = characterWeapon.Get()) {
    weapon->SetupSolider(this);
    weapon->SetupWeapon(static_cast<CharacterType>(characterType()), nullptr, poseHandler_.Get(), this, this);
    weapon->SetupWeaponAttachment(0, {}, nullptr);
  }
  // These callbacks let the cover animator place the body itself. They capture this, so they may
  // not be called after the soldier is gone.
  animator.SetupCoverAnimator(
      this,
      [this](engine::Animator& a, CharacterAnimatorStateCheck& c, float dt) { MoveToCoverPosRot(a, c, dt); },
      [this](engine::Animator& a, CharacterAnimatorStateCheck& c, float dt) { MoveToCoverEdgeAimingPosRot(a, c, dt); },
      [this](engine::Animator& a, CharacterAnimatorStateCheck& c, float dt) { MoveToCrouchCoverAimingUpPosRot(a, c, dt); });
  // Animation is not culled until the first UpdateAnimator has run. That method relaxes the mode
  // on clients from the second step on.
  if (engine::Animator* a = cAnimator_.Get()) a->cullingMode = engine::AnimatorCullingMode::AlwaysAnimate;
  // Infinity as elapsed time asks the layers to settle in this one call instead of blending in
  // over the following updates.
  UpdateWeaponLayers(std::numeric_limits<float>::infinity());
  UpdateStateGroupBlender(true, true);
  engine::Transform* visible = interpolatedTransform.Get() ? interpolatedTransform.Get() : transform();
  // Gives facing and aim a starting value before any target exists: a point 20 units ahead of the
  // visible transform, raised to aiming height. At the origin facing +z with an offset of 1.4,
  // that is (0, 1.4, 20).
  UpdateFaceDirectionAndAimTarget(transform()->forward(),
                                  transform()->position() + visible->forward() * 20.0f +
                                      Vector3::up * GetAimablePointOffset(true),
                                  false, 0);
}

template <class T>
void AISoldierAnimator<T>::OnEnable() {
  AISoldierMotor::OnEnable();
  InitializeSMBs();
}

template <class T>
void AISoldierAnimator<T>::InitializeSMBs() {
  // Lets go of the old set before collecting the new one. The owner test leaves alone a behaviour
  // that has since been bound to another soldier. This runs on enable, after the Rebind in
  // OnRespawn, and from UpdateAnimator when the first bound behaviour turns out destroyed.
  for (const auto& smb : boundSMBs_)
    if (smb->soldierAction() == this) smb->Setup(nullptr);
  boundSMBs_.clear();
  engine::Animator* a = cAnimator_.Get();
  // Without an animator the list stays empty, which UpdateAnimator checks before it looks at the
  // front element.
  if (!a) return;
  boundSMBs_ = a->GetBehaviours<SoldierActionSMB>();
  for (const auto& smb : boundSMBs_) smb->Setup(this);
  // The melee states attack for this soldier; the handler numbers their hit windows.
  for (const auto& smb : a->GetBehaviours<MeleeAttackSMB>()) smb->SetupMeleeAttackBehaviour(this);
  // Looks for the handler again if Initialize found none. Its own InitializeSMBs comes last, once
  // the melee behaviours know which soldier they belong to.
  if (!meleeAttackHandler_) meleeAttackHandler_ = engine::Ref<MeleeAttackHandler>(GetComponent<MeleeAttackHandler>());
  if (MeleeAttackHandler* handler = meleeAttackHandler_.Get()) handler->InitializeSMBs();
}

template <class T>
void AISoldierAnimator<T>::OnDestroy() {
  AISoldierMotor::OnDestroy();
  // The behaviours belong to the animator and may outlive this component, so their pointer back to
  // it is cleared here.
  for (const auto& smb : boundSMBs_)
    if (smb->soldierAction() == this) smb->Setup(nullptr);
  boundSMBs_.clear();
  if (engine::Animator* a = cAnimator_.Get()) AnimatorEventSMB::ReleaseAll(*a);
  if (OnAnimatorMoveReceiver* receiver = onAnimatorMoveReceiver_.Get()) receiver->onAnimatorMove.Unsubscribe(motionToken_);
  UnregisterRenderers();
}

template <class T>
void AISoldierAnimator<T>::SetupActionManager() {
  AISoldierMotor::SetupActionManager();
  ActionManager* actions = actionManager();
  if (!actions) return;
  // The animator is looked up through a getter when the trigger is needed, so the registered
  // action does not hold on to a pointer taken at setup.
  const auto add = [this, actions](int id, std::int32_t trigger) {
    actions->RegisterTrigger(id, [this] { return cAnimator(); }, trigger);
  };
  // Pairs each action id with the trigger hash it fires. An action that is to go through
  // TakeAction and the animator needs a row here.
  static constexpr std::pair<int, int32_t> kActions[] = {
      {SoldierActionId::CoverL, Hash::coverLTrigger},
      {SoldierActionId::CoverR, Hash::coverRTrigger},
      {SoldierActionId::CrouchCoverL, Hash::crouchCoverLTrigger},
      {SoldierActionId::CrouchCoverR, Hash::crouchCoverRTrigger},
      {SoldierActionId::ExitCover, Hash::exitCoverTrigger},
      {SoldierActionId::BoltAction, Hash::boltActionTrigger},
      {SoldierActionId::Reload, Hash::reloadTrigger},
      {SoldierActionId::Evade, Hash::evadeTrigger},
      {SoldierActionId::ThrowGrenade, Hash::throwGrenadeTrigger},
      {SoldierActionId::ThrowGrenadeWhenCovering, Hash::throwGrenadeWhenCoveringTrigger},
      {SoldierActionId::ThrowGrenadeFromCoverLeft, Hash::throwGrenadeFromCoverLeftTrigger},
      {SoldierActionId::ThrowGrenadeFromCoverRight, Hash::throwGrenadeFromCoverRightTrigger},
      {SoldierActionId::ThrowGrenadeFromCoverUp, Hash::throwGrenadeFromCoverUpTrigger},
  };
  for (const auto& [id, trigger] : kActions) add(id, trigger);
  // Skill ids are hashes of their identifiers and share one id space with the built-in actions
  // above, so an identifier must not hash to an id already used there or by another skill.
  for (const AISkillTrigger& skill : aiSkillTriggers)
    add(engine::StringHash(skill.skillIdentifier), engine::StringHash(skill.skillTriggerParameter));
}

// ---- the animator step

template <class T>
void AISoldierAnimator<T>::UpdateAnimator(float deltaTime, int lod, bool forceEvaluateAnimator) {
  // Stored before any early return because OnAnimatorMove is called by the receiver without
  // arguments and reads both values from here.
  lastAnimatorDeltaTime = deltaTime;
  lastAnimatorLod = lod;
  const bool authority = hasAuthority();
  // A full animator step ends the stretch in which the body merely followed the agent.
  // TranslateToAgent sets the flag again if the next update is a coarse one.
  if (authority) translatedToAgent = false;
  engine::Animator* a = cAnimator_.Get();
  if (ragdolled() || !a) return;
  // The animator makes its behaviours anew when it is reset (reactivated, rebound).
  if (!boundSMBs_.empty() && boundSMBs_.front()->destroyed()) InitializeSMBs();
  // Set early in the step, so the state machine sees the current owner when it is advanced below.
  a->SetBool(Hash::hasAuthorityBool, authority);
  UpdateRenderQueue();
  const bool client = IsClientProcess();
  // The order decides who wins. Bolt action, grenade and evade each look at ActionHasBeenTaken, so
  // an action already under way turns them down, and a grenade is considered before an evade.
  if (authority) {
    UpdateCoveringLocalFaceDirection();
    animator.HandleAgentSpeed(deltaTime);
    if (!ActionHasBeenTaken()) animator.HandleBoltAction(currentWeapon());
    // The wish is cleared once the handler reports success. Until then it stays set and is tried
    // again on the next update.
    if (animator.HandleReloading(tryingToReload, currentWeapon())) tryingToReload = false;
    HandleGrenade();
    HandleEvading();
    HandleSprinting();
    animator.HandleLocomotion(deltaTime);
    animator.HandleTurning(GetAngleToForward(), deltaTime);
    HandleEnteringAndExitingCover();
    animator.HandleCoverAiming(deltaTime, tryingToShoot);
    HandleCoverEdgeAiming();
    animator.HandleCrouchCoverAimingUp(tryingToShoot);
    a->SetFloat(Hash::coverHorizontalFloat, 0);
    animator.HandleCoverFaceDirection();
  } else {
    // A client without authority works out locomotion and turning locally for smooth movement. The
    // synchronization comes afterwards, so where both write the same value the synchronized one
    // stands.
    if (client) {
      UpdateCoveringLocalFaceDirection();
      animator.HandleLocomotion(deltaTime);
      animator.HandleTurning(GetAngleToForward(), deltaTime);
    }
    animator.ApplyAnimatorSynchronization(deltaTime);
  }
  // This part feeds what is seen and heard, so a process that does not run a client skips it
  // whether or not it has authority.
  if (client) {
    animator.UpdateAimAngle(aimTarget);
    animator.UpdateCoverAimingState();
    animator.UpdateLeftHandedWeight();
    animator.HandleReloadingLayer();
    HandleFootstepTriggers();
    HandleFootstep(deltaTime);
    if (!isDead) animator.HandleSoundEffects();
  }
  // Layer weights and parameters must be in place before AdvanceAnimator, or they would take
  // effect one update late.
  UpdateWeaponLayers(deltaTime);
  SoldierAnimation::AdvanceAnimator(*a, deltaTime, forceEvaluateAnimator);
  // Without a client there is no camera to judge visibility by, so the animator keeps running in
  // full. A client may cull transform updates, but not until one whole step has been animated.
  if (!client) a->cullingMode = engine::AnimatorCullingMode::AlwaysAnimate;
  else if (oneFramePassed) a->cullingMode = engine::AnimatorCullingMode::CullUpdateTransforms;
  oneFramePassed = true;
}

template <class T>
void AISoldierAnimator<T>::HandleGrenade() {
  if (!tryingToThrowGrenade) return;
  // A refused wish is dropped, not queued, so the soldier does not throw late when a running
  // action ends.
  if (ActionHasBeenTaken() || !CanThrowGrenade()) {
    tryingToThrowGrenade = false;
    return;
  }
  // The throw from cover is tried first and the ordinary throw only if that fails. If neither
  // starts, the wish survives to the next update.
  if (animator.HandleThrowingGrenadeWhenCovering(true) || animator.HandleThrowingGrenade(true)) tryingToThrowGrenade = false;
}

template <class T>
void AISoldierAnimator<T>::HandleEvading() {
  // A refused evade is forgotten at once, and the animator's evade handler is not called for this
  // update.
  if (tryingEvadeDirection && (ActionHasBeenTaken() || !CanEvade())) {
    tryingEvadeDirection.reset();
    return;
  }
  float evadeAngle = 0;
  if (tryingEvadeDirection) {
    const Vector3 forward = transform()->forward();
    const Vector3 direction = *tryingEvadeDirection;
    // The cross product's height gives the side. Facing (0, 0, 1), a wish for (1, 0, 0) yields +90
    // and one for (-1, 0, 0) yields -90.
    const float sign = Vector3::Cross(forward, direction).y < 0 ? -1.0f : 1.0f;
    evadeAngle = sign * Vector3::Angle(forward, direction);
  }
  // This is also called without a wish, with false and angle 0, so the handler can keep its own
  // state up to date.
  if (animator.HandleEvading(tryingEvadeDirection.has_value(), evadeAngle)) tryingEvadeDirection.reset();
}

template <class T>
void AISoldierAnimator<T>::HandleSprinting() {
  engine::NavAgent* a = agent();
  // Wanting to sprint is not enough: the agent must be on a path and already moving at more than
  // 80 percent of locomotion speed. With a speed of 4 it has to exceed 3.2, so sprinting does not
  // begin from a standstill.
  const bool tryToSprint = a && a->enabled() && !a->isStopped && a->hasPath() &&
                           a->velocity().magnitude() > 0.8f * animator.locomotionSpeed && tryingToSprint;
  if (animator.HandleSprinting(tryToSprint)) lastSprintingTime = engine::Time::time();
}

template <class T>
void AISoldierAnimator<T>::HandleEnteringAndExitingCover() {
  engine::Animator* a = cAnimator_.Get();
  ActionManager* actions = actionManager();
  if (!a || !actions) return;
  // While leaving is not allowed, an exit that was requested earlier is cancelled so it cannot
  // fire later.
  if (!CanExitCover()) {
    actions->StopAction(SoldierActionId::ExitCover);
  } else {
    CoverPointInfo* target = targetCoverPointInfo();
    engine::NavAgent* nav = agent();
    // Leaves when the target cover is gone or is a different one. It waits for a pending path,
    // because the steering target read below picks the exit animation.
    if ((!target || target != currentCoverPointInfo()) && (!nav || !nav->pathPending()) &&
        animator.animatorStateCheck.Covering()) {
      ExitCoverPoint();
      Vector3 toSteer = nav ? transform()->InverseTransformDirection(nav->steeringTarget() - transform()->position())
                            : Vector3::forward;
      // Unsigned angle between the body's forward and the way to go. A local direction of (1, 0,
      // 1) gives 45, which with a front angle of 60 selects type 1, the forward exit. Without an
      // agent, forward is assumed and the angle is 0.
      const float angle = std::abs(std::atan2(toSteer.x, toSteer.z) * Mathf::Rad2Deg);
      a->SetInteger(Hash::exitCoverTypeInt, angle <= exitCoverFrontAngle ? 1 : 0);
      TakeAction(SoldierActionId::ExitCover);
      // Leaving and entering never happen in the same call; a new cover point is considered on a
      // later update.
      return;
    }
  }
  CoverPointInfo* target = targetCoverPointInfo();
  // EnterCoverPoint comes last so that it runs only after both checks pass. The target is
  // dereferenced below, so the validation has to turn down a null one.
  if (!CanEnterCover() || !ValidateEnteringCoverPoint(target) || !EnterCoverPoint()) return;
  // The open edge decides which way to face. Left wins if both edges can be used, and a random
  // pick is made if neither can.
  const bool left = target->leftEdgeCovering ? true : target->rightEdgeCovering ? false : engine::Random::Fraction() > 0.5f;
  // Written before the action is taken, so the state machine already knows the stance when the
  // trigger arrives.
  a->SetBool(Hash::crouchCoveringBool, crouchCovering());
  if (crouchCovering()) TakeAction(left ? SoldierActionId::CrouchCoverL : SoldierActionId::CrouchCoverR);
  else TakeAction(left ? SoldierActionId::CoverL : SoldierActionId::CoverR);
}

template <class T>
void AISoldierAnimator<T>::HandleCoverEdgeAiming() {
  CharacterAnimatorStateCheck& check = animator.animatorStateCheck;
  const bool wantsRight = tryingToCoverRightEdgeShoot, wantsLeft = tryingToCoverLeftEdgeShoot;
  // Once edge aiming has begun, either wish keeps it going. The edge and facing tests below apply
  // to starting it, not to holding it.
  if (check.CoverEdgeAiming()) {
    animator.HandleCoverEdgeAiming(wantsRight || wantsLeft);
    return;
  }
  if (!wantsRight && !wantsLeft) {
    animator.HandleCoverEdgeAiming(false, false);
    return;
  }
  const bool facingLeft = check.IsCoveringFacingLeft();
  // The right edge can be used only while not facing left. TryEnterCoverEdgeAiming stands last in
  // the condition, so it is not attempted when the soldier is at the wrong edge or turned the
  // wrong way.
  if (wantsRight && reachedRightCoverEdge() && !facingLeft && TryEnterCoverEdgeAiming(true)) {
    animator.HandleCoverEdgeAiming(true, true);
    return;
  }
  const bool tryLeft = wantsLeft && reachedLeftCoverEdge() && facingLeft && TryEnterCoverEdgeAiming(false);
  // If the left side fails as well, this passes false twice, the same call as when nothing is
  // wanted.
  animator.HandleCoverEdgeAiming(tryLeft, false);
}

template <class T>
void AISoldierAnimator<T>::UpdateWeaponLayers(float deltaTime) {
  WeaponLayerHandler* layers = weaponLayerHandler_.Get();
  if (!layers) return;
  // One view object is reused and pointed at the current weapon on each call, so a weapon change
  // needs no extra step. With no weapon the handler gets null instead of an empty view.
  weaponView_.weapon = currentWeapon();
  layers->UpdateLayer(weaponView_.weapon ? &weaponView_ : nullptr, deltaTime);
}

// ---- the late steps

template <class T>
void AISoldierAnimator<T>::UpdateStateGroupBlender(bool isVisible, bool) {
  CharacterStateGroupBlender* blender = stateGroupBlender_.Get();
  // On an early return the last blended setting remains, and HandleRotation and UpdatePose go on
  // using it.
  if (ragdolled() || !isVisible || !blender) return;
  currentStateGroupSetting = blender->RefineBlendedGroupSetting(blender->CalculateBlendedGroupSetting());
}

template <class T>
void AISoldierAnimator<T>::UpdateFaceDirectionAndAimTarget(Vector3 face, Vector3 aim, bool correction, float deltaTime) {
  CharacterAnimatorStateCheck& check = animator.animatorStateCheck;
  if (check.ThrowingGrenadeWhenCovering() || check.ThrowingGrenadeFromCover() || check.ThrowingGrenadeFromCoverUp())
    aim = aimTarget;  // the aim stays put through a throw from cover
  // Adjusts face and aim in place before the motor receives them, so a sprint overrides what the
  // caller asked for.
  if (hasAuthority()) HandleSprintingFaceDirectionAndAimTarget(face, aim, deltaTime);
  AISoldierMotor::UpdateFaceDirectionAndAimTarget(face, aim, correction, deltaTime);
}

template <class T>
bool AISoldierAnimator<T>::HandleSprintingFaceDirectionAndAimTarget(Vector3& face, Vector3& aim, float deltaTime) {
  const std::shared_ptr<AnimatorInfoManager>& cache = cAnimatorInfoManager();
  float w = 0;
  const bool sprinting = cache && cache->layerCount() > 0 &&
                         animator.animatorStateCheck.CheckTag(0, Hash::sprintTag, w);
  if (!sprinting) {
    // Remembers the last ordinary facing and aim, from which the blend into a sprint starts.
    nonSprintingDirection = face;
    nonSprintingAimTarget = aim;
    return false;
  }
  engine::NavAgent* nav = agent();
  const float angularSpeed = nav ? nav->angularSpeed : 0;
  // While sprinting the soldier faces where the agent is moving, turning at four times the agent's
  // angular speed. With a speed of 120 and a step of 0.1, the turn is limited to 48 in this call.
  Vector3 s = Utilities::MathUtility::DirectionMoveTowardsInCylindricalCooridnate(
      faceDirection, nav ? nav->velocity() : faceDirection, 5, 5, angularSpeed * 4 * deltaTime);
  s.y = 0;
  // With no horizontal direction left, the current facing is kept, since a zero vector cannot be
  // normalized.
  s = s.sqrMagnitude() > 0 ? s.normalized() : faceDirection;
  const Vector3 p = transform()->position() + face * 20.0f + Vector3::up * aimablePointOffset;
  // w is the weight of the sprint-tagged state on layer 0. At full weight there is nothing to
  // blend with.
  if (w >= 1) {
    face = s;
    aim = p;
    return true;
  }
  CharacterPoseHandler* pose = poseHandler_.Get();
  // Aim is blended as a direction seen from the view point, so it swings around the head instead
  // of cutting straight between two distant points.
  const Vector3 v = pose && pose->viewTransform ? pose->viewTransform->position() : transform()->position();
  Vector3 fromFace = face, fromAim = aim;
  // On the way into a sprint, the blend starts from the remembered values. On the way out, it uses
  // the caller's current ones, so the soldier returns to its present target.
  if (cache->IsInTransition(0) && cache->GetNextStateSnapshot(0).tagHash == Hash::sprintTag) {
    fromFace = nonSprintingDirection;
    fromAim = nonSprintingAimTarget;
  }
  face = Utilities::MathUtility::DirectionLerpInCylindricalCooridnate(fromFace, s, w);
  aim = v + Utilities::MathUtility::DirectionLerpInCylindricalCooridnate(fromAim - v, p - v, w);
  return true;
}

template <class T>
void AISoldierAnimator<T>::HandleRotation(float deltaTime, bool isVisible) {
  if (!isVisible) {
    // Passed to the rotation handler on the next visible call, so it can tell that this soldier
    // was not being rotated until now.
    wasVisibleForRotation = false;
    return;
  }
  // While the animator matches a target pose or the body is a ragdoll, something else controls
  // rotation, and turning here would work against it.
  if (ragdolled() || animator.isAnimatorMatching) return;
  float angle = GetAngleToForward();
  float maxAngle = 180, rotateSpeed = 0;
  const auto aimAt = [&](Vector3 targetPosition, Vector3 original) {
    Vector3 d = targetPosition - transform()->position();
    d.y = 0;
    d = d.sqrMagnitude() > 0 ? d.normalized() : original;
    // Auto targeting may not pull the soldier further than the limit from the direction it had
    // when targeting began. With a limit of 30 and a target 50 to the right, it turns towards 30
    // to the right.
    if (Vector3::Angle(original, d) >= maxAutoTargetingAngleLimit) {
      const float sign = Vector3::Cross(original, d).y < 0 ? -1.0f : 1.0f;
      d = Quaternion::AngleAxis(sign * maxAutoTargetingAngleLimit, Vector3::up) * original;
    }
    // The signed angle is measured from the present forward, not from the original direction, so
    // it shrinks as the body turns. A target to the right gives a positive value.
    angle = std::atan2(Vector3::Dot(d, transform()->right()), Vector3::Dot(d, transform()->forward())) * Mathf::Rad2Deg;
    rotateSpeed = autoTargetingRotateSpeed;
  };
  // A melee target takes precedence over a direct one. The animator's own rotation logic applies
  // when neither is active.
  if (allowAutoMeleeTargeting && meleeTarget) {
    aimAt(meleeTarget->GetPosition(), originalDirectionToMeleeTarget);
  } else if (allowAutoDirectTargeting && autoDirectTarget) {
    aimAt(autoDirectTarget->GetPosition(), originalDirectionToAutoDirectTarget);
  } else {
    animator.HandleRotation(currentStateGroupSetting.characterBasicControl, angle, wasVisibleForRotation, rotateSpeed,
                            maxAngle);
  }
  UpdateRotation(angle, rotateSpeed, maxAngle, deltaTime);
  wasVisibleForRotation = true;
}

template <class T>
void AISoldierAnimator<T>::UpdatePose(float deltaTime, bool isVisible) {
  // A spawned game server shows nobody the pose, so the work is skipped there, as it is for
  // soldiers out of view.
  if (IsSpawnedGameServer() || !isVisible) return;
  if (CharacterPoseHandler* pose = poseHandler_.Get())
    pose->UpdatePose(ragdolled(), aimTarget, nullptr, currentStateGroupSetting, nullptr);
  animator.HandlePoseSmoothing();
  PoseSmoother* smoother = poseSmoother_.Get();
  if (!smoother) return;
  engine::Animator* a = cAnimator_.Get();
  const std::shared_ptr<AnimatorInfoManager>& cache = cAnimatorInfoManager();
  // Catches the moment when layer 0 has settled in a non-covering state while the cover aiming
  // flag is still set, and smooths over 0.2 to hide the jump in pose.
  if (a && cache && cache->layerCount() > 0 && !cache->IsInTransition(0) && a->GetBool(Hash::coverAimingBool) &&
      animator.nonCoveringStates.GetWeight(*cache, 0) > 0)
    smoother->StartSmoothing(0.2f);
  // The pose is recorded after smoothing, so what is kept is the pose actually shown.
  smoother->ApplySmoothing(deltaTime);
  smoother->RecordPose();
}

// ---- root motion and cover placement

template <class T>
void AISoldierAnimator<T>::OnAnimatorMove() {
  if (!hasAuthority()) SynchronizeCoveringInfos(lastAnimatorDeltaTime);
  // Follows the body until the soldier is in cover, then freezes. The cover placement therefore
  // knows the position and rotation from which cover was entered.
  if (!animator.animatorStateCheck.Covering()) {
    coveringStartPos = transform()->position();
    coveringStartRot = transform()->rotation();
  }
  // The dead get no root motion, but the cover bookkeeping above still runs.
  if (isDead) return;
  animator.OnAnimatorMove(lastAnimatorDeltaTime, lastAnimatorLod, faceDirection, isProcessingSecondaryAnimatorUpdate);
}

template <class T>
CoverPlacementInput AISoldierAnimator<T>::CoverInput() {
  // Gathered afresh for each placement, because layer state and body rotation change from one
  // animator move to the next.
  CoverPlacementInput in;
  in.layer = CoverPlacementLayer::Read(cAnimatorInfoManager().get());
  in.rotateClockwisely = ShouldRotateClockwisely();
  in.bodyRotation = transform()->rotation();
  in.coveringStartPos = coveringStartPos;
  in.coveringStartRot = coveringStartRot;
  in.coveringPosition = coveringPosition();
  in.coveringForward = coveringForward();
  in.coverEdgeAimingPosition = coverEdgeAimingPosition();
  in.coverEdgeAimingForward = coverEdgeAimingForward();
  return in;
}

template <class T>
bool AISoldierAnimator<T>::ShouldRotateClockwisely() {
  const std::shared_ptr<AnimatorInfoManager>& cache = cAnimatorInfoManager();
  // Clockwise is the default and also the answer when there is no animator info. Any weight in the
  // listed states on layer 0 reverses it.
  return !(cache && forcedRotatingAntiCloswiselyStates.GetWeight(*cache, 0) > 0);
}

template <class T>
void AISoldierAnimator<T>::MoveToCoverPosRot(engine::Animator&, CharacterAnimatorStateCheck&, float) {
  // This and the two placements below share the same input and differ in the formula. They write
  // the transform directly, bypassing the agent.
  const CoverPose pose = SoldierCoverPlacementMath::IntoCover(*this, CoverInput());
  transform()->SetPositionAndRotation(pose.position, pose.rotation);
}

template <class T>
void AISoldierAnimator<T>::MoveToCoverEdgeAimingPosRot(engine::Animator&, CharacterAnimatorStateCheck&, float) {
  const CoverPose pose = SoldierCoverPlacementMath::CoverEdgeAiming(*this, CoverInput());
  transform()->SetPositionAndRotation(pose.position, pose.rotation);
}

template <class T>
void AISoldierAnimator<T>::MoveToCrouchCoverAimingUpPosRot(engine::Animator&, CharacterAnimatorStateCheck&, float) {
  const CoverPose pose = SoldierCoverPlacementMath::CrouchCoverAimingUp(*this, CoverInput());
  transform()->SetPositionAndRotation(pose.position, pose.rotation);
}

template <class T>
Vector3 AISoldierAnimator<T>::GetVisionPosition(const IUnitTarget* target) const {
  const Vector3 ordinary = AISoldierMotor::GetVisionPosition(target);
  const bool left = reachedLeftCoverEdge(), right = reachedRightCoverEdge();
  // The edge view applies to a standing soldier that has reached an edge. Otherwise the motor's
  // vision point is used.
  if (!target || crouchCovering() || (!left && !right)) return ordinary;
  auto* self = const_cast<AISoldierAnimator*>(this);
  const Vector3 targetPosition = target->GetPosition(self, true);
  // If the ordinary view is clear it is kept. Only a blocked line moves the viewpoint out past the
  // edge, as if the soldier were already leaning out.
  if (!engine::Physics::Linecast(ordinary, targetPosition, GetVisionObstacleLayer())) return ordinary;
  Vector3 offset;
  if (left && right) offset = self->animator.animatorStateCheck.IsCoveringFacingLeft() ? rightCoverEdgeAimingPositionOffset
                                                                                     : leftCoverEdgeAimingPositionOffset;
  else if (left) offset = rightCoverEdgeAimingPositionOffset;
  else offset = leftCoverEdgeAimingPositionOffset;
  // The offset is read in a frame looking away from the cover's forward. With a covering forward
  // of (0, 0, 1), an offset of (0.5, 0, 0) therefore lands at x -0.5 from the covering position.
  return coveringPosition() + SoldierCoverPlacementMath::LookAlong(coveringForward() * -1.0f) * offset +
         Vector3::up * GetVisionOffset(true);
}

// ---- interpolation, footsteps, render queue

template <class T>
void AISoldierAnimator<T>::PreHandleUpdate(float, int) {
  // Hands over the body's pose before the update moves it, as the starting point for the
  // interpolation.
  BeginUpdate(transform()->position(), transform()->rotation());
}

template <class T>
void AISoldierAnimator<T>::PrepareForInterpolation(bool, bool isSphereVisible, float deltaTime, int) {
  const float now = engine::Time::time();
  if (IsClientProcess() && isSphereVisible)
    if (QeOptimization::RigInterpolator* rig = rigInterpolator.Get()) rig->RecordRig();
  Prepare(now, engine::Time::deltaTime(), deltaTime, transform()->position(), transform()->rotation(), isSphereVisible);
}

template <class T>
void AISoldierAnimator<T>::HandleInterpolation(bool, bool isSphereVisible, bool isInSight, float currentTime) {
  // Before the first update there is no start pose to interpolate from.
  if (!handledUpdateOnce) return;
  if (TransformSynchronization* sync = transformSynchronization())
    NoteContinuity(sync->continuityID, transform()->position());
  // Share of the way from the previous body position to the current one. With a start at x 2, a
  // body at x 4 and a progress of 0.25, the visible transform is put at x 2.5.
  const float a = Progress(currentTime);
  engine::Transform* visible = interpolatedTransform.Get();
  const bool shown = isSphereVisible && isInSight;
  if (!ragdolled()) {
    if (hasAuthority()) {
      if (translatedToAgent) {
        // The agent keeps moving between coarse updates; the body follows it.
        TranslateToAgent(lastTranslateToAgentSpeed);
        KeepTransformAgentDeltaPosition();
      } else if (!isDead) {
        if (!animator.isAnimatorMatching) KeepTransformAgentDeltaPosition();
        // The velocity is optional; when the last animator move left none, the agent's velocity is
        // not touched.
        if (animator.nextAnimatorMoveVelocity) SetAgentVelocity(*animator.nextAnimatorMoveVelocity);
        if (visible) visible->SetPosition(Vector3::Lerp(interpolationStartPosition, transform()->position(), a));
      }
    } else if (animator.appliedPositionSynchronization) {
      // Here the synchronization moves the body itself, so the visible transform is set straight
      // onto it and not blended a second time.
      animator.ApplyPositionSynchronization();
      if (visible) visible->SetPosition(transform()->position());
    } else if (visible) {
      visible->SetPosition(Vector3::Lerp(interpolationStartPosition, transform()->position(), a));
    }
    const Quaternion rotation = VisibleRotation(a, shown);
    if (visible) visible->SetRotation(rotation);
  }
  // Stands outside the ragdoll test, so bones are interpolated for a ragdoll too. It runs after
  // the visible transform has been placed.
  if (IsClientProcess() && shown)
    if (QeOptimization::RigInterpolator* rig = rigInterpolator.Get()) rig->Interpolate(a);
}

template <class T>
void AISoldierAnimator<T>::HandleFootstepTriggers() {
  // The triggers are for hearing others, so the local player's own unit does not refresh them.
  if (Unit::mine() == this || footstepTriggers.empty()) return;
  RefreshFootstepTriggers(true, PlayerReferences::cameraRig(), transform()->position());
}

template <class T>
void AISoldierAnimator<T>::HandleFootstep(float deltaTime) {
  UpdateFootstepVolume(deltaTime, transform()->position(), hasAuthority());
}

template <class T>
void AISoldierAnimator<T>::SetFootstepTriggerVolumeScale(float scale) {
  SetFootstepVolumeScale(scale, hasAuthority());
}

template <class T>
void AISoldierAnimator<T>::UpdateRenderQueue() {
  const std::shared_ptr<AnimatorInfoManager>& cache = cAnimatorInfoManager();
  // Hash 0 stands for no known state when the animator info has no layers yet.
  const int32_t current = cache && cache->layerCount() > 0 ? cache->GetCurrentStateSnapshot(0).fullPathHash : 0;
  SoldierRenderQueueSwitch::UpdateRenderQueue(isDead, current);
}

// ---- questions

template <class T>
bool AISoldierAnimator<T>::CanShoot(bool allowShootingWhenSprinting) {
  // As in the questions below, animation and motor must both agree. The animator can refuse
  // because of the state it is in even when the motor's rules would allow the action.
  return animator.CanShoot(false, allowShootingWhenSprinting) && AISoldierMotor::CanShoot(allowShootingWhenSprinting);
}
template <class T>
bool AISoldierAnimator<T>::CanCoverShoot() {
  return animator.CanCoverAim() && AISoldierMotor::CanCoverShoot();
}
template <class T>
bool AISoldierAnimator<T>::CanCoverEdgeShoot() {
  return animator.CanCoverEdgeAiming() && AISoldierMotor::CanCoverEdgeShoot();
}
template <class T>
bool AISoldierAnimator<T>::CanFaceToTarget() {
  return !animator.animatorStateCheck.Sprinting() && AISoldierMotor::CanFaceToTarget();
}
template <class T>
bool AISoldierAnimator<T>::CanEnterCover() {
  return AISoldierMotor::CanEnterCover() && animator.CanEnterCover();
}
template <class T>
bool AISoldierAnimator<T>::CanExitCover() {
  return AISoldierMotor::CanExitCover() && animator.CanExitCover();
}
template <class T>
bool AISoldierAnimator<T>::CanThrowGrenade() {
  return AISoldierMotor::CanThrowGrenade() && animator.CanThrowGrenade();
}
template <class T>
bool AISoldierAnimator<T>::CanEvade() {
  return AISoldierMotor::CanEvade() && animator.CanEvade();
}
template <class T>
bool AISoldierAnimator<T>::AgentCanMove() const {
  // The agent may move the body only in a locomotion state, so it does not slide during other
  // animations. The cast is needed because the state check is not const.
  return const_cast<AISoldierAnimator*>(this)->animator.animatorStateCheck.InLocomotion();
}
template <class T>
Vector3 AISoldierAnimator<T>::GetShootOrigin() const {
  return animator.GetShootOrigin();
}
template <class T>
float AISoldierAnimator<T>::GetAimablePointOffset(bool exact) const {
  // The crouch offset is used only if the caller asks for the exact height. With offsets of 1.4
  // and 0.8, a soldier crouched in cover reports 0.8 for exact and 1.4 otherwise.
  return exact && crouchCovering() ? crouchAimablePointOffset : aimablePointOffset;
}

template <class T>
bool AISoldierAnimator<T>::ShouldSynchronizeCoveringInfo() {
  CharacterAnimatorStateCheck& c = animator.animatorStateCheck;
  // Covers the whole stay from approach to exit, so cover data does not stop halfway through an
  // animation.
  return c.GoingToCover() || c.Covering() || c.CoverEdgeAiming() || c.CrouchCoverAimingUp() || c.ExitingCover();
}

template <class T>
bool AISoldierAnimator<T>::ShouldSynchronizeCoverEdgeAimingInfo() {
  engine::Animator* a = cAnimator_.Get();
  CharacterAnimatorStateCheck& c = animator.animatorStateCheck;
  // The two flags are set before the animation reaches its aiming state. Testing them as well
  // makes the data available from the moment aiming is requested.
  return (a && (a->GetBool(Hash::leftCoverEdgeAimBool) || a->GetBool(Hash::rightCoverEdgeAimBool))) || c.GoingToCover() ||
         c.CoverEdgeAiming();
}

template <class T>
bool AISoldierAnimator<T>::ShouldBeVisible() {
  return !ragdollInvisible && AISoldierMotor::ShouldBeVisible();
}

template <class T>
Vector3 AISoldierAnimator<T>::TranslateToAgent(float speed) {
  const Vector3 translation = AISoldierMotor::TranslateToAgent(speed);
  // HandleInterpolation repeats the translation at this speed between coarse updates, until
  // UpdateAnimator with authority clears the flag.
  lastTranslateToAgentSpeed = speed;
  translatedToAgent = true;
  return translation;
}

// ---- life

template <class T>
void AISoldierAnimator<T>::PredictTakeDamage(IDamageDealer* dealer) {
  // Shows the hit reaction at once on the client when a player deals the damage, without waiting
  // for the result. Other dealers, and null, go straight to the motor. The two overloads below do
  // the same.
  if (IsClientProcess() && dealer && dealer->IsPlayer()) animator.TriggerTakingDamageState();
  AISoldierMotor::PredictTakeDamage(dealer);
}
template <class T>
void AISoldierAnimator<T>::PredictTakeDamage(IDamageDealer* dealer, std::uint8_t bodyPart) {
  if (IsClientProcess() && dealer && dealer->IsPlayer()) animator.TriggerTakingDamageState();
  AISoldierMotor::PredictTakeDamage(dealer, bodyPart);
}
template <class T>
void AISoldierAnimator<T>::PredictTakeMeleeDamage(IDamageDealer* dealer) {
  if (IsClientProcess() && dealer && dealer->IsPlayer()) animator.TriggerTakingDamageState();
  AISoldierMotor::PredictTakeMeleeDamage(dealer);
}

template <class T>
void AISoldierAnimator<T>::OnDie(IDamageDealer* killer) {
  AISoldierMotor::OnDie(killer);
  // The motor handles the death first. The animator's reaction is started only by the owner.
  if (hasAuthority()) animator.OnDie(killer);
}

template <class T>
void AISoldierAnimator<T>::OnRespawn() {
  AISoldierMotor::OnRespawn();
  if (engine::Animator* a = cAnimator_.Get()) {
    a->Rebind();
    // Rebind replaces the behaviours, so they are bound again before a state is played; otherwise
    // its enter callbacks would have no soldier.
    InitializeSMBs();
    if (respawnState.fullPathHash() != 0) a->Play(respawnState.fullPathHash(), 0);
  }
  animator.OnRespawn();
  // Interpolation and rig start over, so the visible body does not glide from the place of death
  // to the respawn point.
  Restart();
  if (QeOptimization::RigInterpolator* rig = rigInterpolator.Get()) rig->Reset();
  if (hasAuthority()) StopAction();
  SetFootstepTriggerVolumeScale(0);
}

template <class T>
void AISoldierAnimator<T>::OnRespawnLate() {
  AISoldierMotor::OnRespawnLate();
  // Settles the weapon layers at once, so the soldier does not reappear still blending its weapon
  // pose.
  UpdateWeaponLayers(std::numeric_limits<float>::infinity());
  // Written again after the Rebind in OnRespawn instead of waiting for the next UpdateAnimator.
  if (engine::Animator* a = cAnimator_.Get()) a->SetBool(Hash::hasAuthorityBool, hasAuthority());
  UpdateStateGroupBlender(true, true);
  animator.OnRespawnLate();
}

template <class T>
void AISoldierAnimator<T>::SwitchToRagdolledState(IDamageDealer* killer, std::optional<KillInfo> killInfo) {
  CharacterPoseHandler* pose = poseHandler_.Get();
  // A remote soldier that dies out of view is simply hidden, which saves simulating a ragdoll. The
  // motor's switch is skipped in that case. With authority the ragdoll is always used.
  if (noRagdollIfDieWhenOffscreen && !hasAuthority() && pose && !pose->IsCharacterVisible()) {
    ragdollInvisible = true;
    UpdateVisibility();
    return;
  }
  AISoldierMotor::SwitchToRagdolledState(killer, killInfo);
}

template <class T>
void AISoldierAnimator<T>::SwitchToAnimatedState() {
  // Cleared before the motor's switch, because ShouldBeVisible answers false for as long as it is
  // set.
  ragdollInvisible = false;
  AISoldierMotor::SwitchToAnimatedState();
}

// The member bodies live in this source file, so any further agent type needs its own
// instantiation here or it will fail to link.
template class AISoldierAnimator<AgentSoldierAnimator>;

}  // namespace Korvane

/*
 * Drives a soldier's animator from the player's input or, on processes without authority, from
 * replicated state. UpdateAnimator runs the simulation step: it sets the animator's parameters,
 * then advances it, and the root motion comes back through OnAnimatorMove to be applied to the
 * body. PostUpdate then settles weapons, camera, facing, rotation and pose. For bodies without
 * authority, PreHandleUpdate and PrepareForInterpolation record the poses around a step, and
 * ApplyInterpolation places the visual root between them. Many decisions lie in soldierAnimator,
 * which reaches back through small link objects that Initialize must point at this player first.
 */
#include "character/player/player_animator.h"

#include <cmath>
#include <limits>

#include "character/animation/hash.h"
#include "character/animation/soldier_animation_steps.h"
#include "character/equipment/weapon_proxies.h"
#include "character/player/player_camera_controller.h"
#include "character/player/soldier_action.h"
#include "character/player/wall_probe_math.h"
#include "content/bundles/asset_bundle_manager.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/math/mathf.h"
#include "foundation/rig_interpolator.h"
#include "gameserver/replication/animator_synchronization.h"
#include "gameserver/replication/body_synchronization.h"

namespace Korvane {

using engine::Mathf;
using engine::Quaternion;
using engine::Vector3;

namespace {

using WallProbeMath::Flat;

// The spawned game server poses nothing and plays no footsteps.
bool IsSpawnedGameServer() { return CharacterPhysicsSchedule::Current().isSpawnedProcess; }

}  // namespace

// ---- links to the soldier animator

engine::Transform* PlayerAnimator::ActorLink::transform() const {
  // Without a body the link falls back to the player's own transform, while the moving calls below
  // do nothing.
  Actor* a = owner->actor();
  return a ? a->transform() : owner->transform();
}
void PlayerAnimator::ActorLink::Move(Vector3 velocity, float deltaTime) {
  if (Actor* a = owner->actor()) a->Move(velocity, deltaTime);
}
void PlayerAnimator::ActorLink::StrictlyMove(Vector3 movement) {
  // The caller gives no time step, so the one UpdateAnimator stored is used; it has to be stored
  // before the animator advances.
  if (Actor* a = owner->actor()) a->StrictlyMove(movement, owner->lastAnimatorDeltaTime);
}
void PlayerAnimator::ActorLink::ResetInertia() {
  if (Actor* a = owner->actor()) a->ResetInertia();
}
void PlayerAnimator::ActorLink::SetInertia(Vector3 velocity) {
  if (Actor* a = owner->actor()) a->SetInertia(velocity);
}

bool PlayerAnimator::ActionsLink::IsTakingAction() const { return owner->ActionHasBeenTaken(); }
bool PlayerAnimator::ActionsLink::IsTakingAction(int action) const {
  return owner->actionManager()->IsBeingTaken(action);
}
bool PlayerAnimator::ActionsLink::TakeAction(int action) { return owner->TakeAction(action); }
void PlayerAnimator::ActionsLink::StopAction(int action) { owner->StopAction(action); }

bool PlayerAnimator::IdentityLink::hasAuthority() const { return owner->hasAuthority(); }
bool PlayerAnimator::IdentityLink::isLocalPlayer() const { return owner->isLocalPlayer(); }
int8_t PlayerAnimator::IdentityLink::GetTeamID() const { return owner->GetTeamID(); }

InteractionTarget PlayerAnimator::CoverLink::vaultingTarget() const {
  return {owner->vaultingForward, owner->vaultingRoof, owner->vaultingDestination};
}
InteractionTarget PlayerAnimator::CoverLink::climbingTarget() const {
  return {owner->climbingForward, owner->climbingRoof, owner->climbingDestination};
}

// Looks the component up once and remembers a null result too: one added after the first call is
// not seen.
IPlayerAnimatorWeapons* PlayerAnimator::weapons() {
  if (!weaponsLooked_) {
    weapons_ = gameObject()->GetComponent<IPlayerAnimatorWeapons>();
    weaponsLooked_ = true;
  }
  return weapons_;
}

// ---- start-up

void PlayerAnimator::DeclareFields(engine::Fields<PlayerAnimator>& f) {
  using T = PlayerAnimator;
  f.Field("animatorController", &T::animatorController)
      .Field("resetState", &T::resetState)
      .Field("interpolatedTransform", &T::interpolatedTransform)
      .Field("additionalCameraFOVWhenSprinting", &T::additionalCameraFOVWhenSprinting)
      .Field("additionalCameraFOVWhenSprintingSmoothTime", &T::additionalCameraFOVWhenSprintingSmoothTime)
      .Field("interactingThresholdAngle", &T::interactingThresholdAngle)
      .Field("autoReloadTime", &T::autoReloadTime)
      .Field("forcedRotatingAntiCloswiselyStates", &T::forcedRotatingAntiCloswiselyStates)
      .Field("setCoverMoveSpeed", &T::setCoverMoveSpeed)
      .Field("synchronizeCoverHorizontalDampTime", &T::synchronizeCoverHorizontalDampTime)
      .Field("goingToCoverTiming", &T::goingToCoverTiming)
      .Field("initialNormalizedTimeOfGoingToCoverEdgeAim", &T::initialNormalizedTimeOfGoingToCoverEdgeAim)
      .Field("finalNormalizedTimeOfGoingToCoverEdgeAim", &T::finalNormalizedTimeOfGoingToCoverEdgeAim)
      .Field("initialNormalizedTimeOfExitingCoverEdgeAim", &T::initialNormalizedTimeOfExitingCoverEdgeAim)
      .Field("finalNormalizedTimeOfExitingCoverEdgeAim", &T::finalNormalizedTimeOfExitingCoverEdgeAim)
      .Field("initialNormalizedTimeOfGoingToCrouchCoverAimUp", &T::initialNormalizedTimeOfGoingToCrouchCoverAimUp)
      .Field("finalNormalizedTimeOfGoingToCrouchCoverAimUp", &T::finalNormalizedTimeOfGoingToCrouchCoverAimUp)
      .Field("initialNormalizedTimeOfExitingCrouchCoverAimUp", &T::initialNormalizedTimeOfExitingCrouchCoverAimUp)
      .Field("finalNormalizedTimeOfExitingCrouchCoverAimUp", &T::finalNormalizedTimeOfExitingCrouchCoverAimUp)
      .Field("initialNormalizedTimeOfExitingCrouchCoverAimUpInAlternateDirection",
             &T::initialNormalizedTimeOfExitingCrouchCoverAimUpInAlternateDirection)
      .Field("finalNormalizedTimeOfExitingCrouchCoverAimUpInAlternateDirection",
             &T::finalNormalizedTimeOfExitingCrouchCoverAimUpInAlternateDirection)
      .Field("exitCoverFrontAngle", &T::exitCoverFrontAngle)
      .Field("verticalMagnitudeToExitCover", &T::verticalMagnitudeToExitCover)
      .Field("bobMagnitudeLerpSpeed", &T::bobMagnitudeLerpSpeed)
      .Field("bobPeriodWhenLocomotion", &T::bobPeriodWhenLocomotion)
      .Field("bobPeriodWhenSprinting", &T::bobPeriodWhenSprinting)
      .Field("cameraBobTiltMuliplier", &T::cameraBobTiltMuliplier)
      .Field("cameraBobTiltWhenLocomotion", &T::cameraBobTiltWhenLocomotion)
      .Field("cameraBobTiltWhenSprinting", &T::cameraBobTiltWhenSprinting)
      .Field("noRagdollIfDieWhenOffscreen", &T::noRagdollIfDieWhenOffscreen)
      .Field("animator", &T::soldierAnimator);
}

// Order matters: the serialized fields are made ready, the links get their owner and the
// controller is loaded before soldierAnimator.Initialize receives the animator and the links. The
// Setup calls after it hand over parts found on this object and its children.
void PlayerAnimator::Initialize() {
  PlayerController::Initialize();
  soldierAnimator.OnAfterDeserialize();
  forcedRotatingAntiCloswiselyStates.Init();
  // The state may be given by its path alone; the hash is then worked out here, since TeleportTo
  // and OnRespawn skip a zero hash.
  if (resetState.fullPathHash() == 0 && !resetState.fullPath().empty()) resetState.SetFullPath(resetState.fullPath());
  actorLink_.owner = actionsLink_.owner = identityLink_.owner = coverLink_.owner = this;
  engine::Animator* a = animator();
  if (a && animatorController.assigned()) LoadAnimatorController(*a);
  if (a) {
    // All movement goes through the body: the animator only reports its root motion.
    a->applyRootMotion = false;
    OnAnimatorMoveReceiver* receiver = a->gameObject()->GetComponent<OnAnimatorMoveReceiver>();
    // The receiver has to sit on the animator's own object, which may differ from this one; a
    // receiver already there is shared.
    if (!receiver) receiver = a->gameObject()->AddComponent<OnAnimatorMoveReceiver>();
    motionReceiver_ = receiver;
    // The callback captures this, so the token is kept for OnDestroy to unsubscribe with.
    motionToken_ = receiver->onAnimatorMove.Subscribe([this] { OnAnimatorMove(); });
  }
  stateGroupBlender_ = gameObject()->GetComponentInChildren<CharacterStateGroupBlender>(true);
  poseHandler_ = gameObject()->GetComponentInChildren<CharacterPoseHandler>(true);
  poseSmoother_ = gameObject()->GetComponentInChildren<PoseSmoother>(true);
  weaponLayerHandler_ = gameObject()->GetComponentInChildren<WeaponLayerHandler>(true);
  soldierAnimator.Initialize(a, &actorLink_, &actionsLink_, &identityLink_);
  soldierAnimator.SetupPose(poseHandler_.Get(), poseSmoother_.Get());
  soldierAnimator.SetupSynchronization(synchronizationHandler(),
                                       gameObject()->GetComponent<QeSynchronization::AnimatorSynchronizationBase>(),
                                       gameObject()->GetComponent<ActorSynchronization>());
  soldierAnimator.SetupCoverAnimator(
      &coverLink_, [this](engine::Animator& an, CharacterAnimatorStateCheck& c) { MoveToCoverPosRot(an, c); },
      [this](engine::Animator& an, CharacterAnimatorStateCheck& c) { MoveToCoverEdgeAimingPosRot(an, c); },
      [this](bool right) { return CheckForCoverEdgeAimingPoint(right); },
      [this](engine::Animator& an, CharacterAnimatorStateCheck& c) { MoveToCrouchCoverAimingUpPosRot(an, c); });
  soldierAnimator.SetupMatchingAnimator(this, &coverLink_, &coverLink_);
}

// Returns an empty string when both needed actions are carried by some state's behaviour, else the
// text for the first one absent. Each matching definition is built from its JSON just to read its
// action; one that cannot be built counts as absent.
std::string PlayerAnimator::CheckActionBehaviours(const engine::AnimatorController& controller, std::string_view file) {
  constexpr std::string_view kType = "Korvane.SoldierActionSMB";
  struct Need {
    SoldierActionSMB::SoldierAction action;
    const char* name;
    bool found = false;
  } needs[] = {{SoldierActionSMB::SoldierAction::Reload, "Reload"},
               {SoldierActionSMB::SoldierAction::ThrowGrenade, "ThrowGrenade"}};
  for (const engine::StateMachineBehaviourDef& def : controller.behaviours) {
    if (def.type != kType) continue;
    auto smb = std::dynamic_pointer_cast<SoldierActionSMB>(
        engine::StateMachineBehaviour::CreateFromJson(def.type, *def.fields, nullptr));
    if (!smb) continue;
    for (Need& need : needs)
      if (smb->action == need.action) need.found = true;
  }
  for (const Need& need : needs)
    if (!need.found)
      return std::string(file) + ": behaviours: no state carries a \"" + std::string(kType) + "\" for " + need.name;
  return {};
}

// Returns null after logging when the asset is absent or check gives an error; the controller is
// handed out only when that error is empty.
std::shared_ptr<engine::AnimatorController> PlayerAnimator::ControllerReference::Load(
    const std::string& where,
    const std::function<std::string(const engine::AnimatorController&, const std::string&)>& check) const {
  auto controller = AssetBundles::AssetBundleManager::LoadAsset<engine::AnimatorController>(assetBundleName, assetName);
  if (!controller) {
    engine::Debug::LogError(where + "the bundle \"" + assetBundleName + "\" has no controller \"" + assetName +
                            "\" (it is not animated)");
    return nullptr;
  }
  if (const std::string error = check(*controller, assetBundleName + "/" + assetName); !error.empty()) {
    engine::Debug::LogError(where + error + " (it is not animated)");
    return nullptr;
  }
  return controller;
}

void PlayerAnimator::LoadAnimatorController(engine::Animator& a) {
  const std::string where = gameObject()->name() + ": " + std::string(GetType().name) + ": animatorController: ";
  // The behaviours are checked only once soldierAnimator's own check passes, so the first error
  // alone is reported. On failure no new controller is set on the animator.
  auto controller = animatorController.Load(where, [this](const engine::AnimatorController& c, const std::string& file) {
    std::string error = soldierAnimator.Check(c, file);
    if (error.empty()) error = CheckActionBehaviours(c, file);
    return error;
  });
  if (controller) a.SetController(controller);
}

void PlayerAnimator::Setup() {
  PlayerController::Setup();
  soldierAnimator.Setup();
  UpdateStateGroupBlender(true);
  if (engine::Animator* a = animator()) {
    a->SetBool(Hash::hasAuthorityBool, hasAuthority());
    // Nothing may be culled until the first step is done; UpdateAnimator relaxes this afterwards
    // on clients.
    a->cullingMode = engine::AnimatorCullingMode::AlwaysAnimate;
  }
  UpdateWeaponLayers(std::numeric_limits<float>::infinity());
  InitializeSMBs();
  if (hasAuthority())
    if (PlayerCameraController* camera = playerCameraController())
      UpdateFaceDirectionAndAimTarget(camera->GetForwardDirection(), camera->GetAimTarget(), false, 0);
}

void PlayerAnimator::OnEnable() {
  PlayerController::OnEnable();
  InitializeSMBs();
}

// Collects the behaviours of the animator's present instance and points them at this player. It
// has to run again whenever the animator remakes them: on enabling, after Rebind, and when
// UpdateAnimator finds the first one destroyed. The list is emptied before the null check, so no
// stale entries outlive a lost animator.
void PlayerAnimator::InitializeSMBs() {
  engine::Animator* a = animator();
  boundSMBs_.clear();
  if (!a) return;
  boundSMBs_ = a->GetBehaviours<SoldierActionSMB>();
  for (const auto& smb : boundSMBs_) smb->Setup(this);
}

void PlayerAnimator::UpdateWeaponLayers(float deltaTime) {
  WeaponLayerHandler* layers = weaponLayerHandler_.Get();
  IPlayerAnimatorWeapons* w = weapons();
  if (layers) layers->UpdateLayer(w ? w->inventory().currentWeapon() : nullptr, deltaTime);
}

void PlayerAnimator::OnDestroy() {
  PlayerController::OnDestroy();
  // A behaviour that meanwhile points at another player is left alone.
  for (const auto& smb : boundSMBs_)
    if (smb->soldierAction() == this) smb->Setup(nullptr);
  boundSMBs_.clear();
  if (OnAnimatorMoveReceiver* receiver = motionReceiver_.Get()) receiver->onAnimatorMove.Unsubscribe(motionToken_);
  soldierAnimator.Release();
}

void PlayerAnimator::SetupActionManager() {
  PlayerController::SetupActionManager();
  static constexpr std::pair<SoldierAction, int32_t> kActions[] = {
      {SoldierAction::CoverL, Hash::coverLTrigger},
      {SoldierAction::CoverR, Hash::coverRTrigger},
      {SoldierAction::CrouchCoverL, Hash::crouchCoverLTrigger},
      {SoldierAction::CrouchCoverR, Hash::crouchCoverRTrigger},
      {SoldierAction::ExitCover, Hash::exitCoverTrigger},
      {SoldierAction::Vault, Hash::vaultTrigger},
      {SoldierAction::LongVault, Hash::longVaultTrigger},
      {SoldierAction::Climb, Hash::climbTrigger},
      {SoldierAction::SwitchWeapon, Hash::switchWeaponTrigger},
      {SoldierAction::BoltAction, Hash::boltActionTrigger},
      {SoldierAction::Reload, Hash::reloadTrigger},
      {SoldierAction::ThrowGrenade, Hash::throwGrenadeTrigger},
      {SoldierAction::ThrowGrenadeWhenCovering, Hash::throwGrenadeWhenCoveringTrigger},
      {SoldierAction::ThrowGrenadeFromCoverLeft, Hash::throwGrenadeFromCoverLeftTrigger},
      {SoldierAction::ThrowGrenadeFromCoverRight, Hash::throwGrenadeFromCoverRightTrigger},
      {SoldierAction::ThrowGrenadeFromCoverUp, Hash::throwGrenadeFromCoverUpTrigger},
      {SoldierAction::MeleeAttack, Hash::meleeAttackTrigger},
      {SoldierAction::Evade, Hash::evadeTrigger},
  };
  // Ties each action to its animator trigger. The animator is fetched at the time of use rather
  // than captured, so the registration does not hold on to an outdated pointer.
  for (const auto& [id, trigger] : kActions) {
    actionManager()->RegisterTrigger(static_cast<int>(id), [this] { return animator(); }, trigger);
  }
}

// ---- input

void PlayerAnimator::UpdateInput() {
  PlayerController::UpdateInput();
  PlayerInput* input = playerInput();
  if (!hasAuthority() || !input) return;
  // Read before the reload rule below can reset the button, so TryAutoAim still learns of the
  // press.
  const bool attempt = input->shoot.value();
  IPlayerAnimatorWeapons* w = weapons();
  if (w && w->hasCurrentWeapon()) {
    const float now = engine::Time::time();
    // The timer runs only while the button is held on an empty magazine. With autoReloadTime = 0.5
    // and a start at 10.0, a held button asks for a reload once the time passes 10.5; a fresh
    // press does not wait.
    if (!w->isMagazineEmpty() || !input->shoot.value()) autoReloadTimer.reset();
    else if (!autoReloadTimer) autoReloadTimer = now;
    if (input->shoot.value() && w->isMagazineEmpty() &&
        (!wasShooting || (autoReloadTimer && *autoReloadTimer + autoReloadTime < now))) {
      // A press on an empty magazine, or holding on while it ran dry, asks for a reload.
      input->shoot.Reset();
      input->reload.Set();
      autoReloadTimer.reset();
    }
  }
  // Taken after the reset above, so a press turned into a reload is not remembered as held fire.
  wasShooting = input->shoot.value();
  if (w && CanWeaponAutoAim() && w->TryAutoAim(attempt)) input->aim.Set();
}

// ---- the simulation step

void PlayerAnimator::UpdateAnimator(float deltaTime, bool forceEvaluateAnimator) {
  // Stored before the early return because OnAnimatorMove and StrictlyMove take their time step
  // from it, also during the extra evaluation in ProcessSecondaryAnimatorUpdate.
  lastAnimatorDeltaTime = deltaTime;
  engine::Animator* a = animator();
  if (IsRagdolled() || !a) return;
  // The animator makes its behaviours anew when it is reset (reactivated, rebound).
  if (!boundSMBs_.empty() && boundSMBs_.front()->destroyed()) InitializeSMBs();
  const bool client = RunsClient();
  // The authority turns input into actions, and the order gives precedence: reloading, throwing
  // and evading drop their press when an action is already taken, so a handler earlier in the list
  // can win over them.
  if (hasAuthority()) {
    UpdateCoveringStates();
    HandleMeleeAttack();
    HandleWeaponSwitch();
    HandleBoltAction();
    HandleReloading();
    HandleThrowingGrenade();
    HandleClimbing();
    HandleVaulting();
    HandleSprinting();
    soldierAnimator.HandleLocomotion(deltaTime, localMoveVector);
    soldierAnimator.HandleTurning(deltaTime, GetAngleToForward());
    HandleCoverLocomotion(deltaTime);
    HandleEnteringAndExitingCover();
    HandleCoverAiming(deltaTime);
    HandleCoverEdgeAiming();
    HandleCrouchCoverAimingUp();
    soldierAnimator.HandleCoverFaceDirection();
    HandleEvading();
  } else {
    // A copy reads no input here. On a client it also works out covering, turning and cover
    // aiming; elsewhere locomotion is enough before the replicated animator state is applied.
    SynchronizeEvadingAngle();
    if (client) {
      UpdateCoveringStates();
      soldierAnimator.HandleLocomotion(deltaTime, localMoveVector);
      soldierAnimator.HandleTurning(deltaTime, GetAngleToForward());
      HandleCoverAiming(deltaTime);
    } else {
      soldierAnimator.HandleLocomotion(deltaTime, localMoveVector);
    }
    // A true result asks the next visible PostUpdate to work out covering and aim again and to
    // evaluate the animator with a zero step.
    if (soldierAnimator.ApplyAnimatorSynchronization(deltaTime)) requiredProcessingSecondaryAnimatorUpdate = true;
  }
  // Aim, peeking and reload values are worked out only on processes that run a client, and before
  // AdvanceAnimator so that this step's evaluation uses them.
  if (client) {
    soldierAnimator.UpdateAimAngle(aimTarget);
    soldierAnimator.UpdateCoverPeekingWeight();
    soldierAnimator.UpdateCoverAimingState();
    soldierAnimator.UpdateLeftHandedWeight();
    soldierAnimator.HandleReloadingLayer();
    if (!IsSpawnedGameServer()) {
      soldierAnimator.HandleFootstepTriggers();
      soldierAnimator.HandleFootstep(deltaTime);
    }
  }
  UpdateWeaponLayers(deltaTime);
  SoldierAnimation::AdvanceAnimator(*a, deltaTime, forceEvaluateAnimator);
  if (client) {
    // oneFramePassed is set at the end of a step, so the first step still animates in full and a
    // later one switches to culling. A process without a client stays on AlwaysAnimate.
    if (oneFramePassed && a->cullingMode != engine::AnimatorCullingMode::CullUpdateTransforms)
      a->cullingMode = engine::AnimatorCullingMode::CullUpdateTransforms;
  } else if (a->cullingMode != engine::AnimatorCullingMode::AlwaysAnimate) {
    a->cullingMode = engine::AnimatorCullingMode::AlwaysAnimate;
  }
  oneFramePassed = true;
}

// ---- actions

void PlayerAnimator::HandleMeleeAttack() {
  PlayerInput* input = playerInput();
  if (!input) return;
  // A press made during an action is dropped rather than kept for later. The handler below still
  // runs on steps without a press, with false.
  if (input->meleeAttack.value() && ActionHasBeenTaken()) input->meleeAttack.Reset();
  if (restrict().meleeAttack) return;
  IPlayerAnimatorWeapons* w = weapons();
  if (soldierAnimator.HandleMeleeAttack(input->meleeAttack.value(), canMeleeCombo, w ? w->meleeAttackType() : std::nullopt)) {
    input->meleeAttack.Reset();
    OnMeleeAttack();
  }
}

void PlayerAnimator::HandleWeaponSwitch() {
  IPlayerAnimatorWeapons* w = weapons();
  if (restrict().switchWeapon || !w) return;
  // No button is read here: the switch is decided from the inventory, and OnSwitchWeapon follows
  // only when soldierAnimator accepts it.
  if (soldierAnimator.HandleWeaponSwitch(w->inventory())) OnSwitchWeapon();
}

void PlayerAnimator::HandleBoltAction() {
  if (IPlayerAnimatorWeapons* w = weapons()) soldierAnimator.HandleBoltAction(w->inventory());
}

void PlayerAnimator::HandleReloading() {
  PlayerInput* input = playerInput();
  if (!input) return;
  // Reloading cancels a shot still pending, which would otherwise be fired as soon as CanShoot
  // allows it.
  if (check().Reloading()) pendingToShoot = false;
  if (!input->reload.value()) return;
  IPlayerAnimatorWeapons* w = weapons();
  // A reload that is restricted or comes during an action loses its press. If soldierAnimator
  // merely declines it, the press is left set and can be tried again in the next step.
  if (restrict().reload || ActionHasBeenTaken() || !w) {
    input->reload.Reset();
  } else if (soldierAnimator.HandleReloading(true, w->inventory())) {
    input->reload.Reset();
    OnReload();
  }
}

void PlayerAnimator::HandleThrowingGrenade() {
  PlayerInput* input = playerInput();
  IPlayerAnimatorWeapons* w = weapons();
  if (!input || !w) return;
  const bool pressed = input->throwGrenade.value();
  if (pressed && (ActionHasBeenTaken() || !soldierAnimator.CanThrowGrenade(w->inventory().currentWeapon()))) {
    input->throwGrenade.Reset();
    return;
  }
  // The throw from cover is tried first; the ordinary one gets its turn when that is restricted or
  // declined. Both are called without a press too, with pressed false.
  if (!restrict().throwGrenadeFromCover && soldierAnimator.HandleThrowingGrenadeWhenCovering(pressed, w->inventory())) {
    input->throwGrenade.Reset();
    OnThrowGrenadeFromCover();
  } else if (!restrict().throwGrenade && soldierAnimator.HandleThrowingGrenade(pressed, w->inventory())) {
    input->throwGrenade.Reset();
    OnThrowGrenade();
  }
}

void PlayerAnimator::HandleSprinting() {
  PlayerInput* input = playerInput();
  soldierAnimator.HandleSprinting(input && input->sprint.value() && !restrict().sprint);
  const bool sprinting = check().Sprinting();
  // OnSprint is called on the step where sprinting begins, judged by the animator's state and not
  // by the button.
  if (sprinting && !wasSprinting) OnSprint();
  wasSprinting = sprinting;
}

void PlayerAnimator::HandleEvading() {
  PlayerInput* input = playerInput();
  Actor* body = actor();
  if (!input || !body) return;
  if (input->action.value() && ActionHasBeenTaken()) {
    input->action.Reset();
    return;
  }
  const bool trying = !restrict().evade && input->action.value();
  Vector3 direction = Flat(globalMoveVector);
  // At 0.1 or below the move input counts as none, and the evade goes where the player faces.
  direction = direction.magnitude() > 0.1f ? direction.normalized() : faceDirection;
  const Vector3 forward = Flat(body->forward());
  // Angle gives 0 to 180 degrees and the cross product's y adds the side: a move to the right of
  // forward gives +90, to the left -90. Straight back has no side and stays +180.
  const float angle = Vector3::Angle(forward, direction) * (Vector3::Cross(forward, direction).y < 0 ? -1.0f : 1.0f);
  if (soldierAnimator.HandleEvading(trying, angle)) {
    input->action.Reset();
    OnEvade();
  }
}

// ---- the post-update step

void PlayerAnimator::PostUpdate(float deltaTime, bool dead, bool isVisible, bool isSphereVisible, bool) {
  // Weapons, the extra evaluation and the group setting come first, since rotation and pose below
  // use their results. The camera follows before the facing, which is taken from it.
  HandleCurrentWeapon();
  HandleCurrentMeleeWeapon();
  if (isVisible) ProcessSecondaryAnimatorUpdate();
  UpdateStateGroupBlender(isVisible);
  if (hasAuthority()) {
    UpdateBobInfo();
    UpdateCameraState();
    // The camera is updated before the bob, because the bob multiplies its tilt onto the rotation
    // it finds there.
    if (cameraFollowPlayer) UpdateCamera();
    UpdateCameraBob();
  }
  if (!dead) {
    if (hasAuthority()) {
      if (PlayerCameraController* camera = playerCameraController()) {
        // While a grenade is thrown from cover the aim target is held instead of following the
        // camera.
        const Vector3 target = IsThrowingGrenadeFromCover() ? aimTarget : camera->GetAimTarget();
        UpdateFaceDirectionAndAimTarget(camera->GetForwardDirection(), target, true, deltaTime);
      }
    } else {
      SyncUpdateFaceDirectionAndAimTarget(deltaTime, isVisible);
    }
    HandleRotation(deltaTime, isSphereVisible);
  }
  UpdatePose(deltaTime, isSphereVisible);
  // Switched off after each post-update; the animator is advanced by the explicit calls in
  // UpdateAnimator and ProcessSecondaryAnimatorUpdate.
  if (engine::Animator* a = animator()) a->SetEnabled(false);
  updatedOnce = true;
}

void PlayerAnimator::HandleCurrentWeapon() {
  IPlayerAnimatorWeapons* w = weapons();
  if (IsRagdolled() || !w) return;
  // A copy first takes over the replicated weapon types, so that the animator is not set up for an
  // outdated weapon.
  if (!hasAuthority()) w->ApplyReplicatedWeaponTypes();
  soldierAnimator.HandleCurrentWeapon(w->inventory());
}

void PlayerAnimator::HandleCurrentMeleeWeapon() {
  IPlayerAnimatorWeapons* w = weapons();
  if (IsRagdolled() || !w) return;
  if (!hasAuthority()) w->ApplyReplicatedWeaponTypes();
  soldierAnimator.HandleCurrentMeleeWeapon(w->inventory());
}

void PlayerAnimator::ProcessSecondaryAnimatorUpdate() {
  engine::Animator* a = animator();
  if (IsSpawnedGameServer() || IsRagdolled() || !a) return;
  // OnAnimatorMove can run inside Update(0); the flag lets it tell soldierAnimator that this
  // motion belongs to the extra evaluation and not to a step. It has to be cleared again before
  // the next step.
  isProcessingSecondaryAnimatorUpdate = true;
  if (requiredProcessingSecondaryAnimatorUpdate) {
    UpdateCoveringStates();
    soldierAnimator.UpdateAimAngle(aimTarget);
    soldierAnimator.UpdateCoverPeekingWeight();
    soldierAnimator.UpdateCoverAimingState();
    // Zero time: the changed parameters take effect in the pose without moving the animation on.
    a->Update(0);
    requiredProcessingSecondaryAnimatorUpdate = false;
  }
  isProcessingSecondaryAnimatorUpdate = false;
}

void PlayerAnimator::UpdateStateGroupBlender(bool isVisible) {
  CharacterStateGroupBlender* blender = stateGroupBlender_.Get();
  if (IsRagdolled() || !isVisible || !blender) return;
  // Left untouched by the early return, so rotation and pose go on with the last setting worked
  // out.
  currentStateGroupSetting = blender->RefineBlendedGroupSetting(blender->CalculateBlendedGroupSetting());
}

void PlayerAnimator::UpdatePose(float deltaTime, bool isVisible) {
  if (IsSpawnedGameServer() || !isVisible) return;
  IPlayerAnimatorWeapons* w = weapons();
  // Called for a ragdolled soldier as well, which the first argument reports; without a weapons
  // component the weapon is null.
  if (CharacterPoseHandler* pose = poseHandler_.Get())
    pose->UpdatePose(IsRagdolled(), aimTarget, w ? w->poseWeapon() : nullptr, currentStateGroupSetting, weaponDropInfo());
  soldierAnimator.HandlePoseSmoothing();
  PoseSmoother* smoother = poseSmoother_.Get();
  if (!smoother) return;
  engine::Animator* a = animator();
  std::shared_ptr<AnimatorInfoManager> c = cache();
  // The animator is told to aim from cover while layer 0, outside a transition, still has
  // non-covering weight. Smoothing is started on each update for which this holds.
  if (a && c && c->layerCount() > 0 && !c->IsInTransition(0) && a->GetBool(Hash::coverAimingBool) &&
      soldierAnimator.nonCoveringStates.GetWeight(*c, 0) > 0)
    smoother->StartSmoothing(0.2f);
  smoother->ApplySmoothing(deltaTime);
  // Recorded after smoothing, so the stored pose is the one that was shown and not the raw one.
  smoother->RecordPose();
}

void PlayerAnimator::HandleRotation(float deltaTime, bool isVisible) {
  if (!isVisible) {
    // Remembered so that the first rotation after coming back into view is told that the soldier
    // was not visible before it.
    wasVisibleForRotation = false;
    return;
  }
  if (IsRagdolled() || soldierAnimator.isAnimatorMatching()) return;
  float angleToForward = GetAngleToForward();
  // Defaults: no turning speed and no limit on the angle, unless soldierAnimator.HandleRotation
  // fills in others.
  float maxAngleToForward = 180, speed = 0;
  soldierAnimator.HandleRotation(currentStateGroupSetting.characterBasicControl, angleToForward, wasVisibleForRotation,
                                 speed, maxAngleToForward);
  UpdateRotation(angleToForward, speed, maxAngleToForward, deltaTime);
  wasVisibleForRotation = true;
}

void PlayerAnimator::OnAnimatorMove() {
  const float dt = lastAnimatorDeltaTime;
  // The replicated cover, vault and climb data has to be in place before the motion below is
  // applied.
  if (!hasAuthority()) {
    SynchronizeCoveringInfos(dt);
    SynchronizeVaultingInfos();
    SynchronizeClimbingInfos();
  }
  Actor* body = actor();
  if (!body) return;
  // Refreshed until the covering state begins and then left alone, so the two fields hold the last
  // pose before cover.
  if (!check().Covering()) {
    coveringStartPos = body->position();
    coveringStartRot = body->rotation();
  }
  if (IsDead()) return;
  if (hasAuthority()) body->CheckGround();
  // During the extra evaluation dt is still that of the last step, although no time passes, which
  // is why the flag is handed along.
  soldierAnimator.OnAnimatorMotion(dt, globalMoveVector, faceDirection, isProcessingSecondaryAnimatorUpdate);
  if (syncIsMeleeAttacking) {
    const QeSynchronization::KeyframeSynchronizationHandler* handler = synchronizationHandler();
    const float interval = handler ? handler->GetNetworkSendInterval() : 0;
    // Turns by the step's share of the send interval: 0.02 s of 0.1 s covers a fifth of the
    // remaining angle. Without a handler or an interval it takes the replicated rotation at once.
    body->SetRotation(Quaternion::Lerp(body->rotation(), syncMeleeAttackRotation, interval > 0 ? dt / interval : 1));
  }
}

// ---- the motor's questions

Vector3 PlayerAnimator::GetEffectiveForward() const {
  const Vector3 forward = PlayerController::GetEffectiveForward();
  auto* self = const_cast<PlayerAnimator*>(this);
  // A zero coveringForward stands for no cover direction, and there is nothing to blend with.
  if (coveringForward.sqrMagnitude() == 0) return forward;
  // Weight 1 is fully out of cover and gives the player's forward; 0.25 turns a quarter of the way
  // from the cover's direction towards it.
  return Vector3::Slerp(coveringForward, forward, self->NonCoveringWeight());
}

float PlayerAnimator::NonCoveringWeight() {
  std::shared_ptr<AnimatorInfoManager> c = cache();
  // Without animator information the player counts as out of cover.
  return c ? soldierAnimator.nonCoveringStates.GetWeight(*c, 0) : 1.0f;
}

void PlayerAnimator::CorrectAimTarget(Vector3& target, float deltaTime) {
  soldierAnimator.CorrectAimTarget(deltaTime, target);
}

// Here and in the next three, soldierAnimator can only narrow the answer: it is not asked once
// PlayerController has said no.
bool PlayerAnimator::CanShoot() { return PlayerController::CanShoot() && soldierAnimator.CanShoot(aiming); }
bool PlayerAnimator::CanAim() { return PlayerController::CanAim() && soldierAnimator.CanAim(aiming); }
bool PlayerAnimator::CanUseScope() { return PlayerController::CanUseScope() && soldierAnimator.CanUseScope(aiming); }
bool PlayerAnimator::CanAssistAim() { return PlayerController::CanAssistAim() && soldierAnimator.CanAssistAim(aiming); }

float PlayerAnimator::GetCoverMovement() const {
  engine::Animator* a = animator();
  return a ? a->GetFloat(Hash::coverHorizontalFloat) : 0.0f;
}

void PlayerAnimator::SynchronizeCoveringInfos(float deltaTime) {
  PlayerController::SynchronizeCoveringInfos(deltaTime);
  // Replicated values arrive in steps; the damp time eases the parameter towards the latest one
  // instead of jumping to it.
  if (engine::Animator* a = animator())
    a->SetFloat(Hash::coverHorizontalFloat, syncCoverMovement, synchronizeCoverHorizontalDampTime, deltaTime);
}

void PlayerAnimator::SynchronizeEvadingAngle() {
  // Outside an evade the parameter keeps its last value.
  if (syncInitialized && syncIsEvading)
    if (engine::Animator* a = animator()) a->SetFloat(Hash::evadeAngleFloat, syncEvadeAngle);
}

bool PlayerAnimator::ShouldSynchronizeEvadeAngle(float& evadeAngle) {
  engine::Animator* a = animator();
  // Filled in even when the result is false, with 0 for a missing animator.
  evadeAngle = a ? a->GetFloat(Hash::evadeAngleFloat) : 0.0f;
  return check().Evading();
}
bool PlayerAnimator::ShouldSynchronizeMeleeAttackingInfo() { return check().MeleeAttacking(); }
bool PlayerAnimator::ShouldSynchronizeVaultingInfo() { return check().Vaulting() || check().LongVaulting(); }
bool PlayerAnimator::IsVaultingMatchingEnded() {
  // Ordinary and long vaults are reported together, so matching has ended only when neither is
  // under way.
  return !soldierAnimator.IsVaultingMatching() && !soldierAnimator.IsLongVaultingMatching();
}
bool PlayerAnimator::ShouldSynchronizeClimbingInfo() { return check().Climbing(); }
bool PlayerAnimator::IsClimbingMatchingEnded() { return !soldierAnimator.IsClimbingMatching(); }
bool PlayerAnimator::ShouldSynchronizeCoveringInfo() {
  CharacterAnimatorStateCheck& c = check();
  // Covers the way in as well as the way out, so cover data is still wanted while the soldier
  // leaves.
  return c.GoingToCover() || c.Covering() || c.CoverEdgeAiming() || c.CrouchCoverAimingUp() || c.ExitingCover();
}
bool PlayerAnimator::ShouldSynchronizeCoverEdgeAimingInfo() {
  engine::Animator* a = animator();
  // The two flags count as well, so the answer is already true when the aim has been requested but
  // the animator has not reached the state.
  return (a && (a->GetBool(Hash::leftCoverEdgeAimBool) || a->GetBool(Hash::rightCoverEdgeAimBool))) ||
         check().GoingToCoverEdgeAim() || check().CoverEdgeAiming();
}

float PlayerAnimator::GetAimablePointOffset(bool exact) const {
  // The animator's cover state, not the motor's last found cover: copies share it.
  const bool crouched = exact && const_cast<PlayerAnimator*>(this)->check().CrouchCovering();
  // With exact false the ordinary offset is used even in crouch cover.
  return crouched ? crouchAimablePointOffset : aimablePointOffset;
}

bool PlayerAnimator::ShouldBeVisible() { return !ragdollInvisible && PlayerController::ShouldBeVisible(); }

// ---- life

void PlayerAnimator::TeleportTo(Vector3 position, Quaternion rotation) {
  PlayerController::TeleportTo(position, rotation);
  // Starts the reset state on layer 0 from its beginning, so that what played there does not carry
  // on at the new place.
  if (engine::Animator* a = animator(); a && resetState.fullPathHash() != 0) a->Play(resetState.fullPathHash(), 0, 0);
  interpolationStartTime = interpolationEndTime = 0;
  // The rig interpolator is reset as well, since what it recorded belongs to the old place.
  if (auto* rig = GetComponent<QeOptimization::RigInterpolator>()) rig->Reset();
}

void PlayerAnimator::OnDie(IDamageDealer* dealer, std::uint32_t deathCount) {
  PlayerController::OnDie(dealer, deathCount);
  soldierAnimator.OnDie();
}

void PlayerAnimator::OnRespawn() {
  PlayerController::OnRespawn();
  if (engine::Animator* a = animator()) {
    // Rebind makes the animator create its behaviours anew, so they are collected again before the
    // reset state is played.
    a->Rebind();
    InitializeSMBs();
    if (resetState.fullPathHash() != 0) a->Play(resetState.fullPathHash(), 0, 0);
  }
  soldierAnimator.OnRespawn();
  interpolationStartTime = interpolationEndTime = 0;
  if (auto* rig = GetComponent<QeOptimization::RigInterpolator>()) rig->Reset();
  // Until PrepareForInterpolation has run again, PreHandleUpdate and ApplyInterpolation return
  // early. The first pose after the respawn then serves as both start and end, with no glide from
  // the place of death.
  handledUpdateOnce = false;
  ragdollInvisible = false;
  if (hasAuthority()) actionManager()->StopAction();
}

void PlayerAnimator::OnRespawnLate() {
  UpdateWeaponLayers(std::numeric_limits<float>::infinity());
  // Set again as in Setup, because OnRespawn has rebound the animator in the meantime.
  if (engine::Animator* a = animator()) a->SetBool(Hash::hasAuthorityBool, hasAuthority());
  UpdateStateGroupBlender(true);
}

// ---- camera bob and the sprint's field of view

void PlayerAnimator::UpdateBobInfo() {
  engine::Animator* a = animator();
  if (!hasAuthority() || !a) return;
  float l = 0, s = 0;
  // The weight counts only when the check is true; otherwise it is put back to 0.
  if (!check().InLocomotion(l)) l = 0;
  if (!check().Sprinting(s)) s = 0;
  const float frame = engine::Time::deltaTime();
  Vector3 direction{};
  if (l + s > 0) {
    const float h = a->GetFloat(Hash::moveHorizontalFloat);
    // Blends both gaits by weight. The sprint's part is forward turned by 45 degrees times the
    // horizontal value, so h = 1 points it 45 degrees to the right.
    direction = Vector3{h, 0, a->GetFloat(Hash::moveVerticalFloat)} * l +
                (Quaternion::AngleAxis(45 * h, Vector3::up) * Vector3::forward) * s;
    // Eases towards the direction's length, then fades with the total weight: from 0 towards 1 at
    // speed 5 and a frame of 0.02, with l + s = 1, the result is 0.1.
    bobMagnitude = Mathf::Lerp(0, Mathf::Lerp(bobMagnitude, direction.magnitude(), bobMagnitudeLerpSpeed * frame), l + s);
    if (bobMagnitude > 0.01f) {
      // The average of the two periods by weight: 0.5 and 0.3 at equal weights give 0.4. The phase
      // grows by PI per period, so the sine of the doubled phase repeats each period and the plain
      // sine every two.
      const float period = (bobPeriodWhenLocomotion * l + bobPeriodWhenSprinting * s) / (l + s);
      if (period > 0) bobPhase += frame * Mathf::PI / period;
    } else {
      // A bob that has died away starts its next swing from the middle, where both sines are 0.
      bobPhase = 0;
    }
  } else {
    bobMagnitude = 0;
  }
  bobInfo_ = {std::sin(2 * bobPhase) * bobMagnitude, std::sin(bobPhase) * bobMagnitude, bobMagnitude, direction};
}

void PlayerAnimator::UpdateCameraBob() {
  PlayerCameraController* camera = playerCameraController();
  if (!hasAuthority() || IsDead() || !(bobInfo_.bobMagnitude > 0) || !camera) return;
  float l = 0, s = 0;
  if (!check().InLocomotion(l)) l = 0;
  if (!check().Sprinting(s)) s = 0;
  Vector3 tilt{};
  if (l + s > 0) tilt = (cameraBobTiltWhenLocomotion * l + cameraBobTiltWhenSprinting * s) * (cameraBobTiltMuliplier / (l + s));
  // The average above does not depend on the total weight, so this fades it: at l = 0.5 and s = 0
  // half of the locomotion tilt is used.
  tilt = Vector3::Lerp(Vector3{}, tilt, l + s);
  engine::Transform* t = camera->camera ? camera->camera->transform() : camera->transform();
  // Multiplied on the right, so the tilt is about the camera's own axes, on top of the rotation it
  // has now.
  t->SetRotation(t->rotation() * Quaternion::Euler(0, tilt.y * bobInfo_.longBob, 0) *
                 Quaternion::Euler(tilt.x * bobInfo_.shortBob, 0, tilt.z * bobInfo_.longBob));
}

void PlayerAnimator::OnModifyCameraFOV(float& fov) {
  float s = 0;
  if (!check().Sprinting(s)) s = 0;
  // Eases towards the full addition times the sprint weight, and back towards 0 afterwards. The
  // value and its speed live in members because the damping goes on from frame to frame.
  currentAdditionalCameraFOVWhenSprinting = Mathf::SmoothDamp(
      currentAdditionalCameraFOVWhenSprinting, additionalCameraFOVWhenSprinting * s,
      currentAdditionalCameraFOVWhenSprintingChangeSpeed, additionalCameraFOVWhenSprintingSmoothTime,
      std::numeric_limits<float>::infinity(), engine::Time::deltaTime());
  fov += currentAdditionalCameraFOVWhenSprinting;
}

// ---- remote interpolation

engine::Transform* PlayerAnimator::VisualRoot() const { return interpolatedTransform.Get(); }

void PlayerAnimator::PreHandleUpdate(float, int) {
  Actor* body = actor();
  if (hasAuthority() || !handledUpdateOnce || !body) return;
  // The body still stands where the last step left it; this becomes the start of the blend towards
  // the pose after the coming step.
  interpolationStartPosition = body->position();
  interpolationStartRotation = body->rotation();
}

void PlayerAnimator::PrepareForInterpolation(bool isVisible, bool isSphereVisible, float deltaTime, int lod) {
  PlayerController::PrepareForInterpolation(isVisible, isSphereVisible, deltaTime, lod);
  Actor* body = actor();
  if (hasAuthority() || !body) return;
  const float now = engine::Time::time();
  // The window begins one frame ago, so the first frame shown already moves: at time 10 with a
  // frame of 0.02 and a step of 0.1 it runs from 9.98 to 10.1, which puts t at about 0.17.
  interpolationStartTime = now - engine::Time::deltaTime();
  interpolationEndTime = now + deltaTime;
  if (RunsClient() && isSphereVisible) RecordRig();
  // The first time there is no earlier pose, so the blend starts and ends at the same place.
  if (!handledUpdateOnce) {
    interpolationStartPosition = body->position();
    interpolationStartRotation = body->rotation();
  }
  interpolatedEndRotation = body->rotation();
  // A soldier coming into view takes its present rotation at once instead of turning from an
  // outdated one.
  if (!wasVisibleForInterpolation) interpolationStartRotation = interpolatedEndRotation;
  wasVisibleForInterpolation = isSphereVisible;
  handledUpdateOnce = true;
}

void PlayerAnimator::ApplyInterpolation(bool, bool isSphereVisible, bool isInSight, float currentTime) {
  Actor* body = actor();
  if (hasAuthority() || !handledUpdateOnce || !body) return;
  if (ActorSynchronization* sync = GetComponent<ActorSynchronization>(); sync && sync->continuityID != lastContinuityID) {
    // The body was teleported: the visual root jumps with it.
    interpolationStartPosition = body->position();
    interpolationStartRotation = interpolatedEndRotation;
    lastContinuityID = sync->continuityID;
  }
  const float t = Mathf::InverseLerp(interpolationStartTime, interpolationEndTime, currentTime);
  engine::Transform* root = VisualRoot();
  if (!IsRagdolled() && root) {
    // With position synchronisation in force it is applied first, and the root then takes the
    // body's position unblended.
    if (soldierAnimator.appliedPositionSynchronization()) {
      soldierAnimator.ApplyPositionSynchronization();
      root->SetPosition(body->position());
    } else {
      root->SetPosition(Vector3::Lerp(interpolationStartPosition, body->position(), t));
    }
    if (isSphereVisible && isInSight) {
      root->SetRotation(Quaternion::Slerp(interpolationStartRotation, interpolatedEndRotation, t));
    } else {
      // Out of sight the turn is not shown. The start is moved up too, so that no leftover turn
      // plays if the soldier comes into sight within this window.
      interpolationStartRotation = interpolatedEndRotation;
      root->SetRotation(interpolatedEndRotation);
    }
  }
  // The bones use the same t as the root, so both reach the step's pose together.
  if (RunsClient() && isSphereVisible && isInSight)
    if (auto* rig = GetComponent<QeOptimization::RigInterpolator>()) rig->Interpolate(t);
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::PlayerAnimator)

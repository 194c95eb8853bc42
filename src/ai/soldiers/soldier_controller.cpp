/*
 * Drives one computer-controlled soldier through the frame. Update advances playback on copies
 * without authority, then settles how closely the soldier is simulated, either through the client
 * level-of-detail rules or by registering with the update manager. LateUpdate turns the face,
 * rotation and pose on frames where handledUpdate is set, and interpolates a living soldier on the
 * others too. Two fields link the stages: handledUpdate, cleared at the end of LateUpdate, and
 * interpolationCurrentTime, which is used once and dropped. The Try methods at the end take
 * requests: three only set a flag or direction, while the skill request acts at once.
 */
#include "ai/soldiers/soldier_controller.h"

#include <cmath>

#include "ai/ai_target_detector.h"
#include "ai/fake_player.h"
#include "ai/line_of_sight_detector.h"
#include "ai/soldiers/soldier_commander.h"
#include "character/equipment/character_equipment_handler.h"
#include "character/animation/hash.h"
#include "character/player/player_controller.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "foundation/math_utility.h"
#include "gameserver/replication/keyframe_synchronization_handler.h"

namespace Korvane {

using engine::Vector3;
using Utilities::MathUtility;

void AISoldierController::DeclareFields(engine::Fields<AISoldierController>& f) {
  using S = AISoldierController;
  f.Field("cullable", &S::cullable)
      .Field("useUpdateManager", &S::useUpdateManager)
      .Field("updateManagerIdentifier", &S::updateManagerIdentifier)
      .Field("holdingTargetAimablePointDuration", &S::holdingTargetAimablePointDuration)
      .Field("keepObservingTargetDuration", &S::keepObservingTargetDuration)
      .Field("maxTimeCorrectionFactor", &S::maxTimeCorrectionFactor)
      .Field("updateTimeCorrectionSpeed", &S::updateTimeCorrectionSpeed);
  SoldierLodSettings::DeclareLodFields(f, "lessSimulationRateTimeAfterDead");
}

// Returns the first problem found as a phrase, or an empty string. A template without a commander
// skips the skill check and passes.
std::string AISoldierController::CheckTemplate() const {
  const engine::GameObject* go = gameObject();
  if (!go->GetComponentInChildren<engine::Animator>(true)) return "has no animator";
  if (!go->GetComponentInChildren<LineOfSightDetector>(true)) return "has no line-of-sight detector";
  if (const auto* commander = go->GetComponent<AISoldierCommander>())
    return SkillWithoutTrigger(commander->meleeAttackSkills, aiSkillTriggers, "AISoldierCommander.meleeAttackSkills");
  return {};
}

// The lookup repeats on every call while the reference is empty, so a manager that appears later
// is still picked up. While the reference holds, changing updateManagerIdentifier has no effect
// here.
UnitUpdateManager* AISoldierController::updateManager() {
  if (!updateManagerLooked_ || !updateManager_) {
    updateManager_ = engine::Ref<UnitUpdateManager>(UnitUpdateManager::GetManager(updateManagerIdentifier));
    updateManagerLooked_ = true;
  }
  return updateManager_.Get();
}

bool AISoldierController::IsVisible() const {
  CharacterPoseHandler* pose = poseHandler();
  return pose ? pose->IsCharacterVisible() : AISoldierAnimator::IsVisible();
}

// Without authority the soldier stays hidden until PostUpdate has run once, so it is not shown
// before its first pose.
bool AISoldierController::ShouldBeVisible() {
  if (hasAuthority()) return true;
  return AISoldierAnimator::ShouldBeVisible() && updatedOnce;
}

bool AISoldierController::IsKillerOfLocalPlayer() const {
  const PlayerController* local = PlayerController::mine();
  return local && local->killerUnit.Get() == static_cast<const Unit*>(this);
}

bool AISoldierController::AnimationImportant() { return animator.animatorStateCheck.InAnimationImportantState(); }

bool AISoldierController::LineOfSight() const {
  const LineOfSightDetector* los = lineOfSightDetector();
  return los && los->inSight();
}

// Without a manager the update runs immediately at level 0, and both arguments are ignored.
void AISoldierController::Register(bool cancelExisting, int level) {
  if (UnitUpdateManager* m = updateManager()) m->RegisterUnitUpdate(this, cancelExisting, level);
  else HandleUpdate(engine::Time::deltaTime(), 0);
}

// ---- set-up and tear-down

void AISoldierController::Setup() {
  AISoldierAnimator::Setup();
  if (!hasAuthority()) {
    cullable.Initialize();
    UpdateCullable();
  }
}

void AISoldierController::OnDestroy() {
  AISoldierAnimator::OnDestroy();
  cullable.Dispose();
}

// ---- each frame

void AISoldierController::Update() {
  AISoldierAnimator::Update();
  const float frameTime = engine::Time::deltaTime();
  // Repeated each frame, so an animator switched back on elsewhere is disabled again at the next
  // Update.
  if (engine::Animator* a = cAnimator(); a && useUpdateManager) a->SetEnabled(false);
  const bool client = RunsClient();
  if (auto* handler = synchronizationHandler(); handler && !hasAuthority()) handler->UpdatePlayback(frameTime, !client);
  if (client) {
    timeAfterDead = isDead ? timeAfterDead + frameTime : 0.0f;
    const bool important = AnimationImportant();
    bool visible = IsVisible();
    // An important animation state overrides culling, but not a false IsVisible.
    if (visible && !important) visible = !IsCulled();
    // Line of sight is consulted only for a visible soldier in an unimportant state. Otherwise the
    // answer equals visible: an important, visible soldier counts as in sight even behind a wall,
    // and an invisible one does not.
    const bool inSight = visible && !important ? LineOfSight() || animator.isAnimatorMatching : visible;
    ApplyClientLod(*this, visible, inSight);
  } else {
    const SoldierLodDecision d = SoldierLodRules::DecideOnServer(*this);
    Register(d.cancelExisting, d.level);
  }
  if (hasAuthority()) UpdateAgentReachingDestination();
}

void AISoldierController::HandleUpdate(float deltaTime, int lod) { HandleUnitUpdate(*this, deltaTime, lod); }

// Only stores the time; UpdateInterpolation applies it later, in LateUpdate.
void AISoldierController::HandleInterpolation(float, float, float currentTime) { interpolationCurrentTime = currentTime; }

void AISoldierController::PreHandleUpdate(float deltaTime, int lod) { AISoldierAnimator::PreHandleUpdate(deltaTime, lod); }

void AISoldierController::LateUpdate() {
  const bool dead = isDead;
  const bool important = AnimationImportant();
  // Looser than the test in Update: here an important state counts as visible even when IsVisible
  // is false.
  const bool visible = important || IsVisible();
  const bool sphereVisible = visible && !(IsCulled() && !important);
  const bool inSight = sphereVisible && (important || LineOfSight());
  // Forces an update, bypassing the manager, until PostUpdate has set updatedOnce; ShouldBeVisible
  // depends on that flag.
  if (!updatedOnce) HandleUpdate(engine::Time::deltaTime(), -1);
  if (handledUpdate) {
    PostUpdate(updateDeltaTime, updateLod, dead, visible, sphereVisible, inSight);
    if (!dead) {
      PrepareForInterpolation(visible, sphereVisible, updateDeltaTime, updateLod);
      UpdateInterpolation(visible, sphereVisible, inSight);
    }
  } else if (!dead) {
    // Frames without an update still interpolate, which keeps movement continuous when updates are
    // sparse.
    UpdateInterpolation(visible, sphereVisible, inSight);
  }
  if (handledUpdate || !RunsClient() || (visible && inSight)) LateUpdateRagdoll();
  UpdateMapMarker();
  if (CharacterEquipmentHandler* equipment = characterEquipmentHandler()) equipment->UpdateEquipmentMountings();
  if (!hasAuthority()) UpdateCullable();
  // Must come last, because the ragdoll condition above still reads the flag.
  handledUpdate = false;
}

void AISoldierController::PostUpdate(float deltaTime, int, bool, bool isVisible, bool isSphereVisible, bool isInSight) {
  UpdateStateGroupBlender(isVisible, isInSight);
  UpdateFaceDirection(deltaTime, isVisible);
  HandleRotation(deltaTime, isVisible);
  UpdatePose(deltaTime, isSphereVisible);
  updatedOnce = true;
}

void AISoldierController::UpdateInterpolation(bool isVisible, bool isSphereVisible, bool isInSight) {
  // With no stored time there is nothing to blend, so the displayed transform snaps to the real
  // one.
  if (!interpolationCurrentTime) {
    if (engine::Transform* visible = interpolatedTransform.Get())
      visible->SetPositionAndRotation(transform()->position(), transform()->rotation());
    return;
  }
  AISoldierAnimator::HandleInterpolation(isVisible, isSphereVisible, isInSight, *interpolationCurrentTime);
  interpolationCurrentTime.reset();
}

void AISoldierController::FixedUpdate() {
  HandleAimingAndShooting(engine::Time::fixedDeltaTime());
  FixedUpdateRagdoll();
  FinalizePhysicsUpdate();
}

// ---- facing and aiming

void AISoldierController::UpdateFaceDirection(float deltaTime, bool isVisible) {
  if (!hasAuthority()) {
    SyncUpdateFaceDirectionAndAimTarget(deltaTime, isVisible);
    return;
  }
  const float now = engine::Time::time();
  CharacterPoseHandler* pose = poseHandler();
  const Vector3 h = pose && pose->viewTransform ? pose->viewTransform->position()
                                                : transform()->position() + Vector3::up * visionOffset;
  IUnitTarget* target = GetTarget();
  Vector3 goal = faceDirection, point = h + faceDirection * 20.0f;
  bool exactHidden = false, seen = false;
  Vector3 exact{}, believed{};
  if (target) {
    const Vector3 v = GetVisionPosition(target);
    exact = target->GetPosition(this, true) + Vector3::up * target->GetAimablePointOffset(true);
    believed = target->GetPosition(this, false) + Vector3::up * target->GetAimablePointOffset(false);
    exactHidden = engine::Physics::Linecast(v, exact, visionObstacleLayer);
    // The second cast runs only when the exact point is blocked. With the exact point behind a
    // wall and the believed one in the open, seen is true and the soldier aims at the believed
    // point.
    seen = !exactHidden || !engine::Physics::Linecast(v, believed, visionObstacleLayer);
    if (seen) keepObservingTargetTime = now + keepObservingTargetDuration;
  }
  engine::NavAgent* nav = agent();
  // A target lost from view is still tracked for keepObservingTargetDuration: with 2 seconds, one
  // last seen at time 10 is followed until 12.
  if (target && (seen || now < keepObservingTargetTime)) {
    point = exactHidden ? believed : exact;
    const Vector3 from = nav ? nav->nextPosition() : transform()->position();
    goal = MathUtility::XZVector(point - from, true);
    // A target straight above or below leaves no horizontal direction, so the current facing is
    // kept.
    if (goal.sqrMagnitude() == 0) goal = faceDirection;
    keepTargetAimablePointTime = now + holdingTargetAimablePointDuration;
  } else if (nav && nav->enabled() && nav->isOnNavMesh() && !nav->isStopped && nav->hasPath()) {
    const Vector3 s = nav->steeringTarget() - transform()->position();
    // Within 1 unit the direction to the steering point is unreliable, so the desired velocity is
    // used; if that is zero too, the facing stays.
    if (s.magnitude() > 1) goal = MathUtility::XZVector(s, true);
    else if (nav->desiredVelocity().sqrMagnitude() > 0) goal = nav->desiredVelocity().normalized();
    point = h + goal * 20.0f;
    // Ends the hold on the old aim point, so a soldier that stops walking looks ahead instead of
    // back at it.
    keepTargetAimablePointTime = 0;
  } else {
    point = now < keepTargetAimablePointTime ? aimTarget : h + goal * 20.0f;
  }
  // The blend factor grows with the time step: 0.05 seconds gives 0.4, and 0.125 seconds gives 1.
  const Vector3 face = MathUtility::DirectionLerpInSpericalCooridnate(faceDirection, goal, deltaTime * 8);
  // Blending offsets from the view point, not world positions, makes the aim turn around the
  // soldier.
  const Vector3 aim = h + MathUtility::DirectionLerpInCylindricalCooridnate(aimTarget - h, point - h, deltaTime * 8);
  UpdateFaceDirectionAndAimTarget(face, aim, true, deltaTime);
}

// ---- the commander's requests

bool AISoldierController::TryReloading() {
  if (!animator.CanReload(currentWeapon())) return false;
  tryingToReload = true;
  return true;
}

bool AISoldierController::TryEvading(Vector3 direction) {
  if (!animator.CanEvade()) return false;
  tryingEvadeDirection = direction;
  return true;
}

bool AISoldierController::TryThrowingGrenade() {
  if (!CanThrowGrenade()) return false;
  tryingToThrowGrenade = true;
  return true;
}

bool AISoldierController::TryUsingSkill(const std::string& skillIdentifier) {
  if (ActionHasBeenTaken() || !animator.animatorStateCheck.CanUseSkill()) return false;
  // The agent is halted before the action is attempted, so the path is lost even if TakeAction
  // returns false, and the commander's destination has to be set again.
  if (engine::NavAgent* nav = agent(); nav && nav->enabled()) {
    nav->isStopped = true;
    nav->ResetPath();
  }
  return TakeAction(engine::StringHash(skillIdentifier));
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::AISoldierController)

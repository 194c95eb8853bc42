/*
 * Runs a terrorist's frame: the early part refreshes the command and advances the animator by
 * hand, the late part turns face, aim and body and finishes the pose. Advancing the animator
 * raises its motion callback, through which the soldier animator moves the body by way of small
 * link objects. The throttled steps share lastAnimatorUpdateTime, so it is stamped after all of
 * them have asked whether an update is due. Terrorist templates are also checked here for the
 * components this work needs.
 */
#include "ai/monsters/terrorist_controller.h"

#include <algorithm>
#include <cmath>

#include "ai/ai_unit_templates.h"
#include "ai/monsters/terrorist_commander.h"
#include "character/animation/hash.h"
#include "character/equipment/weapon_proxies.h"
#include "character/player/actor.h"
#include "character/player/player_motor.h"
#include "engine/core/game_object.h"
#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/math/mathf.h"
#include "engine/math/quaternion.h"
#include "gameserver/replication/animator_synchronization.h"
#include "gameserver/replication/body_synchronization.h"
#include "gameserver/replication/keyframe_synchronization_handler.h"

namespace Korvane {

using engine::Mathf;
using engine::Vector3;

// ---- TerroristAnimator

template <class T>
bool TerroristAnimator<T>::IsSpawnedGameServer() {
  return CharacterPhysicsSchedule::Current().isSpawnedProcess;
}

// The motor's part runs first because it fetches the synchronisation components that are handed to
// the soldier animator at the end.
template <class T>
void TerroristAnimator<T>::Initialize() {
  TerroristMotor::Initialize();
  animator.OnAfterDeserialize();
  // The links call back into this object, so their owner must be set before the soldier animator
  // receives their addresses below.
  actorLink_.owner = actionsLink_.owner = identityLink_.owner = this;
  cAnimator_ = gameObject()->template GetComponentInChildren<engine::Animator>(true);
  stateGroupBlender_ = gameObject()->template GetComponentInChildren<CharacterStateGroupBlender>(true);
  poseHandler_ = gameObject()->template GetComponentInChildren<CharacterPoseHandler>(true);
  poseSmoother_ = gameObject()->template GetComponentInChildren<PoseSmoother>(true);
  engine::Animator* a = cAnimator_.Get();
  if (a && animatorController.assigned()) {
    const std::string where = gameObject()->name() + ": " + std::string(this->GetType().name) + ": animatorController: ";
    auto controller = animatorController.Load(
        where, [this](const engine::AnimatorController& c, const std::string& file) { return animator.Check(c, file); });
    // When loading yields nothing, the engine animator keeps the controller it already has.
    if (controller) a->SetController(controller);
  }
  if (a) {
    a->feetPivotActive = 0;
    // Advanced by hand once per update, never by the engine's own pass.
    a->SetEnabled(false);
    a->applyRootMotion = false;
    // The animator may sit on a child, and the receiver has to be on the same object to get its
    // motion event. The subscription captures this, which is why the token is kept and given back
    // in OnDestroy.
    OnAnimatorMoveReceiver* receiver = a->gameObject()->template GetComponent<OnAnimatorMoveReceiver>();
    if (!receiver) receiver = a->gameObject()->template AddComponent<OnAnimatorMoveReceiver>();
    motionReceiver_ = receiver;
    motionToken_ = receiver->onAnimatorMove.Subscribe([this] { OnAnimatorMove(); });
  }
  animator.Initialize(a, &actorLink_, &actionsLink_, &identityLink_);
  animator.SetupPose(poseHandler_.Get(), poseSmoother_.Get());
  animator.SetupSynchronization(synchronizationHandler(),
                                gameObject()->template GetComponent<QeSynchronization::AnimatorSynchronizationBase>(),
                                actorSynchronization());
}

template <class T>
void TerroristAnimator<T>::Setup() {
  TerroristMotor::Setup();
  animator.Setup();
  // The blender component is switched off because its result is fetched by hand, at a fixed point
  // of the late update.
  if (CharacterStateGroupBlender* blender = stateGroupBlender_.Get()) blender->SetEnabled(false);
  UpdateStateGroupBlender();
  engine::Animator* a = cAnimator_.Get();
  if (a) a->SetBool(Hash::hasAuthorityBool, this->hasAuthority());
  if (this->hasAuthority()) {
    const engine::Transform* body = Unit::transform();
    const Vector3 forward = body->forward();
    // Gives the rate-limited turning a sensible start: the aim lies 20 units ahead at a height of
    // 1.5. A body at the origin facing +z aims at (0, 1.5, 20) before any correction.
    TerroristMotor::UpdateFaceDirectionAndAimTarget(forward, body->position() + forward * 20 + Vector3::up * 1.5f, true);
  }
  lastAnimatorUpdateTime = engine::Time::time();
  // The body walks through the animator's motion callback, so an animator culled while off screen
  // could leave it standing.
  if (a) a->cullingMode = engine::AnimatorCullingMode::AlwaysAnimate;
}

template <class T>
void TerroristAnimator<T>::OnDestroy() {
  if (OnAnimatorMoveReceiver* receiver = motionReceiver_.Get()) receiver->onAnimatorMove.Unsubscribe(motionToken_);
  TerroristMotor::OnDestroy();
}

template <class T>
bool TerroristAnimator<T>::CanAnimatorUpdate() const {
  return CharacterPhysicsSchedule::Current().AnimatorDue(lastAnimatorUpdateTime);
}

// Stamps only when an update was due, so the time of skipped frames adds up instead of being lost.
// With an interval of 0.1 s and frames of 0.04 s, the frames at 0.04 and 0.08 are skipped and the
// one at 0.12 advances by 0.12.
template <class T>
void TerroristAnimator<T>::FinalizeAnimatorUpdate() {
  if (CanAnimatorUpdate()) lastAnimatorUpdateTime = engine::Time::time();
}

// The time since the last stamp, but at least one frame. The lower bound matters just after a
// stamp, when the difference is zero.
template <class T>
float TerroristAnimator<T>::animatorDeltaTime() const {
  return std::max(engine::Time::deltaTime(), engine::Time::time() - lastAnimatorUpdateTime);
}

template <class T>
void TerroristAnimator<T>::UpdateAnimator(bool evaluateAnimator) {
  if (ragdolled() || !CanAnimatorUpdate()) return;
  const float dt = animatorDeltaTime();
  // A spawned game server without authority sets only the locomotion values; turning and covering
  // are left to the other cases.
  if (this->hasAuthority() || !IsSpawnedGameServer()) {
    UpdateCoveringStates();
    HandleLocomotion();
    HandleTurning();
  } else {
    HandleLocomotion();
  }
  if (!this->hasAuthority()) {
    // Synchronised state that was applied here calls for a second evaluation, which
    // ProcessSecondaryAnimatorUpdate makes in the late update.
    if (animator.ApplyAnimatorSynchronization(dt)) requiredProcessingSecondaryAnimatorUpdate = true;
  }
  if (!IsSpawnedGameServer()) {
    UpdateAimAngle();
    UpdateCoverPeekingWeight();
    UpdateCoverAimingState();
  }
  if (evaluateAnimator)
    if (engine::Animator* a = cAnimator_.Get()) {
      // Must be set before the update below, because the motion callback takes no arguments and
      // reads its step from here.
      motionDeltaTime_ = dt;
      a->Update(dt);
    }
}

template <class T>
void TerroristAnimator<T>::OnAnimatorMove() {
  // The body walks by the command's move vector (blended with the clips' root motion) with
  // authority, and takes the synchronised body without.
  animator.OnAnimatorMotion(motionDeltaTime_, globalMoveVector, faceDirection, isProcessingSecondaryAnimatorUpdate);
}

// Evaluates the animator again with a step of zero, so the pose takes in the synchronised state
// without time moving on. The processing flag is raised around it so that the motion callback can
// tell this pass from a real step; it must be lowered again before the next frame.
template <class T>
void TerroristAnimator<T>::ProcessSecondaryAnimatorUpdate() {
  if (IsSpawnedGameServer() || ragdolled()) return;
  isProcessingSecondaryAnimatorUpdate = true;
  if (requiredProcessingSecondaryAnimatorUpdate) {
    UpdateCoveringStates();
    UpdateAimAngle();
    UpdateCoverPeekingWeight();
    UpdateCoverAimingState();
    if (engine::Animator* a = cAnimator_.Get()) a->Update(0);
    requiredProcessingSecondaryAnimatorUpdate = false;
  }
  isProcessingSecondaryAnimatorUpdate = false;
}

// Refreshes the setting that HandleRotation and UpdatePose read, so it has to run before them.
// When it returns early, the previous setting stays in force.
template <class T>
void TerroristAnimator<T>::UpdateStateGroupBlender() {
  CharacterStateGroupBlender* blender = stateGroupBlender_.Get();
  if (ragdolled() || !CanAnimatorUpdate() || !blender) return;
  currentStateGroupSetting = blender->CalculateBlendedGroupSetting();
}

template <class T>
void TerroristAnimator<T>::HandleLocomotion() {
  animator.HandleLocomotion(animatorDeltaTime(), localMoveVector);
}

template <class T>
void TerroristAnimator<T>::HandleTurning() {
  animator.HandleTurning(animatorDeltaTime(), GetAngleToForward());
}

template <class T>
void TerroristAnimator<T>::UpdateAimAngle() {
  if (!IsSpawnedGameServer()) animator.UpdateAimAngle(aimTarget);
}

template <class T>
void TerroristAnimator<T>::UpdateCoverPeekingWeight() {
  if (!IsSpawnedGameServer()) animator.UpdateCoverPeekingWeight();
}

template <class T>
void TerroristAnimator<T>::UpdateCoverAimingState() {
  animator.UpdateCoverAimingState();
}

template <class T>
void TerroristAnimator<T>::UpdatePose() {
  if (IsSpawnedGameServer()) return;
  if (CharacterPoseHandler* pose = poseHandler_.Get())
    pose->UpdatePose(ragdolled(), aimTarget, nullptr, currentStateGroupSetting, nullptr);
  HandlePoseSmoothing();
}

template <class T>
void TerroristAnimator<T>::HandlePoseSmoothing() {
  animator.HandlePoseSmoothing();
  PoseSmoother* smoother = poseSmoother_.Get();
  if (!smoother) return;
  engine::Animator* a = cAnimator_.Get();
  std::shared_ptr<AnimatorInfoManager> cache = animator.animatorStateCheck.cAnimatorInfoManager();
  // Starts a 0.2 s smoothing when the animator is told to aim from cover while its settled base
  // layer still has weight in a non-covering state. During a transition the animator is already
  // blending, so nothing is started.
  if (a && cache && cache->layerCount() > 0 && !cache->IsInTransition(0) && a->GetBool(Hash::coverAimingBool) &&
      animator.nonCoveringStates.GetWeight(*cache, 0) > 0)
    smoother->StartSmoothing(0.2f);
  // Smoothing comes before recording, so the stored pose is the one actually shown and the next
  // blend continues from it.
  smoother->ApplySmoothing(engine::Time::deltaTime());
  smoother->RecordPose();
}

template <class T>
void TerroristAnimator<T>::HandleRotation() {
  if (ragdolled()) return;
  const float a = GetAngleToForward();
  // These stand unless the soldier animator changes them: no turning speed, and a limit of 180
  // degrees, which any angle to forward satisfies.
  float rotateSpeed = 0, maxAngleToForward = 180;
  animator.HandleRotation(currentStateGroupSetting.characterBasicControl, a, true, rotateSpeed, maxAngleToForward);
  UpdateRotation(a, rotateSpeed, maxAngleToForward);
}

template <class T>
void TerroristAnimator<T>::UpdateFaceDirectionAndAimTarget() {
  if (!this->hasAuthority()) return;
  const TerroristCommand& c = command();
  // Starting from the current values means that a calculation which leaves an output alone also
  // leaves the face or aim unchanged.
  Vector3 newFace = faceDirection, newAim = aimTarget;
  CalculateFaceDirectionAndAimTarget(c.faceDirection, c.aimTarget, animatorDeltaTime(), newFace, newAim);
  // The aim stays put while a grenade leaves the cover.
  std::shared_ptr<AnimatorInfoManager> cache = animator.animatorStateCheck.cAnimatorInfoManager();
  if (cache && cache->layerCount() > 0) {
    const auto throwing = [](std::int32_t tag) {
      return tag == Hash::throwGrenadeWhenCoveringTag || tag == Hash::throwGrenadeFromCoverTag ||
             tag == Hash::throwGrenadeFromCoverUpTag;
    };
    // The next state counts too, so the aim freezes as soon as the blend into a throw begins. The
    // face goes on turning meanwhile.
    if (throwing(cache->GetCurrentStateSnapshot(0).tagHash) ||
        (cache->IsInTransition(0) && throwing(cache->GetNextStateSnapshot(0).tagHash)))
      newAim = aimTarget;
  }
  TerroristMotor::UpdateFaceDirectionAndAimTarget(newFace, newAim, true);
}

template <class T>
void TerroristAnimator<T>::ActorLink::Move(Vector3 velocity, float deltaTime) {
  if (Actor* body = owner->actor()) body->Move(velocity, deltaTime);
}

template <class T>
void TerroristAnimator<T>::ActorLink::ResetInertia() {
  if (Actor* body = owner->actor()) body->ResetInertia();
}

// The member definitions are in this source and the header declares this instantiation extern, so
// users of the soldier version link against this line. Another animator type would need its own
// line here and its own type name.
template class TerroristAnimator<SoldierAnimator>;

// ---- TerroristController

void TerroristController::DeclareFields(engine::Fields<TerroristController>& f) {
  using S = TerroristController;
  // The radian forms are not registered as fields, so after these are read OnValidate has to
  // derive them.
  f.Field("minAimDistance", &S::minAimDistance)
      .Field("maxAngleDiffBetweenFaceDirAndAimDir", &S::maxAngleDiffBetweenFaceDirAndAimDir)
      .Field("faceDirectionRotationSpeed", &S::faceDirectionRotationSpeed)
      .Field("aimDirectionRotationSpeed", &S::aimDirectionRotationSpeed);
}

// The vector rotations take radians while the aim's polar angle is turned in degrees, so both
// forms are kept. 180 degrees becomes about 3.1416 and 60 becomes about 1.0472.
void TerroristController::OnValidate() {
  faceDirectionRotationSpeedInRad = faceDirectionRotationSpeed * Mathf::Deg2Rad;
  aimDirectionRotationSpeedInRad = aimDirectionRotationSpeed * Mathf::Deg2Rad;
  maxAngleDiffBetweenFaceDirAndAimDirInRad = maxAngleDiffBetweenFaceDirAndAimDir * Mathf::Deg2Rad;
}

// Reports the first thing missing. The null test must come first, since the others look into the
// prefab. The animator alone may sit on a child; the other components must be on the root.
std::string CheckTerroristTemplate(const std::string& id, const engine::GameObject* prefab) {
  const std::string named = "terrorist template \"" + id + "\"";
  if (!prefab) return named + " does not exist";
  if (!prefab->GetComponent<TerroristController>()) return named + " has no terrorist controller";
  if (!prefab->GetComponent<Actor>()) return named + " has no actor";
  if (!prefab->GetComponent<TerroristCommander>()) return named + " has no terrorist commander";
  if (!prefab->GetComponent<engine::NavAgent>()) return named + " has no navigation agent";
  if (!prefab->GetComponent<AITargetDetector>()) return named + " has no target detector";
  if (!prefab->GetComponentInChildren<engine::Animator>(true)) return named + " has no animator";
  return {};
}

bool LoadTerroristTemplate(const std::string& id, std::string_view documentText, const std::string& source) {
  return LoadUnitTemplate("terrorist template", id, documentText, source,
                          [&id](const engine::GameObject* prefab) { return CheckTerroristTemplate(id, prefab); });
}

void TerroristController::Initialize() {
  // The radian limits are zero until this runs, and with zero limits the face would never turn.
  OnValidate();
  TerroristAnimator<SoldierAnimator>::Initialize();
}

// updatedOnce is set at the end of the frame work, so the terrorist stays hidden until it has been
// animated and placed once.
bool TerroristController::ShouldBeVisible() { return Unit::ShouldBeVisible() && updatedOnce; }

// Limits in turn how fast the face turns, how far the aim may stand off the face, and how fast the
// aim swings. Face first, because the aim is held to the new face and not the old one.
void TerroristController::CalculateFaceDirectionAndAimTarget(Vector3 targetFace, Vector3 targetAim, float dt,
                                                             Vector3& newFace, Vector3& newAim) {
  // At 180 degrees per second a step of 0.02 s turns at most 3.6 degrees. The length is not
  // limited, since the motor normalises the face when storing it.
  newFace = Vector3::RotateTowards(faceDirection, targetFace, faceDirectionRotationSpeedInRad * dt, Mathf::Infinity);
  const Vector3 body = GetPosition();
  const Vector3 toTarget = targetAim - body;
  // Takes the new face at the target's horizontal distance and turns it toward the target by at
  // most the allowed angle. Facing +z with a target 10 units out along +x and a limit of 60
  // degrees, the result is about (8.66, 0, 5), 30 degrees short of the target.
  Vector3 v = Vector3::RotateTowards(newFace.normalized() * Vector3{toTarget.x, 0, toTarget.z}.magnitude(),
                                     Vector3{toTarget.x, 0, toTarget.z}, maxAngleDiffBetweenFaceDirAndAimDirInRad, 0);
  newAim = aimTarget;
  const float length = v.magnitude();
  // A target straight above or below has no horizontal direction, so the old aim stays and the
  // division below is avoided.
  if (length == 0) return;
  if (length < minAimDistance) v = v * (minAimDistance / length);
  // Set after the scaling, so the height is the target's own and is not stretched with the
  // distance. A target 0.5 units out is pushed to 2 units but keeps its height.
  v.y = targetAim.y - body.y;
  Vector3 current = aimTarget - body;
  // Polar form in the horizontal plane: radius, angle (degrees) and height.
  const auto polar = [](Vector3 p, float& radius, float& angle) {
    radius = std::sqrt(p.x * p.x + p.z * p.z);
    angle = std::atan2(p.z, p.x) * Mathf::Rad2Deg;
  };
  float currentRadius = 0, currentAngle = 0, targetRadius = 0, targetAngle = 0;
  polar(current, currentRadius, currentAngle);
  // The radius goes straight to the target's (only the angle and the height are limited).
  static_cast<void>(currentRadius);
  polar(v, targetRadius, targetAngle);
  // The sign tells on which side of the face each direction lies; exactly on the face counts with
  // the not-positive side.
  const float sideOfCurrent = Vector3::Cross(current, newFace).y;
  const float sideOfTarget = Vector3::Cross(v, newFace).y;
  const bool opposite = (sideOfCurrent > 0) != (sideOfTarget > 0);
  if (opposite) {
    // The aim passes through the face: it turns the way that crosses it.
    if (sideOfTarget <= 0) {
      // Angles jump at 180 degrees, so the target is shifted by a full turn where needed. With the
      // face at 180, an aim at -170 and a target at 170, the target becomes -190 and the aim moves
      // down through -180, across the face, instead of the long way round.
      if (targetAngle > currentAngle) targetAngle -= 360;
    } else if (targetAngle < currentAngle) {
      targetAngle += 360;
    }
  } else {
    // On the same side the shorter way is right. From -175 to 175 the difference is -10, so the
    // target becomes -185.
    targetAngle = currentAngle + Mathf::DeltaAngle(currentAngle, targetAngle);
  }
  const float frame = engine::Time::deltaTime();
  const float angle = Mathf::MoveTowards(currentAngle, targetAngle, aimDirectionRotationSpeed * frame);
  const float height = Mathf::MoveTowards(current.y, v.y, 10 * dt);
  const float radians = angle * Mathf::Deg2Rad;
  // Cosine goes to x and sine to z, matching the atan2(z, x) above; swapping one without the other
  // would mirror the aim.
  current = {std::cos(radians) * targetRadius, height, std::sin(radians) * targetRadius};
  newAim = body + current;
}

// Runs once per frame, from whichever of Update and LateUpdate comes first. The command precedes
// the animator, which consumes the move vectors, and the agent gets the position afterwards, once
// the animator has moved the body.
void TerroristController::FrameWork() {
  if (ranThisFrame_) return;
  ranThisFrame_ = true;
  // A copy plays the server's keyframes back before it animates (a process without a client
  // jumps to the newest).
  if (!hasAuthority())
    if (QeSynchronization::KeyframeSynchronizationHandler* handler = synchronizationHandler())
      handler->UpdatePlayback(engine::Time::deltaTime(), !Unit::RunsClient());
  UpdateCommand();
  UpdateVisibility();
  UpdateAnimator(true);
  if (TerroristCommander* c = commander()) c->UpdatePosition(GetPosition());
  updatedOnce = true;
}

void TerroristController::Update() { FrameWork(); }

// The order matters: the second animator pass and the blended setting come first, then face and
// aim, then the body's rotation toward that face, and the pose last because it uses the new aim.
// Clearing ranThisFrame_ at the end lets the next frame's work run.
void TerroristController::LateUpdate() {
  FrameWork();
  ProcessSecondaryAnimatorUpdate();
  UpdateStateGroupBlender();
  UpdateFaceDirectionAndAimTarget();
  HandleRotation();
  UpdatePose();
  UpdateMapMarker();
  FinalizeAnimatorUpdate();
  ranThisFrame_ = false;
}

void TerroristController::FixedUpdate() {
  HandleShooting();
  FinalizePhysicsUpdate();
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::TerroristController)

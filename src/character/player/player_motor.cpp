/*
 * Runs the soldier's rules that do not depend on animation. With authority, UpdateInput fills the
 * input record, feeds the camera and turns the stick into move vectors around faceDirection, which
 * UpdateFaceDirectionAndAimTarget sets; UpdateRotation then turns the body towards that direction
 * by a limited step. Without authority, the soldier stays hidden until a keyframe has arrived and
 * its body snaps once to the replicated facing. Physics steps are gated by CanPhysicsUpdate and
 * closed by FinalizePhysicsUpdate, which share lastPhysicsUpdateTime. Where there is no Actor, the
 * object's own transform stands in.
 */
#include "character/player/player_motor.h"

#include "character/player/map_marker.h"

#include <algorithm>
#include <cmath>

#include "character/equipment/player_inventory.h"
#include "character/player/authoritative_player_spawned.h"
#include "character/player/player_camera_controller.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/math/mathf.h"
#include "engine/math/quaternion.h"
#include "engine/net/network_client.h"
#include "engine/net/network_server.h"
#include "engine/physics/physics.h"
#include "gameserver/replication/body_synchronization.h"

namespace Korvane {
namespace {

using engine::Mathf;
using engine::Vector3;

// One schedule for each world. Current hands out a reference to it, so a change made at start-up
// applies to every character there.
engine::WorldLocal<CharacterPhysicsSchedule> schedules;

}  // namespace

CharacterPhysicsSchedule& CharacterPhysicsSchedule::Current() { return schedules.Get(); }

// The comparison is strict and steps are not split, so the real spacing is rounded up to whole
// steps. With an interval of 1/30 s, steps of 0.02 s and a last run at 1.00, the call at 1.02 is
// skipped and the one at 1.04 runs.
bool CharacterPhysicsSchedule::PhysicsDue(float last) const {
  return !Throttled() || engine::Time::time() > last + characterPhysicsUpdateInterval;
}

bool CharacterPhysicsSchedule::AnimatorDue(float last) const {
  // Written as a negated comparison, so zero and negative intervals run every frame, as do NaN and
  // infinity through the finite check.
  if (!isSpawnedProcess || !std::isfinite(characterUpdateInterval) || !(characterUpdateInterval > 0)) return true;
  return engine::Time::time() > last + characterUpdateInterval;
}

// ---- Player

void Player::Awake() {
  Unit::Awake();
  // Looked up before Initialize so that overrides can already ask for team and name. With no
  // properties component the pointer stays null and the getters answer 0 or an empty name.
  properties_ = gameObject()->GetComponent<IPlayerProperties>();
  Initialize();
}

void Player::Start() {
  Unit::Start();
  Setup();
}

// Binds tuning members to the names a template uses. Runtime state such as coveringPosition is
// left out and cannot be set this way.
void PlayerMotor::DeclareFields(engine::Fields<PlayerMotor>& f) {
  f.Field("aimablePointOffset", &Self::aimablePointOffset)
      .Field("crouchAimablePointOffset", &Self::crouchAimablePointOffset)
      .Field("maxSuspectedCoverPointsDistance", &Self::maxSuspectedCoverPointsDistance)
      .Field("wallOffset", &Self::wallOffset)
      .Field("edgeOffset", &Self::edgeOffset)
      .Field("edgeDetectionTolerance", &Self::edgeDetectionTolerance)
      .Field("coverShootEdgeDetectionTolerance", &Self::coverShootEdgeDetectionTolerance)
      .Field("edgeDetectionToleranceWhenEnterCoverPoint", &Self::edgeDetectionToleranceWhenEnterCoverPoint)
      .Field("minWallThickness", &Self::minWallThickness)
      .Field("additionalCheckForCoverRaysNumber", &Self::additionalCheckForCoverRaysNumber)
      .Field("checkForCoverRayDeltaAngle", &Self::checkForCoverRayDeltaAngle)
      .Field("checkForCoverOffset", &Self::checkForCoverOffset)
      .Field("checkForCrouchCoveringOffset", &Self::checkForCrouchCoveringOffset)
      .Field("coveringCheckGroundDistance", &Self::coveringCheckGroundDistance)
      .Field("checkDistance", &Self::checkDistance)
      .Field("checkDistanceWhenCovering", &Self::checkDistanceWhenCovering)
      .Field("coverTrigger", &Self::coverTrigger)
      .Field("coverBlock", &Self::coverBlock)
      .Field("coverEdgeAimingBlock", &Self::coverEdgeAimingBlock)
      .Field("floorLayer", &Self::floorLayer)
      .Field("coverEdgePeekingPointCheckDistance", &Self::coverEdgePeekingPointCheckDistance)
      .Field("coverEdgePeekingPointMaxForwardDistance", &Self::coverEdgePeekingPointMaxForwardDistance)
      .Field("leftCoverEdgeAimingPositionOffset", &Self::leftCoverEdgeAimingPositionOffset)
      .Field("leftCoverEdgeAimingRotationOffset", &Self::leftCoverEdgeAimingRotationOffset)
      .Field("rightCoverEdgeAimingPositionOffset", &Self::rightCoverEdgeAimingPositionOffset)
      .Field("rightCoverEdgeAimingRotationOffset", &Self::rightCoverEdgeAimingRotationOffset)
      .Field("networkAimTargetLerpSmoothness", &Self::networkAimTargetLerpSmoothness);
}

// ---- set-up

void PlayerMotor::Initialize() {
  Player::Initialize();
  actor_ = gameObject()->GetComponent<Actor>();
  handler_ = gameObject()->GetComponent<QeSynchronization::KeyframeSynchronizationHandler>();
  // A fresh manager drops any action left from an earlier initialisation.
  actionManager_ = ActionManager();
  pendingToShoot = shooting = isDead = waitingToRespawn = false;
  faceDirection = transform()->forward();
}

void PlayerMotor::Setup() {
  Player::Setup();
  if (hasAuthority()) {
    mine_.Get() = engine::Ref<PlayerMotor>(this);
    MapUser::MakeLocal(gameObject());
    receiver_ = PlayerInputReceiver::instance();
    SetupActionManager();
    ApplyWeaponSwitch();
    AuthoritativePlayerSpawned::Notify();
  } else {
    // Matches ShouldBeVisible, which answers false for such a soldier while syncInitialized is
    // false.
    SetVisibility(false);  // until its first keyframe
  }
  if (Actor* a = actor()) a->checkGroundOnFixedUpdate = false;
  // Starts the clock at the present; otherwise the first physicsDeltaTime would cover all the game
  // time since zero.
  lastPhysicsUpdateTime = engine::Time::time();
}

void PlayerMotor::OnDestroy() {}

void PlayerMotor::OnApplicationQuit() { engine::Object::DestroyImmediate(gameObject()); }

// Points into the receiver's own record, so it is valid only while the receiver lives. Null before
// a receiver is found or after it is gone; callers must check.
PlayerInput* PlayerMotor::playerInput() const {
  PlayerInputReceiver* r = receiver_.Get();
  return r ? &r->playerInput : nullptr;
}

PlayerCameraController* PlayerMotor::playerCameraController() const { return PlayerCameraController::instance(); }

// ---- input

void PlayerMotor::UpdateInput() {
  if (!hasAuthority()) return;
  // The weapon-switch buttons first: they pick the gun the animated layer switches to.
  if (!restrict_.switchWeapon)
    if (PlayerInventory* inventory = GetComponent<PlayerInventory>()) inventory->UpdateInventoryInput();
  // The receiver may not have existed yet when Setup ran, so the lookup is repeated until it
  // succeeds. It has to be updated before the two calls below, which read the record it fills.
  if (!receiver_) receiver_ = PlayerInputReceiver::instance();
  if (PlayerInputReceiver* r = receiver_.Get()) r->UpdateInput();
  UpdateCameraInput();
  UpdateMoveVector();
}

void PlayerMotor::UpdateCameraInput() {
  if (restrict_.look) return;
  PlayerInput* in = playerInput();
  PlayerCameraController* camera = playerCameraController();
  if (in && camera) camera->UpdateInput(in->lookVector.x, in->lookVector.y);
}

// Uses faceDirection, not the body's current forward, so a soldier still turning already moves
// where it means to face. The local vector is the same movement seen from the body.
void PlayerMotor::UpdateMoveVector() {
  PlayerInput* in = playerInput();
  if (restrict_.move || !in) {
    // Clearing all three stops the soldier; leaving them alone would keep it walking with the last
    // stick value.
    globalMoveVector = rawGlobalMoveVector = localMoveVector = Vector3::zero;
    return;
  }
  globalMoveVector = FaceRelativeToWorld(faceDirection, in->moveVector.x, in->moveVector.y);
  rawGlobalMoveVector = FaceRelativeToWorld(faceDirection, in->rawMoveVector.x, in->rawMoveVector.y);
  localMoveVector = actor() ? actor()->InverseTransformVector(globalMoveVector)
                            : transform()->InverseTransformVector(globalMoveVector);
}

// ---- camera

Vector3 PlayerMotor::GetEffectiveForward() const { return actor() ? actor()->forward() : transform()->forward(); }

void PlayerMotor::UpdateCamera() {
  if (!hasAuthority()) return;
  PlayerCameraController* camera = playerCameraController();
  if (!camera) return;
  // Without a weapon (the weapon code adds its speeds and magnification): 1, 1, 0.
  const Vector3 root = actor() ? actor()->position() : transform()->position();
  camera->UpdateCamera(usingScope, root, GetEffectiveForward(), 0.0f, 1.0f, 1.0f);
}

// Face and aim are taken separately: a bad target still lets the facing change, and a bad forward
// still lets the aim change.
void PlayerMotor::UpdateFaceDirectionAndAimTarget(Vector3 forward, Vector3 target, bool correction, float deltaTime) {
  const Vector3 flat{forward.x, 0, forward.z};
  // A forward that points almost straight up or down has no usable heading, so the previous one is
  // kept. For example (0, -1, 0) changes nothing, while (0.6, 0.8, 0) gives (1, 0, 0).
  if (IsFinite(flat) && flat.sqrMagnitude() > 1e-8f) faceDirection = flat.normalized();
  if (!IsFinite(target)) return;
  // Corrects the local copy, so aimTarget receives only the finished point.
  if (correction) CorrectAimTarget(target, deltaTime);
  aimTarget = target;
}

// ---- rotation

float PlayerMotor::GetNextAngle(float a, float s, float m, float dt) {
  if (!std::isfinite(a) || !std::isfinite(s) || !std::isfinite(dt)) return 0.0f;
  float step = a * s * dt;
  step = a > 0 ? std::min(step, a) : std::max(step, a);
  if (a > m) return Mathf::Clamp(step, a - m, a);
  if (a < -m) return Mathf::Clamp(step, a, a + m);
  return Mathf::Clamp(step, a - m, a + m);
}

void PlayerMotor::UpdateRotation(float angleToForward, float rotateSpeed, float maxAngleToForward, float deltaTime) {
  engine::Transform* body = actor() ? actor()->transform() : transform();
  // Turns gradually in all cases but one: the first call after a keyframe has been taken over for
  // a soldier without authority. That one snaps, so the body does not swing round from its spawn
  // heading.
  if (hasAuthority() || !syncInitialized || syncRotationInitialized) {
    const float step = GetNextAngle(angleToForward, rotateSpeed, maxAngleToForward, deltaTime);
    // Rebuilding the rotation from yaw alone also removes any pitch or roll.
    body->SetRotation(engine::Quaternion::Euler(0, body->eulerAngles().y + step, 0));
  } else {
    body->SetRotation(engine::Quaternion::LookRotation(syncFaceDirection, Vector3::up));
    syncRotationInitialized = true;
  }
}

Vector3 PlayerMotor::GetLocalFaceDirection() const {
  return actor() ? actor()->InverseTransformDirection(faceDirection) : transform()->InverseTransformDirection(faceDirection);
}

// The signed angle left for the body to turn, in the form UpdateRotation takes. A body facing +z
// that means to face +x gives Atan2(1, 0), which is 90.
float PlayerMotor::GetAngleToForward() const { return YawToForward(GetLocalFaceDirection()); }

// Facing +x, a stick pushed forward gives (1, 0, 0) and one pushed right gives (0, 0, -1). The
// length of the stick value is kept because the face is a unit vector.
Vector3 PlayerMotor::FaceRelativeToWorld(Vector3 face, float x, float z) {
  const Vector3 right = engine::Quaternion::AngleAxis(90, Vector3::up) * face;
  return right * x + face * z;
}

float PlayerMotor::YawToForward(Vector3 local) { return Mathf::Atan2(local.x, local.z) * Mathf::Rad2Deg; }

// A server that also hosts a local client does not count as headless.
bool PlayerMotor::IsHeadlessServer() {
  return engine::NetworkServer::active() && !engine::NetworkServer::localClientActive() &&
         !engine::NetworkClient::active();
}

// ---- physics step

bool PlayerMotor::CanPhysicsUpdate() const { return CharacterPhysicsSchedule::Current().PhysicsDue(lastPhysicsUpdateTime); }

// Call it after the step's work, at the same game time. It repeats the test of CanPhysicsUpdate,
// so on a skipped step the stored time stays put and the wait goes on.
void PlayerMotor::FinalizePhysicsUpdate() {
  if (CanPhysicsUpdate()) lastPhysicsUpdateTime = engine::Time::time();
}

// Covers skipped steps as well: last run at 1.00, now 1.04 and a fixed step of 0.02 give 0.04.
// Read it before FinalizePhysicsUpdate, which moves the stored time to now and leaves only the
// fixed step.
float PlayerMotor::physicsDeltaTime() const {
  return std::max(engine::Time::fixedDeltaTime(), engine::Time::time() - lastPhysicsUpdateTime);
}

// ---- visibility and relationship

bool PlayerMotor::ShouldBeVisible() {
  if (hasAuthority()) return true;
  // An unset callback counts as not hidden.
  if (isInvulnerableInvisible && isInvulnerableInvisible()) return false;
  if (!syncInitialized) return false;
  return !healthInvisible;
}

Relationship PlayerMotor::GetRelationship() const {
  const PlayerMotor* local = mine();
  if (!local) return Relationship::Neutral;
  const std::int8_t team = local->GetTeamID();
  // Team 0 means no allies: two soldiers both on 0 are enemies, while two both on 2 are allied.
  return team == 0 || team != GetTeamID() ? Relationship::Enemy : Relationship::Allied;
}

Vector3 PlayerMotor::GetObstaclePosition() const { return actor() ? actor()->position() : transform()->position(); }

void PlayerMotor::TeleportTo(Vector3 position, engine::Quaternion rotation) {
  if (Actor* a = actor()) {
    a->SetPosition(position);
    a->SetRotation(rotation);
    a->ResetInertia();
  } else {
    transform()->SetPositionAndRotation(position, rotation);
  }
  // Brings the physics world up to date at once, so queries made later in the same step find the
  // body at its new place.
  engine::Physics::SyncTransforms();
  // The copies jump to the new place instead of sliding there.
  if (auto* sync = GetComponent<ActorSynchronization>()) sync->Teleported();
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::Player)
KORVANE_DEFINE_TYPE(Korvane::PlayerMotor)

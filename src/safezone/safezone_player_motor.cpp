/*
 * Turns the stick or a planned path into a world move direction on the avatar with authority, and
 * replays the replicated direction on the others. UpdateMovement writes the move vectors,
 * GetAngleToForward derives a yaw from the path, the stick or the synced direction, and
 * UpdateRotation applies a yaw to the body. PopulateSyncKeyframe packs the same movement for the
 * network, and ApplyKeyframePlayback fills the sync fields. Initialize has to come first, because
 * it caches the components the other methods use.
 */
#include "safezone/safezone_player_motor.h"

#include <limits>

#include "character/player/authoritative_player_spawned.h"
#include "character/player/player_camera_controller.h"
#include "engine/core/game_object.h"
#include "foundation/object_pool.h"

namespace Korvane {

using engine::Vector2;
using engine::Vector3;

void SafeZonePlayerMotor::Initialize() {
  Player::Initialize();
  actor_ = gameObject()->GetComponent<Actor>();
  equipmentHandler_ = gameObject()->GetComponent<SafeZonePlayerEquipmentHandler>();
  agent_ = gameObject()->GetComponent<engine::NavAgent>();
  autoNav_ = gameObject()->GetComponent<AutoNavigationController>();
  ragdollHandler_ = gameObject()->GetComponentInChildren<RagdollHandler>(true);
  if (engine::NavAgent* a = agent_.Get()) {
    // With both switches off the agent does not write the transform, so it cannot compete with the
    // avatar's own movement and turning.
    a->updatePosition = false;
    a->updateRotation = false;
  }
  handler_ = gameObject()->GetComponent<QeSynchronization::KeyframeSynchronizationHandler>();
  actionManager_ = ActionManager();
  faceDirection = transform()->forward();
}

void SafeZonePlayerMotor::Setup() {
  Player::Setup();
  if (hasAuthority()) {
    // The instance and the actions are set before Notify, so code reacting to the notice finds
    // both ready.
    playerInstance_.Get() = engine::Ref<SafeZonePlayerMotor>(this);
    SetupActionManager();
    AuthoritativePlayerSpawned::Notify();
  }
}

engine::Transform* SafeZonePlayerMotor::body() const { return actor() ? actor()->transform() : transform(); }

PlayerInput* SafeZonePlayerMotor::playerInput() const {
  PlayerInputReceiver* r = PlayerInputReceiver::instance();
  return r ? &r->playerInput : nullptr;
}

void SafeZonePlayerMotor::UpdateFaceDirectionAndAimTarget(Vector3 face, Vector3 target) {
  face.y = 0;
  // A face vector pointing straight up or down flattens to zero; the last direction is then kept,
  // because zero cannot be normalized into one. The aim target is taken either way.
  if (face.sqrMagnitude() > 0) faceDirection = face.normalized();
  aimTarget = target;
}

Vector3 SafeZonePlayerMotor::GetEffectiveForward() const { return body()->forward(); }

Vector3 SafeZonePlayerMotor::GetLocalFaceDirection() const { return body()->InverseTransformDirection(faceDirection); }

void SafeZonePlayerMotor::UpdateInput() {
  if (!hasAuthority()) return;
  ReadTouchControls();
  UpdateCameraInput();
}

void SafeZonePlayerMotor::ReadTouchControls() {
  if (PlayerInputReceiver* r = PlayerInputReceiver::instance()) r->UpdateInput();
}

void SafeZonePlayerMotor::UpdateCameraInput() {
  PlayerInput* in = playerInput();
  PlayerCameraController* camera = PlayerCameraController::instance();
  if (in && camera) camera->UpdateInput(in->lookVector.x, in->lookVector.y);
}

bool SafeZonePlayerMotor::InPathMode() const {
  const engine::NavAgent* a = agent();
  return a && a->isActiveAndEnabled() && a->hasPath();
}

void SafeZonePlayerMotor::UpdateMovement() {
  if (!hasAuthority()) return;
  if (InPathMode()) {
    engine::NavAgent* a = agent();
    // Close to the goal the path is dropped, which gives control back to the stick from the next
    // call. A pending path is left alone, since its remaining distance is not settled yet, and an
    // automatic walk keeps its path.
    if (!IsAutoNavigating() && !a->pathPending() && a->remainingDistance() < a->stoppingDistance) a->ResetPath();
    // Only the direction is kept; the agent's speed is lost in the normalizing.
    globalMoveVector = a->desiredVelocity().normalized();
  } else {
    PlayerInput* in = playerInput();
    const Vector2 stick = in ? in->moveVector : Vector2{0, 0};
    globalMoveVector = PlayerMotor::FaceRelativeToWorld(faceDirection, stick.x, stick.y);
  }
  // Must follow the global vector's update, since the stick case in GetAngleToForward reads the
  // local one.
  localMoveVector = body()->InverseTransformVector(globalMoveVector);
}

// A path turns the body with no minimum length. The stick and synced directions need a squared
// length above 0.05: length 0.2 gives 0.04 and no turn, 0.25 gives 0.0625 and turns.
float SafeZonePlayerMotor::GetAngleToForward() {
  if (hasAuthority() && InPathMode())
    return PlayerMotor::YawToForward(body()->InverseTransformVector(agent()->desiredVelocity()));
  if (hasAuthority())
    return localMoveVector.sqrMagnitude() > kMinSqrMoveMagnitude ? PlayerMotor::YawToForward(localMoveVector) : 0.0f;
  // The synced vector's y holds world z, so it goes into the third component.
  const Vector3 sync{syncGlobalMoveVector.x, 0, syncGlobalMoveVector.y};
  if (sync.sqrMagnitude() <= kMinSqrMoveMagnitude) return 0.0f;
  return PlayerMotor::YawToForward(body()->InverseTransformVector(sync));
}

void SafeZonePlayerMotor::UpdateRotation(float angleToForward, float rotateSpeed, float deltaTime) {
  // The avatar turns as far as the step allows: no cap on how far it may lag.
  const float step =
      PlayerMotor::GetNextAngle(angleToForward, rotateSpeed, std::numeric_limits<float>::infinity(), deltaTime);
  engine::Transform* b = body();
  // Rebuilding the rotation from yaw alone keeps the body upright, dropping any pitch or roll.
  b->SetRotation(engine::Quaternion::Euler(0, b->eulerAngles().y + step, 0));
}

void SafeZonePlayerMotor::UpdateRagdoll() {
  if (!Unit::RunsClient() || !updateRadollTimer.IsFinished()) return;
  // The cooldown restarts even when the avatar has no ragdoll handler.
  updateRadollTimer.SetCooldown();
  if (RagdollHandler* r = ragdollHandler_.Get()) r->UpdateRagdoll();
}

// ---- keyframes

QeSynchronization::Keyframe* SafeZonePlayerMotor::CreateEmptyKeyframe() {
  return QeUtility::AutoObjectPool::Obtain<SafeZonePlayerKeyframe>().release();
}

void SafeZonePlayerMotor::PopulateSyncKeyframe(QeSynchronization::Keyframe* keyframe) {
  auto* k = static_cast<SafeZonePlayerKeyframe*>(keyframe);
  k->isMoving = globalMoveVector.sqrMagnitude() > kMinSqrMoveMagnitude;
  k->matchingState = ShouldSynchronizeUsingPianoInfo() ? 1 : 0;
  // When standing, the vector keeps its previous value; that does no harm, because Serialize
  // writes it only when isMoving is set.
  if (k->isMoving) k->globalMoveVector = {globalMoveVector.x, globalMoveVector.z};
  k->isMatching = false;
  k->isMatchingEnded = true;
  if (k->matchingState == 1) {
    k->isMatching = true;
    k->pianoToUse = pianoToUse;
  }
}

void SafeZonePlayerMotor::ApplyKeyframePlayback(QeSynchronization::Keyframe* keyframe,
                                                QeSynchronization::Keyframe* nextKeyframe, float, float) {
  const auto* k = static_cast<const SafeZonePlayerKeyframe*>(nextKeyframe ? nextKeyframe : keyframe);
  // Each keyframe is applied once and never backwards: after ID 5, 4 and 5 are skipped and 6 is
  // taken. The next keyframe is preferred over the current one, so remote copies react to a change
  // early.
  if (!k || k->localKeyframeID <= currentLocalKeyframeID) return;
  currentLocalKeyframeID = k->localKeyframeID;
  syncGlobalMoveVector = k->isMoving ? k->globalMoveVector : Vector2{0, 0};
  syncIsMatching = k->isMatching;
  syncIsMatchingEnded = k->isMatchingEnded;
  // When matching stops, the last piano stays in syncPianoToUse, so syncIsMatching has to be
  // checked along with it.
  if (k->isMatching && k->matchingState == 1) syncPianoToUse = k->pianoToUse;
  syncInitialized = true;
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::SafeZonePlayerMotor)

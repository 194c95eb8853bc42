/*
 * Chooses the zombie's targets, turns its body and carries its replicated state between peers.
 * Where the state originates, PopulateSyncKeyframe copies the live values into a keyframe. On a
 * receiving peer ApplyKeyframePlayback only stores them in the sync fields, and SyncRotation and
 * SyncUpdateFaceDirection then move body and face toward them step by step. Initialize has to come
 * first, because target choice, angle tests and observation depend on the components and the first
 * face direction it sets.
 */
#include "ai/monsters/zombie_motor.h"

#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/math/mathf.h"
#include "engine/physics/physics.h"
#include "foundation/math_utility.h"
#include "foundation/object_pool.h"

namespace Korvane {

using engine::Mathf;
using engine::Quaternion;
using engine::Vector3;

namespace {

// Dropping the height makes FlatAngle a purely horizontal angle. Facing +z, a target at offset (0,
// 3, 3) is at 0 degrees, where the full vectors would give 45.
Vector3 Flat(Vector3 v) { return {v.x, 0, v.z}; }
float FlatAngle(Vector3 a, Vector3 b) { return Vector3::Angle(Flat(a), Flat(b)); }

}  // namespace

void ZombieMotor::Initialize() {
  AIUnitMotor::Initialize();
  engine::GameObject* go = gameObject();
  // A detector set on the template wins; the object's own is looked up only when none was set.
  if (!targetDetector) targetDetector = engine::Ref<AITargetDetector>(go->GetComponent<AITargetDetector>());
  characterController_ = engine::Ref<engine::CharacterController>(go->GetComponent<engine::CharacterController>());
  lineOfSightDetector_ = engine::Ref<LineOfSightDetector>(go->GetComponentInChildren<LineOfSightDetector>(true));
  // Gives the face direction a value before the first update, since SelectAutoDirectTarget
  // measures its angle against it and SyncUpdateFaceDirection blends from it.
  UpdateFaceDirection(transform()->forward(), 0);
}

// Looked up anew on each call, so nothing is cached that could outlive the handler; callers test
// the result for null.
ISpecialAttackHandler* ZombieMotor::specialAttackHandler() const { return gameObject()->GetComponent<ISpecialAttackHandler>(); }

IUnitTarget* ZombieMotor::GetTarget() const {
  AITargetDetector* detector = targetDetector.Get();
  return detector ? detector->currentTarget() : nullptr;
}

bool ZombieMotor::IsObserved() const {
  LineOfSightDetector* sight = lineOfSightDetector_.Get();
  return sight && sight->inSight();
}

// ---- melee and auto-direct targets

void ZombieMotor::SelectMeleeAttackTarget(float detectionRadius, float angleLimit) {
  // Cleared first, so a swing that finds no detector or no receiver keeps no earlier target.
  // originalDirectionToMeleeTarget is not cleared and has meaning only while meleeTarget is set.
  meleeTarget = nullptr;
  Detector* detector = characterDetector.Get();
  if (!detector) return;
  // The line runs at half the zombie's height, from above its feet to above the receiver's.
  const engine::CharacterController* own = characterController_.Get();
  // With a controller 1.8 high the lift is 0.9; without a controller it is zero and the line runs
  // at the level of the positions themselves.
  const Vector3 lift = Vector3::up * ((own ? own->height : 0.0f) * 0.5f);
  const MeleeTargetChoice choice =
      ChooseMeleeTarget(*detector, own, meleeAttackDetectionRadiusMultiplier * detectionRadius, angleLimit,
                        transform()->position() + lift, lift, meleeAttackBlockLayer);
  if (!choice.receiver) return;
  meleeTarget = choice.receiver;
  originalDirectionToMeleeTarget = choice.originalDirection;
}

void ZombieMotor::SelectAutoDirectTarget(float detectionRadius, float angleLimit) {
  IUnitTarget* target = GetTarget();
  if (!target) {
    // Only the lack of a target clears the choice. A target that is out of range or angle leaves
    // the previous choice and its direction as they were.
    autoDirectTarget = nullptr;
    return;
  }
  const Vector3 toTarget = target->GetPosition() - transform()->position();
  // The distance includes height while the angle ignores it. With a multiplier of 1 and a radius
  // of 3, a target 2 ahead and 2 up is about 2.83 away and passes, at a horizontal angle of 0.
  if (toTarget.magnitude() < meleeAttackDetectionRadiusMultiplier * detectionRadius &&
      FlatAngle(toTarget, faceDirection) < angleLimit) {
    autoDirectTarget = target;
    originalDirectionToAutoDirectTarget = Flat(toTarget).normalized();
  }
}

// ---- special attacks

void ZombieMotor::DropDOT(int identifier) {
  if (ISpecialAttackHandler* handler = specialAttackHandler()) handler->DropDOT(identifier);
}
void ZombieMotor::TeleportToTarget(int identifier) {
  if (ISpecialAttackHandler* handler = specialAttackHandler()) handler->TeleportToTarget(identifier);
}
void ZombieMotor::ThrowGrenade(int identifier) {
  if (ISpecialAttackHandler* handler = specialAttackHandler()) handler->ThrowGrenade(identifier);
}
void ZombieMotor::SpawnUnit(int identifier) {
  if (ISpecialAttackHandler* handler = specialAttackHandler()) handler->SpawnUnit(identifier);
}

void ZombieMotor::Dead() {
  if (!isServer()) return;
  // A zombie that is already dead skips the death notice but is still removed, so listeners are
  // not told of the same death again from here.
  if (!isDead) InvokeOnDie(nullptr);
  Destroy();
}

// ---- replicated state

void ZombieMotor::ApplyPositionSynchronization() {
  if (TransformSynchronization* sync = transformSynchronization()) sync->ApplyPositionSynchronization();
  // Set even when the object has no transform synchronization: it records that the step ran, not
  // that the position changed.
  appliedPositionSynchronization = true;
}

QeSynchronization::Keyframe* ZombieMotor::CreateEmptyKeyframe() {
  // The pool's owning pointer is released here, so the caller takes over the keyframe.
  return QeUtility::AutoObjectPool::Obtain<ZombieKeyframe>().release();
}

void ZombieMotor::PopulateSyncKeyframe(QeSynchronization::Keyframe* keyframe) {
  auto* k = dynamic_cast<ZombieKeyframe*>(keyframe);
  if (!k) return;
  k->faceDirection = faceDirection;
  k->isDead = isDead;
  // The else branch matters for a reused keyframe: without the reset it could send the yaw of an
  // earlier state.
  if (ShouldSynchronizeRotation()) k->syncAngle = ZombieKeyframe::YawOf(transform()->forward());
  else k->syncAngle.reset();
}

void ZombieMotor::ApplyKeyframePlayback(QeSynchronization::Keyframe* keyframe,
                                        QeSynchronization::Keyframe* nextKeyframe, float, float) {
  // The later keyframe is preferred because the smoothing is done by the Sync methods, which need
  // the newest goal rather than a value between two keyframes.
  auto* k = dynamic_cast<ZombieKeyframe*>(nextKeyframe ? nextKeyframe : keyframe);
  // Playback may offer the same keyframe on many frames; only a higher ID is taken, so each is
  // applied once and an older one cannot undo a newer. The counter starts at 0, so usable IDs
  // start at 1.
  if (!k || k->localKeyframeID <= currentLocalKeyframeID) return;
  currentLocalKeyframeID = k->localKeyframeID;
  syncFaceDirection = k->faceDirection;
  syncIsDead = k->isDead;
  if (k->syncAngle) syncRotation = Quaternion::AngleAxis(*k->syncAngle, Vector3::up);
  else syncRotation.reset();
  // A zombie first seen dead never shows its health.
  if (!syncInitialized && k->isDead) healthInvisible = true;
  // Must follow the health test above, which uses this flag to recognise the first keyframe.
  syncInitialized = true;
}

// ---- turning

void ZombieMotor::UpdateRotation(float angleToForward, float rotateSpeed, float maxAngleToForward, float deltaTime) {
  const float step = GetNextAngle(angleToForward, rotateSpeed, maxAngleToForward, deltaTime);
  const float yaw = transform()->rotation().eulerAngles().y;
  // Pitch and roll are discarded here. The sum needs no wrapping: a yaw of 350 with a step of 20
  // gives 370, the same rotation as 10.
  transform()->SetRotation(Quaternion::Euler(0, yaw + step, 0));
}

void ZombieMotor::SyncRotation(float deltaTime) {
  if (!syncRotation) return;
  // Covers a share of the remaining turn, so it slows as it closes in. At speed 7 and a 0.02 s
  // frame the share is 0.14; the clamp stops a long frame from overshooting.
  transform()->SetRotation(Quaternion::Lerp(transform()->rotation(), *syncRotation, Mathf::Clamp01(rotationSyncSpeed * deltaTime)));
}

void ZombieMotor::SyncUpdateFaceDirection(float deltaTime) {
  // Until a keyframe has arrived there is no replicated direction, so the face follows the body.
  if (!syncInitialized) {
    UpdateFaceDirection(transform()->forward(), deltaTime);
    return;
  }
  if (!syncFaceDirectionInitialized) {
    syncFaceDirectionInitialized = true;
    // The first replicated direction is taken whole; blending would show the face sweeping round
    // from its starting direction.
    UpdateFaceDirection(syncFaceDirection, deltaTime);
    return;
  }
  // With a smoothness of 1.5 and an interval of 0.1 s, a 0.02 s frame gives 0.02 / 0.15, about
  // 0.13 of the way.
  const float t = deltaTime / (networkFaceDirectionLerpSmoothness * SendInterval());
  UpdateFaceDirection(Utilities::MathUtility::DirectionLerpInSpericalCooridnate(faceDirection, syncFaceDirection, t), deltaTime);
}

float ZombieMotor::SendInterval() const {
  QeSynchronization::KeyframeSynchronizationHandler* handler = synchronizationHandler();
  const float interval = handler ? handler->GetNetworkSendInterval() : 0.1f;
  // The interval is used as a divisor, so zero or a negative value is replaced by 0.1.
  return interval > 0 ? interval : 0.1f;
}

void ZombieMotor::DeclareFields(engine::Fields<ZombieMotor>& f) {
  using T = ZombieMotor;
  // Only template settings are declared; targets and sync fields are run-time state and stay out.
  f.Field("meleeAttackDetectionRadiusMultiplier", &T::meleeAttackDetectionRadiusMultiplier)
      .Field("aimablePointOffset", &T::aimablePointOffset)
      .Field("targetDetector", &T::targetDetector)
      .Field("characterDetector", &T::characterDetector)
      .Field("meleeAttackBlockLayer", &T::meleeAttackBlockLayer)
      .Field("maxAutoTargetingAngleLimit", &T::maxAutoTargetingAngleLimit)
      .Field("autoTargetingRotateSpeed", &T::autoTargetingRotateSpeed)
      .Field("rotationSyncSpeed", &T::rotationSyncSpeed)
      .Field("networkFaceDirectionLerpSmoothness", &T::networkFaceDirectionLerpSmoothness);
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::ZombieMotor)

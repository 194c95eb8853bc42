/*
 * Turns poses into keyframes on the sending side and keyframes back into a shown pose on the
 * others. PopulateSyncKeyframe measures velocities from the previous sample; ApplyKeyframePlayback
 * selects the keyframe and time from which syncPosition and syncRotation extrapolate. A correction
 * must run as OnPreCorrectKeyframe, CorrectKeyframe, OnPostCorrectKeyframe, because the first
 * saves the shown pose and the last turns its distance from the corrected one into drift. Derived
 * classes supply only where the pose is read and written, and the grounded state.
 */
#include "gameserver/replication/body_synchronization.h"

#include <algorithm>
#include <cmath>

#include "engine/math/mathf.h"
#include "engine/physics/physics.h"
#include "foundation/object_pool.h"
#include "gameserver/replication/network_writer_reader_extensions.h"

namespace Korvane {

using engine::Quaternion;
using engine::Vector3;

namespace {

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(Quaternion q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w); }

// The largest magnitude a half carries; past it a half is infinite.
constexpr float kHalfMax = 65504.0F;

// A velocity as a half can carry it: each component within the half's range (a speed past
// it goes at the edge), a non-number as none.
Vector3 ForHalves(Vector3 v) {
  // NaN is tested first because clamping would let it through. A component of 70000 becomes 65504,
  // and an infinite one lands on the same edge, so Deserialize does not reject the velocity as
  // non-finite.
  auto clamp = [](float value) { return std::isnan(value) ? 0.0F : std::clamp(value, -kHalfMax, kHalfMax); };
  return {clamp(v.x), clamp(v.y), clamp(v.z)};
}

// The rotation that turns `from` into `to` in `seconds`, per second; identity for no time.
Quaternion PerSecond(Quaternion from, Quaternion to, float seconds) {
  // Written as a negation so that a NaN duration also yields identity.
  if (!(seconds > 0)) return Quaternion::identity;
  // The turn is taken in the frame of `from`, which is why playback multiplies it on the right of
  // the keyframe's rotation. A 9 degree turn in 0.1 s is extended by a factor of 10, to 90 degrees
  // per second.
  return Quaternion::SlerpUnclamped(Quaternion::identity, Quaternion::Inverse(from) * to, 1.0f / seconds);
}

}  // namespace

// ---- keyframe

void PoseSynchronizationKeyframe::OnRelease() {
  // Pooled keyframes are reused, so each field returns to its initial value from the class; a
  // field added there needs a reset here, or its old value shows up in a later keyframe.
  synchronizePosition = true;
  synchronizeRotation = true;
  carriesGrounded = false;
  states = 0;
  isGrounded = false;
  continuityID = 0;
  position = {};
  velocity = {};
  rotation = Quaternion::identity;
  angularVelocity = Quaternion::identity;
  teleported = false;
  Keyframe::OnRelease();
}

void PoseSynchronizationKeyframe::Serialize(engine::NetworkWriter& writer) {
  // The number takes the top three bits: continuity 5 while grounded gives 160 + 1 = 161, and
  // Deserialize gets 5 back from 161 >> 5 and the grounded flag from bit 0.
  std::uint8_t flags = static_cast<std::uint8_t>((continuityID & 7) << 5);
  if (carriesGrounded && isGrounded) flags |= 1;
  writer.Write(flags);
  if (synchronizePosition) {
    writer.Write(position);
    NetworkWriterReaderExtensions::WriteVector3Half(writer, ForHalves(velocity));
  }
  if (synchronizeRotation) {
    writer.Write(rotation);
    writer.Write(angularVelocity);
  }
}

void PoseSynchronizationKeyframe::Deserialize(engine::NetworkReader& reader) {
  const std::uint8_t flags = reader.ReadByte();
  continuityID = static_cast<std::uint8_t>(flags >> 5);
  if (carriesGrounded) isGrounded = (flags & 1) != 0;
  // The layout is not in the message: the settings copied by CreateEmptyKeyframe decide which
  // fields are read, in the order Serialize wrote them.
  if (synchronizePosition) {
    position = reader.ReadVector3();
    velocity = NetworkWriterReaderExtensions::ReadVector3Half(reader);
    // Checked only if the reads succeeded, so a message that already failed is not failed a second
    // time. A non-finite value let through would spread into the extrapolated pose and the drift.
    if (!reader.Failed() && (!Finite(position) || !Finite(velocity))) {
      reader.Fail("a body keyframe's position or velocity is not a finite number");
    }
  }
  if (synchronizeRotation) {
    rotation = reader.ReadQuaternion();
    angularVelocity = reader.ReadQuaternion();
    if (!reader.Failed() && (!Finite(rotation) || !Finite(angularVelocity)))
      reader.Fail("a body keyframe's rotation is not a number");
  }
}

// ---- shared part

void PoseSynchronization::DeclareFields(engine::Fields<PoseSynchronization>& f) {
  f.Field("synchronizePosition", &PoseSynchronization::synchronizePosition)
      .Field("synchronizeRotation", &PoseSynchronization::synchronizeRotation)
      .Field("errorCorrectionSpeed", &PoseSynchronization::errorCorrectionSpeed);
}

void PoseSynchronization::Awake() {
  resetExtrapolationAfterCorrection = false;
  continuityID = 0;
  handler_ = engine::Ref<QeSynchronization::KeyframeSynchronizationHandler>(
      GetComponent<QeSynchronization::KeyframeSynchronizationHandler>());
}

// The handler disposes its keyframes when it goes; the one being played must not outlive it.
void PoseSynchronization::OnDestroy() { currentKeyframe = nullptr; }

QeSynchronization::KeyframeSynchronizationHandler* PoseSynchronization::synchronizationHandler() const {
  // Looked up again while the reference is empty, which covers a handler added after this part's
  // Awake.
  if (!handler_.Get())
    handler_ = engine::Ref<QeSynchronization::KeyframeSynchronizationHandler>(
        GetComponent<QeSynchronization::KeyframeSynchronizationHandler>());
  return handler_.Get();
}

float PoseSynchronization::SendInterval() const {
  auto* handler = synchronizationHandler();
  // Without a handler, velocities are measured over 0.1 s.
  return handler ? handler->GetNetworkSendInterval() : 0.1f;
}

Vector3 PoseSynchronization::syncPositionWithOutErrorCorrection() const {
  if (!currentKeyframe) return position();
  // Position 10 with velocity 2 shows 10.1 after 0.05 s of playback.
  return currentKeyframe->position + currentKeyframe->velocity * currentPlaybackTime;
}

Quaternion PoseSynchronization::syncRotationWithOutErrorCorrection() const {
  if (!currentKeyframe) return rotation();
  return currentKeyframe->rotation *
         Quaternion::Slerp(Quaternion::identity, currentKeyframe->angularVelocity, currentPlaybackTime);
}

void PoseSynchronization::ApplyPositionSynchronization() {
  if (synchronizePosition) SetPosition(syncPosition());
}

void PoseSynchronization::ApplyRotationSynchronization() {
  if (synchronizeRotation) SetRotation(syncRotation());
}

void PoseSynchronization::Teleported() {
  // Forgetting the last sample keeps the jump out of the velocity: 50 m over a 0.1 s interval
  // would otherwise go out as 500 m/s.
  prevPosition.reset();
  // Wraps from 7 to 0 to fit the three bits in the flags byte. Receivers compare for equality
  // only, so the wrap needs no special case.
  continuityID = static_cast<std::uint8_t>((continuityID + 1) % kContinuityCount);
}

QeSynchronization::Keyframe* PoseSynchronization::CreateEmptyKeyframe() {
  auto* keyframe = QeUtility::AutoObjectPool::Obtain<PoseSynchronizationKeyframe>().release();
  // Set on every keyframe, since OnRelease puts the defaults back, and before any reading or
  // writing, since these three settings decide what Serialize and Deserialize handle.
  keyframe->synchronizePosition = synchronizePosition;
  keyframe->synchronizeRotation = synchronizeRotation;
  keyframe->carriesGrounded = CarriesGrounded();
  return keyframe;
}

void PoseSynchronization::PopulateSyncKeyframe(QeSynchronization::Keyframe* base) {
  auto* keyframe = static_cast<PoseSynchronizationKeyframe*>(base);
  keyframe->isGrounded = ReadGrounded();
  keyframe->continuityID = continuityID;
  const float interval = SendInterval();
  if (synchronizePosition) {
    const Vector3 now = position();
    keyframe->position = now;
    // The first sample, and the first after Teleported, has no predecessor and sends zero
    // velocity.
    keyframe->velocity = prevPosition && interval > 0 ? (now - *prevPosition) / interval : Vector3();
    prevPosition = now;
  }
  if (synchronizeRotation) {
    const Quaternion now = rotation();
    keyframe->rotation = now;
    keyframe->angularVelocity = prevRotation ? PerSecond(*prevRotation, now, interval) : Quaternion::identity;
    prevRotation = now;
  }
}

void PoseSynchronization::ApplyKeyframePlayback(QeSynchronization::Keyframe* base, QeSynchronization::Keyframe*,
                                                float playbackTime, float deltaTime) {
  auto* keyframe = static_cast<PoseSynchronizationKeyframe*>(base);
  // Borrowed from the handler. The sync getters read through this pointer until the next playback
  // call replaces it or OnDestroy clears it.
  currentKeyframe = keyframe;
  currentPlaybackTime = playbackTime;
  // The copy follows the sender's number, so if this side later sends keyframes itself, it carries
  // on from the same continuity.
  continuityID = keyframe->continuityID;
  // At speed 10 and a 0.016 s frame, t is 0.16 and a drift of 1 m shrinks to 0.84 m. The clamp
  // makes a long frame, such as 0.2 s, end the drift at zero instead of overshooting to the other
  // side.
  const float t = engine::Mathf::Clamp01(errorCorrectionSpeed * deltaTime);
  if (synchronizePosition) extrapolationPositionDrift = Vector3::Lerp(extrapolationPositionDrift, Vector3(), t);
  if (synchronizeRotation)
    extrapolationRotationDrift = Quaternion::Lerp(extrapolationRotationDrift, Quaternion::identity, t);
}

void PoseSynchronization::CorrectKeyframe(QeSynchronization::Keyframe* lastBase, QeSynchronization::Keyframe* nextBase,
                                          float interpolationTime) {
  auto* last = static_cast<PoseSynchronizationKeyframe*>(lastBase);
  auto* next = static_cast<PoseSynchronizationKeyframe*>(nextBase);
  // Same continuity: the sender's velocity is replaced by the one that reaches the next pose just
  // when it is due. From 0 to 1 m in 0.1 s gives 10 m/s.
  if (last->continuityID == next->continuityID) {
    if (synchronizePosition)
      last->velocity = interpolationTime > 0 ? (next->position - last->position) / interpolationTime : Vector3();
    if (synchronizeRotation) last->angularVelocity = PerSecond(last->rotation, next->rotation, interpolationTime);
    return;
  }
  // A teleport: the last keyframe stands still at the new place, so the copy jumps there.
  last->position = next->position;
  last->rotation = next->rotation;
  last->isGrounded = next->isGrounded;
  last->velocity = {};
  last->angularVelocity = Quaternion::identity;
  // Only when the shown keyframe was moved does the drift need dropping; OnPostCorrectKeyframe
  // would otherwise turn the whole jump into an offset and slide the copy across.
  if (last == currentKeyframe) resetExtrapolationAfterCorrection = true;
  next->teleported = true;
}

void PoseSynchronization::OnPreCorrectKeyframe() {
  // Includes the drift still left from earlier corrections, so that remainder carries over into
  // the new offset.
  if (synchronizePosition) positionBeforeCorrection = syncPosition();
  if (synchronizeRotation) rotationBeforeCorrection = syncRotation();
}

void PoseSynchronization::OnPostCorrectKeyframe() {
  if (resetExtrapolationAfterCorrection) {
    extrapolationPositionDrift = {};
    extrapolationRotationDrift = Quaternion::identity;
    resetExtrapolationAfterCorrection = false;
    return;
  }
  // Shown at 5.0 and now extrapolated to 4.6, the drift becomes 0.4, so syncPosition still returns
  // 5.0 at this moment and fades from there. The rotation offset is formed with the inverse on the
  // left because syncRotation applies the drift on the right.
  if (synchronizePosition) extrapolationPositionDrift = positionBeforeCorrection - syncPositionWithOutErrorCorrection();
  if (synchronizeRotation)
    extrapolationRotationDrift = Quaternion::Inverse(syncRotationWithOutErrorCorrection()) * rotationBeforeCorrection;
}

// ---- body

void ActorSynchronization::Awake() {
  PoseSynchronization::Awake();
  // May find no body; position and rotation then fall back to the object's transform, and the
  // grounded flag is neither read nor applied.
  actor_ = GetComponent<IActorBody>();
}

void ActorSynchronization::ApplyPositionSynchronization() {
  PoseSynchronization::ApplyPositionSynchronization();
  // The grounded state travels with the position: with position synchronization off it is not
  // applied, even if synchronizeIsGrounded is set.
  if (synchronizePosition && synchronizeIsGrounded && actor_) actor_->SetGroundedState(syncIsGrounded());
}

Vector3 ActorSynchronization::position() const { return actor_ ? actor_->position() : transform()->position(); }
void ActorSynchronization::SetPosition(Vector3 p) {
  if (actor_) actor_->SetPosition(p);
  else transform()->SetPosition(p);
}
Quaternion ActorSynchronization::rotation() const { return actor_ ? actor_->rotation() : transform()->rotation(); }
void ActorSynchronization::SetRotation(Quaternion r) {
  if (actor_) actor_->SetRotation(r);
  else transform()->SetRotation(r);
}

// ---- interpolated transform

engine::Transform* InterpolatedTransformSynchronization::Target() const {
  // Chosen on each access, so a change of authority takes effect at once. Without an identity,
  // authority or visual transform, the object's own transform is used.
  engine::NetworkIdentity* identity = networkIdentity.Get();
  engine::Transform* visual = interpolatedTransform.Get();
  return identity && identity->hasAuthority() && visual ? visual : transform();
}

// ---- physics transform batching

void PhysicsSyncTransforms::OnEnable() { engine::Physics::SetAutoSyncTransforms(false); }
void PhysicsSyncTransforms::OnDisable() { engine::Physics::SetAutoSyncTransforms(true); }

void PhysicsSyncTransforms::FixedUpdate() {
  // Clearing the flag lets only the first of several physics steps in a frame synchronize. If a
  // frame has no physics step the flag stays set, and one later call covers both frames.
  if (!engine::Physics::autoSyncTransforms() && syncTransformsPended) {
    engine::Physics::SyncTransforms();
    syncTransformsPended = false;
  }
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::PoseSynchronization)
KORVANE_DEFINE_TYPE(Korvane::ActorSynchronization)
KORVANE_DEFINE_TYPE(Korvane::TransformSynchronization)
KORVANE_DEFINE_TYPE(Korvane::InterpolatedTransformSynchronization)
KORVANE_DEFINE_TYPE(Korvane::PhysicsSyncTransforms)

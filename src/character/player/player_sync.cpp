// The soldier's part of its keyframes. The owner fills one at every send of the object's
// keyframe handler; every other process takes each received keyframe over once, as soon as
// it becomes the next one of the playback, and turns the replicated copies into face
// direction, aim target and cover, vault and climb points: snapping first, smoothing after.

#include <algorithm>
#include <cmath>

#include "character/player/player_motor.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/math/mathf.h"
#include "engine/math/quaternion.h"
#include "foundation/math_utility.h"
#include "foundation/object_pool.h"

namespace Korvane {
namespace {

using engine::Mathf;
using engine::Quaternion;
using engine::Vector3;
using Utilities::MathUtility;

// The replicated aim target lies this far out along the replicated angles.
constexpr float kSyncAimRadius = 20;
// Before the first keyframe an observer aims this high above the body, 20 m ahead.
constexpr float kDefaultAimHeight = 1.5f;

// Yaw in [0, 360) of a direction about the vertical axis (0 for none).
float Yaw(Vector3 direction) {
  // Atan2(0, 0) carries no heading, so a zero or purely vertical direction is given yaw 0
  // explicitly.
  if (direction.x == 0 && direction.z == 0) return 0;
  float yaw = Mathf::Atan2(direction.x, direction.z) * Mathf::Rad2Deg;
  // Atan2 yields -180 to 180 degrees, so the negative half is shifted up: direction (-1, 0, 0)
  // gives -90 and becomes 270.
  if (yaw < 0) yaw += 360;
  return yaw;
}

// The world forward turned by `yaw` degrees about the vertical axis.
Vector3 YawDirection(float yaw) { return Quaternion::Euler(0, yaw, 0) * Vector3::forward; }

}  // namespace

QeSynchronization::Keyframe* PlayerMotor::CreateEmptyKeyframe() {
  // release() gives up the pool handle's ownership, so whoever receives the raw pointer is
  // responsible for the keyframe from here on.
  return QeUtility::AutoObjectPool::Obtain<PlayerKeyframe>().release();
}

void PlayerMotor::PopulateSyncKeyframe(QeSynchronization::Keyframe* keyframe) {
  // The cast is unchecked: the handler must pass a keyframe that came from CreateEmptyKeyframe.
  auto* k = static_cast<PlayerKeyframe*>(keyframe);
  const bool vaulting = ShouldSynchronizeVaultingInfo();
  // Vaulting wins when both checks hold, so a keyframe describes at most one matching, and
  // isMatchingEnded can be true only while isMatching is.
  const bool climbing = !vaulting && ShouldSynchronizeClimbingInfo();
  k->isMatching = vaulting || climbing;
  k->isMatchingEnded = k->isMatching && (vaulting ? IsVaultingMatchingEnded() : IsClimbingMatchingEnded());
  k->isShooitng = shouldSyncShoot;
  k->isDead = isDead;
  k->isMeleeAttacking = ShouldSynchronizeMeleeAttackingInfo();
  float evadeAngle = 0;
  k->isEvading = ShouldSynchronizeEvadeAngle(evadeAngle);
  k->isAiming = shouldSyncAim;

  const Quaternion face = Quaternion::LookRotation(faceDirection);
  k->faceAngle = Yaw(faceDirection);
  // The aim is stored relative to the facing, as an offset from the body. The receiver rebuilds
  // that frame from faceAngle alone, so both sides agree as long as faceDirection is horizontal.
  const Vector3 local = Quaternion::Inverse(face) * (aimTarget - BodyPosition());
  float radius = 0;
  // The radius is computed but not sent. A target 8 m away is therefore rebuilt on the same ray
  // from the body at kSyncAimRadius, 20 m.
  MathUtility::CartesianToSpherical(local.x, local.y, local.z, radius, k->localAimTheta, k->localAimPhi);

  // Positions and angles are written only for the state that is active; the others keep whatever
  // the keyframe object held. A reader must test coveringState, matchingState or the matching flag
  // before using them.
  if (ShouldSynchronizeCoveringInfo()) {
    if (ShouldSynchronizeCoverEdgeAimingInfo()) {
      k->coveringState = CoveringState::EdgeAiming;
      k->coverEdgeAimingPosition = coverEdgeAimingPosition;
      k->coverEdgeAimingForwardAngle = Yaw(coverEdgeAimingForward);
    } else {
      k->coveringState = CoveringState::InPlace;
    }
    k->coveringPosition = coveringPosition;
    k->coveringForwardAngle = Yaw(coveringForward);
    k->coverMovement = GetCoverMovement();
  } else {
    k->coveringState = CoveringState::None;
  }

  k->matchingID = matchingID_;
  if (vaulting) {
    k->matchingState = MatchingState::Vaulting;
    k->vaultingForwardAngle = Yaw(vaultingForward);
    k->vaultingRoof = vaultingRoof;
    k->vaultingDestination = vaultingDestination;
  } else if (climbing) {
    k->matchingState = MatchingState::Climbing;
    k->climbingForwardAngle = Yaw(climbingForward);
    k->climbingRoof = climbingRoof;
    k->climbingDestination = climbingDestination;
  } else {
    k->matchingState = MatchingState::None;
  }

  if (k->isMeleeAttacking) k->meleeAttackRotationAngle = (actor() ? actor()->rotation() : transform()->rotation()).eulerAngles().y;
  if (k->isEvading) k->evadeAngle = evadeAngle;
  // A shot stays latched until a keyframe has carried it, so one fired between two sends is still
  // reported, and in one keyframe only. Clearing it before the copy above would lose the shot.
  shouldSyncShoot = false;
}

void PlayerMotor::ApplyKeyframePlayback(QeSynchronization::Keyframe* keyframe,
                                        QeSynchronization::Keyframe* nextKeyframe, float, float) {
  // The upcoming keyframe is preferred, so state changes when playback starts moving towards it;
  // the current one serves only when there is no next.
  const auto* k = static_cast<const PlayerKeyframe*>(nextKeyframe ? nextKeyframe : keyframe);
  // Discrete state is taken over once, as soon as a keyframe is the next one of playback.
  if (!k || k->localKeyframeID <= currentLocalKeyframeID) return;
  // Playback may hand over the same keyframe on many calls, and this ID lets it through once.
  // After 7 is applied, another 7 is ignored and 8 is taken; if 9 comes first, a later 8 is
  // dropped.
  currentLocalKeyframeID = k->localKeyframeID;

  syncIsShooting = k->isShooitng;
  syncIsDead = k->isDead;
  syncIsMatching_ = k->isMatching;
  syncIsMatchingEnded_ = k->isMatchingEnded;
  syncIsMeleeAttacking = k->isMeleeAttacking;
  syncIsEvading = k->isEvading;
  syncIsAiming = k->isAiming;

  syncFaceDirection = YawDirection(k->faceAngle);
  // The result is still relative to the facing; SyncUpdateFaceDirectionAndAimTarget turns it into
  // a world position each time, so the aim follows the body between keyframes.
  MathUtility::SphericalToCartesian(kSyncAimRadius, k->localAimTheta, k->localAimPhi, syncLocalAimTarget.x,
                                    syncLocalAimTarget.y, syncLocalAimTarget.z);

  // Without cover in the keyframe, the copies keep their last values instead of being reset.
  if (k->coveringState != CoveringState::None) {
    syncCoveringPosition = k->coveringPosition;
    syncCoveringForward = YawDirection(k->coveringForwardAngle);
    syncCoverMovement = k->coverMovement;
    if (k->coveringState == CoveringState::EdgeAiming) {
      syncCoverEdgeAimingPosition = k->coverEdgeAimingPosition;
      syncCoverEdgeAimingForward = YawDirection(k->coverEdgeAimingForwardAngle);
    } else {
      // In place: the soldier leans out from the cover point; its last facing is kept.
      syncCoverEdgeAimingPosition = syncCoveringPosition;
    }
  }

  if (k->isMatching) {
    syncMatchingID_ = k->matchingID;
    if (k->matchingState == MatchingState::Climbing) {
      syncClimbingForward = YawDirection(k->climbingForwardAngle);
      syncClimbingRoof = k->climbingRoof;
      syncClimbingDestination = k->climbingDestination;
    } else if (k->matchingState == MatchingState::Vaulting) {
      syncVaultingForward = YawDirection(k->vaultingForwardAngle);
      syncVaultingRoof = k->vaultingRoof;
      syncVaultingDestination = k->vaultingDestination;
    }
  }

  if (k->isMeleeAttacking) syncMeleeAttackRotation = Quaternion::Euler(0, k->meleeAttackRotationAngle, 0);
  if (k->isEvading) syncEvadeAngle = k->evadeAngle;

  // A soldier first seen dead stays hidden until it respawns.
  if (!syncInitialized && k->isDead) healthInvisible = true;
  // This must follow the first-seen test above, which would otherwise never succeed. It also lets
  // the update methods below start using the replicated copies.
  syncInitialized = true;
}

// Returns the share of the send interval that has passed since the last sync. With an interval of
// 0.1 s, 0.04 s gives 0.4, and a keyframe overdue at 0.25 s is held at 1. Without a handler or a
// positive interval it returns 1, as if the next sync were already reached.
float PlayerMotor::GetInterpolationToNextSync() const {
  const QeSynchronization::KeyframeSynchronizationHandler* handler = synchronizationHandler();
  if (!handler) return 1;
  const float interval = handler->GetNetworkSendInterval();
  if (!(interval > 0)) return 1;
  return Mathf::Clamp01((engine::Time::time() - handler->lastSyncTime()) / interval);
}

void PlayerMotor::SyncUpdateFaceDirectionAndAimTarget(float deltaTime, bool isVisible) {
  if (!isVisible) {
    // Forgetting visibility makes the next visible update snap, because the aim is not advanced
    // while hidden.
    wasVisibleForSyncUpdateFaceDirectionAndAimTarget = false;
    return;
  }
  const Vector3 body = BodyPosition();
  if (!syncInitialized) {
    // Until a keyframe arrives the soldier looks along its own forward. This path leaves
    // syncAimTargetInitialized unset, so the first update with real data snaps instead of blending
    // from this placeholder.
    const Vector3 forward = actor() ? actor()->forward() : transform()->forward();
    UpdateFaceDirectionAndAimTarget(forward, body + Vector3::up * kDefaultAimHeight + forward * kSyncAimRadius, false, 0);
    return;
  }
  // Undoes the sender's transform: the local offset is turned by the replicated facing and added
  // to this process's own body position.
  const Vector3 replicatedTarget = body + Quaternion::LookRotation(syncFaceDirection) * syncLocalAimTarget;
  if (syncAimTargetInitialized && wasVisibleForSyncUpdateFaceDirectionAndAimTarget) {
    const QeSynchronization::KeyframeSynchronizationHandler* handler = synchronizationHandler();
    const float interval = handler ? handler->GetNetworkSendInterval() : 0;
    const float span = networkAimTargetLerpSmoothness * interval;
    // The blend share is the frame time over the smoothing span. With smoothness 2, interval 0.1 s
    // and a 0.02 s frame, t is 0.1. A zero span gives 1, which takes the replicated value whole.
    const float t = span > 0 ? deltaTime / span : 1;
    const Vector3 face = MathUtility::DirectionLerpInCylindricalCooridnate(faceDirection, syncFaceDirection, t);
    Vector3 target = replicatedTarget;
    CorrectAimTarget(target, deltaTime);
    // Both ends are taken relative to the current body position, since the blend works on
    // directions; the body is added back afterwards.
    const Vector3 offset = MathUtility::DirectionLerpInCylindricalCooridnate(aimTarget - body, target - body, t);
    UpdateFaceDirectionAndAimTarget(face, body + offset, false, deltaTime);
  } else {
    // First sight, or seen again after hiding: no smoothing from stale values.
    UpdateFaceDirectionAndAimTarget(syncFaceDirection, replicatedTarget, true, deltaTime);
    syncAimTargetInitialized = true;
  }
  wasVisibleForSyncUpdateFaceDirectionAndAimTarget = isVisible;
}

// In cover, the first call snaps and later ones close part of the remaining gap: a 0.02 s frame at
// a 0.1 s interval covers 0.2 of it. Out of cover, or before any keyframe, the points follow the
// body, so a later entry into cover blends from where the soldier stands.
void PlayerMotor::SynchronizeCoveringInfos(float deltaTime) {
  if (syncInitialized && ShouldSynchronizeCoveringInfo()) {
    const QeSynchronization::KeyframeSynchronizationHandler* handler = synchronizationHandler();
    const float interval = handler ? handler->GetNetworkSendInterval() : 0;
    const float t = syncCoveringInitialized ? (interval > 0 ? deltaTime / interval : 1) : 1;
    coveringPosition = Vector3::Lerp(coveringPosition, syncCoveringPosition, t);
    coveringForward = Vector3::Lerp(coveringForward, syncCoveringForward, t);
    // The edge aiming point and facing are copied whole, unlike the blended cover point.
    coverEdgeAimingPosition = syncCoverEdgeAimingPosition;
    coverEdgeAimingForward = syncCoverEdgeAimingForward;
    syncCoveringInitialized = true;
    return;
  }
  coveringPosition = BodyPosition();
  coveringForward = actor() ? actor()->forward() : transform()->forward();
  coverEdgeAimingPosition = coveringPosition;
  coverEdgeAimingForward = coveringForward;
}

void PlayerMotor::SynchronizeVaultingInfos() {
  // Before the first keyframe the copies hold nothing received, so the current vault points are
  // left alone.
  if (!syncInitialized) return;
  // No smoothing here: the copies change only when a keyframe carries a vault, so repeated calls
  // in between write the same points.
  vaultingForward = syncVaultingForward;
  vaultingRoof = syncVaultingRoof;
  vaultingDestination = syncVaultingDestination;
}

void PlayerMotor::SynchronizeClimbingInfos() {
  if (!syncInitialized) return;
  // Same rule as for vaulting: these are the points of the last keyframe that carried a climb, and
  // they remain after it ends.
  climbingForward = syncClimbingForward;
  climbingRoof = syncClimbingRoof;
  climbingDestination = syncClimbingDestination;
}

}  // namespace Korvane

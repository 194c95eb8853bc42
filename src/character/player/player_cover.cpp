// The soldier's cover queries: finding a wall ahead to take cover behind, sliding along it,
// noticing its side walls and ends, and the point past an end from which the soldier leans
// out to aim. The animated layer's covering state machine calls them; they only read the
// world and write the cover fields.

#include <algorithm>
#include <cmath>

#include "character/player/environment_query.h"
#include "character/player/player_motor.h"
#include "character/player/wall_probe_math.h"
#include "engine/core/transform.h"
#include "engine/math/quaternion.h"

namespace Korvane {
namespace {

using engine::Physics;
using engine::Quaternion;
using engine::RaycastHit;
using engine::Vector3;

// Sweeps toward a new spot use a body 2 percent thinner than the real one, so a surface the
// soldier barely grazes does not refuse the spot. CoveringMove sweeps with the full radius
// instead.
constexpr float kSearchSweepRadiusFactor = 0.98f;
// A capsule sweep of no radius is the thinnest one physics takes.
constexpr float kThinSweepRadius = 1e-3f;
// Walls that face more than about 75.5 degrees away from where the soldier looks are not taken.
constexpr float kMinWallFacing = 0.25f;

using WallProbeMath::Flat;
using WallProbeMath::Ray;
using WallProbeMath::TurnRight;

// The wall probe of cover, with the soldier's own distances.
EnvironmentQuery::WallProbe CoverProbe(const PlayerMotor& m, const engine::Collider* body, float reach,
                                       float tolerance) {
  EnvironmentQuery::WallProbe probe;
  probe.wallLayer = m.coverTrigger;
  probe.blockLayer = m.coverBlock;
  probe.floorLayer = m.floorLayer;
  probe.ignoredColiider = body;
  // Only the first reach differs between callers: the search for cover passes checkDistance, the
  // slide passes checkDistanceWhenCovering. After the snap both use the covering distance.
  probe.checkDistance = reach;
  probe.checkDistanceAfterSnapped = m.checkDistanceWhenCovering;
  probe.checkGroundDistance = m.coveringCheckGroundDistance;
  probe.checkOffset = m.checkForCoverOffset;
  probe.edgeOffset = m.edgeOffset;
  probe.edgeDetectionTolerance = tolerance;
  probe.wallOffset = m.wallOffset;
  probe.minWallThickness = m.minWallThickness;
  return probe;
}

}  // namespace

// ---- the body as the probes see it

Vector3 PlayerMotor::BodyPosition() const { return actor() ? actor()->position() : transform()->position(); }

// Without an actor the radius is 0.5, the same fallback as in BodyCapsule, so probes and sweeps
// agree on the body's width.
float PlayerMotor::BodyRadius() const { return actor() ? actor()->radius() : 0.5f; }

float PlayerMotor::coverPointOccupationDistance() const { return BodyRadius(); }

const engine::Collider* PlayerMotor::BodyCollider() const { return actor() ? actor()->characterController() : nullptr; }

// Gives the centres of the capsule's two end spheres for a body standing at `at`. Without a
// controller the height is 2 and the radius 0.5, so h is 1 and the centres lie 0.5 and 1.5 above
// `at`.
void PlayerMotor::BodyCapsule(Vector3 at, bool raised, Vector3& lower, Vector3& upper) const {
  const engine::CharacterController* c = actor() ? actor()->characterController() : nullptr;
  const float height = c ? c->height : 2.0f;
  const float radius = c ? c->radius : 0.5f;
  const float h = height - 2 * radius + (c ? c->skinWidth : 0.0f);
  const Vector3 base = at + (c ? c->center : Vector3{0, 1, 0}) - Vector3::up * (h / 2);
  // Raising lifts only the lower sphere by the step height, so an obstacle low enough to step over
  // does not stop a sweep. The upper sphere stays where it is, which shortens the capsule rather
  // than moving it.
  lower = base + (raised && c ? Vector3::up * c->stepOffset : Vector3::zero);
  upper = base + Vector3::up * h;
}

// Tells whether the body, moved from `from` by `offset`, would hit something in `mask`. The
// capsule is the raised one, so the result ignores obstacles below the step height.
bool PlayerMotor::BodySweepHits(Vector3 from, Vector3 offset, float radius, int mask) const {
  const float length = offset.magnitude();
  // A move this short has no usable direction to divide out, and an empty mask can hit nothing;
  // both count as a free path. The negated comparison also catches a length that is not a number.
  if (!(length > 1e-5f) || mask == 0) return false;
  Vector3 lower, upper;
  BodyCapsule(from, true, lower, upper);
  RaycastHit hit;
  return Physics::CapsuleCast(lower, upper, std::max(radius, kThinSweepRadius), offset / length, hit, length, mask);
}

// ---- taking cover

bool PlayerMotor::CheckForCoverPoint() {
  // A negative count turns the search off, while zero still casts the one straight ray.
  if (additionalCheckForCoverRaysNumber < 0) return false;
  const EnvironmentQuery::WallProbe probe =
      CoverProbe(*this, BodyCollider(), checkDistance, edgeDetectionToleranceWhenEnterCoverPoint);
  const Vector3 body = BodyPosition();
  // The search runs level, so looking up or down does not tilt the rays; only the heading counts.
  Vector3 direction = Flat(faceDirection).normalized();
  for (int k = 0; k <= additionalCheckForCoverRaysNumber; ++k) {
    // 0, +d, -d, +2d, -2d ...: each ray turns the previous one across the straight line.
    if (k > 0) {
      // The turn is applied to the previous ray, not to the straight line, so it has to grow with
      // k. With a step of 10 degrees the turns are +10, -20, +30, which put the rays at 10, -10
      // and 20 degrees.
      const float turn = (k % 2 == 1 ? 1.0f : -1.0f) * static_cast<float>(k) * checkForCoverRayDeltaAngle;
      direction = Quaternion::AngleAxis(turn, Vector3::up) * direction;
    }
    EnvironmentQuery::ClampResult clamp;
    if (!EnvironmentQuery::ClampBetweenSides(probe, clamp, body, direction)) continue;
    // The fields are written before the candidate has passed the tests below, so they describe a
    // usable cover only when the method returns true.
    coveringPosition = clamp.clampedPosition;
    coveringForward = Flat(clamp.correctedForward).normalized();
    // Both vectors being of unit length, the product is the cosine of the angle between them. A
    // wall 60 degrees off gives 0.5 and is kept; one 80 degrees off gives about 0.17, and the next
    // ray is tried.
    if (Vector3::Dot(coveringForward, faceDirection) < kMinWallFacing) continue;
    if (BodySweepHits(body, coveringPosition - body, kSearchSweepRadiusFactor * BodyRadius(), coverBlock)) continue;

    // Cover is standing unless the wall is missing at the crouch check height. A wall found lower
    // down by the clamp but not hit by this higher ray can only hide a crouching soldier.
    crouchCovering = false;
    if (!Ray(coveringPosition + Vector3::up * checkForCrouchCoveringOffset, coveringForward,
             checkDistanceWhenCovering, coverTrigger)) {
      crouchCovering = true;
      preferCrouchCoverEdgeAiming = true;
    }
    // The first wall to pass the tests decides. If its kind of cover is restricted the search ends
    // with false, and the remaining rays are not tried.
    return !((restrict().enterCover && !crouchCovering) || (restrict().enterCrouchCover && crouchCovering));
  }
  return false;
}

// Picks the facing from the nearest cover point with an edge to peek from. Right is the default:
// it is also the answer when no query is installed or no point qualifies.
bool PlayerMotor::ShouldCoverFaceRight() {
  coverPoints_.clear();
  if (const CoverPointQuery& query = coverPointQuery.Get())
    query(coveringPosition, coverEdgePeekingPointCheckDistance, coverPoints_);
  const CoverPointInfo* nearest = nullptr;
  // Distances are compared as squares, so the limit is squared too. It doubles as the running
  // best, and the strict test lets the earlier of two equally near points win.
  float best = coverEdgePeekingPointCheckDistance * coverEdgePeekingPointCheckDistance;
  const float maxForward = coverEdgePeekingPointMaxForwardDistance * coverEdgePeekingPointMaxForwardDistance;
  for (const CoverPointInfo& point : coverPoints_) {
    if (!point.coverEdgePeeking()) continue;
    const Vector3 offset = point.coveringPosition - coveringPosition;
    const float distance = offset.sqrMagnitude();
    if (distance >= best) continue;
    // Only the part of the offset along the wall's facing is measured here. A point far to the
    // side on the same wall passes, while one on a wall much deeper or nearer is dropped.
    if (Vector3::Project(offset, coveringForward).sqrMagnitude() >= maxForward) continue;
    nearest = &point;
    best = distance;
  }
  return !(nearest && nearest->leftEdgeCovering);
}

// ---- sliding

bool PlayerMotor::CoveringMove(Vector3 deltaPosition) {
  // The side comes from the sign of the move along the wall. A zero move gives 0, which is not
  // greater than 0, so it is probed as a move to the left.
  return CoveringMove(deltaPosition, Vector3::Dot(deltaPosition, TurnRight(coveringForward)) > 0);
}

// False means that no wall was found to stay behind, and the covering fields are untouched. True
// means the soldier is still in cover, whether or not it moved.
bool PlayerMotor::CoveringMove(Vector3 deltaPosition, bool isMovingRight) {
  const EnvironmentQuery::WallProbe probe =
      CoverProbe(*this, BodyCollider(), checkDistanceWhenCovering, edgeDetectionTolerance);
  EnvironmentQuery::CheckForWallAndEdgeResult result;
  if (!EnvironmentQuery::CheckForWallAndEdge(isMovingRight, probe, true, result, coveringPosition, coveringForward,
                                             deltaPosition))
    return false;
  const Vector3 body = BodyPosition();
  // The sweep starts at the body, not at coveringPosition, because the two can differ while the
  // body is still catching up with its cover spot.
  const bool blocked = BodySweepHits(body, result.correctedPosition - body, BodyRadius(), coverBlock);
  // A refused slide keeps the soldier in cover where it is; a standing re-snap always applies.
  if (blocked && deltaPosition.sqrMagnitude() > 0) return true;
  coveringPosition = result.correctedPosition;
  coveringForward = result.correctedForward;
  return true;
}

// ---- side walls and edges

bool PlayerMotor::ReachedCoverWall(bool checkForRight) {
  const Vector3 side = checkForRight ? TurnRight(coveringForward) : -TurnRight(coveringForward);
  return Ray(coveringPosition + Vector3::up * checkForCoverOffset, side, edgeOffset + edgeDetectionTolerance,
             coverBlock);
}

// An edge needs two answers: no wall straight ahead of a point just past the soldier's side, and a
// wall's end face when looking back from there. The larger of the two tolerances sets how far out
// that point lies.
bool PlayerMotor::ReachedCoverEdge(bool checkForRight, float tolerance) {
  const Vector3 side = checkForRight ? TurnRight(coveringForward) : -TurnRight(coveringForward);
  const Vector3 probe = coveringPosition + side * (edgeOffset + std::max(coverShootEdgeDetectionTolerance, tolerance));
  const Vector3 at = probe + Vector3::up * checkForCoverOffset;
  if (Ray(at, coveringForward, checkDistanceWhenCovering, coverTrigger)) return false;
  // This ray starts inside the wall's depth and runs back toward the soldier. With a wallOffset of
  // 0.3 and a minWallThickness of 0.2 it starts 0.5 ahead, so it meets the end face instead of
  // passing in front of the wall.
  return Ray(at + coveringForward * (wallOffset + minWallThickness), -side, 2 * edgeOffset, coverTrigger);
}

void PlayerMotor::UpdateWallEdgeReachingInfo() {
  reachedLeftCoverWall = ReachedCoverWall(false);
  // A side wall takes precedence, so one side never reports both a wall and an edge, and the edge
  // rays are skipped when a wall is there.
  reachedLeftCoverEdge = !reachedLeftCoverWall && ReachedCoverEdge(false, edgeDetectionTolerance);
  reachedRightCoverWall = ReachedCoverWall(true);
  reachedRightCoverEdge = !reachedRightCoverWall && ReachedCoverEdge(true, edgeDetectionTolerance);
}

void PlayerMotor::ResetWallEdgeReachingInfo() {
  reachedLeftCoverWall = reachedRightCoverWall = reachedLeftCoverEdge = reachedRightCoverEdge = false;
}

// ---- leaning out at an edge

bool PlayerMotor::CheckForCoverEdgeAimingPoint(bool checkForRight) {
  const Vector3 up = Vector3::up;
  const Vector3 offset = Quaternion::LookRotation(coveringForward) *
                         (checkForRight ? rightCoverEdgeAimingPositionOffset : leftCoverEdgeAimingPositionOffset);
  const Vector3 rotationOffset = checkForRight ? rightCoverEdgeAimingRotationOffset : leftCoverEdgeAimingRotationOffset;
  const Vector3 side = checkForRight ? TurnRight(coveringForward) : -TurnRight(coveringForward);
  const Vector3 probe = coveringPosition + side * (edgeOffset + coverShootEdgeDetectionTolerance);
  const float behind = wallOffset + minWallThickness;
  RaycastHit hit;
  // Anything in the aiming block layer ahead of the point past the edge would stand in the line of
  // fire, so there is no leaning out here.
  if (Ray(probe + up * checkForCoverOffset, coveringForward, checkDistanceWhenCovering, coverEdgeAimingBlock))
    return false;

  // If the end face is not found below, the current spot and facing serve as the starting point
  // for the rays that follow.
  Vector3 base = coveringPosition, direction = coveringForward;
  if (Ray(probe + up * checkForCoverOffset + coveringForward * behind, -side, hit, 2 * edgeOffset, coverTrigger)) {
    // The wall's end face: stand edgeOffset in from it, facing along the face's wall.
    base = hit.point - up * checkForCoverOffset - hit.normal * edgeOffset - coveringForward * behind;
    // The end face's normal points out sideways. A quarter turn, opposite for the two ends, brings
    // it round to point into the wall's front again.
    direction = Flat(Quaternion::AngleAxis(checkForRight ? -90.0f : 90.0f, up) * hit.normal);
  }
  if (!Ray(base + up * checkForCoverOffset, direction, hit, checkDistanceWhenCovering, coverTrigger)) return false;
  const Vector3 newForward = -hit.normal;
  const Vector3 wallPoint = hit.point - coveringForward * wallOffset;
  if (!Ray(wallPoint, Vector3::down, hit, coveringCheckGroundDistance, floorLayer)) return false;
  // The wall fixes the horizontal place and the floor ray the height, so the spot stays on the
  // ground on uneven floor.
  const Vector3 newPosition{wallPoint.x, hit.point.y, wallPoint.z};
  // The way from the cover spot to the leaning point must be free for both a nearly full-width
  // body and a hair-thin one.
  if (BodySweepHits(newPosition, offset, kSearchSweepRadiusFactor * BodyRadius(), coverBlock) ||
      BodySweepHits(newPosition, offset, 0, coverBlock))
    return false;

  coveringPosition = newPosition;
  coveringForward = Flat(newForward);
  coverEdgeAimingPosition = newPosition + offset;
  // The floor under the leaning point is looked up separately, since it may lie at another height
  // than the cover spot's; without floor in reach the point is refused.
  if (!Ray(coverEdgeAimingPosition + up * checkForCoverOffset, Vector3::down, hit, coveringCheckGroundDistance,
           floorLayer))
    return false;
  coverEdgeAimingPosition.y = hit.point.y;
  coverEdgeAimingForward = Quaternion::Euler(rotationOffset) * coveringForward;
  return true;
}

void PlayerMotor::UpdateCoveringLocalFaceDirection() {
  // The face direction is expressed relative to the wall, so looking straight at it gives (0, 0,
  // 1) whatever way the wall faces. A zero forward defines no rotation, and the last value is then
  // kept.
  if (coveringForward.sqrMagnitude() > 0)
    coveringLocalFaceDirection = Quaternion::Inverse(Quaternion::LookRotation(coveringForward)) * faceDirection;
}

}  // namespace Korvane

namespace Korvane {
namespace {

// A tracker looks at no more than this many cover points around where it suspects the soldier.
constexpr std::size_t kMaxSuspectedCoverPoints = 10;

}  // namespace

// ---- where a tracking enemy believes the soldier is

Vector3 PlayerMotor::GetPosition(IUnitTracker* tracker, bool forceExact) const {
  return forceExact || !tracker ? GetPosition() : GetPosition(tracker, GetPosition());
}

// Returns the true position while the tracker can see the soldier. Otherwise it guesses the
// nearest cover point to suspectedPos that would hide someone from the tracker, and falls back to
// the true position.
Vector3 PlayerMotor::GetPosition(IUnitTracker* tracker, Vector3 suspectedPos) const {
  const Vector3 body = GetPosition();
  if (!tracker) return body;
  const int obstacles = tracker->GetVisionObstacleLayer();
  const Vector3 eye = tracker->GetVisionPosition(this);
  if (!Physics::Linecast(body + Vector3::up * GetAimablePointOffset(false), eye, obstacles)) return body;

  sortedCoverPointInfos_.clear();
  if (const CoverPointQuery& query = coverPointQuery.Get())
    query(suspectedPos, maxSuspectedCoverPointsDistance, sortedCoverPointInfos_);
  // Sorting comes before the cut to kMaxSuspectedCoverPoints, so the points that are dropped are
  // the farthest ones.
  std::sort(sortedCoverPointInfos_.begin(), sortedCoverPointInfos_.end(),
            [suspectedPos](const CoverPointInfo& a, const CoverPointInfo& b) {
              return (a.coveringPosition - suspectedPos).sqrMagnitude() <
                     (b.coveringPosition - suspectedPos).sqrMagnitude();
            });
  const Vector3 trackerAt = tracker->GetPosition();
  const std::size_t count = std::min(kMaxSuspectedCoverPoints, sortedCoverPointInfos_.size());
  Vector3 found = body;
  for (std::size_t i = 0; i < count; ++i) {
    const CoverPointInfo& p = sortedCoverPointInfos_[i];
    // The facing points into the wall, so a positive product puts the tracker beyond it. A tracker
    // 5 m ahead of the point gives 5 and the point is kept; 5 m behind gives -5 and it is skipped.
    if (Vector3::Dot(trackerAt - p.coveringPosition, p.coveringForward) <= 0) continue;  // on its near side
    const float height = p.crouchCovering ? crouchAimablePointOffset : aimablePointOffset;
    // A point the tracker can see into is no hiding place, since the soldier would have been seen
    // there. The height matches the posture the cover allows.
    if (!Physics::Linecast(eye, p.coveringPosition + Vector3::up * height, obstacles)) continue;
    // Crouch cover is reported as the point itself, edge cover as the place where the soldier
    // would lean out.
    if (p.crouchCovering) found = p.coveringPosition;
    else if (p.leftEdgeCovering)
      found = p.coveringPosition + Quaternion::LookRotation(p.coveringForward) * leftCoverEdgeAimingPositionOffset;
    else if (p.rightEdgeCovering)
      found = p.coveringPosition + Quaternion::LookRotation(p.coveringForward) * rightCoverEdgeAimingPositionOffset;
    // The nearest point that passes both tests ends the search, even when it is standing cover
    // without an edge; the result is then the true position.
    break;
  }
  sortedCoverPointInfos_.clear();
  return found;
}

}  // namespace Korvane

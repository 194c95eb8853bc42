// The soldier's vault and climb checks: the point in front of an obstacle, its top and the
// landing point, which the animated layer matches the body to. A normal vault lands on the
// ground behind; a long vault needs a drop there; a climb lands on top.

#include <cmath>

#include "character/player/environment_query.h"
#include "character/player/player_motor.h"
#include "character/player/wall_probe_math.h"

namespace Korvane {
namespace {

using engine::Physics;
using engine::RaycastHit;
using engine::Vector3;

// The landing probes start this far above the roof.
constexpr float kDestinationProbeRise = 1.0f;
// A climb lands at most 0.5 m below the roof: the probe starts 1 m above and reaches 1.5 m.
constexpr float kClimbDestinationProbeLength = 1.5f;

using WallProbeMath::InMask;
using WallProbeMath::Ray;
using WallProbeMath::TurnRight;

// The first probe: a capsule covering the heights checkOffset to roofCheckingOffset, swept
// ahead. The hit must be on `wanted`: a blocker in front means no vault or climb.
bool ProbeObstacle(const ObstacleCheckControl& c, Vector3 from, Vector3 direction, int wanted, int block,
                   Vector3& hitPoint) {
  if (!(c.checkRadius > 0) || !(c.checkDistance > 0) || direction.sqrMagnitude() == 0) return false;
  const Vector3 lower = from + Vector3::up * (c.checkOffset + c.checkRadius);
  const Vector3 upper = from + Vector3::up * (c.roofCheckingOffset - c.checkRadius);
  RaycastHit hit;
  if (!Physics::CapsuleCast(lower, upper, c.checkRadius, direction.normalized(), hit, c.checkDistance, wanted | block))
    return false;
  if (!InMask(hit.collider, wanted)) return false;
  hitPoint = hit.point;
  return true;
}

// The obstacle's face between its sides, from where the first probe hit it.
bool ClampToObstacle(const ObstacleCheckControl& c, int wall, int block, int floor, const engine::Collider* body,
                     Vector3 checkPosition, Vector3 checkDirection, float hitHeight,
                     EnvironmentQuery::ClampResult& clamp) {
  EnvironmentQuery::WallProbe probe;
  probe.wallLayer = wall;
  probe.blockLayer = block;
  probe.floorLayer = floor;
  probe.ignoredColiider = body;
  probe.checkDistance = c.checkDistance;
  probe.checkDistanceAfterSnapped = c.checkDistance;
  probe.checkGroundDistance = hitHeight + c.checkGroundDistance - c.checkOffset;
  probe.checkOffset = hitHeight;
  probe.edgeOffset = c.edgeOffset;
  probe.edgeDetectionTolerance = c.edgeDetectionTolerance;
  probe.wallOffset = c.wallOffset;
  probe.minWallThickness = c.minWallThickness;
  probe.checkAlsoForInnerEdge = true;
  probe.checkInnerEdgeOffset = c.checkForInnerEdgeOffset;
  if (!EnvironmentQuery::ClampBetweenSides(probe, clamp, checkPosition, checkDirection)) return false;
  const float sideways = std::fabs(
      Vector3::Dot(clamp.clampedPosition - checkPosition, TurnRight(clamp.correctedForward)));
  return sideways < c.maxHorizontalSnapping;
}

// The start point before the obstacle's face, clamped between its sides, then its roof,
// which must stand minHeight above the start. Writes each point as it finds it, so a check
// that fails late leaves the earlier ones.
bool FindStartAndRoof(const ObstacleCheckControl& c, int wall, int block, int floor, const engine::Collider* body,
                      Vector3 checkPosition, Vector3 checkDirection, float hitHeight, float minHeight,
                      Vector3& position, Vector3& forward, Vector3& roof) {
  EnvironmentQuery::ClampResult clamp;
  if (!ClampToObstacle(c, wall, block, floor, body, checkPosition, checkDirection, hitHeight, clamp)) return false;
  position = clamp.clampedPosition;
  forward = clamp.correctedForward;
  RaycastHit hit;
  const Vector3 roofProbe = position + Vector3::up * c.roofCheckingOffset + forward * (c.wallOffset + c.minWallThickness);
  if (!Ray(roofProbe, Vector3::down, hit, c.roofCheckingOffset - hitHeight, wall)) return false;
  roof = hit.point;
  return roof.y - position.y >= minHeight;
}

}  // namespace

bool PlayerMotor::CheckForVaulting(Vector3 checkDirection, const VaultControl& vc) {
  const Vector3 checkPosition = BodyPosition();
  Vector3 hitPoint;
  if (!ProbeObstacle(vc, checkPosition, checkDirection, vc.vaultableLayer, vc.blockLayer, hitPoint)) return false;
  return CheckForVaulting(vc, checkPosition, checkDirection, hitPoint);
}

bool PlayerMotor::CheckForVaulting(const VaultControl& vc, Vector3 checkPosition, Vector3 checkDirection,
                                   Vector3 hitPoint) {
  const float hitHeight = hitPoint.y - checkPosition.y;
  if (!FindStartAndRoof(vc, vc.vaultableLayer, vc.blockLayer, vc.floorLayer, BodyCollider(), checkPosition,
                        checkDirection, hitHeight, vc.minHeightToVault, vaultingPosition, vaultingForward, vaultingRoof))
    return false;

  RaycastHit hit;
  const Vector3 across = vaultingRoof + vaultingForward * vc.vaultingDistance;
  const bool hitAny = Ray(across + Vector3::up * kDestinationProbeRise, Vector3::down, hit,
                          vc.groundCheckDistance + kDestinationProbeRise,
                          vc.floorLayer | vc.vaultableLayer | vc.blockLayer);
  const bool groundFound = hitAny && InMask(hit.collider, vc.floorLayer);
  if (groundFound && vc.requireGroundAtDestination) {
    vaultingDestination = hit.point;
  } else if (!hitAny || (!InMask(hit.collider, vc.vaultableLayer) && !InMask(hit.collider, vc.blockLayer))) {
    vaultingDestination = across + Vector3::up * vc.heightOffsetIfNoGroundAtDestination;
  } else {
    // The landing probe met the obstacle itself or a blocker, not floor: no landing point
    // is known, so the vault is refused rather than tested against an old one.
    return false;
  }
  if (groundFound != vc.requireGroundAtDestination) return false;

  Vector3 lower, upper;
  BodyCapsule(vaultingDestination, false, lower, upper);
  if (!Physics::OverlapCapsule(lower, upper, BodyRadius(), vc.vaultableLayer | vc.blockLayer).empty()) return false;

  // The landing point must stand clear of the obstacle's far face.
  if (Ray(vaultingDestination + Vector3::up * hitHeight, -vaultingForward, hit, vc.vaultingDistance,
          vc.vaultableLayer) &&
      hit.distance <= vc.vaultingAvailability)
    return false;
  return true;
}

bool PlayerMotor::CheckForClimbing(Vector3 checkDirection, const ClimbControl& cc) {
  const Vector3 checkPosition = BodyPosition();
  Vector3 hitPoint;
  if (!ProbeObstacle(cc, checkPosition, checkDirection, cc.climbableLayer, cc.blockLayer, hitPoint)) return false;
  return CheckForClimbing(cc, checkPosition, checkDirection, hitPoint);
}

bool PlayerMotor::CheckForClimbing(const ClimbControl& cc, Vector3 checkPosition, Vector3 checkDirection,
                                   Vector3 hitPoint) {
  const float hitHeight = hitPoint.y - checkPosition.y;
  if (!FindStartAndRoof(cc, cc.climbableLayer, cc.blockLayer, cc.floorLayer, BodyCollider(), checkPosition,
                        checkDirection, hitHeight, cc.minHeightToClimb, climbingPosition, climbingForward, climbingRoof))
    return false;

  RaycastHit hit;
  const Vector3 across = climbingRoof + climbingForward * cc.climbingDistance;
  if (!Ray(across + Vector3::up * kDestinationProbeRise, Vector3::down, hit, kClimbDestinationProbeLength,
           cc.floorLayer | cc.climbableLayer | cc.blockLayer) ||
      !InMask(hit.collider, cc.floorLayer))
    return false;
  climbingDestination = hit.point;

  Vector3 lower, upper;
  BodyCapsule(climbingDestination, false, lower, upper);
  return Physics::OverlapCapsule(lower, upper, BodyRadius(), cc.climbableLayer | cc.blockLayer).empty();
}

void PlayerMotor::OnStartMatching() {
  if (++matchingID_ == 0) matchingID_ = 1;
}

}  // namespace Korvane

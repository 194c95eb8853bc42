/*
 * Finds where a character can stand against a wall, using ray casts alone. CheckForWallAndEdge
 * corrects a position towards one side, for a wall in the way or the end of the cover, then snaps
 * it to wall and floor. ClampBetweenSides snaps first and runs that check right, left and right
 * again, feeding each corrected pose into the next. Failure is a false return with an empty
 * result.
 */
#include "character/player/environment_query.h"

#include <algorithm>
#include <cmath>

#include "character/player/wall_probe_math.h"

namespace Korvane::EnvironmentQuery {
namespace {

using engine::Physics;
using engine::RaycastHit;
using engine::Vector3;
using WallProbeMath::Flat;
using WallProbeMath::InMask;
using WallProbeMath::Ray;
using WallProbeMath::TurnLeft;
using WallProbeMath::TurnRight;

// Bounds the restarts in SelectiveRaycast, so a ray that keeps meeting the ignored collider still
// ends.
constexpr int kMaxSelectiveRayPasses = 64;

}  // namespace

bool SelectiveRaycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float distance, int layerMask,
                      const engine::Collider* ignored) {
  hit = {};
  const Vector3 dir = direction.normalized();
  for (int pass = 0; pass < kMaxSelectiveRayPasses && distance > 0; ++pass) {
    RaycastHit found;
    if (!Physics::Raycast(origin, dir, found, distance, layerMask, engine::TriggerMode::Include)) return false;
    if (found.collider != ignored || !ignored) {
      hit = found;
      return true;
    }
    // Restarts just past the ignored collider; without the epsilon step the ray could meet the
    // same surface again. The remaining distance shrinks by the same amount, so the total reach
    // does not grow.
    origin = found.point + dir * epsilon;
    distance -= found.distance + epsilon;
  }
  return false;
}

bool CheckForWallAndEdge(bool checkForRight, const WallProbe& p, bool initialFix, CheckForWallAndEdgeResult& result,
                         Vector3 position, Vector3 forward, Vector3 deltaPosition) {
  result = {};
  const Vector3 up = Vector3::up;
  Vector3 P = position, F = forward;
  RaycastHit hit;
  if (initialFix) {
    if (!Ray(P + up * p.checkOffset, F, hit, p.checkDistance, p.wallLayer)) return false;
    F = Flat(-hit.normal);
    P = hit.point - up * p.checkOffset + hit.normal * p.wallOffset;
  }
  const float tolerance = std::max(p.edgeDetectionTolerance, epsilon);
  const float reach = tolerance + p.edgeOffset;
  const Vector3 S = TurnRight(F);
  const float along = Vector3::Dot(deltaPosition, S);
  const float sideLength = S.sqrMagnitude();
  // Keeps just the sideways part of the move. Dividing by the squared length allows for an S that
  // is not of unit length: S = (2, 0, 0) and a move of (3, 0, 1) give 6 / 4 = 1.5, so a shift of
  // (3, 0, 0).
  const Vector3 P2 = P + (sideLength > 0 ? S * (along / sideLength) : Vector3::zero);
  const Vector3 dir = checkForRight ? S : -S;
  const Vector3 probe = P2 + dir * reach;
  const float slack = std::fabs(along);
  const int walls = p.wallLayer | p.blockLayer;
  // Measured from a point standing wallOffset off the wall, this lies minWallThickness inside it,
  // where a sideways ray can meet the wall's end faces.
  const float behind = p.wallOffset + p.minWallThickness;

  Vector3 C = P2, G = F;
  bool edgeFound = false, wallFound = false;
  // Starts at P, not P2, and is longer by the move, so a side wall between the old and the new
  // place is not stepped through.
  if (SelectiveRaycast(P + up * p.checkOffset, dir, hit, reach + slack, walls, p.ignoredColiider)) {
    C = hit.point - up * p.checkOffset - dir * p.edgeOffset;
    wallFound = true;
  } else if (SelectiveRaycast(probe + up * p.checkOffset, F, hit, p.checkDistance, walls, p.ignoredColiider)) {
    if (p.checkAlsoForInnerEdge &&
        SelectiveRaycast(probe + up * p.checkInnerEdgeOffset, F, hit, p.checkDistance, walls, p.ignoredColiider) &&
        Ray(P + up * p.checkInnerEdgeOffset + F * behind, dir, hit, reach, walls)) {
      G = Flat(checkForRight ? TurnRight(hit.normal) : TurnLeft(hit.normal));
      C = hit.point - up * p.checkInnerEdgeOffset + hit.normal * p.edgeOffset - F * behind;
    }
  } else if (Ray(probe + up * p.checkOffset + F * behind, -dir, hit, 2 * p.edgeOffset + slack, p.wallLayer)) {
    G = Flat(checkForRight ? TurnLeft(hit.normal) : TurnRight(hit.normal));
    C = hit.point - up * p.checkOffset - hit.normal * p.edgeOffset - F * behind;
    edgeFound = true;
  }

  // Blockers can stop sideways movement but are not cover, so this last cast accepts wallLayer
  // alone.
  if (!Ray(C + up * p.checkOffset, G, hit, p.checkDistance, p.wallLayer)) return false;
  // Both values must be taken from the wall hit before the floor cast below overwrites it.
  const Vector3 forwardOut{-hit.normal.x, 0, -hit.normal.z};
  const Vector3 standing = hit.point + hit.normal * p.wallOffset;
  if (!Ray(standing, Vector3::down, hit, p.checkGroundDistance, p.floorLayer)) return false;
  result = {edgeFound, wallFound, {standing.x, hit.point.y, standing.z}, forwardOut};
  return true;
}

bool ClampBetweenSides(const WallProbe& p, ClampResult& result, Vector3 position, Vector3 forward) {
  return ClampBetweenSides(p, result, position, forward,
                           [&p](Vector3, Vector3) { return p.checkAlsoForInnerEdge; });
}

bool ClampBetweenSides(const WallProbe& p, ClampResult& result, Vector3 position, Vector3 forward,
                       const ShouldCheckInnerEdgeDelegate& clampAlsoBetweenInnerEdge) {
  result = {};
  RaycastHit hit;
  if (!Ray(position + Vector3::up * p.checkOffset, forward, hit, p.checkDistance, p.wallLayer | p.blockLayer))
    return false;
  // The cast also includes blockLayer so that a blocker in front of the wall is found first and
  // refuses the spot.
  if (!InMask(hit.collider, p.wallLayer)) return false;
  const Vector3 N = Flat(-hit.normal);
  const Vector3 S0 = hit.point - N * p.wallOffset;
  if (!Ray(S0, Vector3::down, hit, p.checkGroundDistance, p.floorLayer)) return false;
  const Vector3 P0{S0.x, hit.point.y, S0.z};

  WallProbe side = p;
  side.checkDistance = p.checkDistanceAfterSnapped;
  side.checkAlsoForInnerEdge = clampAlsoBetweenInnerEdge && clampAlsoBetweenInnerEdge(P0, N);
  CheckForWallAndEdgeResult r1, r2, r3;
  if (!CheckForWallAndEdge(true, side, false, r1, P0, N, Vector3::zero)) return false;
  if (!CheckForWallAndEdge(false, side, false, r2, r1.correctedPosition, r1.correctedForward, Vector3::zero))
    return false;
  // The left correction may have moved the point, so the right side is checked again. On a wall
  // 0.5 wide with an edgeOffset of 0.3, the checks give 0.2, 0.3 and 0.2 from the left end; the
  // last step goes left by 0.1, so the spot is refused.
  if (!CheckForWallAndEdge(true, side, false, r3, r2.correctedPosition, r2.correctedForward, Vector3::zero))
    return false;
  // Correcting against the right side moved the point back past the left one: no room.
  if (Vector3::Dot(r3.correctedPosition - r2.correctedPosition, TurnRight(r3.correctedForward)) < -epsilon)
    return false;
  result = {r2.edgeFound, r3.edgeFound, r3.correctedPosition, r3.correctedForward};
  return true;
}

}  // namespace Korvane::EnvironmentQuery

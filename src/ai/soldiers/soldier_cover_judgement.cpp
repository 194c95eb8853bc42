// The soldier motor's judgement of cover points by line and ray tests against the physics
// world, and where another unit that lost sight of the soldier believes it is.

#include <algorithm>
#include <cstddef>

#include "ai/environment_query_system.h"
#include "ai/soldiers/soldier_motor.h"
#include "engine/math/quaternion.h"
#include "engine/physics/physics.h"

namespace Korvane {

using engine::Vector3;

namespace {

// At most this many sorted points are line-tested for a suspected position.
constexpr std::size_t kMaxSuspectedCoverPoints = 10;

// True when nothing in the layer lies between the two points; the tests below that need an
// obstacle call Linecast directly, where a hit is the good answer.
bool LineClear(Vector3 from, Vector3 to, int layer) { return !engine::Physics::Linecast(from, to, layer); }

}  // namespace

// Crouching cover is judged at crouch height, so a low wall that would leave a standing soldier
// exposed can still count as hiding him.
Vector3 AISoldierMotor::CoverPointHead(const CoverPointInfo& info) const {
  return info.coveringPosition + Vector3::up * (info.crouchCovering ? crouchAimablePointOffset : aimablePointOffset);
}

// The offset is turned into the frame of coveringForward, so left and right are those of someone
// looking along it, not of the body, which sits in cover facing the opposite way.
Vector3 AISoldierMotor::CoverEdgeSpot(const CoverPointInfo& info, bool right) const {
  return info.coveringPosition + engine::Quaternion::LookRotation(info.coveringForward) *
                                     (right ? rightCoverEdgeAimingPositionOffset : leftCoverEdgeAimingPositionOffset);
}

// A hit means safe: something on the soldier's vision obstacle layer blocks the view from the
// target to the head at this point.
bool AISoldierMotor::CheckForCoverPointSafty(Vector3 targetVisionPoint, const CoverPointInfo& coverPointInfo) const {
  return engine::Physics::Linecast(CoverPointHead(coverPointInfo), targetVisionPoint, visionObstacleLayer);
}

// A null point and the one already held are refused before anything else. A point not meant for
// shooting, or a soldier without a weapon, then passes with no physics test. Otherwise the point
// must hide the soldier, have a wall close in front toward the target, and offer one clear line of
// fire.
bool AISoldierMotor::ValidateCoverPoint(bool validForCoverShooting, Vector3 targetVisionPoint,
                                        Vector3 targetAimablePoint, CoverPointInfo* coverPointInfo) const {
  if (!coverPointInfo || coverPointInfo == currentCoverPoint_) return false;
  if (!validForCoverShooting) return true;
  if (!currentWeapon()) return true;
  const CoverPointInfo& p = *coverPointInfo;
  if (!CheckForCoverPointSafty(targetVisionPoint, p)) return false;
  const int layer = visionObstacleLayer;
  // A low wall right in front, toward the target.
  auto wallInFront = [&](float height) {
    // The ray reaches only coverCheckDistance, so an obstacle further along the way to the target
    // does not count as this point's wall.
    const Vector3 origin = p.coveringPosition + Vector3::up * height;
    return engine::Physics::Raycast(origin, (targetAimablePoint - origin).normalized(), coverCheckDistance, layer,
                                    engine::TriggerMode::Include);
  };
  Vector3 spot = p.coveringPosition;
  // Crouching cover needs its wall at crouch height, yet the final line is drawn from standing
  // height over the same spot, because the soldier rises to fire over the wall.
  if (p.crouchCovering) {
    if (!wallInFront(crouchAimablePointOffset)) return false;
  } else {
    if (!p.leftEdgeCovering && !p.rightEdgeCovering) return false;
    if (!wallInFront(aimablePointOffset)) return false;
    // The left edge is tried first and a clear line there is enough; if it is blocked, the right
    // edge decides alone through the final line test.
    if (p.leftEdgeCovering &&
        LineClear(CoverEdgeSpot(p, false) + Vector3::up * aimablePointOffset, targetAimablePoint, layer))
      return true;
    if (!p.rightEdgeCovering) return false;
    spot = CoverEdgeSpot(p, true);
  }
  return LineClear(spot + Vector3::up * aimablePointOffset, targetAimablePoint, layer);
}

// Squared distances give the same order as real ones without a root. The caller must set
// suspectedPos before sorting, and equal distances return 0, so the stable sort leaves such points
// in query order.
int AISoldierMotor::CoverPointInfosComparer::Compare(const CoverPointInfo* x, const CoverPointInfo* y) const {
  const float dx = (x->coveringPosition - suspectedPos).sqrMagnitude();
  const float dy = (y->coveringPosition - suspectedPos).sqrMagnitude();
  return dx < dy ? -1 : dx > dy ? 1 : 0;
}

// Returns the real position unless the tracker's view is blocked and a plausible hiding place
// turns up near suspectedPos. With no tracker, no query system or no fitting point, the answer is
// again the real position.
Vector3 AISoldierMotor::GetPosition(IUnitTracker* tracker, Vector3 suspectedPos) const {
  const Vector3 real = GetPosition();
  if (!tracker) return real;
  const Vector3 vision = tracker->GetVisionPosition(this);
  const int layer = tracker->GetVisionObstacleLayer();
  if (LineClear(real + Vector3::up * GetAimablePointOffset(true), vision, layer)) return real;
  EnvironmentQuerySystem* system = EnvironmentQuerySystem::instance();
  if (!system) return real;
  // The member list is scratch space shared by calls; it is emptied before returning, and the
  // chosen pointer outlives that because the list holds only pointers.
  system->QueryCoverPoints(suspectedPos, maxSuspectedCoverPointsDistance, sortedCoverPointInfos_);
  coverPointInfosComparer_.suspectedPos = suspectedPos;
  std::stable_sort(sortedCoverPointInfos_.begin(), sortedCoverPointInfos_.end(),
                   [this](const CoverPointInfo* x, const CoverPointInfo* y) {
                     return coverPointInfosComparer_.Compare(x, y) < 0;
                   });
  const Vector3 trackerPosition = tracker->GetPosition();
  const std::size_t count = std::min(kMaxSuspectedCoverPoints, sortedCoverPointInfos_.size());
  const CoverPointInfo* found = nullptr;
  // The limit counts points looked at, not points that pass, so if the nearest ten all fail, an
  // eleventh is not tried.
  for (std::size_t i = 0; i < count && !found; ++i) {
    const CoverPointInfo* p = sortedCoverPointInfos_[i];
    // The tracker must be on the side coveringForward points to. With the point at the origin and
    // forward (0, 0, 1), a tracker at z = 10 gives 10 and passes; one at z = -10, or exactly
    // sideways with 0, is skipped.
    if (Vector3::Dot(trackerPosition - p->coveringPosition, p->coveringForward) <= 0) continue;
    if (!engine::Physics::Linecast(vision, CoverPointHead(*p), layer)) continue;
    found = p;
  }
  sortedCoverPointInfos_.clear();
  if (!found) return real;
  // A standing point is reported at the spot beside its edge, the left one first, while a
  // crouching point is reported as it is.
  if (found->crouchCovering) return found->coveringPosition;
  if (found->leftEdgeCovering) return CoverEdgeSpot(*found, false);
  if (found->rightEdgeCovering) return CoverEdgeSpot(*found, true);
  return real;
}

}  // namespace Korvane

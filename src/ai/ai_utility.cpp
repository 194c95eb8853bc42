/*
 * Finds places for computer-driven units to go. The cover search queries baked points, sorts them
 * by distance from the tracker, drops unsuitable ones and returns the first that the caller's
 * validation accepts. The position search fans out around a target, snaps each try to the
 * navigation mesh, tests the line to the target and weighs the point against other units'
 * obstacles. It stops at the first unhindered point, else keeps the least hindered.
 */
#include "ai/ai_utility.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ai/environment_query_system.h"
#include "engine/core/random.h"
#include "engine/core/world_local.h"
#include "engine/math/quaternion.h"
#include "engine/nav/nav_mesh.h"
#include "engine/physics/physics.h"
#include "foundation/math_utility.h"

namespace Korvane {
namespace {

using engine::Vector3;

struct CoverPointCandidate {
  CoverPointInfo* coverPointInfo = nullptr;
  // Squared, so sorting and the range tests need no square root.
  float distanceToCurrentPosition2 = 0;
};

// Reused by every search of the world (capacity 128).
engine::WorldLocal<std::vector<CoverPointCandidate>> coverPointCandidates;

constexpr float kDegToRad = 0.017453292f;

}  // namespace

bool AIUtility::SampleCoverPoint(const SampleCoverPointParam& param, const CoverPointValidationDelegate& validation,
                                 CoverPointInfo*& preferred) {
  preferred = nullptr;
  EnvironmentQuerySystem* system = EnvironmentQuerySystem::instance();
  if (!system || !param.tracker || !param.target || !validation) return false;
  const Vector3 T = param.tracker->GetPosition();
  const Vector3 G = param.target->GetPosition(param.tracker, false);
  const Vector3 V = G + Vector3::up * param.target->GetVisionOffset(true);
  const Vector3 A = G + Vector3::up * param.target->GetAimablePointOffset(true);
  // Early exit: no point can be within both distances if their sum falls short of the gap. With
  // limits of 10 and 15, a target 30 away has no answer.
  if ((T - G).magnitude() > param.maxDistanceToCurrentPosition + param.maxDistanceToTarget) return false;
  // Compared as a cosine, so a smaller value means a wider angle: 60 degrees gives 0.5, 180 gives
  // -1.
  const float cosLimit = std::cos(param.angleLimitToTarget * kDegToRad);

  std::vector<CoverPointInfo*> found;
  // This query is centred on the defended point, so the tracker's own distance limits still have
  // to be tested in the loop below.
  if (param.coverDefendingPoint) system->QueryCoverPoints(*param.coverDefendingPoint, param.maxDistanceToDefendingPoint, found);
  else system->QueryCoverPoints(T, param.maxDistanceToCurrentPosition, found);
  std::vector<CoverPointCandidate>& candidates = coverPointCandidates.Get();
  if (candidates.capacity() < 128) candidates.reserve(128);
  candidates.clear();
  for (CoverPointInfo* p : found) {
    bool inside = true;
    if (param.coverBounds)
      for (const engine::Bounds& box : *param.coverBounds) inside = inside && box.Contains(p->coveringPosition);
    if (inside) candidates.push_back({p, (p->coveringPosition - T).sqrMagnitude()});
  }
  std::sort(candidates.begin(), candidates.end(), [](const CoverPointCandidate& a, const CoverPointCandidate& b) {
    return a.distanceToCurrentPosition2 < b.distanceToCurrentPosition2;
  });

  const float min2 = param.minDistanceToCurrentPosition * param.minDistanceToCurrentPosition;
  const float max2 = param.maxDistanceToCurrentPosition * param.maxDistanceToCurrentPosition;
  const float forbidden2 = param.leastDistanceToForbiddenCoverPointInfo * param.leastDistanceToForbiddenCoverPointInfo;
  const float minTarget2 = param.minDistanceToTarget * param.minDistanceToTarget;
  int failures = 0;
  for (const CoverPointCandidate& c : candidates) {
    CoverPointInfo& p = *c.coverPointInfo;
    const Vector3 at = p.coveringPosition;
    if (system->IsCoverPointOccupied(p) || system->IsDynamicallyOccupied(p)) continue;
    if (c.distanceToCurrentPosition2 < min2 || c.distanceToCurrentPosition2 > max2) continue;
    // Keeps clear of the area around the forbidden point as well as the point itself.
    if (param.forbiddenCoverPointInfo &&
        (at - param.forbiddenCoverPointInfo->coveringPosition).sqrMagnitude() < forbidden2)
      continue;
    if ((at - G).sqrMagnitude() < minTarget2) continue;
    if (Vector3::Dot(p.coveringForward, G - at) < 0) continue;  // the wall does not face the target
    // Limits the angle, seen from the target, between the tracker and the cover. With a limit of
    // 60 degrees, a point straight behind the target gives -1, below 0.5, and is dropped.
    if (Vector3::Dot((G - T).normalized(), (G - at).normalized()) < cosLimit) continue;
    if (validation(param.validForCoverShooting, V, A, &p)) {
      preferred = &p;
      return true;
    }
    if (failures > param.maxConsideredCandidatesCount) return false;
    // Only rejections by the validation count here; candidates skipped by the tests above do not.
    ++failures;
  }
  return false;
}

bool AIUtility::SamplePosition(const SamplePositionParam& param, Vector3& result, bool navMeshRaycast) {
  const Vector3 fallback = engine::Random::insideUnitSphere();
  // Written before any test, so the caller gets a point near the target, at the target's height,
  // even when the search returns false.
  result = param.targetPosition + Vector3{fallback.x, 0, fallback.z};
  // Picks at random which side of the central direction is tried first.
  float sign = engine::Random::value() > 0.5f ? 1.0f : -1.0f;
  const Vector3 offset = param.centralDirection.normalized() * param.preferredDistanceToTarget;
  // Also keeps the division below from dividing by zero.
  if (param.resolution < 1) return false;
  const float step = param.spreadAngle / static_cast<float>(param.resolution);
  double best = std::numeric_limits<double>::infinity();
  bool found = false;
  float angle = 0;
  const Vector3 lift = Vector3::up * param.checkForPosAvailablityOffset;
  for (int i = 0; i < param.resolution; ++i) {
    const Vector3 source = param.targetPosition + engine::Quaternion::AngleAxis(angle, Vector3::up) * offset;
    engine::NavMeshHit hit;
    if (engine::NavMesh::SamplePosition(source, hit, param.preferredDistanceToTarget, param.areaMask)) {
      Vector3 point = hit.position;
      engine::NavMeshHit trace;
      // If the mesh is interrupted between target and point, the point is pulled back to where the
      // trace stopped.
      if (navMeshRaycast && engine::NavMesh::Raycast(param.targetPosition, point, trace, param.areaMask))
        point = trace.position;
      if (!engine::Physics::Linecast(param.targetPosition + lift, point + lift, param.environmentObstacleLayer,
                                     engine::TriggerMode::Ignore)) {
        const float w = CalculatePositionWeight(point, param.targetPosition, param.obstacles, param.ignoredObstacle);
        found = true;
        // An exact comparison works because CalculatePositionWeight returns exactly 1 for small
        // weights. Angles near the central direction come first, so they win among free points.
        if (w == 1) {
          result = point;
          return true;
        }
        if (w < best) {
          best = w;
          result = point;
        }
      }
    }
    // The growing, alternating step swings to both sides. A spread of 90 with resolution 5 has a
    // step of 18 and tries 0, 18, -18, 36 and -36 degrees, or the mirror image.
    angle += step * sign * static_cast<float>(i + 1);
    sign = -sign;
  }
  return found;
}

// Multiplies one factor per obstacle, from about 2 when it lies in the point's direction down to 1
// far to the side. At distance 10 and 18 degrees apart the arc is about 3.14; with a spread of 4
// the factor is about 1.085. Two obstacles in line give about 4.
float AIUtility::CalculatePositionWeight(Vector3 point, Vector3 targetPosition, const std::vector<IUnitObstacle*>* obstacles,
                                         const IUnitObstacle* ignoredObstacle) {
  const Vector3 v = point - targetPosition;
  const float r = v.magnitude();
  double weight = 1;
  if (obstacles)
    for (const IUnitObstacle* o : *obstacles) {
      if (!o || o == ignoredObstacle) continue;
      const float theta = Vector3::Angle(v, o->GetObstaclePosition() - targetPosition);
      const float arc = r * theta * kDegToRad;
      const float spread = o->GetObstacleSpread();
      weight *= 1 + static_cast<float>(Utilities::MathUtility::FastExp(-(arc * arc) / spread));
    }
  // Weights below 1.05 become exactly 1, which SamplePosition takes as free and stops at.
  return weight < static_cast<double>(1.05f) ? 1.0f : static_cast<float>(weight);
}

}  // namespace Korvane

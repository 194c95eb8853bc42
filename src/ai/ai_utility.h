#pragma once
// AIUtility: the searches of computer-driven commanders over the level.
// - SampleCoverPoint: the nearest free baked cover point that protects the tracker against
//   its target, within distance and angle limits, optionally around a defended point and
//   inside boxes, and that the caller's validation accepts;
// - SamplePosition: a reachable point at a preferred distance around a target, spread over
//   angles alternating on both sides of a central direction, whose line to the target is
//   clear, preferring points away from other units' obstacle zones.
// Main thread only; SampleCoverPoint reuses one candidate list and is not re-entrant.

#include <functional>
#include <optional>
#include <vector>

#include "character/player/cover_point_info.h"
#include "character/player/unit_interfaces.h"
#include "engine/math/bounds.h"
#include "engine/math/vector3.h"

namespace Korvane {

struct SampleCoverPointParam {
  IUnitTracker* tracker = nullptr;
  IUnitTarget* target = nullptr;
  float minDistanceToTarget = 0;
  float maxDistanceToTarget = 0;
  float minDistanceToCurrentPosition = 0;
  float maxDistanceToCurrentPosition = 0;
  const CoverPointInfo* forbiddenCoverPointInfo = nullptr;
  float leastDistanceToForbiddenCoverPointInfo = 0;
  float angleLimitToTarget = 180;
  bool validForCoverShooting = false;
  std::optional<engine::Vector3> coverDefendingPoint;
  float maxDistanceToDefendingPoint = 0;
  const std::vector<engine::Bounds>* coverBounds = nullptr;
  int maxConsideredCandidatesCount = 0;
};

using CoverPointValidationDelegate = std::function<bool(bool validForCoverShooting, engine::Vector3 targetVisionPoint,
                                                        engine::Vector3 targetAimablePoint, CoverPointInfo* info)>;

struct SamplePositionParam {
  engine::Vector3 targetPosition{};
  engine::Vector3 centralDirection{0, 0, 1};
  float preferredDistanceToTarget = 0;
  float spreadAngle = 0;
  int resolution = 0;
  const std::vector<IUnitObstacle*>* obstacles = nullptr;
  const IUnitObstacle* ignoredObstacle = nullptr;
  int areaMask = -1;  // the searching unit's agent's area mask
  bool checkForNavMeshObstacle = false;
  float checkForPosAvailablityOffset = 0;
  int environmentObstacleLayer = 0;
};

class AIUtility {
 public:
  // Over the scene's EnvironmentQuerySystem; false (preferredCoverPoint none) without one.
  static bool SampleCoverPoint(const SampleCoverPointParam& param, const CoverPointValidationDelegate& validation,
                               CoverPointInfo*& preferredCoverPoint);
  static bool SamplePosition(const SamplePositionParam& param, engine::Vector3& result, bool navMeshRaycast);
  static float CalculatePositionWeight(engine::Vector3 point, engine::Vector3 targetPosition,
                                       const std::vector<IUnitObstacle*>* obstacles,
                                       const IUnitObstacle* ignoredObstacle);
};

}  // namespace Korvane

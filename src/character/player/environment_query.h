#pragma once
// Physics queries about walls that a unit takes cover behind or vaults over:
// - CheckForWallAndEdge: from a point in front of a wall, looks along the wall to one side
//   and says where a unit in cover may stand there: before a side wall, at the wall's outer
//   edge, or before an inner corner; always pressed against the wall and set on the floor;
// - ClampBetweenSides: finds the wall ahead of a point and places a cover position on it
//   that keeps its distance from both ends of the wall.
// Both are plain functions of the current world's physics and keep no state between calls.
//
// Turning a vector by +90 degrees about up maps (x, y, z) to (z, y, -x) (forward becomes
// right); "flattened" sets y to 0 without renormalising.

#include <functional>

#include "engine/math/vector3.h"
#include "engine/physics/physics.h"

namespace Korvane::EnvironmentQuery {

// Metres; also the smallest edge tolerance.
inline constexpr float epsilon = 0.01f;

// What a probe of one wall uses: where walls, blockers and floors are, and its distances.
struct WallProbe {
  int wallLayer = 0;
  int blockLayer = 0;
  int floorLayer = 0;
  // Skipped by the side-wall and continuation rays (the unit's own body).
  const engine::Collider* ignoredColiider = nullptr;
  float checkDistance = 1;
  // ClampBetweenSides: the reach of the side checks once the first wall is found.
  float checkDistanceAfterSnapped = 1;
  float checkGroundDistance = 1.5f;
  float checkOffset = 0.75f;
  float edgeOffset = 0.5f;
  float edgeDetectionTolerance = 0.05f;
  float wallOffset = 0.3f;
  float minWallThickness = 0.05f;
  // Inner corners (a taller wall across the cover line), probed at checkInnerEdgeOffset.
  bool checkAlsoForInnerEdge = false;
  float checkInnerEdgeOffset = 0;
};

struct CheckForWallAndEdgeResult {
  // The wall ends on the checked side and the position was snapped to that outer edge.
  bool edgeFound = false;
  // A side wall (or blocker) stands within reach on the checked side.
  bool wallFound = false;
  // Feet on the floor, wallOffset in front of the wall.
  engine::Vector3 correctedPosition{};
  // Into the wall, y = 0.
  engine::Vector3 correctedForward{};
};

struct ClampResult {
  bool leftEdgeFound = false;
  bool rightEdgeFound = false;
  engine::Vector3 clampedPosition{};
  engine::Vector3 correctedForward{};
};

// A ray that passes through `ignored` (trigger colliders included); at most 64 passes.
bool SelectiveRaycast(engine::Vector3 origin, engine::Vector3 direction, engine::RaycastHit& hit, float distance,
                      int layerMask, const engine::Collider* ignored);

// From (position, forward) in front of a wall, by the sideways part of deltaPosition
// towards the checked side. With initialFix the wall is first found straight ahead within
// probe.checkDistance. False (result cleared) when no wall or floor is there.
bool CheckForWallAndEdge(bool checkForRight, const WallProbe& probe, bool initialFix,
                         CheckForWallAndEdgeResult& result, engine::Vector3 position, engine::Vector3 forward,
                         engine::Vector3 deltaPosition);

// The wall ahead within probe.checkDistance (its object's layer in wallLayer: a blocker in
// front fails), the floor below the stand point, then right, left and right again along the
// wall within probe.checkDistanceAfterSnapped. False (result cleared) when there is no
// wall, no floor, or no room between the two sides. probe.checkAlsoForInnerEdge says whether
// the side checks look for inner corners.
bool ClampBetweenSides(const WallProbe& probe, ClampResult& result, engine::Vector3 position,
                       engine::Vector3 forward);

// Asked once per clamping, with the stand point on the floor and the facing into the wall,
// whether the side checks look for inner corners.
using ShouldCheckInnerEdgeDelegate = std::function<bool(engine::Vector3 position, engine::Vector3 forward)>;
// The same, with the predicate in place of probe.checkAlsoForInnerEdge.
bool ClampBetweenSides(const WallProbe& probe, ClampResult& result, engine::Vector3 position, engine::Vector3 forward,
                       const ShouldCheckInnerEdgeDelegate& clampAlsoBetweenInnerEdge);

}  // namespace Korvane::EnvironmentQuery

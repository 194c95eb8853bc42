#pragma once
// The baked cover points of a level as the player's cover code reads them. The cover-point
// system of the computer-driven soldiers owns the points and fills `coverPointQuery` of its
// world when it starts; without it no point is ever near.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/world_local.h"
#include "engine/math/vector3.h"

namespace Korvane {

struct CoverPointInfo {
  std::int16_t id = 0;  // index among the level's points
  engine::Vector3 coveringPosition{};
  engine::Vector3 coveringForward{0, 0, 1};
  bool crouchCovering = false;
  bool leftEdgeCovering = false;
  bool rightEdgeCovering = false;
  std::vector<std::int16_t> neighbourCoverPointInfoID;
  bool isOccupied = false;  // run time: a unit holds or heads for it or a neighbour
  bool coverEdgePeeking() const { return leftEdgeCovering || rightEdgeCovering; }
};

// The points within `radius` of `position` into `results` (cleared first).
using CoverPointQuery =
    std::function<void(engine::Vector3 position, float radius, std::vector<CoverPointInfo>& results)>;
inline engine::WorldLocal<CoverPointQuery> coverPointQuery;

}  // namespace Korvane

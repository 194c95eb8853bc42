#pragma once
// The line of sight of a computer-driven unit to a target's body: a line that meets nothing,
// or whose first collider belongs to the target's own hierarchy, sees the target. An origin
// or target that is not a finite point sees nothing.

#include "engine/math/vector3.h"

namespace engine {
class Transform;
}

namespace Korvane::EnvironmentQuery {

bool InLineOfSight(engine::Vector3 origin, engine::Vector3 target, const engine::Transform* targetRootTransform,
                   int layerMask);

}  // namespace Korvane::EnvironmentQuery

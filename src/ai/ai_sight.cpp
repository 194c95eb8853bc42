/*
 * Decides by one physics linecast whether a point on a body can be seen, forgiving a hit on that
 * same body.
 */
#include "ai/ai_sight.h"

#include <cmath>

#include "engine/core/transform.h"
#include "engine/physics/physics.h"

namespace Korvane::EnvironmentQuery {

bool InLineOfSight(engine::Vector3 origin, engine::Vector3 target, const engine::Transform* targetRootTransform,
                   int layerMask) {
  const auto finite = [](engine::Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
  if (!finite(origin) || !finite(target)) return false;
  engine::RaycastHit hit;
  if (!engine::Physics::Linecast(origin, target, hit, layerMask)) return true;
  engine::Transform* hitTransform = hit.transform();
  // The hit is compared at its root, so targetRootTransform must itself be a root; a child passed
  // here would match no hit.
  return hitTransform && targetRootTransform && hitTransform->root() == targetRootTransform;
}

}  // namespace Korvane::EnvironmentQuery

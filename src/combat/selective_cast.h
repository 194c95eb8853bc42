#pragma once
// Rays and sphere sweeps that pass through the colliders a condition rejects: when the first
// collider hit is rejected the cast goes on from just beyond that point with the distance
// left, so shots fly through triggers, the shooter's own body, teammates and the dead.

#include <functional>

#include "engine/physics/physics.h"

namespace Korvane {

using ColliderFilter = std::function<bool(engine::Collider*)>;

// Trigger colliders are included; a rejected hit restarts the cast 0.01 beyond it. At most
// kMaxSelectivePasses rejected colliders are passed, so a crowd cannot make a cast unbounded.
inline constexpr int kMaxSelectivePasses = 64;

bool SelectiveRaycast(engine::Vector3 origin, engine::Vector3 direction, float distance, engine::RaycastHit& hit,
                      int layerMask, const ColliderFilter& condition);
bool SelectiveSphereCast(engine::Vector3 origin, float radius, engine::Vector3 direction, float distance,
                         engine::RaycastHit& hit, int layerMask, const ColliderFilter& condition);

}  // namespace Korvane

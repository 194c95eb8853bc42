#pragma once
// The small vector and ray helpers the wall, cover and vault probes share. Turning by +90
// degrees about up maps (x, y, z) to (z, y, -x) (forward becomes right); flattening sets y
// to 0 without renormalising.

#include "engine/core/game_object.h"
#include "engine/math/vector3.h"
#include "engine/physics/physics.h"

namespace Korvane::WallProbeMath {

inline engine::Vector3 TurnRight(engine::Vector3 v) { return {v.z, v.y, -v.x}; }
inline engine::Vector3 TurnLeft(engine::Vector3 v) { return {-v.z, v.y, v.x}; }
inline engine::Vector3 Flat(engine::Vector3 v) { return {v.x, 0, v.z}; }

// Whether the collider's object is on a layer of `mask`.
inline bool InMask(const engine::Collider* collider, int mask) {
  return collider && collider->gameObject() && ((1 << collider->gameObject()->layer()) & mask) != 0;
}

// A plain ray; nothing for no reach or no layers.
inline bool Ray(engine::Vector3 origin, engine::Vector3 direction, engine::RaycastHit& hit, float distance, int mask) {
  return distance > 0 && mask != 0 && engine::Physics::Raycast(origin, direction, hit, distance, mask);
}
inline bool Ray(engine::Vector3 origin, engine::Vector3 direction, float distance, int mask) {
  engine::RaycastHit hit;
  return Ray(origin, direction, hit, distance, mask);
}

}  // namespace Korvane::WallProbeMath

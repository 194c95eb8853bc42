#pragma once
// Bullet's own answer to whether two synced convex colliders meet, for the tests that hold our
// overlap tests against it.

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include <cmath>
#include <optional>

#include "engine/physics/physics_world.h"

namespace physics_test {

// Whether GJK finds the shapes' cores within their margins; none when they are within 1e-4 of
// touching, too close to call.
inline std::optional<bool> GjkMeet(const btCollisionObject* oa, const btCollisionObject* ob) {
  const auto* sa = static_cast<const btConvexShape*>(oa->getCollisionShape());
  const auto* sb = static_cast<const btConvexShape*>(ob->getCollisionShape());
  btGjkEpaSolver2::sResults r;
  const bool found = btGjkEpaSolver2::Distance(sa, oa->getWorldTransform(), sb, ob->getWorldTransform(),
                                               ob->getWorldTransform().getOrigin() - oa->getWorldTransform().getOrigin(), r);
  const float margins = sa->getMargin() + sb->getMargin();
  if (found && std::fabs(r.distance - margins) < 1e-4f) return std::nullopt;
  return found ? r.distance <= margins : r.status == btGjkEpaSolver2::sResults::Penetrating;
}

}  // namespace physics_test

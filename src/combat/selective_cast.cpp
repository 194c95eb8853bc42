/*
 * Repeats an engine cast along one line until a hit passes the condition or the distance runs out.
 * Both public functions share that loop and differ just in the engine query they hand it.
 */
#include "combat/selective_cast.h"

namespace Korvane {
namespace {

constexpr float kStepBeyond = 0.01f;

template <class Cast>
bool Selective(engine::Vector3 origin, engine::Vector3 direction, float distance, engine::RaycastHit& hit,
               const ColliderFilter& condition, Cast cast) {
  const engine::Vector3 dir = direction.normalized();
  float travelled = 0;
  // The bound is inclusive: after 64 rejected hits there is still a 65th cast.
  for (int pass = 0; pass <= kMaxSelectivePasses; ++pass) {
    engine::RaycastHit h;
    if (!cast(origin, dir, distance - travelled, h)) return false;
    // An empty condition accepts the first hit.
    if (!condition || condition(h.collider)) {
      // The engine measured from the moved origin, so the stretch already covered is added: a
      // reject at 3 moves the start by 3.01, and a hit 2 further on reports 5.01. The caller's hit
      // is written on success alone.
      h.distance += travelled;
      hit = h;
      return true;
    }
    const float advance = h.distance + kStepBeyond;
    travelled += advance;
    if (travelled >= distance) return false;
    origin = origin + dir * advance;
  }
  return false;
}

}  // namespace

bool SelectiveRaycast(engine::Vector3 origin, engine::Vector3 direction, float distance, engine::RaycastHit& hit,
                      int layerMask, const ColliderFilter& condition) {
  return Selective(origin, direction, distance, hit, condition,
                   [&](engine::Vector3 o, engine::Vector3 d, float left, engine::RaycastHit& h) {
                     return engine::Physics::Raycast(o, d, h, left, layerMask, engine::TriggerMode::Include);
                   });
}

bool SelectiveSphereCast(engine::Vector3 origin, float radius, engine::Vector3 direction, float distance,
                         engine::RaycastHit& hit, int layerMask, const ColliderFilter& condition) {
  return Selective(origin, direction, distance, hit, condition,
                   [&](engine::Vector3 o, engine::Vector3 d, float left, engine::RaycastHit& h) {
                     return engine::Physics::SphereCast(o, radius, d, h, left, layerMask,
                                                        engine::TriggerMode::Include);
                   });
}

}  // namespace Korvane

// The Physics facade, the components' calls and the queries.

#include "engine/physics/physics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/physics_world.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

namespace engine {

using detail::EntryOfObject;
using detail::FromBt;
using detail::PhysicsEntry;
using detail::PhysicsWorld;
using detail::ShapeKind;
using detail::SweepHit;
using detail::ToBt;

namespace {

// Rays and sweeps without an end stop here: far past any level, near enough for floats.
constexpr float kFarthest = 1e5f;

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Three %g floats take at most 12 characters each, so the whole text stays under 50 and always
// fits the 96-byte buffer.
std::string Text(Vector3 v) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "(%g, %g, %g)", v.x, v.y, v.z);
  return buffer;
}

// The query's direction (unit) and length, or false with an error line.
bool CheckQuery(const char* query, Vector3 origin, Vector3 direction, float maxDistance, float radius,
                Vector3& unit, float& length) {
  // The first failing test names the reason, so a refused query logs one line even when several
  // inputs are bad.
  std::string why;
  if (!Finite(origin)) {
    why = "the origin " + Text(origin) + " is NaN or infinite";
  } else if (!Finite(direction) || direction.sqrMagnitude() < 1e-12f) {
    // The squared length is compared with 1e-12, so a direction shorter than about a millionth
    // counts as zero; normalizing it would give no usable unit vector.
    why = "the direction " + Text(direction) + " is NaN, infinite or zero";
  } else if (std::isnan(maxDistance) || maxDistance < 0) {
    // Zero is accepted, which CheckShape relies on, and so is infinity, which is cut to kFarthest
    // below.
    why = "the distance " + std::to_string(maxDistance) + " is NaN or negative";
  } else if (!(radius > 0) || !std::isfinite(radius)) {
    // The test is written as !(radius > 0) so that a NaN radius fails it too. Ray queries have no
    // radius and pass 1 to get through.
    why = "the radius " + std::to_string(radius) + " is not a positive number";
  }
  if (!why.empty()) {
    Debug::LogError(std::string("Physics.") + query + " refused: " + why);
    return false;
  }
  // The two outputs are written only on success, so a caller must not use them after a false
  // return. An infinite distance becomes 100000 here, which keeps fraction times length finite.
  unit = direction.normalized();
  length = std::min(maxDistance, kFarthest);
  return true;
}

// Runs the full query check with a direction and a distance that cannot fail, so only the position
// and the radius can be refused. The unit and length it yields are thrown away.
bool CheckShape(const char* query, Vector3 position, float radius) {
  Vector3 unit;
  float length;
  return CheckQuery(query, position, Vector3::up, 0, radius, unit, length);
}

// Global defers to the current world's setting; a mode that is neither Include nor Global leaves
// triggers out whatever that setting says.
bool HitTriggers(const PhysicsWorld& w, TriggerMode mode) {
  return mode == TriggerMode::Include || (mode == TriggerMode::Global && w.queriesHitTriggers);
}

// What every query asks of a candidate: alive in physics, on the mask, triggers as asked.
struct Filter {
  int mask;
  bool triggers;
  bool operator()(const PhysicsEntry* e) const {
    // Liveness is tested first because the tests after it read the collider and its game object.
    if (!PhysicsWorld::Live(e)) return false;
    if (!triggers && e->collider->isTrigger) return false;
    // Shifts the layer's bit down to bit 0. With mask 5 (binary 101), layer 2 gives 5 >> 2 = 1 and
    // passes, while layer 1 gives 5 >> 1 = 2, whose low bit is 0, and fails. The unsigned cast
    // makes layer 31 an ordinary bit instead of the sign.
    return ((static_cast<uint32_t>(mask) >> e->collider->gameObject()->layer()) & 1u) != 0;
  }
};

// Whether a world point lies inside the entry's shape (for the shapes that have an inside).
bool Contains(const PhysicsEntry* e, const btVector3& world) {
  // In the shape's own space the box is axis-aligned and the sphere is centred on zero, so each
  // test below needs no rotation.
  const btVector3 p = e->object->getWorldTransform().invXform(world);
  switch (e->key.kind) {
    case ShapeKind::Box:
      return std::fabs(p.x()) <= e->halfExtents.x() && std::fabs(p.y()) <= e->halfExtents.y() &&
             std::fabs(p.z()) <= e->halfExtents.z();
    case ShapeKind::Sphere:
      return p.length2() <= e->radius * e->radius;
    case ShapeKind::Capsule:
    case ShapeKind::Controller: {
      // For capsules and controllers halfExtents.x holds the index of the long axis, not a size.
      const int axis = static_cast<int>(e->halfExtents.x());
      btVector3 q = p;
      // Removes the part of the point that runs along the core segment, leaving its offset from
      // the nearest point of that segment. With half segment 0.5 and radius 0.5, a point 0.8 up
      // the axis and 0.3 aside becomes 0.3 and 0.3: 0.18 is within 0.25, so it is inside.
      q[axis] = std::max(0.0f, std::fabs(p[axis]) - e->halfSegment);
      return q.length2() <= e->radius * e->radius;
    }
    // Other kinds never count as containing the point; addSingleResult has its own test for a ray
    // that starts inside a convex shape.
    default:
      return false;
  }
}

// Receives Bullet's ray hits in one of two modes. By default it keeps the single nearest hit in
// hit, best and normal; with all set it gathers one hit per collider into hits. Bullet asks
// needsCollision about each candidate first and reports to addSingleResult only for those let
// through.
struct RayCallback : btCollisionWorld::RayResultCallback {
  Filter filter;
  btVector3 from;
  bool all = false;
  // Stays null when nothing was hit, which is how RayClosest tells a miss.
  PhysicsEntry* hit = nullptr;
  float best = 1;
  btVector3 normal{0, 0, 0};
  // Must point to a list before the ray runs when all is set; it is dereferenced without a check.
  std::vector<SweepHit>* hits = nullptr;

  RayCallback(Filter f, const btVector3& origin) : filter(f), from(origin) {
    // Bullet's group and mask have all bits set, so they exclude nothing; layers and triggers are
    // judged by the filter in needsCollision.
    m_collisionFilterGroup = -1;
    m_collisionFilterMask = -1;
    // Triangles facing away from the ray are not reported, so a mesh is hit from one side only.
    m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
  }
  // Runs before the exact shape test, so a collider that is filtered out costs no narrow-phase
  // work. Objects without an entry are refused.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const PhysicsEntry* e = EntryOfObject(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    return e && filter(e);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    PhysicsEntry* e = EntryOfObject(r.m_collisionObject);
    // Drops hits on a collider that is gone, on a shape the ray starts inside, and on a convex
    // shape hit at fraction 0, which means the same. Returning the current fraction unchanged lets
    // the search go on as if this hit had not happened.
    if (!e->ref.Get() || Contains(e, from) || (e->key.kind == ShapeKind::Convex && r.m_hitFraction <= 0))
      return m_closestHitFraction;
    // Bullet says which space the normal is in. A local one is only rotated, since a direction
    // must not pick up the object's position.
    const btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                           : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (!all) {
      // Ties go to the lower instance id; Bullet passes on only hits nearer than what we
      // return, so we return a hair more than the best.
      if (!hit || r.m_hitFraction < best || (r.m_hitFraction == best && e->id < hit->id)) {
        best = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        hit = e;
        normal = n;
        // With best at 0.5 the limit becomes the next float above it, so another collider at
        // exactly 0.5 is still reported and the ids can decide. best keeps the exact value, so the
        // distance handed out is not inflated.
        m_closestHitFraction = std::nextafter(best, 2.0f);
      }
      return m_closestHitFraction;
    }
    // A mesh can report several triangles for one ray. Each collider keeps one place in the list,
    // holding its nearest hit.
    for (SweepHit& h : *hits)
      if (h.entry == e) {
        if (r.m_hitFraction < h.fraction) h = {e, r.m_hitFraction, {}, n};
        // In this mode the fraction is never lowered, so hits farther along the ray keep arriving.
        return m_closestHitFraction;
      }
    hits->push_back({e, r.m_hitFraction, {}, n});
    return m_closestHitFraction;
  }
};

RaycastHit MakeHit(const SweepHit& h, Vector3 origin, Vector3 unit, float length, bool rayPoint) {
  RaycastHit hit;
  // Fractions run from 0 to 1 along the query: 0.25 of a length of 8 is a distance of 2.
  hit.distance = h.fraction * length;
  // A ray's point follows from its distance. A sweep's distance is how far the shape's centre
  // travelled, so its contact point has to come from the sweep itself.
  hit.point = rayPoint ? origin + unit * hit.distance : FromBt(h.point);
  btVector3 n = h.normal;
  // A zero normal is left as zero, since normalizing it would divide by zero.
  if (n.length2() > 0) n.normalize();
  hit.normal = FromBt(n);
  hit.collider = h.entry->collider;
  return hit;
}

// Nearest first, then by instance id.
void SortHits(std::vector<SweepHit>& hits) {
  // The id is needed as a second key because std::sort does not keep the order of equal elements,
  // and all the start overlaps added by SweepAll share fraction 0.
  std::sort(hits.begin(), hits.end(), [](const SweepHit& a, const SweepHit& b) {
    if (a.fraction != b.fraction) return a.fraction < b.fraction;
    return a.entry->id < b.entry->id;
  });
}

// Answers from a single pass of RayCallback in its nearest-hit mode. A null out asks only whether
// something was hit, and out is left untouched on a miss or a refusal.
bool RayClosest(const char* query, Vector3 origin, Vector3 direction, float maxDistance, int mask, TriggerMode mode,
                RaycastHit* out) {
  Vector3 unit;
  float length;
  if (!CheckQuery(query, origin, direction, maxDistance, 1, unit, length)) return false;
  PhysicsWorld& w = PhysicsWorld::Current();
  // Poses have to be brought up to date before the test, or the ray would meet colliders where
  // they used to be.
  w.SyncForQuery();
  const btVector3 from = ToBt(origin), to = ToBt(origin + unit * length);
  RayCallback cb({mask, HitTriggers(w, mode)}, from);
  w.bullet().rayTest(from, to, cb);
  if (!cb.hit) return false;
  if (out) *out = MakeHit({cb.hit, cb.best, {}, cb.normal}, origin, unit, length, true);
  return true;
}

// Every hit of a query, sorted, with what turns them into RaycastHits. The non-allocating
// forms gather into the world's scratch list, which keeps its capacity.
struct Hits {
  // Refers to a list owned by the caller or by the world, which must outlive this object. MakeHit
  // reads the entries behind it only when the results are copied out.
  std::vector<SweepHit>& list;
  Vector3 origin{0, 0, 0}, unit{0, 0, 0};
  float length = 0;
  bool rayPoint = true;
  bool ok = false;

  std::vector<RaycastHit> ToVector() const {
    std::vector<RaycastHit> out;
    out.reserve(list.size());
    for (const SweepHit& h : list) out.push_back(MakeHit(h, origin, unit, length, rayPoint));
    return out;
  }
  // Fills the caller's span and returns how many were written, not how many were found: 5 hits
  // into a span of 3 give the nearest 3 and the result 3.
  int CopyOut(std::span<RaycastHit> out) const {
    const std::size_t n = std::min(list.size(), out.size());
    for (std::size_t i = 0; i < n; ++i) out[i] = MakeHit(list[i], origin, unit, length, rayPoint);
    return static_cast<int>(n);
  }
};

void RayAll(Hits& hits, Vector3 origin, Vector3 direction, float maxDistance, int mask, TriggerMode mode,
            const char* query) {
  // Cleared before the check, so a refused query gives no results instead of those left in the
  // scratch list by an earlier one.
  hits.list.clear();
  if (!CheckQuery(query, origin, direction, maxDistance, 1, hits.unit, hits.length)) return;
  hits.origin = origin;
  hits.ok = true;
  PhysicsWorld& w = PhysicsWorld::Current();
  w.SyncForQuery();
  const btVector3 from = ToBt(origin), to = ToBt(origin + hits.unit * hits.length);
  RayCallback cb({mask, HitTriggers(w, mode)}, from);
  // Both fields are set before the ray runs: all selects gathering and hits receives it.
  cb.all = true;
  cb.hits = &hits.list;
  w.bullet().rayTest(from, to, cb);
  SortHits(hits.list);
}

// A sweep of a sphere (p0 == p1) or a capsule between two centres.
struct SweptShape {
  btSphereShape sphere{1};
  btCapsuleShape capsule{1, 1};
  // Points at one of the two members above, so the object has to stay where it was built; a copy
  // would still point into the original.
  btConvexShape* shape = nullptr;
  btTransform at;
  // Bullet's capsule height is the distance between the cap centres, without the caps. Points
  // (0,0,0) and (0,2,0) with radius 0.5 give height 2, a total length of 3 and a centre at
  // (0,1,0).
  SweptShape(Vector3 p0, Vector3 p1, float radius) : sphere(radius), capsule(radius, (p1 - p0).magnitude()) {
    const Vector3 axis = p1 - p0;
    const Vector3 mid = (p0 + p1) * 0.5f;
    at.setIdentity();
    at.setOrigin(ToBt(mid));
    // Points closer than about a millionth give no direction to turn a capsule to, so they are
    // treated as a sphere.
    if (axis.sqrMagnitude() < 1e-12f) {
      shape = &sphere;
    } else {
      shape = &capsule;
      // Bullet's btCapsuleShape stands along y, so it is turned from up to the line between the
      // points.
      at.setRotation(ToBt(Quaternion::FromToRotation(Vector3::up, axis)));
    }
  }
};

// Covers the end that CheckQuery does not see, since that takes only the first point as the
// origin.
bool CheckSecondPoint(const char* query, Vector3 p1) {
  if (Finite(p1)) return true;
  Debug::LogError(std::string("Physics.") + query + " refused: the second point " + Text(p1) + " is NaN or infinite");
  return false;
}

// A sweep checked and set up: the shape at its start, where it ends, and what it overlaps
// at the start (in the world's scratch list).
struct SweepStart {
  // Members are initialised in the order they are declared, and the order matters: unit and length
  // come before ok, whose initialiser fills them, and the world comes before the filter and list
  // that read it.
  PhysicsWorld& w = PhysicsWorld::Current();
  Vector3 unit{0, 0, 0};
  float length = 0;
  bool ok;
  // Built even for a refused query, then with radius 1 and a single centre. It is never used in
  // that case, because the constructor returns early and the callers test ok.
  SweptShape s;
  Filter filter;
  // This is the world's shared list, which Overlap also clears and fills, so no other query of
  // that kind may run while a SweepStart is in use.
  std::vector<PhysicsEntry*>& start;
  btTransform to;
  SweepStart(const char* query, Vector3 p0, Vector3 p1, float radius, Vector3 direction, float maxDistance, int mask,
             TriggerMode mode)
      : ok(CheckQuery(query, p0, direction, maxDistance, radius, unit, length) && CheckSecondPoint(query, p1)),
        s(p0, ok ? p1 : p0, ok ? radius : 1),
        filter{mask, HitTriggers(w, mode)},
        start(w.scratchEntries) {
    start.clear();
    if (!ok) return;
    w.SyncForQuery();
    // Uses the same filter as the sweep, so the list holds only colliders the caller asked about.
    // It has to be filled before the sweep, because Fresh looks candidates up in it.
    w.Overlaps(*s.shape, s.at, filter, start);
    to = s.at;
    // Only the origin moves; the shape keeps its rotation for the whole sweep.
    to.setOrigin(s.at.getOrigin() + ToBt(unit * length));
  }
  // Met on the way, not overlapped at the start.
  bool Fresh(const PhysicsEntry* e) const {
    return filter(e) && std::find(start.begin(), start.end(), e) == start.end();
  }
};

// The closest sweep hit, skipping what overlaps at the start.
bool SweepClosest(const char* query, Vector3 p0, Vector3 p1, float radius, Vector3 direction, float maxDistance,
                  int mask, TriggerMode mode, RaycastHit& out) {
  SweepStart sweep(query, p0, p1, radius, direction, maxDistance, mask, mode);
  SweepHit hit;
  // A distance of 0 cannot meet anything new, so it gives no hit even when the shape overlaps
  // something at the start. out is then left as it was.
  if (!sweep.ok || !(sweep.length > 0) ||
      !sweep.w.SweepClosest(*sweep.s.shape, sweep.s.at, sweep.to, [&](const PhysicsEntry* e) { return sweep.Fresh(e); }, hit))
    return false;
  out = MakeHit(hit, (p0 + p1) * 0.5f, sweep.unit, sweep.length, false);
  return true;
}

// Every sweep hit; what overlaps at the start at distance 0, against the direction.
void SweepAll(Hits& hits, const char* query, Vector3 p0, Vector3 p1, float radius, Vector3 direction,
              float maxDistance, int mask, TriggerMode mode) {
  hits.list.clear();
  // Set before the check so that the hits take their points from the sweep's contacts and not from
  // the line of travel.
  hits.rayPoint = false;
  SweepStart sweep(query, p0, p1, radius, direction, maxDistance, mask, mode);
  if (!sweep.ok) return;
  hits.ok = true;
  hits.unit = sweep.unit;
  hits.length = sweep.length;
  hits.origin = (p0 + p1) * 0.5f;
  // With a distance of 0 the sweep is skipped, but the overlaps below are still returned.
  if (sweep.length > 0)
    sweep.w.SweepAll(*sweep.s.shape, sweep.s.at, sweep.to, [&](const PhysicsEntry* e) { return sweep.Fresh(e); },
                     hits.list);
  // An overlap has no single contact, so the shape's middle stands in for the point. Fresh kept
  // these colliders out of the sweep, so none is listed twice, and fraction 0 sorts them to the
  // front.
  for (PhysicsEntry* e : sweep.start) hits.list.push_back({e, 0, ToBt(hits.origin), ToBt(-hits.unit)});
  SortHits(hits.list);
}

// What the shape overlaps, by instance id, into the world's scratch list.
std::vector<PhysicsEntry*>& Overlap(const char* query, Vector3 p0, Vector3 p1, float radius, int mask,
                                    TriggerMode mode) {
  PhysicsWorld& w = PhysicsWorld::Current();
  // The returned reference is to shared storage and holds only until the next query that uses it;
  // the callers copy or test it at once.
  std::vector<PhysicsEntry*>& found = w.scratchEntries;
  found.clear();
  // For a sphere both points are the same, and the first refusal skips the second check, so the
  // error is logged once.
  if (!CheckShape(query, p0, radius) || !CheckShape(query, p1, radius)) return found;
  w.SyncForQuery();
  SweptShape s(p0, p1, radius);
  w.Overlaps(*s.shape, s.at, Filter{mask, HitTriggers(w, mode)}, found);
  // A fixed order makes the result repeatable, also for callers whose span is too short and who
  // get only the lowest ids.
  std::sort(found.begin(), found.end(), [](const PhysicsEntry* a, const PhysicsEntry* b) { return a->id < b->id; });
  return found;
}

std::vector<Collider*> ToColliders(const std::vector<PhysicsEntry*>& found) {
  std::vector<Collider*> out;
  out.reserve(found.size());
  for (PhysicsEntry* e : found) out.push_back(e->collider);
  return out;
}

// Returns the number written, which is the span's size when more colliders were found than fit.
int CopyOut(const std::vector<PhysicsEntry*>& found, std::span<Collider*> out) {
  const std::size_t n = std::min(found.size(), out.size());
  for (std::size_t i = 0; i < n; ++i) out[i] = found[i]->collider;
  return static_cast<int>(n);
}

}  // namespace

// ---- settings

Transform* RaycastHit::transform() const { return collider ? collider->transform() : nullptr; }

// This and the settings after it belong to the current world, so changing the world changes what
// they read and write.
Vector3 Physics::gravity() { return PhysicsWorld::Current().gravity; }
void Physics::SetGravity(Vector3 gravity) {
  if (!Finite(gravity)) {
    // The gravity in force stays as it was.
    Debug::LogError("Physics.gravity refused: " + Text(gravity) + " is NaN or infinite");
    return;
  }
  PhysicsWorld::Current().gravity = gravity;
}
bool Physics::queriesHitTriggers() { return PhysicsWorld::Current().queriesHitTriggers; }
void Physics::SetQueriesHitTriggers(bool hit) { PhysicsWorld::Current().queriesHitTriggers = hit; }
bool Physics::autoSyncTransforms() { return PhysicsWorld::Current().autoSync_; }
void Physics::SetAutoSyncTransforms(bool sync) { PhysicsWorld::Current().autoSync_ = sync; }
void Physics::SyncTransforms() { PhysicsWorld::Current().SyncAll(); }
uint64_t Physics::SolidStamp() { return PhysicsWorld::Current().SolidStamp(); }
// The caller's stamp is both input and output. Starting from 0, the first call answers false and
// stores the current stamp; the next call then asks about changes since that moment.
bool Physics::SolidUnchangedWithin(uint64_t& stamp, const Bounds& region) {
  PhysicsWorld& w = PhysicsWorld::Current();
  // The old value is saved before the stamp is overwritten. The stamp moves on whatever the
  // answer, so a change is not reported again by the following call.
  const uint64_t since = stamp;
  stamp = w.SolidStamp();
  return since != 0 && w.SolidUnchangedWithin(since, ToBt(region.min()), ToBt(region.max()));
}

void Physics::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
  if (layer1 < 0 || layer1 > 31 || layer2 < 0 || layer2 > 31) {
    Debug::LogError("Physics.IgnoreLayerCollision refused: layers run from 0 to 31");
    return;
  }
  PhysicsWorld& w = PhysicsWorld::Current();
  // The table is written both ways round so that the order of the layers never matters: ignoring 3
  // and 5 clears bit 5 of entry 3 and bit 3 of entry 5.
  auto set = [&](int a, int b) {
    if (ignore) w.layerMask_[a] &= ~(1u << b);
    else w.layerMask_[a] |= 1u << b;
  };
  set(layer1, layer2);
  set(layer2, layer1);
  // CharacterController::Move repeats a remembered answer while nothing solid has changed nearby;
  // without this call a standing controller could keep an answer made under the old layer table.
  w.SolidChangedEverywhere();  // a controller's move meets other layers now
}

bool Physics::GetIgnoreLayerCollision(int layer1, int layer2) {
  // Layers out of range read as not ignored, without the error line the setter writes.
  if (layer1 < 0 || layer1 > 31 || layer2 < 0 || layer2 > 31) return false;
  return !PhysicsWorld::Current().LayersMeet(layer1, layer2);
}

void Physics::IgnoreCollision(Collider* a, Collider* b, bool ignore) {
  if (!a || !b) {
    Debug::LogError("Physics.IgnoreCollision refused: a collider is missing");
    return;
  }
  PhysicsWorld::Current().SetIgnored(a, b, ignore);
}

bool Physics::GetIgnoreCollision(Collider* a, Collider* b) {
  if (!a || !b) return false;
  return PhysicsWorld::Current().IgnoredIds(a->GetInstanceID(), b->GetInstanceID());
}

// ---- rays

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask,
                      TriggerMode triggers) {
  return RayClosest("Raycast", origin, direction, maxDistance, layerMask, triggers, &hit);
}
bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask, TriggerMode triggers) {
  return RayClosest("Raycast", origin, direction, maxDistance, layerMask, triggers, nullptr);
}
std::vector<RaycastHit> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                                            TriggerMode triggers) {
  // This form gathers into a list of its own, while the non-allocating one borrows the world's
  // scratch list.
  std::vector<SweepHit> list;
  Hits hits{list};
  RayAll(hits, origin, direction, maxDistance, layerMask, triggers, "RaycastAll");
  return hits.ToVector();
}
int Physics::RaycastNonAlloc(Vector3 origin, Vector3 direction, std::span<RaycastHit> results, float maxDistance,
                             int layerMask, TriggerMode triggers) {
  Hits hits{PhysicsWorld::Current().scratchHits};
  RayAll(hits, origin, direction, maxDistance, layerMask, triggers, "RaycastNonAlloc");
  return hits.CopyOut(results);
}
bool Physics::Linecast(Vector3 start, Vector3 end, RaycastHit& hit, int layerMask, TriggerMode triggers) {
  // A line with almost no length is a plain miss, not an error. Ends that are NaN or infinite pass
  // on to RayClosest, which logs the refusal.
  if (Finite(start) && Finite(end) && (end - start).sqrMagnitude() < 1e-12f) return false;
  // The length of the line is the maximum distance, so nothing beyond the end is reported.
  return RayClosest("Linecast", start, end - start, (end - start).magnitude(), layerMask, triggers, &hit);
}
bool Physics::Linecast(Vector3 start, Vector3 end, int layerMask, TriggerMode triggers) {
  RaycastHit hit;
  return Linecast(start, end, hit, layerMask, triggers);
}

// ---- sweeps and overlaps

bool Physics::SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit, float maxDistance,
                         int layerMask, TriggerMode triggers) {
  // Giving the same point twice makes SweptShape choose its sphere.
  return SweepClosest("SphereCast", origin, origin, radius, direction, maxDistance, layerMask, triggers, hit);
}
int Physics::SphereCastNonAlloc(Vector3 origin, float radius, Vector3 direction, std::span<RaycastHit> results,
                                float maxDistance, int layerMask, TriggerMode triggers) {
  Hits hits{PhysicsWorld::Current().scratchHits};
  SweepAll(hits, "SphereCastNonAlloc", origin, origin, radius, direction, maxDistance, layerMask, triggers);
  return hits.CopyOut(results);
}
bool Physics::CapsuleCast(Vector3 point1, Vector3 point2, float radius, Vector3 direction, RaycastHit& hit,
                          float maxDistance, int layerMask, TriggerMode triggers) {
  return SweepClosest("CapsuleCast", point1, point2, radius, direction, maxDistance, layerMask, triggers, hit);
}
std::vector<Collider*> Physics::OverlapSphere(Vector3 position, float radius, int layerMask, TriggerMode triggers) {
  return ToColliders(Overlap("OverlapSphere", position, position, radius, layerMask, triggers));
}
int Physics::OverlapSphereNonAlloc(Vector3 position, float radius, std::span<Collider*> results, int layerMask,
                                   TriggerMode triggers) {
  return CopyOut(Overlap("OverlapSphereNonAlloc", position, position, radius, layerMask, triggers), results);
}
std::vector<Collider*> Physics::OverlapCapsule(Vector3 point0, Vector3 point1, float radius, int layerMask,
                                               TriggerMode triggers) {
  return ToColliders(Overlap("OverlapCapsule", point0, point1, radius, layerMask, triggers));
}
int Physics::OverlapCapsuleNonAlloc(Vector3 point0, Vector3 point1, float radius, std::span<Collider*> results,
                                    int layerMask, TriggerMode triggers) {
  return CopyOut(Overlap("OverlapCapsuleNonAlloc", point0, point1, radius, layerMask, triggers), results);
}
bool Physics::CheckSphere(Vector3 position, float radius, int layerMask, TriggerMode triggers) {
  // Gathers and sorts all the overlaps just to see whether there are any, so it costs as much as
  // OverlapSphere without the copy.
  return !Overlap("CheckSphere", position, position, radius, layerMask, triggers).empty();
}

// ---- colliders

Collider::Collider() {
  // Without a world there is nothing to register with. physics_ then stays null, which the
  // destructor and the other methods test before they use it.
  if (World::CurrentOrNull()) PhysicsWorld::Current().Register(this);
}

Collider::~Collider() {
  if (physics_) physics_->Unregister(this);
}

void Collider::BeforeRelease() {
  if (physics_) physics_->Release(this);
}

Rigidbody* Collider::attachedRigidbody() const {
  // Asks physics while the collider is registered and attached to an object; otherwise the search
  // goes through the component hierarchy.
  if (physics_ && entry_ && gameObject()) return physics_->AttachedBody(*entry_);
  return GetComponentInParent<Rigidbody>(true);
}

Bounds Collider::bounds() const {
  Bounds b{transform() ? transform()->position() : Vector3{0, 0, 0}, {0, 0, 0}};
  if (!physics_) return b;
  // Brings poses up to date before the entry is examined, so the box matches where the object is
  // now.
  physics_->SyncForQuery();
  if (!entry_ || !entry_->inWorld) return b;
  btVector3 lo, hi;
  entry_->shape->getAabb(entry_->object->getWorldTransform(), lo, hi);
  b.SetMinMax(FromBt(lo), FromBt(hi));
  return b;
}

Vector3 Collider::ClosestPoint(Vector3 position) const {
  if (!physics_) return position;
  physics_->SyncForQuery();
  if (!entry_ || !entry_->inWorld) return position;
  const PhysicsEntry* e = entry_;
  const btTransform& x = e->object->getWorldTransform();
  btVector3 p = x.invXform(ToBt(position));
  switch (e->key.kind) {
    case ShapeKind::Box:
      // Clamping each axis gives the nearest point of a box: with half extents of 1, (3, 0.5, 0)
      // becomes (1, 0.5, 0). A point inside is unchanged.
      for (int i = 0; i < 3; ++i) p[i] = std::clamp(p[i], -e->halfExtents[i], e->halfExtents[i]);
      return FromBt(x * p);
    case ShapeKind::Sphere:
      // Only a point outside is pulled back to the surface, which also keeps the centre itself
      // from being normalized.
      if (p.length2() > e->radius * e->radius) p = p.normalized() * e->radius;
      return FromBt(x * p);
    case ShapeKind::Capsule:
    case ShapeKind::Controller: {
      const int axis = static_cast<int>(e->halfExtents.x());
      btVector3 c(0, 0, 0);
      // c is the nearest point of the core segment, and the rest is the sphere case around it.
      // Along y with half segment 0.5 and radius 0.5, the point (2, 0.2, 0) gives c = (0, 0.2, 0)
      // and the result (0.5, 0.2, 0).
      c[axis] = std::clamp(p[axis], -e->halfSegment, e->halfSegment);
      const btVector3 d = p - c;
      if (d.length2() > e->radius * e->radius) p = c + d.normalized() * e->radius;
      return FromBt(x * p);
    }
    default:
      return bounds().ClosestPoint(position);
  }
}

// ---- bodies

Rigidbody::Rigidbody() {
  if (World::CurrentOrNull()) PhysicsWorld::Current().Register(this);
}
Rigidbody::~Rigidbody() {
  if (physics_) physics_->Unregister(this);
}
void Rigidbody::BeforeRelease() {
  if (physics_) physics_->Release(this);
}

namespace {
btRigidBody* BodyOf(detail::PhysicsWorld* w, detail::BodyEntry* e) {
  if (!w || !e) return nullptr;
  // Syncs before the body is fetched, so callers act on current state. The result can be null and
  // has to be tested.
  w->Sync();
  return e->body();
}
// The body with a kinematic switch made since the last sync already applied, so that a push
// right after the switch (a ragdoll's death impulse) acts on the dynamic body.
btRigidBody* SwitchedBodyOf(detail::PhysicsWorld* w, detail::BodyEntry* e, bool kinematic) {
  btRigidBody* b = BodyOf(w, e);
  // The full sync runs only when the switch has not been applied yet, so ordinary pushes do not
  // pay for it. The body is fetched again afterwards instead of trusting the earlier pointer.
  if (b && e->appliedKinematic != (kinematic ? 1 : 0)) {
    w->SyncAll();
    b = e->body();
  }
  return b;
}

// The linear or angular velocity: the body's while it simulates, else the one it will start
// with.
Vector3 ReadVelocity(detail::PhysicsWorld* w, detail::BodyEntry* e, bool kinematic, bool linear) {
  btRigidBody* b = BodyOf(w, e);
  if (b && !kinematic) return FromBt(linear ? b->getLinearVelocity() : b->getAngularVelocity());
  // A kinematic body answers with the stored velocity, not with what Bullet holds; without an
  // entry the answer is zero.
  return e ? (linear ? e->pendingVelocity : e->pendingAngular) : Vector3{0, 0, 0};
}
void WriteVelocity(detail::PhysicsWorld* w, detail::BodyEntry* e, const Rigidbody& r, Vector3 v, bool linear) {
  if (!Finite(v)) {
    Debug::LogError(std::string("Rigidbody.") + (linear ? "velocity" : "angularVelocity") + " refused on '" +
                    r.name() + "': " + Text(v) + " is NaN or infinite");
    return;
  }
  // Stored even when a body exists, because ReadVelocity answers from here while the body is
  // kinematic or absent.
  if (e) (linear ? e->pendingVelocity : e->pendingAngular) = v;
  if (btRigidBody* b = BodyOf(w, e)) {
    if (linear) b->setLinearVelocity(ToBt(v));
    else b->setAngularVelocity(ToBt(v));
    // Bullet lets resting bodies sleep and does not move them, so the body is woken for the new
    // velocity to take effect.
    b->activate(true);
  }
}

}  // namespace

Vector3 Rigidbody::velocity() const { return ReadVelocity(physics_, entry_, isKinematic, true); }
void Rigidbody::SetVelocity(Vector3 v) { WriteVelocity(physics_, entry_, *this, v, true); }
Vector3 Rigidbody::angularVelocity() const { return ReadVelocity(physics_, entry_, isKinematic, false); }
void Rigidbody::SetAngularVelocity(Vector3 v) { WriteVelocity(physics_, entry_, *this, v, false); }
Vector3 Rigidbody::centerOfMass() const {
  btRigidBody* b = BodyOf(physics_, entry_);
  // A body is only returned when entry_ is set, so the entry can be read here without another
  // test.
  return b ? FromBt(entry_->collider->offset) : Vector3{0, 0, 0};
}
Vector3 Rigidbody::worldCenterOfMass() const {
  btRigidBody* b = BodyOf(physics_, entry_);
  return b ? FromBt(b->getCenterOfMassPosition()) : position();
}
Vector3 Rigidbody::position() const { return transform()->position(); }
Quaternion Rigidbody::rotation() const { return transform()->rotation(); }

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
  if (!Finite(force)) {
    Debug::LogError("Rigidbody.AddForce refused on '" + name() + "': " + Text(force) + " is NaN or infinite");
    return;
  }
  btRigidBody* b = SwitchedBodyOf(physics_, entry_, isKinematic);
  // Pushes on a kinematic body are dropped, not kept for when it becomes dynamic.
  if (!b || isKinematic) return;
  const btVector3 f = ToBt(force);
  switch (mode) {
    case ForceMode::Force: b->applyCentralForce(f); break;
    // Dividing by the inverse mass multiplies by the mass, which cancels it out of the motion: for
    // mass 2 the inverse is 0.5, so 10 becomes a force of 20 and an acceleration of 10.
    case ForceMode::Acceleration: b->applyCentralForce(f / b->getInvMass()); break;
    case ForceMode::Impulse: b->applyCentralImpulse(f); break;
    // Adds to the velocity directly, so mass plays no part; Impulse also acts at once, but its
    // change is divided by the mass.
    case ForceMode::VelocityChange: b->setLinearVelocity(b->getLinearVelocity() + f); break;
  }
  b->activate(true);
}

void Rigidbody::AddTorque(Vector3 torque, ForceMode mode) {
  if (!Finite(torque)) {
    Debug::LogError("Rigidbody.AddTorque refused on '" + name() + "': " + Text(torque) + " is NaN or infinite");
    return;
  }
  btRigidBody* b = SwitchedBodyOf(physics_, entry_, isKinematic);
  if (!b || isKinematic) return;
  const btVector3 t = ToBt(torque);
  switch (mode) {
    case ForceMode::Force: b->applyTorque(t); break;
    // The inverse of the inverse inertia tensor is the inertia itself, so the torque produces the
    // asked angular acceleration whatever the body's shape. The world-space tensor is used because
    // the torque is in world space.
    case ForceMode::Acceleration: b->applyTorque(b->getInvInertiaTensorWorld().inverse() * t); break;
    case ForceMode::Impulse: b->applyTorqueImpulse(t); break;
    case ForceMode::VelocityChange: b->setAngularVelocity(b->getAngularVelocity() + t); break;
  }
  b->activate(true);
}

void Rigidbody::MovePosition(Vector3 position) {
  if (!Finite(position)) {
    Debug::LogError("Rigidbody.MovePosition refused on '" + name() + "': " + Text(position) + " is NaN or infinite");
    return;
  }
  if (!entry_) return;
  // Only records the target; neither the body nor the transform moves in this call. A second call
  // before the target is taken up replaces the first.
  entry_->hasMove = true;
  entry_->move = position;
}

CharacterJoint::CharacterJoint() {
  // Joints follow the same pattern as colliders and bodies: registered with the current world if
  // there is one, and skipped on release and destruction when physics_ is null.
  if (World::CurrentOrNull()) PhysicsWorld::Current().Register(this);
}
CharacterJoint::~CharacterJoint() {
  if (physics_) physics_->Unregister(this);
}
void CharacterJoint::BeforeRelease() {
  if (physics_) physics_->Release(this);
}

}  // namespace engine

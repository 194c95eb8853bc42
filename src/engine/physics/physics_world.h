#pragma once
// The physics of one world over Bullet: the module's own state, not for other modules.

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/math/matrix4x4.h"
#include "engine/physics/physics.h"

namespace engine::detail {

enum class ShapeKind { Box, Sphere, Capsule, Mesh, Convex, Terrain, Controller };

// What a shape was built from: a change rebuilds it.
struct ShapeKey {
  ShapeKey() { std::memset(static_cast<void*>(this), 0, sizeof *this); }
  ShapeKind kind = ShapeKind::Box;
  float values[12] = {};
  const void* data = nullptr;
  std::size_t counts[2] = {};
  // Bitwise, so that a NaN matches itself and bad data is not refused again every sync.
  bool operator==(const ShapeKey& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};

struct BodyEntry;
struct PhysicsEntry;

// The colliders on one transform, queued on the world when that transform's pose changes.
struct EntryWatch : PoseWatch {
  std::vector<PhysicsEntry*> entries;
  std::size_t index = 0;  // in the world's list
};

struct PhysicsEntry {
  Collider* collider = nullptr;
  // The shape and the object come first: every step and every report reads the object.
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btStridingMeshInterface> mesh;
  std::unique_ptr<btCollisionObject> object;  // a btRigidBody when it carries a body
  Ref<Collider> ref;
  int id = 0;
  bool isController = false;
  // What a trigger report asks of this entry for each of its pairs, read once per report
  // (`sideRound`): nothing a report asks about changes while it gathers its pairs.
  uint32_t sideRound = 0;
  bool sideMeets = false;  // TakesPart
  bool sideMoves = false;
  bool sideHeard = false;  // its object has trigger handlers
  int sideLayer = 0;
  const Transform* sideRoot = nullptr;

  // What every step reads of every entry comes first, side by side.
  ShapeKind kind = ShapeKind::Box;
  bool kindKnown = false;
  bool built = false;
  bool bad = false;  // the last build was refused; `key` holds the refused data
  bool inWorld = false;
  bool proxyTrigger = false;  // whether its broadphase proxy was made as a trigger's
  // Its collider disabled or its object inactive: it makes no pairs in the broadphase (the
  // steps and reports would refuse every one), though queries still walk past it.
  bool idle = false;
  // Named in an ignored pair at some time: only a pair of two such entries is looked up.
  bool mayIgnore = false;
  bool inactive = false;  // its object, when last synced (activation changes queue a sync)
  std::size_t record = 0;  // its place in the world's step records
  Vector3 scale{1, 1, 1};
  ShapeKey key;
  bool hasScale = false;
  Matrix4x4 scalePose{};  // the pose `scale` was read at
  std::vector<btVector3> vertices;
  std::vector<int> indices;
  std::vector<float> heights;

  // The shape's local frame relative to the object (the centre, scaled).
  btVector3 offset{0, 0, 0};
  // Analytic extents for containment and closest points: box half-size, or radius and
  // half the segment (capsule and controller, along local y).
  btVector3 halfExtents{0, 0, 0};
  float radius = 0;
  float halfSegment = 0;

  Matrix4x4 pose{};
  bool hasPose = false;
  bool badPose = false;
  bool relink = true;    // the rigid body it carries is to be found again
  bool pending = false;  // in the world's list of entries to sync whatever moved
  bool released = false;  // its collider is being destroyed
  EntryWatch* watch = nullptr;
  Rigidbody* linkedBody = nullptr;
  BodyEntry* body = nullptr;

  // The rigid body on its object or nearest ancestor, and its hierarchy's root, found again
  // only when the world's hierarchy or components changed.
  Rigidbody* attached = nullptr;
  const Transform* root = nullptr;
  uint64_t attachedVersion = ~uint64_t{0};
  // Its Bullet object's pose as a trigger report last read it, and a count that moves on with
  // every change of that pose and every rebuild: an overlap found between two counts holds
  // while neither moves on (read at most once per report: `poseRound`).
  btTransform reportPose = btTransform::getIdentity();
  uint32_t poseSerial = 0;
  uint32_t poseRound = 0;
  // Its object's trigger handlers, found again only when that object's components changed.
  std::vector<std::pair<Ref<Component>, ITriggerHandler*>> handlers;
  uint32_t handlersVersion = 0;
  bool handlersKnown = false;
  // A controller's last move when it moved nothing (a standing soldier pressed into the
  // floor): the same start, motion and settings, with nothing solid changed within its reach
  // since `stamp`, move nothing again and touch what it touched. No stamp: nothing kept.
  struct StillMove {
    uint64_t stamp = 0;
    btTransform start = btTransform::getIdentity();
    btVector3 motion{0, 0, 0};
    float skin = 0, slopeLimit = 0, stepOffset = 0;
    bool grounded = false;
    bool pressedDown = false;  // straight down, and stopped by what it stands on
    uint8_t flags = 0;
  } still;
};

// What each step reads of every collider, side by side (the entries and colliders lie apart in
// memory): the collider's flags and first six shape values as its entry last took them.
struct StepRecord {
  const Collider* collider = nullptr;
  PhysicsEntry* entry = nullptr;
  float values[6] = {};
  ShapeKind kind = ShapeKind::Box;
  // The entry is up to date with what is recorded here: a step that finds the collider as
  // recorded has nothing to do for it. Anything that changes the entry otherwise clears it.
  bool steady = false;
  bool enabled = false;
  bool trigger = false;
  bool listed = false;  // a trigger in the world: listed for the reports
  bool controller = false;  // the entry's isController, beside the flags SolidStamp reads
};

struct BodyEntry {
  Rigidbody* rigidbody = nullptr;
  Ref<Rigidbody> ref;
  PhysicsEntry* collider = nullptr;  // the collider whose object is the btRigidBody
  btRigidBody* body() const { return collider ? static_cast<btRigidBody*>(collider->object.get()) : nullptr; }
  bool hasMove = false;
  Vector3 move{0, 0, 0};
  Vector3 pendingVelocity{0, 0, 0};
  Vector3 pendingAngular{0, 0, 0};
  bool refSet = false;
  float appliedMass = -1;
  int appliedKinematic = -1;
  int appliedGravity = -1;
  float appliedDrag = -1;  // what the body's damping was set from
  float appliedAngularDrag = -1;
  bool parked = false;  // simulated, on an inactive object: out of the steps
  bool released = false;  // its body is being destroyed
};

struct JointEntry {
  CharacterJoint* joint = nullptr;
  Ref<CharacterJoint> ref;
  std::unique_ptr<btConeTwistConstraint> constraint;
  btRigidBody* a = nullptr;
  btRigidBody* b = nullptr;
  bool refSet = false;
  // The rigid body on the joint's own object, found again only when that object's components
  // changed (every step asks).
  Rigidbody* own = nullptr;
  uint32_t ownVersion = 0;
  bool ownKnown = false;
  // The world's bodies as the constraint was last judged against them (`bodiesVersion_`), and
  // the connected body it was judged for: while both hold, so does the constraint.
  uint64_t bodiesVersion = 0;
  HandleBits connected;
  bool released = false;  // the joint is being destroyed: its constraint is gone
};

struct SweepHit {
  PhysicsEntry* entry = nullptr;
  float fraction = 1;
  btVector3 point{0, 0, 0};
  btVector3 normal{0, 0, 0};
};

// A capsule or a sphere as Bullet's narrow phase sees it: a segment (a point for a sphere)
// inflated by its radius, which is the shape's whole margin.
struct RoundShape {
  btVector3 a{0, 0, 0}, b{0, 0, 0};
  btScalar radius = 0;
};
// Whether `shape` at `at` is round (an unscaled capsule or sphere), and its segment and radius.
bool AsRound(const btCollisionShape& shape, const btTransform& at, RoundShape& out);
// The closest points of two round shapes' segments.
void ClosestOfSegments(const RoundShape& p, const RoundShape& q, btVector3& onP, btVector3& onQ);

// How a sweep meets one other shape where it starts. Far: the shapes are more than Bullet's
// contact tolerance apart, so the sweep must be run. Otherwise they start in contact, and
// Bullet's answer is known without sweeping: Hit, at fraction 0 (`normal` from the other toward
// the cast shape, `point` on the other's surface), when the motion heads into the other; Skip
// when it leaves it (nothing is reported for the other).
enum class StartTouch { Far, Hit, Skip };

// Where two shapes stand at a sweep's start, as Bullet's sweep finds it (negative: inside).
struct StartContact {
  bool found = false;
  btScalar distance = 0;
  btVector3 normal{0, 0, 0};  // from the other toward the cast shape
  btVector3 point{0, 0, 0};   // on the other
};
// The start contact of two round shapes from their segments' closest points; false when the
// segments cross (no direction parts them) and Bullet's own solver must decide.
bool RoundContact(const RoundShape& cast, const RoundShape& other, StartContact& out);

class PhysicsWorld {
 public:
  PhysicsWorld();
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  static PhysicsWorld& Current();
  static PhysicsWorld* Of(const Collider* c) { return c->physics_; }
  static PhysicsEntry* EntryOf(const Collider* c) { return c->entry_; }

  void Register(Collider* c);
  void Unregister(Collider* c);
  void Register(Rigidbody* r);
  void Unregister(Rigidbody* r);
  void Register(CharacterJoint* j);
  void Unregister(CharacterJoint* j);
  // A body's place in the simulation changed: every joint is judged again at the next sync.
  void BodiesChanged() { ++bodiesVersion_; }
  // A body or joint is being destroyed: a joint's constraint goes at once, and a joint
  // connected to a body that goes holds to the world from the next sync on.
  void Release(Rigidbody* r);
  void Release(CharacterJoint* j);

  // Brings up to date the entries whose transforms moved (their own or an ancestor's) and
  // those added or relinked since: nothing else is visited.
  void Sync();
  // Sync, then every entry's shape fields, every body's settings and the joints: at each
  // physics step and at SyncTransforms().
  void SyncAll();
  // Before a query: follows autoSyncTransforms.
  void SyncForQuery() {
    if (autoSync_) Sync();
  }
  // One entry, whatever else moved.
  void SyncOne(PhysicsEntry& e) { SyncEntry(e); }
  // The collider is being destroyed: it leaves the queries now, and the colliders it
  // touched hear their Exit naming it while it still resolves.
  void Release(Collider* c);
  // How many entries the last Sync or SyncAll brought up to date (for tests).
  std::size_t lastSyncVisits() const { return visits_; }
  // How many pairs the last trigger report tested for overlap (for tests and benchmarks);
  // a pair whose two shapes stand as at the last report keeps its answer untested.
  std::size_t lastTriggerTests() const { return triggerTests_; }

  Rigidbody* AttachedBody(PhysicsEntry& e);
  const Transform* RootOf(PhysicsEntry& e);
  // Whether the shapes of two entries in the world overlap now, touching included: a boolean
  // test for convex shapes (no contact generation), the closest points otherwise.
  bool Overlap(const PhysicsEntry& a, const PhysicsEntry& b);
  bool ObjectsOverlap(btCollisionObject* a, btCollisionObject* b);

  void Simulate();
  void ReportTriggers();
  void KeepMovedAmongMoving();
  void ApplyGravity();

  // Whether an entry takes part now (alive, enabled, active, shape in the world).
  static bool Live(const PhysicsEntry* e);
  // Live, and, for a controller, detecting collisions: whether it can meet anything.
  static bool TakesPart(const PhysicsEntry* e);
  bool LayersMeet(int a, int b) const { return (layerMask_[a] >> b) & 1u; }
  bool Ignored(const PhysicsEntry* a, const PhysicsEntry* b) const;
  // IgnoreCollision: the broadphase drops a pair that is ignored and finds it again when it
  // no longer is, so that the steps and reports never walk past it.
  void SetIgnored(Collider* a, Collider* b, bool ignore);
  bool IgnoredIds(int a, int b) const { return ignoredPairs.count(PairKey(a, b)) != 0; }
  bool Meet(const PhysicsEntry* a, const PhysicsEntry* b) const;

  // Closest sweep of `shape` from `from` to `to` (rotation `rotation`), skipping `self` and
  // what `accept` refuses. Returns false with no hit.
  template <class Accept>
  bool SweepClosest(const btConvexShape& shape, const btTransform& from, const btTransform& to, Accept accept,
                    SweepHit& hit);
  template <class Accept>
  void SweepAll(const btConvexShape& shape, const btTransform& from, const btTransform& to, Accept accept,
                std::vector<SweepHit>& hits);
  // Every entry the shape overlaps at `at`, with `accept`, in no order, each once.
  template <class Accept>
  void Overlaps(btCollisionShape& shape, const btTransform& at, Accept accept, std::vector<PhysicsEntry*>& out);
  // A sweep's start against one convex other: Bullet's answer for a start in contact, found
  // without its penetration-depth solve for round pairs and, for the others, that solve's
  // result kept for the same start (a controller held inside another repeats its start every
  // pass and frame). `round` says whether `castRound` holds the cast shape.
  StartTouch TouchAtStart(const btConvexShape& cast, const btTransform& from, const btTransform& to, bool round,
                          const RoundShape& castRound, const btCollisionObject& other, btVector3& normal,
                          btVector3& point);
  // A count that moves on whenever a query that ignores triggers could answer otherwise: a
  // solid collider moved, came or went, a shape was built or removed, a body was simulated,
  // any collider's enabled, trigger, active or layer state or a controller's detectCollisions
  // changed (plain fields, looked over here), or the collision rules did. Equal counts and
  // equal queries give equal answers.
  uint64_t SolidStamp();
  // Whether, since SolidStamp gave `since`, every change that moved the count on lay outside
  // the box lo..hi: a solid collider's move (a simulated body's in a step too) counts only
  // where it was and where it went, every other change counts everywhere. A query that
  // reaches nothing outside the box answers as it did. False once more changes came than are
  // remembered. SolidStamp first: it looks over the plain fields.
  bool SolidUnchangedWithin(uint64_t since, const btVector3& lo, const btVector3& hi) const;
  // A solid object was moved outside Sync (a controller's move) from the box oldLo..oldHi to
  // where its broadphase box now is.
  void NoteSolidMoved(const btCollisionObject& o, const btVector3& oldLo, const btVector3& oldHi);
  // A change with no place in space (the layer matrix, the ignored pairs): every kept answer
  // is found again.
  void SolidChangedEverywhere() { solidEverywhere_ = ++solidVersion_; }
  // How many start contacts were solved by Bullet's solver rather than found kept (for tests).
  std::size_t startContactSolves() const { return startSolves_; }

  btDiscreteDynamicsWorld& bullet() { return *world_; }

  Vector3 gravity{0, -9.81f, 0};
  bool queriesHitTriggers = true;
  bool autoSync_ = true;
  uint32_t layerMask_[32];
  std::unordered_set<uint64_t> ignoredPairs;  // PairKey of the two instance ids
  // The queries' scratch lists: kept with their capacity, so that the non-allocating forms
  // do not allocate once warm. One query at a time (main thread).
  std::vector<SweepHit> scratchHits;
  std::vector<PhysicsEntry*> scratchEntries;

 private:
  bool SyncEntry(PhysicsEntry& e);
  bool SyncShapeAndPose(PhysicsEntry& e);
  void Record(PhysicsEntry& e);
  void MarkPending(PhysicsEntry& e);
  void Watch(PhysicsEntry& e, Transform* t);
  void DropWatch(EntryWatch* w);
  void SetIdle(PhysicsEntry& e, bool idle);
  void DeliverReport(int kind, const Ref<Collider>& to, Collider* other);
  uint32_t PoseSerial(PhysicsEntry& e);
  bool KeptOverlap(btBroadphasePair& pair, PhysicsEntry& a, PhysicsEntry& b);
  const std::vector<std::pair<Ref<Component>, ITriggerHandler*>>& HandlersOf(PhysicsEntry& e);
  void FindUpwards(PhysicsEntry& e);
  bool Moves(PhysicsEntry& e) { return e.isController || AttachedBody(e) != nullptr; }
  // The entry's side fields, current for this report.
  const PhysicsEntry& ReportSide(PhysicsEntry& e);
  bool Build(PhysicsEntry& e, const ShapeKey& key, Rigidbody* body);
  void RemoveObject(PhysicsEntry& e);
  void SyncBody(BodyEntry& b);
  void SyncJoint(JointEntry& j);
  void JudgeJoint(JointEntry& j);
  void WakeEnds(const JointEntry& j);
  void HoldIfUnmoved(JointEntry& j);
  void LogBad(PhysicsEntry& e, const std::string& why);

  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btBroadphaseInterface> broadphase_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;
  std::unique_ptr<btOverlapFilterCallback> filter_;

  std::vector<std::unique_ptr<PhysicsEntry>> entries_;
  std::vector<StepRecord> records_;
  std::vector<std::unique_ptr<BodyEntry>> bodies_;
  std::vector<std::unique_ptr<JointEntry>> joints_;
  std::vector<std::unique_ptr<EntryWatch>> watches_;
  std::vector<PhysicsEntry*> pending_;
  std::vector<PhysicsEntry*> pendingWork_;
  std::vector<PoseWatch*> moved_;
  std::vector<BodyEntry*> freshBodies_;
  std::vector<PhysicsEntry*> triggers_;  // the triggers found by the last SyncAll
  std::size_t visits_ = 0;
  std::size_t triggerTests_ = 0;
  uint32_t reportRound_ = 0;
  uint64_t bodiesVersion_ = 1;
  World::PhaseToken simulateToken_ = 0;
  World::PhaseToken reportToken_ = 0;
  World* owner_ = nullptr;

  // The two colliders of a touching pair, lower instance id first. A destroyed collider's
  // pairs end in Release, while it still resolves.
  struct Pair {
    Ref<Collider> a, b;
    // Whether each side's object had trigger handlers when the pair was found: while the
    // world's components stay as they were then, a side without any hears nothing.
    bool heardA = true, heardB = true;
  };
  // Sorted by key: the two instance ids, lower one in the high half.
  using PairList = std::vector<std::pair<uint64_t, Pair>>;
  static uint64_t PairKey(int a, int b) {
    return (uint64_t{static_cast<uint32_t>(std::min(a, b))} << 32) | static_cast<uint32_t>(std::max(a, b));
  }
  struct Report {
    int kind;  // 0 enter, 1 stay, 2 exit
    Pair pair;
  };
  PairList pairs_;
  PairList pairsNow_;
  PairList pairsFound_;  // this report's pairs as found, before they are put in key order
  std::vector<std::pair<uint64_t, uint32_t>> pairOrder_;  // key and place in pairsFound_
  std::vector<uint64_t> foundKeys_;  // the keys of pairsFound_ as they were put in order
  std::vector<Report> reports_;
  std::vector<uint8_t> pairsNowWere_;  // for each of pairsNow_, whether pairs_ holds it too
  std::vector<std::pair<Ref<Component>, ITriggerHandler*>> handlers_;

  // The start contacts last solved, each for its exact start: both shapes (the cast one by its
  // kind and size too, since a query's shape is made anew each time), both poses, and the
  // shape version (any entry's shape built or removed since makes them stale).
  struct KeptContact {
    const btCollisionShape* cast = nullptr;
    const btCollisionShape* other = nullptr;
    int castType = 0;
    btScalar castMargin = 0;
    btVector3 castExtent{0, 0, 0};
    btTransform from, at;
    uint64_t version = 0;
    StartContact contact;
  };
  bool SolveStart(const btConvexShape& cast, const btTransform& from, const btCollisionObject& other, StartContact& out);
  std::array<KeptContact, 16> kept_{};
  std::size_t keptNext_ = 0;
  uint64_t shapeVersion_ = 1;
  uint64_t solidVersion_ = 1;
  // The count of the last change that was not bounded in space, and the last moves' boxes.
  uint64_t solidEverywhere_ = 1;
  struct SolidMove {
    uint64_t version = 0;
    btVector3 lo{0, 0, 0}, hi{0, 0, 0};
  };
  std::array<SolidMove, 256> solidMoves_{};
  std::size_t solidMovesNext_ = 0;
  void NoteSolidBox(const btVector3& lo, const btVector3& hi);
  // Each simulated body the step may move, with where it stood before it.
  struct StepStart {
    const btRigidBody* body = nullptr;
    btTransform pose;
    btVector3 lo, hi;
  };
  std::vector<StepStart> stepStarts_;
  // The frame of the last step (see KeepMovedAmongMoving).
  long long lastStepFrame_ = -1;
  // The gravity the bodies were last given (a body added later takes the world's own).
  btVector3 givenGravity_{0, 0, 0};
  bool gravityGiven_ = false;
  std::vector<btDbvtProxy*> keptAmongMoving_;
  // Each step record's collider flags as SolidStamp last saw them (`passThrough`: a controller
  // that others pass through).
  struct SeenFlags {
    const Collider* collider = nullptr;
    int layer = 0;
    bool enabled = false, trigger = false, active = false, passThrough = false;
    bool operator==(const SeenFlags&) const = default;
  };
  std::vector<SeenFlags> seen_;
  std::size_t startSolves_ = 0;
};

inline PhysicsEntry* EntryOfObject(const btCollisionObject* o) { return static_cast<PhysicsEntry*>(o->getUserPointer()); }
inline btVector3 ToBt(Vector3 v) { return {v.x, v.y, v.z}; }
inline Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
inline Quaternion FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

// ---- sweeps and overlaps

template <class Accept>
struct SweepCallback : btCollisionWorld::ConvexResultCallback {
  Accept& accept;
  bool all;
  SweepHit* closest = nullptr;
  std::vector<SweepHit>* hits = nullptr;
  // What the sweep already touches at its start is answered here (see TouchAtStart), and
  // Bullet sweeps only the rest.
  PhysicsWorld& world;
  const btConvexShape& shape;
  const btTransform& from;
  const btTransform& to;
  bool round = false;
  RoundShape cast;
  btVector3 startLow, startHigh;
  SweepCallback(Accept& a, bool all, PhysicsWorld& w, const btConvexShape& s, const btTransform& f, const btTransform& t)
      : accept(a), all(all), world(w), shape(s), from(f), to(t) {
    m_collisionFilterGroup = -1;
    m_collisionFilterMask = -1;
    round = AsRound(shape, from, cast);
    shape.getAabb(from, startLow, startHigh);
    // Wide enough for Bullet's contact tolerance.
    const btVector3 slack(0.01f, 0.01f, 0.01f);
    startLow -= slack;
    startHigh += slack;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    PhysicsEntry* e = EntryOfObject(o);
    if (!e || !accept(e)) return false;
    if (!o->getCollisionShape()->isConvex() || !TestAabbAgainstAabb2(startLow, startHigh, proxy->m_aabbMin, proxy->m_aabbMax))
      return true;
    btVector3 normal, point;
    switch (world.TouchAtStart(shape, from, to, round, cast, *o, normal, point)) {
      case StartTouch::Far:
        return true;
      case StartTouch::Hit:
        if (0 < m_closestHitFraction) const_cast<SweepCallback*>(this)->Add(e, 0, point, normal);
        return false;
      case StartTouch::Skip:
        return false;
    }
    return true;
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    const btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                           : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    Add(EntryOfObject(r.m_hitCollisionObject), r.m_hitFraction, r.m_hitPointLocal, n);
    return m_closestHitFraction;
  }
  void Add(PhysicsEntry* e, btScalar fraction, const btVector3& point, const btVector3& n) {
    if (!e->ref.Get()) return;
    if (!all) {
      // Ties go to the lower instance id (see the ray callback).
      if (!closest->entry || fraction < closest->fraction || (fraction == closest->fraction && e->id < closest->entry->id)) {
        *closest = {e, fraction, point, n};
        m_closestHitFraction = std::nextafter(fraction, 2.0f);
      }
      return;
    }
    for (SweepHit& h : *hits)
      if (h.entry == e) {
        if (fraction < h.fraction) h = {e, fraction, point, n};
        return;
      }
    hits->push_back({e, fraction, point, n});
  }
};

template <class Accept>
bool PhysicsWorld::SweepClosest(const btConvexShape& shape, const btTransform& from, const btTransform& to,
                                Accept accept, SweepHit& hit) {
  SweepCallback<Accept> cb(accept, false, *this, shape, from, to);
  cb.closest = &hit;
  hit = {};
  world_->convexSweepTest(&shape, from, to, cb, 0);
  return hit.entry != nullptr;
}

template <class Accept>
void PhysicsWorld::SweepAll(const btConvexShape& shape, const btTransform& from, const btTransform& to,
                            Accept accept, std::vector<SweepHit>& hits) {
  SweepCallback<Accept> cb(accept, true, *this, shape, from, to);
  cb.hits = &hits;
  world_->convexSweepTest(&shape, from, to, cb, 0);
}

// The broadphase's candidates for a probe's box that `accept` takes.
template <class Accept>
struct OverlapCandidates : btBroadphaseAabbCallback {
  Accept& accept;
  const btCollisionObject* probe;
  std::vector<PhysicsEntry*>& out;
  OverlapCandidates(Accept& a, const btCollisionObject* p, std::vector<PhysicsEntry*>& o) : accept(a), probe(p), out(o) {}
  bool process(const btBroadphaseProxy* proxy) override {
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o == probe) return true;
    PhysicsEntry* e = EntryOfObject(o);
    if (e && e->ref.Get() && accept(e) && std::find(out.begin(), out.end(), e) == out.end()) out.push_back(e);
    return true;
  }
};

template <class Accept>
void PhysicsWorld::Overlaps(btCollisionShape& shape, const btTransform& at, Accept accept,
                            std::vector<PhysicsEntry*>& out) {
  // Only "does it touch" is asked: each candidate gets the boolean overlap test, not the
  // contact generation (and penetration depth) of a contact test.
  btCollisionObject probe;
  probe.setCollisionShape(&shape);
  probe.setWorldTransform(at);
  btVector3 lo, hi;
  shape.getAabb(at, lo, hi);
  const std::size_t first = out.size();
  OverlapCandidates<Accept> candidates(accept, &probe, out);
  broadphase_->aabbTest(lo, hi, candidates);
  std::size_t kept = first;
  for (std::size_t i = first; i < out.size(); ++i)
    if (ObjectsOverlap(&probe, out[i]->object.get())) out[kept++] = out[i];
  out.resize(kept);
}

}  // namespace engine::detail

#include "engine/physics/physics_world.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <LinearMath/btTransformUtil.h>
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world_local.h"

namespace engine::detail {

namespace {

WorldLocal<PhysicsWorld> physicsOfWorld;

bool Finite(float v) { return std::isfinite(v); }
bool Finite(Vector3 v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }

// "BoxCollider on 'Crate'"
std::string Describe(const Collider* c) {
  return std::string(c->GetType().name) + " on '" + c->gameObject()->name() + "'";
}

// Whether a collider is a trigger, kept on its Bullet object as well (user index 2) wherever
// its proxy is judged: SyncAll refreshes it before every step, so that the step reads it as
// the collider's own flag.
void MarkTrigger(btCollisionObject& o, bool trigger) { o.setUserIndex2(trigger ? 1 : 0); }
bool IsMarkedTrigger(const btCollisionObject& o) { return o.getUserIndex2() == 1; }

// The dynamics world asks this for every pair it might simulate, and every step.
class Dispatcher final : public btCollisionDispatcher {
 public:
  Dispatcher(btCollisionConfiguration* config, PhysicsWorld* world) : btCollisionDispatcher(config), world_(world) {}
  bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
    // Triggers get no response and their reports test overlaps on their own: contacts
    // computed here would go unread. Asked of every pair of every step, most of them a
    // trigger's: read from the objects themselves (see MarkTrigger), before their entries.
    if (IsMarkedTrigger(*a) || IsMarkedTrigger(*b)) return false;
    const PhysicsEntry* ea = EntryOfObject(a);
    const PhysicsEntry* eb = EntryOfObject(b);
    if (!ea || !eb || !world_->Meet(ea, eb)) return false;
    return btCollisionDispatcher::needsCollision(a, b);
  }
  // Bullet's own walk hands every pair through two calls to the near callback, which asks
  // needsCollision and does nothing more for a trigger's: most of a match's pairs. Those are
  // passed over here, the others taken in the same order (the pair walk removes nothing).
  void dispatchAllCollisionPairs(btOverlappingPairCache* cache, const btDispatcherInfo& info,
                                 btDispatcher* dispatcher) override {
    if (info.m_deterministicOverlappingPairs || dispatcher != this) {
      btCollisionDispatcher::dispatchAllCollisionPairs(cache, info, dispatcher);
      return;
    }
    btBroadphasePairArray& pairs = cache->getOverlappingPairArray();
    const btNearCallback near = getNearCallback();
    for (int i = 0; i < pairs.size(); ++i) {
      btBroadphasePair& pair = pairs[i];
      if (IsMarkedTrigger(*static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject)) ||
          IsMarkedTrigger(*static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject)))
        continue;
      near(pair, *this, info);
    }
  }
  bool needsResponse(const btCollisionObject* a, const btCollisionObject* b) override {
    const PhysicsEntry* ea = EntryOfObject(a);
    const PhysicsEntry* eb = EntryOfObject(b);
    if (ea && ea->collider->isTrigger) return false;
    if (eb && eb->collider->isTrigger) return false;
    return btCollisionDispatcher::needsResponse(a, b);
  }

 private:
  PhysicsWorld* world_;
};

// Static and kinematic shapes never need pairs among themselves for the simulation; a pair
// with a trigger is kept whatever moves, for the trigger reports; an idle shape (disabled, or
// on an inactive object) makes none. Whether a shape counts as a trigger or idle here is
// fixed for its proxy's life (SyncAll and SetIdle refresh it when that changes).
class PairFilter final : public btOverlapFilterCallback {
 public:
  explicit PairFilter(const PhysicsWorld* world) : world_(world) {}
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    const auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
    const PhysicsEntry* ea = EntryOfObject(a);
    const PhysicsEntry* eb = EntryOfObject(b);
    if ((ea && ea->idle) || (eb && eb->idle)) return false;
    if (a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject() && !(ea && ea->proxyTrigger) &&
        !(eb && eb->proxyTrigger))
      return false;
    return !(ea && eb && world_->Ignored(ea, eb));  // SetIgnored drops and finds these
  }

 private:
  const PhysicsWorld* world_;
};

// The step refreshes only the boxes of the bodies it simulates: whatever moves by its transform
// (statics, kinematic bodies, controllers) has its box set where it is moved (Sync, Move), and
// recomputing those every step found the same boxes again.
// Likewise the kinematic bodies' velocities are taken from their rigid bodies alone, not by
// visiting every static shape of the level.
class DynamicsWorld final : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  void updateAabbs() override {
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
      btCollisionObject* o = m_collisionObjects[i];
      if (!o->isStaticOrKinematicObject() && (m_forceUpdateAllAabbs || o->isActive())) updateSingleAabb(o);
    }
  }
  void addRigidBody(btRigidBody* body) override {
    btDiscreteDynamicsWorld::addRigidBody(body);
    Keep(body);
  }
  void addRigidBody(btRigidBody* body, int group, int mask) override {
    btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
    Keep(body);
  }
  void removeRigidBody(btRigidBody* body) override {
    std::erase(bodies_, body);
    btDiscreteDynamicsWorld::removeRigidBody(body);
  }
  // A kinematic body's velocity is its move over the step. One that stands where the last
  // step left it (a frame's later steps, a bone at rest) stands still, which is read off
  // without working the rotation's difference out.
  void saveKinematicState(btScalar step) override {
    for (btRigidBody* body : bodies_) {
      if (body->getActivationState() == ISLAND_SLEEPING || !body->isKinematicObject()) continue;
      if (step == 0 || body->getMotionState() || !(body->getWorldTransform() == body->getInterpolationWorldTransform())) {
        body->saveKinematicState(step);
        continue;
      }
      const btVector3 zero(0, 0, 0);
      body->setLinearVelocity(zero);
      body->setAngularVelocity(zero);
      body->setInterpolationLinearVelocity(zero);
      body->setInterpolationAngularVelocity(zero);
    }
  }

 private:
  void Keep(btRigidBody* body) {
    if (std::find(bodies_.begin(), bodies_.end(), body) == bodies_.end()) bodies_.push_back(body);
  }
  std::vector<btRigidBody*> bodies_;
};

// The shape kind of a collider class, found once per collider.
bool KindOf(const Collider* c, ShapeKind& kind) {
  if (dynamic_cast<const BoxCollider*>(c)) kind = ShapeKind::Box;
  else if (dynamic_cast<const SphereCollider*>(c)) kind = ShapeKind::Sphere;
  else if (dynamic_cast<const CapsuleCollider*>(c)) kind = ShapeKind::Capsule;
  else if (dynamic_cast<const CharacterController*>(c)) kind = ShapeKind::Controller;
  else if (dynamic_cast<const MeshCollider*>(c)) kind = ShapeKind::Mesh;
  else if (dynamic_cast<const TerrainCollider*>(c)) kind = ShapeKind::Terrain;
  else return false;
  return true;
}

// What a collider's key is made of, handed to `sink` field by field: written into a key, or
// compared with the last one where it lies (every step does that for every collider, so no
// key is built for it).
template <class Sink>
void VisitKey(const Collider* c, ShapeKind kind, Vector3 scale, Sink& sink) {
  switch (kind) {
    case ShapeKind::Box: {
      auto* b = static_cast<const BoxCollider*>(c);
      sink.Kind(kind);
      sink.Values(b->size.x, b->size.y, b->size.z, b->center.x, b->center.y, b->center.z, scale.x, scale.y, scale.z);
      break;
    }
    case ShapeKind::Sphere: {
      auto* s = static_cast<const SphereCollider*>(c);
      sink.Kind(kind);
      sink.Values(s->radius, 0, 0, s->center.x, s->center.y, s->center.z, scale.x, scale.y, scale.z);
      break;
    }
    case ShapeKind::Capsule: {
      auto* p = static_cast<const CapsuleCollider*>(c);
      sink.Kind(kind);
      sink.Values(p->radius, p->height, static_cast<float>(p->direction), p->center.x, p->center.y, p->center.z,
                  scale.x, scale.y, scale.z);
      break;
    }
    case ShapeKind::Controller: {
      auto* k = static_cast<const CharacterController*>(c);
      sink.Kind(kind);
      sink.Values(k->radius, k->height, 1, k->center.x, k->center.y, k->center.z, scale.x, scale.y, scale.z);
      break;
    }
    case ShapeKind::Mesh:
    case ShapeKind::Convex: {
      auto* m = static_cast<const MeshCollider*>(c);
      sink.Kind(m->convex ? ShapeKind::Convex : ShapeKind::Mesh);
      sink.Values(0, 0, 0, 0, 0, 0, scale.x, scale.y, scale.z);
      sink.Data(m->sharedMesh.get(), m->sharedMesh ? m->sharedMesh->vertices.size() : 0,
                m->sharedMesh ? m->sharedMesh->triangles.size() : 0);
      break;
    }
    case ShapeKind::Terrain: {
      const TerrainData& d = static_cast<const TerrainCollider*>(c)->terrainData;
      sink.Kind(kind);
      sink.Values(d.size.x, d.size.y, d.size.z, static_cast<float>(d.heightmapResolution),
                  static_cast<float>(d.alphamapWidth), static_cast<float>(d.alphamapHeight), 1, 1, 1,
                  static_cast<float>(d.alphamapLayers()));
      sink.Data(d.heights.data(), d.heights.size(), d.alphamaps.size());
      break;
    }
  }
}

struct KeyWriter {
  ShapeKey& key;
  void Kind(ShapeKind kind) { key.kind = kind; }
  template <class... V>
  void Values(V... values) {
    int i = 0;
    ((key.values[i++] = static_cast<float>(values)), ...);
  }
  void Data(const void* data, std::size_t first, std::size_t second) {
    key.data = data;
    key.counts[0] = first;
    key.counts[1] = second;
  }
};

// A key holds the values of its own kind only (the rest stay zero): same kind, same values
// and data is the same key.
struct KeyComparer {
  const ShapeKey& key;
  bool same = true;
  void Kind(ShapeKind kind) { same = same && key.kind == kind; }
  template <class... V>
  void Values(V... values) {
    int i = 0;
    ((same = same && std::bit_cast<uint32_t>(key.values[i++]) == std::bit_cast<uint32_t>(static_cast<float>(values))),
     ...);
  }
  void Data(const void* data, std::size_t first, std::size_t second) {
    same = same && key.data == data && key.counts[0] == first && key.counts[1] == second;
  }
};

void ComputeKey(const Collider* c, ShapeKind kind, Vector3 scale, ShapeKey& key) {
  KeyWriter writer{key};
  VisitKey(c, kind, scale, writer);
}

bool KeyHolds(const Collider* c, ShapeKind kind, Vector3 scale, const ShapeKey& key) {
  KeyComparer comparer{key};
  VisitKey(c, kind, scale, comparer);
  return comparer.same;
}

// A key's first six values are the collider's own fields for the shapes without data (the
// rest is the scale, which changes with a move): those are what a step record keeps.
struct RecordComparer {
  const StepRecord& record;
  bool same = true;
  void Kind(ShapeKind) {}
  template <class... V>
  void Values(V... values) {
    int i = 0;
    ((same = same && (i >= 6 || std::bit_cast<uint32_t>(record.values[i]) == std::bit_cast<uint32_t>(static_cast<float>(values))),
      ++i),
     ...);
  }
  void Data(const void*, std::size_t, std::size_t) {}
};

bool RecordHolds(const StepRecord& r) {
  RecordComparer comparer{r};
  VisitKey(r.collider, r.kind, Vector3{}, comparer);
  return comparer.same;
}

bool HasData(ShapeKind kind) { return kind == ShapeKind::Mesh || kind == ShapeKind::Convex || kind == ShapeKind::Terrain; }

}  // namespace

// ---- the world

PhysicsWorld::PhysicsWorld() {
  config_ = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher_ = std::make_unique<Dispatcher>(config_.get(), this);
  auto broadphase = std::make_unique<btDbvtBroadphase>();
  // A moving box's node in the tree reaches ahead of it by a quarter of its size, so that a
  // steady walk does not rebuild it (and search its pairs again) at every step; the pairs it
  // finds beyond the box itself are tested against the exact boxes.
  broadphase->setVelocityPrediction(0.5f);
  broadphase_ = std::move(broadphase);
  solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
  world_ = std::make_unique<DynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get());
  filter_ = std::make_unique<PairFilter>(this);
  world_->getPairCache()->setOverlapFilterCallback(filter_.get());
  world_->setGravity(ToBt(gravity));
  // Sync sets the box of whatever it moves; the step itself then only refreshes the boxes of
  // simulated bodies (see DynamicsWorld).
  world_->setForceUpdateAllAabbs(false);
  std::fill(std::begin(layerMask_), std::end(layerMask_), ~0u);
  if (World* w = World::CurrentOrNull()) {
    owner_ = w;
    simulateToken_ = w->AddPhaseCallback(FramePhase::PhysicsSimulate, [this] { Simulate(); });
    reportToken_ = w->AddPhaseCallback(FramePhase::PhysicsReports, [this] { ReportTriggers(); });
  }
}

PhysicsWorld::~PhysicsWorld() {
  if (owner_) {
    owner_->RemovePhaseCallback(simulateToken_);
    owner_->RemovePhaseCallback(reportToken_);
  }
  for (auto& j : joints_) {
    if (j->constraint) world_->removeConstraint(j->constraint.get());
    j->joint->physics_ = nullptr;
  }
  for (auto& e : entries_) {
    RemoveObject(*e);
    e->collider->physics_ = nullptr;
    e->collider->entry_ = nullptr;
  }
  for (auto& w : watches_) {
    if (w->transform) w->transform->SetPoseWatch(nullptr);
    if (w->queued && owner_) owner_->ForgetMovedWatch(w.get());
  }
  for (auto& b : bodies_) {
    b->rigidbody->physics_ = nullptr;
    b->rigidbody->entry_ = nullptr;
  }
}

PhysicsWorld& PhysicsWorld::Current() { return physicsOfWorld.Get(); }

void PhysicsWorld::Register(Collider* c) {
  auto e = std::make_unique<PhysicsEntry>();
  e->collider = c;  // its handle and id come with attaching, after construction
  c->entry_ = e.get();
  c->physics_ = this;
  MarkPending(*e);
  e->record = records_.size();
  records_.push_back({c, e.get()});
  entries_.push_back(std::move(e));
}

void PhysicsWorld::Unregister(Collider* c) {
  PhysicsEntry* e = c->entry_;
  if (!e) return;
  BodiesChanged();
  for (auto& j : joints_)
    if (e->object && (j->a == e->object.get() || j->b == e->object.get())) {
      if (j->constraint) world_->removeConstraint(j->constraint.get());
      j->constraint.reset();
      j->a = j->b = nullptr;
    }
  RemoveObject(*e);
  if (e->body) e->body->collider = nullptr;
  std::erase_if(ignoredPairs, [id = static_cast<uint32_t>(c->GetInstanceID())](uint64_t key) {
    return static_cast<uint32_t>(key >> 32) == id || static_cast<uint32_t>(key) == id;
  });
  if (e->pending) std::erase(pending_, e);
  std::erase(pendingWork_, e);
  std::erase(triggers_, e);
  if (EntryWatch* w = e->watch) {
    std::erase(w->entries, e);
    // The first collider of an object carries its body: the next one may now.
    for (PhysicsEntry* other : w->entries) {
      other->relink = true;
      MarkPending(*other);
    }
    if (w->entries.empty()) DropWatch(w);
  }
  std::swap(records_[e->record], records_.back());
  records_[e->record].entry->record = e->record;
  records_.pop_back();
  std::erase_if(entries_, [e](const auto& p) { return p.get() == e; });
  c->entry_ = nullptr;
  c->physics_ = nullptr;
}

void PhysicsWorld::MarkPending(PhysicsEntry& e) {
  if (e.pending) return;
  e.pending = true;
  pending_.push_back(&e);
}

void PhysicsWorld::Watch(PhysicsEntry& e, Transform* t) {
  auto* w = static_cast<EntryWatch*>(t->poseWatch());
  if (!w) {
    auto owned = std::make_unique<EntryWatch>();
    w = owned.get();
    w->transform = t;
    w->index = watches_.size();
    watches_.push_back(std::move(owned));
    t->SetPoseWatch(w);
  }
  w->entries.push_back(&e);
  e.watch = w;
}

void PhysicsWorld::DropWatch(EntryWatch* w) {
  if (w->transform) w->transform->SetPoseWatch(nullptr);
  if (w->queued) {
    if (owner_) owner_->ForgetMovedWatch(w);
    std::erase(moved_, w);
  }
  const std::size_t i = w->index;
  std::swap(watches_[i], watches_.back());
  watches_[i]->index = i;
  watches_.pop_back();
}

void PhysicsWorld::Register(Rigidbody* r) {
  BodiesChanged();
  auto b = std::make_unique<BodyEntry>();
  b->rigidbody = r;
  r->entry_ = b.get();
  r->physics_ = this;
  freshBodies_.push_back(b.get());
  bodies_.push_back(std::move(b));
}

void PhysicsWorld::Unregister(Rigidbody* r) {
  BodyEntry* b = r->entry_;
  if (!b) return;
  BodiesChanged();
  for (auto& e : entries_)
    if (e->body == b || e->linkedBody == r) {
      e->body = nullptr;
      e->linkedBody = nullptr;
      RemoveObject(*e);
      e->built = false;
      e->relink = true;
      MarkPending(*e);
    }
  std::erase(freshBodies_, b);
  std::erase_if(bodies_, [b](const auto& p) { return p.get() == b; });
  r->entry_ = nullptr;
  r->physics_ = nullptr;
}

void PhysicsWorld::Register(CharacterJoint* j) {
  BodiesChanged();
  auto entry = std::make_unique<JointEntry>();
  entry->joint = j;
  j->physics_ = this;
  joints_.push_back(std::move(entry));
}

void PhysicsWorld::Release(Rigidbody* r) {
  if (!r->entry_) return;
  r->entry_->released = true;
  BodiesChanged();
}

void PhysicsWorld::Release(CharacterJoint* j) {
  for (auto& e : joints_)
    if (e->joint == j) {
      if (e->constraint) {
        world_->removeConstraint(e->constraint.get());
        WakeEnds(*e);
      }
      e->constraint.reset();
      e->released = true;
    }
}

void PhysicsWorld::WakeEnds(const JointEntry& j) {
  // What held a body at rest changed: a body asleep would hang where it was.
  for (btRigidBody* end : {j.a, j.b})
    if (end && !end->isStaticOrKinematicObject()) end->activate();
}

void PhysicsWorld::Unregister(CharacterJoint* j) {
  BodiesChanged();
  for (auto& e : joints_)
    if (e->joint == j && e->constraint) world_->removeConstraint(e->constraint.get());
  std::erase_if(joints_, [j](const auto& p) { return p->joint == j; });
  j->physics_ = nullptr;
}

bool PhysicsWorld::Live(const PhysicsEntry* e) {
  const Collider* c = e->collider;
  return e->inWorld && c->enabled && c->gameObject()->activeInHierarchy();
}

bool PhysicsWorld::Ignored(const PhysicsEntry* a, const PhysicsEntry* b) const {
  return a->mayIgnore && b->mayIgnore && IgnoredIds(a->id, b->id);
}

void PhysicsWorld::SetIgnored(Collider* a, Collider* b, bool ignore) {
  const uint64_t key = PairKey(a->GetInstanceID(), b->GetInstanceID());
  if (ignore ? !ignoredPairs.insert(key).second : ignoredPairs.erase(key) == 0) return;
  PhysicsEntry* ea = a->physics_ == this ? a->entry_ : nullptr;
  PhysicsEntry* eb = b->physics_ == this ? b->entry_ : nullptr;
  if (ea) ea->mayIgnore = true;
  if (eb) eb->mayIgnore = true;
  SolidChangedEverywhere();  // a controller's move meets the other now, or no longer
  // The broadphase keeps a pair of resting boxes without asking again: an ignored one is
  // taken out, and one no longer ignored is put back where the boxes meet (the filter
  // judges it as it would a new one).
  if (!ea || !eb || !ea->inWorld || !eb->inWorld) return;
  btBroadphaseProxy* pa = ea->object->getBroadphaseHandle();
  btBroadphaseProxy* pb = eb->object->getBroadphaseHandle();
  if (!pa || !pb) return;
  btOverlappingPairCache* cache = world_->getPairCache();
  if (ignore) {
    cache->removeOverlappingPair(pa, pb, dispatcher_.get());
  } else if (TestAabbAgainstAabb2(pa->m_aabbMin, pa->m_aabbMax, pb->m_aabbMin, pb->m_aabbMax)) {
    cache->addOverlappingPair(pa, pb);
  }
}

bool PhysicsWorld::TakesPart(const PhysicsEntry* e) {
  return Live(e) && (!e->isController || static_cast<const CharacterController*>(e->collider)->detectCollisions);
}

bool PhysicsWorld::Meet(const PhysicsEntry* a, const PhysicsEntry* b) const {
  if (!TakesPart(a) || !TakesPart(b)) return false;
  if (!LayersMeet(a->collider->gameObject()->layer(), b->collider->gameObject()->layer())) return false;
  return !Ignored(a, b);
}

void PhysicsWorld::RemoveObject(PhysicsEntry& e) {
  ++shapeVersion_;
  SolidChangedEverywhere();
  if (e.record < records_.size() && records_[e.record].entry == &e) records_[e.record].steady = false;
  if (!e.object || !e.inWorld) return;
  BodiesChanged();
  if (auto* rb = btRigidBody::upcast(e.object.get())) {
    world_->removeRigidBody(rb);
  } else {
    world_->removeCollisionObject(e.object.get());
  }
  e.inWorld = false;
}

void PhysicsWorld::LogBad(PhysicsEntry& e, const std::string& why) {
  Debug::LogError("Physics: " + Describe(e.collider) + " " + why + "; it is left out of physics");
}

// ---- sync

void PhysicsWorld::Sync() {
  visits_ = 0;
  World* w = owner_ ? owner_ : World::CurrentOrNull();
  if (w) {
    w->TakeMovedWatches(moved_);
    for (std::size_t i = 0; i < moved_.size(); ++i) {
      auto* watch = static_cast<EntryWatch*>(moved_[i]);
      watch->queued = false;
      // Only this world's own (a transform moved while another world was current is not).
      if (watch->index >= watches_.size() || watches_[watch->index].get() != watch || !watch->transform) continue;
      watch->transform->localToWorldMatrix();  // clean again, so that its next change queues it
      for (PhysicsEntry* e : watch->entries) {
        SyncEntry(*e);
        ++visits_;
      }
    }
    moved_.clear();
  }
  if (!pending_.empty()) {
    pendingWork_.swap(pending_);
    for (std::size_t i = 0; i < pendingWork_.size(); ++i) {
      PhysicsEntry* e = pendingWork_[i];
      e->pending = false;
      ++visits_;
      if (!SyncEntry(*e)) MarkPending(*e);  // not attached yet
    }
    pendingWork_.clear();
  }
  // A body that came up since: the colliders of its object carry it from now.
  for (std::size_t i = 0; i < freshBodies_.size();) {
    BodyEntry* b = freshBodies_[i];
    Rigidbody* r = b->rigidbody;
    if (r->GetInstanceID() == 0 || !r->transform()) {
      ++i;
      continue;
    }
    freshBodies_.erase(freshBodies_.begin() + static_cast<std::ptrdiff_t>(i));
    b->ref = Ref<Rigidbody>(r);
    b->refSet = true;
    if (auto* watch = static_cast<EntryWatch*>(r->transform()->poseWatch()))
      for (PhysicsEntry* e : watch->entries) {
        e->relink = true;
        SyncEntry(*e);
        ++visits_;
      }
  }
}

void PhysicsWorld::SyncAll() {
  Sync();
  const std::size_t visited = visits_;
  // Shape fields are plain fields: each step compares every shape's key with the one it
  // was built from, a few words per collider, most of them against its step record alone.
  triggers_.clear();
  for (std::size_t i = 0; i < records_.size(); ++i) {
    StepRecord& r = records_[i];
    const Collider* c = r.collider;
    if (r.steady && c->enabled == r.enabled && c->isTrigger == r.trigger && RecordHolds(r)) {
      if (r.listed) triggers_.push_back(r.entry);
      continue;
    }
    PhysicsEntry& e = *r.entry;
    if (e.id == 0 || !e.kindKnown) continue;
    if (!e.built || !KeyHolds(c, e.kind, e.scale, e.key)) SyncEntry(e);
    // Activation changes come with a sync of their own; `enabled` is a plain field.
    if (e.inWorld) SetIdle(e, e.inactive || !c->enabled);
    if (e.inWorld && c->isTrigger != e.proxyTrigger) {
      // The broadphase judged this shape's pairs as a trigger's or not: judged again.
      e.proxyTrigger = c->isTrigger;
      MarkTrigger(*e.object, e.proxyTrigger);
      world_->refreshBroadphaseProxy(e.object.get());
    }
    if (c->isTrigger && e.inWorld) triggers_.push_back(&e);
    Record(e);
  }
  for (auto& b : bodies_) SyncBody(*b);
  for (auto& j : joints_) SyncJoint(*j);
  visits_ = visited;
}

void PhysicsWorld::Record(PhysicsEntry& e) {
  StepRecord& r = records_[e.record];
  const Collider* c = e.collider;
  r.kind = e.kind;
  r.steady = e.built && !HasData(e.kind) && KeyHolds(c, e.kind, e.scale, e.key);
  r.enabled = c->enabled;
  r.trigger = c->isTrigger;
  r.listed = c->isTrigger && e.inWorld;
  std::copy_n(e.key.values, std::size(r.values), r.values);
}

uint64_t PhysicsWorld::SolidStamp() {
  SyncForQuery();
  bool same = seen_.size() == records_.size();
  seen_.resize(records_.size());
  for (std::size_t i = 0; i < records_.size(); ++i) {
    const Collider* c = records_[i].collider;
    const GameObject* g = c->gameObject();
    // Whether it is in the world changes only where the count moves on anyway.
    const bool passThrough = records_[i].controller && !static_cast<const CharacterController*>(c)->detectCollisions;
    const SeenFlags now{c, g->layer(), c->enabled, c->isTrigger, g->activeInHierarchy(), passThrough};
    if (seen_[i] == now) continue;
    seen_[i] = now;
    same = false;
  }
  if (!same) SolidChangedEverywhere();
  return solidVersion_;
}

void PhysicsWorld::NoteSolidMoved(const btCollisionObject& o, const btVector3& oldLo, const btVector3& oldHi) {
  const btBroadphaseProxy* proxy = o.getBroadphaseHandle();
  if (!proxy) {
    SolidChangedEverywhere();
    return;
  }
  btVector3 lo = oldLo, hi = oldHi;
  lo.setMin(proxy->m_aabbMin);
  hi.setMax(proxy->m_aabbMax);
  NoteSolidBox(lo, hi);
}

void PhysicsWorld::NoteSolidBox(const btVector3& lo, const btVector3& hi) {
  solidMoves_[solidMovesNext_] = {++solidVersion_, lo, hi};
  solidMovesNext_ = (solidMovesNext_ + 1) % solidMoves_.size();
}

bool PhysicsWorld::SolidUnchangedWithin(uint64_t since, const btVector3& lo, const btVector3& hi) const {
  if (solidEverywhere_ > since) return false;
  // Newest first, down to the changes the caller had seen; the versions rise along the ring.
  for (std::size_t n = 0, i = solidMovesNext_; n < solidMoves_.size(); ++n) {
    i = (i + solidMoves_.size() - 1) % solidMoves_.size();
    const SolidMove& m = solidMoves_[i];
    if (m.version <= since) return true;
    if (TestAabbAgainstAabb2(m.lo, m.hi, lo, hi)) return false;
  }
  return false;
}

bool PhysicsWorld::SyncEntry(PhysicsEntry& e) {
  records_[e.record].steady = false;
  const bool attached = SyncShapeAndPose(e);
  if (e.inWorld) {
    const Collider* c = e.collider;
    e.inactive = !c->gameObject()->activeInHierarchy();
    SetIdle(e, e.inactive || !c->enabled);
  }
  return attached;
}

void PhysicsWorld::SetIdle(PhysicsEntry& e, bool idle) {
  if (e.idle == idle) return;
  e.idle = idle;
  btCollisionObject* o = e.object.get();
  if (idle) {
    world_->getPairCache()->removeOverlappingPairsContainingProxy(o->getBroadphaseHandle(), dispatcher_.get());
    return;
  }
  // Made anew, the proxy finds its pairs at once, wherever it had come to rest; its box is
  // then set with the contact margin, as every moved one is.
  world_->refreshBroadphaseProxy(o);
  world_->updateSingleAabb(o);
}

bool PhysicsWorld::SyncShapeAndPose(PhysicsEntry& e) {
  Collider* c = e.collider;
  if (e.released) return true;
  if (e.id == 0) {
    if (c->GetInstanceID() == 0 || !c->transform()) return false;
    e.id = c->GetInstanceID();
    e.ref = Ref<Collider>(c);
    Watch(e, c->transform());
  }
  if (!e.ref.Get()) {  // destroyed: out of every query until its memory goes
    RemoveObject(e);
    return true;
  }
  Transform* t = c->transform();
  Rigidbody* body = e.linkedBody;
  if (e.relink) {
    body = c->GetComponent<Rigidbody>();
    if (body && c->GetComponent<Collider>() != c) body = nullptr;  // the first collider carries it
    e.relink = false;
  }
  if (!e.kindKnown) {
    if (!KindOf(c, e.kind)) return true;
    e.kindKnown = true;
  }
  const Matrix4x4& m = t->localToWorldMatrix();
  // The scale lives in the matrix's first three columns: a move alone leaves it as it was.
  if (!e.hasScale || std::memcmp(m.m, e.scalePose.m, 12 * sizeof(float)) != 0) {
    // Rotations leave float noise in the lossy scale; it must not rebuild shapes.
    e.scale = t->lossyScale();
    for (float* v : {&e.scale.x, &e.scale.y, &e.scale.z})
      if (std::isfinite(*v)) *v = std::round(*v * 1e5f) / 1e5f;
    e.scalePose = m;
    e.hasScale = true;
  }
  const bool sameKey = KeyHolds(c, e.kind, e.scale, e.key);
  if (!e.built || !sameKey || body != e.linkedBody) {
    if (e.bad && sameKey && body == e.linkedBody) return true;
    ShapeKey key;
    ComputeKey(c, e.kind, e.scale, key);
    RemoveObject(e);
    e.linkedBody = body;
    e.key = key;
    e.hasPose = false;
    e.bad = !Build(e, key, body);
    e.built = true;
    if (e.bad) return true;
  }
  if (e.bad) return true;
  if (e.hasPose && std::memcmp(m.m, e.pose.m, sizeof m.m) == 0) return true;
  const Vector3 p = t->position();
  const Quaternion q = t->rotation();
  if (!Finite(p) || !Finite(q.x) || !Finite(q.y) || !Finite(q.z) || !Finite(q.w)) {
    if (!e.badPose) LogBad(e, "has a NaN or infinite position or rotation");
    e.badPose = true;
    RemoveObject(e);
    e.hasPose = false;
    return true;
  }
  e.badPose = false;
  e.pose = m;
  e.hasPose = true;
  btTransform x(ToBt(q), ToBt(p));
  x.setOrigin(x * e.offset);
  btCollisionObject* o = e.object.get();
  if (e.isController) {
    // A controller's capsule stands upright whatever way its transform turns: a soldier that
    // only turns has not moved for physics (nothing near it is asked again).
    x.setBasis(btMatrix3x3::getIdentity());
    if (e.inWorld && std::memcmp(&x, &o->getWorldTransform(), sizeof x) == 0) return true;
  }
  o->setWorldTransform(x);
  // A trigger's moves are nothing to the queries that ignore triggers (SolidStamp sees it
  // become solid); a solid one's count where it was and where it goes (below).
  const bool solidMove = !c->isTrigger && e.inWorld && o->getBroadphaseHandle();
  btVector3 wasLo, wasHi;
  if (solidMove) {
    wasLo = o->getBroadphaseHandle()->m_aabbMin;
    wasHi = o->getBroadphaseHandle()->m_aabbMax;
  } else if (!c->isTrigger || !e.inWorld) {
    SolidChangedEverywhere();
  }
  if (auto* rb = btRigidBody::upcast(o)) {
    // A kinematic body keeps its last pose as the interpolation pose: Bullet takes its
    // velocity from the two, and that is how it pushes.
    if (!rb->isKinematicObject()) rb->setInterpolationWorldTransform(x);
    rb->activate(true);
  }
  if (!e.inWorld) {
    e.proxyTrigger = c->isTrigger;
    MarkTrigger(*o, e.proxyTrigger);
    e.inactive = !c->gameObject()->activeInHierarchy();
    e.idle = e.inactive || !c->enabled;
    if (auto* rb = btRigidBody::upcast(o)) {
      world_->addRigidBody(rb);
    } else {
      world_->addCollisionObject(o);
    }
    e.inWorld = true;
    BodiesChanged();
  } else {
    world_->updateSingleAabb(o);
    if (solidMove) NoteSolidMoved(*o, wasLo, wasHi);
  }
  return true;
}

bool PhysicsWorld::Build(PhysicsEntry& e, const ShapeKey& key, Rigidbody* body) {
  if (auto* old = e.object ? btRigidBody::upcast(e.object.get()) : nullptr; old && e.body) {
    e.body->pendingVelocity = FromBt(old->getLinearVelocity());
    e.body->pendingAngular = FromBt(old->getAngularVelocity());
  }
  ++shapeVersion_;
  SolidChangedEverywhere();
  e.object.reset();
  e.shape.reset();
  e.mesh.reset();
  e.vertices.clear();
  e.indices.clear();
  e.heights.clear();
  e.isController = key.kind == ShapeKind::Controller;
  records_[e.record].controller = e.isController;
  ++e.poseSerial;  // kept overlap answers were found with the old shape
  e.poseRound = 0;
  const float* v = key.values;
  const Vector3 scale{v[6], v[7], v[8]};
  const Vector3 center{v[3], v[4], v[5]};
  for (int i = 0; i < 9; ++i)
    if (!Finite(v[i])) {
      LogBad(e, "has a NaN or infinite size, centre or scale");
      return false;
    }
  const Vector3 absScale{std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
  e.offset = ToBt(Vector3::Scale(center, scale));
  switch (key.kind) {
    case ShapeKind::Box: {
      const Vector3 half = Vector3::Scale(Vector3{v[0], v[1], v[2]}, absScale) * 0.5f;
      if (!(half.x > 0 && half.y > 0 && half.z > 0)) {
        LogBad(e, "has a size of 0 or less");
        return false;
      }
      e.halfExtents = ToBt(half);
      auto shape = std::make_unique<btBoxShape>(e.halfExtents);
      shape->setMargin(std::min({0.04f, half.x * 0.5f, half.y * 0.5f, half.z * 0.5f}));
      e.shape = std::move(shape);
      break;
    }
    case ShapeKind::Sphere: {
      e.radius = v[0] * std::max({absScale.x, absScale.y, absScale.z});
      if (!(e.radius > 0)) {
        LogBad(e, "has a radius of 0 or less");
        return false;
      }
      e.shape = std::make_unique<btSphereShape>(e.radius);
      break;
    }
    case ShapeKind::Capsule:
    case ShapeKind::Controller: {
      const int axis = static_cast<int>(v[2]);
      if (axis < 0 || axis > 2) {
        LogBad(e, "has a direction other than 0, 1 or 2");
        return false;
      }
      const float along = axis == 0 ? absScale.x : axis == 1 ? absScale.y : absScale.z;
      const float across = axis == 0 ? std::max(absScale.y, absScale.z)
                           : axis == 1 ? std::max(absScale.x, absScale.z)
                                       : std::max(absScale.x, absScale.y);
      e.radius = v[0] * across;
      const float height = v[1] * along;
      if (!(e.radius > 0) || !(height >= 0)) {
        LogBad(e, "has a radius of 0 or less or a negative height");
        return false;
      }
      e.halfSegment = std::max(0.0f, height * 0.5f - e.radius);
      if (axis == 0) {
        e.shape = std::make_unique<btCapsuleShapeX>(e.radius, 2 * e.halfSegment);
      } else if (axis == 1) {
        e.shape = std::make_unique<btCapsuleShape>(e.radius, 2 * e.halfSegment);
      } else {
        e.shape = std::make_unique<btCapsuleShapeZ>(e.radius, 2 * e.halfSegment);
      }
      e.halfExtents = btVector3(static_cast<float>(axis), 0, 0);  // the axis, for containment
      break;
    }
    case ShapeKind::Mesh:
    case ShapeKind::Convex: {
      const auto* mc = static_cast<const MeshCollider*>(e.collider);
      const Mesh* mesh = mc->sharedMesh.get();
      if (!mesh || mesh->triangles.empty() || mesh->triangles.size() % 3 != 0) {
        LogBad(e, "has a mesh without triangles");
        return false;
      }
      const int count = static_cast<int>(mesh->vertices.size());
      for (int index : mesh->triangles)
        if (index < 0 || index >= count) {
          LogBad(e, "has a mesh with a triangle index out of range");
          return false;
        }
      for (Vector3 p : mesh->vertices) {
        if (!Finite(p)) {
          LogBad(e, "has a mesh with a NaN or infinite vertex");
          return false;
        }
        e.vertices.push_back(ToBt(Vector3::Scale(p, scale)));
      }
      if (key.kind == ShapeKind::Convex) {
        auto hull = std::make_unique<btConvexHullShape>();
        for (int index : mesh->triangles) hull->addPoint(e.vertices[static_cast<std::size_t>(index)], false);
        hull->recalcLocalAabb();
        hull->setMargin(0.01f);
        e.shape = std::move(hull);
      } else {
        e.indices = mesh->triangles;
        // Mirroring scales flip the winding: keep front faces facing out.
        if (scale.x * scale.y * scale.z < 0)
          for (std::size_t i = 0; i + 2 < e.indices.size(); i += 3) std::swap(e.indices[i + 1], e.indices[i + 2]);
        btIndexedMesh part;
        part.m_numTriangles = static_cast<int>(e.indices.size() / 3);
        part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(e.indices.data());
        part.m_triangleIndexStride = 3 * sizeof(int);
        part.m_numVertices = count;
        part.m_vertexBase = reinterpret_cast<const unsigned char*>(e.vertices.data());
        part.m_vertexStride = sizeof(btVector3);
        auto array = std::make_unique<btTriangleIndexVertexArray>();
        array->addIndexedMesh(part, PHY_INTEGER);
        auto shape = std::make_unique<btBvhTriangleMeshShape>(array.get(), true);
        e.mesh = std::move(array);
        e.shape = std::move(shape);
      }
      break;
    }
    case ShapeKind::Terrain: {
      const auto* tc = static_cast<const TerrainCollider*>(e.collider);
      const TerrainData& d = tc->terrainData;
      const int res = d.heightmapResolution;
      if (res < 2 || d.heights.size() != static_cast<std::size_t>(res) * res) {
        LogBad(e, "has a heightmap whose resolution is below 2 or does not match its heights");
        return false;
      }
      if (!(d.size.x > 0 && d.size.z > 0 && d.size.y >= 0)) {
        LogBad(e, "has a size of 0 or less");
        return false;
      }
      e.heights.reserve(d.heights.size());
      for (float h : d.heights) {
        if (!Finite(h)) {
          LogBad(e, "has a NaN or infinite height");
          return false;
        }
        e.heights.push_back(h * d.size.y);
      }
      if (!d.alphamapsMatch())
        Debug::LogError("Physics: " + Describe(e.collider) + " declares " + std::to_string(d.alphamapWidth) + " x " + std::to_string(d.alphamapHeight) +
                        " paint weights over " + std::to_string(d.alphamapLayers()) + " layers but supplies " +
                        std::to_string(d.alphamaps.size()) + "; its paint weights are refused");
      const float top = std::max(d.size.y, 1e-3f);
      auto shape = std::make_unique<btHeightfieldTerrainShape>(res, res, e.heights.data(), 1.0f, 0.0f, top, 1,
                                                               PHY_FLOAT, false);
      shape->setLocalScaling(btVector3(d.size.x / (res - 1), 1, d.size.z / (res - 1)));
      // Bullet centres a heightfield on its box; the terrain starts at its position.
      e.offset = btVector3(d.size.x * 0.5f, top * 0.5f, d.size.z * 0.5f);
      e.shape = std::move(shape);
      break;
    }
  }

  if (body) {
    const bool kinematic = body->isKinematic;
    btVector3 inertia(0, 0, 0);
    const float mass = kinematic ? 0.0f : std::max(body->mass, 1e-4f);
    if (key.kind == ShapeKind::Mesh || key.kind == ShapeKind::Terrain) {
      Debug::LogError("Physics: " + Describe(e.collider) + " cannot carry a rigid body (only convex shapes move); it stays static");
      body = nullptr;
    } else {
      if (mass > 0) e.shape->calculateLocalInertia(mass, inertia);
      // No motion state: the pose is set on the body itself (a kinematic body's velocity is
      // taken from there), and a simulated body's pose is read from it after each step.
      btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, e.shape.get(), inertia);
      auto rb = std::make_unique<btRigidBody>(info);
      if (kinematic) {
        rb->setCollisionFlags(rb->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        rb->setActivationState(DISABLE_DEACTIVATION);
      } else if (body->entry_) {
        rb->setLinearVelocity(ToBt(body->entry_->pendingVelocity));
        rb->setAngularVelocity(ToBt(body->entry_->pendingAngular));
      }
      e.object = std::move(rb);
      BodyEntry* b = body->entry_;
      e.body = b;
      if (b) {
        b->collider = &e;
        b->appliedMass = -1;
        b->appliedKinematic = -1;
        b->appliedGravity = -1;
        b->appliedDrag = b->appliedAngularDrag = -1;
      }
    }
  }
  if (!body) {
    e.object = std::make_unique<btCollisionObject>();
    e.body = nullptr;
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (e.isController) flags = btCollisionObject::CF_KINEMATIC_OBJECT;
    e.object->setCollisionFlags(flags);
    if (!e.isController) e.object->setActivationState(ISLAND_SLEEPING);
  }
  e.object->setCollisionShape(e.shape.get());
  e.object->setUserPointer(&e);
  return true;
}

void PhysicsWorld::SyncBody(BodyEntry& b) {
  Rigidbody* r = b.rigidbody;
  if (!b.refSet && r->GetInstanceID() != 0 && r->transform()) {
    b.ref = Ref<Rigidbody>(r);
    b.refSet = true;
  }
  if (!b.collider) return;
  // Nearly every step finds every body as it was last applied: that is read off the
  // component's fields alone (it is not deleted while its entry stands).
  const bool sameDrag = std::bit_cast<uint32_t>(r->drag) == std::bit_cast<uint32_t>(b.appliedDrag) &&
                        std::bit_cast<uint32_t>(r->angularDrag) == std::bit_cast<uint32_t>(b.appliedAngularDrag);
  const bool sameKind = r->isKinematic ? b.appliedKinematic == 1
                                       : b.appliedKinematic == 0 && r->mass == b.appliedMass &&
                                             b.parked == !r->gameObject()->activeInHierarchy();
  if (sameKind && (r->useGravity ? 1 : 0) == b.appliedGravity && sameDrag) return;
  btRigidBody* rb = b.body();
  if (!rb || !b.ref.Get()) return;
  const int kinematic = r->isKinematic ? 1 : 0;
  if (kinematic != b.appliedKinematic || (!kinematic && r->mass != b.appliedMass)) {
    BodiesChanged();
    const bool wasIn = b.collider->inWorld;
    if (wasIn) world_->removeRigidBody(rb);
    btVector3 inertia(0, 0, 0);
    const float mass = kinematic ? 0.0f : std::max(Finite(r->mass) ? r->mass : 1.0f, 1e-4f);
    if (mass > 0) rb->getCollisionShape()->calculateLocalInertia(mass, inertia);
    rb->setMassProps(mass, inertia);
    int flags = rb->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT & ~btCollisionObject::CF_STATIC_OBJECT;
    if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    rb->setCollisionFlags(flags);
    // Forced: a body that was kinematic holds DISABLE_DEACTIVATION, which a plain set keeps,
    // and a simulated body must be able to fall asleep at rest.
    rb->forceActivationState(kinematic ? DISABLE_DEACTIVATION : ACTIVE_TAG);
    rb->setDeactivationTime(0);
    b.parked = false;
    rb->updateInertiaTensor();
    if (wasIn) world_->addRigidBody(rb);
    if (!kinematic && b.appliedKinematic != 0) {
      rb->setLinearVelocity(ToBt(b.pendingVelocity));
      rb->setAngularVelocity(ToBt(b.pendingAngular));
    }
    b.appliedKinematic = kinematic;
    b.appliedMass = r->mass;
    b.appliedGravity = -1;
  }
  // The simulated body of an inactive object sits out of the steps (no gravity, motion or
  // joints) until the object is active again: queries, contacts and reports never see an
  // inactive object, yet a template's ragdoll kept falling through every step.
  const bool parked = !kinematic && !r->gameObject()->activeInHierarchy();
  if (parked != b.parked) {
    rb->forceActivationState(parked ? DISABLE_SIMULATION : ACTIVE_TAG);
    rb->setDeactivationTime(0);
    b.parked = parked;
  }
  const int gravity = r->useGravity ? 1 : 0;
  if (gravity != b.appliedGravity) {
    int flags = rb->getFlags();
    flags = gravity ? (flags & ~BT_DISABLE_WORLD_GRAVITY) : (flags | BT_DISABLE_WORLD_GRAVITY);
    rb->setFlags(flags);
    rb->setGravity(gravity ? ToBt(this->gravity) : btVector3(0, 0, 0));
    b.appliedGravity = gravity;
  }
  if (!sameDrag) {
    auto damping = [](float drag) { return Finite(drag) && drag > 0 ? 1.0f - std::exp(-drag) : 0.0f; };
    rb->setDamping(damping(r->drag), damping(r->angularDrag));
    b.appliedDrag = r->drag;
    b.appliedAngularDrag = r->angularDrag;
  }
}

void PhysicsWorld::SyncJoint(JointEntry& j) {
  if (j.released) return;
  // Nearly every step finds each joint as it was: its bodies and their places in the
  // simulation unchanged, and its connected body the same.
  if (j.constraint && j.bodiesVersion == bodiesVersion_ && j.ownVersion == j.joint->gameObject()->componentsVersion()) {
    const HandleBits now = j.joint->connectedBody.bits();
    if (now.slot == j.connected.slot && now.generation == j.connected.generation && now.world == j.connected.world)
      return;
  }
  JudgeJoint(j);
  j.bodiesVersion = bodiesVersion_;
  j.connected = j.joint->connectedBody.bits();
}

void PhysicsWorld::JudgeJoint(JointEntry& j) {
  CharacterJoint* joint = j.joint;
  if (!j.refSet && joint->GetInstanceID() != 0 && joint->transform()) {
    j.ref = Ref<CharacterJoint>(joint);
    j.refSet = true;
  }
  if (!j.ref.Get()) {
    if (j.constraint) world_->removeConstraint(j.constraint.get());
    j.constraint.reset();
    return;
  }
  const GameObject* go = joint->gameObject();
  if (!j.ownKnown || j.ownVersion != go->componentsVersion()) {
    j.own = joint->GetComponent<Rigidbody>();
    j.ownVersion = go->componentsVersion();
    j.ownKnown = true;
  }
  Rigidbody* own = j.own;
  btRigidBody* a = own && own->entry_ ? own->entry_->body() : nullptr;
  Rigidbody* other = joint->connectedBody.Get();
  if (other && other->entry_ && other->entry_->released) other = nullptr;
  btRigidBody* b = other && other->entry_ ? other->entry_->body() : nullptr;
  if (a && !own->entry_->collider->inWorld) a = nullptr;
  if (b && !other->entry_->collider->inWorld) b = nullptr;
  if (j.constraint && a == j.a && b == j.b) {
    HoldIfUnmoved(j);
    return;
  }
  if (j.constraint) world_->removeConstraint(j.constraint.get());
  j.constraint.reset();
  j.a = a;
  j.b = b;
  if (!a || (other && !b)) return;
  // The joint frame in the world: at the anchor, x along the twist axis, y along the swing axis.
  Transform* t = joint->transform();
  const btVector3 anchor = ToBt(t->TransformPoint(joint->anchor));
  btVector3 x = ToBt(t->TransformDirection(joint->axis));
  btVector3 y = ToBt(t->TransformDirection(joint->swingAxis));
  if (x.length2() < 1e-8f) x = btVector3(1, 0, 0);
  x.normalize();
  y -= x * x.dot(y);
  if (y.length2() < 1e-8f) {
    btVector3 unused;
    btPlaneSpace1(x, y, unused);
  }
  y.normalize();
  const btVector3 z = x.cross(y);
  btMatrix3x3 basis(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
  const btTransform frame(basis, anchor);
  const btTransform inA = a->getWorldTransform().inverse() * frame;
  const float twist = std::max(std::fabs(joint->lowTwistLimit), std::fabs(joint->highTwistLimit));
  if (b) {
    const btTransform inB = b->getWorldTransform().inverse() * frame;
    j.constraint = std::make_unique<btConeTwistConstraint>(*a, *b, inA, inB);
  } else {
    j.constraint = std::make_unique<btConeTwistConstraint>(*a, btTypedConstraint::getFixedBody(), inA, frame);
  }
  const float rad = SIMD_RADS_PER_DEG;
  j.constraint->setLimit(joint->swing1Limit * rad, joint->swing2Limit * rad, twist * rad);
  HoldIfUnmoved(j);
  world_->addConstraint(j.constraint.get(), true);
  WakeEnds(j);
}

void PhysicsWorld::HoldIfUnmoved(JointEntry& j) {
  // Between two ends that the simulation does not move (kinematic or static: a ragdoll while
  // its animation drives it) a joint gets no impulse, yet the solver would work it through
  // every iteration of every step: it sits out until an end is simulated.
  const bool unmoved = j.a->isStaticOrKinematicObject() && (!j.b || j.b->isStaticOrKinematicObject());
  if (j.constraint->isEnabled() == unmoved) j.constraint->setEnabled(!unmoved);
}

// ---- the step

void PhysicsWorld::Simulate() {
  for (auto& b : bodies_) {
    if (!b->refSet && b->rigidbody->GetInstanceID() != 0 && b->rigidbody->transform()) {
      b->ref = Ref<Rigidbody>(b->rigidbody);
      b->refSet = true;
    }
    if (!b->hasMove || !b->ref.Get()) continue;
    b->hasMove = false;
    if (Transform* t = b->rigidbody->transform()) t->SetPosition(b->move);
  }
  SyncAll();
  ApplyGravity();
  // While any body is awake every simulated body may move in the step (one asleep is woken
  // by what touches it, and one awake may fall asleep at its end): each that did is noted by
  // the boxes it left and reached. Its broadphase box lags its pose by a step, so the boxes
  // are taken from the poses.
  stepStarts_.clear();
  bool awake = false;
  for (auto& b : bodies_) {
    if (b->appliedKinematic == 1) continue;  // as SyncBody left it: most bodies are bones
    const btRigidBody* rb = b->body();
    if (!rb || !rb->isInWorld() || rb->isStaticOrKinematicObject()) continue;
    awake = awake || rb->isActive();
    StepStart& s = stepStarts_.emplace_back();
    s.body = rb;
    s.pose = rb->getWorldTransform();
    rb->getAabb(s.lo, s.hi);
  }
  KeepMovedAmongMoving();
  world_->stepSimulation(static_cast<btScalar>(Time::fixedDeltaTime()), 0, static_cast<btScalar>(Time::fixedDeltaTime()));
  if (awake) {
    for (const StepStart& s : stepStarts_) {
      if (s.body->getWorldTransform() == s.pose) continue;
      btVector3 lo, hi;
      s.body->getAabb(lo, hi);
      lo.setMin(s.lo);
      hi.setMax(s.hi);
      NoteSolidBox(lo, hi);
    }
  }
  for (auto& b : bodies_) {
    if (b->appliedKinematic == 1) continue;
    btRigidBody* rb = b->body();
    if (!rb || !b->collider->inWorld || b->rigidbody->isKinematic || !b->ref.Get()) continue;
    if (!rb->isActive()) continue;
    PhysicsEntry& e = *b->collider;
    const btTransform x = rb->getWorldTransform();
    const btQuaternion q = x.getRotation();
    const btVector3 origin = x.getOrigin() - x.getBasis() * e.offset;
    Transform* t = b->rigidbody->transform();
    t->SetPositionAndRotation(FromBt(origin), FromBt(q));
    e.pose = t->localToWorldMatrix();
    e.hasPose = true;
  }
}

// Bullet's own setGravity walks every body at every call, and gives the new gravity only to
// those awake: it is handed out here once when it changes, to every simulated body that
// follows the world's (one added later takes it as it goes in).
void PhysicsWorld::ApplyGravity() {
  const btVector3 g = ToBt(gravity);
  if (gravityGiven_ && g == givenGravity_) return;
  world_->setGravity(g);
  for (auto& b : bodies_) {
    btRigidBody* rb = b->body();
    if (rb && !rb->isStaticOrKinematicObject() && !(rb->getFlags() & BT_DISABLE_WORLD_GRAVITY)) rb->setGravity(g);
  }
  givenGravity_ = g;
  gravityGiven_ = true;
}

// The broadphase moves a box out of its tree of moving boxes once two of its pair searches
// (one a step) passed without a move, and a box set again after that moves back and searches
// both trees for its pairs anew. Whatever moves once a frame (a bone's hitbox, a soldier's
// controller) sees two searches in a frame of two steps: so for a frame's later steps each
// box set since the previous frame's last step is set again where it is, which keeps it
// among the moving ones at the cost of a containment test.
void PhysicsWorld::KeepMovedAmongMoving() {
  const long long frame = Time::frameCount();
  const bool laterStep = frame == lastStepFrame_;
  lastStepFrame_ = frame;
  if (!laterStep) return;
  auto* tree = static_cast<btDbvtBroadphase*>(broadphase_.get());
  // The next search moves out the boxes of this stage.
  const int leaving = (tree->m_stageCurrent + 1) % btDbvtBroadphase::STAGECOUNT;
  keptAmongMoving_.clear();
  for (btDbvtProxy* p = tree->m_stageRoots[leaving]; p; p = p->links[1]) keptAmongMoving_.push_back(p);
  for (btDbvtProxy* p : keptAmongMoving_) tree->setAabb(p, p->m_aabbMin, p->m_aabbMax, dispatcher_.get());
}

namespace {

// Whether the closest-points test of two shapes finds them touching (for the pairs that the
// boolean tests do not cover: meshes, terrain).
struct TouchCallback : btCollisionWorld::ContactResultCallback {
  bool touching = false;
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    if (cp.getDistance() <= 0) touching = true;
    return 0;
  }
};

}  // namespace

bool AsRound(const btCollisionShape& shape, const btTransform& at, RoundShape& out) {
  if (shape.getLocalScaling() != btVector3(1, 1, 1)) return false;
  if (shape.getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
    out = {at.getOrigin(), at.getOrigin(), static_cast<const btSphereShape&>(shape).getRadius()};
    return true;
  }
  if (shape.getShapeType() == CAPSULE_SHAPE_PROXYTYPE) {
    const auto& capsule = static_cast<const btCapsuleShape&>(shape);
    btVector3 half(0, 0, 0);
    half[capsule.getUpAxis()] = capsule.getHalfHeight();
    out = {at * -half, at * half, capsule.getRadius()};
    return true;
  }
  return false;
}

void ClosestOfSegments(const RoundShape& p, const RoundShape& q, btVector3& onP, btVector3& onQ) {
  const btVector3 d1 = p.b - p.a, d2 = q.b - q.a, r = p.a - q.a;
  const btScalar a = d1.length2(), e = d2.length2(), f = d2.dot(r);
  constexpr btScalar kPoint = 1e-12f;
  btScalar s = 0, t = 0;
  if (a <= kPoint) {
    if (e > kPoint) t = std::clamp(f / e, btScalar(0), btScalar(1));
  } else {
    const btScalar c = d1.dot(r);
    if (e <= kPoint) {
      s = std::clamp(-c / a, btScalar(0), btScalar(1));
    } else {
      const btScalar b = d1.dot(d2), denominator = a * e - b * b;
      s = denominator != 0 ? std::clamp((b * f - c * e) / denominator, btScalar(0), btScalar(1)) : 0;
      t = (b * s + f) / e;
      if (t < 0) {
        t = 0;
        s = std::clamp(-c / a, btScalar(0), btScalar(1));
      } else if (t > 1) {
        t = 1;
        s = std::clamp((b - c) / a, btScalar(0), btScalar(1));
      }
    }
  }
  onP = p.a + d1 * s;
  onQ = q.a + d2 * t;
}

bool RoundContact(const RoundShape& cast, const RoundShape& other, StartContact& out) {
  // Segments this close give no direction to part them along.
  constexpr btScalar kCrossing = 1e-4f;
  btVector3 onCast, onOther;
  ClosestOfSegments(cast, other, onCast, onOther);
  const btVector3 apart = onCast - onOther;
  const btScalar length = apart.length();
  if (length < kCrossing) return false;
  out.found = true;
  out.distance = length - cast.radius - other.radius;
  out.normal = apart / length;
  out.point = onOther + out.normal * other.radius;
  return true;
}

bool PhysicsWorld::SolveStart(const btConvexShape& cast, const btTransform& from, const btCollisionObject& other,
                              StartContact& out) {
  const btTransform& at = other.getWorldTransform();
  btVector3 low, high;
  cast.getAabb(btTransform::getIdentity(), low, high);
  const btVector3 extent = high - low;
  for (const KeptContact& k : kept_)
    if (k.version == shapeVersion_ && k.cast == &cast && k.other == other.getCollisionShape() &&
        k.castType == cast.getShapeType() && k.castMargin == cast.getMargin() && k.castExtent == extent &&
        std::memcmp(&k.from, &from, sizeof from) == 0 && std::memcmp(&k.at, &at, sizeof at) == 0) {
      out = k.contact;
      return true;
    }
  // What Bullet's continuous convex cast computes first: the closest points (the penetration
  // when inside) of the two shapes where the sweep starts.
  const auto& shape = static_cast<const btConvexShape&>(*other.getCollisionShape());
  btVoronoiSimplexSolver simplex;
  btGjkEpaPenetrationDepthSolver solver;
  btGjkPairDetector gjk(&cast, &shape, cast.getShapeType(), shape.getShapeType(), cast.getMargin(), shape.getMargin(),
                        &simplex, &solver);
  btGjkPairDetector::ClosestPointInput input;
  input.m_transformA = from;
  input.m_transformB = at;
  btPointCollector points;
  gjk.getClosestPoints(input, points, nullptr);
  out = {points.m_hasResult, points.m_distance, points.m_normalOnBInWorld, points.m_pointInWorld};
  ++startSolves_;
  KeptContact& k = kept_[keptNext_];
  keptNext_ = (keptNext_ + 1) % kept_.size();
  k = {&cast, other.getCollisionShape(), cast.getShapeType(), cast.getMargin(), extent, from, at, shapeVersion_, out};
  return false;
}

StartTouch PhysicsWorld::TouchAtStart(const btConvexShape& cast, const btTransform& from, const btTransform& to,
                                      bool round, const RoundShape& castRound, const btCollisionObject& other,
                                      btVector3& normal, btVector3& point) {
  const btTransform& at = other.getWorldTransform();
  StartContact c;
  RoundShape r;
  if (!(round && AsRound(*other.getCollisionShape(), at, r) && RoundContact(castRound, r, c)))
    SolveStart(cast, from, other, c);
  // Bullet's continuous convex cast from here on: both motions as velocities over the sweep,
  // their turns bounded by the shapes' motion discs; no hit when nothing moves, when no
  // closest points were found, or when the motion does not close the distance along the
  // normal; a start within its tolerance is a hit at once, anything farther is swept.
  btVector3 linearA, angularA, linearB, angularB;
  btTransformUtil::calculateVelocity(from, to, 1, linearA, angularA);
  btTransformUtil::calculateVelocity(at, at, 1, linearB, angularB);
  const btScalar turn = angularA.length() * cast.getAngularMotionDisc() +
                        angularB.length() * other.getCollisionShape()->getAngularMotionDisc();
  const btVector3 closing = linearB - linearA;
  constexpr btScalar kTolerance = 0.001f;
  if (closing.length() + turn == 0 || !c.found || closing.dot(c.normal) + turn <= SIMD_EPSILON) return StartTouch::Skip;
  if (c.distance > kTolerance) return StartTouch::Far;
  if (c.normal.length2() <= btScalar(0.0001)) return StartTouch::Skip;
  normal = c.normal.normalized();
  point = c.point;
  return StartTouch::Hit;
}

namespace {

// A sphere against a box as Bullet's tests see them: the point at the sphere's centre against
// the box shrunk by its margin, within the two margins (the sphere's is its radius): the box's
// corners and edges are rounded by its margin.
bool SphereMeetsBox(const btSphereShape& sphere, const btTransform& ts, const btBoxShape& box, const btTransform& tb) {
  if (sphere.getLocalScaling() != btVector3(1, 1, 1) || box.getLocalScaling() != btVector3(1, 1, 1)) {
    btGjkEpaSolver2::sResults r;
    if (btGjkEpaSolver2::Distance(&sphere, ts, &box, tb, tb.getOrigin() - ts.getOrigin(), r))
      return r.distance <= sphere.getMargin() + box.getMargin();
    return r.status == btGjkEpaSolver2::sResults::Penetrating;
  }
  const btVector3 local = tb.invXform(ts.getOrigin());
  const btVector3& half = box.getHalfExtentsWithoutMargin();
  const btVector3 outside(std::max(std::fabs(local.x()) - half.x(), btScalar(0)),
                          std::max(std::fabs(local.y()) - half.y(), btScalar(0)),
                          std::max(std::fabs(local.z()) - half.z(), btScalar(0)));
  const btScalar reach = sphere.getRadius() + box.getMargin();
  return outside.length2() <= reach * reach;
}

// What the bounds below decide of a pair, and where they leave it to the distance solver.
enum class Meeting { Apart, Meet, Unsure };

// Past the bounds by this much, the solver's own tolerance cannot answer otherwise.
constexpr btScalar kDecided = 1e-3f;

// A box's core (the box shrunk by its margin) in its frame.
struct BoxCore {
  const btTransform* at;
  btVector3 half;
  btScalar margin;
};

bool AsBoxCore(const btCollisionShape& shape, const btTransform& at, BoxCore& out) {
  if (shape.getShapeType() != BOX_SHAPE_PROXYTYPE || shape.getLocalScaling() != btVector3(1, 1, 1)) return false;
  const auto& box = static_cast<const btBoxShape&>(shape);
  out = {&at, box.getHalfExtentsWithoutMargin(), box.getMargin()};
  return true;
}

// Two boxes rounded by their margins, by the separating axes of their cores: apart when one
// axis parts the cores by more than both margins (the distance is at least that gap), meeting
// when no axis parts them at all (the cores intersect), otherwise unsure (near an edge or a
// corner, where the rounding decides).
Meeting BoxesMeet(const BoxCore& a, const BoxCore& b) {
  const btMatrix3x3& ra = a.at->getBasis();
  const btMatrix3x3& rb = b.at->getBasis();
  const btVector3 d = b.at->getOrigin() - a.at->getOrigin();
  const btScalar reach = a.margin + b.margin;
  btScalar widest = -BT_LARGE_FLOAT;
  auto gapAlong = [&](const btVector3& axis) {
    btScalar extent = 0;
    for (int i = 0; i < 3; ++i)
      extent += std::fabs(ra.getColumn(i).dot(axis)) * a.half[i] + std::fabs(rb.getColumn(i).dot(axis)) * b.half[i];
    widest = std::max(widest, std::fabs(d.dot(axis)) - extent);
  };
  for (int i = 0; i < 3; ++i) {
    gapAlong(ra.getColumn(i));
    gapAlong(rb.getColumn(i));
  }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const btVector3 axis = ra.getColumn(i).cross(rb.getColumn(j));
      // Parallel edges: the face axes already stand for this one.
      if (axis.length2() > btScalar(1e-6)) gapAlong(axis.normalized());
    }
  if (widest > reach + kDecided) return Meeting::Apart;
  if (widest <= 0) return Meeting::Meet;
  return Meeting::Unsure;
}

btScalar PointToBoxSquared(const btVector3& local, const btVector3& half) {
  btScalar sum = 0;
  for (int i = 0; i < 3; ++i) {
    const btScalar out = std::max(std::fabs(local[i]) - half[i], btScalar(0));
    sum += out * out;
  }
  return sum;
}

// A capsule (or sphere) against a box rounded by its margin: the segment against the box's
// core by their separating axes (the box's faces and the segment across the box's edges), and
// the segment's ends and middle by their distance to the core.
Meeting RoundMeetsBox(const RoundShape& round, const BoxCore& box) {
  const btVector3 p = box.at->invXform(round.a), q = box.at->invXform(round.b);
  const btScalar reach = round.radius + box.margin;
  const btVector3& h = box.half;
  btScalar widest = -BT_LARGE_FLOAT;
  for (int i = 0; i < 3; ++i) widest = std::max(widest, std::max(std::min(p[i], q[i]) - h[i], -h[i] - std::max(p[i], q[i])));
  const btVector3 along = q - p;
  for (int i = 0; i < 3; ++i) {
    btVector3 edge(0, 0, 0);
    edge[i] = 1;
    const btVector3 axis = along.cross(edge);
    if (axis.length2() <= btScalar(1e-6)) continue;
    const btVector3 n = axis.normalized();
    widest = std::max(widest, std::fabs(p.dot(n)) - (std::fabs(n.x()) * h.x() + std::fabs(n.y()) * h.y() + std::fabs(n.z()) * h.z()));
  }
  if (widest > reach + kDecided) return Meeting::Apart;
  if (widest <= 0) return Meeting::Meet;
  const btScalar within = std::max(reach - kDecided, btScalar(0));
  for (const btVector3& at : {p, q, (p + q) * btScalar(0.5)})
    if (PointToBoxSquared(at, h) <= within * within) return Meeting::Meet;
  return Meeting::Unsure;
}

// The bounds for the pairs they cover (box and box, round and box, either way round).
Meeting ConvexPairMeets(const btCollisionShape& sa, const btTransform& ta, const btCollisionShape& sb, const btTransform& tb) {
  BoxCore boxA{}, boxB{};
  const bool aBox = AsBoxCore(sa, ta, boxA), bBox = AsBoxCore(sb, tb, boxB);
  if (aBox && bBox) return BoxesMeet(boxA, boxB);
  RoundShape round;
  if (aBox && AsRound(sb, tb, round)) return RoundMeetsBox(round, boxA);
  if (bBox && AsRound(sa, ta, round)) return RoundMeetsBox(round, boxB);
  return Meeting::Unsure;
}

}  // namespace

bool PhysicsWorld::Overlap(const PhysicsEntry& a, const PhysicsEntry& b) {
  return ObjectsOverlap(a.object.get(), b.object.get());
}

bool PhysicsWorld::ObjectsOverlap(btCollisionObject* oa, btCollisionObject* ob) {
  const btCollisionShape* sa = oa->getCollisionShape();
  const btCollisionShape* sb = ob->getCollisionShape();
  if (sa->isConvex() && sb->isConvex()) {
    const btTransform& ta = oa->getWorldTransform();
    const btTransform& tb = ob->getWorldTransform();
    if (sa->getShapeType() == SPHERE_SHAPE_PROXYTYPE && sb->getShapeType() == BOX_SHAPE_PROXYTYPE)
      return SphereMeetsBox(static_cast<const btSphereShape&>(*sa), ta, static_cast<const btBoxShape&>(*sb), tb);
    if (sa->getShapeType() == BOX_SHAPE_PROXYTYPE && sb->getShapeType() == SPHERE_SHAPE_PROXYTYPE)
      return SphereMeetsBox(static_cast<const btSphereShape&>(*sb), tb, static_cast<const btBoxShape&>(*sa), ta);
    RoundShape ra, rb;
    if (AsRound(*sa, ta, ra) && AsRound(*sb, tb, rb)) {
      btVector3 onA, onB;
      ClosestOfSegments(ra, rb, onA, onB);
      const btScalar reach = ra.radius + rb.radius;
      return (onA - onB).length2() <= reach * reach;
    }
    switch (ConvexPairMeets(*sa, ta, *sb, tb)) {
      case Meeting::Apart: return false;
      case Meeting::Meet: return true;
      case Meeting::Unsure: break;
    }
    // The distance of the shapes' cores against their margins: the rounded shapes the
    // contact tests see, without the penetration depth they go on to compute.
    const auto* ca = static_cast<const btConvexShape*>(sa);
    const auto* cb = static_cast<const btConvexShape*>(sb);
    btGjkEpaSolver2::sResults r;
    if (btGjkEpaSolver2::Distance(ca, ta, cb, tb, tb.getOrigin() - ta.getOrigin(), r))
      return r.distance <= ca->getMargin() + cb->getMargin();
    if (r.status == btGjkEpaSolver2::sResults::Penetrating) return true;
  }
  TouchCallback touch;
  world_->contactPairTest(oa, ob, touch);
  return touch.touching;
}

void PhysicsWorld::FindUpwards(PhysicsEntry& e) {
  const uint64_t version = owner_ ? owner_->hierarchyVersion() : ~uint64_t{0};
  if (owner_ && e.attachedVersion == version) return;
  e.attached = e.collider->GetComponentInParent<Rigidbody>(true);
  e.root = e.collider->transform()->root();
  e.attachedVersion = version;
}

Rigidbody* PhysicsWorld::AttachedBody(PhysicsEntry& e) {
  FindUpwards(e);
  return e.attached;
}

const Transform* PhysicsWorld::RootOf(PhysicsEntry& e) {
  FindUpwards(e);
  return e.root;
}

const std::vector<std::pair<Ref<Component>, ITriggerHandler*>>& PhysicsWorld::HandlersOf(PhysicsEntry& e) {
  const GameObject* go = e.collider->gameObject();
  if (!e.handlersKnown || e.handlersVersion != go->componentsVersion()) {
    e.handlers.clear();
    for (int i = 0; i < go->componentCount(); ++i)
      if (auto* h = dynamic_cast<ITriggerHandler*>(go->GetComponentAt(i)))
        e.handlers.push_back({Ref<Component>(go->GetComponentAt(i)), h});
    e.handlersVersion = go->componentsVersion();
    e.handlersKnown = true;
  }
  return e.handlers;
}

void PhysicsWorld::ReportTriggers() {
  Sync();
  pairsFound_.clear();
  triggerTests_ = 0;
  // Bullet's objects start with user index -1, which no round may take.
  if (++reportRound_ == 0 || static_cast<int>(reportRound_) == -1) reportRound_ = 1;
  bool any = false;
  // A destroyed collider is released first, which takes it out of the world: Live covers it.
  for (PhysicsEntry* e : triggers_) {
    if (!e->collider->isTrigger || !Live(e)) continue;
    e->object->setUserIndex(static_cast<int>(reportRound_));
    any = true;
  }
  // The broadphase keeps every pair with a trigger whose boxes meet (see PairFilter): each
  // is tested once here, for overlap only.
  btBroadphasePairArray& candidates = world_->getPairCache()->getOverlappingPairArray();
  for (int i = 0; any && i < candidates.size(); ++i) {
    btBroadphasePair& pair = candidates[i];
    // Whether either side is a trigger taking part is read from the Bullet objects (user index
    // 1 holds the round that last found it so): most pairs are nobody's, and this spares
    // fetching their entries.
    const auto* objectA = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* objectB = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (objectA->getUserIndex() != static_cast<int>(reportRound_) && objectB->getUserIndex() != static_cast<int>(reportRound_))
      continue;
    PhysicsEntry* e = EntryOfObject(objectA);
    PhysicsEntry* o = EntryOfObject(objectB);
    if (!e || !o) continue;
    // The cache keeps a pair until a later step finds the boxes apart. The boxes of shapes
    // that only move by their transforms are current (Sync set them); a simulated body's
    // are from before its last step, so its pairs go to the overlap test.
    const btCollisionObject* oe = e->object.get();
    const btCollisionObject* oo = o->object.get();
    if (oe->isStaticOrKinematicObject() && oo->isStaticOrKinematicObject() &&
        !TestAabbAgainstAabb2(pair.m_pProxy0->m_aabbMin, pair.m_pProxy0->m_aabbMax, pair.m_pProxy1->m_aabbMin,
                              pair.m_pProxy1->m_aabbMax))
      continue;
    const PhysicsEntry& se = ReportSide(*e);
    const PhysicsEntry& so = ReportSide(*o);
    // Two colliders of which neither moves never make a pair.
    if (!se.sideMoves && !so.sideMoves) continue;
    // An ignored pair is never here: SetIgnored takes it out and the filter refuses it.
    if (!se.sideMeets || !so.sideMeets || !LayersMeet(se.sideLayer, so.sideLayer)) continue;
    // The parts of one body overlap each other all the time: such a pair that no handler on
    // either object would hear is not tested at all. Pairs of separate hierarchies are kept
    // whoever hears them, so that a handler added later hears Stay for what was already in.
    const bool heardE = se.sideHeard, heardO = so.sideHeard;
    if (!heardE && !heardO && se.sideRoot == so.sideRoot) continue;
    if (!KeptOverlap(pair, *e, *o)) continue;
    pairsFound_.push_back({PairKey(e->id, o->id), e->id < o->id ? Pair{e->ref, o->ref, heardE, heardO}
                                                                : Pair{o->ref, e->ref, heardO, heardE}});
  }
  // Put in key order by their keys and places alone, then moved once each: a pair with its
  // two handles is several times the size of what the sort moves. The broadphase keeps its
  // pairs in the order it found them, so a report that finds the same pairs as the last one
  // finds them in the same order, and the last order serves again.
  bool sameFound = foundKeys_.size() == pairsFound_.size();
  for (std::size_t i = 0; sameFound && i < pairsFound_.size(); ++i) sameFound = foundKeys_[i] == pairsFound_[i].first;
  if (!sameFound) {
    foundKeys_.clear();
    pairOrder_.clear();
    for (std::size_t i = 0; i < pairsFound_.size(); ++i) {
      foundKeys_.push_back(pairsFound_[i].first);
      pairOrder_.emplace_back(pairsFound_[i].first, static_cast<uint32_t>(i));
    }
    std::sort(pairOrder_.begin(), pairOrder_.end());
  }
  pairsNow_.clear();
  for (std::size_t i = 0; i < pairOrder_.size(); ++i)
    if (i == 0 || pairOrder_[i].first != pairOrder_[i - 1].first)
      pairsNow_.push_back(std::move(pairsFound_[pairOrder_[i].second]));
  // Both lists are sorted by key: one walk finds which pairs are new, one which ended.
  pairsNowWere_.assign(pairsNow_.size(), 0);
  for (std::size_t i = 0, j = 0; i < pairsNow_.size(); ++i) {
    while (j < pairs_.size() && pairs_[j].first < pairsNow_[i].first) ++j;
    pairsNowWere_[i] = j < pairs_.size() && pairs_[j].first == pairsNow_[i].first;
  }
  // Handlers may destroy colliders (whose pairs end at once): the list is taken first.
  std::vector<Report> reports;
  reports.swap(reports_);
  reports.clear();
  for (std::size_t i = 0; i < pairsNow_.size(); ++i)
    if (!pairsNowWere_[i]) reports.push_back({0, pairsNow_[i].second});
  for (std::size_t i = 0; i < pairsNow_.size(); ++i)
    if (pairsNowWere_[i]) reports.push_back({1, pairsNow_[i].second});
  for (std::size_t j = 0, i = 0; j < pairs_.size(); ++j) {
    while (i < pairsNow_.size() && pairsNow_[i].first < pairs_[j].first) ++i;
    if (i < pairsNow_.size() && pairsNow_[i].first == pairs_[j].first) continue;
    Pair ended = pairs_[j].second;
    ended.heardA = ended.heardB = true;  // found at an earlier report: asked again
    reports.push_back({2, ended});
  }
  pairs_.swap(pairsNow_);
  // What a side had no handlers for when the list was made, it still has none while no
  // component anywhere has come or gone (every handler runs before the next one is asked).
  const uint64_t listed = owner_ ? owner_->hierarchyVersion() : 0;
  const auto hears = [&](bool heard) { return heard || !owner_ || owner_->hierarchyVersion() != listed; };
  for (const Report& r : reports) {
    if (hears(r.pair.heardA)) DeliverReport(r.kind, r.pair.a, r.pair.b.Get());
    if (hears(r.pair.heardB)) DeliverReport(r.kind, r.pair.b, r.pair.a.Get());
  }
  reports.clear();
  if (reports_.capacity() < reports.capacity()) reports_.swap(reports);
}

const PhysicsEntry& PhysicsWorld::ReportSide(PhysicsEntry& e) {
  if (e.sideRound != reportRound_) {
    e.sideRound = reportRound_;
    e.sideMeets = TakesPart(&e);
    e.sideLayer = e.collider->gameObject()->layer();
    e.sideMoves = Moves(e);
    e.sideHeard = !HandlersOf(e).empty();
    e.sideRoot = RootOf(e);
  }
  return e;
}

uint32_t PhysicsWorld::PoseSerial(PhysicsEntry& e) {
  if (e.poseRound != reportRound_) {
    e.poseRound = reportRound_;
    const btTransform& x = e.object->getWorldTransform();
    if (std::memcmp(&x, &e.reportPose, sizeof x) != 0) {
      e.reportPose = x;
      ++e.poseSerial;
    }
  }
  return e.poseSerial;
}

bool PhysicsWorld::KeptOverlap(btBroadphasePair& pair, PhysicsEntry& a, PhysicsEntry& b) {
  // The answer is a function of the two shapes and their poses alone, so a pair where neither
  // moved since its last test keeps it: most of a match's hit boxes stand still between
  // reports. It is kept on the broadphase pair itself, in the spare word that Bullet's
  // broadphase and dispatcher leave alone and zero for every new pair (a rebuilt shape is a
  // new proxy, so a new pair): whether there is an answer, the answer, and both sides' pose
  // counts (31 bits each) in the pair's own order, in which the test is asked.
  static_assert(sizeof(pair.m_internalInfo1) == sizeof(uint64_t));
  constexpr uint64_t kKept = uint64_t{1} << 63, kOverlap = uint64_t{1} << 62, kCount = 0x7FFFFFFF;
  const uint64_t stamp = kKept | ((PoseSerial(a) & kCount) << 31) | (PoseSerial(b) & kCount);
  const auto kept = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pair.m_internalInfo1));
  if ((kept & ~kOverlap) == stamp) return (kept & kOverlap) != 0;
  ++triggerTests_;
  const bool overlap = Overlap(a, b);
  pair.m_internalInfo1 = reinterpret_cast<void*>(static_cast<uintptr_t>(stamp | (overlap ? kOverlap : 0)));
  return overlap;
}

void PhysicsWorld::DeliverReport(int kind, const Ref<Collider>& to, Collider* other) {
  Collider* receiver = to.Get();
  if (!receiver || !receiver->gameObject()->activeInHierarchy()) return;
  PhysicsEntry* entry = receiver->entry_;
  if (!entry) return;
  const auto& found = HandlersOf(*entry);
  if (found.empty()) return;
  // Handlers may add or remove components: the list is copied first, each checked alive.
  std::vector<std::pair<Ref<Component>, ITriggerHandler*>> handlers;
  handlers.swap(handlers_);
  handlers.assign(found.begin(), found.end());
  for (auto& [ref, h] : handlers) {
    if (!ref.Get()) continue;
    if (kind == 0) h->OnTriggerEnter(other);
    else if (kind == 1) h->OnTriggerStay(other);
    else h->OnTriggerExit(other);
  }
  handlers.clear();
  if (handlers_.capacity() < handlers.capacity()) handlers_.swap(handlers);
}

void PhysicsWorld::Release(Collider* c) {
  PhysicsEntry* e = c->entry_;
  if (!e || e->released) return;
  e->released = true;
  RemoveObject(*e);
  if (e->id == 0) return;
  // Its pairs end now, while it still resolves: the other side's Exit names it.
  std::vector<Pair> ended;
  const uint32_t id = static_cast<uint32_t>(e->id);
  std::erase_if(pairs_, [&](const auto& p) {
    if (static_cast<uint32_t>(p.first >> 32) != id && static_cast<uint32_t>(p.first) != id) return false;
    ended.push_back(p.second);
    return true;
  });
  for (const Pair& p : ended) {
    const bool first = p.a.Get() == c;
    const Ref<Collider>& other = first ? p.b : p.a;
    DeliverReport(2, other, c);
    DeliverReport(2, first ? p.a : p.b, other.Get());
  }
}

}  // namespace engine::detail

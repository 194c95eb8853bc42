// Physics hot paths: rays into a scene of 2,000 static colliders and 50 capsules, next to
// Bullet's own rayTest on the same world, in a still world and after 600 unrelated
// transforms (bones, a camera) moved; 50 controllers sliding along walls through one physics
// step; and 50 animated controllers (each with a moving skeleton) among 2,000 static
// colliders, next to Bullet's own cost for the same moves and step; 200 moving triggers
// reporting among 2,000 statics, next to Bullet's broadphase pairs for the same moves and to
// Bullet's own step of the same kinematic bodies.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/testing/driver.h"

namespace {

using engine::Vector3;

constexpr int kRays = 10000;

// 2,000 boxes and spheres over 200 x 200 m, from `low` to 10 m up.
void AddStatics(std::mt19937& rng, float low) {
  std::uniform_real_distribution<float> across(-100, 100), up(low, 10), size(0.5f, 3);
  for (int i = 0; i < 2000; ++i) {
    engine::GameObject* go = engine::GameObject::Create("Static");
    go->transform()->SetPosition({across(rng), up(rng), across(rng)});
    if (i % 2) {
      go->AddComponent<engine::BoxCollider>()->size = {size(rng), size(rng), size(rng)};
    } else {
      go->AddComponent<engine::SphereCollider>()->radius = size(rng) * 0.5f;
    }
  }
}

struct RayScene {
  engine::testing::Driver d;
  std::vector<Vector3> origins, directions;

  RayScene() {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> across(-100, 100), up(0, 10), unit(-1, 1);
    AddStatics(rng, 0);
    for (int i = 0; i < 50; ++i) {
      engine::GameObject* go = engine::GameObject::Create("Capsule");
      go->transform()->SetPosition({across(rng), 1, across(rng)});
      go->AddComponent<engine::CapsuleCollider>();
    }
    for (int i = 0; i < kRays; ++i) {
      origins.push_back({across(rng), up(rng), across(rng)});
      Vector3 dir{unit(rng), unit(rng) * 0.3f, unit(rng)};
      if (dir.sqrMagnitude() < 1e-3f) dir = {1, 0, 0};
      directions.push_back(dir.normalized());
    }
    d.Step(0.02);
  }
};

// The scene's ray i, through Physics::Raycast and through Bullet's rayTest.
int OurRay(const RayScene& scene, int i) {
  engine::RaycastHit hit;
  return engine::Physics::Raycast(scene.origins[i], scene.directions[i], hit, 100);
}
int BulletRay(btDiscreteDynamicsWorld& world, const RayScene& scene, int i) {
  const btVector3 from = engine::detail::ToBt(scene.origins[i]);
  const btVector3 to = engine::detail::ToBt(scene.origins[i] + scene.directions[i] * 100);
  btCollisionWorld::ClosestRayResultCallback cb(from, to);
  world.rayTest(from, to, cb);
  return cb.hasHit();
}

void BM_Raycast(benchmark::State& state) {
  RayScene scene;
  int hits = 0;
  for (auto _ : state)
    for (int i = 0; i < kRays; ++i) hits += OurRay(scene, i);
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_Raycast)->Unit(benchmark::kMillisecond);

void BM_BulletRayTest(benchmark::State& state) {
  RayScene scene;
  btDiscreteDynamicsWorld& world = engine::detail::PhysicsWorld::Current().bullet();
  int hits = 0;
  for (auto _ : state)
    for (int i = 0; i < kRays; ++i) hits += BulletRay(world, scene, i);
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_BulletRayTest)->Unit(benchmark::kMillisecond);

// Transforms without colliders (bones, a camera): before each ray the next 20 of 600 turn.
struct Movers {
  std::vector<engine::Transform*> transforms;
  std::size_t next = 0;
  float t = 0;
  explicit Movers(int count) {
    engine::Transform* parent = nullptr;
    for (int i = 0; i < count; ++i) {
      engine::GameObject* go = engine::GameObject::Create("Bone");
      if (i % 20 != 0 && parent) go->transform()->SetParent(parent, false);
      parent = go->transform();
      transforms.push_back(go->transform());
    }
  }
  void Move() {
    t += 0.01f;
    for (int i = 0; i < 20; ++i, next = (next + 1) % transforms.size())
      transforms[next]->SetLocalRotation(engine::Quaternion::Euler({t, 0, 0}));
  }
};

// A ray after unrelated transforms moved: less BM_UnrelatedMovesAlone, the ray's own cost.
// `bullet`: through Bullet's rayTest instead of Physics::Raycast.
void RaysAfterUnrelatedMoves(benchmark::State& state, bool bullet) {
  RayScene scene;
  Movers movers(600);
  btDiscreteDynamicsWorld& world = engine::detail::PhysicsWorld::Current().bullet();
  int hits = 0;
  for (auto _ : state)
    for (int i = 0; i < kRays; ++i) {
      movers.Move();
      hits += bullet ? BulletRay(world, scene, i) : OurRay(scene, i);
    }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations() * kRays);
}
void BM_RaycastAfterUnrelatedMoves(benchmark::State& state) { RaysAfterUnrelatedMoves(state, false); }
BENCHMARK(BM_RaycastAfterUnrelatedMoves)->Unit(benchmark::kMillisecond);
void BM_BulletRayTestAfterUnrelatedMoves(benchmark::State& state) { RaysAfterUnrelatedMoves(state, true); }
BENCHMARK(BM_BulletRayTestAfterUnrelatedMoves)->Unit(benchmark::kMillisecond);

void BM_UnrelatedMovesAlone(benchmark::State& state) {
  RayScene scene;
  Movers movers(600);
  for (auto _ : state)
    for (int i = 0; i < kRays; ++i) movers.Move();
  state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_UnrelatedMovesAlone)->Unit(benchmark::kMillisecond);

// Walks along its corridor pushing into the wall on its right, turning at the ends.
class Slider : public engine::Behaviour {
  KORVANE_TYPE(Slider, engine::Behaviour, "Bench.Slider")

 public:
  float along = 1;

 protected:
  void FixedUpdate() override {
    auto* c = GetComponent<engine::CharacterController>();
    if (std::abs(transform()->position().z) > 40) along = transform()->position().z > 0 ? -1.0f : 1.0f;
    c->Move(Vector3{2, -0.5f, 5 * along} * 0.02f);
  }
};

void BM_ControllersSlideAlongWalls(benchmark::State& state) {
  engine::testing::Driver d;
  engine::GameObject* floor = engine::GameObject::Create("Floor");
  floor->transform()->SetPosition({0, -0.5f, 0});
  floor->AddComponent<engine::BoxCollider>()->size = {400, 1, 400};
  for (int i = 0; i < 50; ++i) {
    const float x = static_cast<float>(i) * 3 - 75;
    engine::GameObject* wall = engine::GameObject::Create("Wall");
    wall->transform()->SetPosition({x + 1.5f, 1.5f, 0});
    wall->AddComponent<engine::BoxCollider>()->size = {0.5f, 3, 100};
    engine::GameObject* walker = engine::GameObject::Create("Walker");
    walker->transform()->SetPosition({x, 0.1f, static_cast<float>(i % 10) * 8 - 40});
    auto* c = walker->AddComponent<engine::CharacterController>();
    c->center = {0, 1, 0};
    walker->AddComponent<Slider>();
  }
  d.Steps(5, 0.02);
  for (auto _ : state) d.Step(0.02);  // one frame, one physics step of 50 moves
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ControllersSlideAlongWalls)->Unit(benchmark::kMicrosecond);

// A soldier: a controller walking a circle, and a skeleton of 30 bones under it that its
// animation turns every frame.
class Soldier : public engine::Behaviour {
  KORVANE_TYPE(Soldier, engine::Behaviour, "Bench.Soldier")

 public:
  float phase = 0;
  std::vector<engine::Transform*> bones;

 protected:
  void FixedUpdate() override {
    phase += 0.02f;
    for (engine::Transform* b : bones) b->SetLocalRotation(engine::Quaternion::Euler({std::sin(phase) * 20, 0, 0}));
    GetComponent<engine::CharacterController>()->Move(Vector3{std::cos(phase) * 4, -0.5f, std::sin(phase) * 4} * 0.02f);
  }
};

struct LevelScene {
  engine::testing::Driver d;
  std::vector<engine::CharacterController*> controllers;
  LevelScene() {
    std::mt19937 rng(11);
    engine::GameObject* floor = engine::GameObject::Create("Floor");
    floor->transform()->SetPosition({0, -0.5f, 0});
    floor->AddComponent<engine::BoxCollider>()->size = {400, 1, 400};
    AddStatics(rng, 1.5f);  // above the soldiers' heads
    for (int i = 0; i < 50; ++i) {
      engine::GameObject* go = engine::GameObject::Create("Soldier");
      go->transform()->SetPosition({static_cast<float>(i % 10) * 12 - 60, 0.1f, static_cast<float>(i / 10) * 12 - 30});
      auto* c = go->AddComponent<engine::CharacterController>();
      c->center = {0, 1, 0};
      controllers.push_back(c);
      auto* s = go->AddComponent<Soldier>();
      s->phase = static_cast<float>(i);
      engine::Transform* parent = go->transform();
      for (int b = 0; b < 30; ++b) {
        engine::GameObject* bone = engine::GameObject::Create("Bone");
        bone->transform()->SetParent(b % 6 == 0 ? go->transform() : parent, false);
        parent = bone->transform();
        s->bones.push_back(parent);
      }
    }
    d.Steps(5, 0.02);
  }
};

void BM_AnimatedControllersInALevel(benchmark::State& state) {
  LevelScene scene;
  for (auto _ : state) scene.d.Step(0.02);  // one frame, one physics step of 50 moves
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AnimatedControllersInALevel)->Unit(benchmark::kMicrosecond);

struct SweepSkippingSelf : btCollisionWorld::ClosestConvexResultCallback {
  const btCollisionObject* self;
  SweepSkippingSelf(const btVector3& from, const btVector3& to, const btCollisionObject* o)
      : ClosestConvexResultCallback(from, to), self(o) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return proxy->m_clientObject != self && ClosestConvexResultCallback::needsCollision(proxy);
  }
};

// Bullet's own cost for the same scene: each controller's shape swept along its move (three
// sweeps, as a move's up, side and down passes make at least), then the world's step.
void BM_BulletSweepsAndStepInALevel(benchmark::State& state) {
  LevelScene scene;
  btDiscreteDynamicsWorld& world = engine::detail::PhysicsWorld::Current().bullet();
  std::vector<btCollisionObject*> objects;
  for (engine::CharacterController* c : scene.controllers)
    objects.push_back(engine::detail::PhysicsWorld::EntryOf(c)->object.get());
  float phase = 0;
  for (auto _ : state) {
    phase += 0.02f;
    for (btCollisionObject* o : objects) {
      const auto* shape = static_cast<const btConvexShape*>(o->getCollisionShape());
      btTransform from = o->getWorldTransform();
      const btVector3 steps[3] = {{0, 0.3f, 0}, {std::cos(phase) * 0.08f, 0, std::sin(phase) * 0.08f}, {0, -0.31f, 0}};
      for (const btVector3& step : steps) {
        btTransform to = from;
        to.setOrigin(from.getOrigin() + step);
        SweepSkippingSelf cb(from.getOrigin(), to.getOrigin(), o);
        world.convexSweepTest(shape, from, to, cb, 0);
        from.setOrigin(from.getOrigin() + step * (cb.hasHit() ? cb.m_closestHitFraction : 1.0f));
      }
      o->setWorldTransform(from);
      world.updateSingleAabb(o);
    }
    world.stepSimulation(0.02f, 0, 0.02f);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BulletSweepsAndStepInALevel)->Unit(benchmark::kMicrosecond);


// ---- triggers

// 200 moving triggers (kinematic bodies with a handler) among the 2,000 statics: each
// iteration moves every trigger and runs one physics step with its reports, next to Bullet's
// own broadphase finding the pairs of the same boxes in a world of its own.
class TriggerListener : public engine::Behaviour, public engine::ITriggerHandler {
  KORVANE_TYPE(TriggerListener, engine::Behaviour, "Bench.TriggerListener")

 public:
  int64_t heard = 0;
  void OnTriggerEnter(engine::Collider*) override { ++heard; }
  void OnTriggerStay(engine::Collider*) override { ++heard; }
  void OnTriggerExit(engine::Collider*) override { ++heard; }
};

struct TriggerScene {
  engine::testing::Driver d;
  std::vector<engine::Collider*> triggers;
  std::vector<Vector3> starts, velocities;
  std::vector<TriggerListener*> listeners;
  TriggerScene() {
    std::mt19937 rng(13);
    AddStatics(rng, 0);
    std::uniform_real_distribution<float> across(-100, 100), up(0, 10), unit(-1, 1);
    for (int i = 0; i < 200; ++i) {
      engine::GameObject* go = engine::GameObject::Create("Trigger");
      go->transform()->SetPosition({across(rng), up(rng), across(rng)});
      engine::Collider* c = nullptr;
      if (i % 2) c = go->AddComponent<engine::SphereCollider>();
      else c = go->AddComponent<engine::BoxCollider>();
      c->isTrigger = true;
      go->AddComponent<engine::Rigidbody>()->isKinematic = true;
      listeners.push_back(go->AddComponent<TriggerListener>());
      triggers.push_back(c);
      starts.push_back(go->transform()->position());
      velocities.push_back(Vector3{unit(rng), 0, unit(rng)} * 5.0f);
    }
    d.Step(0.02);
  }
  Vector3 At(std::size_t i, float t) const {
    const Vector3 v = velocities[i];
    return starts[i] + Vector3{v.x * std::sin(t), 0, v.z * std::cos(t)};
  }
};

void BM_MovingTriggersReport(benchmark::State& state) {
  TriggerScene scene;
  engine::detail::PhysicsWorld& physics = engine::detail::PhysicsWorld::Current();
  float t = 0;
  int64_t tests = 0;
  for (auto _ : state) {
    t += 0.02f;
    for (std::size_t i = 0; i < scene.triggers.size(); ++i) scene.triggers[i]->transform()->SetPosition(scene.At(i, t));
    scene.d.Step(0.02);
    tests += static_cast<int64_t>(physics.lastTriggerTests());
  }
  int64_t heard = 0;
  for (const TriggerListener* l : scene.listeners) heard += l->heard;
  state.counters["tests"] = benchmark::Counter(static_cast<double>(tests), benchmark::Counter::kAvgIterations);
  state.counters["reports"] = benchmark::Counter(static_cast<double>(heard), benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MovingTriggersReport)->Unit(benchmark::kMicrosecond);

// The scene's shapes copied into a Bullet world of the bench's own: `add` puts one in (a mover
// when `moving`) and returns its object; the movers come back in the scene's order.
template <class Add>
std::vector<btCollisionObject*> CopyTriggerScene(const TriggerScene& scene, Add add) {
  std::vector<btCollisionObject*> movers(scene.triggers.size(), nullptr);
  btDiscreteDynamicsWorld& ours = engine::detail::PhysicsWorld::Current().bullet();
  for (int i = 0; i < ours.getNumCollisionObjects(); ++i) {
    const btCollisionObject* source = ours.getCollisionObjectArray()[i];
    const bool moving = source->isKinematicObject();
    btCollisionObject* o =
        add(const_cast<btCollisionShape*>(source->getCollisionShape()), source->getWorldTransform(), moving);
    if (moving) {
      const engine::Collider* c = engine::detail::EntryOfObject(source)->collider;
      const auto at = std::find(scene.triggers.begin(), scene.triggers.end(), c) - scene.triggers.begin();
      movers[static_cast<std::size_t>(at)] = o;
    }
  }
  return movers;
}

// Each mover to its place at time t, through `set`.
template <class Set>
void MoveTriggers(const TriggerScene& scene, const std::vector<btCollisionObject*>& movers, float t, Set set) {
  for (std::size_t i = 0; i < movers.size(); ++i) {
    btTransform x = movers[i]->getWorldTransform();
    x.setOrigin(engine::detail::ToBt(scene.At(i, t)));
    set(movers[i], x);
  }
}

void PairCounters(benchmark::State& state, int64_t pairs) {
  state.counters["pairs"] = benchmark::Counter(static_cast<double>(pairs), benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations());
}

// The same shapes and moves in a Bullet collision world of their own: the triggers' new
// poses, then the broadphase's pairs counted.
void BM_BulletBroadphasePairsOfMovingTriggers(benchmark::State& state) {
  TriggerScene scene;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btCollisionWorld world(&dispatcher, &broadphase, &config);
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  const std::vector<btCollisionObject*> movers =
      CopyTriggerScene(scene, [&](btCollisionShape* shape, const btTransform& at, bool moving) {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(shape);
        o->setWorldTransform(at);
        world.addCollisionObject(o.get(), moving ? btBroadphaseProxy::DefaultFilter : btBroadphaseProxy::StaticFilter,
                                 moving ? btBroadphaseProxy::AllFilter
                                        : btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        objects.push_back(std::move(o));
        return objects.back().get();
      });
  float t = 0;
  int64_t pairs = 0;
  for (auto _ : state) {
    MoveTriggers(scene, movers, t += 0.02f, [&](btCollisionObject* o, const btTransform& x) {
      o->setWorldTransform(x);
      world.updateSingleAabb(o);
    });
    broadphase.calculateOverlappingPairs(&dispatcher);
    pairs += broadphase.getOverlappingPairCache()->getNumOverlappingPairs();
  }
  PairCounters(state, pairs);
}
BENCHMARK(BM_BulletBroadphasePairsOfMovingTriggers)->Unit(benchmark::kMicrosecond);

// Bullet's own dynamics world doing the same step: the movers are kinematic bodies set
// through their motion states, the statics sleep, and each step's broadphase pairs are
// counted (no pair goes to contact generation, as none would for a trigger).
class PairsOnlyDispatcher final : public btCollisionDispatcher {
 public:
  using btCollisionDispatcher::btCollisionDispatcher;
  bool needsCollision(const btCollisionObject*, const btCollisionObject*) override { return false; }
};

void BM_BulletStepOfMovingTriggers(benchmark::State& state) {
  TriggerScene scene;
  btDefaultCollisionConfiguration config;
  PairsOnlyDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
  world.setForceUpdateAllAabbs(false);
  std::vector<std::unique_ptr<btDefaultMotionState>> motions;
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  const std::vector<btCollisionObject*> movers =
      CopyTriggerScene(scene, [&](btCollisionShape* shape, const btTransform& at, bool moving) {
        if (!moving) {
          auto o = std::make_unique<btCollisionObject>();
          o->setCollisionShape(shape);
          o->setWorldTransform(at);
          o->setActivationState(ISLAND_SLEEPING);
          world.addCollisionObject(o.get(), btBroadphaseProxy::StaticFilter,
                                   btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
          objects.push_back(std::move(o));
          return objects.back().get();
        }
        motions.push_back(std::make_unique<btDefaultMotionState>(at));
        auto body = std::make_unique<btRigidBody>(0.0f, motions.back().get(), shape);
        body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        body->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(body.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
        objects.push_back(std::move(body));
        return objects.back().get();
      });
  float t = 0;
  int64_t pairs = 0;
  for (auto _ : state) {
    MoveTriggers(scene, movers, t += 0.02f, [](btCollisionObject* o, const btTransform& x) {
      static_cast<btRigidBody*>(o)->getMotionState()->setWorldTransform(x);
    });
    world.stepSimulation(0.02f, 0, 0.02f);
    pairs += broadphase.getOverlappingPairCache()->getNumOverlappingPairs();
  }
  PairCounters(state, pairs);
}
BENCHMARK(BM_BulletStepOfMovingTriggers)->Unit(benchmark::kMicrosecond);

}  // namespace

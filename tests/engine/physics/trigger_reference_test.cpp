// Trigger reports against the plain algorithm they replaced: every trigger runs the full
// contact test against everything its box meets, each pair is kept in an ordered map, and
// every component of each receiver is cast to find its handlers. A scripted scene of moving
// triggers (bodies, controllers, children of bodies, layers, toggles) must report the same
// enters, stays and exits, in the same order, in every frame.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/physics/physics_world.h"

#include "gjk_reference.h"
#include "physics_fixture.h"

namespace {

using engine::Vector3;
using engine::detail::PhysicsEntry;
using engine::detail::PhysicsWorld;
using namespace physics_test;

std::vector<std::string>* reported = nullptr;

class Recorder : public engine::Behaviour, public engine::ITriggerHandler {
  KORVANE_TYPE(Recorder, engine::Behaviour, "PhysicsTest.ReferenceRecorder")

 public:
  void OnTriggerEnter(engine::Collider* other) override { Log("Enter", other); }
  void OnTriggerStay(engine::Collider* other) override { Log("Stay", other); }
  void OnTriggerExit(engine::Collider* other) override { Log("Exit", other); }

 private:
  void Log(const char* what, engine::Collider* other) {
    if (reported) reported->push_back(name() + " " + what + " " + (other ? other->gameObject()->name() : "null"));
  }
};

// Hears Stay like a Recorder, and gives the other's object a Recorder of its own.
class Enlister : public engine::Behaviour, public engine::ITriggerHandler {
  KORVANE_TYPE(Enlister, engine::Behaviour, "PhysicsTest.ReferenceEnlister")

 public:
  void OnTriggerStay(engine::Collider* other) override {
    if (reported) reported->push_back(name() + " Stay " + other->gameObject()->name());
    if (!other->GetComponent<Recorder>()) other->gameObject()->AddComponent<Recorder>();
  }
};

// The former contact test's callback: every touching contact point names its object once.
template <class Accept>
struct OverlapCallback : btCollisionWorld::ContactResultCallback {
  Accept& accept;
  const btCollisionObject* probe;
  std::vector<PhysicsEntry*>& out;
  OverlapCallback(Accept& a, const btCollisionObject* p, std::vector<PhysicsEntry*>& o) : accept(a), probe(p), out(o) {
    m_collisionFilterGroup = -1;
    m_collisionFilterMask = -1;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o == probe) return false;
    const PhysicsEntry* e = engine::detail::EntryOfObject(o);
    return e && accept(e);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                           const btCollisionObjectWrapper* b, int, int) override {
    if (cp.getDistance() > 0) return 0;
    const btCollisionObject* other = a->getCollisionObject() == probe ? b->getCollisionObject() : a->getCollisionObject();
    PhysicsEntry* e = engine::detail::EntryOfObject(other);
    if (!e || !e->ref.Get()) return 0;
    for (PhysicsEntry* seen : out)
      if (seen == e) return 0;
    out.push_back(e);
    return 0;
  }
};

// The former report, computed beside the engine's over the same world after each step.
class ReferenceReports {
 public:
  std::vector<std::string> Step(const std::vector<engine::Collider*>& colliders) {
    PhysicsWorld& world = PhysicsWorld::Current();
    std::map<std::pair<int, int>, std::pair<engine::Ref<engine::Collider>, engine::Ref<engine::Collider>>> now;
    auto mover = [](const PhysicsEntry* e) {
      return e->isController || e->collider->GetComponentInParent<engine::Rigidbody>(true) != nullptr;
    };
    for (engine::Collider* c : colliders) {
      PhysicsEntry* e = PhysicsWorld::EntryOf(c);
      if (!e || !c->isTrigger || !e->inWorld || !e->ref.Get() || !PhysicsWorld::Live(e)) continue;
      std::vector<PhysicsEntry*> found;
      const btCollisionObject* self = e->object.get();
      const bool eMoves = mover(e);
      auto accept = [&](const PhysicsEntry* o) {
        return o->object.get() != self && (eMoves || mover(o)) && world.Meet(e, o);
      };
      OverlapCallback<decltype(accept)> cb(accept, self, found);
      world.bullet().contactTest(e->object.get(), cb);
      for (PhysicsEntry* o : found) {
        const std::pair<int, int> key{std::min(e->id, o->id), std::max(e->id, o->id)};
        if (!now.count(key)) now[key] = e->id < o->id ? std::pair{e->ref, o->ref} : std::pair{o->ref, e->ref};
      }
    }
    std::vector<std::string> lines;
    auto deliver = [&lines](const char* what, const engine::Ref<engine::Collider>& to, engine::Collider* other) {
      engine::Collider* receiver = to.Get();
      if (!receiver || !receiver->gameObject()->activeInHierarchy()) return;
      engine::GameObject* go = receiver->gameObject();
      for (int i = 0; i < go->componentCount(); ++i)
        if (dynamic_cast<engine::ITriggerHandler*>(go->GetComponentAt(i)))
          lines.push_back(go->name() + " " + what + " " + (other ? other->gameObject()->name() : "null"));
    };
    auto both = [&](const char* what, const auto& pair) {
      deliver(what, pair.first, pair.second.Get());
      deliver(what, pair.second, pair.first.Get());
    };
    for (const auto& [key, pair] : now)
      if (!pairs_.count(key)) both("Enter", pair);
    for (const auto& [key, pair] : now)
      if (pairs_.count(key)) both("Stay", pair);
    for (const auto& [key, pair] : pairs_)
      if (!now.count(key)) both("Exit", pair);
    pairs_.swap(now);
    return lines;
  }

 private:
  std::map<std::pair<int, int>, std::pair<engine::Ref<engine::Collider>, engine::Ref<engine::Collider>>> pairs_;
};

struct Mover {
  engine::Transform* transform;
  Vector3 centre;
  Vector3 reach;
  float speed;
};

class TriggerReferenceTest : public ::testing::Test {
 protected:
  void SetUp() override { reported = &log; }
  void TearDown() override { reported = nullptr; }

  template <class T>
  T* Add(const std::string& name, Vector3 at, bool trigger, bool heard, int layer = 0) {
    engine::GameObject* go = Object(name, at, layer);
    auto* c = go->AddComponent<T>();
    c->isTrigger = trigger;
    if (heard) go->AddComponent<Recorder>();
    colliders.push_back(c);
    return c;
  }

  // A zone with a still kinematic ball inside it, after one step that reports nothing.
  engine::BoxCollider* StillBallInZone(ReferenceReports& reference, bool trigger, bool heard) {
    auto* zone = Add<engine::BoxCollider>("Zone", {0, 0, 0}, trigger, heard);
    zone->size = {3, 3, 3};
    auto* ball = Add<engine::SphereCollider>("Ball", {0.5f, 0, 0}, false, heard);
    ball->gameObject()->AddComponent<engine::Rigidbody>()->isKinematic = true;
    log.clear();
    d.Step(0.02);
    EXPECT_EQ(log, reference.Step(colliders));
    EXPECT_TRUE(log.empty());
    return zone;
  }

  engine::testing::Driver d;
  std::vector<std::string> log;
  std::vector<engine::Collider*> colliders;
  std::vector<Mover> movers;
};

TEST_F(TriggerReferenceTest, ReportsMatchTheFullContactTestFrameByFrame) {
  std::mt19937 rng(107);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  auto around = [&](float r) { return Vector3{unit(rng) * r, unit(rng) * r * 0.3f, unit(rng) * r}; };

  // Still colliders: triggers, solid boxes and a static mesh floor piece.
  for (int i = 0; i < 12; ++i) {
    auto* zone = Add<engine::BoxCollider>("Zone" + std::to_string(i), around(8), true, i % 4 != 3);
    zone->size = {1.5f + std::fabs(unit(rng)), 1.5f, 1.5f + std::fabs(unit(rng))};
  }
  for (int i = 0; i < 6; ++i) {
    auto* wall = Add<engine::BoxCollider>("Wall" + std::to_string(i), around(8), false, i % 2 == 0);
    wall->size = {2, 2, 0.5f};
  }
  for (int i = 0; i < 4; ++i) Add<engine::SphereCollider>("Still" + std::to_string(i), around(8), true, true);
  {
    auto* ramp = Add<engine::MeshCollider>("Ramp", {0, -0.5f, 0}, false, true);
    engine::Mesh mesh;
    mesh.vertices = {{-6, 0, -6}, {6, 0, -6}, {6, 1, 6}, {-6, 1, 6}};
    mesh.triangles = {0, 2, 1, 0, 3, 2};
    ramp->sharedMesh = std::make_shared<engine::Mesh>(mesh);
  }
  // Moving ones: kinematic bodies of every shape, children of a body, controllers, and a
  // layer that the matrix keeps apart from layer 0.
  auto moving = [&](engine::Collider* c, float speed) {
    movers.push_back({c->transform(), c->transform()->position(), {5 + unit(rng) * 2, 1, 5 + unit(rng) * 2}, speed});
  };
  for (int i = 0; i < 8; ++i) {
    engine::Collider* c = nullptr;
    const std::string name = "Body" + std::to_string(i);
    if (i % 4 == 0) c = Add<engine::SphereCollider>(name, around(6), i % 3 != 0, i != 4);
    else if (i % 4 == 1) c = Add<engine::BoxCollider>(name, around(6), true, true);
    else {
      auto* capsule = Add<engine::CapsuleCollider>(name, around(6), i % 4 == 2, true, i == 7 ? 9 : 0);
      capsule->direction = i % 3;
      capsule->height = 2.5f;
      capsule->radius = 0.4f;
      c = capsule;
    }
    c->gameObject()->AddComponent<engine::Rigidbody>()->isKinematic = true;
    moving(c, 0.7f + 0.2f * static_cast<float>(i));
  }
  {
    engine::GameObject* rig = Object("Rig", {2, 0, 2});
    rig->AddComponent<engine::Rigidbody>()->isKinematic = true;
    for (int i = 0; i < 3; ++i) {
      engine::GameObject* part = engine::GameObject::Create("Part" + std::to_string(i), rig->transform());
      part->transform()->SetLocalPosition({static_cast<float>(i) * 0.6f, 0, 0});
      auto* box = part->AddComponent<engine::BoxCollider>();
      box->isTrigger = true;
      box->size = {0.7f, 0.7f, 0.7f};
      if (i != 1) part->AddComponent<Recorder>();
      colliders.push_back(box);
    }
    movers.push_back({rig->transform(), {2, 0, 2}, {6, 0.5f, 4}, 0.9f});
  }
  for (int i = 0; i < 2; ++i) {
    auto* walker = Add<engine::CharacterController>("Walker" + std::to_string(i), around(5), false, true);
    walker->height = 1.8f;
    walker->radius = 0.35f;
    moving(walker, 0.5f + static_cast<float>(i) * 0.4f);
  }
  // Simulated bodies falling through the zones onto the ramp: their pairs come from a step's
  // own movement, not from a transform set before it.
  for (int i = 0; i < 3; ++i) {
    auto* ball = Add<engine::SphereCollider>("Falling" + std::to_string(i), around(4) + Vector3{0, 6, 0}, i == 2, true);
    ball->radius = 0.3f;
    ball->gameObject()->AddComponent<engine::Rigidbody>();
  }
  engine::Physics::IgnoreLayerCollision(0, 9);

  ReferenceReports reference;
  int reports = 0;
  for (int frame = 0; frame < 240; ++frame) {
    const float t = static_cast<float>(frame) * 0.02f;
    for (const Mover& m : movers)
      m.transform->SetPosition(m.centre + Vector3{m.reach.x * std::sin(t * m.speed), m.reach.y * std::sin(t * m.speed * 2),
                                                  m.reach.z * std::cos(t * m.speed * 1.3f)});
    // Now and then something switches: a collider off and on, an object inactive, a
    // trigger made solid, a body taken away and given back, a layer changed.
    engine::Collider* some = colliders[static_cast<std::size_t>(frame * 7) % colliders.size()];
    if (frame % 11 == 5) some->enabled = !some->enabled;
    if (frame % 17 == 8) some->gameObject()->SetActive(!some->gameObject()->activeSelf());
    if (frame % 23 == 12) some->isTrigger = !some->isTrigger;
    if (frame % 29 == 14 && !dynamic_cast<engine::MeshCollider*>(some)) {
      if (auto* body = some->GetComponent<engine::Rigidbody>()) engine::Object::DestroyImmediate(body);
      else some->gameObject()->AddComponent<engine::Rigidbody>()->isKinematic = true;
    }
    if (frame % 31 == 20) some->gameObject()->SetLayer(some->gameObject()->layer() == 0 ? 9 : 0);
    log.clear();
    d.Step(0.02);
    const std::vector<std::string> expected = reference.Step(colliders);
    ASSERT_EQ(log, expected) << "frame " << frame;
    reports += static_cast<int>(expected.size());
  }
  EXPECT_GT(reports, 500) << "the scene overlaps enough to compare";
}

// The parts of one body overlap each other all the time; with no handler on either object
// such a pair is never tested, and a handler still hears its own body's parts.
TEST_F(TriggerReferenceTest, PairsNoHandlerHearsAreNotTested) {
  engine::GameObject* body = Object("Body", {0, 0, 0});
  body->AddComponent<engine::Rigidbody>()->isKinematic = true;
  for (int i = 0; i < 4; ++i) {
    engine::GameObject* part = engine::GameObject::Create("Part" + std::to_string(i), body->transform());
    auto* box = part->AddComponent<engine::BoxCollider>();
    box->isTrigger = true;
  }
  d.Step(0.02);
  EXPECT_EQ(PhysicsWorld::Current().lastTriggerTests(), 0u);
  body->transform()->GetChild(0)->gameObject()->AddComponent<Recorder>();
  log.clear();
  d.Step(0.02);
  EXPECT_EQ(PhysicsWorld::Current().lastTriggerTests(), 3u) << "the heard part against the three others, once each";
  EXPECT_EQ(log, (std::vector<std::string>{"Part0 Enter Part1", "Part0 Enter Part2", "Part0 Enter Part3"}));
}

// Made a trigger while a still body already stands in it (nothing moves to bring the pair
// up): it hears the body at the next step, as the body hears it.
TEST_F(TriggerReferenceTest, ASolidMadeATriggerHearsWhatAlreadyStandsInIt) {
  ReferenceReports reference;
  engine::BoxCollider* zone = StillBallInZone(reference, false, true);
  zone->isTrigger = true;
  log.clear();
  d.Step(0.02);
  EXPECT_EQ(log, (std::vector<std::string>{"Zone Enter Ball", "Ball Enter Zone"}));
  EXPECT_EQ(log, reference.Step(colliders));
  zone->isTrigger = false;
  log.clear();
  d.Step(0.02);
  EXPECT_EQ(log, (std::vector<std::string>{"Zone Exit Ball", "Ball Exit Zone"}));
  EXPECT_EQ(log, reference.Step(colliders));
}

// A handler added to an object already inside a trigger hears Stay, as before: the pair of
// two separate objects is followed though nobody hears it yet.
TEST_F(TriggerReferenceTest, AHandlerAddedInsideATriggerHearsStay) {
  ReferenceReports reference;
  engine::BoxCollider* zone = StillBallInZone(reference, true, false);
  zone->gameObject()->AddComponent<Recorder>();
  log.clear();
  d.Step(0.02);
  EXPECT_EQ(log, (std::vector<std::string>{"Zone Stay Ball"}));
  EXPECT_EQ(log, reference.Step(colliders));
}

// A pair where neither shape moved keeps its answer untested; a shape changed in place is
// tested again though its pose is the same, and so is a pair whose side moved.
TEST_F(TriggerReferenceTest, AStillPairKeepsItsAnswerUntilAShapeChangesOrMoves) {
  ReferenceReports reference;
  auto* zone = Add<engine::BoxCollider>("Zone", {0, 0, 0}, true, true);
  zone->size = {4, 4, 4};
  // By the zone's corner: the boxes meet whichever radius, the shapes only for the larger.
  auto* ball = Add<engine::SphereCollider>("Ball", {2.2f, 2.2f, 0}, false, true);
  ball->gameObject()->AddComponent<engine::Rigidbody>()->isKinematic = true;
  auto step = [&](std::vector<std::string> expected) {
    log.clear();
    d.Step(0.02);
    EXPECT_EQ(log, expected);
    EXPECT_EQ(log, reference.Step(colliders));
    return PhysicsWorld::Current().lastTriggerTests();
  };
  EXPECT_EQ(step({"Zone Enter Ball", "Ball Enter Zone"}), 1u);
  EXPECT_EQ(step({"Zone Stay Ball", "Ball Stay Zone"}), 0u) << "nothing moved: the answer is kept";
  ball->radius = 0.2f;
  EXPECT_EQ(step({"Zone Exit Ball", "Ball Exit Zone"}), 1u) << "a new shape, tested again";
  EXPECT_EQ(step({}), 0u);
  ball->transform()->SetPosition({2.0f, 2.0f, 0});
  EXPECT_EQ(step({"Zone Enter Ball", "Ball Enter Zone"}), 1u) << "moved, tested again";
  zone->transform()->SetPosition({0.3f, 0.3f, 0});
  EXPECT_EQ(step({"Zone Stay Ball", "Ball Stay Zone"}), 1u) << "the other side moved";
}

// A handler that a handler adds within one report hears the rest of that report: receivers
// without handlers are passed over only while no component has come or gone.
TEST_F(TriggerReferenceTest, AHandlerAddedDuringAReportHearsTheRestOfIt) {
  ReferenceReports reference;
  engine::BoxCollider* zone = StillBallInZone(reference, true, false);
  zone->gameObject()->AddComponent<Enlister>();
  log.clear();
  d.Step(0.02);
  EXPECT_EQ(log, (std::vector<std::string>{"Zone Stay Ball", "Ball Stay Zone"}));
}

// The overlap test's closed forms (round pairs from their segments, a sphere against a box
// rounded by its margin) against the general one they stand in for: the GJK distance of the
// shapes' cores within their margins. Turned shapes, near the touching distance.
TEST(TriggerOverlapTest, ClosedFormsAgreeWithTheDistanceOfTheCores) {
  engine::testing::Driver d;
  auto* lying = Object("Lying", {0, 0, 0})->AddComponent<engine::CapsuleCollider>();
  lying->radius = 0.2f;
  lying->height = 1.2f;
  lying->direction = 2;
  auto* upright = Object("Upright", {0, 0, 0})->AddComponent<engine::CapsuleCollider>();
  engine::SphereCollider* ball = Sphere("Ball", {0, 0, 0}, 0.4f);
  engine::BoxCollider* crate = Box("Crate", {0, 0, 0}, {1, 0.5f, 0.8f});
  const std::pair<engine::Collider*, engine::Collider*> pairs[] = {
      {ball, crate}, {crate, ball}, {ball, upright}, {lying, upright}, {upright, lying}, {ball, lying}};
  PhysicsWorld& w = PhysicsWorld::Current();
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(-1, 1);
  int meeting = 0, apart = 0;
  for (int i = 0; i < 1200; ++i) {
    const auto [a, b] = pairs[i % std::size(pairs)];
    a->transform()->SetPosition({0, 0, 0});
    b->transform()->SetPosition(Vector3{u(rng), u(rng), u(rng)} * 1.3f);
    for (engine::Collider* c : {a, b}) c->transform()->SetRotation(engine::Quaternion::Euler(Vector3{u(rng), u(rng), u(rng)} * 180));
    w.Sync();
    btCollisionObject* oa = PhysicsWorld::EntryOf(a)->object.get();
    btCollisionObject* ob = PhysicsWorld::EntryOf(b)->object.get();
    const std::optional<bool> meet = GjkMeet(oa, ob);
    if (!meet) continue;  // too close to call
    const bool expected = *meet;
    ASSERT_EQ(w.ObjectsOverlap(oa, ob), expected) << "case " << i << ": " << a->name() << " and " << b->name();
    (expected ? meeting : apart)++;
  }
  EXPECT_GT(meeting, 200);
  EXPECT_GT(apart, 200);
}

}  // namespace

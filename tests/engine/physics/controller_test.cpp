// The character controller's collide-and-slide: floors, walls, steps, slopes and ceilings,
// its flags and grounded state, its real displacement, and queries seeing it as a capsule.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>

#include "engine/core/time.h"
#include "engine/physics/physics_world.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include "physics_fixture.h"

namespace {

using engine::CharacterController;
using engine::Physics;
using engine::Vector3;
using namespace physics_test;

constexpr float kSkin = 0.08f;

class ControllerTest : public ::testing::Test {
 protected:
  void SetUp() override { Box("Floor", {0, -0.5f, 0}, {40, 1, 40}); }

  CharacterController* Walker(Vector3 feet) {
    auto* c = Object("Walker", feet)->AddComponent<CharacterController>();
    c->center = {0, 1, 0};
    return c;
  }
  // A controller standing on the floor (one settling move down).
  CharacterController* Standing(Vector3 feet) {
    CharacterController* c = Walker(feet + Vector3{0, kSkin, 0});
    c->Move({0, -0.1f, 0});
    return c;
  }
  // Moves in small steps (as frames do), falling a little each time; the last flags.
  int Walk(CharacterController* c, Vector3 motion, int steps = 20) {
    int flags = 0;
    for (int i = 0; i < steps; ++i) flags = c->Move(motion / static_cast<float>(steps) + Vector3{0, -0.02f, 0});
    return flags;
  }
  // A ramp rising toward +x from the floor at x = 1, `angle` degrees steep, 4 wide.
  void Ramp(float angle) {
    const float h = 4 * std::tan(angle * 3.14159265f / 180);
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->vertices = {{1, 0, -2}, {1, 0, 2}, {5, h, 2}, {5, h, -2}};
    mesh->triangles = {0, 1, 2, 0, 2, 3};
    Object("Ramp", {0, 0, 0})->AddComponent<engine::MeshCollider>()->sharedMesh = mesh;
  }

  engine::testing::Driver d;
};

TEST_F(ControllerTest, LandsOnTheFloorAndReportsBelow) {
  CharacterController* c = Walker({0, 0.5f, 0});
  EXPECT_FALSE(c->isGrounded());
  EXPECT_EQ(c->Move({0, -0.2f, 0}), engine::None) << "still in the air";
  EXPECT_NEAR(c->transform()->position().y, 0.3f, 1e-4f);
  EXPECT_EQ(c->Move({0, -1, 0}), engine::Below);
  EXPECT_TRUE(c->isGrounded());
  EXPECT_NEAR(c->transform()->position().y, kSkin, 0.01f) << "the skin width above the floor";
  d.Step(0.02);
  const Vector3 before = c->transform()->position();
  EXPECT_EQ(c->Move({0.1f, -0.01f, 0}), engine::Below);
  EXPECT_NEAR(c->transform()->position().x - before.x, 0.1f, 1e-4f);
  EXPECT_NEAR(c->velocity().x, 0.1f / engine::Time::deltaTime(), 1e-2f) << "displacement over the frame";
}

// A controller held still on what it stands on may keep its last answer, but every change
// that would let it fall must be seen, the plain fields and the collision rules included.
TEST(ControllerStill, FallsOnceWhatHoldsItUpChanges) {
  struct Case {
    const char* change;
    void (*apply)(CharacterController* walker, engine::Collider* under);
  } cases[] = {
      {"moved down", [](CharacterController*, engine::Collider* under) {
         under->transform()->SetPosition(under->transform()->position() - Vector3{0, 0.5f, 0});
       }},
      {"disabled", [](CharacterController*, engine::Collider* under) { under->enabled = false; }},
      {"made a trigger", [](CharacterController*, engine::Collider* under) { under->isTrigger = true; }},
      {"deactivated", [](CharacterController*, engine::Collider* under) { under->gameObject()->SetActive(false); }},
      {"its layer ignored", [](CharacterController*, engine::Collider* under) {
         Physics::IgnoreLayerCollision(0, under->gameObject()->layer(), true);
       }},
      {"the pair ignored", [](CharacterController* walker, engine::Collider* under) {
         Physics::IgnoreCollision(walker, under, true);
       }},
      {"a controller passed through", [](CharacterController*, engine::Collider* under) {
         if (auto* pillar = dynamic_cast<CharacterController*>(under)) pillar->detectCollisions = false;
       }},
  };
  for (const Case& c : cases) {
    engine::testing::Driver driver;
    Box("Floor", {0, -0.5f, 0}, {40, 1, 40});
    const bool pillar = std::string(c.change) == "a controller passed through";
    engine::Collider* under = nullptr;
    if (pillar) {
      auto* p = Object("Pillar", {0, 0, 0}, 5)->AddComponent<CharacterController>();
      p->center = {0, 1, 0};
      under = p;
    } else {
      under = Box("Plate", {0, 0.5f, 0}, {2, 1, 2}, 5);
    }
    const float top = pillar ? 2 : 1;
    auto* walker = Object("Walker", {0, top + kSkin, 0})->AddComponent<CharacterController>();
    walker->center = {0, 1, 0};
    // Pressed as frames of unequal length press it.
    for (int i = 0; i < 3; ++i)
      ASSERT_EQ(walker->Move({0, -0.1f - 0.01f * static_cast<float>(i), 0}), engine::Below) << c.change;
    ASSERT_NEAR(walker->transform()->position().y, top + kSkin, 0.01f) << c.change;
    c.apply(walker, under);
    EXPECT_EQ(walker->Move({0, -0.1f, 0}), engine::None) << c.change;
    EXPECT_NEAR(walker->transform()->position().y, top + kSkin - 0.1f, 0.01f) << c.change;
  }
}

TEST_F(ControllerTest, SlidesAlongAWallAndStopsAtItsSkin) {
  Box("Wall", {2.5f, 2, 0}, {1, 4, 40});
  CharacterController* c = Standing({0, 0, 0});
  const int flags = Walk(c, {3, 0, 1});
  EXPECT_EQ(flags, engine::Sides | engine::Below);
  const Vector3 p = c->transform()->position();
  EXPECT_NEAR(p.x, 2 - 0.5f - kSkin, 0.02f) << "held off the wall";
  EXPECT_NEAR(p.z, 1, 0.05f) << "the motion along the wall is kept";
  EXPECT_NEAR(p.y, kSkin, 0.02f);
}

// Without autoSyncTransforms a move sees other colliders where the last step or
// SyncTransforms left them; its own pose it always takes as it is.
TEST_F(ControllerTest, AMoveSeesOthersMovesOnlyAsAutoSyncSays) {
  engine::BoxCollider* wall = Box("Wall", {20, 2, 0}, {1, 4, 40});
  CharacterController* c = Standing({0, 0, 0});
  Physics::SetAutoSyncTransforms(false);
  wall->transform()->SetPosition({2.5f, 2, 0});
  c->Move({4, 0, 0});
  EXPECT_NEAR(c->transform()->position().x, 4, 1e-3f) << "the wall is still far away for physics";
  c->transform()->SetPosition({0, kSkin, 0});
  c->Move({3, 0, 0});
  EXPECT_NEAR(c->transform()->position().x, 3, 1e-3f) << "its own teleport is where it starts";
  Physics::SyncTransforms();
  c->transform()->SetPosition({0, kSkin, 0});
  c->Move({3, 0, 0});
  EXPECT_NEAR(c->transform()->position().x, 2 - 0.5f - kSkin, 0.02f) << "now the wall holds it off";
  Physics::SetAutoSyncTransforms(true);
  wall->transform()->SetPosition({-2.5f, 2, 0});
  c->Move({-5, 0, 0});
  EXPECT_NEAR(c->transform()->position().x, -2 + 0.5f + kSkin, 0.02f) << "with auto sync the wall is met at once";
}

TEST_F(ControllerTest, ClimbsStepsWithinTheOffsetAndSlopesWithinTheLimit) {
  struct Case {
    const char* what;
    float stepHeight;  // 0: a ramp of `angle` degrees instead
    float angle;
    bool climbs;
  } cases[] = {
      {"step below the offset", 0.2f, 0, true},
      {"step above the offset", 0.5f, 0, false},
      {"slope under the limit", 0, 30, true},
      {"slope over the limit", 0, 60, false},
  };
  for (const Case& k : cases) {
    engine::testing::Driver local;
    Box("Floor", {0, -0.5f, 0}, {40, 1, 40});
    if (k.stepHeight > 0) {
      Box("Step", {2.5f, k.stepHeight / 2, 0}, {3, k.stepHeight, 4});
    } else {
      Ramp(k.angle);
    }
    CharacterController* c = Standing({0, 0, 0});
    ASSERT_TRUE(c->isGrounded()) << k.what;
    const int flags = Walk(c, {2.5f, 0, 0}, 50);
    const Vector3 p = c->transform()->position();
    if (k.climbs) {
      EXPECT_GT(p.x, 2.0f) << k.what;
      EXPECT_GT(p.y, 0.15f) << k.what;
      EXPECT_TRUE(c->isGrounded()) << k.what;
    } else {
      EXPECT_LT(p.x, 1.0f) << k.what;
      EXPECT_LT(p.y, kSkin + 0.03f) << k.what;
      EXPECT_TRUE(flags & engine::Sides) << k.what;
    }
  }
}

TEST_F(ControllerTest, ACeilingStopsTheRiseWithAbove) {
  Box("Ceiling", {0, 3.5f, 0}, {10, 1, 10});
  CharacterController* c = Standing({0, 0, 0});
  EXPECT_EQ(c->Move({0, 2, 0}), engine::Above);
  EXPECT_NEAR(c->transform()->position().y, 3 - 2 - kSkin, 0.02f) << "head a skin below the ceiling";
  EXPECT_FALSE(c->isGrounded());
}

TEST_F(ControllerTest, ADisabledControllerStaysAndQueriesSeeACapsule) {
  CharacterController* c = Standing({0, 0, 0});
  const Vector3 p = c->transform()->position();
  c->enabled = false;
  EXPECT_EQ(c->Move({1, 0, 0}), engine::None);
  EXPECT_EQ(c->transform()->position(), p);
  c->enabled = true;

  engine::RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({-5, p.y + 1, 0}, {1, 0, 0}, hit));
  EXPECT_EQ(hit.collider, c);
  EXPECT_NEAR(hit.distance, 4.5f, 0.005f);
  ASSERT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit));
  EXPECT_NEAR(hit.point.y, p.y + 2, 0.005f) << "the top of the capsule";

  c->transform()->SetPosition({3, 0, 0});  // a teleport reaches physics like any transform
  ASSERT_TRUE(Physics::Raycast({3, 5, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.collider, c);
  EXPECT_EQ(c->Move({0, 0, std::nanf("")}), engine::None);
  EXPECT_EQ(ErrorsContaining(d, "CharacterController.Move refused on 'Walker'"), 1);
}

// The capsule stands upright whatever way the transform turns: tipped over, its top is where
// it was, and it walks as before.
TEST_F(ControllerTest, ATurnedControllerStaysAnUprightCapsule) {
  CharacterController* c = Standing({0, 0, 0});
  c->center = {0, 0, 0};
  c->transform()->SetPosition({0, 1 + kSkin, 0});
  c->transform()->SetRotation(engine::Quaternion::Euler({0, 0, 90}));
  engine::RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.collider, c);
  EXPECT_NEAR(hit.point.y, 2 + kSkin, 0.005f) << "the top of an upright capsule";
  EXPECT_FALSE(Physics::Raycast({0.8f, 5, 0}, {0, -1, 0}, hit) && hit.collider == c) << "not one lying along x";
  EXPECT_EQ(Walk(c, {1, 0, 0}), engine::Below);
  EXPECT_NEAR(c->transform()->position().x, 1, 1e-3f);
  EXPECT_NEAR(c->transform()->position().y, 1 + kSkin, 0.01f);
}

// Controllers that crowd into one another start their sweeps inside each other's capsules.
// Moving into the other holds it there (Sides), moving away or along is free.
TEST_F(ControllerTest, AControllerInsideAnotherIsHeldTowardItAndFreeAwayFromIt) {
  CharacterController* other = Standing({0.6f, 0, 0});
  CharacterController* c = Standing({0, 0, 0});
  ASSERT_TRUE(c->isGrounded());
  EXPECT_EQ(c->Move({0.1f, -0.01f, 0}), engine::Sides | engine::Below);
  EXPECT_NEAR(c->transform()->position().x, 0, 1e-4f) << "held where it overlaps";
  EXPECT_EQ(c->Move({-0.1f, -0.01f, 0}), engine::Below);
  EXPECT_NEAR(c->transform()->position().x, -0.1f, 1e-4f) << "free to leave";
  EXPECT_EQ(c->Move({0, -0.01f, 0.1f}), engine::Below);
  EXPECT_NEAR(c->transform()->position().z, 0.1f, 1e-4f) << "free along it";
  EXPECT_NEAR(other->transform()->position().x, 0.6f, 1e-6f) << "never pushed";
}

// A sweep that starts touching another shape is answered without sweeping: from the segments'
// closest points for two round shapes, from Bullet's own closest points (kept for the same
// start) for the rest. Hit or not, fraction, normal and point must be what Bullet's own sweep
// of the same shapes answers, the walker turned or not, its capsule crossing the other's axis
// or not.
TEST(ControllerSweeps, AStartInContactIsAnsweredAsBulletsOwnSweep) {
  engine::testing::Driver d;
  using engine::detail::PhysicsWorld;
  auto* c = Object("Walker", {0, 0, 0})->AddComponent<CharacterController>();
  c->center = {0, 1, 0};
  c->radius = 0.4f;
  auto* upright = Object("Upright", {0, 0, 0})->AddComponent<engine::CapsuleCollider>();
  upright->radius = 0.4f;
  auto* lying = Object("Lying", {0, 0, 0})->AddComponent<engine::CapsuleCollider>();
  lying->radius = 0.25f;
  lying->height = 1;
  lying->direction = 0;
  engine::SphereCollider* ball = Sphere("Ball", {0, 0, 0}, 0.3f);
  engine::BoxCollider* crate = Box("Crate", {0, 0, 0}, {0.8f, 0.6f, 1.2f});
  engine::Collider* others[] = {upright, lying, ball, crate, upright};
  constexpr int kKinds = 5;  // the last: the upright capsule on the walker's own axis

  PhysicsWorld& w = PhysicsWorld::Current();
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-1, 1);
  int touching[kKinds] = {}, hits[kKinds] = {};
  for (int i = 0; i < 1000; ++i) {
    const int kind = i % kKinds;
    c->transform()->SetRotation(engine::Quaternion::Euler({0, i % 2 ? u(rng) * 180 : 0, 0}));
    for (int k = 0; k < 4; ++k) others[k]->transform()->SetPosition({100.0f + 10 * k, 0, 0});
    engine::Transform* near = others[kind]->transform();
    if (kind == 4) {
      near->SetPosition({0, 1 + u(rng) * 0.5f, 0});
      near->SetRotation(engine::Quaternion::identity);
    } else {
      near->SetPosition({u(rng) * 0.9f, 1 + u(rng) * 1.5f, u(rng) * 0.9f});
      near->SetRotation(engine::Quaternion::Euler({u(rng) * 180, u(rng) * 180, u(rng) * 180}));
    }
    w.Sync();
    const auto* self = PhysicsWorld::EntryOf(c);
    const btTransform from = self->object->getWorldTransform();
    btTransform to = from;
    to.setOrigin(from.getOrigin() + btVector3(u(rng), u(rng), u(rng)) * 0.3f);
    const auto& shape = static_cast<const btConvexShape&>(*self->shape);

    engine::detail::SweepHit ours;
    const bool ourHit = w.SweepClosest(shape, from, to, [&](const engine::detail::PhysicsEntry* e) { return e != self; }, ours);
    struct SkipSelf : btCollisionWorld::ClosestConvexResultCallback {
      const btCollisionObject* self;
      SkipSelf(const btTransform& a, const btTransform& b, const btCollisionObject* o)
          : ClosestConvexResultCallback(a.getOrigin(), b.getOrigin()), self(o) {}
      bool needsCollision(btBroadphaseProxy* p) const override { return p->m_clientObject != self; }
    } theirs(from, to, self->object.get());
    w.bullet().convexSweepTest(&shape, from, to, theirs, 0);

    const btCollisionObject* other = PhysicsWorld::EntryOf(others[kind])->object.get();
    btPointCollector start;
    {
      btVoronoiSimplexSolver simplex;
      btGjkEpaPenetrationDepthSolver solver;
      const auto* otherShape = static_cast<const btConvexShape*>(other->getCollisionShape());
      btGjkPairDetector gjk(&shape, otherShape, &simplex, &solver);
      btGjkPairDetector::ClosestPointInput input;
      input.m_transformA = from;
      input.m_transformB = other->getWorldTransform();
      gjk.getClosestPoints(input, start, nullptr);
    }
    const bool startsTouching = start.m_hasResult && start.m_distance <= 0.001f;
    touching[kind] += startsTouching;

    ASSERT_EQ(ourHit, theirs.hasHit()) << "case " << i << " kind " << kind;
    if (!ourHit) continue;
    hits[kind] += startsTouching;
    EXPECT_NEAR(ours.fraction, theirs.m_closestHitFraction, 1e-5f) << "case " << i;
    EXPECT_NEAR(ours.normal.dot(theirs.m_hitNormalWorld), 1, 1e-5f) << "case " << i;
    EXPECT_LT((ours.point - theirs.m_hitPointWorld).length(), 1e-3f) << "case " << i;
  }
  for (int kind = 0; kind < kKinds; ++kind) {
    EXPECT_GT(touching[kind], 40) << "kind " << kind << " starts in contact often enough to test it";
    EXPECT_GT(hits[kind], 10) << "kind " << kind;
    EXPECT_LT(hits[kind], touching[kind]) << "kind " << kind << ": some of them move away";
  }
}

// Two controllers on one spot (both put on one spawn point) hold each other up: every pass of
// every move starts inside the other. The contact is solved once for that start.
TEST_F(ControllerTest, ControllersOnOneSpotSolveTheirContactOnce) {
  using engine::detail::PhysicsWorld;
  CharacterController* other = Walker({0, 0.5f, 0});
  CharacterController* c = Walker({0, 0.5f, 0});
  const Vector3 before = c->transform()->position();
  const int first = c->Move({0, -0.1f, 0});
  const std::size_t solves = PhysicsWorld::Current().startContactSolves();
  EXPECT_GT(solves, 0u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(c->Move({0, -0.1f, 0}), first);
  EXPECT_EQ(c->transform()->position(), before) << "held where the first move left it";
  EXPECT_EQ(PhysicsWorld::Current().startContactSolves(), solves) << "the same start, solved once";
  EXPECT_EQ(other->transform()->position(), before);
}

}  // namespace

#include "character/player/actor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/time.h"
#include "engine/testing/driver.h"
#include "player_fixture.h"

namespace Korvane {
namespace {

using engine::Vector3;
using player_test::Ground;
using player_test::MakeBody;

TEST(ActorGround, TheGroundedFlagHasHysteresisBetweenFiveCentimetresAndHalfAMetre) {
  struct Case {
    float height;
    bool wasGrounded;
    bool grounded;
  } cases[] = {
      {0.0f, false, true},  {0.05f, false, true}, {0.3f, true, true},  {0.3f, false, false},
      {0.5f, true, true},   {0.51f, true, false}, {0.51f, false, false},
  };
  for (const Case& c : cases) {
    engine::testing::Driver d;
    Ground ground;
    Actor* body = MakeBody({0, c.height, 0});
    body->SetGroundedInternal(c.wasGrounded);
    body->CheckGround();
    EXPECT_NEAR(body->groundDistance(), c.height, 1e-3f) << c.height;
    EXPECT_EQ(body->isGrounded(), c.grounded) << c.height << " was " << c.wasGrounded;
    EXPECT_EQ(body->lastGroundedPosition().has_value(), c.grounded) << c.height;
    EXPECT_EQ(body->groundHit().collider, ground.floor);
  }
}

TEST(ActorGround, RisingInertiaMakesTheBodyAirborneWhateverTheDistance) {
  engine::testing::Driver d;
  Ground ground;
  Actor* body = MakeBody({0, 0, 0});
  body->CheckGround();
  ASSERT_TRUE(body->isGrounded());
  body->SetInertia({0, 0.11f, 0});  // checks at once
  EXPECT_FALSE(body->isGrounded());
  body->SetInertia({0, 0, 0});
  body->CheckGround();
  EXPECT_TRUE(body->isGrounded());
  body->Jump({0, 0.1f, 0});  // not above 0.1 m/s
  EXPECT_TRUE(body->isGrounded());
  body->Jump({0, 4, 0});
  EXPECT_FALSE(body->isGrounded());
}

TEST(ActorGround, NothingBelowIsInfinitelyFarAndTheSphereWinsAtALedge) {
  engine::testing::Driver d;
  Ground ground;
  Actor* lost = MakeBody({100, 0, 100}, "Lost");
  lost->CheckGround();
  EXPECT_EQ(lost->groundDistance(), std::numeric_limits<float>::infinity());
  EXPECT_FALSE(lost->isGrounded());
  EXPECT_EQ(lost->groundHit().collider, nullptr);

  // 0.3 m past the ledge's edge, 0.1 m above its top: the ray falls to the floor (1.1 m),
  // the sphere touches the edge 0.4 m below its centre, which makes 0.2 m.
  Actor* body = MakeBody({1.7f, 1.1f, -5}, "AtLedge");
  body->CheckGround();
  EXPECT_EQ(body->groundHit().collider, ground.ledge);
  EXPECT_NEAR(body->groundDistance(), 0.2f, 0.03f);  // box edges are rounded by a collision margin
  // Well inside the ledge both casts agree and the ray's hit is taken.
  Actor* onTop = MakeBody({4, 1, -5}, "OnLedge");
  onTop->CheckGround();
  EXPECT_EQ(onTop->groundHit().collider, ground.ledge);
  EXPECT_NEAR(onTop->groundHit().point.x, 4.0f, 1e-4f);
  EXPECT_TRUE(onTop->isGrounded());
}

// A still body keeps its ground answer while nothing solid changes: every change that would
// give another answer must be seen, the plain fields that no sync hears included.
TEST(ActorGround, AStillBodysGroundAnswerFollowsEveryChangeBelowIt) {
  constexpr float kNothing = std::numeric_limits<float>::infinity();
  struct Case {
    const char* change;
    void (*apply)(Ground&, Actor*, engine::BoxCollider* trigger);
    float distance;
    bool besideChecked = false;  // the answer read is the second body's, over the trigger
  } cases[] = {
      {"floor moved down", [](Ground& g, Actor*, engine::BoxCollider*) {
         g.floor->transform()->SetPosition({0, -0.7f, 0});
       }, 0.5f},
      {"floor disabled", [](Ground& g, Actor*, engine::BoxCollider*) { g.floor->enabled = false; }, kNothing},
      {"floor made a trigger", [](Ground& g, Actor*, engine::BoxCollider*) { g.floor->isTrigger = true; }, kNothing},
      {"floor off the ground layer", [](Ground& g, Actor*, engine::BoxCollider*) {
         g.floor->gameObject()->SetLayer(3);
       }, kNothing},
      {"floor deactivated", [](Ground& g, Actor*, engine::BoxCollider*) {
         g.floor->gameObject()->SetActive(false);
       }, kNothing},
      {"box put below", [](Ground&, Actor*, engine::BoxCollider*) {
         player_test::Box("Step", {0, 0.05f, 0}, {1, 0.1f, 1});
       }, 0.2f},
      {"trigger below made solid", [](Ground&, Actor*, engine::BoxCollider* trigger) { trigger->isTrigger = false; },
       0.1f, true},
      {"body teleported", [](Ground&, Actor* body, engine::BoxCollider*) { body->SetPosition({0, 0.6f, 0}); }, 0.6f},
  };
  for (const Case& c : cases) {
    engine::testing::Driver d;
    Ground ground;
    engine::BoxCollider* trigger = player_test::Box("Trigger", {10, 0.1f, 10}, {1, 0.2f, 1});
    trigger->isTrigger = true;
    Actor* body = MakeBody({0, 0.3f, 0});
    // The trigger stands under a second still body, which must not keep the first's answer.
    Actor* beside = MakeBody({10, 0.3f, 10}, "Beside");
    body->CheckGround();
    beside->CheckGround();
    ASSERT_NEAR(body->groundDistance(), 0.3f, 1e-3f) << c.change;
    body->CheckGround();  // kept
    ASSERT_NEAR(body->groundDistance(), 0.3f, 1e-3f) << c.change;
    c.apply(ground, body, trigger);
    body->CheckGround();
    beside->CheckGround();
    Actor* checked = c.besideChecked ? beside : body;
    if (c.distance == kNothing) {
      EXPECT_EQ(checked->groundDistance(), kNothing) << c.change;
      EXPECT_EQ(checked->groundHit().collider, nullptr) << c.change;
    } else {
      EXPECT_NEAR(checked->groundDistance(), c.distance, 1e-3f) << c.change;
    }
  }
}

// Solids that move elsewhere leave a still body's answer alone; a move into or out of the
// casts' reach is seen, from where the solid was as well as from where it went, and a
// controller's own move (which reaches physics outside the sync) too.
TEST(ActorGround, AStillBodysGroundAnswerFollowsMovesIntoAndOutOfItsReach) {
  engine::testing::Driver d;
  Ground ground;
  engine::BoxCollider* slab = player_test::Box("Slab", {6, 0.05f, 0}, {1, 0.1f, 1});
  Actor* walker = MakeBody({3, 0, 3}, "Walker");
  walker->gameObject()->SetLayer(0);
  auto* low = walker->GetComponent<engine::CharacterController>();
  low->height = 0.2f;
  low->radius = 0.1f;
  low->center = {0, 0.1f, 0};
  Actor* body = MakeBody({0, 0.3f, 0});
  const auto distance = [&] {
    body->CheckGround();
    return body->groundDistance();
  };
  ASSERT_NEAR(distance(), 0.3f, 1e-3f);
  slab->transform()->SetPosition({7, 0.05f, 0});
  EXPECT_NEAR(distance(), 0.3f, 1e-3f) << "moved elsewhere";
  slab->transform()->SetPosition({0, 0.05f, 0});
  EXPECT_NEAR(distance(), 0.2f, 1e-3f) << "moved in below";
  slab->transform()->SetPosition({7, 0.05f, 0});
  EXPECT_NEAR(distance(), 0.3f, 1e-3f) << "moved away from below";
  low->Move({-3, 0, -3});
  ASSERT_NEAR(walker->transform()->position().x, 0, 0.01f);
  EXPECT_NEAR(distance(), 0.1f, 0.02f) << "a controller walked in below";
  low->Move({3, 0, 3});
  EXPECT_NEAR(distance(), 0.3f, 1e-3f) << "and out again";
  // A move in below that more moves elsewhere have pushed out of the world's memory is not
  // taken for no move at all.
  engine::BoxCollider* crate = player_test::Box("Crate", {20, 0.05f, 0}, {1, 0.1f, 1});
  ASSERT_NEAR(distance(), 0.3f, 1e-3f);
  slab->transform()->SetPosition({0, 0.05f, 0});
  engine::Physics::SyncTransforms();
  for (int i = 0; i < 300; ++i) {
    crate->transform()->SetPosition({20, 0.05f, 0.01f * static_cast<float>(i + 1)});
    engine::Physics::SyncTransforms();
  }
  EXPECT_NEAR(distance(), 0.2f, 1e-3f) << "moved in below, then forgotten";
}

// A falling body is moved by the physics step itself, which no sync hears either.
TEST(ActorGround, AStillBodysGroundAnswerFollowsABodyFallingBelowIt) {
  engine::testing::Driver d;
  Ground ground;
  engine::BoxCollider* box = player_test::Box("Falling", {0, 1, 0}, {0.5f, 0.5f, 0.5f});
  box->gameObject()->AddComponent<engine::Rigidbody>();
  Actor* body = MakeBody({0, 3, 0});
  body->CheckGround();
  ASSERT_NEAR(body->groundDistance(), 1.75f, 0.03f);
  d.Steps(12);
  const float top = box->transform()->position().y + 0.25f;
  ASSERT_LT(top, 1.15f) << "the box fell";
  body->CheckGround();
  EXPECT_NEAR(body->groundDistance(), 3 - top, 0.03f);
}

TEST(ActorInertia, DampNeverCrossesZero) {
  struct Case {
    float v, damping, dt, out;
  } cases[] = {{2, 0.1f, 20, 0}, {-1, 0.1f, 1, -0.9f}, {1, 0.1f, 1, 0.9f}, {-3, 0.5f, 10, 0}, {0, 0.1f, 1, 0}};
  for (const Case& c : cases) EXPECT_NEAR(Actor::Damp(c.v, c.damping, c.dt), c.out, 1e-6f) << c.v << " " << c.dt;
}

// The displacement of an airborne body's inertia, integrated as the body does.
Vector3 Expected(std::initializer_list<float> steps, Vector3& inertia) {
  Vector3 out{0, 0, 0};
  for (float s : steps) {
    inertia.y += (engine::Physics::gravity().y + 1.0f) * s;
    inertia.x = Actor::Damp(inertia.x, 0.1f, s);
    inertia.y = Actor::Damp(inertia.y, 0.1f, s);
    inertia.z = Actor::Damp(inertia.z, 0.1f, s);
    out += inertia * s;
  }
  return out;
}

TEST(ActorInertia, AMoveIntegratesAtMostThreePhysicsSteps) {
  struct Case {
    float dt;
    std::initializer_list<float> steps;
  } cases[] = {{0.1f, {0.02f, 0.02f, 0.02f}}, {0.03f, {0.02f, 0.01f}}, {0.02f, {0.02f}}, {0.005f, {0.005f}}};
  for (const Case& c : cases) {
    engine::testing::Driver d;  // a 0.02 s physics step
    Actor* body = MakeBody({0, 10, 0});
    body->inertiaVelocity = {2, 0, 0};
    Vector3 inertia = body->inertiaVelocity;
    const Vector3 want = Expected(c.steps, inertia);
    const Vector3 got = body->CaculateInertiaMovement(c.dt);
    EXPECT_NEAR(got.x, want.x, 1e-6f) << c.dt;
    EXPECT_NEAR(got.y, want.y, 1e-6f) << c.dt;
    EXPECT_NEAR(body->inertiaVelocity.y, inertia.y, 1e-6f) << c.dt;
  }
  engine::testing::Driver d;
  Ground ground;
  Actor* grounded = MakeBody({0, 0, 0});
  grounded->CheckGround();
  grounded->inertiaVelocity = {3, 0, 0};
  EXPECT_EQ(grounded->CaculateInertiaMovement(0.1f), Vector3::zero);
  EXPECT_EQ(grounded->inertiaVelocity, Vector3::zero);
}

TEST(ActorMove, MovesCombineVelocityExtraMovementGroundStickAndInertia) {
  engine::testing::Driver d;
  Ground ground;
  // Grounded 0.3 m above the floor: pulled down at up to 1 m/s.
  Actor* body = MakeBody({0, 0.3f, 0});
  body->SetGroundedInternal(true);
  body->CheckGround();
  ASSERT_TRUE(body->isGrounded());
  body->extraMovement = {0.05f, 0, 0};
  body->Move({1, 0, 0}, false, true, 0.1f);
  EXPECT_NEAR(body->velocity().x, 1.5f, 1e-5f);
  EXPECT_NEAR(body->velocity().y, -1.0f, 1e-5f);
  EXPECT_NEAR(body->position().x, 0.15f, 1e-3f);
  EXPECT_NEAR(body->position().y, 0.2f, 1e-3f);
  EXPECT_EQ(body->extraMovement, Vector3::zero);

  // A disabled controller records the velocity but does not move.
  body->characterController()->enabled = false;
  const Vector3 before = body->position();
  body->Move({2, 0, 0}, false, false, 0.1f);
  EXPECT_NEAR(body->velocity().x, 2.0f, 1e-5f);
  EXPECT_EQ(body->position(), before);
  body->characterController()->enabled = true;

  // Writing the position discards pending extra movement and keeps the inertia.
  body->extraMovement = {1, 0, 0};
  body->inertiaVelocity = {0, 0, 3};
  body->SetPosition({1, 0, 1});
  EXPECT_EQ(body->extraMovement, Vector3::zero);
  EXPECT_EQ(body->inertiaVelocity, (Vector3{0, 0, 3}));

  // StrictlyMove moves exactly and discards inertia.
  body->StrictlyMove({0, 0, 0.5f}, 0.1f);
  EXPECT_EQ(body->inertiaVelocity, Vector3::zero);
  EXPECT_NEAR(body->velocity().z, 5.0f, 1e-5f);
  EXPECT_NEAR(body->position().z, 1.5f, 1e-3f);
}

TEST(ActorMove, ZeroOrBadTimeStepsAndNaNVelocitiesNeverReachThePosition) {
  engine::testing::Driver d;
  Ground ground;
  Actor* body = MakeBody({0, 0, 0});
  body->CheckGround();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float dts[] = {0.0f, -0.1f, nan, std::numeric_limits<float>::infinity()};
  for (float dt : dts) {
    body->extraMovement = {0.1f, 0, 0};
    body->Move({1, 0, 0}, true, true, dt);
    EXPECT_EQ(body->position(), Vector3::zero) << dt;
    EXPECT_EQ(body->velocity(), Vector3::zero) << dt;
    body->StrictlyMove({0, 0, 0}, dt);
  }
  body->Move({nan, 1e30f * 1e30f, nan}, 0.1f);
  body->StrictlyMove({nan, 0, 0}, 0.1f);
  body->SetPosition({nan, 0, 0});
  body->Jump({nan, nan, nan});
  const Vector3 p = body->position();
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  EXPECT_NEAR(p.x, 0.0f, 1e-3f);
}

TEST(ActorMove, AWallStopsTheBodyAndThePhysicsStepChecksTheGround) {
  engine::testing::Driver d;
  Ground ground;
  Actor* body = MakeBody({0, 0, 3.5f});
  for (int i = 0; i < 60; ++i) {
    d.Step(0.02);
    body->Move({0, 0, 3}, 0.02f);
  }
  EXPECT_NEAR(body->position().z, 5.0f - 0.5f, 0.1f);  // the capsule's radius from the wall
  EXPECT_TRUE(body->isGrounded());
  EXPECT_NEAR(body->position().y, 0.0f, 0.1f);
  // Off the ledge: with the physics-step check the body falls once past the edge.
  Actor* walker = MakeBody({4, 1, -5}, "Walker");
  for (int i = 0; i < 100; ++i) {
    d.Step(0.02);
    walker->Move({0, 0, 0}, 0.02f);
  }
  EXPECT_NEAR(walker->position().y, 1.0f, 0.1f);
  walker->SetPosition({1.0f, 1.0f, -5});  // past the edge, in the air
  float lowest = 1.0f;
  for (int i = 0; i < 60; ++i) {
    d.Step(0.02);
    walker->Move({0, 0, 0}, 0.02f);
    lowest = std::min(lowest, walker->position().y);
  }
  EXPECT_NEAR(walker->position().y, 0.0f, 0.1f);
  EXPECT_TRUE(walker->isGrounded());
}

}  // namespace
}  // namespace Korvane

// Rigid bodies in the physics step: gravity, kinematic against dynamic, the four force
// modes, MovePosition, a cone-twist chain that settles under gravity, and a joint that follows
// what it holds.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/physics_world.h"
#include "physics_fixture.h"

namespace {

using engine::ForceMode;
using engine::Physics;
using engine::Rigidbody;
using engine::Vector3;
using namespace physics_test;

Rigidbody* Ball(const char* name, Vector3 position, float radius = 0.5f) {
  return Sphere(name, position, radius)->gameObject()->AddComponent<Rigidbody>();
}

TEST(BodiesTest, DynamicBodiesFallAndRestWhileKinematicOnesHold) {
  engine::testing::Driver d;
  Box("Floor", {0, -0.5f, 0}, {20, 1, 20});
  Rigidbody* falling = Ball("Falling", {0, 3, 0});
  Rigidbody* held = Ball("Held", {3, 3, 0});
  held->isKinematic = true;
  Rigidbody* floating = Ball("Floating", {-3, 3, 0});
  floating->useGravity = false;
  d.Steps(10, 0.02);
  EXPECT_NEAR(falling->velocity().y, -9.81f * 0.2f, 0.01f) << "ten steps of gravity";
  EXPECT_LT(falling->position().y, 3.0f);
  d.Steps(100, 0.02);
  EXPECT_NEAR(falling->position().y, 0.5f, 0.05f) << "resting on the floor";
  EXPECT_NEAR(falling->velocity().magnitude(), 0, 0.05f);
  EXPECT_EQ(held->position(), (Vector3{3, 3, 0}));
  EXPECT_EQ(floating->position(), (Vector3{-3, 3, 0}));

  Physics::SetGravity({0, 0, 0});
  Rigidbody* still = Ball("Still", {6, 3, 0});
  d.Steps(5, 0.02);
  EXPECT_EQ(still->position(), (Vector3{6, 3, 0}));
}

// Gravity changed in play reaches every simulated body that follows it: one falling, one
// that was kinematic when it changed, and one asleep on the floor once it is woken.
TEST(BodiesTest, AChangeOfGravityReachesBodiesFallingHeldOrAsleep) {
  engine::testing::Driver d;
  Box("Floor", {0, -0.5f, 0}, {20, 1, 20});
  Rigidbody* falling = Ball("Falling", {0, 20, 0});
  Rigidbody* held = Ball("Held", {3, 20, 0});
  held->isKinematic = true;
  Rigidbody* resting = Ball("Resting", {-3, 0.5f, 0});
  Rigidbody* floating = Ball("Floating", {6, 20, 0});
  floating->useGravity = false;
  d.Steps(150, 0.02);
  const btCollisionObject& rest = *engine::detail::PhysicsWorld::EntryOf(resting->GetComponent<engine::Collider>())->object;
  ASSERT_EQ(rest.getActivationState(), ISLAND_SLEEPING);
  falling->transform()->SetPosition({0, 20, 0});
  falling->SetVelocity({0, 0, 0});
  d.Step(0.02);
  Physics::SetGravity({4, 0, 0});
  held->isKinematic = false;
  d.Steps(10, 0.02);
  EXPECT_NEAR(falling->velocity().x, 4 * 0.2f, 0.01f);
  EXPECT_NEAR(held->velocity().x, 4 * 0.2f, 0.01f);
  EXPECT_EQ(floating->velocity(), (Vector3{0, 0, 0}));
  resting->AddForce({0, 0.01f, 0}, ForceMode::VelocityChange);
  d.Steps(10, 0.02);
  EXPECT_GT(resting->velocity().x, 4 * 0.15f) << "woken, it goes with the new gravity";
}

TEST(BodiesTest, ForceModesChangeVelocityByTheirRules) {
  struct Case {
    ForceMode mode;
    float deltaV;  // for 10 units along x on a 2 kg body over one 0.02 s step
  } cases[] = {{ForceMode::Force, 10.0f / 2 * 0.02f},
               {ForceMode::Acceleration, 10.0f * 0.02f},
               {ForceMode::Impulse, 10.0f / 2},
               {ForceMode::VelocityChange, 10.0f}};
  for (const Case& c : cases) {
    engine::testing::Driver d;
    Rigidbody* body = Ball("Body", {0, 0, 0});
    body->mass = 2;
    body->useGravity = false;
    body->angularDrag = 0;
    d.Step(0.02);
    body->AddForce({10, 0, 0}, c.mode);
    body->AddTorque({0, 10, 0}, c.mode);
    d.Step(0.02);
    EXPECT_NEAR(body->velocity().x, c.deltaV, 1e-4f) << static_cast<int>(c.mode);
    EXPECT_GT(body->angularVelocity().y, 0) << static_cast<int>(c.mode);
  }
  engine::testing::Driver d;
  Rigidbody* body = Ball("Body", {0, 0, 0});
  body->useGravity = false;
  body->AddForce({0, 0, std::nanf("")}, ForceMode::Impulse);
  EXPECT_EQ(ErrorsContaining(d, "Rigidbody.AddForce refused on 'Body'"), 1);
  d.Step(0.02);
  EXPECT_EQ(body->position(), (Vector3{0, 0, 0}));
}

TEST(BodiesTest, ABodyMadeDynamicTakesAnImpulseAtOnce) {
  // A ragdoll's death: kinematic bodies switch to dynamic and are pushed in the same frame,
  // with nothing else moved since the last step.
  engine::testing::Driver d;
  Rigidbody* body = Ball("Body", {0, 5, 0});
  body->isKinematic = true;
  body->mass = 2;
  body->useGravity = false;
  d.Steps(3, 0.02);
  body->isKinematic = false;
  body->AddForce({0, 0, 8}, ForceMode::Impulse);
  body->AddTorque({0, 1, 0}, ForceMode::VelocityChange);
  EXPECT_NEAR(body->velocity().z, 4, 1e-4f);
  EXPECT_NEAR(body->angularVelocity().y, 1, 1e-4f);
  d.Step(0.02);
  EXPECT_GT(body->position().z, 0.05f);
}

// A template's ragdoll: its bodies stay where they are while their object is inactive, and
// take up gravity from rest once it is active.
TEST(BodiesTest, ABodyUnderAnInactiveObjectHoldsUntilTheObjectIsActive) {
  engine::testing::Driver d;
  engine::GameObject* holder = engine::GameObject::Create("Template");
  Rigidbody* body = Ball("Bone", {0, 5, 0});
  body->transform()->SetParent(holder->transform());
  holder->SetActive(false);
  d.Steps(50, 0.02);
  EXPECT_EQ(body->position(), (Vector3{0, 5, 0}));
  holder->SetActive(true);
  d.Steps(10, 0.02);
  EXPECT_NEAR(body->velocity().y, -9.81f * 0.2f, 0.01f) << "ten steps of gravity, from rest";
  holder->SetActive(false);
  const Vector3 left = body->position();
  d.Steps(10, 0.02);
  EXPECT_EQ(body->position(), left);
}

// A ragdoll's death again: once its bodies come to rest they fall asleep like any simulated
// body, and a push wakes them.
TEST(BodiesTest, ABodyMadeDynamicFallsAsleepAtRestAndWakesWhenPushed) {
  engine::testing::Driver d;
  Box("Floor", {0, -0.5f, 0}, {20, 1, 20});
  Rigidbody* body = Ball("Body", {0, 0.5f, 0});
  body->isKinematic = true;
  d.Steps(3, 0.02);
  body->isKinematic = false;
  const btCollisionObject& object = *engine::detail::PhysicsWorld::EntryOf(body->GetComponent<engine::Collider>())->object;
  d.Steps(200, 0.02);
  EXPECT_EQ(object.getActivationState(), ISLAND_SLEEPING);
  body->AddForce({3, 0, 0}, ForceMode::VelocityChange);
  d.Step(0.02);
  EXPECT_TRUE(object.isActive());
  EXPECT_GT(body->position().x, 0.03f);
}

TEST(BodiesTest, AKinematicBodyMovedByMovePositionPushesADynamicOne) {
  engine::testing::Driver d;
  Physics::SetGravity({0, 0, 0});
  auto* pusherBox = Box("Pusher", {-2, 0, 0}, {1, 1, 1});
  auto* pusher = pusherBox->gameObject()->AddComponent<Rigidbody>();
  pusher->isKinematic = true;
  Rigidbody* ball = Ball("Ball", {0, 0, 0});
  pusher->MovePosition({-1.5f, 0, 0});
  EXPECT_EQ(pusher->position(), (Vector3{-2, 0, 0})) << "moves in the next step";
  d.Step(0.02);
  EXPECT_EQ(pusher->position(), (Vector3{-1.5f, 0, 0}));
  for (int i = 0; i < 50; ++i) {
    pusher->MovePosition(pusher->position() + Vector3{0.05f, 0, 0});
    d.Step(0.02);
  }
  EXPECT_GT(ball->position().x, 0.5f) << "pushed along";
  EXPECT_GT(ball->velocity().x, 0);
}

// Also a chain that starts kinematic (a ragdoll while its animation drives it, when its
// joints sit out) and is simulated from then on.
TEST(BodiesTest, AConeTwistChainHangsAndSettlesUnderGravity) {
  for (const bool kinematicFirst : {false, true}) {
    SCOPED_TRACE(kinematicFirst ? "kinematic first" : "simulated from the start");
    engine::testing::Driver d;
    Rigidbody* previous = nullptr;
    Rigidbody* links[3];
    for (int i = 0; i < 3; ++i) {
      engine::GameObject* go = Object("Link" + std::to_string(i), {static_cast<float>(i), 5, 0});
      auto* capsule = go->AddComponent<engine::CapsuleCollider>();
      capsule->radius = 0.1f;
      capsule->height = 1;
      capsule->direction = 0;
      links[i] = go->AddComponent<Rigidbody>();
      links[i]->angularDrag = 2;
      links[i]->drag = 0.5f;
      links[i]->isKinematic = kinematicFirst;
      auto* joint = go->AddComponent<engine::CharacterJoint>();
      joint->anchor = {-0.5f, 0, 0};  // the link's left end
      joint->connectedBody = previous;
      previous = links[i];
    }
    Physics::IgnoreLayerCollision(0, 0);  // links overlap at their ends
    if (kinematicFirst) {
      d.Steps(20, 0.02);
      for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(links[i]->position().y, 5, 1e-5f) << "held by its animation: " << i;
        links[i]->isKinematic = false;
      }
    }
    d.Steps(500, 0.02);
    for (int i = 0; i < 3; ++i) {
      EXPECT_LT(links[i]->velocity().magnitude(), 0.1f) << i;
      EXPECT_LT(links[i]->position().y, 5.0f) << "hangs below the pin: " << i;
    }
    // Each joint holds its link's left end where the previous link's right end is.
    const Vector3 pin{-0.5f, 5, 0};
    EXPECT_NEAR(Vector3::Distance(links[0]->transform()->TransformPoint({-0.5f, 0, 0}), pin), 0, 0.02f);
    for (int i = 1; i < 3; ++i)
      EXPECT_NEAR(Vector3::Distance(links[i]->transform()->TransformPoint({-0.5f, 0, 0}),
                                    links[i - 1]->transform()->TransformPoint({0.5f, 0, 0})),
                  0, 0.02f)
          << i;
    EXPECT_LT(links[2]->position().y, links[0]->position().y) << "the chain hangs down";
  }
}

// A joint is judged again whenever what it holds changes between steps: a connected body set
// later, that body destroyed (the joint then holds to the world where it is), the joint itself
// destroyed (the link falls).
TEST(BodiesTest, AJointFollowsChangesToWhatItHolds) {
  engine::testing::Driver d;
  engine::GameObject* go = Object("Link", {1, 5, 0});
  auto* capsule = go->AddComponent<engine::CapsuleCollider>();
  capsule->radius = 0.1f;
  capsule->height = 1;
  capsule->direction = 0;
  Rigidbody* link = go->AddComponent<Rigidbody>();
  link->angularDrag = 2;
  auto* joint = go->AddComponent<engine::CharacterJoint>();
  joint->anchor = {-0.5f, 0, 0};
  Rigidbody* pin = Ball("Pin", {0.5f, 5, 0}, 0.05f);
  pin->isKinematic = true;
  Physics::IgnoreLayerCollision(0, 0);
  auto leftEnd = [&] { return link->transform()->TransformPoint({-0.5f, 0, 0}); };

  // Each phase lasts long enough for the link to come to rest and fall asleep.
  d.Steps(300, 0.02);
  EXPECT_NEAR(Vector3::Distance(leftEnd(), {0.5f, 5, 0}), 0, 0.02f) << "held to the world";

  joint->connectedBody = pin;
  d.Steps(1, 0.02);
  for (int i = 1; i <= 60; ++i) {
    pin->transform()->SetPosition({0.5f + 0.05f * static_cast<float>(i), 5, 0});
    d.Steps(1, 0.02);
  }
  d.Steps(300, 0.02);
  EXPECT_NEAR(Vector3::Distance(leftEnd(), {3.5f, 5, 0}), 0, 0.05f) << "held to the pin, which moved";

  engine::Object::Destroy(pin->gameObject());
  d.Steps(300, 0.02);
  EXPECT_NEAR(Vector3::Distance(leftEnd(), {3.5f, 5, 0}), 0, 0.05f) << "held to the world where the pin was";

  engine::Object::Destroy(joint);
  d.Steps(50, 0.02);
  EXPECT_LT(leftEnd().y, 3.0f) << "free, it falls";
}

}  // namespace

namespace {

TEST(BodiesTest, IgnoredPairsReadBackBothWaysUntilSwitchedOn) {
  engine::testing::Driver d;
  auto* a = physics_test::Sphere("A", {0, 0, 0}, 0.5f);
  auto* b = physics_test::Sphere("B", {5, 0, 0}, 0.5f);
  EXPECT_FALSE(Physics::GetIgnoreCollision(a, b));
  Physics::IgnoreCollision(b, a);
  EXPECT_TRUE(Physics::GetIgnoreCollision(a, b));
  EXPECT_TRUE(Physics::GetIgnoreCollision(b, a));
  Physics::IgnoreCollision(a, b, false);
  EXPECT_FALSE(Physics::GetIgnoreCollision(b, a));
  EXPECT_FALSE(Physics::GetIgnoreCollision(a, nullptr));
}

}  // namespace

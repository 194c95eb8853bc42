// The trigger overlap test's bounds for boxes (box against box, capsule or sphere against
// box) against the distance of the shapes' cores within their margins that they decide in
// its place, over turned shapes near and far from touching, flat ones and long ones.

#include <gtest/gtest.h>


#include <cmath>
#include <optional>
#include <random>
#include <utility>

#include "engine/physics/physics_world.h"
#include "gjk_reference.h"
#include "physics_fixture.h"

namespace {

using engine::Vector3;
using engine::detail::PhysicsWorld;
using namespace physics_test;

TEST(OverlapBoundsTest, BoxPairsAgreeWithTheDistanceOfTheCores) {
  engine::testing::Driver d;
  engine::BoxCollider* crate = Box("Crate", {0, 0, 0}, {1, 0.5f, 0.8f});
  engine::BoxCollider* slab = Box("Slab", {0, 0, 0}, {3, 0.1f, 2});
  engine::BoxCollider* pin = Box("Pin", {0, 0, 0}, {0.05f, 0.05f, 1.5f});
  auto* lying = Object("Lying", {0, 0, 0})->AddComponent<engine::CapsuleCollider>();
  lying->radius = 0.15f;
  lying->height = 1.4f;
  lying->direction = 0;
  auto* upright = Object("Upright", {0, 0, 0})->AddComponent<engine::CapsuleCollider>();
  engine::SphereCollider* ball = Sphere("Ball", {0, 0, 0}, 0.3f);
  const std::pair<engine::Collider*, engine::Collider*> pairs[] = {
      {crate, slab}, {slab, pin}, {pin, crate}, {lying, slab}, {slab, lying}, {upright, crate}, {pin, upright}, {ball, slab}};
  PhysicsWorld& w = PhysicsWorld::Current();
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(-1, 1);
  int meeting = 0, apart = 0;
  for (int i = 0; i < 4000; ++i) {
    const auto [a, b] = pairs[i % std::size(pairs)];
    a->transform()->SetPosition({0, 0, 0});
    b->transform()->SetPosition(Vector3{u(rng), u(rng), u(rng)} * 1.4f);
    // Every third case keeps both upright (faces parallel, as a floor under a standing part).
    for (engine::Collider* c : {a, b})
      c->transform()->SetRotation(i % 3 == 0 ? engine::Quaternion::identity
                                             : engine::Quaternion::Euler(Vector3{u(rng), u(rng), u(rng)} * 180));
    w.Sync();
    btCollisionObject* oa = PhysicsWorld::EntryOf(a)->object.get();
    btCollisionObject* ob = PhysicsWorld::EntryOf(b)->object.get();
    const std::optional<bool> meet = GjkMeet(oa, ob);
    if (!meet) continue;  // too close to call
    const bool expected = *meet;
    ASSERT_EQ(w.ObjectsOverlap(oa, ob), expected) << "case " << i << ": " << a->name() << " and " << b->name();
    (expected ? meeting : apart)++;
  }
  EXPECT_GT(meeting, 600);
  EXPECT_GT(apart, 2000);
}

}  // namespace

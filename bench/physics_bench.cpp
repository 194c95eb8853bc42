// Physics hot paths: rays into a scene of 2,000 static colliders and 50 capsules, next to
// Bullet's own rayTest on the same world; and 50 controllers sliding along walls through
// one physics step.

#include <benchmark/benchmark.h>

#include <cmath>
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

struct RayScene {
  engine::testing::Driver d;
  std::vector<Vector3> origins, directions;

  RayScene() {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> across(-100, 100), up(0, 10), unit(-1, 1), size(0.5f, 3);
    for (int i = 0; i < 2000; ++i) {
      engine::GameObject* go = engine::GameObject::Create("Static");
      go->transform()->SetPosition({across(rng), up(rng), across(rng)});
      if (i % 2) {
        go->AddComponent<engine::BoxCollider>()->size = {size(rng), size(rng), size(rng)};
      } else {
        go->AddComponent<engine::SphereCollider>()->radius = size(rng) * 0.5f;
      }
    }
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

void BM_Raycast(benchmark::State& state) {
  RayScene scene;
  int hits = 0;
  for (auto _ : state) {
    for (int i = 0; i < kRays; ++i) {
      engine::RaycastHit hit;
      hits += engine::Physics::Raycast(scene.origins[i], scene.directions[i], hit, 100);
    }
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_Raycast)->Unit(benchmark::kMillisecond);

void BM_BulletRayTest(benchmark::State& state) {
  RayScene scene;
  btDiscreteDynamicsWorld& world = engine::detail::PhysicsWorld::Current().bullet();
  int hits = 0;
  for (auto _ : state) {
    for (int i = 0; i < kRays; ++i) {
      const btVector3 from = engine::detail::ToBt(scene.origins[i]);
      const btVector3 to = engine::detail::ToBt(scene.origins[i] + scene.directions[i] * 100);
      btCollisionWorld::ClosestRayResultCallback cb(from, to);
      world.rayTest(from, to, cb);
      hits += cb.hasHit();
    }
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_BulletRayTest)->Unit(benchmark::kMillisecond);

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

}  // namespace


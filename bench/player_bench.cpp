// The player soldiers' hot path: 50 soldiers walking on a floor under scripted input, one
// frame of one physics step each (input, motor, controller, body move with its ground
// check, camera hand-over); and the bodies' moves alone.

#include <benchmark/benchmark.h>

#include <vector>

#include "character/player/player_camera_controller.h"
#include "character/player/player_controller.h"
#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/testing/driver.h"

namespace {

using engine::Vector3;
using Korvane::Actor;
using Korvane::PlayerController;

constexpr int kSoldiers = 50;

struct Ground {
  engine::testing::Driver d;
  std::vector<PlayerController*> soldiers;

  Ground() {
    auto* floor = engine::GameObject::Create("Floor");
    floor->transform()->SetPosition({0, -0.5f, 0});
    floor->AddComponent<engine::BoxCollider>()->size = {400, 1, 4000};
    engine::GameObject::Create("Input")->AddComponent<Korvane::PlayerInputReceiver>();
    auto* camera = engine::GameObject::Create("Camera");
    camera->AddComponent<engine::Camera>();
    camera->AddComponent<Korvane::PlayerCameraController>();
    for (int i = 0; i < kSoldiers; ++i) {
      engine::GameObject* go = engine::GameObject::Create("Soldier");
      go->SetActive(false);
      go->SetLayer(8);
      auto* controller = go->AddComponent<engine::CharacterController>();
      controller->center = {0, 1, 0};
      go->AddComponent<Actor>()->groundLayer = 1;
      soldiers.push_back(go->AddComponent<PlayerController>());
      go->SetActive(true);
    }
    Reset();
    d.input().SetAxis("Vertical", 1);
    d.Steps(10, 0.02);
  }
  void Reset() {
    for (int i = 0; i < kSoldiers; ++i)
      soldiers[i]->TeleportTo({static_cast<float>(i - kSoldiers / 2) * 3, 0, -1900}, engine::Quaternion::identity);
  }
};

void BM_FiftySoldiersOnePhysicsStep(benchmark::State& state) {
  Ground g;
  int steps = 0;
  for (auto _ : state) {
    g.d.Step(0.02);  // one physics step, one update, one late step
    if (++steps == 20000) {
      state.PauseTiming();
      g.Reset();
      steps = 0;
      state.ResumeTiming();
    }
  }
  state.counters["soldiers"] = kSoldiers;
}
BENCHMARK(BM_FiftySoldiersOnePhysicsStep)->Unit(benchmark::kMicrosecond);

void BM_FiftyBodyMoves(benchmark::State& state) {
  Ground g;
  int steps = 0;
  for (auto _ : state) {
    for (PlayerController* s : g.soldiers) {
      Actor* body = s->actor();
      body->CheckGround();
      body->Move({0, 0, 4}, 0.02f);
    }
    if (++steps == 20000) {
      state.PauseTiming();
      g.Reset();
      steps = 0;
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_FiftyBodyMoves)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

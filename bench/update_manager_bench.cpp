// The level-of-detail scheduler with 1,000 controllers spread over its four levels: one
// frame (every controller registers, the manager places, updates and interpolates), next to
// the same frame without the scheduler and to 1,000 direct calls of empty update functions.
// The "allocs" counter is the number of heap allocations per frame once warm.

#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/testing/allocations/allocation_counter.h"
#include "engine/testing/driver.h"
#include "foundation/update_manager.h"

namespace {

constexpr int kControllers = 1000;

class Controller : public engine::Behaviour, public QeOptimization::IUpdateHandler {
  KORVANE_TYPE(Controller, engine::Behaviour, "Bench.UpdateManager.Controller")

 public:
  void HandleUpdate(float deltaTime, int lod) override { benchmark::DoNotOptimize(deltaTime + lod); }
  void HandleInterpolation(float startTime, float endTime, float currentTime) override {
    benchmark::DoNotOptimize(startTime + endTime + currentTime);
  }
};

class Request : public QeOptimization::UpdateRequest<Request> {
 public:
  QeOptimization::UpdateHandlerRef handler;
  float priority = 0;
  QeOptimization::UpdateHandlerRef GetUpdateHandler() const override { return handler; }
  int CompareTo(const Request& other) const override {
    return priority < other.priority ? -1 : (priority > other.priority ? 1 : 0);
  }
};

class Manager : public QeOptimization::UpdateManager<Manager, Request> {
  KORVANE_TYPE(Manager, engine::Behaviour, "Bench.UpdateManager.Manager")
};

struct Scene {
  explicit Scene(bool withManager) {
    if (withManager) {
      auto* go = engine::GameObject::Create("Manager");
      go->SetActive(false);
      manager = go->AddComponent<Manager>();
      manager->lods = {250, 250, 250};  // a quarter of the controllers fits each capped level
      go->SetActive(true);
    }
    for (int i = 0; i < kControllers; ++i)
      controllers.push_back(engine::GameObject::Create("Controller")->AddComponent<Controller>());
  }
  void Frame() {
    if (manager) {
      for (int i = 0; i < kControllers; ++i) {
        Request* r = Request::Obtain();
        r->handler = controllers[i];
        r->priority = static_cast<float>(i);
        manager->RegisterUpdate(r, false, i % 4, false);
      }
    }
    d.Step();
  }
  engine::testing::Driver d;
  Manager* manager = nullptr;
  std::vector<Controller*> controllers;
};

void Run(benchmark::State& state, bool withManager) {
  Scene scene(withManager);
  for (int i = 0; i < 20; ++i) scene.Frame();  // warm: pools, lists and the handler set grown
  const long long before = engine::testing::Allocations();
  for (auto _ : state) scene.Frame();
  state.counters["allocs"] =
      benchmark::Counter(static_cast<double>(engine::testing::Allocations() - before) / static_cast<double>(state.iterations()));
  state.SetItemsProcessed(state.iterations() * kControllers);
}

void BM_SchedulerFrame(benchmark::State& state) { Run(state, true); }
BENCHMARK(BM_SchedulerFrame)->Unit(benchmark::kMicrosecond);

void BM_FrameWithoutScheduler(benchmark::State& state) { Run(state, false); }
BENCHMARK(BM_FrameWithoutScheduler)->Unit(benchmark::kMicrosecond);

void BM_DirectEmptyCalls(benchmark::State& state) {
  Scene scene(false);
  std::vector<QeOptimization::IUpdateHandler*> handlers(scene.controllers.begin(), scene.controllers.end());
  for (auto _ : state) {
    for (QeOptimization::IUpdateHandler* h : handlers) h->HandleUpdate(0.016f, 0);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kControllers);
}
BENCHMARK(BM_DirectEmptyCalls)->Unit(benchmark::kMicrosecond);

}  // namespace

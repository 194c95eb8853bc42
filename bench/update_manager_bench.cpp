// The level-of-detail scheduler with 1,000 controllers spread over its four levels: one
// frame (every controller registers, the manager places, updates and interpolates), next to
// the same frame without the scheduler, to 1,000 direct calls of empty update functions,
// and to the bound: a minimal scheduler that does the same frame's work (the same levels,
// ranking, placement, spans and interpolation, a destroyed controller skipped) with the
// least machinery, over the same Refs.
// The "allocs" counter is the number of heap allocations per frame once warm.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/time.h"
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

// The bound. Everything the frame needs and nothing more: one reused vector of this frame's
// requests, one of the running spans, a busy flag per controller.
class MinimalScheduler : public engine::Behaviour {
  KORVANE_TYPE(MinimalScheduler, engine::Behaviour, "Bench.UpdateManager.Minimal")

 public:
  int capacity[3] = {250, 250, 250};

  void Register(Controller* controller, int index, float priority, int target) {
    if (handled_) {
      // Spans end where the manager ends them: at the first registration after a frame.
      handled_ = false;
      const float now = engine::Time::time();
      std::size_t kept = 0;
      for (const Running& r : running_) {
        if (now >= r.end) {
          busy_[r.index] = false;
          --runningPerLevel_[r.level];
        } else {
          running_[kept++] = r;
        }
      }
      running_.resize(kept);
    }
    if (busy_.size() <= static_cast<std::size_t>(index)) busy_.resize(static_cast<std::size_t>(index) + 1, false);
    if (busy_[index]) return;
    busy_[index] = true;
    pending_.push_back({engine::Ref<Controller>(controller), index, priority, target});
  }

 protected:
  void Update() override {
    const float dt = engine::Time::deltaTime();
    const float now = engine::Time::time();
    handled_ = true;
    std::sort(pending_.begin(), pending_.end(), [](const Pending& a, const Pending& b) { return a.priority < b.priority; });
    int placed[4] = {};
    const float unit = std::max(0.035f, dt * 2.0f);
    for (const Pending& p : pending_) {
      int level = p.target;
      while (level < 3 && placed[level] + runningPerLevel_[level] >= capacity[level]) ++level;
      ++placed[level];
      QeOptimization::IUpdateHandler* handler = p.controller.Get();
      if (!handler) {
        busy_[p.index] = false;
        continue;
      }
      if (level == 0) {
        handler->HandleUpdate(dt, 0);
        busy_[p.index] = false;
      } else {
        const float span = std::max(std::min(0.15f, dt), unit) * static_cast<float>(level);
        handler->HandleUpdate(span, level);
        running_.push_back({p.controller, p.index, level, now, now + span});
        ++runningPerLevel_[level];
      }
    }
    pending_.clear();
    for (const Running& r : running_) {
      if (QeOptimization::IUpdateHandler* handler = r.controller.Get()) handler->HandleInterpolation(r.start, r.end, now);
    }
  }

 private:
  struct Pending {
    engine::Ref<Controller> controller;
    int index;
    float priority;
    int target;
  };
  struct Running {
    engine::Ref<Controller> controller;
    int index, level;
    float start, end;
  };
  std::vector<Pending> pending_;
  std::vector<Running> running_;
  std::vector<bool> busy_;
  int runningPerLevel_[4] = {};
  bool handled_ = false;
};

struct Scene {
  enum class Kind { Manager, Minimal, None };
  explicit Scene(Kind kind) {
    if (kind == Kind::Minimal) minimal = engine::GameObject::Create("Minimal")->AddComponent<MinimalScheduler>();
    if (kind == Kind::Manager) {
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
    if (minimal) {
      for (int i = 0; i < kControllers; ++i) minimal->Register(controllers[i], i, static_cast<float>(i), i % 4);
    }
    d.Step();
  }
  engine::testing::Driver d;
  Manager* manager = nullptr;
  MinimalScheduler* minimal = nullptr;
  std::vector<Controller*> controllers;
};

void Run(benchmark::State& state, Scene::Kind kind) {
  Scene scene(kind);
  for (int i = 0; i < 20; ++i) scene.Frame();  // warm: pools, lists and the handler set grown
  const long long before = engine::testing::Allocations();
  for (auto _ : state) scene.Frame();
  state.counters["allocs"] =
      benchmark::Counter(static_cast<double>(engine::testing::Allocations() - before) / static_cast<double>(state.iterations()));
  state.SetItemsProcessed(state.iterations() * kControllers);
}

void BM_SchedulerFrame(benchmark::State& state) { Run(state, Scene::Kind::Manager); }
BENCHMARK(BM_SchedulerFrame)->Unit(benchmark::kMicrosecond);

void BM_MinimalScheduler(benchmark::State& state) { Run(state, Scene::Kind::Minimal); }
BENCHMARK(BM_MinimalScheduler)->Unit(benchmark::kMicrosecond);

void BM_FrameWithoutScheduler(benchmark::State& state) { Run(state, Scene::Kind::None); }
BENCHMARK(BM_FrameWithoutScheduler)->Unit(benchmark::kMicrosecond);

void BM_DirectEmptyCalls(benchmark::State& state) {
  Scene scene(Scene::Kind::None);
  std::vector<QeOptimization::IUpdateHandler*> handlers(scene.controllers.begin(), scene.controllers.end());
  for (auto _ : state) {
    for (QeOptimization::IUpdateHandler* h : handlers) h->HandleUpdate(0.016f, 0);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kControllers);
}
BENCHMARK(BM_DirectEmptyCalls)->Unit(benchmark::kMicrosecond);

}  // namespace

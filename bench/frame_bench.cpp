// One headless frame of a scene with 10,000 objects, each with one updating component.

#include <benchmark/benchmark.h>

#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/testing/driver.h"

namespace {

class Spinner : public engine::Behaviour {
  KORVANE_TYPE(Spinner, engine::Behaviour, "Bench.Spinner")

 public:
  float angle = 0;

 protected:
  void Update() override {
    // Scaled by the frame's length: a frame of 0.02 s adds 1.8.
    angle += 90.0f * engine::Time::deltaTime();
    // Summing into a member gives the position read a lasting effect, so each update does a real
    // transform access.
    sink += transform()->position().x;
  }

 private:
  float sink = 0;
};

void BM_Frame(benchmark::State& state) {
  engine::testing::Driver d;
  const int count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) {
    engine::GameObject* go = engine::GameObject::Create("Object");
    go->transform()->SetPosition({static_cast<float>(i), 0, 0});
    go->AddComponent<Spinner>();
  }
  // Kept out of the timed loop, so that only steady frames are measured.
  d.Step();  // Starts run in the first frame
  for (auto _ : state) d.Step();
  // Counts object updates, not frames: 100 frames of 10,000 objects are 1,000,000 items.
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_Frame)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

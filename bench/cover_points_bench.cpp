// Radius queries over the baked cover points of the largest shipped scene that has them
// (data/scenes/CoverTest.scene, baked here as the content build bakes it), through the
// level's octree, against a linear scan of the same points with the same box-sphere test in
// the same run. Centres are drawn over the level's floor; radius 4 m (the soldiers' search).
// Argument 2000: a level of 2,000 points at the test level's density (over 200 x 200 m, up to
// 3 m high), where the octree pays. Its bounds are not centred at the floor: a point's box
// that straddles a split plane stays in the node above, and the default bounds used for the
// test level are centred at y = 0, its floor, so that its points stay near the root.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "ai/cover_point_bake.h"
#include "ai/environment_query_system.h"
#include "engine/core/game_object.h"
#include "engine/math/bounds.h"
#include "engine/nav/nav_bake.h"
#include "engine/prefs/files.h"
#include "engine/testing/driver.h"

namespace {

using engine::Vector3;

constexpr float kRadius = 4;

struct Level {
  engine::testing::Driver driver;
  Korvane::EnvironmentQuerySystem* system = nullptr;
  std::vector<Vector3> centres;
  Level() {
    std::string text;
    engine::ReadFile(std::string(KORVANE_DATA_DIR) + "/scenes/CoverTest.scene", text);
    const engine::NavBakeResult nav = engine::BakeSceneNavigation(text, "CoverTest.scene");
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "korvane_cover_bench";
    std::filesystem::create_directories(folder);
    engine::WriteFileAtomic(folder / engine::NavMeshFileName("CoverTest"), nav.bytes);
    std::string bytes;
    {
      engine::testing::Driver bake;
      bytes = Korvane::BakeSceneCoverPoints(text, "CoverTest", folder.string(), "CoverTest.scene").bytes;
    }
    system = engine::GameObject::Create("Cover")->AddComponent<Korvane::EnvironmentQuerySystem>();
    system->LoadCoverPoints(bytes, "CoverTest");
    system->Initialize();
    std::mt19937 random(7);
    std::uniform_real_distribution<float> across(-10, 10);
    for (int i = 0; i < 1024; ++i) centres.push_back({across(random), 0, across(random)});

    wide = engine::GameObject::Create("Wide cover")->AddComponent<Korvane::EnvironmentQuerySystem>();
    wide->bounds = {{0, 7.3f, 0}, {100, 20, 100}};
    wide->splitDepth = 6;
    std::uniform_real_distribution<float> far(-100, 100), high(0, 3);
    for (int i = 0; i < 2000; ++i) {
      Korvane::CoverPointInfo p;
      p.coveringPosition = {far(random), high(random), far(random)};
      wide->coverPointInfos.push_back(p);
    }
    wide->Initialize();
    for (int i = 0; i < 1024; ++i) wideCentres.push_back({far(random), 0, far(random)});
  }
  Korvane::EnvironmentQuerySystem* wide = nullptr;
  std::vector<Vector3> wideCentres;

  // The shipped level's points, or the wide level's for argument 2000.
  Korvane::EnvironmentQuerySystem& System(const benchmark::State& state) {
    return state.range(0) == 2000 ? *wide : *system;
  }
  const std::vector<Vector3>& Centres(const benchmark::State& state) {
    return state.range(0) == 2000 ? wideCentres : centres;
  }
};

Level& TheLevel() {
  static Level level;
  return level;
}

void BM_OctreeRadiusQuery(benchmark::State& state) {
  Level& level = TheLevel();
  std::vector<Korvane::CoverPointInfo*> found;
  std::size_t i = 0, total = 0;
  Korvane::EnvironmentQuerySystem& system = level.System(state);
  const std::vector<Vector3>& centres = level.Centres(state);
  for (auto _ : state) {
    system.QueryCoverPoints(centres[i++ & 1023], kRadius, found);
    total += found.size();
    benchmark::DoNotOptimize(found.data());
  }
  state.counters["points"] = static_cast<double>(system.coverPointInfos.size());
  state.counters["found/query"] = static_cast<double>(total) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_OctreeRadiusQuery)->Arg(19)->Arg(2000);

void BM_LinearScanRadiusQuery(benchmark::State& state) {
  Level& level = TheLevel();
  std::vector<Korvane::CoverPointInfo*> found;
  std::size_t i = 0, total = 0;
  const float r2 = kRadius * kRadius;
  Korvane::EnvironmentQuerySystem& system = level.System(state);
  const std::vector<Vector3>& centres = level.Centres(state);
  for (auto _ : state) {
    const Vector3 centre = centres[i++ & 1023];
    found.clear();
    for (Korvane::CoverPointInfo& p : system.coverPointInfos)
      if (engine::Bounds{p.coveringPosition, {0.5f, 0.5f, 0.5f}}.SqrDistance(centre) <= r2) found.push_back(&p);
    total += found.size();
    benchmark::DoNotOptimize(found.data());
  }
  state.counters["points"] = static_cast<double>(system.coverPointInfos.size());
  state.counters["found/query"] = static_cast<double>(total) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LinearScanRadiusQuery)->Arg(19)->Arg(2000);

}  // namespace


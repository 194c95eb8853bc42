// Radius queries over the baked cover points of the largest shipped scene that has them
// (data/scenes/CoverTest.scene, baked here as the content build bakes it), through the
// level's octree, against a linear scan of the same points with the same box-sphere test in
// the same run. Centres are drawn over the level's floor; radius 4 m (the soldiers' search).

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
  for (auto _ : state) {
    level.system->QueryCoverPoints(level.centres[i++ & 1023], kRadius, found);
    total += found.size();
    benchmark::DoNotOptimize(found.data());
  }
  state.counters["points"] = static_cast<double>(level.system->coverPointInfos.size());
  state.counters["found/query"] = static_cast<double>(total) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_OctreeRadiusQuery);

void BM_LinearScanRadiusQuery(benchmark::State& state) {
  Level& level = TheLevel();
  std::vector<Korvane::CoverPointInfo*> found;
  std::size_t i = 0, total = 0;
  const float r2 = kRadius * kRadius;
  for (auto _ : state) {
    const Vector3 centre = level.centres[i++ & 1023];
    found.clear();
    for (Korvane::CoverPointInfo& p : level.system->coverPointInfos)
      if (engine::Bounds{p.coveringPosition, {0.5f, 0.5f, 0.5f}}.SqrDistance(centre) <= r2) found.push_back(&p);
    total += found.size();
    benchmark::DoNotOptimize(found.data());
  }
  state.counters["points"] = static_cast<double>(level.system->coverPointInfos.size());
  state.counters["found/query"] = static_cast<double>(total) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LinearScanRadiusQuery);

}  // namespace


// Navigation: one navigation pass of 100 agents walking with paths and avoidance in a 12 x 12
// m room of the test scene (target: under 1 ms on one core), and one path query across the
// test scene (room A, round the mud, up the ramp, past the wall in room B) through
// NavMesh::CalculatePath next to Detour's own findPath on the same mesh; and SamplePosition
// from on the mesh and from far off it, with short, long and infinite reaches (target: an
// infinite reach under a millisecond).

#include <benchmark/benchmark.h>

#include <DetourNavMeshQuery.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_bake.h"
#include "engine/nav/nav_internal.h"
#include "engine/nav/nav_mesh.h"
#include "engine/prefs/files.h"
#include "engine/testing/driver.h"

namespace {

using engine::Vector3;

std::shared_ptr<const engine::NavMeshData> TestMesh() {
  static const auto data = [] {
    std::string text;
    engine::ReadFile(std::string(KORVANE_DATA_DIR) + "/scenes/NavTest.scene", text);
    const engine::NavBakeResult r = engine::BakeSceneNavigation(text, "NavTest.scene");
    if (!r.ok) std::abort();
    return engine::NavMeshData::FromBytes(r.bytes, "NavTest");
  }();
  return data;
}

constexpr Vector3 kFrom{1, 0, 1}, kTo{23, 2, 9};

void BM_NavigationPass100Agents(benchmark::State& state) {
  engine::testing::Driver d;
  engine::NavMesh::AddNavMeshData(TestMesh());
  uint32_t seed = 7;
  const auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) / 16777216.0f;
  };
  // Room C: x 0..12, z 13..25.
  const auto somewhere = [&] { return Vector3{1 + 10 * next(), 0, 14 + 10 * next()}; };
  std::vector<engine::NavAgent*> agents;
  for (int i = 0; i < 100; ++i) {
    auto* go = engine::GameObject::Create("Agent");
    go->transform()->SetPosition({1.0f + (i % 10) * 1.1f, 0, 14.0f + (i / 10) * 1.1f});
    auto* agent = go->AddComponent<engine::NavAgent>();
    agent->radius = 0.4f;
    agent->avoidancePriority = 20 + i % 60;
    agent->SetDestination(somewhere());
    agents.push_back(agent);
  }
  d.Steps(30);
  engine::nav_detail::NavWorld& nav = engine::nav_detail::NavWorld::Get();
  long long paths = 0;
  for (auto _ : state) {
    for (engine::NavAgent* a : agents)
      if (!a->pathPending() && (!a->hasPath() || a->remainingDistance() < 0.5f)) {
        a->SetDestination(somewhere());
        ++paths;
      }
    nav.RunPass();
  }
  state.counters["paths_per_pass"] = benchmark::Counter(static_cast<double>(paths) / state.iterations());
}
BENCHMARK(BM_NavigationPass100Agents)->Unit(benchmark::kMicrosecond);

void BM_CalculatePathAcrossTheScene(benchmark::State& state) {
  engine::testing::Driver d;
  engine::NavMesh::AddNavMeshData(TestMesh());
  engine::NavMeshPath path;
  for (auto _ : state) {
    engine::NavMesh::CalculatePath(kFrom, kTo, engine::NavMesh::AllAreas, path);
    benchmark::DoNotOptimize(path.corners.data());
  }
  state.counters["corners"] = static_cast<double>(path.corners.size());
}
BENCHMARK(BM_CalculatePathAcrossTheScene)->Unit(benchmark::kMicrosecond);

// Arg 0: from room A's floor, 1: from 1 km off the mesh; arg 1: the reach (0: infinite).
void BM_SamplePosition(benchmark::State& state) {
  engine::testing::Driver d;
  engine::NavMesh::AddNavMeshData(TestMesh());
  const Vector3 from = state.range(0) == 0 ? Vector3{2, 0.3f, 8} : Vector3{1000, 0, 1000};
  const float reach = state.range(1) == 0 ? std::numeric_limits<float>::infinity() : static_cast<float>(state.range(1));
  int found = 0;
  for (auto _ : state) {
    engine::NavMeshHit hit;
    found += engine::NavMesh::SamplePosition(from, hit, reach, engine::NavMesh::AllAreas);
    benchmark::DoNotOptimize(hit.position);
  }
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SamplePosition)
    ->Args({0, 1})
    ->Args({0, 100})
    ->Args({0, 0})
    ->Args({1, 2000})
    ->Args({1, 0})
    ->Unit(benchmark::kMicrosecond);

// Detour alone, on the same mesh and filter: the polygon search (findPath) with the end
// polygons found beforehand, and the same three steps CalculatePath takes.
void BM_DetourFindPathAcrossTheScene(benchmark::State& state) {
  const engine::NavMeshData::Impl& impl = TestMesh()->impl();
  const dtQueryFilter filter = impl.Filter(engine::NavMesh::AllAreas);
  const float extents[3] = {0.5f, 1.0f, 0.5f};
  float from[3] = {kFrom.x, kFrom.y, kFrom.z}, to[3] = {kTo.x, kTo.y, kTo.z}, a[3], b[3];
  dtPolyRef start = 0, end = 0;
  impl.query->findNearestPoly(from, extents, &filter, &start, a);
  impl.query->findNearestPoly(to, extents, &filter, &end, b);
  const bool withCorners = state.range(0) != 0;
  dtPolyRef polys[512];
  float corners[256 * 3];
  int count = 0, cornerCount = 0;
  for (auto _ : state) {
    if (withCorners) {
      impl.query->findNearestPoly(from, extents, &filter, &start, a);
      impl.query->findNearestPoly(to, extents, &filter, &end, b);
    }
    impl.query->findPath(start, end, a, b, &filter, polys, &count, 512);
    if (withCorners)
      impl.query->findStraightPath(a, b, polys, count, corners, nullptr, nullptr, &cornerCount, 256);
    benchmark::DoNotOptimize(polys);
  }
  state.counters["polygons"] = count;
}
BENCHMARK(BM_DetourFindPathAcrossTheScene)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

// 30 computer-driven units of the test species (data/ai/TestAIUnit.prefab) on one game-server
// world at the game server's frame rate (30 per simulated second): each walks its agent to a
// new point of the test scene's room C whenever it arrives, turns by its way, and detects
// among every unit of the world (four moving foes among them); their agents avoid each other.
// Next to them, in the same run, a bare Detour crowd (dtCrowd) of 30 agents of the same size,
// speed and acceleration on the same mesh, given new targets the same way and updated at the
// same rate.
//
// Reported: the CPU time (this thread's clock) of each per simulated second, as a share of
// one core. On a shared machine these are upper bounds.

#include <benchmark/benchmark.h>

#include <DetourCrowd.h>
#include <time.h>

#include <memory>
#include <string>
#include <vector>

#include "ai/ai_target_detector.h"
#include "ai/ai_test_unit.h"
#include "ai/ai_unit_templates.h"
#include "content/templates/spawnable_prefab_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_internal.h"
#include "engine/nav/nav_mesh.h"
#include "engine/net/memory_transport.h"
#include "engine/net/network_identity.h"
#include "engine/net/network_manager.h"
#include "engine/net/network_server.h"
#include "engine/net/network_transport.h"
#include "engine/prefs/files.h"
#include "engine/testing/driver.h"
#include "engine/nav/nav_test_support.h"

namespace {

constexpr int kUnits = 30;
constexpr int kFoes = 4;
constexpr double kFrame = 1.0 / 30.0;
constexpr int kMeasuredSeconds = 10;

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Room C of the test scene: x 0..12, z 13..25.
struct Points {
  std::uint32_t seed = 7;
  float Next() {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f;
  }
  engine::Vector3 Somewhere() { return {1 + 10 * Next(), 0, 14 + 10 * Next()}; }
};

// A foe the units detect: a unit of team 1 that walks in a circle.
class Foe final : public Korvane::Unit {
  KORVANE_TYPE(Foe, Korvane::Unit, "AIBench.Foe")

 public:
  float phase = 0;
  std::int8_t GetTeamID() const override { return 1; }
  Korvane::Health* GetHealthComp() override { return nullptr; }

 protected:
  void Update() override {
    phase += engine::Time::deltaTime() * 0.5f;
    transform()->SetPosition({6 + 4 * std::cos(phase), 0, 19 + 4 * std::sin(phase)});
  }
};

void BM_ThirtyUnitsNavigatingAndDetecting(benchmark::State& state) {
  double unitsCpu = 0, crowdCpu = 0, simulated = 0;
  long long arrivals = 0;
  for (auto _ : state) {
    engine::testing::Driver d;
    engine::NetworkTransport::SetActive(std::make_shared<engine::MemoryTransport>(engine::MemoryTransport::NewHub()));
    navtest::AddTestMesh();
    std::string text;
    engine::ReadFile(std::string(KORVANE_DATA_DIR) + "/ai/TestAIUnit.prefab", text);
    if (!Korvane::LoadAIUnitTemplate("TestAIUnit", text, "TestAIUnit.prefab")) {
      state.SkipWithError("the unit template does not load");
      return;
    }
    auto* manager = engine::GameObject::Create("Network")->AddComponent<engine::NetworkManager>();
    manager->autoCreatePlayer = false;
    manager->StartServer(0, 4);
    for (int i = 0; i < kFoes; ++i) engine::GameObject::Create("Foe")->AddComponent<Foe>()->phase = i * 1.5f;
    Points points;
    std::vector<ai_test::Walker*> units;
    engine::GameObject* prefab = Korvane::SpawnablePrefabManager::GetSpawnablePrefab("TestAIUnit");
    for (int i = 0; i < kUnits; ++i) {
      const engine::Vector3 at{1.0f + (i % 6) * 2.0f, 0, 14.0f + (i / 6) * 2.0f};
      engine::GameObject* go = engine::Object::Instantiate(prefab, at, engine::Quaternion::identity);
      engine::NetworkServer::Spawn(go);
      auto* unit = go->GetComponent<ai_test::Walker>();
      go->GetComponent<Korvane::AITargetDetector>()->alwaysDetectAllPlayersOnly = false;
      units.push_back(unit);
    }
    d.Steps(10, kFrame);
    for (ai_test::Walker* unit : units) unit->NavigateToPosition(points.Somewhere());

    // The bare crowd on the same mesh.
    const engine::NavMeshData::Impl& impl = navtest::TestMesh()->impl();
    dtCrowd* crowd = dtAllocCrowd();
    crowd->init(kUnits, 0.5f, impl.mesh);
    const dtQueryFilter filter = impl.Filter(engine::NavMesh::AllAreas);
    *crowd->getEditableFilter(0) = filter;
    const float extents[3] = {0.5f, 1.0f, 0.5f};
    auto target = [&](int agent) {
      const engine::Vector3 p = points.Somewhere();
      const float at[3] = {p.x, p.y, p.z};
      dtPolyRef ref = 0;
      float nearest[3];
      impl.query->findNearestPoly(at, extents, &filter, &ref, nearest);
      crowd->requestMoveTarget(agent, ref, nearest);
    };
    dtCrowdAgentParams params{};
    params.radius = 0.5f;
    params.height = 2;
    params.maxAcceleration = 20;
    params.maxSpeed = 3.5f;
    params.collisionQueryRange = 12 * params.radius;
    params.pathOptimizationRange = 30 * params.radius;
    params.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION |
                         DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    params.separationWeight = 2;
    for (int i = 0; i < kUnits; ++i) {
      const float at[3] = {1.0f + (i % 6) * 2.0f, 0, 14.0f + (i / 6) * 2.0f};
      crowd->addAgent(at, &params);
      target(i);
    }

    const int frames = static_cast<int>(kMeasuredSeconds / kFrame);
    for (int f = 0; f < frames; ++f) {
      double before = ThreadCpuSeconds();
      for (ai_test::Walker* unit : units) {
        engine::NavAgent* a = unit->agent();
        if (!a->pathPending() && (!a->hasPath() || a->remainingDistance() < 0.5f)) {
          unit->NavigateToPosition(points.Somewhere());
          ++arrivals;
        }
      }
      d.Step(kFrame);
      unitsCpu += ThreadCpuSeconds() - before;

      before = ThreadCpuSeconds();
      for (int i = 0; i < kUnits; ++i) {
        const dtCrowdAgent* agent = crowd->getAgent(i);
        const float* to = agent->targetPos;
        const float dx = agent->npos[0] - to[0], dz = agent->npos[2] - to[2];
        if (dx * dx + dz * dz < 0.25f) target(i);
      }
      crowd->update(static_cast<float>(kFrame), nullptr);
      crowdCpu += ThreadCpuSeconds() - before;
    }
    simulated += kMeasuredSeconds;
    dtFreeCrowd(crowd);
  }
  state.counters["units_core_share"] = unitsCpu / simulated;
  state.counters["crowd_core_share"] = crowdCpu / simulated;
  state.counters["units_over_crowd"] = crowdCpu > 0 ? unitsCpu / crowdCpu : 0;
  state.counters["arrivals_per_s"] = static_cast<double>(arrivals) / simulated;
}
BENCHMARK(BM_ThirtyUnitsNavigatingAndDetecting)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

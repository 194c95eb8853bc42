// 16 computer-driven soldiers on one game-server world at the game server's frame rate (30
// per simulated second): the whole stack (motor, animator layer over the agent animator on the
// shipped soldier controller, controller), each walking its agent to a new point of the test
// scene's room C whenever it arrives, scheduled by the "soldiers" level-of-detail manager as a
// dedicated server does (its last level, interpolated in between). Beside it, in the same run,
// the animator pass alone: 16 animators on the same controller advanced every frame by the
// frame time, as a phone's soldiers in sight are.
//
// BM_SixteenFullSoldiersOnAGameServer: the same sixteen as they fight, each with its target
// detector, commander (decision steps every 0.3 s: chasing, cover searches in a scene without
// cover points, bursts, reloads, sprints) and gun (an automatic rifle firing its rays at two
// standing enemies in room C); the commander, not the bench, moves them.
//
// Reported: the CPU time (this thread's clock) of each per simulated second, as a share of
// one core. On a shared machine these are upper bounds.

#include <benchmark/benchmark.h>

#include <time.h>

#include <memory>
#include <vector>

#include "ai/ai_generic_weapon.h"
#include "ai/ai_target_detector.h"
#include "ai/ai_unit_health.h"
#include "ai/line_of_sight_detector.h"
#include "ai/soldiers/soldier_commander.h"
#include "ai/soldiers/soldier_controller.h"
#include "ai/soldiers/soldier_rig.h"
#include "character/animation/animator_info_manager.h"
#include "character/player/unit_update_manager.h"
#include "content/items/weapons.h"
#include "engine/core/game_object.h"
#include "match/game_manager.h"
#include "engine/net/memory_transport.h"
#include "engine/net/network_manager.h"
#include "engine/net/network_transport.h"

namespace {

constexpr int kSoldiers = 16;
constexpr double kFrame = 1.0 / 30.0;
constexpr int kMeasuredSeconds = 10;

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Points {
  std::uint32_t seed = 11;
  float Next() {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f;
  }
  engine::Vector3 Somewhere() { return {1 + 10 * Next(), 0, 14 + 10 * Next()}; }
};

std::shared_ptr<const engine::AnimatorController> LoadController(const Korvane::AgentSoldierAnimator& settings) {
  auto load = Korvane::LoadAgentSoldierController(soldier_test::ReadSoldierController(), "Soldier.controller", settings);
  return load ? load.asset : nullptr;
}

engine::Animator* AddAnimator(engine::GameObject* parent, const std::shared_ptr<const engine::AnimatorController>& c) {
  engine::GameObject* model = engine::GameObject::Create("Model");
  model->transform()->SetParent(parent->transform(), false);
  auto* animator = model->AddComponent<engine::Animator>();
  animator->SetController(c);
  auto cache = animator->GetBehaviour<Korvane::AnimatorInfoManager>();
  cache->animatorLayerInfos = Korvane::AnimatorInfoManager::Bake(*c);
  cache->Initialize(*animator);
  return animator;
}

// A dedicated game server's world: the test scene's navigation mesh, a server on the
// in-process transport, the "soldiers" level-of-detail manager and the shipped controller.
struct GameServerWorld {
  engine::testing::Driver d;
  engine::NavMeshDataInstance mesh;
  std::shared_ptr<const engine::AnimatorController> controller;

  GameServerWorld() {
    engine::NetworkTransport::SetActive(std::make_shared<engine::MemoryTransport>(engine::MemoryTransport::NewHub()));
    mesh = navtest::AddTestMesh();
    auto* network = engine::GameObject::Create("Network")->AddComponent<engine::NetworkManager>();
    network->autoCreatePlayer = false;
    network->StartServer(0, 4);
    auto* m = engine::GameObject::Create("Soldiers");
    m->SetActive(false);
    m->AddComponent<Korvane::UnitUpdateManager>()->identifier = "soldiers";
    m->SetActive(true);
    Korvane::AgentSoldierAnimator settings;
    soldier_test::FillStateSets(settings);
    controller = LoadController(settings);
  }
};

void BM_SixteenSoldiersOnAGameServer(benchmark::State& state) {
  double soldiersCpu = 0, animatorsCpu = 0, simulated = 0;
  long long arrivals = 0;
  for (auto _ : state) {
    GameServerWorld world;
    engine::testing::Driver& d = world.d;
    const auto& controller = world.controller;
    if (!controller) {
      state.SkipWithError("the soldier controller does not load");
      return;
    }
    Points points;
    std::vector<Korvane::AISoldierController*> soldiers;
    for (int i = 0; i < kSoldiers; ++i) {
      engine::GameObject* go = engine::GameObject::Create("Soldier");
      go->SetActive(false);
      go->transform()->SetPosition({1.0f + (i % 4) * 3.0f, 0, 14.0f + (i / 4) * 3.0f});
      go->AddComponent<engine::NavAgent>()->speed = 2;
      go->AddComponent<Korvane::AIUnitHealth>();
      go->AddComponent<Korvane::LineOfSightDetector>();
      AddAnimator(go, controller);
      auto* soldier = go->AddComponent<Korvane::AISoldierController>();
      soldier_test::FillStateSets(soldier->animator);
      go->SetActive(true);
      soldiers.push_back(soldier);
    }
    // The animator pass alone, on animators nothing else drives.
    std::vector<engine::Animator*> animators;
    for (int i = 0; i < kSoldiers; ++i) {
      engine::Animator* a = AddAnimator(engine::GameObject::Create("Bare"), controller);
      a->SetEnabled(false);
      a->SetFloat("MoveVertical", 0.8f);
      animators.push_back(a);
    }
    d.Steps(10, kFrame);
    for (Korvane::AISoldierController* s : soldiers) s->SetNavigationTarget(points.Somewhere());

    const int frames = static_cast<int>(kMeasuredSeconds / kFrame);
    for (int f = 0; f < frames; ++f) {
      double before = ThreadCpuSeconds();
      for (Korvane::AISoldierController* s : soldiers) {
        engine::NavAgent* a = s->agent();
        if (!a->pathPending() && (!a->hasPath() || a->remainingDistance() < 0.5f)) {
          s->SetNavigationTarget(points.Somewhere());
          ++arrivals;
        }
      }
      d.Step(kFrame);
      soldiersCpu += ThreadCpuSeconds() - before;

      before = ThreadCpuSeconds();
      for (engine::Animator* a : animators) a->Update(static_cast<float>(kFrame));
      animatorsCpu += ThreadCpuSeconds() - before;
    }
    simulated += kMeasuredSeconds;
  }
  state.counters["soldiers_core_share"] = soldiersCpu / simulated;
  state.counters["animator_pass_core_share"] = animatorsCpu / simulated;
  state.counters["arrivals_per_s"] = static_cast<double>(arrivals) / simulated;
}
BENCHMARK(BM_SixteenSoldiersOnAGameServer)->Unit(benchmark::kMillisecond)->Iterations(2);

// A standing enemy in room C: alive, never hurt, seen at chest height.
class Enemy final : public Korvane::Unit {
  KORVANE_TYPE(Enemy, Korvane::Unit, "SoldiersBench.Enemy")

 public:
  std::int8_t GetTeamID() const override { return 1; }
  Korvane::Health* GetHealthComp() override { return nullptr; }
  bool IsDead() const override { return false; }
  bool IsInvulnerable() const override { return false; }
  float GetAimablePointOffset(bool) const override { return 1.5f; }
  float GetVisionOffset(bool) const override { return 1.5f; }
};

void BM_SixteenFullSoldiersOnAGameServer(benchmark::State& state) {
  double soldiersCpu = 0, simulated = 0;
  long long targeted = 0, shooting = 0;
  for (auto _ : state) {
    GameServerWorld world;
    engine::testing::Driver& d = world.d;
    engine::GameObject::Create("Match")->AddComponent<Korvane::GameManager>();
    const auto& controller = world.controller;
    if (!controller) {
      state.SkipWithError("the soldier controller does not load");
      return;
    }
    Korvane::GenericWeaponItem rifle;
    rifle.weaponInfo.fireRate = 600;
    rifle.weaponInfo.fireRange = 100;
    rifle.weaponInfo.maxClipCapacity = 30;
    rifle.weaponInfo.maxDamage = rifle.weaponInfo.minDamage = 20;
    rifle.targetLayer = 1;
    rifle.environmentLayer = 1;
    for (const engine::Vector3 at : {engine::Vector3{4, 0, 22}, engine::Vector3{9, 0, 20}})
      engine::GameObject::Create("Enemy")->AddComponent<Enemy>()->transform()->SetPosition(at);
    std::vector<Korvane::AISoldierController*> soldiers;
    for (int i = 0; i < kSoldiers; ++i) {
      engine::GameObject* go = engine::GameObject::Create("Soldier");
      go->SetActive(false);
      go->transform()->SetPosition({1.0f + (i % 4) * 3.0f, 0, 14.0f + (i / 4) * 3.0f});
      go->AddComponent<engine::NavAgent>()->speed = 2;
      go->AddComponent<Korvane::AIUnitHealth>();
      go->AddComponent<Korvane::LineOfSightDetector>();
      go->AddComponent<Korvane::AITargetDetector>()->alwaysDetectAllPlayersOnly = false;
      AddAnimator(go, controller);
      engine::GameObject* held = engine::GameObject::Create("Gun");
      held->transform()->SetParent(go->transform(), false);
      auto* gun = held->AddComponent<Korvane::AIGenericWeapon>();
      gun->identity = &rifle;
      auto* soldier = go->AddComponent<Korvane::AISoldierController>();
      soldiers.push_back(soldier);
      soldier_test::FillStateSets(soldier->animator);
      soldier->characterWeapon = engine::Ref<Korvane::AIGenericWeapon>(gun);
      soldier->visionObstacleLayer = 1;
      go->AddComponent<Korvane::AISoldierCommander>();
      go->SetActive(true);
    }
    d.Steps(10, kFrame);

    const int frames = static_cast<int>(kMeasuredSeconds / kFrame);
    for (int f = 0; f < frames; ++f) {
      const double before = ThreadCpuSeconds();
      d.Step(kFrame);
      soldiersCpu += ThreadCpuSeconds() - before;
      for (Korvane::AISoldierController* s : soldiers) {
        targeted += s->GetTarget() != nullptr;
        shooting += s->tryingToShoot || s->shooting;
      }
    }
    simulated += kMeasuredSeconds;
  }
  state.counters["full_soldiers_core_share"] = soldiersCpu / simulated;
  const double soldierFrames = simulated / kFrame * kSoldiers;
  state.counters["targeted_share"] = static_cast<double>(targeted) / soldierFrames;
  state.counters["shooting_share"] = static_cast<double>(shooting) / soldierFrames;
}
BENCHMARK(BM_SixteenFullSoldiersOnAGameServer)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

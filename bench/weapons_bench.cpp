// Guns in a full match: 16 players over the game's UDP transport on loopback (one server and
// 16 clients, each in its own world of this process, stepped in lockstep at 60 frames per
// simulated second), two teams of 8 facing each other 30 m apart, every player holding the
// trigger of the game's automatic rifle (10 shots a second) for one second. Each shooter's
// client traces its own shots and sends the hits; every other process fires its copies of
// the guns from the trigger flag (tracers only); the server scores every shot command with
// its own copy of the gun.
//
// Reported: the server world's CPU time for that second (its frames alone, on this thread's
// CPU clock) as a share of one core; each client's CPU time for the same second; and the
// cost of one traced shot of the local player among 16 bodies, in a world of its own. On a
// shared machine these are upper bounds.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "combat/combat_support.h"
#include "combat/local_shot_view.h"
#include "combat/player_generic_weapon_motor.h"
#include "combat/weapon_support.h"
#include "content/settings/content_set.h"
#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/net/network_client.h"
#include "engine/net/network_manager.h"
#include "engine/net/network_scene.h"
#include "engine/net/network_server.h"
#include "engine/testing/free_port.h"
#include "mp_bench_support.h"

namespace {

using namespace Korvane;
using namespace Korvane::combattest;

constexpr int kPlayers = 16;
constexpr double kFrame = 1.0 / 60.0;
constexpr std::uint32_t kRifle = 200;
constexpr float kGap = 30;

const GenericWeaponItem* Rifle() {
  static const std::shared_ptr<const ContentSet> content = LoadContentSetFromFolder(KORVANE_DATA_DIR).content;
  return content ? dynamic_cast<const GenericWeaponItem*>(content->itemDatabase.GetItemByID(kRifle)) : nullptr;
}

// Player i stands in its team's line; its target is the player opposite.
engine::Vector3 Spot(int i) { return {2.0f * static_cast<float>(i / 2), 0, (i % 2) ? kGap : 0}; }
std::int8_t Team(int i) { return static_cast<std::int8_t>(1 + i % 2); }

void Ready(TestSoldier* s, int i, const GenericWeaponItem* rifle) {
  s->team = Team(i);
  s->transform()->SetPosition(Spot(i));
  const engine::Vector3 target = Spot(i ^ 1) + engine::Vector3{0, 1.5f, 0};
  s->aimTarget = target;
  s->GetComponent<TestDealingHandler>()->useWeapon = true;
  GiveBody(s->gameObject(), BodyPart::Chest, {1.5f, 2, 1});
  Arm(s->gameObject(), rifle);
  s->GetComponent<TestTrigger>()->held = true;
}

LocalShotView ViewOf(int i, engine::NetworkIdentity* unit) {
  LocalShotView v;
  v.unit = unit;
  const engine::Vector3 feet = Spot(i);
  const float facing = (i % 2) ? -1.0f : 1.0f;
  v.viewPosition = feet + engine::Vector3{0, 1.5f, 0};
  v.viewForward = {0, 0, facing};
  v.cameraPosition = feet + engine::Vector3{0.3f, 1.6f, -2 * facing};
  v.cameraForward = {0, 0, facing};
  v.bodyPosition = feet + engine::Vector3{0, 1, 0};
  v.aimTarget = Spot(i ^ 1) + engine::Vector3{0, 1.5f, 0};
  return v;
}

void BM_SixteenPlayersFiringOneSecond(benchmark::State& state) {
  engine::Debug::SetStderrEnabled(false);
  const GenericWeaponItem* rifle = Rifle();
  if (!rifle) {
    state.SkipWithError("the game's content does not load");
    return;
  }
  const int port = engine::testing::FreePort();
  bench::LockstepWorlds worlds(kPlayers);
  std::vector<TestMatch> matches(kPlayers + 1);
  for (int w = 0; w <= kPlayers; ++w) {
    engine::World::Scope scope(worlds.world(w));
    engine::Time::SetFixedDeltaTime(kStep);
    engine::Scene scene = engine::World::Current().CreateScene("templates", {}, -1, false);
    engine::GameObject* prefab = MakeSoldier("Soldier", &scene);
    prefab->GetComponent<TestPlayerHealth>()->maxHealth = 1000000;  // nobody dies in the second
    engine::ClientScene::RegisterPrefab(prefab);
    auto* manager = engine::GameObject::Create("Manager")->AddComponent<engine::NetworkManager>();
    manager->playerPrefab = prefab;
    SetCombatMatch(&matches[static_cast<std::size_t>(w)]);
    if (w == 0) {
      if (!manager->StartServer(port, kPlayers + 4)) {
        state.SkipWithError("the server cannot listen");
        return;
      }
    } else {
      CharacterHealth::RegisterHandlers(manager->StartClient("127.0.0.1", port));
    }
  }
  if (!worlds.WaitForObjects(kPlayers, kFrame)) {
    state.SkipWithError("the clients did not all connect and spawn");
    return;
  }
  // Player i is the i-th connection's; every process places and arms every copy alike.
  std::vector<std::uint32_t> netIds;
  {
    engine::World::Scope scope(worlds.world(0));
    for (auto* conn : engine::NetworkServer::connections()) {
      engine::PlayerController player;
      if (conn && conn->GetPlayerController(0, player) && player.unetView) netIds.push_back(player.unetView->netId());
    }
  }
  if (static_cast<int>(netIds.size()) != kPlayers) {
    state.SkipWithError("not every client has its player on the server");
    return;
  }
  for (int w = 0; w <= kPlayers; ++w) {
    engine::World::Scope scope(worlds.world(w));
    for (int i = 0; i < kPlayers; ++i) {
      engine::NetworkIdentity* id = w == 0 ? engine::NetworkServer::FindLocalObject(netIds[i])
                                           : engine::ClientScene::FindLocalObject(netIds[i]);
      if (!id) {
        state.SkipWithError("a player is missing on a process");
        return;
      }
      Ready(id->GetComponent<TestSoldier>(), i, rifle);
      if (w > 0 && id->hasAuthority()) {
        const LocalShotView view = ViewOf(i, id);
        SetLocalShotViewSource([view](LocalShotView& v) {
          v = view;
          return true;
        });
      }
    }
  }

  double serverCpu = 0;
  std::vector<double> clientCpu(kPlayers + 1, 0);
  for (auto _ : state) {
    for (int f = 0; f < 60; ++f) {
      double before = bench::ThreadCpuSeconds();
      worlds.sides[0].world->Step(kFrame);
      serverCpu += bench::ThreadCpuSeconds() - before;
      for (int w = 1; w <= kPlayers; ++w) {
        before = bench::ThreadCpuSeconds();
        worlds.sides[static_cast<std::size_t>(w)].world->Step(kFrame);
        clientCpu[static_cast<std::size_t>(w)] += bench::ThreadCpuSeconds() - before;
      }
    }
  }
  double clientMax = 0, clientSum = 0;
  for (int w = 1; w <= kPlayers; ++w) {
    clientSum += clientCpu[static_cast<std::size_t>(w)];
    clientMax = std::max(clientMax, clientCpu[static_cast<std::size_t>(w)]);
  }
  int shots = 0, traced = 0;
  for (int w = 1; w <= kPlayers; ++w) {
    engine::World::Scope scope(worlds.world(w));
    for (std::uint32_t id : netIds)
      if (auto* identity = engine::ClientScene::FindLocalObject(id); identity && identity->hasAuthority()) {
        shots += identity->GetComponent<TestSoldier>()->shotsFired;
        traced += static_cast<int>(identity->GetComponent<TestSoldier>()->traced.size());
      }
  }
  state.counters["server_cpu_percent_of_core"] = serverCpu * 100.0;
  state.counters["client_cpu_percent_of_core_mean"] = clientSum / kPlayers * 100.0;
  state.counters["client_cpu_percent_of_core_max"] = clientMax * 100.0;
  state.counters["shots_fired"] = shots;
  state.counters["hits_traced"] = traced;
  for (int w = kPlayers; w >= 0; --w) {
    engine::World::Scope scope(worlds.world(w));
    SetLocalShotViewSource(nullptr);
    SetCombatMatch(nullptr);
  }
}
BENCHMARK(BM_SixteenPlayersFiringOneSecond)->Iterations(1)->Unit(benchmark::kMillisecond);

// One local shot (four selective rays and the hit report) among 16 bodies.
void BM_OneTracedShotAmongSixteenBodies(benchmark::State& state) {
  engine::Debug::SetStderrEnabled(false);
  const GenericWeaponItem* rifle = Rifle();
  if (!rifle) {
    state.SkipWithError("the game's content does not load");
    return;
  }
  engine::testing::TestWorld world;
  engine::World::Scope scope(world.world());
  std::vector<TestSoldier*> soldiers;
  for (int i = 0; i < kPlayers; ++i) {
    engine::GameObject* go = MakeSoldier("Soldier");
    go->GetComponent<engine::NetworkIdentity>()->ForceAuthority(i == 0);
    auto* s = go->GetComponent<TestSoldier>();
    s->dealHits = false;
    Ready(s, i, rifle);
    soldiers.push_back(s);
  }
  const LocalShotView view = ViewOf(0, soldiers[0]->networkIdentity());
  SetLocalShotViewSource([view](LocalShotView& v) {
    v = view;
    return true;
  });
  auto* motor = static_cast<PlayerGenericWeaponMotor*>(
      static_cast<PlayerGenericWeapon*>(soldiers[0]->gun.Get())->genericWeaponMotor());
  const int mask = motor->GetAttackableLayer();
  for (auto _ : state) {
    motor->FireShoot(80, 1, mask);
    if (soldiers[0]->traced.size() > 4096) soldiers[0]->traced.clear();
  }
  SetLocalShotViewSource(nullptr);
}
BENCHMARK(BM_OneTracedShotAmongSixteenBodies)->Unit(benchmark::kMicrosecond);

}  // namespace

// Spawns per second, from a client's request (32012) to the spawn's finalization as the
// client sees it (the Finalized status push), through a real master, a spawner that
// starts real processes and a trivial stand-in game server (tests/.../helper/spawned_child)
// that connects, registers with its spawn code (32014), finalizes (32015) and ends.
//
// Master, spawner and client share this process and one test world, stepped as fast as it
// goes; each spawned process is a separate program. One spawn is in flight at a time, so
// the figure is the latency of the whole road; the queue pass runs every 0.1 s of world
// time, which is a few frames here.

#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "masterserver/modules/spawners/hrx_spawners_client.h"
#include "masterserver/modules/spawners/hrx_spawners_server.h"
#include "masterserver/modules/spawners/korvane_spawners_module.h"
#include "masterserver/modules/spawners/spawner_controller.h"
#include "masterserver/modules/testing/master_fixture.h"

namespace {

namespace ms = Vessik::MasterServer;

void BM_SpawnRequestToFinalized(benchmark::State& state) {
  ms::KorvaneSpawnersModule* module = nullptr;
  ms::Testing::MasterFixture master({.addModules = [&](engine::GameObject& object) {
    module = object.AddComponent<ms::KorvaneSpawnersModule>();
    module->CreateSpawnerPermissionLevel = 100;
    module->maxClientSpawnRequestPerMinute = 1000000;  // the credit is not what is measured
  }});

  auto& spawnerConnection = master.GameServer();
  auto spawnerApi = std::make_shared<ms::HrxSpawnersServer>(spawnerConnection.socket);
  std::shared_ptr<ms::SpawnerController> controller;
  ms::SpawnerOptions options;
  options.MachineIp = "127.0.0.1";
  spawnerApi->RegisterSpawner(options, [&](const auto& registered, const auto&) { controller = registered; });
  master.Pump([&] { return controller != nullptr; });
  if (!controller) {
    state.SkipWithError("the spawner did not register");
    return;
  }
  controller->DefaultSpawnerSettings().ExecutablePath = SPAWNED_CHILD;
  // The stand-in learns what to do from its arguments.
  controller->SetSpawnRequestHandler([&](const ms::SpawnRequestPacket& packet, const auto& message) {
    ms::SpawnRequestPacket withMode = packet;
    withMode.CustomArgs += " -childRegister";
    controller->DefaultSpawnRequestHandler(withMode, message);
  });

  auto& player = master.SignedIn("bench");
  auto spawners = std::make_shared<ms::HrxSpawnersClient>(player.socket);

  for (auto _ : state) {
    std::shared_ptr<ms::SpawnRequestController> request;
    bool failed = false;
    spawners->RequestSpawn({{"hrx.mapName", "bench"}}, "", [&](const auto& controllerOfRequest, const auto&) {
      request = controllerOfRequest;
      failed = request == nullptr;
    });
    const auto finished = [&] { return failed || (request && request->Status() == ms::SpawnStatus::Finalized); };
    const bool done = master.Pump(finished, std::chrono::seconds(30));
    if (!done || failed) {
      state.SkipWithError("a spawn did not finalize");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
  ms::SpawnerController::KillAllProcessesSpawned();
  master.driver.Steps(10);
}
BENCHMARK(BM_SpawnRequestToFinalized)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

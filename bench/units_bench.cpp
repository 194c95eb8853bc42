// 50 replicated units observed by 20 clients, over the game's UDP transport on loopback:
// one server and 20 clients, each in its own world of this process, stepped in lockstep at
// 60 frames per simulated second. The server moves every unit and runs its animator; each
// unit sends its body and animator keyframes every 0.1 s (server-driven); every client
// plays all 50 back. Run next to bench_mp_keyframe for the keyframe layer's own figures.
//
// Reported per simulated second: the server world's CPU time (its frames alone, on this
// thread's CPU clock) as a share of one core, and the engine bytes each client receives and
// the server sends (payloads, without the UDP and peer headers). On a shared machine these
// are upper bounds.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "mp_bench_support.h"
#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/net/network_client.h"
#include "engine/net/network_manager.h"
#include "engine/net/network_server.h"
#include "engine/net/network_transport.h"
#include "engine/testing/driver.h"
#include "engine/testing/free_port.h"
#include "gameserver/replication/actor_body.h"
#include "gameserver/replication/animator_support.h"
#include "gameserver/replication/animator_synchronization.h"
#include "gameserver/replication/body_synchronization.h"
#include "gameserver/replication/keyframe_synchronization_handler.h"
#include "gameserver/transport/lidgren_network_transport.h"

namespace {

using bench::LockstepWorlds;
using QeSynchronization::KeyframeAnimatorSynchronization;
using QeSynchronization::KeyframeSynchronizationHandler;

constexpr int kClients = 20;
constexpr int kUnits = 50;
constexpr double kFrame = 1.0 / 60.0;
constexpr int kMeasuredSeconds = 5;
constexpr std::uint32_t kAssetId = 0x554E4954;

// The body: the pose on the transform. On the server it walks a circle and runs its
// animator; on a client it plays the keyframes back as a unit's motor would.
class BenchUnit final : public engine::Behaviour, public Korvane::IActorBody {
  KORVANE_TYPE(BenchUnit, engine::Behaviour, "UnitsBenchUnit")

 public:
  float phase = 0;
  engine::Vector3 position() const override { return transform()->position(); }
  void SetPosition(engine::Vector3 p) override { transform()->SetPosition(p); }
  engine::Quaternion rotation() const override { return transform()->rotation(); }
  void SetRotation(engine::Quaternion r) override { transform()->SetRotation(r); }
  bool isGrounded() const override { return true; }
  void SetGroundedState(bool) override {}
  float controllerRadius() const override { return 0.3f; }
  float controllerSkinWidth() const override { return 0.05f; }
  void AddExtraMovement(engine::Vector3) override {}

 protected:
  void Update() override {
    auto* handler = GetComponent<KeyframeSynchronizationHandler>();
    if (engine::NetworkServer::active()) {
      const float t = engine::Time::time() * 0.5f + phase;
      transform()->SetPositionAndRotation({10 * std::cos(t), 0, 10 * std::sin(t)},
                                          engine::Quaternion::Euler(0, t * 57.29578f, 0));
      GetComponent<engine::Animator>()->SetFloat("Speed", std::sin(t * 3) > 0 ? 1.0f : 0.0f);
      return;
    }
    handler->UpdatePlayback(engine::Time::deltaTime(), false);
    auto* body = GetComponent<Korvane::ActorSynchronization>();
    body->ApplyPositionSynchronization();
    body->ApplyRotationSynchronization();
    GetComponent<KeyframeAnimatorSynchronization>()->UpdateAnimator(engine::Time::deltaTime());
  }
};

engine::GameObject* MakeUnit(const std::shared_ptr<const engine::AnimatorController>& controller) {
  auto* go = engine::GameObject::Create("Unit");
  go->SetActive(false);
  go->AddComponent<engine::NetworkIdentity>()->SetAssetId(kAssetId);
  go->AddComponent<BenchUnit>();
  auto* animator = go->AddComponent<engine::Animator>();
  animator->SetController(controller);
  go->AddComponent<Korvane::ActorSynchronization>();
  auto* sync = go->AddComponent<KeyframeAnimatorSynchronization>();
  sync->animator = engine::Ref<engine::Animator>(animator);
  sync->updateAnimatorManually = true;
  replication_test::ConfigureTestUnitAnimator(*sync);
  go->AddComponent<KeyframeSynchronizationHandler>();
  go->SetActive(true);
  return go;
}

class BenchManager final : public engine::NetworkManager {
  KORVANE_TYPE(BenchManager, engine::NetworkManager, "UnitsBenchManager")

 public:
  void OnClientConnect(engine::NetworkConnection* conn) override {
    KeyframeSynchronizationHandler::RegisterHandler(conn);
    NetworkManager::OnClientConnect(conn);
  }
};

void BM_FiftyUnitsObservedByTwentyClients(benchmark::State& state) {
  engine::Debug::SetStderrEnabled(false);
  const int port = engine::testing::FreePort();
  const auto controller = replication_test::TestUnitController();
  if (!controller) {
    state.SkipWithError("the test unit's controller does not load");
    return;
  }
  LockstepWorlds worlds(kClients);
  for (int i = 0; i <= kClients; ++i) {
    engine::World::Scope scope(worlds.world(i));
    auto* manager = engine::GameObject::Create("Manager")->AddComponent<BenchManager>();
    manager->autoCreatePlayer = false;
    if (i == 0) {
      if (!manager->StartServer(port, kClients + 4)) {
        state.SkipWithError("the server cannot listen");
        return;
      }
      for (int u = 0; u < kUnits; ++u) {
        engine::GameObject* unit = MakeUnit(controller);
        unit->GetComponent<BenchUnit>()->phase = static_cast<float>(u);
        engine::NetworkServer::Spawn(unit);
      }
    } else {
      engine::ClientScene::RegisterSpawnHandler(
          kAssetId,
          [controller](engine::Vector3 position, std::uint32_t) {
            engine::GameObject* copy = MakeUnit(controller);
            copy->transform()->SetPosition(position);
            return copy;
          },
          [](engine::GameObject* copy) { engine::Object::Destroy(copy); });
      manager->StartClient("127.0.0.1", port);
    }
  }
  if (!worlds.WaitForObjects(kUnits, kFrame)) {
    state.SkipWithError("the clients did not all connect and spawn");
    return;
  }

  double serverCpu = 0;
  for (auto _ : state) serverCpu = worlds.Measure(60 * kMeasuredSeconds, kFrame);
  state.counters["server_cpu_percent_of_core"] = serverCpu / kMeasuredSeconds * 100.0;
  state.counters["client_bytes_received_per_s"] =
      static_cast<double>(worlds.ClientBytesReceived()) / (static_cast<double>(kClients) * kMeasuredSeconds);
  state.counters["server_bytes_sent_per_s"] = static_cast<double>(worlds.ServerBytesSent()) / kMeasuredSeconds;
}
BENCHMARK(BM_FiftyUnitsObservedByTwentyClients)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

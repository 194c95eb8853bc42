// One server and 50 clients over the game's UDP transport on loopback, each in its own
// world of this process, stepped in lockstep at 60 frames per simulated second. Every client
// owns one body that sends its keyframes every 0.08 s (owner-driven); the server plays them
// back (skipping, as a dedicated server does) and forwards each to the 49 other clients.
//
// Reported per simulated second: the server world's CPU time (its frames alone, measured on
// this thread's CPU clock) as a share of one core, and the engine bytes each client sends
// and receives (the transport's payloads, without the UDP and peer headers).

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/net/network_behaviour.h"
#include "engine/net/network_client.h"
#include "engine/net/network_manager.h"
#include "engine/net/network_server.h"
#include "engine/net/network_transport.h"
#include "engine/testing/driver.h"
#include "engine/testing/free_port.h"
#include "foundation/object_pool.h"
#include "mp_bench_support.h"
#include "gameserver/replication/keyframe_synchronization_handler.h"
#include "gameserver/replication/network_writer_reader_extensions.h"
#include "gameserver/transport/lidgren_network_transport.h"

namespace {

using Ext = NetworkWriterReaderExtensions;
using QeSynchronization::Keyframe;
using QeSynchronization::KeyframeSynchronizationHandler;
using bench::LockstepWorlds;

constexpr int kClients = 50;
constexpr double kFrame = 1.0 / 60.0;
constexpr int kMeasuredSeconds = 5;

// A soldier's typical keyframe: position, yaw and pitch, velocity, a few animator values.
class BodyKeyframe final : public Keyframe {
 public:
  engine::Vector3 position{}, velocity{};
  float yaw = 0, pitch = 0, forward = 0, strafe = 0;
  std::int32_t stateHash = 0;
  void OnRelease() override {
    *this = BodyKeyframe();
    Keyframe::OnRelease();
  }
  void Serialize(engine::NetworkWriter& w) override {
    w.Write(position);
    Ext::WriteImpreciseFloat(w, yaw / 1.45f, 0, 1);
    Ext::WriteImpreciseFloat(w, pitch / 1.45f, 0, 1);
    Ext::WriteVector3Half(w, velocity);
    Ext::WriteHalf(w, engine::Half::FromSingle(forward));
    Ext::WriteHalf(w, engine::Half::FromSingle(strafe));
    w.WritePackedUInt32(static_cast<std::uint32_t>(stateHash));
  }
  void Deserialize(engine::NetworkReader& r) override {
    position = r.ReadVector3();
    yaw = Ext::ReadImpreciseFloat(r, 0, 1) * 1.45f;
    pitch = Ext::ReadImpreciseFloat(r, 0, 1) * 1.45f;
    velocity = Ext::ReadVector3Half(r);
    forward = Ext::ReadHalf(r).ToSingle();
    strafe = Ext::ReadHalf(r).ToSingle();
    stateHash = static_cast<std::int32_t>(r.ReadPackedUInt32());
  }
};

class BenchBody final : public engine::NetworkBehaviour, public QeSynchronization::IKeyframeSynchronization {
  KORVANE_TYPE(BenchBody, engine::NetworkBehaviour, "MpKeyframeBenchBody")

 public:
  Keyframe* CreateEmptyKeyframe() override { return QeUtility::AutoObjectPool::Obtain<BodyKeyframe>().release(); }
  void PopulateSyncKeyframe(Keyframe* keyframe) override {
    auto* k = static_cast<BodyKeyframe*>(keyframe);
    k->position = transform()->position();
    k->velocity = {1.5f, 0, -2.25f};
    k->yaw = 200;
    k->pitch = 10;
    k->forward = 0.75f;
    k->strafe = -0.25f;
    k->stateHash = -1468125332;
  }
  void ApplyKeyframePlayback(Keyframe* keyframe, Keyframe*, float, float) override {
    transform()->SetPosition(static_cast<BodyKeyframe*>(keyframe)->position);
  }
  void CorrectKeyframe(Keyframe*, Keyframe*, float) override {}
  void OnPreCorrectKeyframe() override {}
  void OnPostCorrectKeyframe() override {}
  float GetNetworkSendInterval() const override { return 0; }

 protected:
  void Update() override {
    if (!handler_) handler_ = GetComponent<KeyframeSynchronizationHandler>();
    if (hasAuthority()) {
      const float t = engine::Time::time();
      transform()->SetPosition({t, 0, -t});
    } else {
      // A server without its own client skips straight to the newest keyframe.
      handler_->UpdatePlayback(engine::Time::deltaTime(), engine::NetworkServer::active());
    }
  }

 private:
  KeyframeSynchronizationHandler* handler_ = nullptr;
};

class BenchManager final : public engine::NetworkManager {
  KORVANE_TYPE(BenchManager, engine::NetworkManager, "MpKeyframeBenchManager")

 public:
  void OnClientConnect(engine::NetworkConnection* conn) override {
    KeyframeSynchronizationHandler::RegisterHandler(conn);
    NetworkManager::OnClientConnect(conn);
  }
};

engine::GameObject* MakeBodyTemplate() {
  auto* go = engine::GameObject::Create("BenchBody");
  auto* identity = go->AddComponent<engine::NetworkIdentity>();
  identity->SetAssetId(engine::StringHash("BenchBody"));
  identity->localPlayerAuthority = true;
  go->AddComponent<BenchBody>();
  go->AddComponent<KeyframeSynchronizationHandler>()->useLocalSync = true;
  return go;
}

void BM_FiftyOwnersForwardedByOneServer(benchmark::State& state) {
  engine::Debug::SetStderrEnabled(false);
  const int port = engine::testing::FreeUdpPort();
  LockstepWorlds worlds(kClients);
  for (int i = 0; i <= kClients; ++i) {
    engine::World::Scope scope(worlds.world(i));
    engine::GameObject* body = MakeBodyTemplate();
    auto* manager = engine::GameObject::Create("Manager")->AddComponent<BenchManager>();
    manager->playerPrefab = body;
    if (i == 0) {
      if (!manager->StartServer(port, kClients + 4)) {
        state.SkipWithError("the server cannot listen");
        return;
      }
    } else {
      engine::ClientScene::RegisterPrefab(body);
      manager->StartClient("127.0.0.1", port);
    }
  }
  if (!worlds.WaitForObjects(kClients, kFrame)) {
    state.SkipWithError("the clients did not all connect and spawn");
    return;
  }

  double serverCpu = 0;
  for (auto _ : state) serverCpu = worlds.Measure(60 * kMeasuredSeconds, kFrame);
  const double perClient = static_cast<double>(kClients) * kMeasuredSeconds;
  state.counters["server_cpu_percent_of_core"] = serverCpu / kMeasuredSeconds * 100.0;
  state.counters["client_bytes_sent_per_s"] = static_cast<double>(worlds.ClientBytesSent()) / perClient;
  state.counters["client_bytes_received_per_s"] = static_cast<double>(worlds.ClientBytesReceived()) / perClient;
  state.counters["server_bytes_sent_per_s"] = static_cast<double>(worlds.ServerBytesSent()) / kMeasuredSeconds;
}
BENCHMARK(BM_FiftyOwnersForwardedByOneServer)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

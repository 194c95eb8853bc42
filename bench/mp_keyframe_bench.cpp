// One server and 50 clients over the game's UDP transport on loopback, each in its own
// world of this process, stepped in lockstep at 60 frames per simulated second. Every client
// owns one body that sends its keyframes every 0.08 s (owner-driven); the server plays them
// back (skipping, as a dedicated server does) and forwards each to the 49 other clients.
//
// Reported per simulated second: the server world's CPU time (its frames alone, measured on
// this thread's CPU clock) as a share of one core, and the engine bytes each client sends
// and receives (the transport's payloads, without the UDP and peer headers).

#include <time.h>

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
#include "counting_transport.h"
#include "gameserver/replication/keyframe_synchronization_handler.h"
#include "gameserver/replication/network_writer_reader_extensions.h"
#include "gameserver/transport/lidgren_network_transport.h"

namespace {

using Ext = NetworkWriterReaderExtensions;
using QeSynchronization::Keyframe;
using QeSynchronization::KeyframeSynchronizationHandler;
using bench::CountingTransport;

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

struct Side {
  std::unique_ptr<engine::testing::TestWorld> world;
  std::shared_ptr<CountingTransport> transport;
  BenchManager* manager = nullptr;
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

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_FiftyOwnersForwardedByOneServer(benchmark::State& state) {
  engine::Debug::SetStderrEnabled(false);
  const int port = engine::testing::FreeUdpPort();
  std::vector<Side> sides(kClients + 1);
  for (int i = 0; i <= kClients; ++i) {
    Side& side = sides[i];
    side.world = std::make_unique<engine::testing::TestWorld>();
    engine::World::Scope scope(side.world->world());
    side.transport = std::make_shared<CountingTransport>(std::make_shared<Korvane::LidgrenNetworkTransport>());
    engine::NetworkTransport::SetActive(side.transport);
    engine::GameObject* body = MakeBodyTemplate();
    side.manager = engine::GameObject::Create("Manager")->AddComponent<BenchManager>();
    side.manager->playerPrefab = body;
    if (i == 0) {
      if (!side.manager->StartServer(port, kClients + 4)) {
        state.SkipWithError("the server cannot listen");
        return;
      }
    } else {
      engine::ClientScene::RegisterPrefab(body);
      side.manager->StartClient("127.0.0.1", port);
    }
  }
  auto stepAll = [&] {
    for (Side& side : sides) side.world->Step(kFrame);
  };
  auto everyoneSeesEveryone = [&] {
    for (int i = 1; i <= kClients; ++i) {
      engine::World::Scope scope(sides[i].world->world());
      if (engine::ClientScene::objects().size() < static_cast<std::size_t>(kClients)) return false;
    }
    return true;
  };
  int frames = 0;
  while (!everyoneSeesEveryone() && frames < 6000) {
    stepAll();
    ++frames;
  }
  if (frames >= 6000) {
    state.SkipWithError("the clients did not all connect and spawn");
    return;
  }
  for (int i = 0; i < 60; ++i) stepAll();

  double serverCpu = 0;
  std::uint64_t clientSent = 0, clientReceived = 0;
  for (auto _ : state) {
    for (Side& side : sides) side.transport->sent = side.transport->received = 0;
    serverCpu = 0;
    for (int frame = 0; frame < 60 * kMeasuredSeconds; ++frame) {
      const double before = ThreadCpuSeconds();
      sides[0].world->Step(kFrame);
      serverCpu += ThreadCpuSeconds() - before;
      for (int i = 1; i <= kClients; ++i) sides[i].world->Step(kFrame);
    }
    clientSent = clientReceived = 0;
    for (int i = 1; i <= kClients; ++i) {
      clientSent += sides[i].transport->sent;
      clientReceived += sides[i].transport->received;
    }
  }
  const double perClient = static_cast<double>(kClients) * kMeasuredSeconds;
  state.counters["server_cpu_percent_of_core"] = serverCpu / kMeasuredSeconds * 100.0;
  state.counters["client_bytes_sent_per_s"] = static_cast<double>(clientSent) / perClient;
  state.counters["client_bytes_received_per_s"] = static_cast<double>(clientReceived) / perClient;
  state.counters["server_bytes_sent_per_s"] = static_cast<double>(sides[0].transport->sent) / kMeasuredSeconds;

  // The clients go first, the server last.
  while (!sides.empty()) sides.pop_back();
}
BENCHMARK(BM_FiftyOwnersForwardedByOneServer)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// One server and 50 clients over the game's UDP transport on loopback, each in its own
// world of this process, stepped in lockstep at 60 frames per simulated second. Every client
// owns one body that sends its keyframes every 0.08 s (owner-driven); the server plays them
// back (skipping, as a dedicated server does) and forwards each to the 49 other clients.
//
// Reported per simulated second: the server world's CPU time (its frames alone, measured on
// this thread's CPU clock) as a share of one core, and the engine bytes each client sends
// and receives (the transport's payloads, without the UDP and peer headers).
//
// Forwarding to 50 observers, the game against its bound in the same run:
// BM_KeyframesForwardedTo50Observers: one client owns a body and sends its keyframes (820)
//   kPerServerFrame times per server frame; the server reads each, buffers it and forwards
//   it (830) to the 50 other clients, which observe and own nothing.
// BM_BareEnetForwardTo50Observers: bare ENet doing the same: one host takes the same number
//   of same-sized reliable packets from one peer per pass and sends each to 50 observer peers
//   as one ENet packet shared by all of them, then flushes.
// Both report the forwarding host's CPU per forwarded message (its service passes or frames
// alone, on this thread's CPU clock), its allocations per forwarded message (operator
// new and ENet's own), the copies delivered per message
// (50 when none is lost) and the packet's size.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <enet/enet.h>

#include <benchmark/benchmark.h>

#include "enet_allocations.h"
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
#include "engine/testing/allocations/allocation_counter.h"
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

// A body template and a manager in every world; the server listens in world 0 and the others
// connect to it as clients. `adjust` sees each world's template and manager before that.
// False when the server cannot listen.
template <class Adjust>
bool StartServerAndClients(LockstepWorlds& worlds, int port, Adjust&& adjust) {
  for (int i = 0; i <= worlds.clients(); ++i) {
    engine::World::Scope scope(worlds.world(i));
    engine::GameObject* body = MakeBodyTemplate();
    auto* manager = engine::GameObject::Create("Manager")->AddComponent<BenchManager>();
    manager->playerPrefab = body;
    adjust(i, body, manager);
    if (i == 0) {
      if (!manager->StartServer(port, worlds.clients() + 4)) return false;
    } else {
      engine::ClientScene::RegisterPrefab(body);
      manager->StartClient("127.0.0.1", port);
    }
  }
  return true;
}

void BM_FiftyOwnersForwardedByOneServer(benchmark::State& state) {
  engine::Debug::SetStderrEnabled(false);
  const int port = engine::testing::FreePort();
  LockstepWorlds worlds(kClients);
  if (!StartServerAndClients(worlds, port, [](int, engine::GameObject*, BenchManager*) {})) {
    state.SkipWithError("the server cannot listen");
    return;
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

constexpr int kObservers = 50;
// Keyframes the owner sends per server frame: about what 50 owners at 12.5 sends a second
// give a 60-frame server.
constexpr int kPerServerFrame = 10;
constexpr int kForwardFrames = 600;
// The game's 830 as it leaves the server, with the transport's two header bytes.
constexpr std::size_t kForwardedPacketBytes = 2 + 37;

using bench::CountEnetAllocations;
long long AllAllocations() {
  return engine::testing::Allocations() + static_cast<long long>(bench::enetAllocations);
}

// The forwarding host's part of a round, timed on this thread's CPU clock; its allocations.
template <class Pass>
long long MeasuredPass(double& serverCpu, Pass&& pass) {
  const double before = bench::ThreadCpuSeconds();
  const long long allocationsBefore = AllAllocations();
  pass();
  serverCpu += bench::ThreadCpuSeconds() - before;
  return AllAllocations() - allocationsBefore;
}

void PublishForwarding(benchmark::State& state, double serverCpu, long long allocations, std::int64_t messages,
                       std::uint64_t received, std::size_t packetBytes) {
  const double forwards = static_cast<double>(messages);
  state.counters["server_cpu_ns/message"] = serverCpu * 1e9 / forwards;
  state.counters["allocs/message"] = static_cast<double>(allocations) / forwards;
  state.counters["delivered/message"] = static_cast<double>(received) / forwards;
  state.counters["packet_bytes"] = static_cast<double>(packetBytes);
}

void BM_KeyframesForwardedTo50Observers(benchmark::State& state) {
  engine::Debug::SetStderrEnabled(false);
  CountEnetAllocations();
  const int port = engine::testing::FreePort();
  LockstepWorlds worlds(kObservers + 1);
  // Client 1 owns the body; the others only observe.
  const auto sendEveryFrame = [](int i, engine::GameObject* body, BenchManager* manager) {
    body->GetComponent<KeyframeSynchronizationHandler>()->localSyncInterval = 0;
    manager->autoCreatePlayer = i <= 1;
  };
  if (!StartServerAndClients(worlds, port, sendEveryFrame)) {
    state.SkipWithError("the server cannot listen");
    return;
  }
  if (!worlds.WaitForObjects(1, kFrame)) {
    state.SkipWithError("the clients did not all connect and spawn");
    return;
  }
  auto stepRound = [&](double& serverCpu) {
    for (int k = 0; k < kPerServerFrame; ++k) worlds.sides[1].world->Step(kFrame / kPerServerFrame);
    const long long spent = MeasuredPass(serverCpu, [&] { worlds.sides[0].world->Step(kFrame); });
    for (int i = 2; i <= kObservers + 1; ++i) worlds.sides[static_cast<std::size_t>(i)].world->Step(kFrame);
    return spent;
  };
  double warm = 0;
  for (int f = 0; f < 60; ++f) stepRound(warm);
  double serverCpu = 0;
  long long allocations = 0;
  std::int64_t messages = 0;
  const std::uint64_t receivedBefore = worlds.ClientBytesReceived();
  const std::uint64_t sentBefore = worlds.ServerBytesSent();
  for (auto _ : state) {
    for (int f = 0; f < kForwardFrames; ++f) allocations += stepRound(serverCpu);
    messages += static_cast<std::int64_t>(kForwardFrames) * kPerServerFrame;
  }
  // Everything the server sent was forwards; the owner's client gets none of them back.
  const std::uint64_t forwardBytes = (worlds.ServerBytesSent() - sentBefore) /
                                     static_cast<std::uint64_t>(messages * kObservers);
  const std::uint64_t delivered = (worlds.ClientBytesReceived() - receivedBefore) / std::max<std::uint64_t>(forwardBytes, 1);
  PublishForwarding(state, serverCpu, allocations, messages, delivered, static_cast<std::size_t>(forwardBytes) + 2);
}
BENCHMARK(BM_KeyframesForwardedTo50Observers)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_BareEnetForwardTo50Observers(benchmark::State& state) {
  CountEnetAllocations();
  const int port = engine::testing::FreePort();
  ENetAddress address{};
  address.host = ENET_HOST_ANY;
  address.port = static_cast<enet_uint16>(port);
  ENetHost* server = enet_host_create(&address, kObservers + 4, 3, 0, 0);
  ENetAddress to{};
  enet_address_set_host(&to, "127.0.0.1");
  to.port = address.port;
  std::vector<ENetHost*> clients;
  std::vector<ENetPeer*> toServer;
  for (int i = 0; i <= kObservers; ++i) {
    clients.push_back(enet_host_create(nullptr, 1, 3, 0, 0));
    toServer.push_back(enet_host_connect(clients.back(), &to, 3, 0));
  }
  std::vector<ENetPeer*> observers;
  ENetPeer* ownerAtServer = nullptr;
  std::uint64_t delivered = 0;
  std::vector<std::uint8_t> message(kForwardedPacketBytes, 0xAB);
  auto serviceServer = [&] {
    ENetEvent event;
    while (enet_host_service(server, &event, 0) > 0) {
      if (event.type == ENET_EVENT_TYPE_CONNECT) {
        if (!ownerAtServer) ownerAtServer = event.peer;
        else observers.push_back(event.peer);
      } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
        ENetPacket* shared = enet_packet_create(event.packet->data, event.packet->dataLength, ENET_PACKET_FLAG_RELIABLE);
        for (ENetPeer* observer : observers) enet_peer_send(observer, 2, shared);
        if (shared->referenceCount == 0) enet_packet_destroy(shared);
        enet_packet_destroy(event.packet);
      }
    }
    enet_host_flush(server);
  };
  auto serviceClient = [&](std::size_t i) {
    ENetEvent event;
    while (enet_host_service(clients[i], &event, 0) > 0) {
      if (event.type == ENET_EVENT_TYPE_RECEIVE) {
        ++delivered;
        enet_packet_destroy(event.packet);
      }
    }
    enet_host_flush(clients[i]);
  };
  auto serviceObservers = [&] {
    for (std::size_t i = 1; i < clients.size(); ++i) serviceClient(i);
  };
  // The owner connects first, so that the server knows which peer it is.
  for (int spins = 0; !ownerAtServer || observers.size() < static_cast<std::size_t>(kObservers); ++spins) {
    serviceClient(0);
    if (ownerAtServer) serviceObservers();
    serviceServer();
    if (spins > 1000000) {
      state.SkipWithError("the clients did not all connect");
      return;
    }
  }
  auto round = [&](double& serverCpu) {
    for (int k = 0; k < kPerServerFrame; ++k) {
      enet_peer_send(toServer[0], 2, enet_packet_create(message.data(), message.size(), ENET_PACKET_FLAG_RELIABLE));
      serviceClient(0);  // one datagram per send, as the game's owner sends one a frame
    }
    const long long spent = MeasuredPass(serverCpu, serviceServer);
    serviceObservers();
    return spent;
  };
  double warm = 0;
  for (int f = 0; f < 60; ++f) round(warm);
  delivered = 0;
  double serverCpu = 0;
  long long allocations = 0;
  std::int64_t messages = 0;
  for (auto _ : state) {
    for (int f = 0; f < kForwardFrames; ++f) allocations += round(serverCpu);
    messages += static_cast<std::int64_t>(kForwardFrames) * kPerServerFrame;
  }
  PublishForwarding(state, serverCpu, allocations, messages, delivered, message.size());
  for (ENetPeer* peer : toServer) enet_peer_disconnect_now(peer, 0);
  for (ENetHost* client : clients) enet_host_destroy(client);
  enet_host_destroy(server);
}
BENCHMARK(BM_BareEnetForwardTo50Observers)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

// The game server's connection table as short connections come and go, in process: a server
// that admits by token (as the game server does: connections wait unadmitted, bounded in
// total), six admitted players standing, and a client host of the same in-process hub that
// connects and closes again, each connect and close drained by the server as in its frame.
//
// BM_ConnectAndClose/N: the time of one connect-and-close cycle after N connections were made
// and closed before (untimed). The table keeps only open connections, so the cost is the
// same after 100 connections as after 50,000; counters: the connections open and the
// connections the server lists at the end.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/net/memory_transport.h"
#include "engine/net/network_server.h"
#include "engine/net/network_transport.h"
#include "engine/testing/driver.h"

namespace {

void BM_ConnectAndClose(benchmark::State& state) {
  const auto made = static_cast<int>(state.range(0));
  engine::testing::TestWorld world;
  engine::World::Scope scope(world.world());
  auto hub = engine::MemoryTransport::NewHub();
  engine::NetworkTransport::SetActive(std::make_shared<engine::MemoryTransport>(hub));
  engine::NetworkServerConfig config;
  config.topology = engine::DefaultHostTopology(50);
  config.requireAdmission = true;
  config.maxUnadmitted = 44;
  config.maxUnadmittedPerAddress = 4;
  if (!engine::NetworkServer::Listen(0, config)) {
    state.SkipWithError("the server does not listen");
    return;
  }
  const int port = engine::NetworkServer::listenPort();
  engine::MemoryTransport clients(hub);
  clients.Init();
  const int host = clients.AddHost(engine::DefaultHostTopology(1), 0);
  std::vector<std::uint8_t> buffer(256);
  engine::NetworkError error = engine::NetworkError::Ok;
  auto drainClients = [&] {
    while (clients.Receive(host, buffer).type != engine::NetworkEventType::Nothing) {
    }
  };

  // The room's players, admitted and staying.
  for (int i = 0; i < 6; ++i) clients.Connect(host, "127.0.0.1", port, error);
  engine::NetworkServer::Update();
  for (engine::NetworkConnection* conn : std::vector<engine::NetworkConnection*>(engine::NetworkServer::connections())) {
    engine::NetworkServer::Admit(conn);
  }
  drainClients();

  auto cycle = [&] {
    const int id = clients.Connect(host, "127.0.0.1", port, error);
    engine::NetworkServer::Update();
    clients.Disconnect(host, id, error);
    engine::NetworkServer::Update();
    drainClients();
  };
  for (int i = 0; i < made; ++i) cycle();
  for (auto _ : state) cycle();
  state.counters["made"] = made;
  state.counters["listed"] = static_cast<double>(engine::NetworkServer::connections().size());
  engine::NetworkServer::Shutdown();
}
BENCHMARK(BM_ConnectAndClose)->Arg(100)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);

}  // namespace

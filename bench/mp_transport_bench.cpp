// Throughput of one connection with 64 messages in flight, in one process on loopback:
//
// BM_LayerEcho64InFlight: a client world and a server world of the multiplayer layer over the
//   game's transport (LidgrenNetworkTransport on the reliable-UDP peer); the server echoes
//   each 32-byte message back on channel 0 and the client answers every echo with the next
//   message. The two worlds run frames in turn on one thread.
// BM_BareEnetEcho64InFlight: the same echo with two bare ENet hosts serviced in turn on one
//   thread, reliable on channel 0, the same payload plus the same 6 bytes of headers.
//
// BM_LayerAgainstBareEcho64InFlight: the two in turn in one process, for their ratio.
//
// The first two report echoes per second, echoes per CPU-second of the one thread that runs both ends
// (user and kernel time: what the machine's other programs disturb least) and allocations
// per echo (operator new and ENet's own allocations, both ends together).

#include <enet/enet.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include <benchmark/benchmark.h>

#include "enet_allocations.h"
#include "engine/core/debug.h"
#include "engine/core/world.h"
#include "engine/net/network_client.h"
#include "engine/net/network_server.h"
#include "engine/net/network_transport.h"
#include "gameserver/transport/lidgren_network_transport.h"

// Every allocation of the process, counted: one benchmark runs at a time on this thread, so a
// plain counter is enough.
std::uint64_t allocations = 0;

// GCC pairs the inlined free with operator new's malloc and calls them mismatched.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using bench::CountEnetAllocations;

// operator new's and ENet's.
std::uint64_t AllAllocations() { return allocations + bench::enetAllocations; }

void PublishAllocations(benchmark::State& state, std::uint64_t before, std::int64_t echoes) {
  state.counters["allocs/echo"] = static_cast<double>(AllAllocations() - before) / static_cast<double>(echoes);
}

constexpr int kInFlight = 64;
constexpr std::int64_t kBatch = 20000;  // echoes per iteration

// User and kernel time of this thread, in seconds.
double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void PublishRates(benchmark::State& state, double cpuBefore) {
  const auto echoes = static_cast<double>(state.iterations() * kBatch);
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.counters["echoes/s"] = benchmark::Counter(echoes, benchmark::Counter::kIsRate);
  state.counters["echoes/cpu_s"] = echoes / (ThreadCpuSeconds() - cpuBefore);
}

using Clock = std::chrono::steady_clock;
constexpr std::int16_t kEcho = 100;

// 32 bytes of payload.
class Blob final : public engine::MessageBase {
 public:
  void Serialize(engine::NetworkWriter& w) const override { w.WriteBytes(bytes); }
  void Deserialize(engine::NetworkReader& r) override { r.ReadBytes(r.Remaining()); }
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(32, 0xAB);
};

int FreePort() {
  // A server peer needs a real port; ENet picks none for a server on port 0 here.
  ENetAddress address{};
  address.host = ENET_HOST_ANY;
  address.port = 0;
  ENetHost* probe = enet_host_create(&address, 1, 1, 0, 0);
  ENetAddress bound{};
  enet_socket_get_address(probe->socket, &bound);
  const int port = bound.port;
  enet_host_destroy(probe);
  return port;
}

class LayerPair {
 public:
  LayerPair() {
    engine::Debug::SetStderrEnabled(false);
    serverWorld_ = std::make_unique<engine::World>();
    clientWorld_ = std::make_unique<engine::World>();
    const int port = FreePort();
    {
      engine::World::Scope scope(*serverWorld_);
      engine::NetworkTransport::SetActive(std::make_shared<Korvane::LidgrenNetworkTransport>());
      engine::NetworkServerConfig config;
      if (!engine::NetworkServer::Listen(port, config)) std::abort();
      engine::NetworkServer::RegisterHandler(kEcho, [this](engine::NetworkMessage& m) {
        m.conn->Send(kEcho, blob_, 0);
      });
    }
    {
      engine::World::Scope scope(*clientWorld_);
      engine::NetworkTransport::SetActive(std::make_shared<Korvane::LidgrenNetworkTransport>());
      client_ = std::make_unique<engine::NetworkClient>();
      client_->RegisterHandler(kEcho, [this](engine::NetworkMessage& m) {
        ++answered;
        if (sent < target) {
          ++sent;
          m.conn->Send(kEcho, blob_, 0);
        }
      });
      client_->Connect("127.0.0.1", port);
    }
    if (!RunUntil([&] { return client_->isConnected(); })) std::abort();
  }
  ~LayerPair() {
    {
      engine::World::Scope scope(*clientWorld_);
      client_.reset();
    }
    engine::World::Scope scope(*serverWorld_);
    engine::NetworkServer::Shutdown();
  }

  template <class Done>
  bool RunUntil(Done done) {
    const auto giveUp = Clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (Clock::now() > giveUp) return false;
      Frame(*clientWorld_, clientLast_);
      Frame(*serverWorld_, serverLast_);
    }
    return true;
  }
  void Start() {
    engine::World::Scope scope(*clientWorld_);
    for (int i = 0; i < kInFlight; ++i) {
      ++sent;
      client_->Send(kEcho, blob_, 0);
    }
  }

  std::int64_t sent = 0, answered = 0, target = 0;
  std::int64_t frames = 0;  // of both worlds

 private:
  void Frame(engine::World& world, double& last) {
    ++frames;
    const double now = world.realtimeSinceStartup();
    world.RunFrame(now - last);
    last = now;
  }

  std::unique_ptr<engine::World> serverWorld_;
  std::unique_ptr<engine::World> clientWorld_;
  std::unique_ptr<engine::NetworkClient> client_;
  Blob blob_;
  double serverLast_ = 0, clientLast_ = 0;
};

// Two bare ENet hosts, each serviced until it has no event and then flushed.
class BarePair {
 public:
  BarePair() {
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = static_cast<enet_uint16>(FreePort());
    server_ = enet_host_create(&address, 4, 3, 0, 0);
    client_ = enet_host_create(nullptr, 1, 3, 0, 0);
    if (!server_ || !client_) std::abort();
    ENetAddress to{};
    enet_address_set_host(&to, "127.0.0.1");
    to.port = address.port;
    peer_ = enet_host_connect(client_, &to, 3, 0);
    const auto giveUp = Clock::now() + std::chrono::seconds(20);
    while (!connected_) {
      if (Clock::now() > giveUp) std::abort();
      Service();
    }
  }
  ~BarePair() {
    enet_peer_disconnect_now(peer_, 0);
    enet_host_destroy(client_);
    enet_host_destroy(server_);
  }
  BarePair(const BarePair&) = delete;
  BarePair& operator=(const BarePair&) = delete;

  // kBatch echoes, 64 in flight, and the last ones home.
  void RunBatch() {
    target_ += kBatch;
    const std::int64_t goal = answered_ + kBatch;
    for (int i = 0; i < kInFlight && sent_ < target_; ++i) Send();
    while (answered_ < goal) Service();
    while (answered_ < sent_) Service();
  }

 private:
  void Send() {
    ++sent_;
    enet_peer_send(peer_, 0, enet_packet_create(message_.data(), message_.size(), ENET_PACKET_FLAG_RELIABLE));
  }
  void Service() {
    ENetEvent event;
    while (enet_host_service(server_, &event, 0) > 0) {
      if (event.type == ENET_EVENT_TYPE_RECEIVE) {
        enet_peer_send(event.peer, 0,
                       enet_packet_create(event.packet->data, event.packet->dataLength, ENET_PACKET_FLAG_RELIABLE));
        enet_packet_destroy(event.packet);
      }
    }
    enet_host_flush(server_);
    while (enet_host_service(client_, &event, 0) > 0) {
      if (event.type == ENET_EVENT_TYPE_CONNECT) connected_ = true;
      if (event.type == ENET_EVENT_TYPE_RECEIVE) {
        ++answered_;
        enet_packet_destroy(event.packet);
        if (sent_ < target_) Send();
      }
    }
    enet_host_flush(client_);
  }

  ENetHost* server_ = nullptr;
  ENetHost* client_ = nullptr;
  ENetPeer* peer_ = nullptr;
  std::vector<std::uint8_t> message_ = std::vector<std::uint8_t>(2 + 4 + 32, 0xAB);  // as the layer's packet
  std::int64_t sent_ = 0, answered_ = 0, target_ = 0;
  bool connected_ = false;
};

// kBatch echoes of the layer, 64 in flight, and the last ones home; false when they stop.
bool RunLayerBatch(LayerPair& pair) {
  pair.target = pair.sent + kBatch;
  const std::int64_t goal = pair.answered + kBatch;
  pair.Start();
  return pair.RunUntil([&] { return pair.answered >= goal && pair.answered >= pair.sent; });
}

void BM_BareEnetEcho64InFlight(benchmark::State& state) {
  CountEnetAllocations();
  BarePair pair;
  const std::uint64_t allocationsBefore = AllAllocations();
  const double cpuBefore = ThreadCpuSeconds();
  for (auto _ : state) pair.RunBatch();
  PublishRates(state, cpuBefore);
  PublishAllocations(state, allocationsBefore, state.iterations() * kBatch);
}
BENCHMARK(BM_BareEnetEcho64InFlight)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_LayerEcho64InFlight(benchmark::State& state) {
  CountEnetAllocations();
  LayerPair pair;
  const std::uint64_t allocationsBefore = AllAllocations();
  const std::int64_t framesBefore = pair.frames;
  const double cpuBefore = ThreadCpuSeconds();
  for (auto _ : state) {
    if (!RunLayerBatch(pair)) {
      state.SkipWithError("echoes missing");
      return;
    }
  }
  PublishRates(state, cpuBefore);
  PublishAllocations(state, allocationsBefore, state.iterations() * kBatch);
  state.counters["frames/echo"] =
      static_cast<double>(pair.frames - framesBefore) / static_cast<double>(state.iterations() * kBatch);
}
BENCHMARK(BM_LayerEcho64InFlight)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Both of the above in one process, a batch of each in turn (the order flipped every
// iteration), the thread's CPU time taken per batch: a change of the machine's load falls on
// both sides alike, and a batch that another program disturbed moves neither median.
// Echoes per CPU-second are those of each side's median batch; layer/bare is their ratio, the
// lowest and highest ratio of one iteration's pair beside it.
void BM_LayerAgainstBareEcho64InFlight(benchmark::State& state) {
  CountEnetAllocations();
  BarePair bare;
  LayerPair layer;
  std::vector<double> bareCpu, layerCpu;  // per batch
  double lowest = 1e9, highest = 0;
  bool bareFirst = true;
  for (auto _ : state) {
    double took[2] = {};  // bare, layer
    for (int turn = 0; turn < 2; ++turn) {
      const bool runBare = (turn == 0) == bareFirst;
      const double before = ThreadCpuSeconds();
      if (runBare) {
        bare.RunBatch();
      } else if (!RunLayerBatch(layer)) {
        state.SkipWithError("echoes missing");
        return;
      }
      took[runBare ? 0 : 1] = ThreadCpuSeconds() - before;
    }
    bareFirst = !bareFirst;
    bareCpu.push_back(took[0]);
    layerCpu.push_back(took[1]);
    lowest = std::min(lowest, took[0] / took[1]);
    highest = std::max(highest, took[0] / took[1]);
  }
  const double bareMedian = Median(bareCpu), layerMedian = Median(layerCpu);
  state.counters["bare_echoes/cpu_s"] = static_cast<double>(kBatch) / bareMedian;
  state.counters["layer_echoes/cpu_s"] = static_cast<double>(kBatch) / layerMedian;
  state.counters["layer/bare"] = bareMedian / layerMedian;
  state.counters["layer/bare_lowest"] = lowest;
  state.counters["layer/bare_highest"] = highest;
}
BENCHMARK(BM_LayerAgainstBareEcho64InFlight)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(6.0);

}  // namespace

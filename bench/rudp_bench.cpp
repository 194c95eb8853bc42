// Request/response round trips over the reliable-UDP sockets (ENet) on loopback between two
// processes: a forked server child runs the headless loop (RealtimeLoop, asleep in poll() on
// its socket) with a ServerSocketLidgren that echoes; this process is the client, running a
// frame whenever its socket turns readable.
//
// BM_RoundTripOneInFlight: one request at a time; reports p50 and p99 latency.
// BM_Throughput64InFlight: 64 requests kept in flight on one connection; reports round
// trips per second.

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/realtime_loop.h"
#include "engine/core/world.h"
#include "masterserver/net/client_socket_lidgren.h"
#include "masterserver/net/server_socket_lidgren.h"

namespace {

using namespace Vessik::Networking;
using Clock = std::chrono::steady_clock;

constexpr const char* kAppId = "KorvaneMasterServer";
constexpr std::int16_t kEchoOp = 1;
constexpr std::int16_t kQuitOp = 2;

// The server child: listens on a free port, tells the parent which, then runs until asked to
// quit.
[[noreturn]] void RunServer(int portPipe) {
  engine::World world;
  engine::World::Scope scope(world);
  ServerSocketLidgren server(kAppId, 2000, 4.0F, 180.0F);
  server.Connected().Subscribe([](IPeer& peer) {
    peer.MessageReceived().Subscribe([](const IncommingMessagePtr& m) {
      if (m->OpCode() == kQuitOp) engine::Application::Quit();
      if (!m->IsExpectingResponse()) return;
      const auto bytes = m->AsBytes();
      m->Respond(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), ResponseStatus::Success);
    });
  });
  server.Listen(0);
  const int port = server.ListeningPort();
  if (write(portPipe, &port, sizeof port) != sizeof port) _exit(2);
  close(portPipe);
  engine::RealtimeLoop(world).Run();
  server.Stop();
  _exit(0);
}

// The client side: one world, one socket, connected to the forked server.
class Bench {
 public:
  static Bench& Get() {
    static Bench bench;
    return bench;
  }
  ~Bench() {
    if (client_ && client_->IsConnected()) {
      client_->SendMessage(kQuitOp);
      RunFrame();
    }
    client_.reset();
    int status = 0;
    if (child_ > 0 && waitpid(child_, &status, 0) != child_) kill(child_, SIGKILL);
  }

  ClientSocketLidgren& client() { return *client_; }

  // Runs frames until done() holds; between frames the process sleeps in poll() on the
  // client's socket, as the headless loop does.
  template <class Done>
  bool RunUntil(Done done) {
    const auto giveUp = Clock::now() + std::chrono::seconds(10);
    for (;;) {
      RunFrame();
      if (done()) return true;
      if (Clock::now() > giveUp) return false;
      pollfd fd{client_->netClient()->SocketDescriptor(), POLLIN, 0};
      poll(&fd, 1, 1);
    }
  }

 private:
  Bench() {
    engine::Debug::SetStderrEnabled(false);
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    child_ = fork();
    if (child_ == 0) {
      close(fds[0]);
      RunServer(fds[1]);
    }
    close(fds[1]);
    int port = 0;
    if (read(fds[0], &port, sizeof port) != sizeof port) std::abort();
    close(fds[0]);

    world_ = std::make_unique<engine::World>();
    scope_ = std::make_unique<engine::World::Scope>(*world_);
    client_ = std::make_unique<ClientSocketLidgren>(kAppId, 4.0F, 180.0F);
    client_->Connect("127.0.0.1", port);
    if (!RunUntil([&] { return client_->IsConnected(); })) {
      std::fprintf(stderr, "could not connect to the server child\n");
      std::abort();
    }
  }
  void RunFrame() {
    const double now = world_->realtimeSinceStartup();
    world_->RunFrame(now - last_);
    last_ = now;
  }

  pid_t child_ = -1;
  std::unique_ptr<engine::World> world_;
  std::unique_ptr<engine::World::Scope> scope_;
  std::unique_ptr<ClientSocketLidgren> client_;
  double last_ = 0;
};

const std::vector<std::uint8_t> kPayload(32, 0xAB);

void BM_RoundTripOneInFlight(benchmark::State& state) {
  Bench& bench = Bench::Get();
  std::vector<double> micros;
  micros.reserve(1 << 20);
  for (auto _ : state) {
    bool answered = false;
    const auto start = Clock::now();
    bench.client().SendMessage(kEchoOp, kPayload, [&](ResponseStatus status, const IncommingMessagePtr&) {
      answered = status == ResponseStatus::Success;
    });
    if (!bench.RunUntil([&] { return answered; })) {
      state.SkipWithError("no answer");
      return;
    }
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  std::sort(micros.begin(), micros.end());
  auto at = [&](double q) { return micros[static_cast<std::size_t>(q * static_cast<double>(micros.size() - 1))]; };
  state.counters["p50_us"] = at(0.50);
  state.counters["p99_us"] = at(0.99);
  state.counters["round_trips/s"] = benchmark::Counter(static_cast<double>(micros.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RoundTripOneInFlight)->UseRealTime()->MinTime(2.0);

void BM_Throughput64InFlight(benchmark::State& state) {
  Bench& bench = Bench::Get();
  constexpr int kInFlight = 64;
  constexpr std::int64_t kBatch = 20000;  // answers per iteration
  for (auto _ : state) {
    std::int64_t sent = 0, answered = 0;
    bool failed = false;
    std::function<void()> sendOne = [&] {
      ++sent;
      bench.client().SendMessage(kEchoOp, kPayload, [&](ResponseStatus status, const IncommingMessagePtr&) {
        if (status != ResponseStatus::Success) failed = true;
        ++answered;
        if (sent < kBatch) sendOne();
      });
    };
    for (int i = 0; i < kInFlight; ++i) sendOne();
    if (!bench.RunUntil([&] { return answered == kBatch || failed; }) || failed) {
      state.SkipWithError("answers missing");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.counters["round_trips/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kBatch), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Throughput64InFlight)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

// Request/response round trips over the WebSocket sockets (Boost.Beast) on loopback between
// two processes: a forked server child runs the headless loop (RealtimeLoop, asleep in poll()
// until a library thread wakes it) with a ServerSocketWs that echoes every request; this
// process is the client, running a frame whenever its world is woken.
//
// BM_WsRoundTripOneInFlight: one request at a time; reports p50 and p99 latency.
// BM_WsThroughput64InFlight: 64 requests kept in flight on one connection; reports round
// trips per second.
//
// The server lifts the per-connection rate limit (99 messages a second), which would
// otherwise be all that either figure shows.

#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/realtime_loop.h"
#include "engine/core/world.h"
#include "masterserver/net/client_socket_ws.h"
#include "masterserver/net/peer_ws.h"
#include "masterserver/net/server_socket_ws.h"

namespace {

using namespace Vessik::Networking;
using Clock = std::chrono::steady_clock;

constexpr std::int16_t kEchoOp = 1;
constexpr std::int16_t kQuitOp = 2;
constexpr std::size_t kPayloadSize = 32;

// The server child: listens on a free port, tells the parent which, then serves until asked
// to quit.
[[noreturn]] void RunServer(int portPipe) {
  int port = 0;
  {
    engine::World world;
    engine::World::Scope scope(world);
    ServerSocketWs server;
    // The framework's limit of 99 messages a second per connection would measure itself.
    server.SetMaxMessageCountPerSecond(std::numeric_limits<int>::max());
    server.Connected().Subscribe([](IPeer& peer) {
      peer.MessageReceived().Subscribe([](const IncommingMessagePtr& m) {
        if (m->OpCode() == kQuitOp) engine::Application::Quit();
        if (!m->IsExpectingResponse()) return;
        const auto bytes = m->AsBytes();
        m->Respond(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), ResponseStatus::Success);
      });
    });
    server.Listen(0);
    port = server.ListeningPort();
    if (write(portPipe, &port, sizeof port) != sizeof port) _exit(2);
    close(portPipe);
    engine::RealtimeLoop(world).Run();
    server.Stop();
  }
  _exit(port > 0 ? 0 : 3);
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
      // Long enough for the quit to go out; the child exits on its own.
      RunUntil([] { return false; }, 0.05);
    }
    client_.reset();
    int status = 0;
    if (child_ > 0) {
      bool exited = false;
      for (int i = 0; i < 200 && !exited; ++i) {
        exited = waitpid(child_, &status, WNOHANG) == child_;
        if (!exited) usleep(10000);
      }
      if (!exited) {
        kill(child_, SIGKILL);
        waitpid(child_, &status, 0);
      }
    }
  }

  bool ready() const { return client_ && client_->IsConnected(); }
  ClientSocketWs& client() { return *client_; }

  // Runs frames, each as soon as the world is woken (or a deadline comes), until `done`
  // holds or `limit` seconds have passed. False on the time limit.
  bool RunUntil(const std::function<bool()>& done, double limit) {
    const double end = world_.realtimeSinceStartup() + limit;
    while (!done()) {
      const double now = world_.realtimeSinceStartup();
      if (now > end) return false;
      const double until = std::min(world_.NextDeadline(), end);
      pollfd fd{world_.wakeDescriptor(), POLLIN, 0};
      const int millis = static_cast<int>(std::max(0.0, (until - now) * 1000.0));
      if (poll(&fd, 1, millis) > 0) {
        std::uint64_t count;
        [[maybe_unused]] ssize_t n = read(fd.fd, &count, sizeof count);
      }
      const double start = world_.realtimeSinceStartup();
      world_.RunFrame(start - lastFrame_);
      lastFrame_ = start;
    }
    return true;
  }

 private:
  Bench() {
    int fds[2];
    if (pipe(fds) != 0) return;
    child_ = fork();
    if (child_ == 0) {
      close(fds[0]);
      RunServer(fds[1]);
    }
    close(fds[1]);
    int port = 0;
    const bool gotPort = read(fds[0], &port, sizeof port) == sizeof port && port > 0;
    close(fds[0]);
    if (!gotPort) return;

    lastFrame_ = world_.realtimeSinceStartup();
    client_ = std::make_unique<ClientSocketWs>();
    client_->Connect("127.0.0.1", port);
    if (!RunUntil([&] { return client_->IsConnected(); }, 5.0)) return;
    // Past the hold-back of the first frames on both sides.
    RunUntil([] { return false; }, 2 * PeerWs::Delay);
  }

  engine::World world_;
  engine::World::Scope scope_{world_};
  double lastFrame_ = 0;
  pid_t child_ = -1;
  std::unique_ptr<ClientSocketWs> client_;
};

std::vector<std::uint8_t> Payload() { return std::vector<std::uint8_t>(kPayloadSize, 0x5A); }

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
  return values[index];
}

void BM_WsRoundTripOneInFlight(benchmark::State& state) {
  Bench& bench = Bench::Get();
  if (!bench.ready()) {
    state.SkipWithError("no connection to the server child");
    return;
  }
  std::vector<double> micros;
  micros.reserve(1 << 16);
  for (auto _ : state) {
    bool answered = false;
    const auto start = Clock::now();
    bench.client().SendMessage(kEchoOp, Payload(), [&](ResponseStatus status, const IncommingMessagePtr&) {
      answered = status == ResponseStatus::Success;
    });
    if (!bench.RunUntil([&] { return answered; }, 5.0)) {
      state.SkipWithError("a request was not answered");
      return;
    }
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  state.counters["p50_us"] = Percentile(micros, 0.50);
  state.counters["p99_us"] = Percentile(micros, 0.99);
}
BENCHMARK(BM_WsRoundTripOneInFlight)->UseRealTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_WsThroughput64InFlight(benchmark::State& state) {
  Bench& bench = Bench::Get();
  if (!bench.ready()) {
    state.SkipWithError("no connection to the server child");
    return;
  }
  constexpr int kInFlight = 64;
  constexpr int kPerBatch = 6400;
  std::int64_t total = 0;
  for (auto _ : state) {
    int sent = 0;
    int answered = 0;
    int failed = 0;
    std::function<void()> sendOne;
    sendOne = [&] {
      ++sent;
      bench.client().SendMessage(kEchoOp, Payload(), [&](ResponseStatus status, const IncommingMessagePtr&) {
        if (status != ResponseStatus::Success) ++failed;
        ++answered;
        if (sent < kPerBatch) sendOne();
      });
    };
    for (int i = 0; i < kInFlight; ++i) sendOne();
    if (!bench.RunUntil([&] { return answered == kPerBatch; }, 10.0) || failed > 0) {
      state.SkipWithError("requests were not answered");
      return;
    }
    total += kPerBatch;
  }
  state.SetItemsProcessed(total);
  state.counters["round_trips_per_s"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WsThroughput64InFlight)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

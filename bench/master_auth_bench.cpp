// Registrations and sign-ins per second against one master on one core, over the
// reliable-UDP sockets (ENet) on loopback, with the SQLite store in a temporary folder.
//
// A forked child runs the master (MasterServerBehaviour + AuthModule on the headless loop),
// pinned to one core when the system lets us; the module's worker fiber shares that core.
// The load comes from several forked client processes on the other cores, each with a few
// connections and one request in flight per connection (64 connections in all). The
// clients speak the wire protocol directly with RSA key pairs made before the clock starts:
// a client's key generation costs tens of milliseconds and says nothing about the master,
// and its private-key decrypt of the secret is spread over the client processes so that
// the master stays the bottleneck.
//
// All the clients come from 127.0.0.1, which the master's default of 50 connections per
// address would refuse: the master here allows 1920, room for the 960 connections that
// BM_SignInsOnOpenConnections opens at once and for the ones a sign-in cycle has just closed
// that the master still counts. 960 stays under the default 1000 connections that may wait
// unadmitted (beyond it the master drops the oldest).
//
// BM_Registrations: connections that exchanged keys beforehand register one new account
// after another. Reports registrations/s and the p99 answer time.
// New passwords are hashed with the module's default iteration count, or with the count in
// the environment variable KORVANE_BENCH_HASH_ITERATIONS.
//
// BM_SignIns: every sign-in is a whole session: connect, key exchange (32001), sign-in,
// disconnect (a signed-in peer cannot sign in again), so the figure is connection set-up
// plus sign-in. Reports sign-ins/s, the p99 of key exchange + sign-in answer time and the
// p99 of the whole cycle including the connect.
//
// BM_SignInsOnOpenConnections: the sign-in alone. Before the clock starts every client
// process opens 120 connections (960 in all) and exchanges keys on each, and the master
// finishes what it does per connection (the payload key); then each process signs in once
// on every connection, 8 at a time. The master's CPU is counted from the release on.

#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/realtime_loop.h"
#include "engine/core/world.h"
#include "masterserver/modules/auth_db_mongo.h"
#include "masterserver/modules/auth_module.h"
#include "masterserver/modules/hrx_security.h"
#include "masterserver/modules/master_server_behaviour.h"
#include "masterserver/modules/master_settings.h"
#include "masterserver/modules/rsa_key.h"
#include "masterserver/net/client_socket_lidgren.h"
#include "masterserver/net/hrx.h"
#include "masterserver/net/hrx_op_codes.h"
#include "masterserver/net/serialization_extensions.h"
#include "pipe_io.h"

namespace {

using namespace Vessik;
using Networking::HrxOpCodes;
using Networking::IncommingMessagePtr;
using Networking::ResponseStatus;
using Clock = std::chrono::steady_clock;

constexpr const char* kAppId = "KorvaneMasterServer";
constexpr const char* kVersion = "2.0.1";
constexpr const char* kPassword = "secret12";
constexpr int kClientProcesses = 8;
constexpr int kConnectionsPerProcess = 8;
constexpr int kRegistrations = 8000;
constexpr int kSignIns = 6000;
constexpr int kOpenConnectionsPerProcess = 120;
constexpr int kKeyPairsPerProcess = 8;

void PinTo(int cpu) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu % CPU_SETSIZE, &set);
  sched_setaffinity(0, sizeof set, &set);  // best effort: unpinned figures are still figures
}

using bench::ReadAll;
using bench::WriteAll;

// ---- the master child ----

[[noreturn]] void RunMaster(int portPipe, const std::filesystem::path& dir) {
  PinTo(0);
  engine::World world;
  engine::World::Scope scope(world);
  using namespace Vessik::MasterServer;
  Hrx::Server().DbAccessors.SetAccessor<IAuthDatabase>(
      std::make_shared<AuthDbMongo>("sqlite:" + (dir / "master.sqlite3").string(), dir));
  engine::GameObject* object = engine::GameObject::Create("MasterServer");
  object->SetActive(false);
  auto* master = object->AddComponent<MasterServerBehaviour>();
  MasterSettings settings;  // the defaults (loopback, no mail) but the connections per address
  settings.limits.connections.connectionsPerAddress = 2 * kClientProcesses * kOpenConnectionsPerProcess;
  master->ApplySettings(settings);
  auto* accounts = object->AddComponent<AuthModule>();
  accounts->GameVersion = kVersion;
  accounts->SetAccountRegistrationLimit(1 << 30);
  // Every client process registers from loopback: one address, one network.
  accounts->Config.RegistrationsPerAddressPerHour = 1 << 30;
  accounts->Config.RegistrationsPerNetworkPerHour = 1 << 30;
  // What raising the hash cost does to the rates: KORVANE_BENCH_HASH_ITERATIONS=10000.
  if (const char* iterations = std::getenv("KORVANE_BENCH_HASH_ITERATIONS")) {
    accounts->Config.PasswordHashIterations = std::atoi(iterations);
  }
  object->SetActive(true);
  master->StartServer(0);
  const int port = master->IsRunning() ? master->ListeningPort() : 0;
  if (!WriteAll(portPipe, &port, sizeof port)) _exit(2);
  close(portPipe);
  engine::RealtimeLoop(world).Run();
  _exit(0);
}

// ---- the client processes ----

// `prefix` and the index in seven digits ("b0000042").
std::string Id(char prefix, int index) {
  char text[16];
  std::snprintf(text, sizeof text, "%c%07d", prefix, index);
  return text;
}

Networking::StringMap Registration(int index) {
  return {{"signinmethod", "0"}, {"loginid", Id('b', index)}, {"username", Id('P', index)},
          {"password", kPassword}, {"email", Id('p', index) + "@example.com"}};
}

Networking::StringMap Credentials(int index) {
  return {{"version", kVersion}, {"signinmethod", "0"}, {"loginid", Id('b', index)}, {"password", kPassword}};
}

// What one client process sends back: its counts, the time it finished and its latencies.
struct Report {
  std::int64_t ok = 0;
  std::int64_t failed = 0;
  Clock::rep finished = 0;
  std::vector<double> answerMicros;
  std::vector<double> cycleMicros;
};

class ClientProcess {
 public:
  // SignInOpen: one sign-in on each of the connections opened before the clock.
  enum class Mode { Register, SignIn, SignInOpen };

  ClientProcess(Mode mode, int port, int first, int count) : mode_(mode), port_(port), next_(first), end_(first + count) {
    scope_ = std::make_unique<engine::World::Scope>(world_);
    // A key pair only carries the secret to its client, and making one costs tens of
    // milliseconds: the open connections share a few.
    std::vector<std::shared_ptr<const MasterServer::RsaKeyPair>> pairs;
    for (int i = 0; i < kKeyPairsPerProcess; ++i) {
      pairs.push_back(std::make_shared<const MasterServer::RsaKeyPair>(MasterServer::RsaKeyPair::Generate(2048)));
    }
    const int slots = mode == Mode::SignInOpen ? count : kConnectionsPerProcess;
    for (int i = 0; i < slots; ++i) slots_.push_back(std::make_unique<Slot>(pairs[static_cast<std::size_t>(i) % pairs.size()]));
  }

  // Untimed: registrations and open sign-ins go over connections that already share a secret.
  bool Prepare() {
    if (mode_ == Mode::SignIn) return true;
    for (auto& slot : slots_) Connect(*slot);
    if (!RunUntil([&] { return std::all_of(slots_.begin(), slots_.end(), [](auto& s) { return s->socket->IsConnected(); }); })) {
      return false;
    }
    int exchanged = 0;
    for (auto& slot : slots_) {
      ExchangeKeys(*slot, [&exchanged](Slot&) { ++exchanged; });
    }
    return RunUntil([&] { return exchanged == static_cast<int>(slots_.size()); }) &&
           std::all_of(slots_.begin(), slots_.end(), [](auto& s) { return s->secret.has_value(); });
  }

  Report Run() {
    for (int i = 0; i < kConnectionsPerProcess; ++i) Next(*slots_[static_cast<std::size_t>(i)]);
    RunUntil([&] { return busy_ == 0; }, std::chrono::seconds(120));
    report_.finished = Clock::now().time_since_epoch().count();
    return std::move(report_);
  }

  // Once every process has reported: closing hundreds of connections costs the master more
  // than the sign-ins on them, and is not part of the phase.
  void Close() {
    for (auto& slot : slots_) {
      if (slot->socket) slot->socket->Disconnect();
    }
    RunFrame();
  }

 private:
  struct Slot {
    explicit Slot(std::shared_ptr<const MasterServer::RsaKeyPair> pair)
        : keys(std::move(pair)), keyXml(keys->PublicKey().ToXml()) {}
    std::shared_ptr<const MasterServer::RsaKeyPair> keys;
    std::string keyXml;
    std::shared_ptr<Networking::ClientSocketLidgren> socket;
    std::optional<std::string> secret;
    int account = -1;
    bool connecting = false;
    Clock::time_point cycleStart, requestStart;
  };

  void Connect(Slot& slot) {
    if (!slot.socket) slot.socket = std::make_shared<Networking::ClientSocketLidgren>(kAppId, 4.0F, 180.0F);
    slot.secret.reset();
    slot.socket->Connect("127.0.0.1", port_);
  }

  template <class Then>
  void ExchangeKeys(Slot& slot, Then then) {
    slot.socket->SendMessage(HrxOpCodes::AesKeyRequest, std::vector<std::uint8_t>(slot.keyXml.begin(), slot.keyXml.end()),
                             [this, &slot, then](ResponseStatus status, const IncommingMessagePtr& response) {
                               if (status == ResponseStatus::Success && response) {
                                 slot.secret = MasterServer::HrxSecurity::DecryptSharedSecret(*slot.keys, response->AsBytes());
                               }
                               then(slot);
                             });
  }

  std::vector<std::uint8_t> Encrypt(const Networking::StringMap& data, const std::string& secret) const {
    return cipher_.EncryptAES(Networking::SerializationExtensions::ToBytes(data), secret);
  }

  void Done(Slot& slot, bool ok) {
    const auto now = Clock::now();
    (ok ? report_.ok : report_.failed) += 1;
    report_.answerMicros.push_back(std::chrono::duration<double, std::micro>(now - slot.requestStart).count());
    report_.cycleMicros.push_back(std::chrono::duration<double, std::micro>(now - slot.cycleStart).count());
    --busy_;
    Next(slot);
  }

  void Next(Slot& previous) {
    if (next_ >= end_) return;
    // An open connection signs in once: the next sign-in takes the next connection.
    Slot& slot = mode_ == Mode::SignInOpen ? *slots_[static_cast<std::size_t>(used_++)] : previous;
    slot.account = next_++;
    ++busy_;
    slot.cycleStart = Clock::now();
    if (mode_ != Mode::SignIn) {
      // Over a connection that already shares a secret.
      slot.requestStart = slot.cycleStart;
      const bool signIn = mode_ == Mode::SignInOpen;
      slot.socket->SendMessage(signIn ? HrxOpCodes::LogIn : HrxOpCodes::RegisterAccount,
                               Encrypt(signIn ? Credentials(slot.account) : Registration(slot.account), *slot.secret),
                               [this, &slot](ResponseStatus status, const IncommingMessagePtr&) {
                                 Done(slot, status == ResponseStatus::Success);
                               });
      return;
    }
    if (slot.socket) slot.socket->Disconnect();
    Connect(slot);
    slot.connecting = true;  // the frame loop sees the connection come up
  }

  void SignIn(Slot& slot) {
    slot.connecting = false;
    slot.requestStart = Clock::now();
    ExchangeKeys(slot, [this](Slot& s) {
      if (!s.secret) {
        Done(s, false);
        return;
      }
      s.socket->SendMessage(HrxOpCodes::LogIn, Encrypt(Credentials(s.account), *s.secret),
                            [this, &s](ResponseStatus status, const IncommingMessagePtr&) {
                              Done(s, status == ResponseStatus::Success);
                            });
    });
  }

  void RunFrame() {
    const double now = world_.realtimeSinceStartup();
    world_.RunFrame(now - last_);
    last_ = now;
    for (auto& slot : slots_) {
      if (slot->connecting && slot->socket->IsConnected()) SignIn(*slot);
    }
  }

  template <class Pred>
  bool RunUntil(Pred done, std::chrono::seconds limit = std::chrono::seconds(20)) {
    const auto giveUp = Clock::now() + limit;
    std::vector<pollfd> fds;
    for (;;) {
      RunFrame();
      if (done()) return true;
      if (Clock::now() > giveUp) return false;
      fds.clear();
      for (auto& slot : slots_) {
        if (slot->socket && slot->socket->netClient()) {
          fds.push_back({slot->socket->netClient()->SocketDescriptor(), POLLIN, 0});
        }
      }
      poll(fds.data(), fds.size(), 1);
    }
  }

  Mode mode_;
  int port_;
  int next_, end_;
  int busy_ = 0;
  int used_ = 0;
  engine::World world_;
  std::unique_ptr<engine::World::Scope> scope_;
  std::vector<std::unique_ptr<Slot>> slots_;
  MasterServer::HrxSecurity cipher_{nullptr};
  Report report_;
  double last_ = 0;
};

// Forks the client processes, releases them together once all are ready and gathers what
// they measured. The clock runs from the release to the last client's finish.
struct Phase {
  std::int64_t ok = 0, failed = 0;
  double seconds = 0;
  double masterCpu = 0;  // CPU seconds of the master from the release to the last answer
  std::vector<double> answerMicros, cycleMicros;
};

double MasterCpuSeconds();
void AwaitQuietMaster();

std::optional<Phase> RunPhase(ClientProcess::Mode mode, int port, int first, int total) {
  struct Child {
    pid_t pid;
    int ready, go, result;
  };
  std::vector<Child> children;
  const int share = total / kClientProcesses;
  for (int p = 0; p < kClientProcesses; ++p) {
    int ready[2], go[2];
    if (pipe(ready) != 0 || pipe(go) != 0) return std::nullopt;
    const pid_t pid = fork();
    if (pid == 0) {
      close(ready[0]);
      close(go[1]);
      PinTo(1 + p);
      ClientProcess client(mode, port, first + p * share, p == kClientProcesses - 1 ? total - p * share : share);
      const char ok = client.Prepare() ? 1 : 0;
      if (!WriteAll(ready[1], &ok, 1)) _exit(2);
      char start = 0;
      if (!ReadAll(go[0], &start, 1)) _exit(2);
      Report report = client.Run();
      const std::uint64_t n = report.answerMicros.size();
      const bool sent = WriteAll(ready[1], &report.ok, sizeof report.ok) &&
                        WriteAll(ready[1], &report.failed, sizeof report.failed) &&
                        WriteAll(ready[1], &report.finished, sizeof report.finished) && WriteAll(ready[1], &n, sizeof n) &&
                        WriteAll(ready[1], report.answerMicros.data(), n * sizeof(double)) &&
                        WriteAll(ready[1], report.cycleMicros.data(), n * sizeof(double));
      char closeNow = 0;
      if (!sent || !ReadAll(go[0], &closeNow, 1)) _exit(2);
      client.Close();
      _exit(0);
    }
    close(ready[1]);
    close(go[0]);
    children.push_back({pid, ready[0], go[1], ready[0]});
  }
  bool allReady = true;
  for (auto& child : children) {
    char ok = 0;
    allReady = ReadAll(child.ready, &ok, 1) && ok == 1 && allReady;
  }
  // What the master still does for the prepared connections is not part of the phase.
  if (mode == ClientProcess::Mode::SignInOpen) AwaitQuietMaster();
  const double cpuAtStart = MasterCpuSeconds();
  const auto start = Clock::now();
  for (auto& child : children) {
    const char go = 1;
    allReady = WriteAll(child.go, &go, 1) && allReady;
  }
  Phase phase;
  Clock::rep last = start.time_since_epoch().count();
  bool complete = allReady;
  for (auto& child : children) {
    Report report;
    std::uint64_t n = 0;
    if (ReadAll(child.result, &report.ok, sizeof report.ok) && ReadAll(child.result, &report.failed, sizeof report.failed) &&
        ReadAll(child.result, &report.finished, sizeof report.finished) && ReadAll(child.result, &n, sizeof n)) {
      report.answerMicros.resize(n);
      report.cycleMicros.resize(n);
      if (ReadAll(child.result, report.answerMicros.data(), n * sizeof(double)) &&
          ReadAll(child.result, report.cycleMicros.data(), n * sizeof(double))) {
        phase.ok += report.ok;
        phase.failed += report.failed;
        last = std::max(last, report.finished);
        phase.answerMicros.insert(phase.answerMicros.end(), report.answerMicros.begin(), report.answerMicros.end());
        phase.cycleMicros.insert(phase.cycleMicros.end(), report.cycleMicros.begin(), report.cycleMicros.end());
      } else {
        complete = false;
      }
    } else {
      complete = false;
    }
  }
  phase.masterCpu = MasterCpuSeconds() - cpuAtStart;
  for (auto& child : children) {
    const char closeNow = 1;
    WriteAll(child.go, &closeNow, 1);
    ::close(child.result);
    ::close(child.go);
    int status = 0;
    waitpid(child.pid, &status, 0);
  }
  if (!complete) return std::nullopt;
  phase.seconds = std::chrono::duration<double>(Clock::duration(last) - start.time_since_epoch()).count();
  return phase;
}

double Quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1))];
}

// The master child, started once for both benchmarks; the sign-ins use the accounts the
// registrations made (registered first, untimed, when run alone).
class Master {
 public:
  static Master& Get() {
    static Master master;
    return master;
  }
  ~Master() {
    if (child_ > 0) {
      kill(child_, SIGKILL);
      int status = 0;
      waitpid(child_, &status, 0);
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  int port() const { return port_; }
  // CPU seconds the master child has used so far, all its threads together.
  double CpuSeconds() const {
    std::FILE* file = std::fopen(("/proc/" + std::to_string(child_) + "/stat").c_str(), "r");
    if (!file) return 0;
    char text[1024] = {};
    const std::size_t n = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    // Fields 14 and 15 (user and system time in ticks) follow the parenthesised name.
    const char* rest = std::strrchr(text, ')');
    if (!rest || n == 0) return 0;
    unsigned long long user = 0, system = 0;
    if (std::sscanf(rest + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user, &system) != 2) return 0;
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  int registered = 0;

 private:
  Master() {
    engine::Debug::SetStderrEnabled(false);
    std::random_device random;
    dir_ = std::filesystem::temp_directory_path() / ("korvane-master-auth-bench-" + std::to_string(random()));
    std::filesystem::create_directories(dir_);
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    child_ = fork();
    if (child_ == 0) {
      close(fds[0]);
      RunMaster(fds[1], dir_);
    }
    close(fds[1]);
    if (!ReadAll(fds[0], &port_, sizeof port_) || port_ == 0) {
      std::fprintf(stderr, "the master child did not start\n");
      std::abort();
    }
    close(fds[0]);
  }
  pid_t child_ = -1;
  int port_ = 0;
  std::filesystem::path dir_;
};

double MasterCpuSeconds() { return Master::Get().CpuSeconds(); }

// Waits (up to 10 s) until the master has used under 10 ms of CPU in 100 ms.
void AwaitQuietMaster() {
  const auto giveUp = Clock::now() + std::chrono::seconds(10);
  double before = MasterCpuSeconds();
  while (Clock::now() < giveUp) {
    usleep(100000);
    const double now = MasterCpuSeconds();
    if (now - before < 0.0105) return;
    before = now;
  }
}

// `masterCpu`: the CPU seconds the master spent in the phase. Its rate per CPU second is
// what one master core serves when nothing else runs on that core.
void Publish(benchmark::State& state, const Phase& phase, const char* rateName, double masterCpu) {
  state.SetIterationTime(phase.seconds);
  state.counters[rateName] = static_cast<double>(phase.ok) / phase.seconds;
  state.counters["master_cpu_use"] = masterCpu / phase.seconds;
  if (masterCpu > 0) state.counters["per_master_cpu_s"] = static_cast<double>(phase.ok) / masterCpu;
  state.counters["failed"] = static_cast<double>(phase.failed);
  state.counters["p50_ms"] = Quantile(phase.answerMicros, 0.50) / 1000.0;
  state.counters["p99_ms"] = Quantile(phase.answerMicros, 0.99) / 1000.0;
}

void BM_Registrations(benchmark::State& state) {
  Master& master = Master::Get();
  for (auto _ : state) {
    const double cpuBefore = master.CpuSeconds();
    const auto phase = RunPhase(ClientProcess::Mode::Register, master.port(), master.registered, kRegistrations);
    if (!phase) {
      state.SkipWithError("a client process failed");
      return;
    }
    master.registered += kRegistrations;
    Publish(state, *phase, "registrations/s", master.CpuSeconds() - cpuBefore);
  }
}
BENCHMARK(BM_Registrations)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SignIns(benchmark::State& state) {
  Master& master = Master::Get();
  if (master.registered < kSignIns) {
    if (!RunPhase(ClientProcess::Mode::Register, master.port(), master.registered, kSignIns)) {
      state.SkipWithError("could not register the accounts");
      return;
    }
    master.registered += kSignIns;
  }
  for (auto _ : state) {
    const double cpuBefore = master.CpuSeconds();
    const auto phase = RunPhase(ClientProcess::Mode::SignIn, master.port(), 0, kSignIns);
    if (!phase) {
      state.SkipWithError("a client process failed");
      return;
    }
    Publish(state, *phase, "sign-ins/s", master.CpuSeconds() - cpuBefore);
    state.counters["cycle_p99_ms"] = Quantile(phase->cycleMicros, 0.99) / 1000.0;
  }
}
BENCHMARK(BM_SignIns)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SignInsOnOpenConnections(benchmark::State& state) {
  Master& master = Master::Get();
  constexpr int kOpenSignIns = kClientProcesses * kOpenConnectionsPerProcess;
  if (master.registered < kOpenSignIns) {
    if (!RunPhase(ClientProcess::Mode::Register, master.port(), master.registered, kOpenSignIns - master.registered)) {
      state.SkipWithError("could not register the accounts");
      return;
    }
    master.registered = kOpenSignIns;
  }
  for (auto _ : state) {
    const auto phase = RunPhase(ClientProcess::Mode::SignInOpen, master.port(), 0, kOpenSignIns);
    if (!phase) {
      state.SkipWithError("a client process failed");
      return;
    }
    Publish(state, *phase, "sign-ins/s", phase->masterCpu);
  }
}
BENCHMARK(BM_SignInsOnOpenConnections)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

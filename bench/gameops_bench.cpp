// The sign-in chain of fresh guest accounts against one master on one core, over the
// reliable-UDP sockets (ENet) on loopback, with the SQLite stores in one file of a temporary
// folder, as the master keeps them.
//
// A forked child runs the master (accounts, user fibers, rooms, spawners and every game
// operations family over the content of data/) on the headless loop, pinned to CPU 0. The
// clients run on the other CPUs in several processes of their own (each with its world and its
// own connections), so that the master's core and not its clients is the limit: guests
// registered (and their connections' keys exchanged) before the clock starts, then, with
// kInFlight sessions at a time in all, each session signs in and asks 5002, 5100, 5704, 5601
// and 5803, each after the answer of the one before, as the client's chain does. The first
// sign-in makes the player record, so a chain carries every write a new player costs.
//
// Reports chains (or sign-ins) per second and per master CPU-second, the master's CPU use, the
// busiest client's (well below 1: the clients wait on the master), and the p50 and p99
// of every step.

#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "content/settings/content_set.h"
#include "engine/core/game_object.h"
#include "engine/core/realtime_loop.h"
#include "engine/core/world.h"
#include "gameops/install.h"
#include "gameops/korvane_op_codes.h"
#include "masterserver/docdb/open_database.h"
#include "masterserver/modules/auth_db_mongo.h"
#include "masterserver/modules/auth_module.h"
#include "masterserver/modules/fibers/fiber_module.h"
#include "masterserver/modules/hrx_security.h"
#include "masterserver/modules/master_server_behaviour.h"
#include "masterserver/modules/master_settings.h"
#include "masterserver/modules/rooms/rooms_module.h"
#include "masterserver/modules/rsa_key.h"
#include "masterserver/modules/spawners/spawners_module.h"
#include "masterserver/modules/testing/master_fixture.h"
#include "masterserver/net/hrx.h"
#include "masterserver/net/hrx_op_codes.h"
#include "masterserver/net/serialization_extensions.h"
#include "pipe_io.h"

namespace {

using namespace Vessik;
using Networking::HrxOpCodes;
using Networking::ResponseStatus;
using Clock = std::chrono::steady_clock;
namespace Op = Korvane::GameOps::KorvaneOpCode;

constexpr const char* kVersion = "1.0.0";
constexpr int kInFlight = 48;

// KORVANE_BENCH_CHAINS=<n>: the sessions of a run (1000 by default).
int Chains() {
  const char* chains = std::getenv("KORVANE_BENCH_CHAINS");
  return chains ? std::max(1, std::atoi(chains)) : 1000;
}

// KORVANE_BENCH_CPU=<n>: the master's CPU (0 by default), so that runs side by side on one
// machine do not share it; the clients take every other CPU.
int MasterCpu() {
  const char* cpu = std::getenv("KORVANE_BENCH_CPU");
  return cpu ? std::max(0, std::atoi(cpu)) : 0;
}

// The calling thread on `cpu` alone, or on every CPU but it.
void PinTo(int cpu, bool alone) {
  cpu_set_t set;
  CPU_ZERO(&set);
  const int online = std::max(1, static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
  for (int c = 0; c < std::min(online, CPU_SETSIZE); ++c)
    if ((c == cpu) == alone) CPU_SET(c, &set);
  if (CPU_COUNT(&set) == 0) return;
  sched_setaffinity(0, sizeof set, &set);  // best effort: unpinned figures are still figures
}

[[noreturn]] void RunMaster(int portPipe, const std::filesystem::path& dir, bool withGameOps) {
  PinTo(MasterCpu(), true);
  engine::World world;
  engine::World::Scope scope(world);
  using namespace Vessik::MasterServer;
  auto content = Korvane::LoadContentSetFromFolder(KORVANE_DATA_DIR);
  if (!content.ok()) _exit(3);
  // One file for both stores, as the master keeps them.
  const auto file = dir / "master.sqlite3";
  const auto accountsConnection = DocDb::OpenSqliteDatabase(file);
  const auto accountsStore = std::make_shared<AuthDbMongo>(accountsConnection);
  Hrx::Server().DbAccessors.SetAccessor<IAuthDatabase>(accountsStore);
  engine::GameObject* object = engine::GameObject::Create("MasterServer");
  object->SetActive(false);
  auto* master = object->AddComponent<MasterServerBehaviour>();
  MasterSettings settings;
  // Every session comes from loopback, and waits unadmitted until its turn.
  settings.limits.connections.connectionsPerAddress = 1 << 20;
  settings.limits.connections.anonymousTimeoutSeconds = 3600;
  master->ApplySettings(settings);
  auto* accounts = object->AddComponent<AuthModule>();
  accounts->GameVersion = kVersion;
  accounts->SetAccountRegistrationLimit(1 << 30);
  accounts->Config.RegistrationsPerAddressPerHour = 1 << 30;
  accounts->Config.RegistrationsPerNetworkPerHour = 1 << 30;
  object->AddComponent<Korvane::FiberModule>();
  object->AddComponent<SpawnersModule>();
  auto* rooms = object->AddComponent<RoomsModule>();
  if (!withGameOps) {
    object->SetActive(true);
    master->StartServer(0);
    const int port = master->IsRunning() ? master->ListeningPort() : 0;
    if (write(portPipe, &port, sizeof port) != sizeof port) _exit(2);
    close(portPipe);
    engine::RealtimeLoop(world).Run();
    _exit(0);
  }
  MasterGameOpsSettings limits;
  // One client address carries every session here.
  limits.requestsPerSecond = 1 << 20;
  limits.requestBurst = 1 << 20;
  const auto gameStore =
      Korvane::GameOps::GameStoreBeside(*accountsStore, accountsConnection, [&] { return DocDb::OpenSqliteDatabase(file); });
  auto& gameOps = Korvane::GameOps::AddGameOps(*object, content.content, gameStore.database, limits);
  gameOps.Commits = gameStore.commits;
  gameOps.ReadDatabase = gameStore.reads;
  gameOps.IsUserHostedBy = [rooms](Networking::IPeer& server, const std::string& name) {
    return rooms->HostsUser(server, name);
  };
  object->SetActive(true);
  master->StartServer(0);
  const int port = master->IsRunning() ? master->ListeningPort() : 0;
  if (write(portPipe, &port, sizeof port) != sizeof port) _exit(2);
  close(portPipe);
  engine::RealtimeLoop(world).Run();
  _exit(0);
}

double CpuSecondsOf(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  FILE* file = std::fopen(path, "r");
  if (!file) return 0;
  char buffer[2048];
  const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, file);
  std::fclose(file);
  buffer[n] = 0;
  const char* after = std::strrchr(buffer, ')');
  if (!after) return 0;
  unsigned long utime = 0, stime = 0;
  // Fields 14 and 15 (user and system ticks), counted from the state after the name.
  std::sscanf(after + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime);
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

using bench::ReadAll;
using bench::WriteAll;

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double Quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(q * static_cast<double>(values.size())))];
}

struct Session {
  MasterServer::Testing::MasterFixture::Client* client = nullptr;
  std::string username;
  std::string token;
  int step = 0;
  Clock::time_point sent;
  bool failed = false;
  bool done = false;
};

// KORVANE_BENCH_CLIENTS=<n>: the client processes; by default every CPU but the master's, at
// most 8, so that the master's core and not its clients sets the rate.
int ClientThreads() {
  if (const char* threads = std::getenv("KORVANE_BENCH_CLIENTS")) return std::max(1, std::atoi(threads));
  const int online = std::max(1, static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
  return std::clamp(online - 1, 1, 8);
}

const std::int16_t kSteps[] = {HrxOpCodes::LogIn, Op::GetPlayerData, Op::GetPlayerMissionStates,
                               Op::GetPlayerBattlePassSeasonData, Op::GetAvailableStages,
                               Op::GetRankedBattleSeasonData};
const char* const kStepNames[] = {"signin", "5002", "5100", "5704", "5601", "5803"};
constexpr int kStepCount = 6;

// One client: its own world and connections to the master, its share of the sessions made
// before the clock, then run with `inFlight` of them at a time once the run starts.
struct ClientThread {
  int index = 0;
  int count = 0;  // sessions of this thread
  int inFlight = 1;
  int steps = 1;
  std::vector<double> micros[kStepCount];
  int failed = 0;
  double cpuSeconds = 0;
  std::string setupError;

  // `ready` is told once the sessions are made (or could not be), `waitGo` returns when the
  // timed run starts.
  void Run(int port, int threads, const std::function<void()>& ready, const std::function<void()>& waitGo) {
    MasterServer::Testing::MasterFixture master({.externalPort = port});
    std::vector<Session> sessions(static_cast<std::size_t>(count));
    std::vector<std::unique_ptr<MasterServer::Testing::MasterFixture::Client>> clients;
    // Before the clock: a connection with its secret and a guest account per session. The
    // connections of a thread present one client key pair, made once: a phone makes its own,
    // but at tens of milliseconds each on a busy machine they made the set-up take minutes,
    // and the master's side of the exchange is the same whatever key it is given.
    const MasterServer::RsaKeyPair clientKey = MasterServer::RsaKeyPair::Generate(2048);
    const std::string clientKeyXml = clientKey.PublicKey().ToXml();
    for (int i = 0; i < count && setupError.empty(); ++i) {
      Session& session = sessions[static_cast<std::size_t>(i)];
      auto& client = *clients.emplace_back(std::make_unique<MasterServer::Testing::MasterFixture::Client>());
      client.socket = master.NewSocket();
      bool answered = false;
      if (master.ConnectSocket(*client.socket)) {
        client.socket->SendMessage(HrxOpCodes::AesKeyRequest, std::string_view(clientKeyXml),
                                   [&](ResponseStatus status, const Networking::IncommingMessagePtr& m) {
                                     answered = true;
                                     if (status != ResponseStatus::Success || !m) return;
                                     client.aesKey =
                                         MasterServer::HrxSecurity::DecryptSharedSecret(clientKey, m->AsBytes()).value_or("");
                                   });
        master.Pump([&] { return answered; }, std::chrono::seconds(30));
      }
      if (client.aesKey.empty()) {
        setupError = "a session got no shared secret";
        break;
      }
      session.client = &client;
      char name[24];
      std::snprintf(name, sizeof name, "g%d", i * threads + index);
      session.username = name;
      MasterServer::HrxSecurity security(session.client->socket);
      std::optional<MasterServer::Testing::Answer> token;
      session.client->socket->SendMessage(
          HrxOpCodes::RegisterAccount,
          security.EncryptAES(Networking::SerializationExtensions::ToBytes(Networking::StringMap{
                                  {"signinmethod", "3"}, {"username", session.username},
                                  {"identifier", "KorvaneMasterServer"}}),
                              session.client->aesKey),
          [&token](ResponseStatus status, const Networking::IncommingMessagePtr& m) {
            token = MasterServer::Testing::Answer{status, {}};
            if (m) token->data.assign(m->AsBytes().begin(), m->AsBytes().end());
          });
      master.Pump([&] { return token.has_value(); }, std::chrono::seconds(30));
      if (!token || token->status != ResponseStatus::Success) {
        setupError = "a guest could not register";
        break;
      }
      session.token = token->Text();
    }
    ready();
    if (!setupError.empty()) return;
    waitGo();

    int finished = 0, next = 0;
    std::function<void(Session&)> send = [&](Session& session) {
      Networking::BaseClientSocket& socket = *session.client->socket;
      std::vector<std::uint8_t> body;
      if (session.step == 0) {
        MasterServer::HrxSecurity security(session.client->socket);
        body = security.EncryptAES(Networking::SerializationExtensions::ToBytes(Networking::StringMap{
                                       {"version", kVersion}, {"signinmethod", "3"}, {"logintoken", session.token}}),
                                   session.client->aesKey);
      } else if (session.step <= 3) {
        body.assign(session.username.begin(), session.username.end());
      }
      session.sent = Clock::now();
      socket.SendMessage(kSteps[session.step], std::move(body),
                         [&, s = &session](ResponseStatus status, const Networking::IncommingMessagePtr&) {
                           micros[s->step].push_back(
                               std::chrono::duration<double, std::micro>(Clock::now() - s->sent).count());
                           if (status != ResponseStatus::Success) {
                             s->failed = true;
                             ++failed;
                           }
                           if (s->failed || ++s->step == steps) {
                             s->done = true;
                             ++finished;
                             if (next < count) send(sessions[static_cast<std::size_t>(next++)]);
                             return;
                           }
                           send(*s);
                         });
    };
    const double cpuBefore = ThreadCpuSeconds();
    while (next < std::min(inFlight, count)) send(sessions[static_cast<std::size_t>(next++)]);
    master.Pump([&] { return finished == count; }, std::chrono::seconds(300));
    cpuSeconds = ThreadCpuSeconds() - cpuBefore;
    failed += count - finished;
  }
};

// Argument 1: the whole chain on a master with the game's operations; 0: the sign-in
// alone on a master without them, as the master signed players in before.
void BM_SignInChain(benchmark::State& state) {
  const bool chain = state.range(0) == 1;
  std::random_device random;
  const auto dir = std::filesystem::temp_directory_path() / ("korvane-gameops-bench-" + std::to_string(random()));
  std::filesystem::create_directories(dir);
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    RunMaster(fds[1], dir, chain);
  }
  close(fds[1]);
  int port = 0;
  if (read(fds[0], &port, sizeof port) != sizeof port || port == 0) {
    state.SkipWithError("the master child did not start");
    return;
  }
  close(fds[0]);
  PinTo(MasterCpu(), false);

  const int kChains = Chains();
  const int threadCount = std::min(ClientThreads(), kChains);
  // Each client runs in a process of its own (its world, its sockets, its CPU time), told
  // to start through a pipe and answering its figures through another.
  struct ClientProcess {
    pid_t pid = -1;
    int go = -1, report = -1;
  };
  std::vector<ClientProcess> clients(static_cast<std::size_t>(threadCount));
  for (int t = 0; t < threadCount; ++t) {
    int goPipe[2], reportPipe[2];
    if (pipe(goPipe) != 0 || pipe(reportPipe) != 0) std::abort();
    const pid_t pid = fork();
    if (pid == 0) {
      close(goPipe[1]);
      close(reportPipe[0]);
      ClientThread worker;
      worker.index = t;
      worker.count = kChains / threadCount + (t < kChains % threadCount ? 1 : 0);
      worker.inFlight = std::max(1, (kInFlight + threadCount - 1) / threadCount);
      worker.steps = chain ? kStepCount : 1;
      worker.Run(
          port, threadCount,
          [&] {
            const std::uint8_t ok = worker.setupError.empty() ? 1 : 0;
            WriteAll(reportPipe[1], &ok, 1);
          },
          [&] {
            std::uint8_t byte = 0;
            ReadAll(goPipe[0], &byte, 1);
          });
      const std::int64_t failed = worker.failed;
      WriteAll(reportPipe[1], &failed, sizeof failed);
      WriteAll(reportPipe[1], &worker.cpuSeconds, sizeof worker.cpuSeconds);
      for (const auto& samples : worker.micros) {
        const std::uint64_t n = samples.size();
        WriteAll(reportPipe[1], &n, sizeof n);
        WriteAll(reportPipe[1], samples.data(), n * sizeof(double));
      }
      _exit(0);
    }
    close(goPipe[0]);
    close(reportPipe[1]);
    clients[static_cast<std::size_t>(t)] = {pid, goPipe[1], reportPipe[0]};
  }
  std::string setupError;
  for (const ClientProcess& client : clients) {
    std::uint8_t ok = 0;
    if (!ReadAll(client.report, &ok, 1) || ok != 1) setupError = "a client could not make its sessions";
  }
  const auto endClients = [&] {
    for (ClientProcess& client : clients) {
      if (client.pid <= 0) continue;
      kill(client.pid, SIGKILL);
      waitpid(client.pid, nullptr, 0);
      close(client.go);
      close(client.report);
      client.pid = -1;
    }
  };

  // KORVANE_BENCH_HOLD=<seconds>: say the master's pid and wait before the clock starts, so
  // that a profiler attached to it (perf record -p) sees only the timed chains.
  if (const char* hold = std::getenv("KORVANE_BENCH_HOLD"); hold && setupError.empty()) {
    std::fprintf(stderr, "master pid %d: the timed run starts in %s s\n", static_cast<int>(child), hold);
    std::this_thread::sleep_for(std::chrono::duration<double>(std::atof(hold)));
  }
  for (auto _ : state) {
    if (!setupError.empty()) {
      state.SkipWithError(setupError.c_str());
      break;
    }
    const double cpuBefore = CpuSecondsOf(child);
    const auto started = Clock::now();
    for (const ClientProcess& client : clients) {
      const std::uint8_t go = 1;
      WriteAll(client.go, &go, 1);
    }
    int failed = 0;
    double busiest = 0;
    std::vector<double> micros[kStepCount];
    for (const ClientProcess& client : clients) {
      std::int64_t clientFailed = 0;
      double cpuSeconds = 0;
      bool read = ReadAll(client.report, &clientFailed, sizeof clientFailed) &&
                  ReadAll(client.report, &cpuSeconds, sizeof cpuSeconds);
      for (int step = 0; read && step < kStepCount; ++step) {
        std::uint64_t n = 0;
        read = ReadAll(client.report, &n, sizeof n) && n <= static_cast<std::uint64_t>(kChains);
        if (!read) break;
        const std::size_t at = micros[step].size();
        micros[step].resize(at + n);
        read = ReadAll(client.report, micros[step].data() + at, n * sizeof(double));
      }
      if (!read) clientFailed = kChains;
      failed = std::min(kChains, failed + static_cast<int>(clientFailed));
      busiest = std::max(busiest, cpuSeconds);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    const double cpu = CpuSecondsOf(child) - cpuBefore;
    state.SetIterationTime(seconds);
    state.counters["client_processes"] = threadCount;
    // The busiest client's share of its CPU: well below 1, the clients wait on the master,
    // and the master's core sets the rate.
    state.counters["client_cpu_use"] = busiest / seconds;
    state.counters["master_cpu_use"] = cpu / seconds;
    const double done = static_cast<double>(kChains - failed);
    state.counters[chain ? "chains/s" : "signins/s"] = done / seconds;
    if (cpu > 0) state.counters[chain ? "chains_per_master_cpu_s" : "signins_per_master_cpu_s"] = done / cpu;
    state.counters["failed"] = failed;
    const int steps = chain ? kStepCount : 1;
    for (int step = 0; step < steps; ++step) {
      state.counters[std::string(kStepNames[step]) + "_p50_ms"] = Quantile(micros[step], 0.50) / 1000.0;
      state.counters[std::string(kStepNames[step]) + "_p99_ms"] = Quantile(micros[step], 0.99) / 1000.0;
    }
  }
  endClients();
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}
BENCHMARK(BM_SignInChain)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

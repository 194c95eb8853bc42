// From a client's spawn request to its admission by the spawned game server, with the real
// processes: the korvane program as master with a spawner beside it, the game server the
// spawner starts, and a signed-in player whose game client (in this process) connects over
// the game's reliable-UDP transport and presents its token.
//
// BM_SpawnToAdmission: one spawn per iteration, timed from the request to the admission, with
// the mean of each step as counters (ms): the process registered (32014 reached the master),
// the spawn finalized (room registered), the access received (32007 via 32072), the game
// client connected, the player admitted (3000 confirmed with 32008 and 32031). After each
// iteration the player leaves and the game server ends (untimed).
//
// BM_TokenToSpawnHandOver: from the game client's start with an access to the match's
// hand-over, with the master serving the game's operations; the counters (ms): connected,
// admitted by token and invited (3000, 32008, 32031, then 4000 reached the client, which
// answers 4005 with the loadout), the loadout checked against the record the master sent
// and the mission states read (5002, 5100, seen in the game server's log); the whole is the
// iteration time. The clan request (6016) and the hand-over follow in one more master round
// trip, which the game server does not report.
//
// BM_TokenToSpawnPlayer: the same road to its end on the test match scene (mode 1: the game
// manager, its rule from the built bundles, the player templates), the player's game process
// being the game's own client code (its room connector loads the scene and connects). The
// counters (ms): connected, admitted by token and invited (4000 reached the client), the
// loadout checked against the fetched record and the mission states read (seen in the game
// server's log), and spawned (the clan record, 6016):
// the match's SpawnPlayer made the player, whose object reached the client. The whole is the
// iteration time, from the access handed to the connector to the player's object.
//
// BM_IdleGameServerCpu: the CPU time an idle game server (room registered, no player) uses
// over 3 s of wall time, as a share of one core.

#include <signal.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "content/settings/content_set.h"
#include "gameserver/network/korvane_network_manager.h"
#include "masterserver/modules/rooms/hrx_rooms_client.h"
#include "masterserver/modules/spawners/hrx_spawners_client.h"
#include "masterserver/modules/testing/master_fixture.h"
#include "../tests/apps/korvane/game_server/match_player.h"
#include "../tests/apps/korvane/program_master.h"
#include "../tests/gameserver/hosting/game_client.h"
#include "../tests/playerdata/test_items.h"

namespace {

namespace ms = Vessik::MasterServer;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The master program with a spawner beside it, its game servers ending 0.2 s after their
// last player left.
class Deployment {
 public:
  // `gameOps`: the master serves the game's operations over data/.
  explicit Deployment(bool gameOps = false) {
    std::random_device random;
    folder_ = std::filesystem::temp_directory_path() / ("korvane-admission-bench-" + std::to_string(random()));
    std::filesystem::create_directories(folder_);
    std::ofstream(folder_ / "settings.json") << R"({"permissionKeys": [{"key": "game-server-key", "level": 100}],)"
                                             << R"("gameVersion": "1.0.0", "dataFolder": ")" << folder_.string() << R"(")"
                                             << (gameOps ? std::string(R"(, "gameOps": {"contentFolder": ")") +
                                                               KORVANE_DATA_DIR + R"("})"
                                                         : std::string())
                                             << "}";
    std::ofstream(folder_ / "game-server.json") << R"({"terminator": {"terminationDelay": 0.2}})";
    const int port = engine::testing::FreePort();
    program.Start({"-hrxStartMaster", "-hrxSettings", (folder_ / "settings.json").string(), "-hrxMachinePort",
                   std::to_string(port), "-hrxStartSpawner", "-hrxMachineIp", "127.0.0.1"},
                  {"KORVANE_GAME_SERVER_SETTINGS=" + (folder_ / "game-server.json").string()});
    ready = program.WaitFor("Spawner successfully created");
    fixture = std::make_unique<ms::Testing::MasterFixture>(ms::Testing::MasterFixture::Options{.externalPort = port});
  }
  ~Deployment() {
    games.clear();
    korvaneGames.clear();
    matchPlayers.clear();
    fixture.reset();
    program.Stop();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  bool Pump(const std::function<bool()>& done) {
    return fixture->Pump(
        [&] {
          for (auto& game : games) game->Step(0.001);
          for (auto& game : korvaneGames) game->Step(0.001);
          for (auto& player : matchPlayers) player->Step();
          return done();
        },
        std::chrono::seconds(30));
  }

  std::filesystem::path folder_;
  korvane_program::ProgramRun program;
  bool ready = false;
  std::unique_ptr<ms::Testing::MasterFixture> fixture;
  std::vector<std::unique_ptr<QeHrx::Testing::GameClient>> games;
  std::vector<std::unique_ptr<QeHrx::Testing::BasicGameClient<Korvane::KorvaneNetworkManager>>> korvaneGames;
  std::vector<std::unique_ptr<Korvane::Testing::MatchPlayer>> matchPlayers;
};

struct Spawned {
  std::shared_ptr<ms::HrxSpawnersClient> api;
  std::shared_ptr<ms::SpawnRequestController> request;
  std::optional<Clock::time_point> registeredAt, finalizedAt;
  ms::SpawnStatus Status() const { return request ? request->Status() : ms::SpawnStatus::None; }
};

std::unique_ptr<Spawned> RequestSpawn(ms::Testing::MasterFixture::Client& player, const std::string& mode = "0") {
  auto spawn = std::make_unique<Spawned>();
  spawn->api = std::make_shared<ms::HrxSpawnersClient>(player.socket);
  Spawned* raw = spawn.get();
  spawn->api->RequestSpawn({{"gameModeIndex", mode}, {"mapIndex", "0"}}, "", [raw](const auto& controller, const auto&) {
    raw->request = controller;
    if (!controller) return;
    controller->StatusChanged().Subscribe([raw](ms::SpawnStatus s) {
      if (s == ms::SpawnStatus::ProcessRegistered) raw->registeredAt = Clock::now();
      if (s == ms::SpawnStatus::Finalized) raw->finalizedAt = Clock::now();
    });
  });
  return spawn;
}

std::optional<ms::RoomAccessPacket> AccessTo(Deployment& d, ms::Testing::MasterFixture::Client& player, Spawned& spawn) {
  std::optional<std::int32_t> roomId;
  spawn.api->GetFinalizationData(spawn.request->SpawnId(), [&](const Vessik::Networking::StringMap* data, const auto&) {
    roomId = data && data->contains("hrx.roomId") ? std::stoi(data->at("hrx.roomId")) : -1;
  });
  if (!d.Pump([&] { return roomId.has_value(); }) || *roomId < 0) return std::nullopt;
  std::optional<ms::RoomAccessPacket> access;
  bool answered = false;
  ms::HrxRoomsClient(player.socket).GetAccess(*roomId, [&](const ms::RoomAccessPacket* granted, const auto&) {
    if (granted) access = *granted;
    answered = true;
  });
  d.Pump([&] { return answered; });
  return access;
}

bool Ended(const Spawned& spawn) {
  return spawn.Status() == ms::SpawnStatus::Killed || spawn.Status() == ms::SpawnStatus::Aborted;
}

void BM_SpawnToAdmission(benchmark::State& state) {
  Deployment d;
  if (!d.ready) {
    state.SkipWithError("the master did not start");
    return;
  }
  double registered = 0, finalized = 0, accessed = 0, connected = 0, admitted = 0;
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto& player = d.fixture->SignedIn("player" + std::to_string(++round));
    state.ResumeTiming();
    const auto start = Clock::now();
    auto spawn = RequestSpawn(player);
    if (!d.Pump([&] { return spawn->Status() == ms::SpawnStatus::Finalized; })) {
      state.SkipWithError("the spawn did not finalize");
      return;
    }
    const auto access = AccessTo(d, player, *spawn);
    const auto accessAt = Clock::now();
    if (!access) {
      state.SkipWithError("no access");
      return;
    }
    d.games.push_back(std::make_unique<QeHrx::Testing::GameClient>(/*gameTransport=*/true));
    QeHrx::Testing::GameClient& game = *d.games.back();
    game.Start(*access);
    d.Pump([&] { return game.Connected(); });
    const auto connectedAt = Clock::now();
    int frames = 5;
    d.Pump([&] { return --frames <= 0; });
    if (!d.program.WaitFor("OnPlayerJoined: " + player.username)) {
      state.SkipWithError("not admitted");
      return;
    }
    const auto admittedAt = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(admittedAt - start).count());
    registered += Ms(spawn->registeredAt.value_or(start) - start);
    finalized += Ms(spawn->finalizedAt.value_or(start) - spawn->registeredAt.value_or(start));
    accessed += Ms(accessAt - spawn->finalizedAt.value_or(start));
    connected += Ms(connectedAt - accessAt);
    admitted += Ms(admittedAt - connectedAt);

    state.PauseTiming();
    game.Leave();
    d.Pump([&] { return Ended(*spawn); });
    d.games.clear();
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["process_registered_ms"] = registered / n;
  state.counters["finalized_ms"] = finalized / n;
  state.counters["access_ms"] = accessed / n;
  state.counters["connected_ms"] = connected / n;
  state.counters["admitted_ms"] = admitted / n;
}
BENCHMARK(BM_SpawnToAdmission)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The game server's line once a round's player passed the loadout check and its mission
// states were read (5002, the check, 5100); the clan (6016) and the hand-over follow.
std::string ChecksPassed(int round) { return "Mission States Managed: player" + std::to_string(round) + "\n"; }

// A fresh player with its record at the master and a finalized spawn of that mode; the
// player's access to the room, none (with the benchmark skipped) when a step failed.
std::optional<ms::RoomAccessPacket> PlayerWithRoom(benchmark::State& state, Deployment& d, int round,
                                                   const std::string& mode, std::unique_ptr<Spawned>& spawn) {
  auto& player = d.fixture->SignedIn("player" + std::to_string(round));
  d.fixture->Ask(player, 5002, std::vector<std::uint8_t>(player.username.begin(), player.username.end()));
  spawn = RequestSpawn(player, mode);
  if (!d.Pump([&] { return spawn->Status() == ms::SpawnStatus::Finalized; })) {
    state.SkipWithError("the spawn did not finalize");
    return std::nullopt;
  }
  auto access = AccessTo(d, player, *spawn);
  if (!access) state.SkipWithError("no access");
  return access;
}

// A loadout source that notes when the game server's invitation (4000) asked for it.
std::function<Korvane::PlayerInventoryData()> NotingLoadout(std::optional<Clock::time_point>& invitedAt,
                                                           const Korvane::PlayerInventoryData& loadout) {
  return [&invitedAt, loadout] {
    invitedAt = Clock::now();
    return loadout;
  };
}

void BM_TokenToSpawnHandOver(benchmark::State& state) {
  Deployment d(/*gameOps=*/true);
  if (!d.ready) {
    state.SkipWithError("the master did not start");
    return;
  }
  // Installed in the fixture's world, which is current from here on.
  const auto content = Korvane::LoadContentSetFromFolder(KORVANE_DATA_DIR);
  if (!content.ok()) {
    state.SkipWithError("the content did not load");
    return;
  }
  content.content->Install();
  const Korvane::PlayerInventoryData loadout = Korvane::Testing::DefaultLoadout(*Korvane::CharacterSettings::instance());
  double connected = 0, invited = 0, checked = 0;
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<Spawned> spawn;
    const auto access = PlayerWithRoom(state, d, ++round, "0", spawn);
    if (!access) return;
    d.korvaneGames.push_back(
        std::make_unique<QeHrx::Testing::BasicGameClient<Korvane::KorvaneNetworkManager>>(/*gameTransport=*/true));
    auto& game = *d.korvaneGames.back();
    std::optional<Clock::time_point> invitedAt;
    game.In([&] { Korvane::KorvaneNetworkManager::LocalLoadoutSource() = NotingLoadout(invitedAt, loadout); });
    state.ResumeTiming();

    const auto start = Clock::now();
    game.Start(*access);
    d.Pump([&] { return game.Connected(); });
    const auto connectedAt = Clock::now();
    const bool done = d.Pump([&] {
      d.program.ReadAvailable();
      return d.program.text.find(ChecksPassed(round)) != std::string::npos;
    });
    const auto checkedAt = Clock::now();
    if (!done || !invitedAt || d.program.text.find("Matching To Inventory Data Failed") != std::string::npos) {
      state.SkipWithError("not handed over");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(checkedAt - start).count());
    connected += Ms(connectedAt - start);
    invited += Ms(*invitedAt - connectedAt);
    checked += Ms(checkedAt - *invitedAt);

    state.PauseTiming();
    game.Leave();
    d.Pump([&] { return Ended(*spawn); });
    d.korvaneGames.clear();
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["connected_ms"] = connected / n;
  state.counters["admitted_and_invited_ms"] = invited / n;
  state.counters["loadout_checked_ms"] = checked / n;
}
BENCHMARK(BM_TokenToSpawnHandOver)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TokenToSpawnPlayer(benchmark::State& state) {
  Deployment d(/*gameOps=*/true);
  if (!d.ready) {
    state.SkipWithError("the master did not start");
    return;
  }
  const auto content = Korvane::LoadContentSetFromFolder(KORVANE_DATA_DIR);
  Korvane::MatchScenes table;
  std::string error;
  if (!content.ok() ||
      !Korvane::MatchScenes::LoadFile(std::string(KORVANE_DATA_DIR) + "/scenes/match_scenes.json", table, error)) {
    state.SkipWithError("the content did not load");
    return;
  }
  content.content->Install();
  const Korvane::PlayerInventoryData loadout = Korvane::Testing::DefaultLoadout(*Korvane::CharacterSettings::instance());
  double connected = 0, invited = 0, checked = 0, spawned = 0;
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<Spawned> spawn;
    const auto access = PlayerWithRoom(state, d, ++round, "1", spawn);
    if (!access) return;
    const std::string username = "player" + std::to_string(round);
    d.matchPlayers.push_back(std::make_unique<Korvane::Testing::MatchPlayer>(*content.content, table, loadout));
    auto& game = *d.matchPlayers.back();
    std::optional<Clock::time_point> invitedAt;
    game.In([&] { Korvane::KorvaneNetworkManager::LocalLoadoutSource() = NotingLoadout(invitedAt, loadout); });
    state.ResumeTiming();

    const auto start = Clock::now();
    game.Connect(*access);
    d.Pump([&] { return game.Connected(); });
    const auto connectedAt = Clock::now();
    std::optional<Clock::time_point> checkedAt;
    const bool done = d.Pump([&] {
      if (!checkedAt) {
        d.program.ReadAvailable();
        if (d.program.text.find(ChecksPassed(round)) != std::string::npos)
          checkedAt = Clock::now();
      }
      return game.Player(username) != nullptr;
    });
    const auto spawnedAt = Clock::now();
    if (!done || !invitedAt) {
      state.SkipWithError("not spawned");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(spawnedAt - start).count());
    connected += Ms(connectedAt - start);
    invited += Ms(*invitedAt - connectedAt);
    // The log line may be read after the object arrived: the step ends no later than that.
    const auto checkedBy = std::min(checkedAt.value_or(spawnedAt), spawnedAt);
    checked += Ms(checkedBy - *invitedAt);
    spawned += Ms(spawnedAt - checkedBy);

    state.PauseTiming();
    game.Leave();
    d.Pump([&] { return Ended(*spawn); });
    d.matchPlayers.clear();
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["connected_ms"] = connected / n;
  state.counters["admitted_and_invited_ms"] = invited / n;
  state.counters["loadout_checked_ms"] = checked / n;
  state.counters["spawned_ms"] = spawned / n;
}
BENCHMARK(BM_TokenToSpawnPlayer)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_IdleGameServerCpu(benchmark::State& state) {
  Deployment d;
  if (!d.ready) {
    state.SkipWithError("the master did not start");
    return;
  }
  auto& player = d.fixture->SignedIn("idle");
  auto spawn = RequestSpawn(player);
  if (!d.Pump([&] { return spawn->Status() == ms::SpawnStatus::Finalized; })) {
    state.SkipWithError("the spawn did not finalize");
    return;
  }
  const std::vector<pid_t> children = ms::Testing::ChildrenOf(d.program.pid);
  if (children.size() != 1) {
    state.SkipWithError("no game server process");
    return;
  }
  double share = 0;
  for (auto _ : state) {
    const double before = ms::Testing::CpuSeconds(children.front());
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    share = (ms::Testing::CpuSeconds(children.front()) - before) / wall;
    state.SetIterationTime(wall);
  }
  state.counters["cpu_share_of_one_core"] = share;
}
BENCHMARK(BM_IdleGameServerCpu)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

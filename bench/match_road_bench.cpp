// The whole road of one player-against-player match with the real processes: the korvane
// program as master serving the game's operations, with a spawner beside it, and two phones
// of the game's own client code in this process (tests/apps/korvane/game_server/road_player.h).
//
// BM_MatchRoad: one match per iteration; the counters are each step's time (ms): both phones'
// start-up from bundles served over HTTP to the main menu (and the match's bundle), the
// guest sign-ins with their chain, the matching (5500 until both got 5510, the gathering time
// included), the admission (5510 until each phone sees both players spawned), the match
// (until both see it ended: its countdown, then both phones fight by script until a side
// has the test mode's kill target, within its 30 s) and the report (until both
// phones got the master's push of their awarded record). The whole is the iteration time.
// game_server_cpu_share is the game server's CPU time over the match's play, as a share of
// one core (2 players; the test mode's fill-ins stand).

#include <signal.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <optional>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "ai/monsters/zombie_controller.h"
#include "client/session/mission_counting.h"
#include "client/startup/bundle_site.h"
#include "content/settings/content_set.h"
#include "engine/core/debug.h"
#include "gameserver/hosting/match_scenes.h"
#include "dungeon_wiring.h"
#include "ai/monsters/monster_wiring.h"
#include "../tests/apps/korvane/game_server/road_player.h"
#include "../tests/apps/korvane/program_master.h"
#include "../tests/playerdata/test_items.h"

namespace {

namespace ms = Vessik::MasterServer;
using Clock = std::chrono::steady_clock;
using Korvane::Testing::RoadPlayer;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

class Road {
 public:
  Road() {
    std::random_device random;
    folder_ = std::filesystem::temp_directory_path() / ("korvane-match-road-bench-" + std::to_string(random()));
    std::filesystem::create_directories(folder_);
    std::ofstream(folder_ / "settings.json")
        << R"({"permissionKeys": [{"key": "game-server-key", "level": 100}], "gameVersion": "1.0.0", "dataFolder": ")"
        << folder_.string() << R"(", "gameOps": {"contentFolder": ")" << KORVANE_DATA_DIR
        << R"(", "requestsPerSecond": 1000, "requestBurst": 1000}})";
    std::ofstream(folder_ / "game-server.json") << R"({"portsStartFrom": )" << engine::testing::FreePort() << "}";
    port = engine::testing::FreePort();
    program.Start({"-hrxStartMaster", "-hrxSettings", (folder_ / "settings.json").string(), "-hrxMachinePort",
                   std::to_string(port), "-hrxStartSpawner", "-hrxMachineIp", "127.0.0.1"},
                  {"KORVANE_GAME_SERVER_SETTINGS=" + (folder_ / "game-server.json").string()});
    ready = program.WaitFor("Spawner successfully created") && content.ok();
    std::string error;
    ready = ready && Korvane::MatchScenes::LoadFile(std::string(KORVANE_DATA_DIR) + "/scenes/match_scenes.json", table, error);
    if (!ready) return;
    engine::World::Scope scope(home.world());
    content.content->Install();
    loadout = Korvane::Testing::DefaultLoadout(*Korvane::CharacterSettings::instance());
  }
  ~Road() {
    players.clear();
    program.Stop();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  bool Pump(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(120)) {
    const auto until = Clock::now() + limit;
    while (!done()) {
      if (Clock::now() > until) return false;
      for (auto& player : players) player->Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  RoadPlayer& NewPlayer() {
    players.push_back(std::make_unique<RoadPlayer>(*content.content, table, loadout));
    return *players.back();
  }

  engine::testing::TestWorld home;
  Korvane::ContentLoadResult content = Korvane::LoadContentSetFromFolder(KORVANE_DATA_DIR);
  Korvane::MatchScenes table;
  Korvane::PlayerInventoryData loadout;
  korvane_program::ProgramRun program;
  int port = 0;
  bool ready = false;
  std::vector<std::unique_ptr<RoadPlayer>> players;

 private:
  std::filesystem::path folder_;
};

void BM_MatchRoad(benchmark::State& state) {
  double startUp = 0, signIn = 0, matching = 0, admission = 0, match = 0, report = 0, cpuShare = 0;
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Road road;
    if (!road.ready) {
      state.SkipWithError("the master did not start");
      return;
    }
    startuptest::BundleSite site;
    site.serverList = R"({"masterServerInfos": [{"serverNameKey": "Local", "address": "127.0.0.1", "port": )" +
                      std::to_string(road.port) + "}]}";
    site.Publish();
    RoadPlayer& ann = road.NewPlayer();
    RoadPlayer& bob = road.NewPlayer();
    const std::vector<RoadPlayer*> both = {&ann, &bob};
    ++round;
    state.ResumeTiming();

    const auto start = Clock::now();
    for (RoadPlayer* p : both) p->StartUp(site.optionsAddress());
    bool ok = road.Pump([&] { return ann.mainMenus > 0 && bob.mainMenus > 0; });
    for (RoadPlayer* p : both) {
      const auto bundle = p->FetchBundle("match");
      ok = ok && road.Pump([&] { return bundle->isDone(); }) && !bundle->isError();
      p->AddRoomConnector();
    }
    const auto startedUp = Clock::now();
    for (std::size_t i = 0; ok && i < both.size(); ++i) {
      const auto listed = both[i]->ListedMaster();
      if (!listed) ok = false;
      if (!ok) break;
      both[i]->ConnectToMaster(*listed);
      ok = road.Pump([&] { return both[i]->ConnectedToMaster(); });
      both[i]->RegisterGuest((i == 0 ? "Ann" : "Bob") + std::to_string(round));
      ok = ok && road.Pump([&] { return both[i]->guestToken.has_value(); });
      both[i]->SignIn();
      ok = ok && road.Pump([&] { return both[i]->signedIn.has_value(); }) && *both[i]->signedIn;
    }
    const auto signedIn = Clock::now();
    const std::string annName = ann.Username(), bobName = bob.Username();
    engine::LogCapture logs;
    ok = ok && ann.MatchPvp(1) && bob.MatchPvp(1);
    ok = ok && road.Pump([&] { return logs.Count(engine::LogSeverity::Info, "OnObtainRoomAccess") >= 2; });
    const auto matched = Clock::now();
    ok = ok && road.Pump([&] {
      return ann.Player(annName) && ann.Player(bobName) && bob.Player(annName) && bob.Player(bobName);
    });
    const auto admitted = Clock::now();
    ann.Fight();
    bob.Fight();
    const std::vector<pid_t> spawned = ms::Testing::ChildrenOf(road.program.pid);
    ok = ok && spawned.size() == 1 && road.Pump([&] { return ann.State() == Korvane::GameState::Playing; });
    const double cpuBefore = ok ? ms::Testing::CpuSeconds(spawned.front()) : 0;
    const auto playing = Clock::now();
    const auto coins = std::pair{ann.Currency().coin, bob.Currency().coin};
    ok = ok && road.Pump([&] {
      return ann.State() == Korvane::GameState::GameEnded && bob.State() == Korvane::GameState::GameEnded;
    });
    const double cpuAfter = ok ? ms::Testing::CpuSeconds(spawned.front()) : 0;
    const auto ended = Clock::now();
    ok = ok && road.Pump([&] { return ann.Currency().coin != coins.first && bob.Currency().coin != coins.second; });
    const auto paid = Clock::now();
    if (!ok) {
      state.SkipWithError("the road did not reach its end");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(paid - start).count());
    startUp += Ms(startedUp - start);
    signIn += Ms(signedIn - startedUp);
    matching += Ms(matched - signedIn);
    admission += Ms(admitted - matched);
    match += Ms(ended - admitted);
    report += Ms(paid - ended);
    cpuShare += (cpuAfter - cpuBefore) / std::chrono::duration<double>(ended - playing).count();

    state.PauseTiming();
    road.players.clear();
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["start_up_ms"] = startUp / n;
  state.counters["sign_in_ms"] = signIn / n;
  state.counters["matching_ms"] = matching / n;
  state.counters["admission_ms"] = admission / n;
  state.counters["match_ms"] = match / n;
  state.counters["report_ms"] = report / n;
  state.counters["game_server_cpu_share"] = cpuShare / n;
}
BENCHMARK(BM_MatchRoad)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

// Both phones connect to the road's master, register as guests named for the round and sign in.
bool SignInBoth(Road& road, const std::vector<RoadPlayer*>& both, int round) {
  bool ok = true;
  for (std::size_t i = 0; ok && i < both.size(); ++i) {
    both[i]->ConnectToMaster(road.port);
    ok = road.Pump([&] { return both[i]->ConnectedToMaster(); });
    both[i]->RegisterGuest((i == 0 ? "Ann" : "Bob") + std::to_string(round));
    ok = ok && road.Pump([&] { return both[i]->guestToken.has_value(); });
    both[i]->SignIn();
    ok = ok && road.Pump([&] { return both[i]->signedIn.has_value(); }) && *both[i]->signedIn;
  }
  return ok;
}

// The one spawned game server's CPU time over `play` of wall time, as a share of one core, and
// the seconds measured; none when the road has no single game server or stalls.
std::optional<std::pair<double, double>> GameServerShareOver(Road& road, std::chrono::seconds play) {
  const std::vector<pid_t> spawned = ms::Testing::ChildrenOf(road.program.pid);
  if (spawned.size() != 1) return std::nullopt;
  const double before = ms::Testing::CpuSeconds(spawned.front());
  const auto start = Clock::now();
  if (!road.Pump([&] { return Clock::now() - start > play; }, play + std::chrono::seconds(10))) return std::nullopt;
  const double after = ms::Testing::CpuSeconds(spawned.front());
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return std::pair{(after - before) / seconds, seconds};
}

void LeaveBoth(Road& road, RoadPlayer& ann, RoadPlayer& bob) {
  ann.Leave();
  bob.Leave();
  road.Pump([&] { return ann.Stopped() && bob.Stopped(); });
  road.players.clear();
}

// BM_MatchOfSix: the shipped team deathmatch (mode 2) with two phones and the four
// computer-driven fill-ins the game server adds; once all six are in and the match plays,
// both phones fight by script and game_server_cpu_share is the game server's CPU time over
// kPlay of that play, as a share of one core. The phones then leave (the mode's match lasts 10
// minutes).
void BM_MatchOfSix(benchmark::State& state) {
  constexpr auto kPlay = std::chrono::seconds(30);
  double cpuShare = 0;
  int round = 0;
  for (auto _ : state) {
    Road road;
    if (!road.ready) {
      state.SkipWithError("the master did not start");
      return;
    }
    RoadPlayer& ann = road.NewPlayer();
    RoadPlayer& bob = road.NewPlayer();
    bool ok = SignInBoth(road, {&ann, &bob}, ++round);
    ok = ok && ann.MatchPvp(2) && bob.MatchPvp(2);
    ok = ok && road.Pump([&] { return ann.Names().size() == 6 && bob.Names().size() == 6; }, std::chrono::seconds(300));
    ok = ok && road.Pump([&] { return ann.State() == Korvane::GameState::Playing; }, std::chrono::seconds(120));
    ann.Fight();
    bob.Fight();
    const auto measured = ok ? GameServerShareOver(road, kPlay) : std::nullopt;
    if (!measured) {
      state.SkipWithError("the match of six did not play");
      return;
    }
    cpuShare += measured->first;
    state.SetIterationTime(measured->second);
    LeaveBoth(road, ann, bob);
  }
  state.counters["game_server_cpu_share"] = cpuShare / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MatchOfSix)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Both phones, with the dungeon's services (and the zombies' skills) as the client role installs
// them, sign in and match the cooperative level `level`.
bool BothInTheStage(Road& road, RoadPlayer& ann, RoadPlayer& bob, int round, std::uint32_t level) {
  for (RoadPlayer* p : {&ann, &bob})
    p->In([] {
      Korvane::InstallMissionCounting();
      korvane::InstallDungeonServices();
      Korvane::InstallPhoneZombieSkills();
    });
  bool ok = SignInBoth(road, {&ann, &bob}, round);
  for (RoadPlayer* p : {&ann, &bob})
    ok = ok && p->In([&] { return Korvane::KorvaneGameManager::StartPVEMatching(false, level, true, false); });
  return ok;
}

// BM_MatchBaseline: a game server with no computer-driven unit, the baseline the match of six's
// and the horde's shares are read against in the same run (their difference is what the units,
// and the fighting they bring, cost). The test soldier raid (level 46, the dungeon rule the
// horde runs too) with two standing phones, before its one checkpoint spawns its soldiers 45 s
// into the stage: the server runs the stage, the players' soldiers and their replication but
// no unit; game_server_cpu_share is over 15 s of that.
void BM_MatchBaseline(benchmark::State& state) {
  constexpr auto kPlay = std::chrono::seconds(15);
  double cpuShare = 0;
  int round = 0;
  for (auto _ : state) {
    Road road;
    if (!road.ready) {
      state.SkipWithError("the master did not start");
      return;
    }
    RoadPlayer& ann = road.NewPlayer();
    RoadPlayer& bob = road.NewPlayer();
    bool ok = BothInTheStage(road, ann, bob, ++round, 46);
    ok = ok && road.Pump([&] { return ann.State() == Korvane::GameState::Playing && bob.State() == Korvane::GameState::Playing; },
                         std::chrono::seconds(300));
    const auto measured = ok ? GameServerShareOver(road, kPlay) : std::nullopt;
    const bool noUnit = ann.In([] {
      const auto& units = Korvane::Unit::units();
      return std::none_of(units.begin(), units.end(), [](Korvane::Unit* u) { return dynamic_cast<Korvane::AIUnit*>(u); });
    });
    if (!measured || !noUnit) {
      state.SkipWithError(!measured ? "the stage did not play" : "a unit came into the baseline");
      return;
    }
    cpuShare += measured->first;
    state.SetIterationTime(measured->second);
    LeaveBoth(road, ann, bob);
  }
  state.counters["game_server_cpu_share"] = cpuShare / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MatchBaseline)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// BM_ZombieHorde: the test zombie horde (level 44, data/scenes/ZombieHorde.scene) with two
// phones: its one checkpoint spawns 30 of the shipped zombie some 25 m from the players, who
// stand still. Once both phones see all 30, game_server_cpu_share is the game server's CPU time
// over kPlay of their chase, as a share of one core; the phones then leave.
// Profile (perf, the horde's game server from its start through the chase, RelWithDebInfo,
// frames paced at the target rate; the share was 0.084 of a core, the baseline's 0.018): the
// trigger reporting's own loop is a third of the samples (ObjectsOverlap and DeliverReport
// under it); syncing moved colliders into the broadphase a fifth, most of it Bullet's
// immediate pair search for each box that left its margin (btDbvtBroadphase::setAabb); the
// zombies' own largest cost is the sight check of UpdateFaceDirection within look-at range
// (11 %): the tracker's belief of where the player is and the line to it, two line casts,
// the first of which pays for syncing what the zombies before it moved.
void BM_ZombieHorde(benchmark::State& state) {
  constexpr auto kPlay = std::chrono::seconds(8);
  constexpr std::size_t kZombies = 30;
  double cpuShare = 0;
  int round = 0;
  const auto zombiesSeen = [](RoadPlayer& phone) {
    return phone.In([] {
      std::size_t count = 0;
      for (Korvane::Unit* unit : Korvane::Unit::units())
        if (dynamic_cast<Korvane::ZombieController*>(unit)) ++count;
      return count;
    });
  };
  for (auto _ : state) {
    Road road;
    if (!road.ready) {
      state.SkipWithError("the master did not start");
      return;
    }
    RoadPlayer& ann = road.NewPlayer();
    RoadPlayer& bob = road.NewPlayer();
    bool ok = BothInTheStage(road, ann, bob, ++round, 44);
    ok = ok && road.Pump([&] { return zombiesSeen(ann) == kZombies && zombiesSeen(bob) == kZombies; },
                         std::chrono::seconds(300));
    const auto measured = ok ? GameServerShareOver(road, kPlay) : std::nullopt;
    if (!measured) {
      state.SkipWithError("the horde did not come");
      return;
    }
    cpuShare += measured->first;
    state.SetIterationTime(measured->second);
    LeaveBoth(road, ann, bob);
  }
  state.counters["game_server_cpu_share"] = cpuShare / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ZombieHorde)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

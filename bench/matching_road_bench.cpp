// Two players pressing "play" against the real processes, step by step: the korvane program
// as master serving the game's operations over data/ with its spawner beside it, the game
// server that spawner starts, and two signed-in connections of this process over reliable
// UDP on 127.0.0.1. Each iteration has a master of its own, so that no game server of an
// earlier one is there to be joined.
//
// Counters (ms, the mean of the iterations), each the time since the step before, from
// both players' 5500:
//   answered     both 5500 answered
//   gathered     the room started and the master asks its spawners ("Trying to spawn:"):
//                the gathering time, "PVP" waits its 8 s for the 6 players it wants
//   forked       the spawner's child process exists: the spawners' queue pass (every 0.1 s)
//                sent the request, the spawner started the process
//   booted       the game server's own code runs (its first line, "korvane: game server:")
//   listening    it read its content and bundles, registered with the master, loaded its
//                match scene and listens ("AddHost")
//   registered   its room is registered with the master ("Room Created successfully")
//   access       both got their access (5510): the spawn was finished with the room's id
//                and the master asked the game server for each player's token
// The whole is the iteration time; whole_less_gathering_ms is what is left of it once the
// gathering time of the design is taken out. The processes' lines are timed as they arrive
// on the program's output (its log goes out unbuffered), read every millisecond; a step
// seen no later than the one before it (the push and the line race) counts as 0.

#include <signal.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/testing/free_port.h"
#include "gameops/matching_ops_module.h"
#include "apps/korvane/program_master.h"
#include "masterserver/modules/testing/master_fixture.h"
#include "playerdata/matching_packets.h"

namespace {

namespace ms = Vessik::MasterServer;
namespace Op = Korvane::GameOps::MatchingOpCode;
using Vessik::Networking::IncommingMessagePtr;
using Vessik::Networking::ResponseStatus;
using Clock = std::chrono::steady_clock;

const double kPvpGatherMs = Korvane::GameOps::MatchingSettings{}.pvpGatherSeconds * 1000.0;

// The program's lines that mark a step, in the order they come; the fork comes after the
// first.
constexpr std::array<const char*, 4> kLines = {"Trying to spawn:", "korvane: game server:",
                                               "LidgrenNetworkTransport AddHost", "Room Created successfully"};

class Road {
 public:
  Road() {
    std::random_device random;
    folder_ = std::filesystem::temp_directory_path() / ("korvane-matching-road-bench-" + std::to_string(random()));
    std::filesystem::create_directories(folder_);
    std::ofstream(folder_ / "settings.json")
        << R"({"permissionKeys": [{"key": "game-server-key", "level": 100}], "gameVersion": "1.0.0", "dataFolder": ")"
        << folder_.string() << R"(", "gameOps": {"contentFolder": ")" << KORVANE_DATA_DIR << R"("}})";
    std::ofstream(folder_ / "game-server.json") << R"({"portsStartFrom": )" << engine::testing::FreePort() << "}";
    const int port = engine::testing::FreePort();
    program.Start({"-hrxStartMaster", "-hrxSettings", (folder_ / "settings.json").string(), "-hrxMachinePort",
                   std::to_string(port), "-hrxStartSpawner", "-hrxMachineIp", "127.0.0.1"},
                  {"KORVANE_GAME_SERVER_SETTINGS=" + (folder_ / "game-server.json").string()});
    if (!program.WaitFor("Spawner successfully created")) return;
    fixture = std::make_unique<ms::Testing::MasterFixture>(ms::Testing::MasterFixture::Options{.externalPort = port});
    ready = true;
  }
  ~Road() {
    fixture.reset();
    program.Stop();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // Reads what the processes wrote and notes when each step's line first came.
  void Read() {
    program.ReadAvailable();
    const auto now = Clock::now();
    for (std::size_t i = 0; i < kLines.size(); ++i) {
      if (!seen[i] && program.text.find(kLines[i], from_) != std::string::npos) seen[i] = now;
    }
    if (seen[0] && !forked && !ms::Testing::ChildrenOf(program.pid).empty()) forked = now;
  }
  // From here on only lines written later count.
  void Mark() {
    program.ReadAvailable();
    from_ = program.text.size();
  }

  korvane_program::ProgramRun program;
  std::unique_ptr<ms::Testing::MasterFixture> fixture;
  bool ready = false;
  std::array<std::optional<Clock::time_point>, kLines.size()> seen;
  std::optional<Clock::time_point> forked;

 private:
  std::filesystem::path folder_;
  std::size_t from_ = 0;
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Phone {
  ms::Testing::MasterFixture::Client* client = nullptr;
  std::optional<Clock::time_point> answered, access, ended;
  bool endedWell = false;
};

void BM_PairMatchingSteps(benchmark::State& state) {
  constexpr std::size_t kSteps = 7;
  static constexpr std::array<const char*, kSteps> names = {"answered_ms",  "gathered_ms",   "forked_ms", "booted_ms",
                                                            "listening_ms", "registered_ms", "access_ms"};
  std::array<double, kSteps> sums{};
  double whole = 0;
  for (auto _ : state) {
    Road road;
    if (!road.ready) {
      road.program.ReadAvailable();
      std::fprintf(stderr, "%s\n", road.program.text.c_str());
      state.SkipWithError("the master did not start");
      return;
    }
    std::array<Phone, 2> phones;
    phones[0].client = &road.fixture->SignedIn("ann");
    phones[1].client = &road.fixture->SignedIn("bob");
    for (Phone& phone : phones) {
      auto& socket = *phone.client->socket;
      socket.SetHandler(Op::ClientObtainRoomAccess, [&phone](const IncommingMessagePtr&) {
        if (!phone.access) phone.access = Clock::now();
      });
      socket.SetHandler(Op::ClientMatchingEnded, [&phone](const IncommingMessagePtr& m) {
        Korvane::MatchingEndedPacket ended;
        try {
          Vessik::Networking::SerializablePacket::FromBytes(m->AsBytes(), ended);
        } catch (const std::exception&) {
          return;
        }
        phone.ended = Clock::now();
        phone.endedWell = ended.endedSuccessfully;
      });
    }
    Korvane::MatchingPacket request;
    request.matchingType = "PVP";
    request.matchingProperties = {{"gameModeIndex", "1"}};
    const std::vector<std::uint8_t> body = request.ToBytes();
    road.Mark();

    const auto start = Clock::now();
    bool refused = false;
    for (Phone& phone : phones) {
      phone.client->socket->SendMessage(Op::StartMatching, body,
                                        [&phone, &refused](ResponseStatus status, const IncommingMessagePtr&) {
                                          phone.answered = Clock::now();
                                          refused = refused || status != ResponseStatus::Success;
                                        });
    }
    const bool done = road.fixture->Pump(
        [&] {
          road.Read();
          return refused || (phones[0].ended && phones[1].ended);
        },
        std::chrono::seconds(60));
    road.Read();
    const auto last = [&](auto member) {
      std::optional<Clock::time_point> latest;
      for (const Phone& phone : phones) {
        if (!(phone.*member)) return std::optional<Clock::time_point>{};
        if (!latest || *(phone.*member) > *latest) latest = phone.*member;
      }
      return latest;
    };
    const std::array<std::optional<Clock::time_point>, kSteps> at = {
        last(&Phone::answered), road.seen[0], road.forked, road.seen[1], road.seen[2], road.seen[3],
        last(&Phone::access)};
    bool complete = done && !refused && phones[0].endedWell && phones[1].endedWell;
    for (const auto& t : at) complete = complete && t.has_value();
    if (!complete) {
      std::fprintf(stderr, "%s\npumped to the end: %d, refused: %d, ended well: %d %d; steps reached:",
                   road.program.text.c_str(), done, refused, phones[0].endedWell, phones[1].endedWell);
      for (std::size_t i = 0; i < kSteps; ++i) std::fprintf(stderr, " %s=%d", names[i], at[i].has_value());
      std::fprintf(stderr, "\n");
      state.SkipWithError("the pair was not matched");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(*at.back() - start).count());
    Clock::time_point before = start;
    for (std::size_t i = 0; i < kSteps; ++i) {
      sums[i] += Ms(std::max(*at[i], before) - before);
      before = std::max(*at[i], before);
    }
    whole += Ms(*at.back() - start);
  }
  const double n = static_cast<double>(state.iterations());
  for (std::size_t i = 0; i < kSteps; ++i) state.counters[names[i]] = sums[i] / n;
  state.counters["whole_ms"] = whole / n;
  state.counters["whole_less_gathering_ms"] = whole / n - kPvpGatherMs;
}
BENCHMARK(BM_PairMatchingSteps)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

// A thousand signed-in players pressing "play" at once against the master's matchmaking, in
// one process pinned to one core: the master (accounts, user fibers, rooms, spawners and
// every game operations family over the content of data/, SQLite stores in a temporary
// folder) on the in-process transport, the players' connections, stand-in spawners that
// answer each spawn, and a stand-in game server per spawn that registers for
// it, opens a public room and hands out tokens. The frames run back to back, each once the
// worker threads are idle, so the wall time is the work.
//
// Clocked: from every player's 5500 to the last 5509. A matching counts when the player got
// his access (5510) and a successful end (5509). The figure includes the players' and the
// stand-ins' own work on the same core, so it is a lower bound of the master's rate.
//
// Arguments: the players a matching room gathers (a divisor of kPlayers, so every room
// starts at its target rather than at its gathering time), and the stand-in spawners. One
// spawner shows the queue passes' pace rather than the master's work (see below). The
// set-up (a thousand sign-ins over one shared client key pair) takes seconds.

#include <sched.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "content/settings/content_set.h"
#include "gameops/install.h"
#include "gameops/matching_ops_module.h"
#include "masterserver/docdb/open_database.h"
#include "masterserver/modules/auth_module.h"
#include "masterserver/modules/fibers/fiber_module.h"
#include "masterserver/modules/hrx_security.h"
#include "masterserver/modules/master_server_behaviour.h"
#include "masterserver/modules/profiles/korvane_player_profile.h"
#include "masterserver/modules/profiles/profiles_module.h"
#include "masterserver/modules/rsa_key.h"
#include "masterserver/modules/rooms/room_access_packets.h"
#include "masterserver/modules/rooms/room_options.h"
#include "masterserver/modules/rooms/rooms_module.h"
#include "masterserver/modules/spawners/spawn_packets.h"
#include "masterserver/modules/spawners/spawners_module.h"
#include "masterserver/modules/testing/master_fixture.h"
#include "masterserver/modules/testing/wire_ints.h"
#include "masterserver/net/hrx_op_codes.h"
#include "masterserver/net/serialization_extensions.h"
#include "playerdata/matching_packets.h"

namespace {

using namespace Vessik;
using Networking::HrxOpCodes;
using Networking::IncommingMessagePtr;
using Networking::ResponseStatus;
using Networking::StringMap;
using Clock = std::chrono::steady_clock;
using Fixture = MasterServer::Testing::MasterFixture;
namespace Op = Korvane::GameOps::MatchingOpCode;

constexpr int kPlayers = 1000;
// Connections made (and signed in) at a time, below the master's unadmitted cap.
constexpr int kBatch = 200;

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Every thread of the process, the master's workers included.
void PinProcess(const cpu_set_t& set) {
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    const pid_t tid = static_cast<pid_t>(std::stol(task.path().filename().string()));
    sched_setaffinity(tid, sizeof set, &set);  // best effort: a thread may just have ended
  }
}

struct Player {
  Fixture::Client* client = nullptr;
  std::string token;
  bool signedIn = false;
  bool access = false;
  bool ended = false;
  bool endedWell = false;
};

std::filesystem::path NewFolder() {
  std::random_device random;
  auto path = std::filesystem::temp_directory_path() / ("korvane-matching-bench-" + std::to_string(random()));
  std::filesystem::create_directories(path);
  return path;
}

void BM_ThousandPlayersMatching(benchmark::State& state) {
  const auto target = static_cast<std::uint8_t>(state.range(0));
  const auto spawnerCount = static_cast<int>(state.range(1));
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  sched_getaffinity(0, sizeof allowed, &allowed);
  // The last core: the sign-in chain's benchmark pins its master to the first.
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = CPU_SETSIZE - 1; cpu >= 0; --cpu) {
    if (CPU_ISSET(cpu, &allowed)) {
      CPU_SET(cpu, &one);
      break;
    }
  }

  auto loaded = Korvane::LoadContentSetFromFolder(KORVANE_DATA_DIR);
  if (!loaded.ok()) {
    state.SkipWithError("the content of data/ did not load");
    return;
  }
  const std::shared_ptr<const Korvane::ContentSet> content = loaded.content;
  const auto folder = NewFolder();
  {
    const auto database = MasterServer::DocDb::OpenSqliteDatabase(folder / "game.sqlite3");
    Korvane::GameOps::GameOpsModule* core = nullptr;
    MasterServer::RoomsModule* rooms = nullptr;
    Fixture master({.addModules =
                        [&](engine::GameObject& object) {
                          object.AddComponent<Korvane::FiberModule>();
                          object.AddComponent<MasterServer::SpawnersModule>();
                          object.AddComponent<MasterServer::ProfilesModule>();
                          object.AddComponent<Korvane::KorvanePlayerProfile>();
                          rooms = object.AddComponent<MasterServer::RoomsModule>();
                          rooms->RegisterRoomPermissionLevel = 100;
                          core = &Korvane::GameOps::AddGameOps(object, content, database,
                                                               MasterServer::MasterGameOpsSettings{});
                          core->GameServerPermissionLevel = 100;
                          core->PlacesHostedBy = [&rooms](Networking::IPeer& server) {
                            return rooms->PlacesHostedBy(server);
                          };
                          core->IsUserHostedBy = [&rooms](Networking::IPeer& server, const std::string& name) {
                            return rooms->HostsUser(server, name);
                          };
                        },
                    .signInsWaitOutside = true});
    auto* matching = core->gameObject()->GetComponent<Korvane::GameOps::MatchingOpsModule>();
    matching->Settings.pvpTargetPlayers = target;
    matching->Settings.startIntervalSeconds = 0;

    // The stand-in spawners: each spawn is answered at once and handed to a game server. A
    // spawner is sent at most one spawn per queue pass (every 0.1 s): with one, the rooms
    // would wait for the passes, and the figure would be the passes' pace rather than the
    // master's work. With a hundred every room's spawn goes out within a few passes.
    std::deque<MasterServer::SpawnRequestPacket> spawns;
    for (int i = 0; i < spawnerCount; ++i) {
      master.clientAddress = "10.255." + std::to_string(i / 40) + "." + std::to_string(i % 40 + 1);
      Fixture::Client& spawner = master.GameServer();
      spawner.socket->SetHandler(HrxOpCodes::SpawnRequest, [&spawns](const IncommingMessagePtr& message) {
        MasterServer::SpawnRequestPacket packet;
        message->Deserialize(packet);
        spawns.push_back(packet);
        message->Respond(MasterServer::SpawnResultPacket{}, ResponseStatus::Success);
      });
      spawner.socket->SetHandler(HrxOpCodes::KillSpawnedProcess,
                                 [](const IncommingMessagePtr& message) { message->Respond(ResponseStatus::Success); });
      MasterServer::SpawnerOptions options;
      options.MachineIp = "127.0.0.1";
      if (master.Ask(spawner, HrxOpCodes::RegisterSpawner, options.ToBytes()).status != ResponseStatus::Success) {
        state.SkipWithError("a spawner was refused");
        return;
      }
    }

    std::fprintf(stderr, "spawners registered\n");
    // One game-server connection per room, made before the clock. A game server shares no
    // secret with the master (its key pair is the costly part of a connection).
    std::vector<std::unique_ptr<Fixture::Client>> serverConnections;
    std::vector<Fixture::Client*> servers;
    for (int i = 0; i < kPlayers / target; ++i) {
      master.clientAddress = "10.254." + std::to_string(i / 40) + "." + std::to_string(i % 40 + 1);
      Fixture::Client& server = *serverConnections.emplace_back(std::make_unique<Fixture::Client>());
      server.socket = master.NewSocket();
      const std::string key = "game-server-key";
      if (!master.ConnectSocket(*server.socket) ||
          master.Ask(server, HrxOpCodes::RequestPermissionLevel, std::vector<std::uint8_t>(key.begin(), key.end())).status !=
              ResponseStatus::Success) {
        state.SkipWithError("a game server was refused");
        return;
      }
      server.socket->SetHandler(HrxOpCodes::ProvideRoomAccessCheck, [](const IncommingMessagePtr& m) {
        MasterServer::RoomAccessProvideCheckPacket check;
        m->Deserialize(check);
        MasterServer::RoomAccessPacket access;
        access.Token = "token-" + check.Username;
        access.RoomId = check.RoomId;
        access.RoomIp = "127.0.0.1";
        access.RoomPort = 7777;
        m->Respond(access, ResponseStatus::Success);
      });
      server.socket->SetHandler(Op::RoomEcho, [](const IncommingMessagePtr& m) { m->Respond(ResponseStatus::Success); });
      servers.push_back(&server);
    }

    std::fprintf(stderr, "game servers connected\n");
    // The players: guests registered and signed in, a batch at a time. Their connections all
    // present one client key pair, made once: a phone makes its own per connection, but at
    // tens of milliseconds each a thousand of them made the set-up take minutes, and the
    // master's side of the exchange is the same whatever key it is given.
    const MasterServer::RsaKeyPair clientKey = MasterServer::RsaKeyPair::Generate(2048);
    const std::string clientKeyXml = clientKey.PublicKey().ToXml();
    std::vector<std::unique_ptr<Fixture::Client>> playerConnections;
    std::vector<Player> players(kPlayers);
    for (int first = 0; first < kPlayers; first += kBatch) {
      const int last = std::min(kPlayers, first + kBatch);
      int answered = 0, failed = 0;
      for (int i = first; i < last; ++i) {
        master.clientAddress = "10." + std::to_string(i / 40 / 250) + "." + std::to_string(i / 40 % 250) + "." +
                               std::to_string(i % 40 + 1);
        Fixture::Client& client = *playerConnections.emplace_back(std::make_unique<Fixture::Client>());
        client.socket = master.NewSocket();
        if (!master.ConnectSocket(*client.socket)) {
          state.SkipWithError("a player could not connect");
          return;
        }
        players[static_cast<std::size_t>(i)].client = &client;
        client.socket->SendMessage(HrxOpCodes::AesKeyRequest, std::string_view(clientKeyXml),
                                   [&client, &clientKey, &answered](ResponseStatus status, const IncommingMessagePtr& m) {
                                     ++answered;
                                     if (status != ResponseStatus::Success || !m) return;
                                     client.aesKey =
                                         MasterServer::HrxSecurity::DecryptSharedSecret(clientKey, m->AsBytes()).value_or("");
                                   });
      }
      master.Pump([&] { return answered == last - first; }, std::chrono::seconds(120));
      for (int i = first; i < last; ++i) failed += players[static_cast<std::size_t>(i)].client->aesKey.empty() ? 1 : 0;
      if (failed != 0) {
        state.SkipWithError("a player got no shared secret");
        return;
      }
      answered = 0;
      for (int i = first; i < last; ++i) {
        Player& player = players[static_cast<std::size_t>(i)];
        MasterServer::HrxSecurity security(player.client->socket);
        player.client->socket->SendMessage(
            HrxOpCodes::RegisterAccount,
            security.EncryptAES(Networking::SerializationExtensions::ToBytes(StringMap{
                                    {"signinmethod", "3"}, {"username", std::string("p").append(std::to_string(i))},
                                    {"identifier", "KorvaneMasterServer"}}),
                                player.client->aesKey),
            [&player, &answered, &failed](ResponseStatus status, const IncommingMessagePtr& m) {
              ++answered;
              if (status != ResponseStatus::Success || !m) {
                ++failed;
                return;
              }
              player.token.assign(m->AsBytes().begin(), m->AsBytes().end());
            });
      }
      master.AwaitOutside([&] { return answered == last - first; }, std::chrono::seconds(120));
      answered = 0;
      for (int i = first; i < last && failed == 0; ++i) {
        Player& player = players[static_cast<std::size_t>(i)];
        MasterServer::HrxSecurity security(player.client->socket);
        player.client->socket->SendMessage(
            HrxOpCodes::LogIn,
            security.EncryptAES(Networking::SerializationExtensions::ToBytes(StringMap{
                                    {"version", "1.0.0"}, {"signinmethod", "3"}, {"logintoken", player.token}}),
                                player.client->aesKey),
            [&player, &answered, &failed](ResponseStatus status, const IncommingMessagePtr&) {
              ++answered;
              if (status != ResponseStatus::Success) ++failed;
              player.signedIn = true;
            });
      }
      if (failed == 0) master.AwaitOutside([&] { return answered == last - first; }, std::chrono::seconds(120));
      std::fprintf(stderr, "signed in %d\n", last);
      if (failed != 0) {
        state.SkipWithError("a guest could not register or sign in");
        return;
      }
    }
    // Every record made and every sign-in seen by the game's operations.
    std::vector<std::string> names;
    for (int i = 0; i < kPlayers; ++i) names.push_back(std::string("p").append(std::to_string(i)));
    master.AwaitOutside(
        [&] {
          for (const std::string& name : names)
            if (!core->IsSignedIn(name)) return false;
          return true;
        },
        std::chrono::seconds(120));
    for (Player& player : players) {
      player.client->socket->SetHandler(Op::ClientObtainRoomAccess,
                                        [&player](const IncommingMessagePtr&) { player.access = true; });
      player.client->socket->SetHandler(Op::ClientMatchingEnded, [&player](const IncommingMessagePtr& m) {
        Korvane::MatchingEndedPacket ended;
        try {
          Networking::SerializablePacket::FromBytes(m->AsBytes(), ended);
        } catch (const std::exception&) {
          return;
        }
        player.ended = true;
        player.endedWell = ended.endedSuccessfully;
      });
    }

    Korvane::MatchingPacket request;
    request.matchingType = "PVP";
    request.matchingProperties = {{"gameModeIndex", "0"}};
    const std::vector<std::uint8_t> body = request.ToBytes();
    std::size_t nextServer = 0;
    int refused = 0;

    // Only the clocked part runs on one core: every thread of the process moves there.
    PinProcess(one);
    for (auto _ : state) {
      const double cpuBefore = ProcessCpuSeconds();
      const auto started = Clock::now();
      for (Player& player : players) {
        player.client->socket->SendMessage(Op::StartMatching, body,
                                           [&refused](ResponseStatus status, const IncommingMessagePtr&) {
                                             if (status != ResponseStatus::Success) ++refused;
                                           });
      }
      int ended = 0;
      master.Pump(
          [&] {
            // Each spawn becomes a game server of its own: registered, its room open, done.
            while (!spawns.empty() && nextServer < servers.size()) {
              const MasterServer::SpawnRequestPacket spawn = spawns.front();
              spawns.pop_front();
              Fixture::Client& server = *servers[nextServer++];
              MasterServer::RegisterSpawnedProcessPacket registration;
              registration.SpawnId = spawn.SpawnId;
              registration.SpawnCode = spawn.SpawnCode;
              server.socket->SendMessage(
                  HrxOpCodes::RegisterSpawnedProcess, registration.ToBytes(),
                  [&server, spawn](ResponseStatus status, const IncommingMessagePtr&) {
                    if (status != ResponseStatus::Success) return;
                    MasterServer::RoomOptions room;
                    room.IsPublic = true;
                    room.MaxPlayers = 2;
                    if (const auto it = spawn.Properties.find("hrx.maxPlayers"); it != spawn.Properties.end())
                      room.MaxPlayers = std::stoi(it->second);
                    room.Properties = StringMap{{"hrx.spawnerId", std::to_string(spawn.SpawnerId)},
                                                {"hrx.spawnId", std::to_string(spawn.SpawnId)}};
                    server.socket->SendMessage(
                        HrxOpCodes::RegisterRoom, room.ToBytes(),
                        [&server, spawn](ResponseStatus status, const IncommingMessagePtr& m) {
                          if (status != ResponseStatus::Success || !m) return;
                          MasterServer::SpawnFinalizationPacket finalization;
                          finalization.SpawnId = spawn.SpawnId;
                          finalization.FinalizationData = {
                              {"hrx.roomId", std::to_string(MasterServer::Testing::Int32Of(m->AsBytes()))}};
                          server.socket->SendMessage(HrxOpCodes::CompleteSpawnProcess, finalization.ToBytes(),
                                                     [](ResponseStatus, const IncommingMessagePtr&) {});
                        });
                  });
            }
            ended = 0;
            for (const Player& player : players) ended += player.ended ? 1 : 0;
            return ended + refused >= kPlayers;
          },
          std::chrono::seconds(600));
      const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
      const double cpu = ProcessCpuSeconds() - cpuBefore;
      int matched = 0;
      for (const Player& player : players) matched += player.access && player.endedWell ? 1 : 0;
      state.SetIterationTime(seconds);
      state.counters["matchings/s"] = static_cast<double>(matched) / seconds;
      state.counters["matchings_per_cpu_s"] = cpu > 0 ? static_cast<double>(matched) / cpu : 0;
      state.counters["matched"] = matched;
      state.counters["refused"] = refused;
      state.counters["spawns"] = static_cast<double>(nextServer);
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  PinProcess(allowed);
}
BENCHMARK(BM_ThousandPlayersMatching)
    ->ArgNames({"room", "spawners"})
    ->ArgsProduct({{10, 2}, {100, 1}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

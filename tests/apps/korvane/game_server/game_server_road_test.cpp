// The spawned game server with real processes: a master with a spawner beside it (or apart
// from it), the game servers that spawner starts, signed-in players who ask for a game, and
// their game clients in this test, connected over the game's reliable-UDP transport. The
// game servers read their terminator's timings from the settings file that the test writes
// before each spawn (the spawner's environment names it); a game server whose process ended
// gives its port back, and the next one listens on it again.

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "masterserver/modules/rooms/hrx_rooms_client.h"
#include "masterserver/modules/rooms/room_access_packets.h"
#include "masterserver/modules/spawners/hrx_spawners_client.h"
#include "masterserver/modules/testing/master_fixture.h"
#include "../program_master.h"
#include "../../../gameserver/hosting/game_client.h"

namespace Vessik::MasterServer {
namespace {

using Client = Testing::MasterFixture::Client;
using QeHrx::Testing::GameClient;
using Testing::ChildrenOf;
using Testing::Gone;

class GameServerRoadTest : public Testing::ProgramMasterTest {
 protected:
  // The terminator's fields the next game servers start with.
  void Timings(const std::string& terminator) { GameServerSettings(terminator); }

  void Connect(int port) {
    fixture = std::make_unique<Testing::MasterFixture>(Testing::MasterFixture::Options{.externalPort = port});
  }

  // Steps the game clients beside the fixture's frames (1 ms each over real sockets).
  bool Pump(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    return fixture->Pump(
        [&] {
          for (auto& game : games) game->Step(0.001);
          return done();
        },
        limit);
  }

  struct Spawn {
    std::shared_ptr<HrxSpawnersClient> api;
    std::shared_ptr<SpawnRequestController> request;
    std::vector<SpawnStatus> statuses;
    SpawnStatus Status() const { return request ? request->Status() : SpawnStatus::None; }
  };

  // A spawn of the test match, asked by `player`; the request's controller once the master
  // took it.
  std::unique_ptr<Spawn> RequestSpawn(Client& player) {
    auto spawn = std::make_unique<Spawn>();
    spawn->api = std::make_shared<HrxSpawnersClient>(player.socket);
    Spawn* raw = spawn.get();
    spawn->api->RequestSpawn({{"hrx.roomName", "Arena"}, {"gameModeIndex", "0"}, {"mapIndex", "0"}}, "",
                             [raw](const auto& controller, const auto& error) {
                               ASSERT_NE(controller, nullptr) << error.value_or("");
                               raw->request = controller;
                               controller->StatusChanged().Subscribe([raw](SpawnStatus s) { raw->statuses.push_back(s); });
                             });
    EXPECT_TRUE(Pump([&] { return raw->request != nullptr; })) << program.text;
    return spawn;
  }

  std::int32_t RoomOf(Spawn& spawn) {
    EXPECT_TRUE(Pump([&] { return spawn.Status() == SpawnStatus::Finalized; })) << program.text;
    std::optional<std::int32_t> roomId;
    spawn.api->GetFinalizationData(spawn.request->SpawnId(), [&](const Networking::StringMap* data, const auto& error) {
      ASSERT_NE(data, nullptr) << error.value_or("");
      // A spawn without a password: the data carry an empty one.
      EXPECT_EQ(data->at("hrx.roomPsw"), "");
      roomId = std::stoi(data->at("hrx.roomId"));
    });
    EXPECT_TRUE(Pump([&] { return roomId.has_value(); }));
    return roomId.value_or(-1);
  }

  RoomAccessPacket Access(Client& player, std::int32_t roomId) {
    std::optional<RoomAccessPacket> access;
    HrxRoomsClient(player.socket).GetAccess(roomId, [&](const RoomAccessPacket* granted, const auto& error) {
      ASSERT_NE(granted, nullptr) << error.value_or("");
      access = *granted;
    });
    EXPECT_TRUE(Pump([&] { return access.has_value(); }));
    return access.value_or(RoomAccessPacket{});
  }

  // A game client started with the access: connected (or already refused), its token sent.
  GameClient& Join(const RoomAccessPacket& access) {
    games.push_back(std::make_unique<GameClient>(/*gameTransport=*/true));
    GameClient& game = *games.back();
    game.Start(access);
    EXPECT_TRUE(Pump([&] { return game.Connected() || game.Stopped(); })) << "token " << access.Token << "\n"
                                                                          << program.text;
    // Gives the transport the frames that carry the token out.
    int frames = 20;
    Pump([&] { return --frames <= 0; });
    return game;
  }

  // The spawner reported the end of the process (Killed), or the master, which saw the game
  // server's connection close first, ended the spawn with its room (Aborted).
  bool Ended(Spawn& spawn) {
    return Pump([&] { return spawn.Status() == SpawnStatus::Killed || spawn.Status() == SpawnStatus::Aborted; });
  }
  // The spawner gives a port back only once the process has exited, which can be after the
  // master ended the spawn (a sanitized build's exit takes a while).
  bool PortGivenBack(Spawn& spawn) {
    return program.WaitFor("Spawn " + std::to_string(spawn.request->SpawnId()) + ": its spawner reports the process gone");
  }

  std::unique_ptr<Testing::MasterFixture> fixture;
  std::vector<std::unique_ptr<GameClient>> games;
};

TEST_F(GameServerRoadTest, APlayerIsAdmittedWithItsTokenLeavesInOrderAndTheEmptyServerEnds) {
  Timings(R"({"terminationDelay": 0.5})");
  Connect(StartMaster({"-hrxStartSpawner", "-hrxMachineIp", "127.0.0.1"}, "Spawner successfully created"));
  Client& ann = fixture->SignedIn("ann");
  auto spawn = RequestSpawn(ann);
  const std::int32_t roomId = RoomOf(*spawn);
  EXPECT_EQ(spawn->statuses, (std::vector<SpawnStatus>{SpawnStatus::WaitingForProcess, SpawnStatus::ProcessRegistered,
                                                       SpawnStatus::Finalized}));
  const RoomAccessPacket access = Access(ann, roomId);
  EXPECT_EQ(access.RoomPort, firstPort);
  EXPECT_EQ(access.SceneName, "TestMatch");
  // The game network manager writes the match settings in place of the scene and map names.
  EXPECT_EQ(access.Properties.count("hrx.mapName"), 0u);
  EXPECT_EQ(access.Properties.at("gameModeIndex"), "0");

  GameClient& game = Join(access);
  ASSERT_TRUE(game.Connected());
  ASSERT_TRUE(program.WaitFor("OnPlayerJoined: ann")) << program.text;

  // A token the master never gave, and ann's again: disconnected, nobody admitted.
  RoomAccessPacket forged = access;
  forged.Token = "00000000-0000-0000-0000-000000000000";
  for (const RoomAccessPacket& wrong : {forged, access}) {
    GameClient& intruder = Join(wrong);
    EXPECT_TRUE(Pump([&] { return intruder.Stopped(); })) << program.text;
  }
  EXPECT_TRUE(game.Connected());

  game.Leave();
  ASSERT_TRUE(Pump([&] { return game.Stopped(); })) << program.text;
  EXPECT_TRUE(program.WaitFor("OnPlayerLeft: ann. 0 left")) << program.text;
  EXPECT_TRUE(program.WaitFor("Termination Pended: 0.5")) << program.text;
  ASSERT_TRUE(Ended(*spawn)) << program.text;
  EXPECT_EQ(program.text.find("OnPlayerJoined: ann", program.text.find("OnPlayerJoined: ann") + 1), std::string::npos);
  ASSERT_TRUE(PortGivenBack(*spawn)) << program.text;

  // The port came back: the next game server listens on it again.
  auto next = RequestSpawn(fixture->SignedIn("bob"));
  EXPECT_EQ(Access(ann, RoomOf(*next)).RoomPort, firstPort);
}

// A room that is not registered in time cannot be staged reliably with a real master (the
// registration takes a few milliseconds); the terminator's own tests cover it.
TEST_F(GameServerRoadTest, TheTerminatorEndsTheProcessOnScaledTimingsAndTheSpawnerReportsIt) {
  Connect(StartMaster({"-hrxStartSpawner", "-hrxMachineIp", "127.0.0.1"}, "Spawner successfully created"));
  struct Case {
    std::string name;
    std::string timings;
    // What the players do once the room is there; none: nobody comes.
    std::function<void(std::int32_t roomId)> play;
  };
  Client* ann = nullptr;
  Client* bob = nullptr;
  const auto joinAndLeave = [&](Client& player, std::int32_t roomId) {
    GameClient& game = Join(Access(player, roomId));
    ASSERT_TRUE(program.WaitFor("OnPlayerJoined: " + player.username)) << program.text;
    game.Leave();
    ASSERT_TRUE(Pump([&] { return game.Stopped(); }));
  };
  const std::vector<Case> cases = {
      {"no first player", R"({"firstPlayerTimeoutSecs": 1})", {}},
      {"empty at a check",
       R"({"terminateWhenLastPlayerQuits": false, "terminateEmptyOnIntervals": 1, "terminationDelay": 0.2})",
       [&](std::int32_t roomId) {
         joinAndLeave(*ann, roomId);
         EXPECT_TRUE(program.WaitFor("empty at the time of an interval check")) << program.text;
       }},
      {"the last player left and another came back in time", R"({"terminationDelay": 3})",
       [&](std::int32_t roomId) {
         joinAndLeave(*ann, roomId);
         ASSERT_TRUE(program.WaitFor("Termination Pended: 3")) << program.text;
         GameClient& game = Join(Access(*bob, roomId));
         ASSERT_TRUE(program.WaitFor("Cancelled Termination")) << program.text;
         Timings("{}");
         game.Leave();
         ASSERT_TRUE(Pump([&] { return game.Stopped(); }));
       }},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Timings(c.timings);
    // New players each time: a player's spawns wait longer the more it asks for.
    ++round;
    ann = &fixture->SignedIn("ann" + std::to_string(round));
    bob = &fixture->SignedIn("bob" + std::to_string(round));
    auto spawn = RequestSpawn(*ann);
    const std::int32_t roomId = RoomOf(*spawn);
    EXPECT_EQ(Access(*bob, roomId).RoomPort, firstPort);
    if (c.play) c.play(roomId);
    EXPECT_TRUE(Ended(*spawn)) << program.text;
    EXPECT_TRUE(PortGivenBack(*spawn)) << program.text;
    games.clear();
  }
  // The spawner saw the last one end too and gave its port back.
  auto next = RequestSpawn(fixture->SignedIn("carol"));
  EXPECT_EQ(Access(*ann, RoomOf(*next)).RoomPort, firstPort);
}

TEST_F(GameServerRoadTest, AGameServerWhoseArgumentsNameNoSceneQuitsWithAnError) {
  const int port = StartMaster({}, "korvane: master server listening on");
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"-gameModeIndex", "300", "-mapIndex", "0"},
      {"-gameModeIndex", "9", "-mapIndex", "0"},
      {"-gameLevelId", "77"},
  };
  for (const std::vector<std::string>& scene : cases) {
    SCOPED_TRACE(scene.empty() ? "no scene arguments" : scene.front() + " " + scene[1]);
    std::vector<std::string> arguments = {"-hrxSpawnCode", "code", "-hrxSpawnId", "0", "-hrxAssignedPort",
                                          std::to_string(firstPort), "-hrxMasterIp", "127.0.0.1", "-hrxMasterPort",
                                          std::to_string(port), "-hrxMachineIp", "127.0.0.1"};
    arguments.insert(arguments.end(), scene.begin(), scene.end());
    korvane_program::ProgramRun gameServer;
    gameServer.Start(arguments, environment);
    EXPECT_EQ(gameServer.Wait(), 1) << gameServer.text;
    EXPECT_NE(gameServer.text.find("Args failed"), std::string::npos) << gameServer.text;
  }
}

TEST_F(GameServerRoadTest, AGameServerWhoseMasterGoesAwayEnds) {
  const int port = StartMaster({}, "korvane: master server listening on");
  korvane_program::ProgramRun spawner;
  std::vector<std::string> spawnerEnvironment = environment;
  spawnerEnvironment.push_back("KORVANE_SPAWNER_KEY=game-server-key");
  spawner.Start({"-hrxStartSpawner", "-hrxMasterIp", "127.0.0.1", "-hrxMasterPort", std::to_string(port),
                 "-hrxMachineIp", "127.0.0.1"},
                spawnerEnvironment);
  ASSERT_TRUE(spawner.WaitFor("Spawner successfully created")) << spawner.text;
  Connect(port);
  auto spawn = RequestSpawn(fixture->SignedIn("ann"));
  RoomOf(*spawn);
  ASSERT_TRUE(spawner.WaitFor("Game server ready")) << spawner.text;
  const std::vector<pid_t> gameServers = ChildrenOf(spawner.pid);
  ASSERT_EQ(gameServers.size(), 1u);

  EXPECT_EQ(program.Stop(), 0);
  EXPECT_TRUE(spawner.WaitFor("Terminating game server, no connection")) << spawner.text;
  fixture->AwaitOutside([&] { return Gone(gameServers.front()); });
  EXPECT_TRUE(Gone(gameServers.front()));
  kill(spawner.pid, SIGTERM);
  spawner.Wait();
}

}  // namespace
}  // namespace Vessik::MasterServer

// The road of a created match with real processes: a master with a spawner beside it, a
// signed-in player who asks for a game server, the game server the spawner starts (this
// program in its game-server role), the spawn's statuses up to Finalized, the room it
// registered and the player's access to it; a lobby whose members start their game the same
// way; hostile spawn options start nothing; stopping the master ends the game servers it
// spawned.

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "masterserver/modules/lobbies/hrx_lobbies_client.h"
#include "masterserver/modules/lobbies/joined_lobby.h"
#include "masterserver/modules/matchmaker/hrx_matchmaker_client.h"
#include "masterserver/modules/rooms/game_info_packet.h"
#include "masterserver/modules/rooms/hrx_rooms_client.h"
#include "masterserver/modules/rooms/room_access_packets.h"
#include "masterserver/modules/spawners/hrx_spawners_client.h"
#include "masterserver/modules/spawners/spawn_packets.h"
#include "masterserver/modules/testing/master_fixture.h"
#include "masterserver/net/hrx_op_codes.h"
#include "program_master.h"

namespace Vessik::MasterServer {
namespace {

using Networking::HrxOpCodes;
using Networking::ResponseStatus;
using Networking::StringMap;
using Testing::ChildrenOf;
using Testing::Gone;

class SpawnRoadTest : public Testing::ProgramMasterTest {
 protected:
  // A master with a spawner beside it; the spawner has registered when this returns.
  int StartMasterAndSpawner() {
    return StartMaster({"-hrxStartSpawner", "-hrxMachineIp", "127.0.0.1"}, "Spawner successfully created");
  }
};

TEST_F(SpawnRoadTest, APlayersSpawnReachesFinalizedAndThePlayerGetsAccessToItsRoom) {
  const int port = StartMasterAndSpawner();
  Testing::MasterFixture client({.externalPort = port});
  auto& ann = client.SignedIn("ann");

  auto spawners = std::make_shared<HrxSpawnersClient>(ann.socket);
  std::shared_ptr<SpawnRequestController> request;
  std::vector<SpawnStatus> statuses;
  spawners->RequestSpawn({{"hrx.roomName", "Arena"},
                          {"hrx.maxPlayers", "8"},
                          {"gameModeIndex", "0"},
                          {"mapIndex", "0"}},
                         "Europe",
                         [&](const auto& controller, const auto& error) {
                           ASSERT_NE(controller, nullptr) << error.value_or("");
                           request = controller;
                           request->StatusChanged().Subscribe([&](SpawnStatus s) { statuses.push_back(s); });
                         });
  // Europe has no spawner: the spawn falls back to the one in "International".
  ASSERT_TRUE(client.Pump([&] { return request && request->Status() == SpawnStatus::Finalized; },
                          std::chrono::seconds(30)))
      << program.text;
  EXPECT_EQ(statuses, (std::vector<SpawnStatus>{SpawnStatus::WaitingForProcess, SpawnStatus::ProcessRegistered,
                                                SpawnStatus::Finalized}));

  std::optional<StringMap> data;
  spawners->GetFinalizationData(request->SpawnId(), [&](const StringMap* d, const auto& error) {
    ASSERT_NE(d, nullptr) << error.value_or("");
    data = *d;
  });
  ASSERT_TRUE(client.Pump([&] { return data.has_value(); }));
  ASSERT_TRUE(data->contains("hrx.roomId"));
  const int roomId = std::stoi(data->at("hrx.roomId"));

  HrxRoomsClient rooms(ann.socket);
  std::optional<RoomAccessPacket> access;
  rooms.GetAccess(roomId, [&](const RoomAccessPacket* granted, const auto& error) {
    ASSERT_NE(granted, nullptr) << error.value_or("");
    access = *granted;
  });
  ASSERT_TRUE(client.Pump([&] { return access.has_value(); }));
  EXPECT_EQ(access->RoomId, roomId);
  EXPECT_EQ(access->RoomIp, "127.0.0.1");
  EXPECT_EQ(access->RoomPort, firstPort);
  EXPECT_EQ(access->Token.size(), 36u);
  EXPECT_TRUE(program.WaitFor("Game server ready, room " + std::to_string(roomId))) << program.text;

  // The network manager keeps its room out of public game searches.
  std::optional<std::vector<GameInfoPacket>> games;
  HrxMatchmakerClient(ann.socket).FindGames([&](const std::vector<GameInfoPacket>& found) { games = found; });
  ASSERT_TRUE(client.Pump([&] { return games.has_value(); }));
  EXPECT_TRUE(games->empty());

  // The game server is the spawner's child; stopping the master ends it too.
  const std::vector<pid_t> spawned = ChildrenOf(program.pid);
  ASSERT_EQ(spawned.size(), 1u);
  EXPECT_EQ(program.Stop(), 0) << program.text;
  client.Pump([&] { return Gone(spawned.front()); }, std::chrono::seconds(20));
  EXPECT_TRUE(Gone(spawned.front()));
}

TEST_F(SpawnRoadTest, ALobbysMembersStartTheirGameAndReachItsRoomAndTheLastToLeaveEndsIt) {
  const int port = StartMasterAndSpawner();
  Testing::MasterFixture client({.externalPort = port});
  auto& ann = client.SignedIn("ann");
  auto& bob = client.SignedIn("bob");
  HrxLobbiesClient annLobbies(ann.socket, std::make_shared<HrxRoomsClient>(ann.socket));
  HrxLobbiesClient bobLobbies(bob.socket, std::make_shared<HrxRoomsClient>(bob.socket));

  std::shared_ptr<JoinedLobby> annLobby, bobLobby;
  annLobbies.CreateAndJoin("OneVsOne", {{"hrx.lobbyName", "Duel"}, {"gameModeIndex", "0"}, {"mapIndex", "0"}}, [&](const auto& lobby, const auto& error) {
    ASSERT_NE(lobby, nullptr) << error.value_or("");
    annLobby = lobby;
  });
  ASSERT_TRUE(client.Pump([&] { return annLobby != nullptr; }));
  bobLobbies.JoinLobby(annLobby->Id(), [&](const auto& lobby, const auto& error) {
    ASSERT_NE(lobby, nullptr) << error.value_or("");
    bobLobby = lobby;
  });
  ASSERT_TRUE(client.Pump([&] { return bobLobby != nullptr; }));

  // A game search lists the lobby while its members gather.
  std::optional<std::vector<GameInfoPacket>> games;
  HrxMatchmakerClient(bob.socket).FindGames([&](const std::vector<GameInfoPacket>& found) { games = found; });
  ASSERT_TRUE(client.Pump([&] { return games.has_value(); }));
  ASSERT_EQ(games->size(), 1u);
  EXPECT_EQ(games->front().Type, GameInfoType::Lobby);
  EXPECT_EQ(games->front().Name, "Duel");

  std::optional<bool> ready, started;
  bobLobbies.SetReadyStatus(true, [&](bool ok, const auto&) { ready = ok; });
  ASSERT_TRUE(client.Pump([&] { return ready.has_value(); }));
  ASSERT_TRUE(*ready);
  annLobbies.StartGame([&](bool ok, const auto& error) {
    EXPECT_TRUE(ok) << error.value_or("");
    started = ok;
  });
  ASSERT_TRUE(client.Pump([&] { return annLobby->State() == LobbyState::GameInProgress &&
                                       bobLobby->State() == LobbyState::GameInProgress; },
                          std::chrono::seconds(30)))
      << program.text;

  std::optional<RoomAccessPacket> access;
  bobLobbies.GetLobbyRoomAccess({}, [&](const RoomAccessPacket* granted, const auto& error) {
    ASSERT_NE(granted, nullptr) << error.value_or("");
    access = *granted;
  });
  ASSERT_TRUE(client.Pump([&] { return access.has_value(); }));
  EXPECT_EQ(access->RoomIp, "127.0.0.1");
  EXPECT_EQ(access->RoomPort, firstPort);
  ASSERT_EQ(ChildrenOf(program.pid).size(), 1u);
  const pid_t gameServer = ChildrenOf(program.pid).front();

  // The last member to leave ends the lobby and its game server.
  annLobbies.LeaveLobby(annLobby->Id());
  bobLobbies.LeaveLobby(bobLobby->Id());
  client.Pump([&] { return Gone(gameServer); }, std::chrono::seconds(20));
  EXPECT_TRUE(Gone(gameServer)) << program.text;
}

TEST_F(SpawnRoadTest, HostileSpawnOptionsAreRefusedAndStartNothing) {
  const int port = StartMasterAndSpawner();
  Testing::MasterFixture client({.externalPort = port});
  auto& ann = client.SignedIn("ann");
  const std::vector<StringMap> hostile = {
      {{"hrx.exePath", "/bin/sh"}},
      {{"hrx.sceneName", "-hrxExe /bin/sh"}},
      {{"hrx.sceneName", "../../etc/passwd"}},
      {{"hrx.mapName", "dust; rm -rf /"}},
      {{"hrx.maxPlayers", "8 -hrxStartMaster"}},
      {{"unknown.option", "1"}},
      {{"gameModeIndex", "1 -hrxExe /bin/sh"}},
      {{"gameLevelId", "4294967296"}},
  };
  for (const StringMap& options : hostile) {
    ClientsSpawnRequestPacket packet;
    packet.Options = options;
    const Testing::Answer answer = client.Ask(ann, HrxOpCodes::ClientsSpawnRequest, packet.ToBytes());
    EXPECT_EQ(answer.status, ResponseStatus::Failed) << options.begin()->first;
    EXPECT_EQ(answer.Text(), "IR") << options.begin()->first;
  }
  // A request that asks for something the spawner may do is still served afterwards, also
  // with the options the game's own room creations add.
  ClientsSpawnRequestPacket fine;
  fine.Options = StringMap{{"hrx.roomName", "Quick Game"}, {"gameModeIndex", "2"}, {"mapType", "0"}};
  EXPECT_EQ(client.Ask(ann, HrxOpCodes::ClientsSpawnRequest, fine.ToBytes()).status, ResponseStatus::Success);
  EXPECT_TRUE(ChildrenOf(program.pid).size() <= 1u);
}

}  // namespace
}  // namespace Vessik::MasterServer

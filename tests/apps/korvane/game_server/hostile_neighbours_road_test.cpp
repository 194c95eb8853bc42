// A spawned game server beside hostile neighbours, with real processes (the master, a
// spawner and the game server it starts, over the game's reliable UDP on loopback): players
// who share their address with an attacker (one carrier's NAT) get in at once whether the
// attacker holds connections without a token or floods handshakes, a whole room connecting
// from one address gets in, and a stranger's garbage costs the stranger its connection and
// the running room nothing.

#include <enet/enet.h>
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/net/network_server.h"
#include "engine/rudp/rudp.h"
#include "gameserver/transport/lidgren_network_transport.h"
#include "masterserver/modules/matchmaker/hrx_matchmaker_client.h"
#include "masterserver/modules/rooms/hrx_rooms_client.h"
#include "masterserver/modules/rooms/room_access_packets.h"
#include "masterserver/modules/spawners/hrx_spawners_client.h"
#include "masterserver/modules/testing/master_fixture.h"
#include "../program_master.h"
#include "../../../gameserver/hosting/game_client.h"
#include "road_fixture.h"

namespace Vessik::MasterServer {
namespace hostile_neighbours_road_test {

using Client = Testing::MasterFixture::Client;
using QeHrx::Testing::GameClient;
using Clock = std::chrono::steady_clock;

// The neighbours' and the players' shared address.
constexpr const char* kShared = "127.0.0.9";

// A connection that never presents a token.
struct Squatter {
  std::unique_ptr<engine::RudpClient> peer;
  bool connected = false;
  bool closed = false;
  std::chrono::steady_clock::time_point connectedAt;  // when the test saw it connected
};

// Connects that never finish their handshake, from one address: sent once, never serviced.
class HandshakeFlood {
 public:
  HandshakeFlood(const char* from, int port, std::size_t connects) {
    ENetAddress local{};
    enet_address_set_host_ip(&local, from);
    host_ = enet_host_create(&local, connects, 3, 0, 0);
    if (!host_) return;
    ENetAddress server{};
    enet_address_set_host_ip(&server, "127.0.0.1");
    server.port = static_cast<enet_uint16>(port);
    for (std::size_t i = 0; i < connects; ++i)
      enet_host_connect(host_, &server, 3, engine::Fnv1a32(Korvane::LidgrenNetworkTransport::AppIdentifier));
    enet_host_flush(host_);
  }
  ~HandshakeFlood() {
    if (host_) enet_host_destroy(host_);
  }
  HandshakeFlood(const HandshakeFlood&) = delete;
  HandshakeFlood& operator=(const HandshakeFlood&) = delete;
  bool started() const { return host_ != nullptr; }

 private:
  ENetHost* host_ = nullptr;
};

class HostileNeighboursRoadTest : public Testing::RoadTestBase {
 protected:
  HostileNeighboursRoadTest() : RoadTestBase(/*phonesOfOneAddress=*/false) {}

  void SetUp() override {
    LoadTable();
    if (HasFatalFailure()) return;
    const int masterPort = StartMaster({}, "korvane: master server listening on");
    std::vector<std::string> spawnerEnvironment = environment;
    spawnerEnvironment.push_back("KORVANE_SPAWNER_KEY=game-server-key");
    spawner.Start({"-hrxStartSpawner", "-hrxMasterIp", "127.0.0.1", "-hrxMasterPort", std::to_string(masterPort),
                   "-hrxMachineIp", "127.0.0.1"},
                  spawnerEnvironment);
    ASSERT_TRUE(spawner.WaitFor("Spawner successfully created")) << spawner.text;
    fixture = std::make_unique<Testing::MasterFixture>(Testing::MasterFixture::Options{.externalPort = masterPort});
    InstallContent();
  }
  void TearDown() override {
    kill(spawner.pid, SIGTERM);
    spawner.Wait();
  }
  std::string Text() {
    spawner.ReadAvailable();
    program.ReadAvailable();
    return "spawner:\n" + spawner.text + "\nmaster:\n" + program.text;
  }
  bool Pump(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    return fixture->Pump(
        [&] {
          for (auto& game : games) game->Step(0.001);
          for (auto& phone : phones) phone->Step();
          Service();
          return done();
        },
        limit);
  }
  void Service() {
    for (Squatter& squatter : squatters) {
      while (auto message = squatter.peer->ReadMessage()) {
        if (message->messageType != engine::RudpMessageType::StatusChanged) continue;
        if (message->status == engine::RudpConnectionStatus::Connected && !squatter.connected) {
          squatter.connected = true;
          squatter.connectedAt = Clock::now();
        }
        if (message->status == engine::RudpConnectionStatus::Disconnected) squatter.closed = true;
      }
    }
  }
  void AddSquatter(int port) {
    auto config = Korvane::LidgrenNetworkTransport::PeerConfig(0, 1);
    config.localAddress = kShared;
    config.dualStack = false;
    Squatter squatter;
    squatter.peer = std::make_unique<engine::RudpClient>(std::move(config));
    if (!squatter.peer->Start() || !squatter.peer->Connect("127.0.0.1", port)) squatter.closed = true;
    squatters.push_back(std::move(squatter));
  }
  bool Joined(const Client& player) {
    spawner.ReadAvailable();
    return spawner.text.find("OnPlayerJoined: " + player.username + "\n") != std::string::npos;
  }
  // A room of `size` places and an access to it for each player.
  std::vector<RoomAccessPacket> Room(int size, const std::vector<Client*>& players, int mode = 0) {
    std::shared_ptr<SpawnRequestController> request;
    const auto spawns = std::make_shared<HrxSpawnersClient>(players.front()->socket);
    spawns->RequestSpawn({{"hrx.roomName", "Arena"}, {"hrx.maxPlayers", std::to_string(size)}, {"gameModeIndex", std::to_string(mode)},
                         {"mapIndex", "0"}},
                        "", [&](const auto& controller, const auto& error) {
                          ASSERT_NE(controller, nullptr) << error.value_or("");
                          request = controller;
                        });
    EXPECT_TRUE(Pump([&] { return request && request->Status() == SpawnStatus::Finalized; })) << Text();
    if (!request) return {};
    std::optional<std::int32_t> roomId;
    spawns->GetFinalizationData(request->SpawnId(), [&](const Networking::StringMap* data, const auto&) {
      if (data) roomId = std::stoi(data->at("hrx.roomId"));
    });
    EXPECT_TRUE(Pump([&] { return roomId.has_value(); }));
    std::vector<RoomAccessPacket> accesses;
    for (Client* player : players) {
      HrxRoomsClient(player->socket).GetAccess(roomId.value_or(0), [&](const RoomAccessPacket* granted, const auto& e) {
        ASSERT_NE(granted, nullptr) << e.value_or("");
        accesses.push_back(*granted);
      });
    }
    EXPECT_TRUE(Pump([&] { return accesses.size() == players.size(); }));
    return accesses;
  }
  // Whether the master's game list shows the room on that game-server port.
  std::optional<bool> Listed(Client& asking, int port) {
    std::optional<bool> listed;
    HrxMatchmakerClient(asking.socket).FindGames([&](const std::vector<GameInfoPacket>& found) {
      listed = false;
      for (const GameInfoPacket& game : found)
        if (game.Address.ends_with(":" + std::to_string(port))) listed = true;
    });
    if (!Pump([&] { return listed.has_value(); })) return std::nullopt;
    return listed;
  }
  // Starts a phone from `address` with the access; the wall time it took to be admitted.
  std::optional<double> JoinTime(const Client& player, const RoomAccessPacket& access, const std::string& address) {
    games.push_back(std::make_unique<GameClient>(/*gameTransport=*/true, address));
    const auto started = Clock::now();
    games.back()->Start(access);
    if (!Pump([&] { return Joined(player); })) return std::nullopt;
    return std::chrono::duration<double>(Clock::now() - started).count();
  }

  // A phone of the game's own client code in a world of its own.
  Korvane::Testing::MatchPlayer& NewPhone() {
    phones.push_back(std::make_unique<Korvane::Testing::MatchPlayer>(*content.content, table, loadout));
    return *phones.back();
  }

  std::size_t StrangersGarbage(const RoomAccessPacket& access, const std::function<bool()>& playersIn);

  korvane_program::ProgramRun spawner;
  std::unique_ptr<Testing::MasterFixture> fixture;
  std::vector<std::unique_ptr<GameClient>> games;
  std::vector<Squatter> squatters;
  std::vector<std::unique_ptr<Korvane::Testing::MatchPlayer>> phones;
};

TEST_F(HostileNeighboursRoadTest, PlayersBehindAnAttackersAddressGetInAtOnceAndAWholeRoomFromOneAddressGetsIn) {
  std::vector<Client*> players = {&fixture->SignedIn("ann"), &fixture->SignedIn("bob")};
  const std::vector<RoomAccessPacket> accesses = Room(6, players);
  ASSERT_EQ(accesses.size(), 2u);
  const int gamePort = accesses.front().RoomPort;

  // Sixty connections from the shared address that never present a token: the address
  // holds at most its bound of them; those within the grace refuse a newcomer, and a newer
  // one takes the place of one past it. (A connect whose handshake a newer one replaced
  // resends, and may still be at it below.)
  for (int i = 0; i < 60; ++i) {
    AddSquatter(gamePort);
    Pump([] { return true; });
  }
  const auto settled = Clock::now() + std::chrono::seconds(2);
  Pump([&] {
    for (const Squatter& squatter : squatters)
      if (!squatter.connected && !squatter.closed) return Clock::now() >= settled;
    return true;
  });
  std::vector<std::size_t> held;
  for (std::size_t i = 0; i < squatters.size(); ++i)
    if (squatters[i].connected && !squatters[i].closed) held.push_back(i);
  ASSERT_FALSE(held.empty()) << Text();
  EXPECT_LE(held.size(), 8u) << Text();
  std::sort(held.begin(), held.end(),
            [&](std::size_t a, std::size_t b) { return squatters[a].connectedAt < squatters[b].connectedAt; });
  // Past the grace, a player from the same address takes the oldest one's place at once:
  // her connect is not refused, and the one it displaces is the only one that goes for her.
  // (The wall times are reported, not judged: a loaded machine stretches them.)
  const auto graceEnds = Clock::now() + std::chrono::milliseconds(1200);
  Pump([&] { return Clock::now() >= graceEnds; });
  spawner.ReadAvailable();
  const std::size_t beforeAnn = spawner.text.size();
  const bool oldestStillHeld = !squatters[held.front()].closed;
  const auto annIn = JoinTime(*players[0], accesses[0], kShared);
  ASSERT_TRUE(annIn) << Text();
  const auto joinedAt = Clock::now();
  std::vector<bool> closedAtJoin;
  for (std::size_t k = 0; k < held.size(); ++k) closedAtJoin.push_back(squatters[held[k]].closed);
  std::cout << "ann was admitted in " << *annIn << " s\n";
  EXPECT_TRUE(Pump([&] { return squatters[held.front()].closed; })) << "the oldest held one went";
  if (oldestStillHeld) {
    EXPECT_NE(Text().find("dropped: the oldest of its address's connections without a token, for a newcomer", beforeAnn),
              std::string::npos);
  }
  // The others stay, but for those whose few seconds without a token (counted from about
  // when the test saw them connect) ran out by the time she was in.
  for (std::size_t k = 1; k < held.size(); ++k) {
    if (joinedAt - squatters[held[k]].connectedAt < std::chrono::seconds(4)) {
      EXPECT_FALSE(closedAtJoin[k]) << "held " << k;
    }
  }
  EXPECT_EQ(Text().find(engine::kTooManyFromAddress, beforeAnn), std::string::npos) << Text();

  // A flood of handshakes from the same address, never finished: the next player's connect
  // takes the place of the oldest of them and goes through on its first try, none ignored.
  spawner.ReadAvailable();
  const std::size_t beforeFlood = spawner.text.size();
  HandshakeFlood flood(kShared, gamePort, 100);
  ASSERT_TRUE(flood.started());
  Pump([] { return true; });
  const auto bobIn = JoinTime(*players[1], accesses[1], kShared);
  ASSERT_TRUE(bobIn) << Text();
  std::cout << "bob was admitted in " << *bobIn << " s\n";
  EXPECT_NE(Text().find("unfinished handshakes with newer connects from their addresses", beforeFlood), std::string::npos)
      << Text();
  EXPECT_EQ(Text().find(" connects from addresses holding ", beforeFlood), std::string::npos) << "a connect was ignored\n" << Text();
  EXPECT_TRUE(games[0]->Connected()) << "the first player stays";

  // A room's six players connecting within the same frame from one address all get in.
  std::vector<Client*> six;
  for (int i = 0; i < 6; ++i) six.push_back(&fixture->SignedIn("six" + std::to_string(i)));
  const std::vector<RoomAccessPacket> sixAccesses = Room(6, six);
  ASSERT_EQ(sixAccesses.size(), 6u);
  const std::size_t first = games.size();
  spawner.ReadAvailable();
  const std::size_t textBefore = spawner.text.size();
  for (const RoomAccessPacket& access : sixAccesses) {
    games.push_back(std::make_unique<GameClient>(/*gameTransport=*/true, "127.0.0.10"));
    games.back()->Start(access);
  }
  EXPECT_TRUE(Pump([&] {
    for (const Client* player : six)
      if (!Joined(*player)) return false;
    return true;
  }))
      << Text();
  for (std::size_t i = first; i < games.size(); ++i) EXPECT_TRUE(games[i]->Connected()) << i;
  spawner.ReadAvailable();
  EXPECT_EQ(spawner.text.find("Too many connections not admitted yet from this address", textBefore), std::string::npos)
      << spawner.text.substr(textBefore);

  for (auto& game : games) game->Leave();
  for (Squatter& squatter : squatters) squatter.peer->Disconnect("");
  Pump([&] {
    for (auto& game : games)
      if (!game->Stopped()) return false;
    return true;
  });
}

// A stranger's connection to a running room the game lists show (a hub is listed from its
// start; a match room only once a player has spawned in it), from another address: it
// never presents a token and sends an unknown message type and a header cut short until it
// is dropped at the bad-message limit. The room stays listed and `playersIn` holds after.
// Returns where in the spawner's text the garbage began (0 when the test never got that far).
std::size_t HostileNeighboursRoadTest::StrangersGarbage(const RoomAccessPacket& access,
                                                        const std::function<bool()>& playersIn) {
  const int gamePort = access.RoomPort;
  Client& looking = fixture->SignedIn("dan");
  const auto listedSoon = Clock::now() + std::chrono::seconds(10);
  while (Listed(looking, gamePort) != true) {
    if (Clock::now() >= listedSoon) {
      ADD_FAILURE() << "the room never showed in the game list\n" << Text();
      return 0;
    }
    const auto next = Clock::now() + std::chrono::milliseconds(200);
    Pump([&] { return Clock::now() >= next; });
  }
  spawner.ReadAvailable();
  const std::size_t textFrom = spawner.text.size();

  RoomAccessPacket none = access;
  none.Token.clear();
  games.push_back(std::make_unique<GameClient>(/*gameTransport=*/true, "127.0.0.12"));
  GameClient& stranger = *games.back();
  stranger.Start(none);
  EXPECT_TRUE(Pump([&] { return stranger.Connected(); })) << Text();
  for (int i = 0; i < 8 && stranger.Connected(); ++i) {
    if (i % 2 == 0) {
      stranger.SendBytes(47, {1, 2, 3});
    } else {
      stranger.In([&] {
        const std::uint8_t cut[] = {0x05};
        stranger.manager->client()->connection()->SendBytes(cut, 0);
      });
    }
    Pump([] { return true; });
  }
  EXPECT_TRUE(Pump([&] { return !stranger.Connected(); })) << Text();
  EXPECT_NE(Text().find("disconnected after 8 refused messages", textFrom), std::string::npos) << Text();
  const auto settle = Clock::now() + std::chrono::milliseconds(800);
  Pump([&] { return Clock::now() >= settle; });
  EXPECT_EQ(Listed(looking, gamePort), std::optional<bool>(true)) << "the room is still in the game list\n" << Text();
  EXPECT_EQ(spawner.text.find("Set Room Public: False", textFrom), std::string::npos) << Text();
  EXPECT_TRUE(playersIn()) << "the players are still in";
  return textFrom;
}

// The game settings' "Safe Zone" mode: a hub, which the server's own garbage would also end.
TEST_F(HostileNeighboursRoadTest, AStrangersGarbageDropsTheStrangerAndLeavesTheHubRunning) {
  constexpr int kSafeZoneMode = 5;
  std::vector<Client*> players = {&fixture->SignedIn("cat")};
  const std::vector<RoomAccessPacket> accesses = Room(6, players, kSafeZoneMode);
  ASSERT_EQ(accesses.size(), 1u);
  ASSERT_TRUE(JoinTime(*players[0], accesses[0], "127.0.0.11")) << Text();
  const std::size_t textFrom = StrangersGarbage(accesses[0], [&] { return games[0]->Connected(); });
  ASSERT_GT(textFrom, 0u);
  EXPECT_EQ(spawner.text.find("Termination Pended", textFrom), std::string::npos) << Text();
  games[0]->Leave();
  Pump([&] { return games[0]->Stopped(); });
}

// The game settings' test team deathmatch (two players start it: a countdown of 2 s, then
// 30 s of play), played by two phones of the game's own client code: the room is listed once
// they have spawned, and the match plays on through the stranger's garbage.
TEST_F(HostileNeighboursRoadTest, AStrangersGarbageDropsTheStrangerAndLeavesARunningMatchListedWithItsPlayers) {
  constexpr int kTestTeamDeathmatch = 1;
  std::vector<Client*> players = {&fixture->SignedIn("eve"), &fixture->SignedIn("fay")};
  const std::vector<RoomAccessPacket> accesses = Room(6, players, kTestTeamDeathmatch);
  ASSERT_EQ(accesses.size(), 2u);
  EXPECT_EQ(accesses[0].SceneName, "scenes/PvpTestMatch");
  Korvane::Testing::MatchPlayer& eve = NewPhone();
  Korvane::Testing::MatchPlayer& fay = NewPhone();
  eve.Connect(accesses[0]);
  fay.Connect(accesses[1]);
  const auto playing = [&] {
    return eve.State() == Korvane::GameState::Playing && fay.State() == Korvane::GameState::Playing;
  };
  ASSERT_TRUE(Pump([&] { return playing() && eve.Player("fay") && fay.Player("eve"); }, std::chrono::seconds(60)))
      << Text();
  const auto sinceBefore = eve.TimeSinceStart();

  const std::size_t textFrom = StrangersGarbage(accesses[0], [&] {
    return eve.Connected() && fay.Connected() && eve.Player("fay") && fay.Player("eve");
  });
  ASSERT_GT(textFrom, 0u);
  // The match went on: still playing, its clock further on, within the mode's 30 s.
  EXPECT_TRUE(playing()) << Text();
  const auto sinceAfter = eve.TimeSinceStart();
  ASSERT_TRUE(sinceBefore && sinceAfter);
  EXPECT_GT(*sinceAfter, *sinceBefore);
  EXPECT_EQ(spawner.text.find("The match is over", textFrom), std::string::npos) << Text();

  eve.Leave();
  fay.Leave();
  Pump([&] { return eve.Stopped() && fay.Stopped(); });
}

}  // namespace hostile_neighbours_road_test
}  // namespace Vessik::MasterServer

// A spawned game server's admission under a hostile crowd, with real processes: the master,
// a spawner apart from it that (with the game servers it starts) reaches the master through
// a relay holding every datagram 150 ms each way, so that each token is with the master for
// two long round trips; a full room's players connect within the same frames while
// connections that never present a token come and go from several other loopback
// addresses. Every player gets in, whatever the room's size.

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/rudp/rudp.h"
#include "gameserver/transport/lidgren_network_transport.h"
#include "masterserver/modules/rooms/hrx_rooms_client.h"
#include "masterserver/modules/rooms/room_access_packets.h"
#include "masterserver/modules/spawners/hrx_spawners_client.h"
#include "masterserver/modules/testing/master_fixture.h"
#include "../program_master.h"
#include "../../../gameserver/hosting/game_client.h"
#include "delay_relay.h"

namespace Vessik::MasterServer {
namespace admission_storm_road_test {

using Client = Testing::MasterFixture::Client;
using QeHrx::Testing::GameClient;

// A connection that never presents a token, from a loopback address of its own.
struct Squatter {
  std::unique_ptr<engine::RudpClient> peer;
  std::string address;
  bool connected = false;
  bool closed = false;
};

class AdmissionStormRoadTest : public Testing::ProgramMasterTest {
 protected:
  // Steps the game clients and the squatters beside the fixture's frames; `storm` runs in
  // every one of them.
  bool Pump(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    return fixture->Pump(
        [&] {
          for (auto& game : games) game->Step(0.001);
          Service();
          if (storm) storm();
          return done();
        },
        limit);
  }

  static Squatter NewSquatter(const std::string& address, int port) {
    auto config = Korvane::LidgrenNetworkTransport::PeerConfig(0, 1);
    config.localAddress = address;
    config.dualStack = false;
    Squatter squatter{std::make_unique<engine::RudpClient>(std::move(config)), address};
    if (!squatter.peer->Start() || !squatter.peer->Connect("127.0.0.1", port)) squatter.closed = true;
    return squatter;
  }
  void Service() {
    for (auto* list : {&squatters, &extras}) {
      for (Squatter& squatter : *list) {
        while (auto message = squatter.peer->ReadMessage()) {
          if (message->messageType != engine::RudpMessageType::StatusChanged) continue;
          if (message->status == engine::RudpConnectionStatus::Connected) squatter.connected = true;
          if (message->status == engine::RudpConnectionStatus::Disconnected) squatter.closed = true;
        }
      }
    }
  }

  std::unique_ptr<Testing::MasterFixture> fixture;
  std::vector<std::unique_ptr<GameClient>> games;
  // Held open for the whole case; more that come and go.
  std::vector<Squatter> squatters;
  std::vector<Squatter> extras;
  std::function<void()> storm;
};

TEST_F(AdmissionStormRoadTest, AFullRoomConnectingTogetherGetsInThroughTokenlessStormsFromOtherAddresses) {
  const int masterPort = StartMaster({}, "korvane: master server listening on");
  Testing::DelayRelay relay(masterPort, std::chrono::milliseconds(150));
  korvane_program::ProgramRun spawner;
  std::vector<std::string> spawnerEnvironment = environment;
  spawnerEnvironment.push_back("KORVANE_SPAWNER_KEY=game-server-key");
  spawner.Start({"-hrxStartSpawner", "-hrxMasterIp", "127.0.0.1", "-hrxMasterPort", std::to_string(relay.Port()),
                 "-hrxMachineIp", "127.0.0.1"},
                spawnerEnvironment);
  ASSERT_TRUE(spawner.WaitFor("Spawner successfully created")) << spawner.text;
  fixture = std::make_unique<Testing::MasterFixture>(Testing::MasterFixture::Options{.externalPort = masterPort});
  auto text = [&] {
    spawner.ReadAvailable();
    program.ReadAvailable();
    return "spawner:\n" + spawner.text + "\nmaster:\n" + program.text;
  };

  for (const int size : {2, 4, 6}) {
    SCOPED_TRACE("a room of " + std::to_string(size));
    std::vector<Client*> players;
    for (int i = 0; i < size; ++i) players.push_back(&fixture->SignedIn("p" + std::to_string(size) + "x" + std::to_string(i)));

    // The room, of `size` places.
    std::shared_ptr<SpawnRequestController> request;
    const auto spawns = std::make_shared<HrxSpawnersClient>(players.front()->socket);
    spawns->RequestSpawn({{"hrx.roomName", "Arena"}, {"hrx.maxPlayers", std::to_string(size)}, {"gameModeIndex", "0"},
                         {"mapIndex", "0"}},
                        "", [&](const auto& controller, const auto& error) {
                          ASSERT_NE(controller, nullptr) << error.value_or("");
                          request = controller;
                        });
    ASSERT_TRUE(Pump([&] { return request && request->Status() == SpawnStatus::Finalized; })) << text();
    std::optional<std::int32_t> roomId;
    spawns->GetFinalizationData(request->SpawnId(), [&](const Networking::StringMap* data, const auto&) {
      if (data) roomId = std::stoi(data->at("hrx.roomId"));
    });
    ASSERT_TRUE(Pump([&] { return roomId.has_value(); }));
    std::vector<RoomAccessPacket> accesses;
    for (Client* player : players) {
      HrxRoomsClient(player->socket).GetAccess(*roomId, [&](const RoomAccessPacket* granted, const auto& error) {
        ASSERT_NE(granted, nullptr) << error.value_or("");
        accesses.push_back(*granted);
      });
    }
    ASSERT_TRUE(Pump([&] { return accesses.size() == players.size(); }));
    const int gamePort = accesses.front().RoomPort;

    // Squatters hold their addresses' shares: four from each of six addresses.
    for (int a = 2; a <= 7; ++a)
      for (int k = 0; k < 4; ++k) squatters.push_back(NewSquatter("127.0.0." + std::to_string(a), gamePort));
    ASSERT_TRUE(Pump([&] {
      for (const Squatter& squatter : squatters)
        if (!squatter.connected && !squatter.closed) return false;
      return true;
    }));

    // The players connect within the same frames; while their tokens are with the master,
    // squatters close and connect again and more come than their addresses may hold.
    const std::size_t gamesBefore = games.size();
    for (const RoomAccessPacket& access : accesses) {
      // Each phone from an address of its own.
      const std::string address = "127.0.1." + std::to_string(games.size() + 1);
      games.push_back(std::make_unique<GameClient>(/*gameTransport=*/true, address));
      games.back()->Start(access);
    }
    int frame = 0;
    storm = [&] {
      if (++frame % 10 != 0) return;
      // One of the held ones closes and its address connects again at once...
      Squatter& turn = squatters[static_cast<std::size_t>(frame / 10) % squatters.size()];
      turn.peer->Disconnect("");
      turn = NewSquatter(turn.address, gamePort);
      // ...and one more comes from an address that holds its share.
      extras.push_back(NewSquatter("127.0.0." + std::to_string(2 + frame % 6), gamePort));
      std::erase_if(extras, [](const Squatter& squatter) { return squatter.closed; });
    };
    auto joined = [&](const Client* player) {
      spawner.ReadAvailable();
      return spawner.text.find("OnPlayerJoined: " + player->username + "\n") != std::string::npos;
    };
    EXPECT_TRUE(Pump([&] {
      for (const Client* player : players)
        if (!joined(player)) return false;
      return true;
    }))
        << text();
    // The storm goes on a little past the last admission: nobody admitted is dropped.
    const int stormFrames = frame + 200;
    Pump([&] { return frame >= stormFrames; });
    storm = nullptr;
    for (std::size_t i = gamesBefore; i < games.size(); ++i) EXPECT_TRUE(games[i]->Connected()) << i;
    EXPECT_EQ(spawner.text.find("the oldest of too many connections"), std::string::npos) << text();

    for (std::size_t i = gamesBefore; i < games.size(); ++i) games[i]->Leave();
    for (auto* list : {&squatters, &extras})
      for (Squatter& squatter : *list) squatter.peer->Disconnect("");
    Pump([&] {
      for (std::size_t i = gamesBefore; i < games.size(); ++i)
        if (!games[i]->Stopped()) return false;
      return true;
    });
    squatters.clear();
    extras.clear();
  }
  kill(spawner.pid, SIGTERM);
  spawner.Wait();
}

}  // namespace admission_storm_road_test
}  // namespace Vessik::MasterServer

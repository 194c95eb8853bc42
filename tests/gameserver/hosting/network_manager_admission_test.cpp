// The game server's admission of players against the master's real rooms and accounts
// modules, in process on the test driver's clocks: a room registered by a key holder, the
// manager answering the master's access requests with fresh tokens, players presenting them
// (3000) on connections to the manager's server, orderly leaving (30000, 30001), and what a
// misbehaving connection gets.

#include "gameserver/hosting/qe_unet_hrx_network_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/net/network_transport.h"
#include "masterserver/modules/auth_module.h"
#include "masterserver/modules/hrx_auth_server.h"
#include "masterserver/modules/rooms/hrx_rooms_client.h"
#include "masterserver/modules/rooms/hrx_rooms_server.h"
#include "masterserver/modules/rooms/registered_room.h"
#include "masterserver/modules/rooms/room_controller.h"
#include "masterserver/modules/rooms/rooms_module.h"
#include "masterserver/modules/spawners/spawners_module.h"
#include "masterserver/modules/testing/master_fixture.h"
#include "masterserver/net/hrx.h"
#include "masterserver/net/hrx_dict_keys.h"

namespace QeHrx {
namespace {

namespace ms = Vessik::MasterServer;
namespace net = Vessik::Networking;
using Client = ms::Testing::MasterFixture::Client;
using Bytes = std::vector<std::uint8_t>;

class AdmissionTest : public ::testing::Test {
 protected:
  ms::RoomsModule* rooms = nullptr;
  ms::Testing::MasterFixture master{{.addModules = [this](engine::GameObject& object) {
    object.AddComponent<ms::SpawnersModule>();
    rooms = object.AddComponent<ms::RoomsModule>();
    rooms->RegisterRoomPermissionLevel = 100;
    object.GetComponent<ms::AuthModule>()->GetPeerDataPermissionsLevel = 100;
  }}};
  Client& gameServer = master.GameServer();
  QeUnetHrxNetworkManager* manager = nullptr;
  std::shared_ptr<ms::RoomController> room;
  std::vector<std::string> joined;
  std::vector<std::string> left;

  void SetUp() override {
    // The game server's API modules talk to the master over the key holder's connection.
    const auto socket = gameServer.socket;
    ms::Hrx::Install<ms::HrxRoomsServer>(ms::HrxModulePlace::Server,
                                         [socket](const auto&) { return std::make_shared<ms::HrxRoomsServer>(socket); });
    ms::Hrx::Install<ms::HrxAuthServer>(ms::HrxModulePlace::Server,
                                        [socket](const auto&) { return std::make_shared<ms::HrxAuthServer>(socket); });
    manager = engine::GameObject::Create("NetworkManager")->AddComponent<QeUnetHrxNetworkManager>();
    manager->onPlayerJoined().Subscribe([this](const PlayerPtr& p) { joined.push_back(p->username()); });
    manager->onPlayerLeft().Subscribe([this](const PlayerPtr& p) { left.push_back(p->username()); });
    master.Pump([] { return true; });
    manager->StartServer(0, 50, false);
    ASSERT_TRUE(manager->IsServerActive());
  }

  // Registers the room as a spawned process would and hands it to the manager.
  void RegisterRoom(float accessTimeout = 90) {
    ms::RoomOptions options;
    options.RoomIp = "127.0.0.1";
    options.RoomPort = manager->ServerPort();
    options.AccessTimeoutPeriod = accessTimeout;
    options.Properties = net::StringMap{{"hrx.mapName", "Map"}};
    ms::Hrx::Server().Get<ms::HrxRoomsServer>()->RegisterRoom(
        options, [this](const std::shared_ptr<ms::RoomController>& controller, const auto& error) {
          ASSERT_NE(controller, nullptr) << error.value_or("");
          room = controller;
        });
    ASSERT_TRUE(master.Pump([&] { return room != nullptr; }));
    manager->OnRoomRegistered(room);
  }

  ms::RoomAccessPacket Access(Client& player) {
    std::optional<ms::RoomAccessPacket> access;
    ms::HrxRoomsClient(player.socket).GetAccess(room->RoomId(), [&](const ms::RoomAccessPacket* granted, const auto& e) {
      ASSERT_NE(granted, nullptr) << e.value_or("");
      access = *granted;
    });
    EXPECT_TRUE(master.Pump([&] { return access.has_value(); }));
    return access.value_or(ms::RoomAccessPacket{});
  }

  // A connection of a player's game client to the manager's server.
  std::shared_ptr<net::BaseClientSocket> Join() {
    auto socket = master.NewSocket();
    socket->Connect("127.0.0.1", manager->ServerPort());
    EXPECT_TRUE(master.Pump([&] { return socket->IsConnected(); }));
    return socket;
  }

  bool Admitted(const std::string& username) {
    for (const PlayerPtr& player : manager->GetPlayers()) {
      if (player->username() == username) return true;
    }
    return false;
  }

  // Lets `seconds` of the world's time pass.
  void Wait(double seconds) {
    const double until = engine::Time::realtimeSinceStartupAsDouble() + seconds;
    master.Pump([&] { return engine::Time::realtimeSinceStartupAsDouble() >= until; });
  }

  bool OnMaster(const PlayerPtr& player) { return rooms->GetRoom(room->RoomId())->HasPlayer(player->peerId()); }
};

TEST_F(AdmissionTest, APlayerWithItsTokenIsAdmittedWithItsAccountAndFoundByConnectionAndPeerId) {
  RegisterRoom();
  Client& ann = master.SignedIn("ann");
  const ms::RoomAccessPacket access = Access(ann);
  // The access the manager made: where to connect, the room, the scene and a fresh GUID.
  EXPECT_EQ(access.RoomIp, "127.0.0.1");
  EXPECT_EQ(access.RoomPort, manager->ServerPort());
  EXPECT_EQ(access.RoomId, room->RoomId());
  EXPECT_EQ(access.Properties.at("hrx.mapName"), "Map");
  EXPECT_EQ(access.Token.size(), 36u);
  EXPECT_NE(Access(master.SignedIn("bob")).Token, access.Token);

  const auto game = Join();
  game->SendMessage(3000, QeUnetHrxNetworkManager::AccessTokenBody(access.Token));
  ASSERT_TRUE(master.Pump([&] { return !joined.empty(); }));
  EXPECT_EQ(joined, std::vector<std::string>{"ann"});
  ASSERT_EQ(manager->GetPlayers().size(), 1u);
  const PlayerPtr player = manager->GetPlayers().front();
  EXPECT_EQ(player->username(), "ann");
  EXPECT_EQ(manager->GetPlayerByPeerId(player->peerId()), player);
  EXPECT_EQ(manager->GetPlayerByConn(player->unetConn), player);
  EXPECT_EQ(player->peerId(), master.MasterPeer(ann)->Id());
  EXPECT_TRUE(OnMaster(player));
  EXPECT_TRUE(game->IsConnected());
}

TEST_F(AdmissionTest, ATokenTheMasterDoesNotConfirmIsDisconnectedWithoutAdmission) {
  RegisterRoom(/*accessTimeout=*/1);
  Client& ann = master.SignedIn("ann");
  const ms::RoomAccessPacket used = Access(ann);
  const auto first = Join();
  first->SendMessage(3000, QeUnetHrxNetworkManager::AccessTokenBody(used.Token));
  ASSERT_TRUE(master.Pump([&] { return Admitted("ann"); }));
  const std::string expired = Access(master.SignedIn("bob")).Token;
  Wait(1.5);

  struct Case {
    std::string name;
    Bytes body;
  };
  const std::vector<Case> cases = {
      {"a token nobody was given", QeUnetHrxNetworkManager::AccessTokenBody("00000000-0000-0000-0000-000000000000")},
      {"a token already used", QeUnetHrxNetworkManager::AccessTokenBody(used.Token)},
      {"a token past its time", QeUnetHrxNetworkManager::AccessTokenBody(expired)},
      {"an empty token", QeUnetHrxNetworkManager::AccessTokenBody("")},
      {"a token too long", QeUnetHrxNetworkManager::AccessTokenBody(std::string(5000, 'a'))},
      {"a body without a whole string", Bytes{0x40, 0x00, 'a'}},
      {"no body", Bytes{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto game = Join();
    game->SendMessage(3000, c.body);
    EXPECT_TRUE(master.Pump([&] { return !game->IsConnected(); }));
  }
  EXPECT_EQ(joined, std::vector<std::string>{"ann"});
  EXPECT_EQ(manager->GetPlayers().size(), 1u);
  EXPECT_TRUE(first->IsConnected());
}

TEST_F(AdmissionTest, ATokenBeforeTheRoomExistsTwiceOrAfterAdmissionAdmitsNobodyElse) {
  // No room yet: refused without asking the master.
  const auto early = Join();
  early->SendMessage(3000, QeUnetHrxNetworkManager::AccessTokenBody("00000000-0000-0000-0000-000000000000"));
  EXPECT_TRUE(master.Pump([&] { return !early->IsConnected(); }));

  RegisterRoom();
  Client& ann = master.SignedIn("ann");
  const std::string first = Access(ann).Token;
  Client& bob = master.SignedIn("bob");
  const std::string second = Access(bob).Token;
  const auto game = Join();
  // The second token comes while the first is with the master, and another one after the
  // admission: the connection stays ann's alone.
  game->SendMessage(3000, QeUnetHrxNetworkManager::AccessTokenBody(first));
  game->SendMessage(3000, QeUnetHrxNetworkManager::AccessTokenBody(second));
  ASSERT_TRUE(master.Pump([&] { return Admitted("ann"); }));
  game->SendMessage(3000, QeUnetHrxNetworkManager::AccessTokenBody(second));
  Wait(0.5);
  EXPECT_EQ(joined, std::vector<std::string>{"ann"});
  EXPECT_EQ(manager->GetPlayers().size(), 1u);
  EXPECT_TRUE(game->IsConnected());
}

TEST_F(AdmissionTest, ALeavingPlayerGetsItsAnswerIsDroppedTwoSecondsLaterAndTheMasterHearsIt) {
  RegisterRoom();
  Client& ann = master.SignedIn("ann");
  const auto game = Join();
  bool answered = false;
  game->SetHandler(30001, [&](const net::IncommingMessagePtr&) { answered = true; });
  game->SendMessage(3000, QeUnetHrxNetworkManager::AccessTokenBody(Access(ann).Token));
  ASSERT_TRUE(master.Pump([&] { return Admitted("ann"); }));
  const PlayerPtr player = manager->GetPlayers().front();

  game->SendMessage(30000);
  ASSERT_TRUE(master.Pump([&] { return answered; }));
  const double answeredAt = engine::Time::realtimeSinceStartupAsDouble();
  ASSERT_TRUE(master.Pump([&] { return !game->IsConnected(); }, std::chrono::seconds(5)));
  EXPECT_GE(engine::Time::realtimeSinceStartupAsDouble() - answeredAt, 1.9);
  ASSERT_TRUE(master.Pump([&] { return !left.empty(); }));
  EXPECT_EQ(left, std::vector<std::string>{"ann"});
  EXPECT_TRUE(manager->GetPlayers().empty());
  EXPECT_EQ(manager->GetPlayerByPeerId(player->peerId()), nullptr);
  EXPECT_EQ(manager->GetPlayerByConn(player->unetConn), nullptr);
  ASSERT_TRUE(master.Pump([&] { return !OnMaster(player); }));
  // Ann may come back: the master gives her a new access.
  EXPECT_EQ(Access(ann).Token.size(), 36u);
}

TEST_F(AdmissionTest, AConnectionThatKeepsSendingUnknownMessagesIsDroppedAndTheOthersPlayOn) {
  RegisterRoom();
  Client& ann = master.SignedIn("ann");
  const auto annGame = Join();
  annGame->SendMessage(3000, QeUnetHrxNetworkManager::AccessTokenBody(Access(ann).Token));
  ASSERT_TRUE(master.Pump([&] { return Admitted("ann"); }));

  const auto noisy = Join();
  std::optional<net::ResponseStatus> status;
  noisy->SendMessage(777, Bytes{1, 2, 3}, [&](net::ResponseStatus s, const net::IncommingMessagePtr&) { status = s; });
  ASSERT_TRUE(master.Pump([&] { return status.has_value(); }));
  EXPECT_EQ(*status, net::ResponseStatus::NotHandled);
  for (int i = 0; i < 10; ++i) noisy->SendMessage(static_cast<std::int16_t>(900 + i), Bytes{0xff});
  EXPECT_TRUE(master.Pump([&] { return !noisy->IsConnected(); }));

  // Bytes that are no message at all, straight on the transport.
  engine::NetworkError error{};
  engine::ConnectionConfig config;
  config.AddChannel(engine::QosType::Reliable);
  const int host = engine::NetworkTransport::AddHost(engine::HostTopology(config, 1), 0);
  const int raw = engine::NetworkTransport::Connect(host, "127.0.0.1", manager->ServerPort(), error);
  Wait(0.2);
  const Bytes garbage = {0xde, 0xad, 0xbe, 0xef, 0x00, 0x01};
  engine::NetworkTransport::Send(host, raw, 0, garbage, error);
  Wait(0.2);

  bool answered = false;
  annGame->SetHandler(30001, [&](const net::IncommingMessagePtr&) { answered = true; });
  annGame->SendMessage(30000);
  EXPECT_TRUE(master.Pump([&] { return answered; }));
  EXPECT_TRUE(Admitted("ann"));
}

}  // namespace
}  // namespace QeHrx

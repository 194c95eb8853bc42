// The game server's admission of players against the master's real rooms and accounts
// modules, in process on the test driver's clocks: a room registered by a key holder, the
// manager answering the master's access requests with fresh tokens, players presenting them
// (3000) from game clients in worlds of their own over the in-process transport, orderly
// leaving (30000, 30001), and what a misbehaving connection gets.

#include "gameserver/network/qe_unet_hrx_network_manager.h"

#include "game_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/net/network_client.h"
#include "engine/net/network_server.h"
#include "engine/net/network_transport.h"
#include "engine/testing/driver.h"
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

using Testing::GameClient;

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
  std::vector<std::unique_ptr<GameClient>> clients;

  void SetUp() override {
    // The game server's API modules talk to the master over the key holder's connection.
    const auto socket = gameServer.socket;
    ms::Hrx::Install<ms::HrxRoomsServer>(ms::HrxModulePlace::Server,
                                         [socket](const auto&) { return std::make_shared<ms::HrxRoomsServer>(socket); });
    ms::Hrx::Install<ms::HrxAuthServer>(ms::HrxModulePlace::Server,
                                        [socket](const auto&) { return std::make_shared<ms::HrxAuthServer>(socket); });
    engine::GameObject* object = engine::GameObject::Create("NetworkManager");
    object->SetActive(false);
    manager = object->AddComponent<QeUnetHrxNetworkManager>();
    manager->installGameTransport = false;
    object->SetActive(true);
    manager->onPlayerJoined().Subscribe([this](const PlayerPtr& p) { joined.push_back(p->username()); });
    manager->onPlayerLeft().Subscribe([this](const PlayerPtr& p) { left.push_back(p->username()); });
    manager->StartServer(0, 50, false);
    ASSERT_TRUE(engine::NetworkServer::active());
  }

  // A stop lets every player leave; stop here, while the lists the handlers fill still live.
  void TearDown() override {
    if (engine::NetworkServer::active()) manager->StopServer();
  }

  // Steps the master's world, and the game clients' worlds beside it, until `done` holds.
  bool Pump(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return master.Pump(
        [&] {
          for (auto& client : clients) client->Step();
          return done();
        },
        limit);
  }

  // Lets `seconds` of the world's time pass.
  void Wait(double seconds) {
    const double until = engine::Time::realtimeSinceStartupAsDouble() + seconds;
    Pump([&] { return engine::Time::realtimeSinceStartupAsDouble() >= until; });
  }

  // Registers the room as a spawned process would and hands it to the manager.
  void RegisterRoom(float accessTimeout = 90) {
    ms::RoomOptions options;
    options.RoomIp = "127.0.0.1";
    options.RoomPort = engine::NetworkServer::listenPort();
    options.AccessTimeoutPeriod = accessTimeout;
    options.Properties = net::StringMap{{"hrx.mapName", "Map"}};
    ms::Hrx::Server().Get<ms::HrxRoomsServer>()->RegisterRoom(
        options, [this](const std::shared_ptr<ms::RoomController>& controller, const auto& error) {
          ASSERT_NE(controller, nullptr) << error.value_or("");
          room = controller;
        });
    ASSERT_TRUE(Pump([&] { return room != nullptr; }));
    manager->OnRoomRegistered(room);
  }

  ms::RoomAccessPacket Access(Client& player) {
    std::optional<ms::RoomAccessPacket> access;
    ms::HrxRoomsClient(player.socket).GetAccess(room->RoomId(), [&](const ms::RoomAccessPacket* granted, const auto& e) {
      ASSERT_NE(granted, nullptr) << e.value_or("");
      access = *granted;
    });
    EXPECT_TRUE(Pump([&] { return access.has_value(); }));
    return access.value_or(ms::RoomAccessPacket{});
  }

  // A game client started with `access`: it connects and presents the access's token.
  GameClient& Join(const ms::RoomAccessPacket& access) {
    clients.push_back(std::make_unique<GameClient>());
    GameClient& client = *clients.back();
    client.Start(access);
    EXPECT_TRUE(Pump([&] { return client.Connected(); }));
    return client;
  }
  // A game client connected with a token nobody presents.
  GameClient& Connect() {
    ms::RoomAccessPacket access;
    access.RoomIp = "127.0.0.1";
    access.RoomPort = engine::NetworkServer::listenPort();
    return Join(access);
  }

  bool Admitted(const std::string& username) {
    for (const PlayerPtr& player : manager->GetPlayers()) {
      if (player->username() == username) return true;
    }
    return false;
  }

  bool OnMaster(const PlayerPtr& player) { return rooms->GetRoom(room->RoomId())->HasPlayer(player->peerId()); }
};

TEST_F(AdmissionTest, APlayerWithItsTokenIsAdmittedWithItsAccountAndFoundByConnectionAndPeerId) {
  RegisterRoom();
  Client& ann = master.SignedIn("ann");
  const ms::RoomAccessPacket access = Access(ann);
  // The access the manager made: where to connect, the room, the scene and a fresh GUID.
  EXPECT_EQ(access.RoomIp, "127.0.0.1");
  EXPECT_EQ(access.RoomPort, engine::NetworkServer::listenPort());
  EXPECT_EQ(access.RoomId, room->RoomId());
  EXPECT_EQ(access.Properties.at("hrx.mapName"), "Map");
  EXPECT_EQ(access.Token.size(), 36u);
  EXPECT_NE(Access(master.SignedIn("bob")).Token, access.Token);

  GameClient& game = Join(access);
  ASSERT_TRUE(Pump([&] { return !joined.empty(); }));
  EXPECT_EQ(joined, std::vector<std::string>{"ann"});
  ASSERT_EQ(manager->GetPlayers().size(), 1u);
  const PlayerPtr player = manager->GetPlayers().front();
  EXPECT_EQ(player->username(), "ann");
  EXPECT_EQ(manager->GetPlayerByPeerId(player->peerId()), player);
  EXPECT_EQ(manager->GetPlayerByConn(player->unetConn), player);
  EXPECT_EQ(player->peerId(), master.MasterPeer(ann)->Id());
  EXPECT_TRUE(OnMaster(player));
  EXPECT_TRUE(game.Connected());
  // The client sent its token once and forgot it.
  EXPECT_TRUE(game.In([] { return QeUnetHrxNetworkManager::Class().roomAccessToken.empty(); }));
}

TEST_F(AdmissionTest, ATokenTheMasterDoesNotConfirmIsDisconnectedWithoutAdmission) {
  RegisterRoom(/*accessTimeout=*/1);
  Client& ann = master.SignedIn("ann");
  const ms::RoomAccessPacket used = Access(ann);
  GameClient& first = Join(used);
  ASSERT_TRUE(Pump([&] { return Admitted("ann"); }));
  ms::RoomAccessPacket expired = Access(master.SignedIn("bob"));
  // The master sweeps lapsed tokens once a second.
  Wait(2.5);

  struct Case {
    std::string name;
    std::string token;
  };
  const std::vector<Case> cases = {
      {"a token nobody was given", "00000000-0000-0000-0000-000000000000"},
      {"a token already used", used.Token},
      {"a token past its time", expired.Token},
      {"a token too long", std::string(5000, 'a')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameClient& game = Connect();
    game.SendToken(c.token);
    EXPECT_TRUE(Pump([&] { return !game.Connected(); }));
  }
  // A client started without a token sends none, and stays connected unadmitted; one that
  // sends an empty token is disconnected.
  GameClient& empty = Connect();
  Wait(0.5);
  EXPECT_TRUE(empty.Connected());
  empty.SendToken("");
  EXPECT_TRUE(Pump([&] { return !empty.Connected(); }));
  EXPECT_EQ(joined, std::vector<std::string>{"ann"});
  EXPECT_EQ(manager->GetPlayers().size(), 1u);
  EXPECT_TRUE(first.Connected());
}

TEST_F(AdmissionTest, ATokenBeforeTheRoomExistsIsRefusedAndOneWhileTheFirstIsCheckedGoesToTheMaster) {
  // No room yet: refused without asking the master.
  GameClient& early = Connect();
  early.SendToken("00000000-0000-0000-0000-000000000000");
  EXPECT_TRUE(Pump([&] { return !early.Connected(); }));

  RegisterRoom();
  Client& ann = master.SignedIn("ann");
  const std::string token = Access(ann).Token;
  GameClient& game = Connect();
  // The same token again while the first is with the master: the master confirms it once
  // and refuses it the second time, which ends the connection; nobody stays admitted.
  game.SendToken(token);
  game.SendToken(token);
  ASSERT_TRUE(Pump([&] { return !game.Connected(); }));
  Wait(0.5);
  EXPECT_TRUE(manager->GetPlayers().empty());
  EXPECT_EQ(joined.size(), left.size());
}

// Every token goes to the master, an admitted connection's too: the spent one is refused
// and its connection dropped, and its player leaves.
TEST_F(AdmissionTest, ATokenPresentedAgainAfterAdmissionIsRefusedByTheMaster) {
  RegisterRoom();
  Client& ann = master.SignedIn("ann");
  const ms::RoomAccessPacket access = Access(ann);
  GameClient& game = Join(access);
  ASSERT_TRUE(Pump([&] { return Admitted("ann"); }));
  game.SendToken(access.Token);
  EXPECT_TRUE(Pump([&] { return !game.Connected() && !left.empty(); }));
  EXPECT_EQ(left, std::vector<std::string>{"ann"});
  EXPECT_TRUE(manager->GetPlayers().empty());
}

// A stop takes the players with the connections: nothing looks up a freed connection, and
// the master hears that they left.
TEST_F(AdmissionTest, StoppingTheServerLetsEveryPlayerLeave) {
  RegisterRoom();
  Client& ann = master.SignedIn("ann");
  Join(Access(ann));
  ASSERT_TRUE(Pump([&] { return Admitted("ann"); }));
  const PlayerPtr player = manager->GetPlayers().front();
  manager->StopServer();
  EXPECT_TRUE(manager->GetPlayers().empty());
  EXPECT_EQ(manager->GetPlayerByConn(player->unetConn), nullptr);
  EXPECT_EQ(manager->GetPlayerByPeerId(player->peerId()), nullptr);
  EXPECT_EQ(left, std::vector<std::string>{"ann"});
  EXPECT_TRUE(Pump([&] { return !OnMaster(player); }));
}

// A server that stops with its process leaves its players to the master, which ends the
// room with the process's connection: no report goes out to meet that connection closing.
TEST_F(AdmissionTest, AServerStoppingWithItsProcessReportsNoLeavers) {
  RegisterRoom();
  Client& ann = master.SignedIn("ann");
  Join(Access(ann));
  ASSERT_TRUE(Pump([&] { return Admitted("ann"); }));
  const PlayerPtr player = manager->GetPlayers().front();
  engine::Application::Quit();
  manager->StopServer();
  EXPECT_EQ(left, std::vector<std::string>{"ann"}) << "it leaves the game server all the same";
  Wait(0.5);
  EXPECT_TRUE(OnMaster(player));
}

// A local game asked for while a server runs replaces it instead of trying ports for ever.
TEST_F(AdmissionTest, StartLocalWhileAServerRunsHostsInItsPlace) {
  manager->StartLocal();
  EXPECT_TRUE(engine::NetworkServer::active());
  EXPECT_NE(manager->client(), nullptr);
  manager->StartLocal();
  EXPECT_TRUE(engine::NetworkServer::active());
  EXPECT_TRUE(engine::NetworkServer::localClientActive());
  manager->StopHost();
}

TEST_F(AdmissionTest, ALeavingPlayerGetsItsAnswerIsDroppedTwoSecondsLaterAndTheMasterHearsIt) {
  RegisterRoom();
  Client& ann = master.SignedIn("ann");
  GameClient& game = Join(Access(ann));
  ASSERT_TRUE(Pump([&] { return Admitted("ann"); }));
  const PlayerPtr player = manager->GetPlayers().front();

  // A second Disconnect before the answer sends nothing more.
  game.Leave();
  game.Leave();
  // The answer stops the client; the server's end closes after the delay.
  ASSERT_TRUE(Pump([&] { return game.Stopped(); }));
  ASSERT_TRUE(Pump([&] { return !left.empty(); }, std::chrono::seconds(5)));
  EXPECT_EQ(left, std::vector<std::string>{"ann"});
  EXPECT_TRUE(manager->GetPlayers().empty());
  EXPECT_EQ(manager->GetPlayerByPeerId(player->peerId()), nullptr);
  EXPECT_EQ(manager->GetPlayerByConn(player->unetConn), nullptr);
  ASSERT_TRUE(Pump([&] { return !OnMaster(player); }));
  // Ann may come back: the master gives her a new access.
  EXPECT_EQ(Access(ann).Token.size(), 36u);
}

TEST_F(AdmissionTest, TheServerDropsALeaverThatStaysConnectedAfterTheDelay) {
  RegisterRoom();
  Client& ann = master.SignedIn("ann");
  GameClient& game = Join(Access(ann));
  ASSERT_TRUE(Pump([&] { return Admitted("ann"); }));
  // A client that asks to leave but ignores the answer.
  bool answered = false;
  game.In([&] {
    game.manager->client()->RegisterHandler(30001, [&](engine::NetworkMessage&) { answered = true; });
    game.manager->client()->Send(30000, engine::EmptyMessage{});
  });
  ASSERT_TRUE(Pump([&] { return answered; }));
  const double answeredAt = engine::Time::realtimeSinceStartupAsDouble();
  Wait(1.5);
  EXPECT_TRUE(Admitted("ann"));
  ASSERT_TRUE(Pump([&] { return !Admitted("ann"); }, std::chrono::seconds(5)));
  EXPECT_GE(engine::Time::realtimeSinceStartupAsDouble() - answeredAt, 1.9);
  EXPECT_TRUE(Pump([&] { return !game.Connected(); }));
}

// A game server that died mid-match never answers: the leaving client stops by itself
// rather than wait out the transport's time-out of minutes.
TEST_F(AdmissionTest, ALeaverWhoseServerNeverAnswersStopsAfterTheAnswerTimeOut) {
  RegisterRoom();
  Client& ann = master.SignedIn("ann");
  GameClient& game = Join(Access(ann));
  ASSERT_TRUE(Pump([&] { return Admitted("ann"); }));
  engine::NetworkServer::RegisterHandler(30000, [](engine::NetworkMessage&) {});
  const double leftAt = game.In([] { return engine::Time::realtimeSinceStartupAsDouble(); });
  game.Leave();
  ASSERT_TRUE(Pump([&] { return game.Stopped(); }, std::chrono::seconds(10)));
  const double waited = game.In([] { return engine::Time::realtimeSinceStartupAsDouble(); }) - leftAt;
  EXPECT_GE(waited, QeUnetHrxNetworkManager::DisconnectAnswerSeconds);
  EXPECT_LT(waited, QeUnetHrxNetworkManager::DisconnectAnswerSeconds + 1);
}

TEST_F(AdmissionTest, GarbageAndUnknownMessagesDropTheirSenderAndTheOthersPlayOn) {
  RegisterRoom();
  Client& ann = master.SignedIn("ann");
  GameClient& annGame = Join(Access(ann));
  ASSERT_TRUE(Pump([&] { return Admitted("ann"); }));

  struct Case {
    std::string name;
    std::int16_t type;
    Bytes body;
  };
  const std::vector<Case> cases = {
      {"a message type nobody handles", 777, {1, 2, 3}},
      {"a token message without a whole string", 3000, {0x40, 0x00, 'a'}},
      {"a token message without a body", 3000, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameClient& noisy = Connect();
    for (int i = 0; i < 10; ++i) noisy.SendBytes(c.type, c.body);
    EXPECT_TRUE(Pump([&] { return !noisy.Connected(); }));
  }
  // Bytes that are no message at all, straight on the transport.
  GameClient& raw = Connect();
  raw.In([&] {
    const Bytes garbage = {0xde, 0xad, 0xbe, 0xef, 0x00, 0x01, 0x02};
    for (int i = 0; i < 10; ++i) raw.manager->client()->connection()->SendBytes(garbage, 0);
  });
  EXPECT_TRUE(Pump([&] { return !raw.Connected(); }));

  EXPECT_TRUE(Admitted("ann"));
  EXPECT_TRUE(annGame.Connected());
  annGame.Leave();
  EXPECT_TRUE(Pump([&] { return !Admitted("ann"); }, std::chrono::seconds(5)));
  EXPECT_EQ(joined, std::vector<std::string>{"ann"});
}

// A connection dropped for garbage while the master checks its token: the master counted the
// player in, and hears it left, so that the player may come back with a new access.
TEST_F(AdmissionTest, APlayerDroppedWhileItsTokenIsCheckedMayComeBack) {
  RegisterRoom();
  Client& ann = master.SignedIn("ann");
  GameClient& game = Connect();
  // The token, then garbage in the same frame: the token is with the master when the
  // connection goes.
  game.SendToken(Access(ann).Token);
  for (int i = 0; i < 10; ++i) game.SendBytes(777, {1, 2, 3});
  ASSERT_TRUE(Pump([&] { return !game.Connected(); }));
  Wait(0.5);
  EXPECT_TRUE(joined.empty());
  EXPECT_TRUE(manager->GetPlayers().empty());
  EXPECT_FALSE(rooms->GetRoom(room->RoomId())->HasPlayer(master.MasterPeer(ann)->Id()));

  GameClient& again = Join(Access(ann));
  ASSERT_TRUE(Pump([&] { return Admitted("ann"); }));
  EXPECT_TRUE(again.Connected());
  EXPECT_TRUE(OnMaster(manager->GetPlayers().front()));
}

// The same master peer admitted on a new connection while its earlier one still stands (a
// phone that came back before its old connection's close arrived): the earlier one leaves
// and goes, the player is counted once, and the earlier connection's close reports nothing.
TEST_F(AdmissionTest, APlayerAdmittedAgainOnANewConnectionReplacesItsEarlierOne) {
  RegisterRoom();
  Client& ann = master.SignedIn("ann");
  GameClient& first = Join(Access(ann));
  ASSERT_TRUE(Pump([&] { return Admitted("ann"); }));
  const PlayerPtr earlier = manager->GetPlayers().front();
  const int earlierId = earlier->unetConn->connectionId;
  // The master let her go (a report of her leaving crossed her coming back).
  rooms->GetRoom(room->RoomId())->OnPlayerLeft(earlier->peerId());

  GameClient& second = Join(Access(ann));
  ASSERT_TRUE(Pump([&] { return joined.size() == 2; }));
  ASSERT_EQ(manager->GetPlayers().size(), 1u);
  const PlayerPtr player = manager->GetPlayers().front();
  EXPECT_NE(player, earlier);
  EXPECT_EQ(manager->GetPlayerByPeerId(player->peerId()), player);
  EXPECT_EQ(left, std::vector<std::string>{"ann"}) << "the earlier one left once";
  ASSERT_TRUE(Pump([&] { return !first.Connected(); })) << "and its connection goes";
  ASSERT_TRUE(Pump([&] { return engine::NetworkServer::FindConnection(earlierId) == nullptr; }));
  Wait(0.5);
  EXPECT_EQ(left, std::vector<std::string>{"ann"}) << "its close reports nothing more";
  EXPECT_TRUE(OnMaster(player)) << "the master still counts her in";
  EXPECT_TRUE(second.Connected());
  EXPECT_EQ(manager->GetPlayers().size(), 1u);

  second.Leave();
  ASSERT_TRUE(Pump([&] { return left.size() == 2; }, std::chrono::seconds(5)));
  EXPECT_TRUE(manager->GetPlayers().empty());
  EXPECT_TRUE(Pump([&] { return !OnMaster(player); }));
}

// Connections that never present a token hold no slot for long, no more than a few per
// address, and none of what they send reaches the game: a player with a token still gets in.
TEST_F(AdmissionTest, ConnectionsWithoutATokenNeitherKeepPlayersOutNorReachTheGame) {
  RegisterRoom();
  std::vector<GameClient*> squatters;
  const int bound = QeUnetHrxNetworkManager::Bounds().tokenlessPerAddress;
  for (int i = 0; i < bound + 2; ++i) {
    clients.push_back(std::make_unique<GameClient>(false, "10.9.9.9"));
    GameClient& squatter = *clients.back();
    ms::RoomAccessPacket access;
    access.RoomIp = "127.0.0.1";
    access.RoomPort = engine::NetworkServer::listenPort();
    squatter.Start(access);
    squatters.push_back(&squatter);
  }
  Wait(0.5);
  int connected = 0;
  for (GameClient* squatter : squatters) {
    if (!squatter->Connected()) continue;
    ++connected;
    // Ready (sent as it connected), a player and a message of the game: none of it reaches
    // past the layer.
    squatter->In([&] { engine::ClientScene::AddPlayer(squatter->manager->client()->connection(), 0); });
    squatter->SendBytes(4005, {1, 2, 3});
  }
  EXPECT_EQ(connected, bound) << "all of them connected within the grace: the newest are refused";
  Wait(0.5);
  for (engine::NetworkConnection* conn : engine::NetworkServer::connections()) {
    if (!conn) continue;
    EXPECT_FALSE(conn->isReady);
  }

  Client& ann = master.SignedIn("ann");
  GameClient& game = Join(Access(ann));
  ASSERT_TRUE(Pump([&] { return Admitted("ann"); }));
  EXPECT_TRUE(manager->GetPlayers().front()->unetConn->isReady) << "its Ready took effect with its admission";

  // In time the squatters go; ann stays.
  EXPECT_TRUE(Pump(
      [&] {
        for (GameClient* squatter : squatters)
          if (squatter->Connected()) return false;
        return true;
      },
      std::chrono::seconds(15)));
  EXPECT_TRUE(game.Connected());
  EXPECT_TRUE(Admitted("ann"));
}

// At its address's bound, a newcomer takes the place of the oldest connection there that
// has held it past the grace without a token, never of one whose token is being checked.
TEST_F(AdmissionTest, ANewcomerFromAFullAddressDisplacesItsOldestTokenlessConnectionPastTheGrace) {
  RegisterRoom();
  const auto& bounds = QeUnetHrxNetworkManager::Bounds();
  ms::RoomAccessPacket tokenless;
  tokenless.RoomIp = "127.0.0.1";
  tokenless.RoomPort = engine::NetworkServer::listenPort();
  std::vector<GameClient*> held;
  for (int i = 0; i < bounds.tokenlessPerAddress; ++i) {
    clients.push_back(std::make_unique<GameClient>(false, "10.9.9.8"));
    clients.back()->Start(tokenless);
    held.push_back(clients.back().get());
    Wait(0.05);  // connected in turn: the first is the oldest
  }
  ASSERT_TRUE(Pump([&] {
    for (GameClient* squatter : held)
      if (!squatter->Connected()) return false;
    return true;
  }));
  Wait(bounds.graceSeconds);
  // A player from the same address, with a token: in, in the oldest one's place.
  Client& ann = master.SignedIn("ann");
  clients.push_back(std::make_unique<GameClient>(false, "10.9.9.8"));
  GameClient& game = *clients.back();
  game.Start(Access(ann));
  ASSERT_TRUE(Pump([&] { return Admitted("ann"); }, std::chrono::seconds(2)));
  EXPECT_FALSE(held.front()->Connected()) << "the oldest went";
  for (std::size_t i = 1; i < held.size(); ++i) EXPECT_TRUE(held[i]->Connected()) << i;
  EXPECT_TRUE(game.Connected());
}

}  // namespace
}  // namespace QeHrx

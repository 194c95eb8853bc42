// A phone that drops off the network mid-match says nothing: the game server sees it leave at
// the connection time-out of 180 s on its clock (not when a resend of the transport's falls
// due), and the master, told at once, grants the player a fresh access, with which she is
// admitted again. The game server and the phones talk over the game's reliable UDP on
// loopback, the game server and the master over the in-process transport: the game server's
// world opens its listening host on the game's transport and its connection to the master
// on the in-process one, as a deployed game server reaches its master over a socket of its
// own. Every clock is the test driver's, so the wait takes no wall time; only the game
// server's clock is moved on by the 180 s.

#include "gameserver/network/qe_unet_hrx_network_manager.h"

#include "game_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/net/memory_transport.h"
#include "engine/net/network_server.h"
#include "engine/net/network_transport.h"
#include "engine/testing/driver.h"
#include "engine/testing/free_port.h"
#include "gameserver/transport/lidgren_network_transport.h"
#include "masterserver/modules/auth_module.h"
#include "masterserver/modules/hrx_auth_server.h"
#include "masterserver/modules/hrx_security.h"
#include "masterserver/modules/rooms/hrx_rooms_client.h"
#include "masterserver/modules/rooms/hrx_rooms_server.h"
#include "masterserver/modules/rooms/room_controller.h"
#include "masterserver/modules/rooms/rooms_module.h"
#include "masterserver/modules/spawners/spawners_module.h"
#include "masterserver/modules/testing/master_fixture.h"
#include "masterserver/net/client_socket_unet.h"
#include "masterserver/net/hrx.h"
#include "masterserver/net/hrx_advanced_settings.h"
#include "masterserver/net/hrx_op_codes.h"
#include "masterserver/net/server_socket_unet.h"

namespace QeHrx {
namespace {

namespace ms = Vessik::MasterServer;
namespace net = Vessik::Networking;
using Client = ms::Testing::MasterFixture::Client;
using Testing::GameClient;

// A world's transport that opens listening hosts (a port given) on the game's transport and
// connecting ones (port 0) on the in-process transport, each under an id of its own.
class GameServerSideTransport final : public engine::INetworkTransport {
 public:
  void Init() override {
    memory_.Init();
    game_.Init();
  }
  bool IsStarted() const override { return memory_.IsStarted() && game_.IsStarted(); }
  void Shutdown() override {
    memory_.Shutdown();
    game_.Shutdown();
    hosts_.clear();
  }
  int AddHost(const engine::HostTopology& topology, int port) override {
    engine::INetworkTransport& inner = port == 0 ? static_cast<engine::INetworkTransport&>(memory_) : game_;
    const int id = inner.AddHost(topology, port);
    if (id == -1) return -1;
    hosts_[nextId_] = {&inner, id};
    return nextId_++;
  }
  bool RemoveHost(int hostId) override {
    const auto host = Find(hostId);
    if (!host) return false;
    hosts_.erase(hostId);
    return host->first->RemoveHost(host->second);
  }
  int HostPort(int hostId) const override {
    const auto host = Find(hostId);
    return host ? host->first->HostPort(host->second) : 0;
  }
  int Connect(int hostId, const std::string& address, int port, engine::NetworkError& error) override {
    const auto host = Find(hostId, &error);
    return host ? host->first->Connect(host->second, address, port, error) : 0;
  }
  bool Disconnect(int hostId, int connectionId, engine::NetworkError& error) override {
    const auto host = Find(hostId, &error);
    return host && host->first->Disconnect(host->second, connectionId, error);
  }
  bool Send(int hostId, int connectionId, int channelId, std::span<const std::uint8_t> bytes,
            engine::NetworkError& error) override {
    const auto host = Find(hostId, &error);
    return host && host->first->Send(host->second, connectionId, channelId, bytes, error);
  }
  void SendToMany(int hostId, std::span<const int> connectionIds, int channelId, std::span<const std::uint8_t> bytes,
                  std::span<engine::SendOutcome> outcomes) override {
    if (const auto host = Find(hostId)) {
      host->first->SendToMany(host->second, connectionIds, channelId, bytes, outcomes);
    } else {
      for (std::size_t i = 0; i < connectionIds.size(); ++i) outcomes[i] = {false, engine::NetworkError::WrongHost};
    }
  }
  engine::ReceivedEvent Receive(int hostId, std::span<std::uint8_t> buffer) override {
    engine::NetworkError error = engine::NetworkError::Ok;
    const auto host = Find(hostId, &error);
    if (!host) return {.error = error};
    return host->first->Receive(host->second, buffer);
  }
  std::string RemoteAddress(int hostId, int connectionId) const override {
    const auto host = Find(hostId);
    return host ? host->first->RemoteAddress(host->second, connectionId) : std::string();
  }
  bool SetConnectFilter(int hostId, ConnectFilter filter) override {
    const auto host = Find(hostId);
    return host && host->first->SetConnectFilter(host->second, std::move(filter));
  }

 private:
  using Host = std::pair<engine::INetworkTransport*, int>;
  std::optional<Host> Find(int hostId, engine::NetworkError* error = nullptr) const {
    const auto it = hosts_.find(hostId);
    if (it != hosts_.end()) return it->second;
    if (error) *error = engine::NetworkError::WrongHost;
    return std::nullopt;
  }

  engine::MemoryTransport memory_;
  Korvane::LidgrenNetworkTransport game_;
  std::map<int, Host> hosts_;
  int nextId_ = 1;
};

class DroppedPhoneTest : public ::testing::Test {
 protected:
  ms::RoomsModule* rooms = nullptr;
  ms::Testing::MasterFixture master{{.addModules = [this](engine::GameObject& object) {
    object.AddComponent<ms::SpawnersModule>();
    rooms = object.AddComponent<ms::RoomsModule>();
    rooms->RegisterRoomPermissionLevel = 100;
    object.GetComponent<ms::AuthModule>()->GetPeerDataPermissionsLevel = 100;
  }}};
  // The game server's world, stepped in each of the master's frames.
  engine::testing::TestWorld server;
  QeUnetHrxNetworkManager* manager = nullptr;
  std::shared_ptr<net::BaseClientSocket> toMaster;
  std::shared_ptr<ms::RoomController> room;
  std::vector<std::string> joined;
  std::vector<std::string> left;
  std::vector<std::unique_ptr<GameClient>> phones;

  template <class F>
  auto OnServer(F&& work) {
    engine::World::Scope scope(server.world());
    return work();
  }

  void SetUp() override {
    OnServer([&] {
      ms::Hrx::Setup([](ms::HrxAdvancedSettings& settings) {
        settings.ServerSocketFactory = [] { return std::make_shared<net::ServerSocketUnet>(); };
        settings.ClientSocketFactory = [] { return std::make_shared<net::ClientSocketUnet>(); };
      });
      engine::NetworkTransport::SetActive(std::make_shared<GameServerSideTransport>());
      toMaster = std::make_shared<net::ClientSocketUnet>();
      toMaster->Connect("127.0.0.1", master.Port());
    });
    ASSERT_TRUE(Pump([&] { return OnServer([&] { return toMaster->IsConnected(); }); }));
    // The game server's key, as a spawned process presents it.
    std::optional<std::string> aesKey;
    OnServer([&] {
      ms::HrxSecurity(toMaster).GetAesKey([&](const std::optional<std::string>& key) { aesKey = key.value_or(""); },
                                          toMaster);
    });
    ASSERT_TRUE(Pump([&] { return aesKey.has_value(); }));
    std::optional<net::ResponseStatus> permission;
    OnServer([&] {
      const std::string key = "game-server-key";
      toMaster->SendMessage(net::HrxOpCodes::RequestPermissionLevel, std::vector<std::uint8_t>(key.begin(), key.end()),
                            [&](net::ResponseStatus status, const net::IncommingMessagePtr&) { permission = status; });
    });
    ASSERT_TRUE(Pump([&] { return permission.has_value(); }));
    ASSERT_EQ(*permission, net::ResponseStatus::Success);

    OnServer([&] {
      const auto socket = toMaster;
      ms::Hrx::Install<ms::HrxRoomsServer>(ms::HrxModulePlace::Server,
                                           [socket](const auto&) { return std::make_shared<ms::HrxRoomsServer>(socket); });
      ms::Hrx::Install<ms::HrxAuthServer>(ms::HrxModulePlace::Server,
                                          [socket](const auto&) { return std::make_shared<ms::HrxAuthServer>(socket); });
      engine::GameObject* object = engine::GameObject::Create("NetworkManager");
      object->SetActive(false);
      manager = object->AddComponent<QeUnetHrxNetworkManager>();
      manager->installGameTransport = false;  // the world's own, above
      object->SetActive(true);
      manager->onPlayerJoined().Subscribe([this](const PlayerPtr& p) { joined.push_back(p->username()); });
      manager->onPlayerLeft().Subscribe([this](const PlayerPtr& p) { left.push_back(p->username()); });
      manager->StartServer(engine::testing::FreePort(), 50, false);
    });
    ASSERT_TRUE(OnServer([] { return engine::NetworkServer::active(); }));

    OnServer([&] {
      ms::RoomOptions options;
      options.RoomIp = "127.0.0.1";
      options.RoomPort = engine::NetworkServer::listenPort();
      options.Properties = net::StringMap{{"hrx.mapName", "Map"}};
      ms::Hrx::Server().Get<ms::HrxRoomsServer>()->RegisterRoom(
          options, [this](const std::shared_ptr<ms::RoomController>& controller, const auto& error) {
            ASSERT_NE(controller, nullptr) << error.value_or("");
            room = controller;
          });
    });
    ASSERT_TRUE(Pump([&] { return room != nullptr; }));
    OnServer([&] { manager->OnRoomRegistered(room); });
  }

  void TearDown() override {
    OnServer([&] {
      if (engine::NetworkServer::active()) manager->StopServer();
      room.reset();
      // The socket's host is on this world's transport: closed here, not from the master's world.
      if (toMaster) toMaster->Disconnect();
      toMaster.reset();
    });
  }

  // Steps the master's world, and the game server's and the phones' worlds beside it, until
  // `done` holds.
  bool Pump(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return master.Pump(
        [&] {
          server.Step();
          for (auto& phone : phones) phone->Step();
          // The phones' datagrams cross the machine's loopback, not the test's worlds.
          std::this_thread::yield();
          return done();
        },
        limit);
  }

  std::optional<bool> AccessGranted(Client& player, ms::RoomAccessPacket* granted = nullptr) {
    std::optional<bool> answer;
    ms::HrxRoomsClient(player.socket).GetAccess(room->RoomId(), [&](const ms::RoomAccessPacket* access, const auto&) {
      answer = access != nullptr;
      if (access && granted) *granted = *access;
    });
    if (!Pump([&] { return answer.has_value(); })) return std::nullopt;
    return answer;
  }

  bool Admitted(const std::string& username) {
    return OnServer([&] {
      for (const PlayerPtr& player : manager->GetPlayers())
        if (player->username() == username) return true;
      return false;
    });
  }

  // A phone of its own world started with `access` over the game's transport, until admitted.
  GameClient& Join(const std::string& username, const ms::RoomAccessPacket& access) {
    phones.push_back(std::make_unique<GameClient>(/*gameTransport=*/true));
    GameClient& phone = *phones.back();
    phone.Start(access);
    EXPECT_TRUE(Pump([&] { return Admitted(username); }, std::chrono::seconds(20)));
    return phone;
  }

  double ServerNow() {
    return OnServer([] { return engine::Time::realtimeSinceStartupAsDouble(); });
  }
};

TEST_F(DroppedPhoneTest, APhoneThatDropsLeavesAtTheTimeOutAndIsGrantedAFreshAccessWithWhichItIsAdmittedAgain) {
  Client& ann = master.SignedIn("ann");
  ms::RoomAccessPacket first;
  ASSERT_EQ(AccessGranted(ann, &first), std::optional<bool>(true));
  Join("ann", first);
  ASSERT_TRUE(Admitted("ann"));

  // The drop: the phone's world runs no more frames, so it neither answers nor says goodbye.
  std::unique_ptr<GameClient> dropped = std::move(phones.back());
  phones.pop_back();
  // What it sent before is read first, on the game server's clock as it stands (the time-out
  // counts from the last thing heard): half a second of real time, for a loaded machine
  // that hands those datagrams over late.
  const auto drained = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  while (std::chrono::steady_clock::now() < drained) {
    int frames = 0;
    master.Pump([&] {
      server.Step(0);
      return ++frames > 1;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  EXPECT_EQ(AccessGranted(ann), std::optional<bool>(false)) << "she is still in the room";

  const double droppedAt = ServerNow();
  std::optional<double> leftAfter;
  while (!leftAfter) {
    const double since = ServerNow() - droppedAt;
    ASSERT_LT(since, 200.0) << "the game server never saw her leave";
    // Fine steps at first as well: a datagram sent before the drop may still be read in the
    // first services, and a coarse first step would stamp it 5 s late.
    server.clock().Advance(since < 2 || since >= 175 ? 0.1 : 5.0);
    int frames = 0;
    Pump([&] { return ++frames > 2; });
    if (!left.empty()) leftAfter = ServerNow() - droppedAt;
  }
  std::cout << "the game server saw her leave " << *leftAfter << " s after the drop\n";
  EXPECT_GE(*leftAfter, 179.0);
  EXPECT_LE(*leftAfter, 181.0);
  EXPECT_EQ(left, std::vector<std::string>{"ann"});
  EXPECT_FALSE(Admitted("ann"));

  // The master was told at once: a fresh access right after, with which she is let in again.
  ms::RoomAccessPacket fresh;
  ASSERT_EQ(AccessGranted(ann, &fresh), std::optional<bool>(true)) << "a fresh access right after";
  EXPECT_NE(fresh.Token, first.Token);
  GameClient& again = Join("ann", fresh);
  EXPECT_TRUE(Admitted("ann"));
  EXPECT_EQ(joined, (std::vector<std::string>{"ann", "ann"}));
  EXPECT_TRUE(again.Connected());

  // Her orderly leave reaches the master too.
  again.Leave();
  EXPECT_TRUE(Pump([&] { return again.Stopped() && left.size() == 2; }));
  EXPECT_EQ(AccessGranted(ann), std::optional<bool>(true));
}

}  // namespace
}  // namespace QeHrx

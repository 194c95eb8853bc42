// A server that admits its connections itself (a token checked elsewhere): until then a
// connection observes nothing and reaches no handler but the allowed ones, it is dropped
// when it stays unadmitted too long, and unadmitted connections are bounded per address
// and in total. In process.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/net/memory_transport.h"
#include "engine/net/network_behaviour.h"
#include "engine/net/network_manager.h"
#include "engine/net/network_transport.h"
#include "engine/testing/driver.h"

namespace engine {
namespace {

class Poked : public NetworkBehaviour {
  KORVANE_TYPE(Poked, NetworkBehaviour, "Admission.Poked")

 public:
  int pokes = 0;
  Poked() {
    RegisterCommand("Poked.CmdPoke", [this] { ++pokes; });
  }
};

class AddPlayerCounter : public NetworkManager {
  KORVANE_TYPE(AddPlayerCounter, NetworkManager, "Admission.AddPlayerCounter")

 public:
  int addPlayers = 0;
  int readies = 0;
  void OnServerAddPlayer(NetworkConnection* conn, std::int16_t id, NetworkReader* extra) override {
    ++addPlayers;
    NetworkManager::OnServerAddPlayer(conn, id, extra);
  }
  void OnServerReady(NetworkConnection*) override { ++readies; }
};

// A server world and three client worlds, each client from the address it is given.
class AdmissionRules : public ::testing::Test {
 protected:
  static constexpr int kClients = 4;

  void SetUp() override {
    auto hub = MemoryTransport::NewHub();
    for (int i = 0; i <= kClients; ++i) {
      d_.MakeCurrent(i);
      transports_[i] = std::make_shared<MemoryTransport>(hub);
      NetworkTransport::SetActive(transports_[i]);
      Scene templates = World::Current().CreateScene("t", {}, -1, false);
      auto* player = GameObject::Create("Player", templates);
      player->AddComponent<NetworkIdentity>();
      player->AddComponent<Poked>();
      ClientScene::RegisterPrefab(player);
      managers_[i] = GameObject::Create("m")->AddComponent<AddPlayerCounter>();
      managers_[i]->playerPrefab = player;
    }
    d_.MakeCurrent(0);
    managers_[0]->requireAdmission = true;
    managers_[0]->admissionTimeoutSeconds = 8;
    managers_[0]->tokenlessTimeoutSeconds = 5;
    managers_[0]->maxUnadmittedPerAddress = 2;
    managers_[0]->maxUnadmitted = 2;
    ASSERT_TRUE(managers_[0]->StartServer(0, 8));
    port_ = NetworkServer::listenPort();
  }
  void TearDown() override {
    for (int i = kClients; i >= 1; --i) {
      d_.MakeCurrent(i);
      managers_[i]->StopClient();
    }
    d_.MakeCurrent(0);
    managers_[0]->StopServer();
  }
  void Connect(int client, const std::string& address) {
    d_.MakeCurrent(client);
    transports_[client]->SetSourceAddress(address);
    managers_[client]->StartClient("127.0.0.1", port_);
    d_.MakeCurrent(0);
    for (int i = 0; i < 5; ++i) d_.Step();
  }
  bool Connected(int client) {
    d_.MakeCurrent(client);
    const bool connected = managers_[client]->client() && managers_[client]->client()->isConnected();
    d_.MakeCurrent(0);
    return connected;
  }
  std::size_t ClientObjects(int client) {
    d_.MakeCurrent(client);
    const std::size_t count = ClientScene::objects().size();
    d_.MakeCurrent(0);
    return count;
  }
  // The server's connection from that address (the last one).
  NetworkConnection* ServerSide(const std::string& address) {
    NetworkConnection* found = nullptr;
    for (auto* conn : NetworkServer::connections())
      if (conn && conn->address == address) found = conn;
    return found;
  }

  engine::testing::MultiDriver d_{kClients + 1};
  std::shared_ptr<MemoryTransport> transports_[kClients + 1];
  AddPlayerCounter* managers_[kClients + 1] = {};
  int port_ = 0;
};

TEST_F(AdmissionRules, AnUnadmittedConnectionSeesNothingAndReachesOnlyTheAllowedHandlers) {
  int tokens = 0;
  int others = 0;
  NetworkServer::RegisterHandler(100, [&](NetworkMessage&) { ++tokens; });
  NetworkServer::RegisterHandler(101, [&](NetworkMessage&) { ++others; });
  NetworkServer::AllowBeforeAdmission(100);
  auto* crate = Object::Instantiate(managers_[0]->playerPrefab.Get());
  NetworkServer::Spawn(crate);
  const std::uint32_t crateId = crate->GetComponent<NetworkIdentity>()->netId();

  Connect(1, "10.0.0.1");  // sends Ready and AddPlayer as it connects
  d_.MakeCurrent(1);
  managers_[1]->client()->Send(100, EmptyMessage{});
  managers_[1]->client()->Send(101, EmptyMessage{});
  NetworkWriter command;
  command.StartMessage(MsgType::Command);
  command.WritePackedUInt32(crateId);
  command.WritePackedUInt32(0);
  command.Write(StringHash("Poked.CmdPoke"));
  command.FinishMessage();
  managers_[1]->client()->connection()->SendBytes(command.AsSpan(), 0);
  d_.MakeCurrent(0);
  for (int i = 0; i < 5; ++i) d_.Step();

  NetworkConnection* conn = ServerSide("10.0.0.1");
  ASSERT_NE(conn, nullptr);
  EXPECT_EQ(tokens, 1);
  EXPECT_EQ(others, 0);
  EXPECT_EQ(crate->GetComponent<Poked>()->pokes, 0);
  EXPECT_FALSE(conn->isReady);
  EXPECT_TRUE(crate->GetComponent<NetworkIdentity>()->observers().empty());
  EXPECT_EQ(managers_[0]->addPlayers, 0);
  EXPECT_EQ(managers_[0]->readies, 0);
  NetworkServer::SetClientReady(conn);  // what the game asks for an unadmitted one waits too
  EXPECT_FALSE(conn->isReady);
  EXPECT_EQ(ClientObjects(1), 0u);
  EXPECT_TRUE(Connected(1));

  // Admitted, what it asked for takes effect: it is ready, gets its player and sees the crate.
  NetworkServer::Admit(conn);
  EXPECT_TRUE(conn->isReady);
  EXPECT_EQ(managers_[0]->readies, 1);
  EXPECT_EQ(managers_[0]->addPlayers, 1);
  ASSERT_TRUE(d_.RunUntil([&] { return ClientObjects(1) == 2; }, 30));
  d_.MakeCurrent(1);
  managers_[1]->client()->Send(101, EmptyMessage{});
  d_.MakeCurrent(0);
  ASSERT_TRUE(d_.RunUntil([&] { return others == 1; }, 30));
}

TEST_F(AdmissionRules, UnadmittedConnectionsAreBoundedAndDroppedWhenTheyStayTooLong) {
  // Per address: the third from one address is dropped at once.
  Connect(1, "10.0.0.1");
  Connect(2, "10.0.0.1");
  Connect(3, "10.0.0.1");
  EXPECT_TRUE(d_.RunUntil([&] { return !Connected(3); }, 30));
  EXPECT_TRUE(Connected(1));
  EXPECT_TRUE(Connected(2));

  // In total: a newcomer from elsewhere takes the place of the oldest unadmitted one.
  Connect(3, "10.0.0.2");
  EXPECT_TRUE(d_.RunUntil([&] { return !Connected(1); }, 30));
  EXPECT_TRUE(Connected(2));
  EXPECT_TRUE(Connected(3));

  // Admitted connections count for neither bound, and stay; the others go in time.
  NetworkServer::Admit(ServerSide("10.0.0.2"));
  d_.AdvanceRealTime(4);
  d_.Step();
  EXPECT_TRUE(Connected(2));
  d_.AdvanceRealTime(1.5);
  EXPECT_TRUE(d_.RunUntil([&] { return !Connected(2); }, 30));
  EXPECT_TRUE(Connected(3));
  bool logged = false;
  for (const auto& line : d_.logs()) logged |= line.text.find("not admitted in time") != std::string::npos;
  EXPECT_TRUE(logged);
}

// A connection that presented a token now being checked holds its place: tokenless
// newcomers displace only each other, and it waits for the longer admission time.
TEST_F(AdmissionRules, AConnectionWhoseTokenIsCheckedIsNeverDroppedForATokenlessOne) {
  Connect(1, "10.0.0.1");
  NetworkServer::AdmissionPending(ServerSide("10.0.0.1"));
  Connect(2, "10.0.0.2");
  Connect(3, "10.0.0.3");
  for (int i = 0; i < 10; ++i) d_.Step();
  EXPECT_TRUE(Connected(1));
  EXPECT_TRUE(Connected(2));
  EXPECT_TRUE(Connected(3)) << "the checked one counts for no bound of the tokenless";
  // Over the total of tokenless ones the oldest tokenless goes, not the checked one.
  Connect(4, "10.0.0.4");
  EXPECT_TRUE(d_.RunUntil([&] { return !Connected(2); }, 30));
  EXPECT_TRUE(Connected(1));
  EXPECT_TRUE(Connected(3));
  EXPECT_TRUE(Connected(4));

  // The tokenless go after their few seconds; the checked one waits for its answer longer.
  d_.AdvanceRealTime(6);
  EXPECT_TRUE(d_.RunUntil([&] { return !Connected(3) && !Connected(4); }, 30));
  EXPECT_TRUE(Connected(1));
  d_.AdvanceRealTime(2.5);
  EXPECT_TRUE(d_.RunUntil([&] { return !Connected(1); }, 30));
  int drops = 0;
  for (const auto& line : d_.logs()) drops += line.text.find("dropped:") != std::string::npos;
  EXPECT_EQ(drops, 4) << "every drop logs its reason once";
}

// With a grace, an address at its bound lets a newcomer in by dropping its oldest connection
// that has held a place without a token past the grace; never one whose token is checked,
// and while all of them are younger the newcomer is refused.
TEST_F(AdmissionRules, AtItsBoundAnAddressMakesRoomByItsOldestTokenlessConnectionPastTheGrace) {
  managers_[0]->StopServer();
  managers_[0]->tokenlessGraceSeconds = 1;
  managers_[0]->maxUnadmitted = 0;
  ASSERT_TRUE(managers_[0]->StartServer(0, 8));
  port_ = NetworkServer::listenPort();

  Connect(1, "10.0.0.1");
  NetworkServer::AdmissionPending(ServerSide("10.0.0.1"));
  Connect(2, "10.0.0.1");
  Connect(3, "10.0.0.1");
  Connect(4, "10.0.0.1");
  EXPECT_TRUE(d_.RunUntil([&] { return !Connected(4); }, 30)) << "all of them within the grace";
  EXPECT_TRUE(Connected(2));
  EXPECT_TRUE(Connected(3));

  d_.AdvanceRealTime(1.5);
  d_.Step();
  d_.MakeCurrent(4);
  managers_[4]->StopClient();
  d_.MakeCurrent(0);
  Connect(4, "10.0.0.1");
  EXPECT_TRUE(d_.RunUntil([&] { return !Connected(2); }, 30)) << "the oldest tokenless one went";
  EXPECT_TRUE(Connected(1)) << "the checked one stays";
  EXPECT_TRUE(Connected(3));
  EXPECT_TRUE(Connected(4));
}

// Short connections leave nothing behind: the table follows the open connections, and a
// connection that stays is found by its id among them.
TEST(ConnectionTable, ListsOnlyTheOpenConnectionsHoweverManyCameAndWent) {
  engine::testing::TestWorld world;
  World::Scope scope(world.world());
  auto hub = MemoryTransport::NewHub();
  NetworkTransport::SetActive(std::make_shared<MemoryTransport>(hub));
  NetworkServerConfig config;
  config.requireAdmission = true;
  config.maxUnadmitted = 4;
  ASSERT_TRUE(NetworkServer::Listen(0, config));
  const int port = NetworkServer::listenPort();
  MemoryTransport clients(hub);
  clients.Init();
  const int host = clients.AddHost(DefaultHostTopology(1), 0);
  NetworkError error = NetworkError::Ok;
  for (int i = 0; i < 2000; ++i) {
    const int id = clients.Connect(host, "127.0.0.1", port, error);
    NetworkServer::Update();
    clients.Disconnect(host, id, error);
    NetworkServer::Update();
  }
  clients.Connect(host, "127.0.0.1", port, error);
  NetworkServer::Update();
  ASSERT_EQ(NetworkServer::connections().size(), 1u);
  NetworkConnection* staying = NetworkServer::connections().front();
  EXPECT_EQ(NetworkServer::FindConnection(staying->connectionId), staying);
  EXPECT_EQ(NetworkServer::FindConnection(1), nullptr);
  EXPECT_TRUE(staying->isConnected()) << "2,000 closed ones took no place of the tokenless";
  NetworkServer::Shutdown();
}

}  // namespace
}  // namespace engine

// The host's limits against hostile clients, over real loopback on the reliable-UDP and the
// WebSocket sockets: connections per source address, the time a connection has to be
// admitted, the size of one message before admission and after, and a client that stops
// taking what it is sent.

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/rudp/rudp.h"
#include "engine/testing/driver.h"
#include "masterserver/net/base_peer.h"
#include "masterserver/net/client_socket_lidgren.h"
#include "masterserver/net/client_socket_ws.h"
#include "masterserver/net/hrx_op_codes.h"
#include "masterserver/net/peer_lidgren_server.h"
#include "masterserver/net/peer_ws_server.h"
#include "masterserver/net/server_socket_lidgren.h"
#include "masterserver/net/server_socket_ws.h"
#include "masterserver/net/web_socket.h"
#include "test_host.h"

namespace Vessik::MasterServer {
namespace {

using Networking::BaseClientSocket;
using Networking::HrxOpCodes;
using Networking::IncommingMessagePtr;
using Networking::IPeer;
using Networking::ResponseStatus;
using Testing::TestHost;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* kAppId = "KorvaneMasterServer";
constexpr std::int16_t kSize = 10;  // answered with the size of its payload
constexpr std::int16_t kPush = 20;  // server to client

enum class Transport { Enet, WebSocket };

std::string Name(const ::testing::TestParamInfo<Transport>& info) {
  return info.param == Transport::Enet ? "Enet" : "WebSocket";
}

// Opens a WebSocket session and then never reads: what the server sends piles up in its
// receive buffer (kept small), then in the server's socket, then in the server.
class SilentWsClient {
 public:
  explicit SilentWsClient(int port) {
    namespace asio = boost::asio;
    ws_.next_layer().open(asio::ip::tcp::v4());
    ws_.next_layer().set_option(asio::socket_base::receive_buffer_size(4096));
    asio::ip::tcp::resolver resolver(ioc_);
    asio::connect(ws_.next_layer(), resolver.resolve("127.0.0.1", std::to_string(port)));
    ws_.handshake("127.0.0.1:" + std::to_string(port), "/w");
  }

 private:
  boost::asio::io_context ioc_;
  boost::beast::websocket::stream<boost::asio::ip::tcp::socket> ws_{ioc_};
};

// A reliable-UDP client in a world of its own: once it is in and that world stops running
// frames, it acknowledges nothing, its disconnect included.
class SilentEnetClient {
 public:
  explicit SilentEnetClient(int port) {
    engine::World::Scope scope(world_.world());
    client_ = std::make_unique<engine::RudpClient>(engine::RudpConfig(kAppId));
    EXPECT_TRUE(client_->Start());
    EXPECT_TRUE(client_->Connect("127.0.0.1", port));
  }
  ~SilentEnetClient() {
    engine::World::Scope scope(world_.world());
    client_.reset();
  }
  // One frame of its world, while it is still getting in.
  void Step() { world_.Step(); }

 private:
  engine::testing::TestWorld world_;
  std::unique_ptr<engine::RudpClient> client_;
};

class ServerLimitsTest : public ::testing::TestWithParam<Transport> {
 protected:
  ServerLimitsTest() {
    engine::GameObject* object = engine::GameObject::Create("Host");
    object->SetActive(false);
    host = object->AddComponent<TestHost>();
    if (GetParam() == Transport::WebSocket) host->makeSocket = [] { return std::make_shared<Networking::ServerSocketWs>(); };
    host->Permissions = {{"key", 5}};
    object->SetActive(true);
    host->PeerConnected().Subscribe([this](IPeer&) { ++announced; });
    host->PeerDisconnected().Subscribe([this](IPeer& peer) { gone.push_back(peer.Id()); });
    host->SetHandler(kSize, [](const IncommingMessagePtr& m) {
      m->Respond(static_cast<std::int32_t>(m->AsBytes().size()), ResponseStatus::Success);
    });
  }
  ~ServerLimitsTest() override {
    for (auto& client : clients) client->Disconnect();
  }

  void Start(const ConnectionLimits& limits) {
    host->Limits = limits;
    host->StartServer(0);
    ASSERT_TRUE(host->IsRunning());
  }

  // A client of the test's transport that starts to connect, from `address` (the WebSocket
  // client always comes from 127.0.0.1).
  BaseClientSocket& NewClient(const std::string& address = "127.0.0.1") {
    if (GetParam() == Transport::Enet) {
      clients.push_back(std::make_unique<Networking::ClientSocketLidgren>(
          kAppId, 4.0F, 180.0F, [address](engine::RudpConfig& config) {
            config.localAddress = address;
            config.dualStack = false;
          }));
    } else {
      clients.push_back(std::make_unique<Networking::ClientSocketWs>());
    }
    BaseClientSocket& client = *clients.back();
    client.Connect("127.0.0.1", host->ListeningPort());
    return client;
  }
  BaseClientSocket& Connect(const std::string& address = "127.0.0.1") {
    BaseClientSocket& client = NewClient(address);
    Pump([&] { return client.IsConnected(); });
    return client;
  }
  // An admitted client: it presented a permission key.
  BaseClientSocket& ConnectAdmitted() {
    BaseClientSocket& client = Connect();
    const std::string key = "key";
    EXPECT_EQ(Ask(client, HrxOpCodes::RequestPermissionLevel, Bytes(key.begin(), key.end())).status,
              ResponseStatus::Success);
    return client;
  }
  // Why the host ended a new connection that it refuses.
  // On the reliable-UDP transport the refusal comes before the admission: the client never
  // counts itself connected.
  std::string RefusalOfANewConnection(const std::string& address = "127.0.0.1") {
    if (GetParam() == Transport::Enet) {
      auto& client = static_cast<Networking::ClientSocketLidgren&>(NewClient(address));
      bool connected = false;
      client.Connected().Subscribe([&] { connected = true; });
      Pump([&] { return client.disconnectReason().has_value(); });
      EXPECT_FALSE(connected) << "a refused connection was admitted first";
      return client.disconnectReason().value_or("(none)");
    }
    Networking::WebSocket socket("ws://127.0.0.1:" + std::to_string(host->ListeningPort()) + "/w");
    socket.Connect();
    Pump([&] { return socket.LastClose().code != 0; });
    return socket.LastClose().reason;
  }

  // Steps frames until `done` holds, the world's clocks following the wall clock; fails
  // after a generous wall-clock limit.
  bool Pump(const std::function<bool()>& done) {
    const auto started = std::chrono::steady_clock::now();
    auto last = started;
    while (!done()) {
      const auto now = std::chrono::steady_clock::now();
      if (now - started > std::chrono::seconds(20)) {
        ADD_FAILURE() << "condition not met in time";
        return false;
      }
      driver.Step(std::clamp(std::chrono::duration<double>(now - last).count(), 1e-4, engine::testing::kDefaultFrame));
      last = now;
    }
    return true;
  }
  struct Answer {
    ResponseStatus status = ResponseStatus::Default;
    Bytes data;
  };
  Answer Ask(BaseClientSocket& from, std::int16_t opCode, Bytes payload) {
    std::optional<Answer> got;
    from.SendMessage(opCode, std::move(payload), [&](ResponseStatus status, const IncommingMessagePtr& m) {
      got = Answer{status, m ? Bytes(m->AsBytes().begin(), m->AsBytes().end()) : Bytes{}};
    });
    Pump([&] { return got.has_value(); });
    return got.value_or(Answer{});
  }
  // Why the host ended this client's connection; empty while it has not.
  static std::string ReasonOf(BaseClientSocket& client) {
    return static_cast<Networking::ClientSocketLidgren&>(client).disconnectReason().value_or("");
  }
  // The host's end of the newest connection.
  IPeer* NewestPeer() const { return host->ConnectedPeers().empty() ? nullptr : host->ConnectedPeers().rbegin()->second; }

  engine::testing::Driver driver;
  TestHost* host = nullptr;
  int announced = 0;
  std::vector<std::int32_t> gone;
  std::vector<std::unique_ptr<BaseClientSocket>> clients;
};

TEST_P(ServerLimitsTest, ConnectionsBeyondTheLimitOfOneAddressAreRefusedWithAReason) {
  ConnectionLimits limits;
  limits.connectionsPerAddress = 2;
  Start(limits);
  BaseClientSocket& first = Connect();
  Connect();
  ASSERT_TRUE(Pump([&] { return announced == 2; }));

  EXPECT_EQ(RefusalOfANewConnection(), ServerBehaviour::TooManyConnectionsReason);
  driver.Steps(10);
  EXPECT_EQ(announced, 2) << "a refused connection is never announced";
  EXPECT_TRUE(gone.empty()) << "nor is its end";
  EXPECT_EQ(host->ConnectedPeers().size(), 2u);

  if (GetParam() == Transport::Enet) {
    // Another address has its own count.
    BaseClientSocket& elsewhere = Connect("127.0.0.2");
    EXPECT_TRUE(elsewhere.IsConnected());
    ASSERT_TRUE(Pump([&] { return announced == 3; }));
    EXPECT_EQ(NewestPeer()->RemoteAddress(), "127.0.0.2");
  }
  // A connection that ends frees its place.
  first.Disconnect();
  ASSERT_TRUE(Pump([&] { return gone.size() == 1; }));
  const int before = announced;
  BaseClientSocket& again = Connect();
  ASSERT_TRUE(Pump([&] { return announced == before + 1; }));
  EXPECT_TRUE(again.IsConnected());
  EXPECT_EQ(NewestPeer()->RemoteAddress(), "127.0.0.1");
}

TEST_P(ServerLimitsTest, AConnectionThatIsNotAdmittedInTimeIsDisconnected) {
  Start(ConnectionLimits{});
  BaseClientSocket& anonymous = Connect();
  BaseClientSocket& admitted = ConnectAdmitted();
  ASSERT_TRUE(Pump([&] { return announced == 2; }));
  const std::int32_t anonymousId = host->ConnectedPeers().begin()->first;

  driver.AdvanceRealTime(ConnectionLimits{}.anonymousTimeoutSeconds - 1);
  driver.Steps(3);
  EXPECT_TRUE(gone.empty());
  driver.AdvanceRealTime(1.5);
  ASSERT_TRUE(Pump([&] { return !gone.empty(); }));
  EXPECT_EQ(gone, std::vector<std::int32_t>{anonymousId});
  ASSERT_TRUE(Pump([&] { return !anonymous.IsConnected(); }));
  if (GetParam() == Transport::Enet) {
    EXPECT_EQ(static_cast<Networking::ClientSocketLidgren&>(anonymous).disconnectReason(),
              ServerBehaviour::AdmissionTimeoutReason);
  }
  // The admitted one stays, however long it waits.
  driver.AdvanceRealTime(1000);
  EXPECT_EQ(Ask(admitted, kSize, Bytes(3)).status, ResponseStatus::Success);
  EXPECT_EQ(gone.size(), 1u);
}

TEST_P(ServerLimitsTest, AMessageOverItsSendersSizeLimitDisconnectsIt) {
  ConnectionLimits limits;
  limits.messageBytesBeforeAdmission = 1024;
  limits.messageBytes = 8192;
  Start(limits);
  struct Case {
    bool admitted;
    std::size_t size;
    bool answered;
  };
  const std::vector<Case> cases = {
      {false, 1024, true},
      {false, 1025, false},
      {true, 1025, true},
      {true, 8192, true},
      {true, 8193, false},
  };
  for (const Case& c : cases) {
    const std::string name = std::string(c.admitted ? "admitted, " : "anonymous, ") + std::to_string(c.size);
    BaseClientSocket& client = c.admitted ? ConnectAdmitted() : Connect();
    const std::size_t goneBefore = gone.size();
    std::optional<ResponseStatus> status;
    client.SendMessage(kSize, Bytes(c.size, 0x01), [&](ResponseStatus s, const IncommingMessagePtr&) { status = s; });
    if (c.answered) {
      ASSERT_TRUE(Pump([&] { return status.has_value(); })) << name;
      EXPECT_EQ(status, ResponseStatus::Success) << name;
      EXPECT_EQ(gone.size(), goneBefore) << name;
    } else {
      ASSERT_TRUE(Pump([&] { return gone.size() == goneBefore + 1 && !client.IsConnected(); })) << name;
      EXPECT_NE(status, ResponseStatus::Success) << name;
      if (GetParam() == Transport::Enet) {
        EXPECT_EQ(static_cast<Networking::ClientSocketLidgren&>(client).disconnectReason(),
                  ServerBehaviour::MessageTooLargeReason)
            << name;
      }
    }
  }
}

TEST_P(ServerLimitsTest, AClientThatStopsTakingWhatItIsSentIsDroppedAndItsBuffersFreed) {
  ConnectionLimits limits;
  limits.unsentBytesPerPeer = 256 * 1024;
  Start(limits);
  BaseClientSocket& wellBehaved = ConnectAdmitted();

  // The silent client: a reliable-UDP client in a world that stops running frames, or a
  // WebSocket client that never reads.
  std::unique_ptr<SilentEnetClient> silentEnet;
  std::unique_ptr<SilentWsClient> silentWs;
  if (GetParam() == Transport::Enet) {
    silentEnet = std::make_unique<SilentEnetClient>(host->ListeningPort());
  } else {
    silentWs = std::make_unique<SilentWsClient>(host->ListeningPort());
  }
  ASSERT_TRUE(Pump([&] {
    if (silentEnet) silentEnet->Step();
    return announced == 2;
  }));
  // Held here: the socket lets go of the peer when it drops it.
  const std::shared_ptr<IPeer> silent =
      std::static_pointer_cast<Networking::BasePeer>(static_cast<Networking::BasePeer&>(*NewestPeer()).shared_from_this());
  const std::int32_t silentId = silent->Id();
  // Past the first moments, in which a WebSocket peer holds back what it sends.
  driver.AdvanceRealTime(Networking::PeerWsServer::Delay);
  driver.Step();
  const auto unsent = [&]() -> std::size_t {
    if (auto* enet = dynamic_cast<Networking::PeerLidgrenServer*>(silent.get())) return enet->conn()->QueuedBytes();
    return dynamic_cast<Networking::PeerWsServer&>(*silent).UnsentBytes();
  };

  const Bytes chunk(64 * 1024, 0x05);
  std::size_t sent = 0;
  for (int i = 0; i < 1000 && gone.empty(); ++i) {
    silent->SendMessage(kPush, chunk);
    sent += chunk.size();
    EXPECT_LE(unsent(), limits.unsentBytesPerPeer + chunk.size() + 1024);
    driver.Step();
  }
  ASSERT_TRUE(Pump([&] { return !gone.empty(); })) << sent << " bytes sent";
  EXPECT_EQ(gone, std::vector<std::int32_t>{silentId});
  EXPECT_EQ(unsent(), 0u) << "what waited for the client is freed";
  // The others are served as before.
  EXPECT_EQ(Ask(wellBehaved, kSize, Bytes(5)).status, ResponseStatus::Success);
}

TEST_P(ServerLimitsTest, AConnectionBeingDisconnectedFreesItsPlaceAtOnceAndIsDroppedAfterItsGrace) {
  if (GetParam() != Transport::Enet) GTEST_SKIP() << "a WebSocket close is bounded by its own time-out";
  ConnectionLimits limits;
  limits.connectionsPerAddress = 1;
  limits.disconnectGraceSeconds = 5;
  Start(limits);
  SilentEnetClient hostile(host->ListeningPort());
  ASSERT_TRUE(Pump([&] {
    hostile.Step();
    return announced == 1;
  }));
  const std::int32_t hostileId = NewestPeer()->Id();
  // As the host ends a connection that breaks a limit; its client never acknowledges it.
  NewestPeer()->Disconnect(ServerBehaviour::AdmissionTimeoutReason);

  BaseClientSocket& next = Connect();
  ASSERT_TRUE(Pump([&] { return announced == 2; }));
  EXPECT_TRUE(next.IsConnected());
  EXPECT_TRUE(gone.empty()) << "the ignored disconnect is still within its grace";

  driver.AdvanceRealTime(limits.disconnectGraceSeconds + 0.5);
  ASSERT_TRUE(Pump([&] { return !gone.empty(); }));
  EXPECT_EQ(gone, std::vector<std::int32_t>{hostileId});
  auto& socket = dynamic_cast<Networking::ServerSocketLidgren&>(*host->Socket());
  EXPECT_EQ(socket.GetPeers().size(), 1u) << "its slot is free";
  EXPECT_EQ(Ask(next, kSize, Bytes(5)).status, ResponseStatus::Success);
}

// A storm of reconnects from one address, or from many addresses of one network, runs out of
// its allowance of new connections and is refused before it costs a place; the allowance
// comes back over time and other networks keep theirs.
TEST_P(ServerLimitsTest, NewConnectionsPastTheirAddresssOrNetworksAllowanceAreRefusedBeforeTheyCostAPlace) {
  if (GetParam() != Transport::Enet) GTEST_SKIP() << "the WebSocket client always comes from 127.0.0.1";
  ConnectionLimits limits;
  limits.newConnectionsPerAddressBurst = 3;
  limits.newConnectionsPerAddressPerSecond = 0.01;
  limits.newConnectionsPerNetworkBurst = 5;
  limits.newConnectionsPerNetworkPerSecond = 0.01;
  Start(limits);
  // Each one ends before the next comes: what is counted is new connections, not open ones.
  const auto connectAndLeave = [&](const std::string& address) {
    BaseClientSocket& client = Connect(address);
    EXPECT_TRUE(client.IsConnected()) << address;
    const std::size_t before = gone.size();
    client.Disconnect();
    Pump([&] { return gone.size() == before + 1; });
  };
  for (int i = 0; i < 3; ++i) connectAndLeave("127.0.3.1");
  const int announcedBefore = announced;
  EXPECT_EQ(RefusalOfANewConnection("127.0.3.1"), ServerBehaviour::TooManyNewConnectionsReason);
  // A neighbour has an allowance of its own, but the network's is shared.
  connectAndLeave("127.0.3.2");
  connectAndLeave("127.0.3.2");
  EXPECT_EQ(RefusalOfANewConnection("127.0.3.3"), ServerBehaviour::TooManyNewConnectionsReason);
  driver.Steps(5);
  EXPECT_EQ(announced, announcedBefore + 2) << "a refused connection is never announced";
  connectAndLeave("127.0.4.1");
  // A hundred seconds give each allowance one connection back.
  driver.AdvanceRealTime(100);
  connectAndLeave("127.0.3.1");
  EXPECT_EQ(RefusalOfANewConnection("127.0.3.2"), ServerBehaviour::TooManyNewConnectionsReason);
}

// Connects that never finish their handshake from one address take no more than a quarter of
// the slots, or a few times what the address may open at once where that is more: the
// reliable-UDP socket is told so.
TEST_P(ServerLimitsTest, TheReliableUdpSocketHoldsUnfinishedHandshakesPerAddressToAQuarterOfItsSlotsOrAFewTimesItsBurst) {
  if (GetParam() != Transport::Enet) GTEST_SKIP() << "a WebSocket connection costs nothing until it is accepted";
  struct Case {
    std::int32_t connectionsPerAddress;
    std::int32_t burst;
    int expected;
  };
  auto& socket = dynamic_cast<Networking::ServerSocketLidgren&>(*host->Socket());
  const int quarter = socket.maxConnections() / 4;
  ASSERT_GT(quarter, 8);
  for (const Case& c : {Case{50, quarter, 4 * quarter}, Case{quarter, 0, 8 * quarter}, Case{1, 0, quarter},
                        Case{50, 2, quarter}}) {
    ConnectionLimits limits;
    limits.connectionsPerAddress = c.connectionsPerAddress;
    limits.newConnectionsPerAddressBurst = c.burst;
    Start(limits);
    ASSERT_NE(socket.netServer(), nullptr);
    EXPECT_EQ(socket.netServer()->Configuration().maximumHalfOpenPerAddress, c.expected)
        << c.connectionsPerAddress << " per address, a burst of " << c.burst;
    host->StopServer();
  }
}

// When the places for connections waiting to sign in are taken, a newcomer displaces the
// oldest idle connection of the address holding the most of them: a flooder displaces its
// own, and a connection in its key exchange or sign-in is never displaced.
TEST_P(ServerLimitsTest, ANewcomerDisplacesAnIdleConnectionOfTheAddressHoldingTheMost) {
  if (GetParam() != Transport::Enet) GTEST_SKIP() << "the WebSocket client always comes from 127.0.0.1";
  ConnectionLimits limits;
  limits.unadmittedConnections = 4;
  Start(limits);
  // In its key exchange: it has sent a message and is not admitted yet.
  BaseClientSocket& signingIn = Connect("127.0.5.1");
  EXPECT_EQ(Ask(signingIn, kSize, Bytes(3)).status, ResponseStatus::Success);
  std::vector<BaseClientSocket*> other;
  for (int i = 0; i < 3; ++i) other.push_back(&Connect("127.0.6.1"));
  ASSERT_TRUE(Pump([&] { return announced == 4; }));
  std::vector<BaseClientSocket*> storm;
  for (int i = 0; i < 6; ++i) {
    storm.push_back(&Connect("127.0.7.1"));
    ASSERT_TRUE(Pump([&] { return announced == 5 + i; }));
  }
  ASSERT_TRUE(Pump([&] { return gone.size() == 6; }));
  // 127.0.6.1 held the most until the storm's address did; from then on the storm displaced
  // its own.
  EXPECT_EQ(ReasonOf(*other[0]), ServerBehaviour::DisplacedReason);
  EXPECT_EQ(ReasonOf(*other[1]), ServerBehaviour::DisplacedReason);
  EXPECT_TRUE(other[2]->IsConnected());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ReasonOf(*storm[i]), ServerBehaviour::DisplacedReason) << i;
  EXPECT_TRUE(storm[4]->IsConnected());
  EXPECT_TRUE(storm[5]->IsConnected());
  EXPECT_TRUE(signingIn.IsConnected());
  EXPECT_EQ(Ask(signingIn, kSize, Bytes(4)).status, ResponseStatus::Success);

  // Once every waiting connection is at its sign-in, a newcomer displaces the oldest of an
  // address that holds more than one; a connection alone at its address stays.
  for (BaseClientSocket* c : {other[2], storm[4], storm[5]}) EXPECT_EQ(Ask(*c, kSize, Bytes(1)).status, ResponseStatus::Success);
  BaseClientSocket& newcomer = Connect("127.0.8.1");
  ASSERT_TRUE(Pump([&] { return gone.size() == 7; }));
  EXPECT_EQ(ReasonOf(*storm[4]), ServerBehaviour::DisplacedReason);
  EXPECT_EQ(Ask(newcomer, kSize, Bytes(1)).status, ResponseStatus::Success);
  // Now there is none to displace: the next newcomer is refused instead.
  EXPECT_EQ(RefusalOfANewConnection("127.0.9.1"), ServerBehaviour::DisplacedReason);
  for (BaseClientSocket* c : {&signingIn, other[2], storm[5], &newcomer}) EXPECT_TRUE(c->IsConnected());
  EXPECT_EQ(gone.size(), 7u);
}

INSTANTIATE_TEST_SUITE_P(Transports, ServerLimitsTest, ::testing::Values(Transport::Enet, Transport::WebSocket),
                         Name);

}  // namespace
}  // namespace Vessik::MasterServer

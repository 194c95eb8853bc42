// The reliable-UDP peer over real loopback sockets: the integer and hash encodings, the
// handshake with its application identifier and connection limit, reasons, delivery methods,
// approval, shutdown, and the world's poll waking on arrival.

#include <arpa/inet.h>
#include <enet/enet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/clock.h"
#include "engine/core/realtime_loop.h"
#include "engine/core/world.h"
#include "engine/rudp/rudp.h"
#include "engine/testing/driver.h"
#include "engine/testing/hang_guard.h"

namespace rudptest {
namespace {

using engine::RudpClient;
using engine::RudpConfig;
using engine::RudpConnectionStatus;
using engine::RudpDeliveryMethod;
using engine::RudpIncomingMessage;
using engine::RudpMessageType;
using engine::RudpServer;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* kAppId = "RudpTest";

// ---- encodings ---------------------------------------------------------------------------

TEST(RudpVarintTest, WritesZigZagGroupsLeastSignificantFirst) {
  struct Case {
    std::int32_t value;
    Bytes bytes;
  };
  const std::vector<Case> cases = {
      {0, {0x00}},
      {-1, {0x01}},
      {1, {0x02}},
      {10, {0x14}},
      {63, {0x7E}},
      {-64, {0x7F}},
      {64, {0x80, 0x01}},
      {100, {0xC8, 0x01}},
      {std::numeric_limits<std::int32_t>::max(), {0xFE, 0xFF, 0xFF, 0xFF, 0x0F}},
      {std::numeric_limits<std::int32_t>::min(), {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
  };
  for (const Case& c : cases) {
    Bytes out;
    engine::WriteVariableInt32(out, c.value);
    EXPECT_EQ(out, c.bytes) << c.value;
    std::size_t position = 0;
    EXPECT_EQ(engine::ReadVariableInt32(out, position), c.value);
    EXPECT_EQ(position, out.size());
  }
}

TEST(RudpVarintTest, RefusesTruncatedAndOverlongIntegers) {
  const std::vector<Bytes> bad = {{}, {0x80}, {0xC8}, {0xFF, 0xFF, 0xFF, 0xFF}, {0x80, 0x80, 0x80, 0x80, 0x80, 0x00}};
  for (const Bytes& bytes : bad) {
    std::size_t position = 0;
    EXPECT_FALSE(engine::ReadVariableInt32(bytes, position).has_value()) << bytes.size() << " bytes";
    EXPECT_EQ(position, 0u);
  }
}

TEST(RudpHashTest, IsFnv1a32) {
  EXPECT_EQ(engine::Fnv1a32(""), 2166136261u);
  EXPECT_EQ(engine::Fnv1a32("a"), 0xE40C292Cu);
  EXPECT_EQ(engine::Fnv1a32("foobar"), 0xBF9CF968u);
}

TEST(RudpIncomingMessageTest, ReadsStopAtTheEnd) {
  RudpIncomingMessage message;
  message.data = {0x04, 0xAA, 0xBB};
  EXPECT_EQ(message.ReadVariableInt32(), 2);
  EXPECT_FALSE(message.ReadBytes(3).has_value());
  auto two = message.ReadBytes(2);
  ASSERT_TRUE(two.has_value());
  EXPECT_EQ(Bytes(two->begin(), two->end()), (Bytes{0xAA, 0xBB}));
  EXPECT_FALSE(message.ReadVariableInt32().has_value());
}

// ---- over loopback -----------------------------------------------------------------------

// What one peer has read so far.
struct Inbox {
  std::vector<RudpIncomingMessage> messages;

  std::vector<RudpIncomingMessage> OfType(RudpMessageType type) const {
    std::vector<RudpIncomingMessage> out;
    for (const auto& m : messages)
      if (m.messageType == type) out.push_back(m);
    return out;
  }
  std::vector<RudpConnectionStatus> Statuses() const {
    std::vector<RudpConnectionStatus> out;
    for (const auto& m : OfType(RudpMessageType::StatusChanged)) out.push_back(m.status);
    return out;
  }
  bool Has(RudpConnectionStatus status) const {
    const auto s = Statuses();
    return std::find(s.begin(), s.end(), status) != s.end();
  }
  std::optional<std::string> ReasonOf(RudpConnectionStatus status) const {
    for (const auto& m : OfType(RudpMessageType::StatusChanged))
      if (m.status == status) return m.text;
    return std::nullopt;
  }
  std::vector<Bytes> Data() const {
    std::vector<Bytes> out;
    for (const auto& m : OfType(RudpMessageType::Data)) out.push_back(m.data);
    return out;
  }
};

RudpConfig Config(std::string appId = kAppId) {
  RudpConfig config(std::move(appId));
  config.EnableMessageType(RudpMessageType::VerboseDebugMessage);
  return config;
}

engine::RudpOutgoingMessage Payload(const Bytes& bytes) {
  engine::RudpOutgoingMessage message;
  message.Write(bytes);
  return message;
}

class RudpLoopbackTest : public ::testing::Test {
 protected:
  void StartServer(RudpConfig config = Config()) {
    server = std::make_unique<RudpServer>(std::move(config));
    ASSERT_TRUE(server->Start());
    ASSERT_GT(server->Port(), 0);
  }
  RudpClient& AddClient(RudpConfig config = Config()) {
    clients.push_back(std::make_unique<RudpClient>(std::move(config)));
    clientInboxes.emplace_back();
    RudpClient& client = *clients.back();
    EXPECT_TRUE(client.Start());
    EXPECT_TRUE(client.Connect("127.0.0.1", server->Port()));
    return client;
  }
  // Frames until the condition holds, reading every peer's messages after each frame.
  // Network delivery needs real (short) waits: bounded by frames and by wall-clock time.
  bool Pump(const std::function<bool()>& done) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (int frame = 0; frame < 10000000; ++frame) {
      driver.Step();
      if (server)
        while (auto m = server->ReadMessage()) serverInbox.messages.push_back(std::move(*m));
      for (std::size_t i = 0; i < clients.size(); ++i)
        while (auto m = clients[i]->ReadMessage()) clientInboxes[i].messages.push_back(std::move(*m));
      if (done()) return true;
      if (std::chrono::steady_clock::now() > give_up) break;
    }
    ADD_FAILURE() << "condition not met in time";
    return false;
  }
  bool ConnectAll() {
    return Pump([&] {
      for (const auto& inbox : clientInboxes)
        if (!inbox.Has(RudpConnectionStatus::Connected)) return false;
      return serverInbox.OfType(RudpMessageType::StatusChanged).size() >= clients.size();
    });
  }
  std::shared_ptr<engine::RudpConnection> ServerSideOf(std::size_t client) {
    const auto id = clients[client]->ServerConnection()->RemoteUniqueIdentifier();
    for (const auto& c : server->Connections())
      if (c->RemoteUniqueIdentifier() == id) return c;
    return nullptr;
  }

  // A client in a world of its own, connected: once that world stops running frames, the
  // client services nothing and acknowledges nothing. Gives the server's end of it.
  std::shared_ptr<engine::RudpConnection> ConnectSilentClient() {
    silentWorld_.emplace();
    {
      engine::World::Scope scope(silentWorld_->world());
      silent_ = std::make_unique<RudpClient>(Config());
      EXPECT_TRUE(silent_->Start());
      EXPECT_TRUE(silent_->Connect("127.0.0.1", server->Port()));
    }
    const bool in = Pump([&] {
      silentWorld_->Step();
      return silent_->ConnectionStatus() == RudpConnectionStatus::Connected && server->ConnectionsCount() == 1;
    });
    return in ? server->Connections()[0] : nullptr;
  }
  ~RudpLoopbackTest() override {
    if (!silent_) return;
    engine::World::Scope scope(silentWorld_->world());
    silent_.reset();
  }

  engine::testing::Driver driver;
  std::unique_ptr<RudpServer> server;
  std::vector<std::unique_ptr<RudpClient>> clients;
  Inbox serverInbox;
  std::vector<Inbox> clientInboxes;

 private:
  std::optional<engine::testing::TestWorld> silentWorld_;
  std::unique_ptr<RudpClient> silent_;
};

TEST_F(RudpLoopbackTest, ConnectsAndCarriesEachDeliveryMethodOnItsChannel) {
  StartServer();
  RudpClient& client = AddClient();
  EXPECT_EQ(client.ConnectionStatus(), RudpConnectionStatus::InitiatedConnect);
  ASSERT_TRUE(ConnectAll());
  EXPECT_EQ(clientInboxes[0].Statuses(),
            (std::vector{RudpConnectionStatus::InitiatedConnect, RudpConnectionStatus::Connected}));
  EXPECT_EQ(serverInbox.Statuses(), (std::vector{RudpConnectionStatus::Connected}));
  ASSERT_EQ(server->ConnectionsCount(), 1);
  EXPECT_EQ(server->Connections()[0]->RemoteAddress(), "127.0.0.1");

  // What the receiver reads as the method tells the channel and the ENet mode it came on.
  struct Case {
    RudpDeliveryMethod sent;
    RudpDeliveryMethod received;
  };
  const std::vector<Case> cases = {
      {RudpDeliveryMethod::ReliableOrdered, RudpDeliveryMethod::ReliableOrdered},
      {RudpDeliveryMethod::ReliableUnordered, RudpDeliveryMethod::ReliableOrdered},
      {RudpDeliveryMethod::Unreliable, RudpDeliveryMethod::Unreliable},
      {RudpDeliveryMethod::UnreliableSequenced, RudpDeliveryMethod::UnreliableSequenced},
      {RudpDeliveryMethod::ReliableSequenced, RudpDeliveryMethod::ReliableSequenced},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Bytes bytes = {0x02, static_cast<std::uint8_t>(i)};
    EXPECT_EQ(client.SendMessage(Payload(bytes), cases[i].sent), engine::RudpSendResult::Sent);
    ASSERT_TRUE(Pump([&] { return serverInbox.Data().size() == i + 1; }));
    const RudpIncomingMessage got = serverInbox.OfType(RudpMessageType::Data).back();
    EXPECT_EQ(got.data, bytes);
    EXPECT_EQ(got.deliveryMethod, cases[i].received) << engine::ToString(cases[i].sent);
    EXPECT_EQ(got.senderConnection, server->Connections()[0]);
  }
  // And back.
  EXPECT_EQ(server->Connections()[0]->SendMessage(Payload({0x02, 0x77}), RudpDeliveryMethod::ReliableOrdered),
            engine::RudpSendResult::Sent);
  ASSERT_TRUE(Pump([&] { return clientInboxes[0].Data().size() == 1; }));
  EXPECT_EQ(clientInboxes[0].Data()[0], (Bytes{0x02, 0x77}));
  EXPECT_LT(client.ServerConnection()->AverageRoundtripTime(), 0.5) << "measured, no longer ENet's first guess";
}

TEST_F(RudpLoopbackTest, ReliableMessagesArriveInOrder) {
  StartServer();
  RudpClient& client = AddClient();
  ASSERT_TRUE(ConnectAll());
  for (int i = 0; i < 200; ++i)
    client.SendMessage(Payload({0x02, static_cast<std::uint8_t>(i)}), RudpDeliveryMethod::ReliableOrdered);
  ASSERT_TRUE(Pump([&] { return serverInbox.Data().size() == 200; }));
  for (int i = 0; i < 200; ++i) EXPECT_EQ(serverInbox.Data()[i][1], i);
}

// Reading into a message the reader keeps swaps storage with the queue: every message still
// comes whole and in order, read either way, while the queue grows past its start with
// messages waiting at its front, and after a message larger than what storage is kept for.
TEST_F(RudpLoopbackTest, ReadingIntoAKeptMessageGivesEveryMessageWholeAndInOrderAsTheQueueGrows) {
  StartServer();
  RudpClient& client = AddClient();
  ASSERT_TRUE(ConnectAll());
  auto message = [](int i) {
    Bytes bytes(i == 3 ? 9000 : 4 + i % 5, static_cast<std::uint8_t>(i));
    bytes[0] = 0x02;
    return bytes;
  };
  auto send = [&](int from, int to) {
    for (int i = from; i < to; ++i) client.SendMessage(Payload(message(i)), RudpDeliveryMethod::ReliableOrdered);
  };
  RudpIncomingMessage kept;
  int next = 0;
  // Reads `count` data messages, every other one into `kept`.
  auto read = [&](int count) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (int got = 0; got < count;) {
      std::optional<RudpIncomingMessage> copy;
      RudpIncomingMessage* m = nullptr;
      if (next % 2 == 0) {
        if (server->ReadMessage(kept)) m = &kept;
      } else if ((copy = server->ReadMessage())) {
        m = &*copy;
      }
      if (!m) {
        ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "message " << next << " did not come";
        driver.Step();
        continue;
      }
      if (m->messageType != RudpMessageType::Data) continue;
      EXPECT_EQ(m->data, message(next)) << "message " << next;
      EXPECT_EQ(m->senderConnection, server->Connections()[0]);
      ++next;
      ++got;
    }
  };
  send(0, 12);
  driver.Step();
  driver.Step();
  read(5);
  send(12, 60);
  driver.Step();
  driver.Step();
  read(55);
  EXPECT_EQ(next, 60);
}

TEST_F(RudpLoopbackTest, AWrongApplicationIdentifierIsRefusedWithItsReason) {
  StartServer();
  AddClient(Config("SomeOtherApp"));
  ASSERT_TRUE(Pump([&] { return clientInboxes[0].Has(RudpConnectionStatus::Disconnected); }));
  EXPECT_EQ(clientInboxes[0].ReasonOf(RudpConnectionStatus::Disconnected), "Wrong application identifier");
  EXPECT_EQ(clientInboxes[0].Statuses(),
            (std::vector{RudpConnectionStatus::InitiatedConnect, RudpConnectionStatus::Disconnected}))
      << "a refused client never reports itself connected";
  EXPECT_TRUE(serverInbox.OfType(RudpMessageType::StatusChanged).empty()) << "never announced to the server's owner";
  bool logged = false;
  for (const auto& line : serverInbox.OfType(RudpMessageType::DebugMessage))
    logged = logged || line.text.find("Refused the connection from 127.0.0.1") != std::string::npos;
  EXPECT_TRUE(logged);
  EXPECT_EQ(server->ConnectionsCount(), 0);
}

TEST_F(RudpLoopbackTest, BeyondTheLimitAClientIsToldTheServerIsFullAndOthersGoOn) {
  RudpConfig config = Config();
  config.maximumConnections = 1;
  StartServer(config);
  AddClient();
  ASSERT_TRUE(ConnectAll());
  AddClient();
  ASSERT_TRUE(Pump([&] { return clientInboxes[1].Has(RudpConnectionStatus::Disconnected); }));
  EXPECT_EQ(clientInboxes[1].ReasonOf(RudpConnectionStatus::Disconnected), "Server full");
  EXPECT_EQ(clientInboxes[1].Statuses(),
            (std::vector{RudpConnectionStatus::InitiatedConnect, RudpConnectionStatus::Disconnected}));
  EXPECT_EQ(server->ConnectionsCount(), 1);

  clients[0]->SendMessage(Payload({0x02, 0x01}), RudpDeliveryMethod::ReliableOrdered);
  ASSERT_TRUE(Pump([&] { return serverInbox.Data().size() == 1; }));

  // The place frees up when the first leaves.
  clients[0]->Disconnect("done");
  ASSERT_TRUE(Pump([&] { return server->ConnectionsCount() == 0; }));
  AddClient();
  ASSERT_TRUE(Pump([&] { return clientInboxes[2].Has(RudpConnectionStatus::Connected); }));
  ASSERT_TRUE(Pump([&] { return server->ConnectionsCount() == 1; }));
}

TEST_F(RudpLoopbackTest, ADisconnectReasonReachesTheOtherSideBothWays) {
  StartServer();
  AddClient();
  AddClient();
  ASSERT_TRUE(ConnectAll());

  ServerSideOf(0)->Disconnect("Kicked for a test");
  ASSERT_TRUE(Pump([&] { return clientInboxes[0].Has(RudpConnectionStatus::Disconnected); }));
  EXPECT_EQ(clientInboxes[0].ReasonOf(RudpConnectionStatus::Disconnected), "Kicked for a test");
  EXPECT_EQ(clients[0]->ConnectionStatus(), RudpConnectionStatus::Disconnected);

  clients[1]->Disconnect("Leaving");
  EXPECT_EQ(clients[1]->ConnectionStatus(), RudpConnectionStatus::Disconnecting);
  ASSERT_TRUE(Pump([&] {
    const auto s = serverInbox.Statuses();
    return clientInboxes[1].Has(RudpConnectionStatus::Disconnected) &&
           std::count(s.begin(), s.end(), RudpConnectionStatus::Disconnected) == 2;
  }));
  EXPECT_EQ(server->ConnectionsCount(), 0);
  EXPECT_EQ(clientInboxes[1].ReasonOf(RudpConnectionStatus::Disconnected), "Leaving") << "its own reason";
  std::vector<std::string> serverReasons;
  for (const auto& m : serverInbox.OfType(RudpMessageType::StatusChanged))
    if (m.status == RudpConnectionStatus::Disconnected) serverReasons.push_back(m.text);
  EXPECT_EQ(serverReasons, (std::vector<std::string>{"Kicked for a test", "Leaving"}));
}

TEST_F(RudpLoopbackTest, ShutdownStopsAtOnceAndTellsTheClientsWhy) {
  StartServer();
  AddClient();
  ASSERT_TRUE(ConnectAll());
  const int fd = server->SocketDescriptor();
  auto& polled = driver.world().pollDescriptors();
  EXPECT_NE(std::find(polled.begin(), polled.end(), fd), polled.end());

  auto connection = server->Connections()[0];
  server->Shutdown("Stopping");
  EXPECT_EQ(server->Status(), engine::RudpPeerStatus::NotRunning);
  EXPECT_EQ(server->Port(), 0);
  EXPECT_EQ(connection->Status(), RudpConnectionStatus::Disconnected);
  EXPECT_EQ(connection->SendMessage(Payload({0x02, 0}), RudpDeliveryMethod::ReliableOrdered),
            engine::RudpSendResult::FailedNotConnected);
  ASSERT_TRUE(Pump([&] { return clientInboxes[0].Has(RudpConnectionStatus::Disconnected); }));
  EXPECT_EQ(clientInboxes[0].ReasonOf(RudpConnectionStatus::Disconnected), "Stopping");
  EXPECT_FALSE(server->ReadMessage().has_value());

  // Finished goodbyes leave the poll, and the server can start again.
  ASSERT_TRUE(Pump([&] { return driver.world().pollDescriptors().size() == 1; })) << "only the client's socket";
  ASSERT_TRUE(server->Start());
}

TEST_F(RudpLoopbackTest, ApprovalHoldsDataUntilApprovedAndDenialTellsTheReason) {
  RudpConfig config = Config();
  config.EnableMessageType(RudpMessageType::ConnectionApproval);
  StartServer(config);
  RudpClient& first = AddClient();
  ASSERT_TRUE(Pump([&] { return !serverInbox.OfType(RudpMessageType::ConnectionApproval).empty(); }));
  // ENet has finished its handshake, but the client is not in before the approval.
  driver.Steps(5);
  ASSERT_TRUE(Pump([&] { return first.ConnectionStatus() == RudpConnectionStatus::RespondedConnect; }));
  EXPECT_FALSE(clientInboxes[0].Has(RudpConnectionStatus::Connected));
  EXPECT_EQ(first.SendMessage(Payload({0x02, 0x41}), RudpDeliveryMethod::ReliableOrdered),
            engine::RudpSendResult::FailedNotConnected);
  auto asking = serverInbox.OfType(RudpMessageType::ConnectionApproval)[0].senderConnection;
  EXPECT_EQ(asking->Status(), RudpConnectionStatus::RespondedAwaitingApproval);
  // What the server sends once it has approved waits for the admission ahead of it.
  asking->Approve();
  asking->SendMessage(Payload({0x02, 0x43}), RudpDeliveryMethod::ReliableSequenced);
  ASSERT_TRUE(Pump([&] { return clientInboxes[0].Has(RudpConnectionStatus::Connected); }));
  ASSERT_TRUE(Pump([&] { return clientInboxes[0].Data().size() == 1; }));
  EXPECT_EQ(clientInboxes[0].Data()[0], (Bytes{0x02, 0x43}));
  first.SendMessage(Payload({0x02, 0x42}), RudpDeliveryMethod::ReliableOrdered);
  ASSERT_TRUE(Pump([&] { return serverInbox.Data().size() == 1; }));
  EXPECT_EQ(serverInbox.Data()[0], (Bytes{0x02, 0x42}));
  EXPECT_EQ(serverInbox.Statuses(), (std::vector{RudpConnectionStatus::Connected}));

  AddClient();
  ASSERT_TRUE(Pump([&] { return serverInbox.OfType(RudpMessageType::ConnectionApproval).size() == 2; }));
  serverInbox.OfType(RudpMessageType::ConnectionApproval)[1].senderConnection->Deny("Not today");
  ASSERT_TRUE(Pump([&] { return clientInboxes[1].Has(RudpConnectionStatus::Disconnected); }));
  EXPECT_EQ(clientInboxes[1].ReasonOf(RudpConnectionStatus::Disconnected), "Not today");
  EXPECT_EQ(clientInboxes[1].Statuses(),
            (std::vector{RudpConnectionStatus::InitiatedConnect, RudpConnectionStatus::Disconnected}));
}

TEST_F(RudpLoopbackTest, AReasonPacketIsNotData) {
  StartServer();
  AddClient();
  ASSERT_TRUE(ConnectAll());
  // A zero length on channel 0 is the reason of a disconnect to come; the rest is data.
  auto connection = ServerSideOf(0);
  connection->SendMessage(Payload({0x00, 'h', 'i'}), RudpDeliveryMethod::ReliableOrdered);
  connection->SendMessage(Payload({0x00, 'x'}), RudpDeliveryMethod::ReliableSequenced);
  connection->SendMessage(Payload({}), RudpDeliveryMethod::ReliableOrdered);
  ASSERT_TRUE(Pump([&] { return clientInboxes[0].Data().size() == 2; }));
  EXPECT_EQ(clientInboxes[0].Data()[0], (Bytes{0x00, 'x'}));
  EXPECT_EQ(clientInboxes[0].Data()[1], Bytes{});
  connection->Disconnect({});
  ASSERT_TRUE(Pump([&] { return clientInboxes[0].Has(RudpConnectionStatus::Disconnected); }));
  EXPECT_EQ(clientInboxes[0].ReasonOf(RudpConnectionStatus::Disconnected), "hi");
}

TEST_F(RudpLoopbackTest, WhatAClientThatStopsReadingLeavesQueuedIsCountedAndDropFreesIt) {
  StartServer();
  auto connection = ConnectSilentClient();
  ASSERT_TRUE(connection);
  const std::size_t before = connection->QueuedBytes();  // at most the admission, if its ack is on the way
  EXPECT_LT(before, 16u);

  const Bytes chunk(20000, 0x02);
  for (int i = 0; i < 10; ++i) connection->SendMessage(Payload(chunk), RudpDeliveryMethod::ReliableOrdered);
  driver.Steps(3);
  EXPECT_GE(connection->QueuedBytes(), 10 * chunk.size()) << "nothing of it was acknowledged";

  connection->Drop("Too much unsent data");
  EXPECT_EQ(connection->QueuedBytes(), 0u);
  EXPECT_EQ(connection->Status(), RudpConnectionStatus::Disconnected);
  EXPECT_EQ(connection->SendMessage(Payload({0x02, 0}), RudpDeliveryMethod::ReliableOrdered),
            engine::RudpSendResult::FailedNotConnected);
  ASSERT_TRUE(Pump([&] { return serverInbox.Has(RudpConnectionStatus::Disconnected); }));
  EXPECT_EQ(serverInbox.ReasonOf(RudpConnectionStatus::Disconnected), "Too much unsent data");
  EXPECT_EQ(server->ConnectionsCount(), 0);
}

// One message to many connections is one ENet packet that each connection's queue holds:
// every connection gets the bytes intact, also when another one lets go of the packet before
// anything left, and it is freed once (AddressSanitizer tells a double free or a leak).
TEST_F(RudpLoopbackTest, OneSharedPacketReachesEveryConnectionIntactAndOutlivesAConnectionDroppedFirst) {
  StartServer();
  for (int i = 0; i < 3; ++i) AddClient();
  ASSERT_TRUE(ConnectAll());
  const auto a = ServerSideOf(0), b = ServerSideOf(1), c = ServerSideOf(2);
  ASSERT_TRUE(a && b && c);
  // Longer than a datagram: each connection sends it in fragments of the one packet.
  Bytes body(5000);
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<std::uint8_t>(i * 7);
  const Bytes head = {0x02, 0x07};
  // A connection of another peer cannot take it.
  std::vector<engine::RudpConnection*> to = {a.get(), b.get(), clients[0]->ServerConnection().get(), c.get()};
  std::vector<engine::RudpSendResult> results(to.size());
  server->SendMessageToMany(to, head, body, RudpDeliveryMethod::ReliableOrdered, results);
  EXPECT_EQ(results, (std::vector{engine::RudpSendResult::Sent, engine::RudpSendResult::Sent,
                                  engine::RudpSendResult::FailedNotConnected, engine::RudpSendResult::Sent}));
  b->Drop("Gone before it left");

  Bytes whole = head;
  whole.insert(whole.end(), body.begin(), body.end());
  ASSERT_TRUE(Pump([&] { return clientInboxes[0].Data().size() == 1 && clientInboxes[2].Data().size() == 1; }));
  EXPECT_EQ(clientInboxes[0].Data()[0], whole);
  EXPECT_EQ(clientInboxes[2].Data()[0], whole);
  ASSERT_TRUE(Pump([&] { return clientInboxes[1].Has(RudpConnectionStatus::Disconnected); }));
  EXPECT_TRUE(clientInboxes[1].Data().empty());

  // A message that no connection takes (over ENet's bound) is freed here, not left behind.
  const Bytes huge(ENET_HOST_DEFAULT_MAXIMUM_PACKET_SIZE + 1, 0x02);
  std::vector<engine::RudpConnection*> both = {a.get(), c.get()};
  std::vector<engine::RudpSendResult> dropped(both.size());
  server->SendMessageToMany(both, {}, huge, RudpDeliveryMethod::ReliableOrdered, dropped);
  EXPECT_EQ(dropped, (std::vector{engine::RudpSendResult::Dropped, engine::RudpSendResult::Dropped}));
}

TEST_F(RudpLoopbackTest, AClientThatIgnoresItsDisconnectIsDroppedAfterTheGracePeriodAndItsPlaceFreed) {
  RudpConfig config = Config();
  config.maximumConnections = 1;
  config.disconnectGracePeriod = 2.0F;
  StartServer(config);
  // The goodbye is never acknowledged.
  auto connection = ConnectSilentClient();
  ASSERT_TRUE(connection);
  connection->Disconnect("bye");

  driver.AdvanceRealTime(1.5);
  driver.Steps(3);
  EXPECT_EQ(connection->Status(), RudpConnectionStatus::Disconnecting) << "still within its grace";
  driver.AdvanceRealTime(1.0);
  ASSERT_TRUE(Pump([&] { return serverInbox.Has(RudpConnectionStatus::Disconnected); }));
  EXPECT_EQ(serverInbox.ReasonOf(RudpConnectionStatus::Disconnected), "bye");
  EXPECT_EQ(connection->QueuedBytes(), 0u);

  // Its place under the limit is free again.
  AddClient();
  ASSERT_TRUE(Pump([&] { return clientInboxes[0].Has(RudpConnectionStatus::Connected); }));
}

// A phone that drops off the network mid-match says nothing: the server tells it lost when
// the connection time-out has passed on its clock, not many seconds later when a resend of
// ENet's falls due, while a peer that keeps talking stays however long it takes.
TEST_F(RudpLoopbackTest, APeerThatFallsSilentIsLostAtTheConnectionTimeoutWhileOneThatTalksStays) {
  RudpConfig config = Config();
  config.connectionTimeout = 180;
  config.pingInterval = 3;
  StartServer(config);
  // The silent client's world runs no more frames once it is in: its drop.
  auto silent = ConnectSilentClient();
  ASSERT_TRUE(silent);
  AddClient();
  ASSERT_TRUE(Pump([&] { return clientInboxes[0].Has(RudpConnectionStatus::Connected); }));
  // Both ways: what a side hears is what keeps its end (the test's clock runs far ahead of
  // ENet's, whose marks of acknowledgements then seldom move).
  auto talk = [&] {
    const std::size_t before = serverInbox.Data().size();
    const std::size_t heard = clientInboxes[0].Data().size();
    clients[0]->SendMessage(Payload({0x02, 0x01}), RudpDeliveryMethod::ReliableOrdered);
    if (auto alive = ServerSideOf(0)) alive->SendMessage(Payload({0x02, 0x02}), RudpDeliveryMethod::ReliableOrdered);
    return Pump([&] { return serverInbox.Data().size() > before && clientInboxes[0].Data().size() > heard; });
  };
  for (int i = 0; i < 17; ++i) {
    ASSERT_TRUE(talk()) << i;
    driver.AdvanceRealTime(10);
    driver.Steps(2);
  }
  driver.AdvanceRealTime(8.5);  // 178.5 s
  driver.Steps(2);
  ASSERT_TRUE(talk());
  EXPECT_EQ(silent->Status(), RudpConnectionStatus::Connected) << "still within its time-out";
  driver.AdvanceRealTime(2);  // 180.5 s
  ASSERT_TRUE(Pump([&] { return serverInbox.Has(RudpConnectionStatus::Disconnected); }));
  EXPECT_EQ(serverInbox.ReasonOf(RudpConnectionStatus::Disconnected), engine::kRudpConnectionLost);
  EXPECT_EQ(server->ConnectionsCount(), 1);
  ASSERT_TRUE(talk()) << "the talking peer stays";
  EXPECT_EQ(clients[0]->ConnectionStatus(), RudpConnectionStatus::Connected);
  // Hosts not serviced for far longer than the time-out (a stalled process) could hear
  // nothing meanwhile: the peer that speaks next stays, at both ends.
  driver.AdvanceRealTime(1000);
  ASSERT_TRUE(talk()) << "after the stall";
  EXPECT_EQ(server->ConnectionsCount(), 1);
  EXPECT_EQ(clients[0]->ConnectionStatus(), RudpConnectionStatus::Connected);
}

// Connects that never finish their handshake, all from one address: ENet answers each and
// holds a peer slot for it until the answer is acknowledged, which it never is.
class HalfOpenFlood {
 public:
  HalfOpenFlood(const char* from, int port, std::size_t connects) {
    ENetAddress local{};
    enet_address_set_host_ip(&local, from);
    host_ = enet_host_create(&local, connects, 3, 0, 0);
    if (!host_) return;
    ENetAddress server{};
    enet_address_set_host_ip(&server, "127.0.0.1");
    server.port = static_cast<enet_uint16>(port);
    for (std::size_t i = 0; i < connects; ++i) enet_host_connect(host_, &server, 3, engine::Fnv1a32(kAppId));
    // Sent once and never serviced: nothing is resent and no answer is acknowledged.
    enet_host_flush(host_);
  }
  ~HalfOpenFlood() {
    if (host_) enet_host_destroy(host_);
  }
  HalfOpenFlood(const HalfOpenFlood&) = delete;
  HalfOpenFlood& operator=(const HalfOpenFlood&) = delete;
  bool started() const { return host_ != nullptr; }

 private:
  ENetHost* host_ = nullptr;
};

// The connects a server's log lines say it ignored.
std::size_t IgnoredConnects(const Inbox& inbox) {
  std::size_t ignored = 0;
  for (const auto& line : inbox.OfType(RudpMessageType::DebugMessage))
    if (line.text.rfind("Ignored ", 0) == 0) ignored += std::stoul(line.text.substr(8));
  return ignored;
}

TEST_F(RudpLoopbackTest, AFloodOfUnfinishedConnectsFromOneAddressLeavesSlotsForOthersAndTimesOut) {
  RudpConfig config = Config();
  config.maximumConnections = 2;  // and ENet's few slots for refusals: far fewer than the flood
  config.maximumHalfOpenPerAddress = 3;
  config.halfOpenTimeout = 10.0F;
  StartServer(config);
  HalfOpenFlood flood("127.0.0.2", server->Port(), 40);
  ASSERT_TRUE(flood.started());
  ASSERT_TRUE(Pump([&] { return IgnoredConnects(serverInbox) == 37; })) << "all but 3 ignored";

  // Another address still gets in, and is the only connection reported.
  AddClient();
  ASSERT_TRUE(ConnectAll());
  EXPECT_EQ(server->ConnectionsCount(), 1);
  EXPECT_EQ(serverInbox.OfType(RudpMessageType::StatusChanged).size(), 1u);

  // Once their time-out has passed on the clock, the 3 slots are free: the flood's own
  // address can connect again.
  driver.Steps(3);
  driver.AdvanceRealTime(10.5);
  ASSERT_TRUE(Pump([&] {
    for (const auto& line : serverInbox.OfType(RudpMessageType::DebugMessage))
      if (line.text.rfind("Dropped 3 incoming connections", 0) == 0) return true;
    return false;
  }));
  RudpConfig fromFloodAddress = Config();
  fromFloodAddress.localAddress = "127.0.0.2";
  AddClient(fromFloodAddress);
  ASSERT_TRUE(ConnectAll());
  EXPECT_EQ(server->ConnectionsCount(), 2);
  EXPECT_EQ(server->Connections()[1]->RemoteAddress(), "127.0.0.2");
}

// With replacement on, a connect from an address at its bound takes the place of that
// address's oldest unfinished handshake: nothing is ignored, the flood still holds no more
// slots than its bound, and an honest client behind the same address gets in on its first
// connect rather than after its resends.
TEST_F(RudpLoopbackTest, AConnectFromAFloodingAddressReplacesItsOldestUnfinishedHandshake) {
  RudpConfig config = Config();
  config.maximumConnections = 2;
  config.maximumHalfOpenPerAddress = 3;
  config.replaceOldestHalfOpen = true;
  StartServer(config);
  HalfOpenFlood flood("127.0.0.2", server->Port(), 40);
  ASSERT_TRUE(flood.started());
  auto replaced = [&] {
    std::size_t count = 0;
    for (const auto& line : serverInbox.OfType(RudpMessageType::DebugMessage))
      if (line.text.rfind("Replaced ", 0) == 0) count += std::stoul(line.text.substr(9));
    return count;
  };
  ASSERT_TRUE(Pump([&] { return replaced() == 37; })) << "each past the bound took the oldest one's place";
  RudpConfig fromFloodAddress = Config();
  fromFloodAddress.localAddress = "127.0.0.2";
  AddClient(fromFloodAddress);
  ASSERT_TRUE(ConnectAll());
  EXPECT_EQ(IgnoredConnects(serverInbox), 0u) << "its connect was taken at once";
  EXPECT_EQ(server->ConnectionsCount(), 1);
  EXPECT_EQ(serverInbox.OfType(RudpMessageType::StatusChanged).size(), 1u) << "none of the flood was reported";
}

// A program that ends while its reliable data is still unacknowledged cannot wait for its
// goodbye to go out in turn: the server still hears it at once, not at its time-out.
TEST_F(RudpLoopbackTest, APeerWhoseWorldEndsWithUnacknowledgedDataIsSeenGoingAtOnce) {
  RudpConfig config = Config();
  config.connectionTimeout = 180;
  StartServer(config);
  std::optional<engine::testing::TestWorld> leaving;
  leaving.emplace();
  std::unique_ptr<RudpClient> client;
  {
    engine::World::Scope scope(leaving->world());
    client = std::make_unique<RudpClient>(config);
    ASSERT_TRUE(client->Start());
    ASSERT_TRUE(client->Connect("127.0.0.1", server->Port()));
  }
  ASSERT_TRUE(Pump([&] {
    leaving->Step();
    return client->ConnectionStatus() == RudpConnectionStatus::Connected && server->ConnectionsCount() == 1;
  }));
  {
    // The server reads nothing meanwhile, so none of it is acknowledged when the world ends.
    engine::World::Scope scope(leaving->world());
    client->SendMessage(Payload(Bytes(2000, 0x02)), RudpDeliveryMethod::ReliableOrdered);
    leaving->Step();
    client.reset();
  }
  leaving.reset();
  ASSERT_TRUE(Pump([&] { return serverInbox.Has(RudpConnectionStatus::Disconnected); }));
  EXPECT_EQ(server->ConnectionsCount(), 0);
}

TEST_F(RudpLoopbackTest, AMessageOverTheReceiveBoundIsDiscardedWhileLargerOnesStillGoOut) {
  RudpConfig config = Config();
  config.maximumMessageSize = 4096;
  StartServer(config);
  AddClient();
  AddClient();
  ASSERT_TRUE(ConnectAll());
  clients[0]->SendMessage(Payload(Bytes(4096, 0x02)), RudpDeliveryMethod::ReliableOrdered);
  ASSERT_TRUE(Pump([&] { return serverInbox.Data().size() == 1; })) << "a message at the bound arrives";
  clients[0]->SendMessage(Payload(Bytes(4097, 0x02)), RudpDeliveryMethod::ReliableOrdered);
  clients[0]->SendMessage(Payload(Bytes(100000, 0x02)), RudpDeliveryMethod::ReliableOrdered);
  clients[1]->SendMessage(Payload({0x02, 0x01}), RudpDeliveryMethod::ReliableOrdered);
  ASSERT_TRUE(Pump([&] { return serverInbox.Data().size() >= 2; }));
  driver.Steps(20);
  while (auto m = server->ReadMessage()) serverInbox.messages.push_back(std::move(*m));
  ASSERT_EQ(serverInbox.Data().size(), 2u);
  EXPECT_EQ(serverInbox.Data()[1], (Bytes{0x02, 0x01}));

  // The bound is the server's for what it takes in; its answers may be larger.
  ServerSideOf(1)->SendMessage(Payload(Bytes(100000, 0x03)), RudpDeliveryMethod::ReliableOrdered);
  ASSERT_TRUE(Pump([&] { return clientInboxes[1].Data().size() == 1; }));
  EXPECT_EQ(clientInboxes[1].Data()[0].size(), 100000u);
}

TEST_F(RudpLoopbackTest, ConnectingNowhereEndsWhenTheHandshakeBoundRunsOut) {
  // A bound socket that never answers.
  const int silent = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length);

  RudpConfig config = Config();
  config.maximumHandshakeAttempts = 2;
  config.resendHandshakeInterval = 0.05F;  // 0.1 s for the whole handshake
  clients.push_back(std::make_unique<RudpClient>(config));
  clientInboxes.emplace_back();
  ASSERT_TRUE(clients[0]->Start());
  ASSERT_TRUE(clients[0]->Connect("127.0.0.1", ntohs(address.sin_port)));
  driver.Step();
  EXPECT_FALSE(clientInboxes[0].Has(RudpConnectionStatus::Disconnected));
  // ENet's own clock is moved on rather than waited for: past the bound, the next service
  // gives up.
  enet_time_set(enet_time_get() + 1000);
  ASSERT_TRUE(Pump([&] { return clientInboxes[0].Has(RudpConnectionStatus::Disconnected); }));
  EXPECT_EQ(clientInboxes[0].ReasonOf(RudpConnectionStatus::Disconnected), "No response from remote host");
  close(silent);
}

TEST_F(RudpLoopbackTest, MisuseIsReportedAsErrorLines) {
  RudpClient client(Config());
  EXPECT_EQ(client.Connect("127.0.0.1", 1), nullptr) << "not started";
  ASSERT_TRUE(client.Start());
  EXPECT_EQ(client.Connect("no such host.invalid", 1), nullptr);
  EXPECT_EQ(client.SendMessage(Payload({1}), RudpDeliveryMethod::ReliableOrdered),
            engine::RudpSendResult::FailedNotConnected);
  std::vector<std::string> errors;
  while (auto m = client.ReadMessage())
    if (m->messageType == RudpMessageType::ErrorMessage) errors.push_back(m->text);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], "Cannot connect: the peer is not running");

  RudpConfig v6 = Config();
  v6.localAddress = "fe80::1";
  RudpServer server(v6);
  EXPECT_FALSE(server.Start()) << "ENet binds IPv4 only";
}

TEST(RudpConfigTest, VerboseLinesAndApprovalStartSwitchedOff) {
  RudpConfig config("x");
  EXPECT_FALSE(config.IsMessageTypeEnabled(RudpMessageType::VerboseDebugMessage));
  EXPECT_FALSE(config.IsMessageTypeEnabled(RudpMessageType::ConnectionApproval));
  for (auto type : {RudpMessageType::StatusChanged, RudpMessageType::Data, RudpMessageType::DebugMessage,
                    RudpMessageType::WarningMessage, RudpMessageType::ErrorMessage})
    EXPECT_TRUE(config.IsMessageTypeEnabled(type)) << engine::ToString(type);
  config.DisableMessageType(RudpMessageType::WarningMessage);
  EXPECT_FALSE(config.IsMessageTypeEnabled(RudpMessageType::WarningMessage));
}

// ---- the loop ------------------------------------------------------------------------------

using engine::testing::HangGuard;

TEST(RudpLoopTest, ArrivingDatagramsWakeTheRealtimeLoop) {
  auto clock = std::make_shared<engine::ManualClock>();
  engine::WorldOptions options;
  options.clock = clock;  // never moves: only arriving datagrams can end a wait
  engine::World world(options);
  engine::World::Scope scope(world);
  RudpServer server(Config());
  RudpClient client(Config());
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(client.Start());

  int frames = 0;
  Bytes echoed;
  world.AddPhaseCallback(engine::FramePhase::AsyncOperations, [&] {
    if (++frames == 1) client.Connect("127.0.0.1", server.Port());
    while (auto m = server.ReadMessage())
      if (m->messageType == RudpMessageType::Data) m->senderConnection->SendMessage(Payload(m->data),
                                                                                   RudpDeliveryMethod::ReliableOrdered);
    while (auto m = client.ReadMessage()) {
      if (m->messageType == RudpMessageType::StatusChanged && m->status == RudpConnectionStatus::Connected)
        client.SendMessage(Payload({0x02, 0x09}), RudpDeliveryMethod::ReliableOrdered);
      if (m->messageType == RudpMessageType::Data) {
        echoed = m->data;
        engine::Application::Quit();
      }
    }
  });
  HangGuard guard(world);
  engine::RealtimeLoop(world).Run();
  guard.Finish();
  EXPECT_FALSE(guard.fired()) << "a datagram did not wake the loop";
  EXPECT_EQ(echoed, (Bytes{0x02, 0x09}));
  EXPECT_LT(frames, 50) << "each arrival ran a frame; nothing waited for a timer";
}

}  // namespace
}  // namespace rudptest

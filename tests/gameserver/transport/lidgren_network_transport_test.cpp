/*
 * Checks the game's network transport in two ways: its mapping and settings functions by their
 * return values alone, and its hosts over real loopback sockets. In the loopback tests one
 * transport owns both the server host and the client hosts, so their ids come from one count. No
 * frame loop runs there; a test drives a host by calling Receive on it, and a wait on one side
 * takes the hosts of the other side along so that both make progress. Where the packet itself
 * matters, a bare reliable-UDP peer takes the client's place and reads or writes the two header
 * bytes directly.
 */
#include "gameserver/transport/lidgren_network_transport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "engine/core/debug.h"
#include "engine/testing/free_port.h"

namespace Korvane {
namespace {

using engine::ConnectionConfig;
using engine::HostTopology;
using engine::NetworkError;
using engine::NetworkEventType;
using engine::QosType;
using engine::ReceivedEvent;
using engine::RudpDeliveryMethod;
using Channel = LidgrenNetworkTransport::LidgrenChannel;

TEST(LidgrenChannelMapping, EveryKindGoesByItsDeliveryMethod) {
  struct Case {
    QosType kind;
    RudpDeliveryMethod method;
  };
  // Several kinds share one method, so the method alone does not identify a channel on arrival;
  // the sequence channel has to go with it.
  const std::vector<Case> cases = {
      {QosType::Unreliable, RudpDeliveryMethod::Unreliable},
      {QosType::UnreliableFragmented, RudpDeliveryMethod::Unreliable},
      {QosType::UnreliableSequenced, RudpDeliveryMethod::UnreliableSequenced},
      {QosType::StateUpdate, RudpDeliveryMethod::UnreliableSequenced},
      {QosType::UnreliableFragmentedSequenced, RudpDeliveryMethod::UnreliableSequenced},
      {QosType::Reliable, RudpDeliveryMethod::ReliableUnordered},
      {QosType::ReliableStateUpdate, RudpDeliveryMethod::ReliableSequenced},
      {QosType::ReliableFragmentedSequenced, RudpDeliveryMethod::ReliableSequenced},
      {QosType::ReliableFragmented, RudpDeliveryMethod::ReliableOrdered},
      {QosType::ReliableSequenced, RudpDeliveryMethod::ReliableOrdered},
      {QosType::AllCostDelivery, RudpDeliveryMethod::ReliableOrdered},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LidgrenNetworkTransport::DeliveryMethodOf(c.kind), c.method) << static_cast<int>(c.kind);
  }
  // The number itself matters because it travels: 67 is 0x43, the first byte of a reliable ordered
  // packet in the tests below.
  EXPECT_EQ(static_cast<int>(RudpDeliveryMethod::ReliableOrdered), 67);
}

// A channel's sequence number is the count of earlier channels with the same QosType, not with the
// same delivery method. Id 2 is the second ReliableSequenced and gets 1, while id 3 is the first
// AllCostDelivery and gets 0, although both go reliable ordered.
TEST(LidgrenChannelMapping, SequenceChannelsCountEarlierChannelsOfTheSameKind) {
  ConnectionConfig config;
  config.AddChannel(QosType::ReliableSequenced);    // 0
  config.AddChannel(QosType::Unreliable);           // 1
  config.AddChannel(QosType::ReliableSequenced);    // 2
  config.AddChannel(QosType::AllCostDelivery);      // 3: same method as 0, its own count
  config.AddChannel(QosType::UnreliableFragmented);  // 4: same method as 1
  const auto [forward, reverse] = LidgrenNetworkTransport::MapChannels(config);
  const std::vector<Channel> expected = {
      {RudpDeliveryMethod::ReliableOrdered, 0},
      {RudpDeliveryMethod::Unreliable, 0},
      {RudpDeliveryMethod::ReliableOrdered, 1},
      {RudpDeliveryMethod::ReliableOrdered, 0},
      {RudpDeliveryMethod::Unreliable, 0},
  };
  // Fatal, so that the lookups by id below do not run on a map of the wrong size.
  ASSERT_EQ(forward.size(), expected.size());
  for (int id = 0; id < static_cast<int>(expected.size()); ++id) EXPECT_EQ(forward.at(id), expected[id]) << id;
  // A later channel that makes the same pair overwrites the earlier one on arrival.
  EXPECT_EQ(reverse.at(Channel{RudpDeliveryMethod::ReliableOrdered, 0}), 3);
  EXPECT_EQ(reverse.at(Channel{RudpDeliveryMethod::ReliableOrdered, 1}), 2);
  EXPECT_EQ(reverse.at(Channel{RudpDeliveryMethod::Unreliable, 0}), 4);
  // Five channels make three distinct pairs: ids 0 and 3 collide, ids 1 and 4 collide, and id 2
  // stands alone. Data sent on channel 0 of this config would therefore be reported on channel 3.
  EXPECT_EQ(reverse.size(), 3u);
}

TEST(LidgrenPeerConfig, HasTheGameServerSettings) {
  const auto config = LidgrenNetworkTransport::PeerConfig(7777, 12);
  EXPECT_EQ(config.appIdentifier, "KorvaneServer");
  EXPECT_EQ(config.port, 7777);
  EXPECT_EQ(config.maximumConnections, 12);
  EXPECT_EQ(config.resendHandshakeInterval, 3.0F);
  EXPECT_EQ(config.maximumHandshakeAttempts, 30);
  EXPECT_EQ(config.pingInterval, 3.0F);
  EXPECT_EQ(config.connectionTimeout, 180.0F);
  // The IPv6 wildcard address together with dualStack lets one socket take IPv4 peers as well,
  // which the loopback tests rely on when they connect to 127.0.0.1.
  EXPECT_EQ(config.localAddress, "::");
  EXPECT_TRUE(config.dualStack);
}

// A server host and client hosts of one transport over loopback, without a world: receiving
// services the peers.
class LidgrenLoopbackTest : public ::testing::Test {
 protected:
  // The three kinds map to three different methods, each on sequence channel 0, so no pair
  // collides and the channel reported on arrival is the one sent on. Changing this list changes
  // the header bytes and channel ids the tests below expect.
  void SetUp() override {
    ConnectionConfig config;
    config.AddChannel(QosType::ReliableSequenced);
    config.AddChannel(QosType::Unreliable);
    config.AddChannel(QosType::Reliable);
    topology_.emplace(config, 8);
    transport_.Init();
    serverPort_ = engine::testing::FreePort();
    server_ = transport_.AddHost(*topology_, serverPort_);
    // A fatal failure in SetUp keeps the test body from running with a server id that names no
    // host.
    ASSERT_GE(server_, 1);
  }

  // Events of a host until one matches, for at most tens of seconds.
  ReceivedEvent WaitFor(int host, NetworkEventType type, std::vector<std::uint8_t>& buffer,
                        const std::vector<int>& alsoService = {}) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      // The other hosts are received from just to keep them moving. Whatever event they return is
      // dropped along with its bytes, so a later wait on such a host cannot find it again.
      for (int other : alsoService) {
        std::vector<std::uint8_t> scratch(256);
        transport_.Receive(other, scratch);
      }
      const ReceivedEvent event = transport_.Receive(host, buffer);
      // An event of another type is passed over and lost, so a test must wait for the events of
      // one host in the order they arrive.
      if (event.type == type) return event;
      // Yields just when the host had nothing; after an unwanted event the next one is fetched at
      // once.
      if (event.type == NetworkEventType::Nothing) std::this_thread::yield();
    }
    // Running out of time is not fatal here: the test is marked failed and goes on with a default
    // event, so the caller's own checks may fail after this one.
    ADD_FAILURE() << "no event of type " << static_cast<int>(type);
    return {};
  }
  // For callers that need just the fields of the event: the bytes go into a local buffer of 1024
  // and are gone on return.
  ReceivedEvent WaitFor(int host, NetworkEventType type, const std::vector<int>& alsoService = {}) {
    std::vector<std::uint8_t> buffer(1024);
    return WaitFor(host, type, buffer, alsoService);
  }

  // A connected client host; the server's connection id comes back through `serverSide`.
  int ConnectClient(int& serverSide) {
    // Port 0 makes this a client host; a host added with a real port is a server and refuses
    // Connect.
    const int client = transport_.AddHost(*topology_, 0);
    // Starts as an error on purpose, so that reading Ok afterwards proves the call wrote it. Tests
    // that expect an error often start from Ok for the same reason.
    NetworkError error = NetworkError::BadMessage;
    EXPECT_EQ(transport_.Connect(client, "127.0.0.1", serverPort_, error), 1);
    EXPECT_EQ(error, NetworkError::Ok);
    // The server is waited on first with the client serviced alongside, then the other way round,
    // because the handshake needs both ends to run.
    serverSide = WaitFor(server_, NetworkEventType::Connect, {client}).connectionId;
    const ReceivedEvent connected = WaitFor(client, NetworkEventType::Connect, {server_});
    // A client host knows its one connection as 1, whatever id the server gave it; sends from a
    // client below therefore name connection 1.
    EXPECT_EQ(connected.connectionId, 1);
    return client;
  }

  // Empty until SetUp has filled in the channels; every host of a test is added with this same
  // topology.
  std::optional<HostTopology> topology_;
  LidgrenNetworkTransport transport_;
  int serverPort_ = 0;
  int server_ = -1;
};

TEST_F(LidgrenLoopbackTest, CarriesEachChannelAndReportsItOnArrival) {
  int serverSide = 0;
  const int client = ConnectClient(serverSide);
  EXPECT_EQ(serverSide, 1);
  for (int channel : {0, 1, 2}) {
    NetworkError error = NetworkError::BadMessage;
    // The first byte names the channel, so a payload delivered under the wrong channel would
    // differ from what is expected.
    const std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>(channel), 0, 0, 9};
    ASSERT_TRUE(transport_.Send(client, 1, channel, bytes, error));
    EXPECT_EQ(error, NetworkError::Ok);
    std::vector<std::uint8_t> buffer(64, 0xEE);
    const ReceivedEvent event = WaitFor(server_, NetworkEventType::Data, buffer, {client});
    EXPECT_EQ(event.connectionId, serverSide);
    EXPECT_EQ(event.channelId, channel);
    // The size covers the payload alone: the two header bytes are already taken off, and the rest
    // of the 64-byte buffer is not part of the message.
    ASSERT_EQ(event.receivedSize, 4);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + 4), bytes);
  }
  // A channel without an entry goes reliable ordered on sequence channel 0: channel 0 here.
  NetworkError error = NetworkError::BadMessage;
  const std::vector<std::uint8_t> bytes = {1, 2, 3};
  ASSERT_TRUE(transport_.Send(server_, serverSide, 9, bytes, error));
  EXPECT_EQ(WaitFor(client, NetworkEventType::Data, {server_}).channelId, 0);
}

TEST_F(LidgrenLoopbackTest, AMessageLongerThanTheBufferReportsItsSizeAndCopiesNothing) {
  int serverSide = 0;
  const int client = ConnectClient(serverSide);
  NetworkError error = NetworkError::Ok;
  // One byte more than the buffer below holds, the smallest message that does not fit.
  const std::vector<std::uint8_t> bytes(151, 7);
  ASSERT_TRUE(transport_.Send(client, 1, 0, bytes, error));
  std::vector<std::uint8_t> buffer(150, 0xEE);
  // The message still comes as a Data event, with its full size and an error, rather than being
  // held back until a larger buffer is offered.
  const ReceivedEvent event = WaitFor(server_, NetworkEventType::Data, buffer, {client});
  EXPECT_EQ(event.receivedSize, 151);
  EXPECT_EQ(event.error, NetworkError::MessageTooLong);
  // The 0xEE filling must survive whole; a truncated copy would have left sevens in it.
  EXPECT_EQ(buffer, std::vector<std::uint8_t>(150, 0xEE));
}

TEST_F(LidgrenLoopbackTest, ConnectionIdsAreNotReusedAfterClientsLeave) {
  for (int expected : {1, 2}) {
    int serverSide = 0;
    const int client = ConnectClient(serverSide);
    EXPECT_EQ(serverSide, expected);
    NetworkError error = NetworkError::BadMessage;
    EXPECT_TRUE(transport_.Disconnect(client, 1, error));
    EXPECT_EQ(error, NetworkError::Ok);
    // Waits until the server has seen this client go before the next one connects, so a freed id
    // would be available if the transport reused ids. Servicing the client lets its disconnect go
    // out.
    EXPECT_EQ(WaitFor(server_, NetworkEventType::Disconnect, {client}).connectionId, expected);
  }
  int third = 0;
  ConnectClient(third);
  EXPECT_EQ(third, 3);
}

TEST_F(LidgrenLoopbackTest, ConnectionInfoAndRoundTripOfKnownAndUnknownConnections) {
  int serverSide = 0;
  const int client = ConnectClient(serverSide);
  NetworkError error = NetworkError::BadMessage;
  const auto info = transport_.GetConnectionInfo(server_, serverSide, error);
  EXPECT_EQ(error, NetworkError::Ok);
  // The address is reported in plain IPv4 form even though the peer is configured with an IPv6
  // local address.
  EXPECT_EQ(info.address, "127.0.0.1");
  // The client was added with port 0, so the port it really got has to be asked for.
  EXPECT_EQ(info.port, transport_.HostPort(client));
  EXPECT_EQ(info.network, ~std::uint64_t{0});
  EXPECT_EQ(info.node, 0);
  const auto toServer = transport_.GetConnectionInfo(client, 1, error);
  EXPECT_EQ(toServer.port, serverPort_);
  // Zero is allowed, since a round trip on loopback can be shorter than the unit it is counted in.
  EXPECT_GE(transport_.GetCurrentRTT(server_, serverSide, error), 0);
  EXPECT_EQ(error, NetworkError::Ok);

  // No connection was given id 77. The answer is an empty address and zeros, so the error is what
  // tells it from a real one: a round trip of 0 is valid for a live connection too.
  const auto unknown = transport_.GetConnectionInfo(server_, 77, error);
  EXPECT_EQ(error, NetworkError::WrongConnection);
  EXPECT_EQ(unknown.address, "");
  EXPECT_EQ(unknown.port, 0);
  EXPECT_EQ(transport_.GetCurrentRTT(server_, 77, error), 0);
  EXPECT_EQ(error, NetworkError::WrongConnection);
}

// Connects a bare peer to the fixture's server; the server's connection id, or -1.
int ConnectBare(engine::RudpClient& bare, LidgrenNetworkTransport& transport, int server, int port) {
  if (!bare.Start() || !bare.Connect("127.0.0.1", port)) return -1;
  int serverSide = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Both ends must agree before the loop stops, in whichever order they get there: the server has
  // reported a connection and the bare peer calls itself connected.
  while ((serverSide < 0 || bare.ConnectionStatus() != engine::RudpConnectionStatus::Connected) &&
         std::chrono::steady_clock::now() < deadline) {
    // Reading is what services the bare peer; the messages it returns are of no interest yet.
    bare.ReadMessage();
    std::vector<std::uint8_t> scratch(64);
    const ReceivedEvent event = transport.Receive(server, scratch);
    if (event.type == NetworkEventType::Connect) serverSide = event.connectionId;
  }
  // Also -1 when the bare peer got in but the server never reported it, because serverSide is then
  // still at its starting value.
  return bare.ConnectionStatus() == engine::RudpConnectionStatus::Connected ? serverSide : -1;
}

TEST_F(LidgrenLoopbackTest, PacketsCarryTheMethodAndSequenceChannelBeforeTheBytes) {
  // A bare peer of the same settings on the client's side sees the packet as it travels.
  engine::RudpClient bare(LidgrenNetworkTransport::PeerConfig(0, 1));
  const int serverSide = ConnectBare(bare, transport_, server_, serverPort_);
  ASSERT_GE(serverSide, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);

  NetworkError error = NetworkError::BadMessage;
  ASSERT_TRUE(transport_.Send(server_, serverSide, 0, std::vector<std::uint8_t>{0x00, 0x00, 0x23, 0x00}, error));
  std::optional<engine::RudpIncomingMessage> got;
  while (std::chrono::steady_clock::now() < deadline) {
    std::vector<std::uint8_t> scratch(64);
    transport_.Receive(server_, scratch);  // services the server, which sends what is queued
    got = bare.ReadMessage();
    // Status messages may come first and are skipped.
    if (got && got->messageType == engine::RudpMessageType::Data) break;
  }
  ASSERT_TRUE(got && got->messageType == engine::RudpMessageType::Data);
  // 0x43 is reliable ordered and the next 0x00 its sequence channel, as channel 0 maps to; the
  // four bytes given to Send follow unchanged.
  EXPECT_EQ(got->data, (std::vector<std::uint8_t>{0x43, 0x00, 0x00, 0x00, 0x23, 0x00}));

  // A pair the server does not map arrives on channel 0; one it maps on its channel.
  for (const auto& [header, channel] : std::vector<std::pair<std::vector<std::uint8_t>, int>>{
           {{0x02, 0x05}, 0}, {{0x22, 0x00}, 2}, {{0x01, 0x00}, 1}}) {
    engine::RudpOutgoingMessage message;
    message.Write(header);
    message.Write(std::vector<std::uint8_t>{9});
    // Each packet travels reliable ordered whatever its header claims, so the channel reported
    // must come from the header bytes and not from how the packet was carried.
    bare.SendMessage(message, engine::RudpDeliveryMethod::ReliableOrdered);
    // The wait below services the server alone, so the packet has to leave the bare peer here.
    bare.FlushSendQueue();
    std::vector<std::uint8_t> buffer(8);
    const ReceivedEvent event = WaitFor(server_, NetworkEventType::Data, buffer);
    EXPECT_EQ(event.channelId, channel);
    EXPECT_EQ(event.receivedSize, 1);
    EXPECT_EQ(buffer[0], 9);
  }
}

// A peer takes in no packet longer than one message of the layer: a larger one is dropped
// before ENet sets memory aside for it (what the sender then does with its stalled channel
// is its own affair), and the other channels carry on.
TEST_F(LidgrenLoopbackTest, APacketLongerThanAMessageOfTheLayerIsNeverTakenIn) {
  engine::RudpClient bare(LidgrenNetworkTransport::PeerConfig(0, 1));
  ASSERT_GE(ConnectBare(bare, transport_, server_, serverPort_), 0);
  engine::RudpOutgoingMessage big;
  big.Write(std::vector<std::uint8_t>(LidgrenNetworkTransport::kMaxPacketBytes + 1, 0x01));
  bare.SendMessage(big, engine::RudpDeliveryMethod::Unreliable);
  bare.FlushSendQueue();
  engine::RudpOutgoingMessage small;
  small.Write(std::vector<std::uint8_t>{0x43, 0x00, 9});
  // Sent by another method than the big packet, so that it does not queue behind the one that is
  // never delivered.
  bare.SendMessage(small, engine::RudpDeliveryMethod::ReliableOrdered);
  bare.FlushSendQueue();
  std::vector<std::uint8_t> buffer(65536);
  const ReceivedEvent event = WaitFor(server_, NetworkEventType::Data, buffer);
  // One byte is the small packet less its two header bytes; any other size would mean the big
  // packet had come through.
  EXPECT_EQ(event.receivedSize, 1);
  EXPECT_EQ(event.error, NetworkError::Ok);
}

// One message to many connections of a server host: each connection gets what Send would
// have sent it (the packet header of its channel, then the bytes), and each outcome is what
// Send would have answered.
TEST_F(LidgrenLoopbackTest, OneMessageToManyConnectionsArrivesAtEachAsItsOwnSendWould) {
  int first = 0, second = 0, closing = 0;
  const int clientA = ConnectClient(first);
  const int clientB = ConnectClient(second);
  ConnectClient(closing);
  NetworkError error = NetworkError::BadMessage;
  // Nothing below receives on this client's host, so the test never services the far end of the
  // close.
  ASSERT_TRUE(transport_.Disconnect(server_, closing, error));  // closing, not yet gone
  engine::LogCapture log;

  struct Case {
    int channel;
    std::size_t size;  // longer than a datagram: sent in fragments
  };
  // The sizes cover a fragmented message on the ordered channel and two that fit in one datagram.
  for (const Case& c : std::vector<Case>{{0, 3000}, {1, 40}, {2, 200}}) {
    std::vector<std::uint8_t> bytes(c.size);
    // The value depends on the position, so fragments joined in the wrong order show up. The cast
    // wraps at 256: byte 20 on channel 2 is 262, stored as 6.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + c.channel);
    // Good and bad ids alternate: a bad one must not stop those after it, and each outcome must
    // stand at the index of its id.
    const std::vector<int> ids = {first, 99, closing, second};
    // The caller provides the room, one outcome for each id.
    std::vector<engine::SendOutcome> outcomes(ids.size());
    transport_.SendToMany(server_, ids, c.channel, bytes, outcomes);
    EXPECT_TRUE(outcomes[0].sent);
    EXPECT_EQ(outcomes[0].error, NetworkError::Ok);
    EXPECT_FALSE(outcomes[1].sent);
    EXPECT_EQ(outcomes[1].error, NetworkError::WrongConnection);
    // A player on its way out (the match over, its last records still going): gone, quietly.
    EXPECT_FALSE(outcomes[2].sent) << "closing: Send fails the same way";
    EXPECT_EQ(outcomes[2].error, NetworkError::WrongConnection);
    EXPECT_EQ(transport_.Send(server_, closing, c.channel, bytes, error), outcomes[2].sent);
    EXPECT_EQ(error, NetworkError::WrongConnection);
    EXPECT_EQ(log.Count(engine::LogSeverity::Error), 0u);
    EXPECT_TRUE(outcomes[3].sent);
    for (int client : {clientA, clientB}) {
      std::vector<std::uint8_t> buffer(4096);
      const ReceivedEvent event = WaitFor(client, NetworkEventType::Data, buffer, {server_});
      EXPECT_EQ(event.channelId, c.channel);
      ASSERT_EQ(event.receivedSize, static_cast<int>(bytes.size()));
      // Cut to the message's length so that the comparison leaves out the unused rest of the 4096
      // bytes.
      buffer.resize(bytes.size());
      EXPECT_EQ(buffer, bytes) << "channel " << c.channel;
    }
  }
  // A host that does not exist answers as Send does.
  const std::vector<int> ids = {first};
  std::vector<engine::SendOutcome> outcomes(1);
  transport_.SendToMany(999, ids, 0, std::vector<std::uint8_t>{1}, outcomes);
  EXPECT_FALSE(outcomes[0].sent);
  EXPECT_EQ(outcomes[0].error, NetworkError::WrongHost);
}

TEST_F(LidgrenLoopbackTest, MisusedHostsAndConnectionsReportTheirErrors) {
  NetworkError error = NetworkError::Ok;
  EXPECT_EQ(transport_.Connect(server_, "127.0.0.1", serverPort_, error), -1) << "a server host does not connect";
  EXPECT_EQ(error, NetworkError::WrongHost);

  std::vector<std::uint8_t> buffer(16);
  // An unknown host gives Nothing, the same type as a quiet one; the error alone tells them apart.
  const ReceivedEvent none = transport_.Receive(999, buffer);
  EXPECT_EQ(none.type, NetworkEventType::Nothing);
  EXPECT_EQ(none.error, NetworkError::WrongHost);
  EXPECT_EQ(none.connectionId, -1);
  EXPECT_EQ(none.channelId, -1);
  EXPECT_FALSE(transport_.Send(999, 1, 0, buffer, error));
  EXPECT_EQ(error, NetworkError::WrongHost);
  EXPECT_FALSE(transport_.RemoveHost(999));

  // The host exists here, so the error moves from the host to the connection.
  EXPECT_FALSE(transport_.Send(server_, 5, 0, buffer, error));
  EXPECT_EQ(error, NetworkError::WrongConnection);
  EXPECT_FALSE(transport_.Disconnect(server_, 5, error));
  EXPECT_EQ(error, NetworkError::WrongConnection);

  const int idle = transport_.AddHost(*topology_, 0);
  // Id 1 is what a connected client would use, but without a Connect there is nothing behind it.
  EXPECT_FALSE(transport_.Send(idle, 1, 0, buffer, error)) << "a client peer that is not connected";
  EXPECT_EQ(error, NetworkError::WrongConnection);

  // Host ids go on counting; a removed host keeps its id taken.
  EXPECT_TRUE(transport_.RemoveHost(idle));
  // Were the id reused, this would return idle again, and a stale id could reach a different host.
  EXPECT_EQ(transport_.AddHost(*topology_, 0), idle + 1);
  transport_.Shutdown();
  EXPECT_FALSE(transport_.IsStarted());
}

}  // namespace
}  // namespace Korvane

// The engine transport over the reliable-UDP peer, on real loopback sockets (port 0).

#include "engine/rudp/rudp_transport.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/testing/driver.h"

namespace rudp_transport_test {
namespace {

using engine::HostTopology;
using engine::NetworkError;
using engine::NetworkEventType;
using engine::QosType;
using engine::ReceivedEvent;
using engine::RudpDeliveryMethod;
using engine::RudpTransport;
using Bytes = std::vector<std::uint8_t>;

// Channels 0-4; AllCostDelivery shares the reliable ordered method with channel 0.
HostTopology MixedTopology(int maxConnections = 8) {
  // The order of these calls fixes the channel ids: 0 reliable, 1 unreliable, 2 reliable
  // sequenced, 3 state update, 4 all-cost delivery. The tests rely on these numbers, and on 5
  // being the first id that does not exist.
  engine::ConnectionConfig config;
  config.AddChannel(QosType::Reliable);
  config.AddChannel(QosType::Unreliable);
  config.AddChannel(QosType::ReliableSequenced);
  config.AddChannel(QosType::StateUpdate);
  config.AddChannel(QosType::AllCostDelivery);
  return HostTopology(config, maxConnections);
}

// Byte i is seed + 7 * i modulo 256, so Pattern(3, 2) is 2, 9, 16. The bytes repeat only after
// 256, so messages of different seeds differ, and a shift of the contents by fewer than 256 bytes
// shows in a comparison.
Bytes Pattern(std::size_t size, std::uint8_t seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
  return bytes;
}

// One event with its own copy of the payload, needed because every Receive writes into the same
// fixture buffer. The bytes stay empty for events that are not Data and for Data that came with an
// error.
struct Got {
  ReceivedEvent event;
  Bytes bytes;
};

class RudpTransportTest : public ::testing::Test {
 protected:
  // Takes every event waiting at the hosts into `got`.
  void Pump() {
    // The keys of `got` decide which hosts are polled. Events of a host without an entry stay in
    // the transport for the test to read itself.
    for (auto& [host, events] : got) {
      for (;;) {
        ReceivedEvent e = transport.Receive(host, buffer);
        if (e.type == NetworkEventType::Nothing) break;
        Bytes bytes;
        // A message that is too long still reports its full size, so copying receivedSize bytes
        // without the check for Ok would run past the end of the buffer.
        if (e.type == NetworkEventType::Data && e.error == NetworkError::Ok) {
          bytes.assign(buffer.begin(), buffer.begin() + e.receivedSize);
        }
        events.push_back({e, bytes});
      }
    }
  }
  // Steps frames, taking events, until pred holds; a real wait of a millisecond between
  // frames lets loopback datagrams arrive, for a few seconds at most.
  bool Until(const std::function<bool()>& pred) {
    // Two limits apply, five seconds and 5000 frames, whichever comes first. The steady clock
    // keeps changes to the system time from shortening or stretching the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (int frame = 0; frame < 5000; ++frame) {
      // Taking events before the test of pred means a condition that already holds returns without
      // stepping a frame.
      Pump();
      if (pred()) return true;
      if (std::chrono::steady_clock::now() > deadline) break;
      driver.Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The last Step may have brought in events that no pred has seen yet, so there is one more
    // look before the wait counts as failed.
    Pump();
    if (pred()) return true;
    // The failure is recorded without leaving the function; the false result lets the caller's
    // ASSERT_TRUE end the test.
    ADD_FAILURE() << "the condition did not hold in time";
    return false;
  }
  // Counts the events already taken by Pump, not those still waiting. Indexing `got` adds an entry
  // for a host that had none, and from then on Pump polls that host too.
  std::size_t Count(int host, NetworkEventType type) {
    std::size_t n = 0;
    for (const Got& g : got[host]) n += g.event.type == type ? 1 : 0;
    return n;
  }
  // Indexing the map creates an empty list for the host, which is all it takes for Pump to start
  // polling it. The id is handed back so that the call can wrap AddHost.
  int Watch(int host) {
    got[host];
    return host;
  }
  // A server host and a client host, connected; returns the client's connection id.
  void ConnectPair(const HostTopology& topology = MixedTopology()) {
    // Port 0 lets the system pick a free port, so parallel runs do not collide. The real number
    // has to be asked for with HostPort afterwards.
    server = Watch(transport.AddHost(topology, 0));
    client = Watch(transport.AddHost(topology, 0));
    // ASSERT macros return from the function they stand in, so this helper must be void and leaves
    // its results in the fixture's members.
    ASSERT_NE(server, -1);
    ASSERT_GT(transport.HostPort(server), 0);
    NetworkError error;
    clientConn = transport.Connect(client, "127.0.0.1", transport.HostPort(server), error);
    ASSERT_EQ(error, NetworkError::Ok);
    // The first connection of a host gets the id 1; 0 is what Connect returns when there is no
    // connection.
    ASSERT_EQ(clientConn, 1);
    // Each end announces the link with its own event and its own id, so both must have arrived
    // before either id is used.
    ASSERT_TRUE(Until([&] {
      return Count(server, NetworkEventType::Connect) == 1 && Count(client, NetworkEventType::Connect) == 1;
    }));
    EXPECT_EQ(got[client][0].event.connectionId, clientConn);
    serverConn = got[server][0].event.connectionId;
    EXPECT_EQ(serverConn, 1);
    // The Connect events are dropped so that later counts and indexes start from zero.
    got[server].clear();
    got[client].clear();
  }
  // For sends that must succeed: any error but Ok is a test failure. Tests that expect an error
  // call transport.Send directly.
  bool Send(int host, int conn, int channel, const Bytes& bytes) {
    NetworkError error;
    const bool sent = transport.Send(host, conn, channel, bytes, error);
    EXPECT_EQ(error, NetworkError::Ok);
    return sent;
  }

  // Members are destroyed in reverse order, so the driver is there before the transport is built
  // and outlives it.
  engine::testing::Driver driver;
  // The name identifies the application; a transport with a different name is refused, as the last
  // test shows.
  RudpTransport transport{"RudpTransportTest"};
  std::map<int, std::vector<Got>> got;
  // Large enough for the longest message the tests send through Pump, which is 3000 bytes.
  std::array<std::uint8_t, 4096> buffer{};
  int server = -1;
  int client = -1;
  int serverConn = 0;
  int clientConn = 0;
};

TEST(RudpTransportMapping, ChannelKindsGoByTheirDeliveryMethod) {
  // Eleven channel kinds fall onto four delivery methods. Several kinds share one, which is why a
  // message sent on one channel can arrive under the id of another, as channel 4 does in the next
  // test.
  const std::vector<std::pair<QosType, RudpDeliveryMethod>> table = {
      {QosType::Unreliable, RudpDeliveryMethod::Unreliable},
      {QosType::UnreliableFragmented, RudpDeliveryMethod::Unreliable},
      {QosType::UnreliableSequenced, RudpDeliveryMethod::UnreliableSequenced},
      {QosType::StateUpdate, RudpDeliveryMethod::UnreliableSequenced},
      {QosType::UnreliableFragmentedSequenced, RudpDeliveryMethod::UnreliableSequenced},
      {QosType::Reliable, RudpDeliveryMethod::ReliableOrdered},
      {QosType::ReliableFragmented, RudpDeliveryMethod::ReliableOrdered},
      {QosType::AllCostDelivery, RudpDeliveryMethod::ReliableOrdered},
      {QosType::ReliableSequenced, RudpDeliveryMethod::ReliableSequenced},
      {QosType::ReliableStateUpdate, RudpDeliveryMethod::ReliableSequenced},
      {QosType::ReliableFragmentedSequenced, RudpDeliveryMethod::ReliableSequenced},
  };
  for (const auto& [kind, method] : table) {
    EXPECT_EQ(RudpTransport::DeliveryMethodOf(kind), method) << static_cast<int>(kind);
  }
}

TEST_F(RudpTransportTest, MessagesKeepTheirBoundariesAndArriveOnTheirChannel) {
  ConnectPair();
  // (channel sent on, bytes); a 3000-byte message is split into several datagrams on the way.
  const std::vector<std::pair<int, Bytes>> sent = {
      {0, Pattern(1, 1)},  {0, Pattern(3000, 2)}, {1, Pattern(20, 3)},
      {2, Pattern(10, 4)}, {3, Pattern(30, 5)},   {4, Pattern(40, 6)},
  };
  // Everything is sent before the first frame is stepped, so all six messages are under way
  // together and nothing but the transport keeps them apart.
  for (const auto& [channel, bytes] : sent) ASSERT_TRUE(Send(client, clientConn, channel, bytes));
  ASSERT_TRUE(Until([&] { return got[server].size() == sent.size(); }));

  // Per arriving channel, in order. Channel 4 shares channel 0's delivery method.
  std::map<int, std::vector<Bytes>> byChannel;
  // Sorting by channel leaves the order between channels unchecked, because only messages with the
  // same delivery method are expected in sequence.
  for (const Got& g : got[server]) {
    EXPECT_EQ(g.event.type, NetworkEventType::Data);
    EXPECT_EQ(g.event.connectionId, serverConn);
    EXPECT_EQ(g.event.receivedSize, static_cast<int>(g.bytes.size()));
    byChannel[g.event.channelId].push_back(g.bytes);
  }
  // The 40-byte message went out on channel 4 but is listed under 0, behind the 1-byte and
  // 3000-byte ones: it was sent last and shares their ordered stream.
  EXPECT_EQ(byChannel, (std::map<int, std::vector<Bytes>>{
                           {0, {Pattern(1, 1), Pattern(3000, 2), Pattern(40, 6)}},
                           {1, {Pattern(20, 3)}},
                           {2, {Pattern(10, 4)}},
                           {3, {Pattern(30, 5)}},
                       }));

  // The way back uses the server's own id for the connection, and shows that a channel other than
  // 0 keeps its number in this direction too.
  ASSERT_TRUE(Send(server, serverConn, 2, Pattern(7, 9)));
  ASSERT_TRUE(Until([&] { return got[client].size() == 1; }));
  EXPECT_EQ(got[client][0].event.channelId, 2);
  EXPECT_EQ(got[client][0].bytes, Pattern(7, 9));
}

TEST_F(RudpTransportTest, MessageLongerThanTheBufferReportsItsSizeAndCopiesNothing) {
  ConnectPair();
  // With no entries left, the Pump inside Until polls no host, and the messages wait for the
  // Receive calls below.
  got.clear();  // this test reads the server itself
  // The sizes sit on either side of the 150-byte buffer: 151 is one too many, 150 just fits.
  ASSERT_TRUE(Send(client, clientConn, 0, Pattern(151, 1)));
  ASSERT_TRUE(Send(client, clientConn, 0, Pattern(150, 2)));

  std::array<std::uint8_t, 150> small{};
  // A marker value, so that a partial copy of the long message would show as a changed byte.
  small.fill(0xEE);
  ReceivedEvent first;
  // The predicate takes an event out of the transport each time it finds one, so it must report
  // success at once; a false result would lose that event.
  ASSERT_TRUE(Until([&] {
    first = transport.Receive(server, small);
    return first.type != NetworkEventType::Nothing;
  }));
  EXPECT_EQ(first.type, NetworkEventType::Data);
  EXPECT_EQ(first.error, NetworkError::MessageTooLong);
  EXPECT_EQ(first.receivedSize, 151);
  for (std::uint8_t b : small) ASSERT_EQ(b, 0xEE);

  // The long message was used up by the failed read: the next event is the 150-byte one, not the
  // first again.
  ReceivedEvent second;
  ASSERT_TRUE(Until([&] {
    second = transport.Receive(server, small);
    return second.type != NetworkEventType::Nothing;
  }));
  EXPECT_EQ(second.error, NetworkError::Ok);
  EXPECT_EQ(second.receivedSize, 150);
  EXPECT_EQ(Bytes(small.begin(), small.end()), Pattern(150, 2));
}

TEST_F(RudpTransportTest, ErrorsOfEachOperation) {
  ConnectPair();
  NetworkError error;
  // No frame is stepped after this call, so the connection is still being set up when the cases
  // below use its id.
  const int pending = transport.Connect(client, "127.0.0.1", transport.HostPort(server), error);
  ASSERT_EQ(error, NetworkError::Ok);
  ASSERT_EQ(pending, 2);
  const Bytes one{1};
  struct Case {
    const char* what;
    std::function<bool(NetworkError&)> call;
    NetworkError expected;
  };
  // Each case must both return false and set its error. Connect returns an id instead of a bool,
  // so its case compares with 0. Channel 5 is one past the last of the topology.
  const std::vector<Case> cases = {
      {"send, unknown host", [&](NetworkError& e) { return transport.Send(42, clientConn, 0, one, e); },
       NetworkError::WrongHost},
      {"send, unknown connection", [&](NetworkError& e) { return transport.Send(client, 42, 0, one, e); },
       NetworkError::WrongConnection},
      {"send, connection not up yet", [&](NetworkError& e) { return transport.Send(client, pending, 0, one, e); },
       NetworkError::WrongConnection},
      {"send, no such channel", [&](NetworkError& e) { return transport.Send(client, clientConn, 5, one, e); },
       NetworkError::BadMessage},
      {"send, empty message", [&](NetworkError& e) { return transport.Send(client, clientConn, 0, Bytes{}, e); },
       NetworkError::BadMessage},
      {"connect, unknown host", [&](NetworkError& e) { return transport.Connect(42, "127.0.0.1", 1, e) != 0; },
       NetworkError::WrongHost},
      {"disconnect, unknown host", [&](NetworkError& e) { return transport.Disconnect(42, 1, e); },
       NetworkError::WrongHost},
      {"disconnect, unknown connection", [&](NetworkError& e) { return transport.Disconnect(server, 42, e); },
       NetworkError::WrongConnection},
  };
  for (const Case& c : cases) {
    // Reset each round, so that a call which leaves the error untouched cannot pass on the value
    // of the case before it.
    error = NetworkError::Ok;
    EXPECT_FALSE(c.call(error)) << c.what;
    EXPECT_EQ(error, c.expected) << c.what;
  }
  EXPECT_EQ(transport.Receive(42, buffer).error, NetworkError::WrongHost);
  EXPECT_EQ(transport.HostPort(42), 0);
  EXPECT_FALSE(transport.RemoveHost(42));

  // An address that does not resolve: logged, and nothing will ever answer.
  EXPECT_EQ(transport.Connect(client, "no.such.host.invalid", 5000, error), 0);
  // The last case above left WrongConnection in `error`, so Connect itself wrote this Ok. The
  // failure shows only in the id 0 and in the log.
  EXPECT_EQ(error, NetworkError::Ok);
  EXPECT_TRUE(driver.capture().Contains(engine::LogSeverity::Error,
                                        "Cannot connect: cannot resolve no.such.host.invalid:5000"));
}

TEST_F(RudpTransportTest, APortInUseCannotBeHad) {
  // The system picks a free port for the first host, and the second host then asks for exactly
  // that one.
  server = transport.AddHost(MixedTopology(), 0);
  const int port = transport.HostPort(server);
  EXPECT_EQ(transport.AddHost(MixedTopology(), port), -1);
  EXPECT_TRUE(
      driver.capture().Contains(engine::LogSeverity::Error, "Could not bind a socket to port " + std::to_string(port)));
}

TEST_F(RudpTransportTest, DisconnectIsSeenByBothEnds) {
  ConnectPair();
  NetworkError error;
  ASSERT_TRUE(transport.Disconnect(client, clientConn, error));
  ReceivedEvent closed = transport.Receive(client, buffer);  // at once, at this end
  EXPECT_EQ(closed.type, NetworkEventType::Disconnect);
  EXPECT_EQ(closed.connectionId, clientConn);
  ASSERT_TRUE(Until([&] { return Count(server, NetworkEventType::Disconnect) == 1; }));
  EXPECT_EQ(got[server].back().event.connectionId, serverConn);
  // The id is dead at this end as well once its Disconnect has been reported.
  EXPECT_FALSE(transport.Send(server, serverConn, 0, Bytes{1}, error));
  EXPECT_EQ(error, NetworkError::WrongConnection);

  // The server closes the next one.
  got[server].clear();
  const int second = transport.Connect(client, "127.0.0.1", transport.HostPort(server), error);
  EXPECT_EQ(second, 2);
  // The client's list is still empty here, because its own Disconnect was read by hand above and
  // never went through Pump.
  ASSERT_TRUE(Until(
      [&] { return Count(server, NetworkEventType::Connect) == 1 && Count(client, NetworkEventType::Connect) == 1; }));
  const int accepted = got[server].back().event.connectionId;
  EXPECT_EQ(accepted, 2);  // ids are not reused
  ASSERT_TRUE(transport.Disconnect(server, accepted, error));
  ASSERT_TRUE(Until([&] {
    return Count(client, NetworkEventType::Disconnect) == 1 && Count(server, NetworkEventType::Disconnect) == 1;
  }));
  EXPECT_EQ(got[client].back().event.connectionId, second);
  EXPECT_EQ(got[server].back().event.connectionId, accepted);
}

TEST_F(RudpTransportTest, RemovingAHostDisconnectsItsPeers) {
  ConnectPair();
  EXPECT_TRUE(transport.RemoveHost(server));
  // Without this, Pump would go on polling a host that no longer exists.
  got.erase(server);
  ASSERT_TRUE(Until([&] { return Count(client, NetworkEventType::Disconnect) == 1; }));
  EXPECT_EQ(got[client].back().event.connectionId, clientConn);
  EXPECT_EQ(transport.HostPort(server), 0);
}

TEST_F(RudpTransportTest, AFullHostRefusesWithADisconnect) {
  // The limit of one connection is used up by the client that ConnectPair connects, so the next
  // one finds the server full.
  ConnectPair(MixedTopology(1));
  const int other = Watch(transport.AddHost(MixedTopology(), 0));
  NetworkError error;
  const int refused = transport.Connect(other, "127.0.0.1", transport.HostPort(server), error);
  ASSERT_TRUE(Until([&] { return Count(other, NetworkEventType::Disconnect) == 1; }));
  // The handshake completes before the server can refuse, so the refused end may see its
  // Connect first; the server announces nothing.
  EXPECT_EQ(got[other].back().event.connectionId, refused);
  EXPECT_EQ(Count(server, NetworkEventType::Connect), 0u);
}

TEST_F(RudpTransportTest, TransportsOfAnotherApplicationAreRefused) {
  server = Watch(transport.AddHost(MixedTopology(), 0));
  RudpTransport stranger("SomethingElse");
  // Pump reads only from the fixture's transport, so this host is not watched but drained by hand
  // in the predicate below.
  const int host = stranger.AddHost(MixedTopology(), 0);
  NetworkError error;
  stranger.Connect(host, "127.0.0.1", transport.HostPort(server), error);
  std::vector<ReceivedEvent> atStranger;
  ASSERT_TRUE(Until([&] {
    for (ReceivedEvent e; (e = stranger.Receive(host, buffer)).type != NetworkEventType::Nothing;)
      atStranger.push_back(e);
    return !atStranger.empty() && atStranger.back().type == NetworkEventType::Disconnect;
  }));
  // The refusal is made below the level of events: the server's side never hears of the stranger.
  EXPECT_EQ(Count(server, NetworkEventType::Connect), 0u);
}

}  // namespace
}  // namespace rudp_transport_test

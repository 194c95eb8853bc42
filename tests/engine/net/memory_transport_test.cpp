/*
 * Checks the in-process transport by sending between hosts and polling for what arrives. The
 * fixture starts a transport on a new hub and connects a client host to a server host, taking both
 * Connect events, so a test body begins with empty queues and one connection id for each end.
 * Tests then send through one host and call Receive on the other until it reports Nothing. Failed
 * operations report through an error argument, while connects, closes and refusals arrive as
 * events, and both routes are covered. Delays run on the driver's real time, which the tests
 * advance by hand, so no test has to sleep.
 */
#include "engine/net/memory_transport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/testing/driver.h"

namespace engine {
namespace {

using Bytes = std::vector<std::uint8_t>;

// These indexes follow the order of the AddChannel calls in MakeTopology, since channels are
// numbered from 0 as they are added. Change one without the other and a test sends on a channel of
// the wrong kind.
constexpr int kReliable = 0;
constexpr int kUnreliable = 1;
constexpr int kSequenced = 2;

HostTopology MakeTopology(int maxConnections = 4) {
  ConnectionConfig config;
  config.AddChannel(QosType::Reliable);
  config.AddChannel(QosType::Unreliable);
  config.AddChannel(QosType::ReliableSequenced);
  return HostTopology(config, maxConnections);
}

// The bytes count up from first and wrap at 256, so a lost or shifted byte shows in a comparison:
// Message(3, 200) is 200, 201, 202, and byte 249 of Message(300, 7) is 0 again.
Bytes Message(std::size_t size, std::uint8_t first) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
  return bytes;
}

// A server host and a client host on a hub of their own, connected.
class MemoryTransportTest : public ::testing::Test {
 protected:
  // Also called directly by a test that needs a new connection in each pass of a loop, so it has
  // to work on a transport already in use; it then overwrites the ids with those of two more
  // hosts.
  void SetUp() override {
    transport.Init();
    // Port 0 asks for a free port, so the number has to be read back with HostPort before anyone
    // can connect.
    server = transport.AddHost(MakeTopology(), 0);
    client = transport.AddHost(MakeTopology(), 0);
    NetworkError error;
    clientConn = transport.Connect(client, "127.0.0.1", transport.HostPort(server), error);
    ASSERT_EQ(error, NetworkError::Ok);
    // Both events are there without a step or any time passing. The server learns its id for the
    // connection only from its event, because the two ends number their connections separately.
    ReceivedEvent atServer = transport.Receive(server, buffer);
    ReceivedEvent atClient = transport.Receive(client, buffer);
    ASSERT_EQ(atServer.type, NetworkEventType::Connect);
    ASSERT_EQ(atClient.type, NetworkEventType::Connect);
    ASSERT_EQ(atClient.connectionId, clientConn);
    serverConn = atServer.connectionId;
  }

  // Expects the error to be Ok, so a test of a send that should fail calls transport.Send itself.
  bool Send(int host, int conn, int channel, const Bytes& bytes) {
    NetworkError error;
    const bool sent = transport.Send(host, conn, channel, bytes, error);
    EXPECT_EQ(error, NetworkError::Ok);
    return sent;
  }
  // Every message waiting at the host now, as (channel, bytes).
  std::vector<std::pair<int, Bytes>> Drain(int host) {
    std::vector<std::pair<int, Bytes>> got;
    for (;;) {
      // A message still held back by a delay is left for a later call, as the loop ends at the
      // first Nothing. A Connect or Disconnect fails the type check, so a test that expects one
      // must receive it before draining.
      ReceivedEvent e = transport.Receive(host, buffer);
      if (e.type == NetworkEventType::Nothing) return got;
      EXPECT_EQ(e.type, NetworkEventType::Data);
      EXPECT_EQ(e.error, NetworkError::Ok);
      // The next Receive reuses the buffer, so the bytes are copied out first, and only
      // receivedSize of them belong to this message.
      got.emplace_back(e.channelId, Bytes(buffer.begin(), buffer.begin() + e.receivedSize));
    }
  }

  testing::Driver driver;  // the world whose real time the delays are measured on
  // Member order matters: the transport is built after the driver's world and destroyed before it.
  MemoryTransport transport{MemoryTransport::NewHub()};
  std::array<std::uint8_t, 1024> buffer{};
  // The starting values are no valid ids: AddHost returns -1 when it fails, and connections count
  // from 1.
  int server = -1;
  int client = -1;
  int serverConn = 0;
  int clientConn = 0;
};

TEST_F(MemoryTransportTest, HostsGetFreePortsAndConnectionsCountFromOne) {
  EXPECT_GE(transport.HostPort(server), MemoryTransport::FirstFreePort);
  EXPECT_NE(transport.HostPort(server), transport.HostPort(client));
  EXPECT_EQ(serverConn, 1);
  EXPECT_EQ(clientConn, 1);

  // A port asked for by number is given or refused, never replaced by another: the second request
  // for it returns -1 and logs an error.
  const int fixed = transport.AddHost(MakeTopology(), 7777);
  EXPECT_EQ(transport.HostPort(fixed), 7777);
  EXPECT_EQ(transport.AddHost(MakeTopology(), 7777), -1);
  EXPECT_TRUE(driver.capture().Contains(LogSeverity::Error, "MemoryTransport: port 7777 is already in use"));
  EXPECT_EQ(transport.HostPort(99), 0);
}

TEST_F(MemoryTransportTest, TheAcceptingEndSeesTheSourceAddressTheConnectionWasStartedWith) {
  EXPECT_EQ(transport.RemoteAddress(server, serverConn), "");  // none given

  transport.SetSourceAddress("10.0.0.7");
  NetworkError error;
  // The source address is taken when Connect is called. The second address is set before either
  // end has received its event, and the accepting end still reports the first.
  const int second = transport.Connect(client, "", transport.HostPort(server), error);
  transport.SetSourceAddress("10.0.0.8");  // later connections only
  ASSERT_EQ(transport.Receive(server, buffer).type, NetworkEventType::Connect);
  ASSERT_EQ(transport.Receive(client, buffer).type, NetworkEventType::Connect);
  EXPECT_EQ(transport.RemoteAddress(server, serverConn + 1), "10.0.0.7");
  EXPECT_EQ(transport.RemoteAddress(client, second), "");  // the connecting end was given nothing

  ASSERT_TRUE(transport.Disconnect(client, second, error));
  // Known until the accepting end hears of the close, then gone.
  EXPECT_EQ(transport.RemoteAddress(server, serverConn + 1), "10.0.0.7");
  ASSERT_EQ(transport.Receive(server, buffer).type, NetworkEventType::Disconnect);
  EXPECT_EQ(transport.RemoteAddress(server, serverConn + 1), "");
  EXPECT_EQ(transport.RemoteAddress(99, 1), "");
}

TEST_F(MemoryTransportTest, EachSendArrivesAsOneMessageOnItsChannelInOrder) {
  // Kinds are mixed to show that order holds across channels when no delay is set, and the empty
  // message must arrive as an event of size 0 instead of vanishing.
  const std::vector<std::pair<int, Bytes>> sent = {
      {kReliable, Message(10, 1)}, {kUnreliable, Message(1, 50)}, {kSequenced, Message(300, 7)},
      {kReliable, Bytes{}},        {kReliable, Message(3, 200)},
  };
  for (const auto& [channel, bytes] : sent) ASSERT_TRUE(Send(client, clientConn, channel, bytes));
  EXPECT_EQ(Drain(server), sent);

  ASSERT_TRUE(Send(server, serverConn, kSequenced, Message(5, 9)));
  EXPECT_EQ(Drain(client), (std::vector<std::pair<int, Bytes>>{{kSequenced, Message(5, 9)}}));
}

TEST_F(MemoryTransportTest, MessageLongerThanTheBufferReportsItsSizeAndCopiesNothing) {
  // One byte more than the small buffer holds, then exactly as many, which pins the limit: 151 is
  // refused and 150 passes.
  ASSERT_TRUE(Send(client, clientConn, kReliable, Message(151, 1)));
  ASSERT_TRUE(Send(client, clientConn, kReliable, Message(150, 2)));

  std::array<std::uint8_t, 150> small{};
  // The long message holds the bytes 1 to 151, none of them 0xEE (238), so even a partial copy
  // would show.
  small.fill(0xEE);
  ReceivedEvent tooLong = transport.Receive(server, small);
  EXPECT_EQ(tooLong.type, NetworkEventType::Data);
  EXPECT_EQ(tooLong.error, NetworkError::MessageTooLong);
  EXPECT_EQ(tooLong.receivedSize, 151);
  EXPECT_EQ(tooLong.connectionId, serverConn);
  for (std::uint8_t b : small) ASSERT_EQ(b, 0xEE);

  // The long message is gone; one that fits exactly comes next.
  ReceivedEvent fits = transport.Receive(server, small);
  EXPECT_EQ(fits.error, NetworkError::Ok);
  EXPECT_EQ(fits.receivedSize, 150);
  EXPECT_EQ(Bytes(small.begin(), small.end()), Message(150, 2));
}

TEST_F(MemoryTransportTest, ErrorsOfEachOperation) {
  NetworkError error;
  // A connect that nobody answers: it has an id but cannot carry messages yet.
  const int pending = transport.Connect(client, "127.0.0.1", 1, error);
  // Connecting to a port where no host listens is no error in itself.
  ASSERT_EQ(error, NetworkError::Ok);

  const Bytes one{1};
  struct Case {
    const char* what;
    std::function<bool(NetworkError&)> call;
    NetworkError expected;
  };
  // Channels 3 and -1 lie just outside the valid range 0 to 2. Connect returns an id, not a bool,
  // so its failure value 0 is turned into false to fit the table.
  const std::vector<Case> cases = {
      {"send, unknown host", [&](NetworkError& e) { return transport.Send(42, clientConn, kReliable, one, e); },
       NetworkError::WrongHost},
      {"send, unknown connection", [&](NetworkError& e) { return transport.Send(client, 42, kReliable, one, e); },
       NetworkError::WrongConnection},
      {"send, unanswered connection",
       [&](NetworkError& e) { return transport.Send(client, pending, kReliable, one, e); },
       NetworkError::WrongConnection},
      {"send, no such channel", [&](NetworkError& e) { return transport.Send(client, clientConn, 3, one, e); },
       NetworkError::BadMessage},
      {"send, negative channel", [&](NetworkError& e) { return transport.Send(client, clientConn, -1, one, e); },
       NetworkError::BadMessage},
      {"connect, unknown host", [&](NetworkError& e) { return transport.Connect(42, "127.0.0.1", 1, e) != 0; },
       NetworkError::WrongHost},
      {"disconnect, unknown host", [&](NetworkError& e) { return transport.Disconnect(42, clientConn, e); },
       NetworkError::WrongHost},
      {"disconnect, unknown connection", [&](NetworkError& e) { return transport.Disconnect(client, 42, e); },
       NetworkError::WrongConnection},
  };
  for (const Case& c : cases) {
    // Reset so that an error left by the case before cannot pass for this one's.
    error = NetworkError::Ok;
    EXPECT_FALSE(c.call(error)) << c.what;
    EXPECT_EQ(error, c.expected) << c.what;
  }

  // Receive has no error argument: the event carries the error, with type Nothing, so a loop that
  // looks only at the type still ends.
  ReceivedEvent unknown = transport.Receive(42, buffer);
  EXPECT_EQ(unknown.type, NetworkEventType::Nothing);
  EXPECT_EQ(unknown.error, NetworkError::WrongHost);
  EXPECT_EQ(unknown.connectionId, -1);
  EXPECT_TRUE(Drain(server).empty());
}

TEST_F(MemoryTransportTest, ConnectToAPortWithoutHostIsNeverAnswered) {
  NetworkError error;
  const int conn = transport.Connect(client, "127.0.0.1", 1, error);
  EXPECT_EQ(error, NetworkError::Ok);
  EXPECT_EQ(conn, clientConn + 1);
  // A thousand seconds and a frame bring no timeout.
  driver.AdvanceRealTime(1000);
  driver.Step();
  EXPECT_EQ(transport.Receive(client, buffer).type, NetworkEventType::Nothing);
  // Giving it up is the only way it ends.
  EXPECT_TRUE(transport.Disconnect(client, conn, error));
  EXPECT_EQ(transport.Receive(client, buffer).type, NetworkEventType::Disconnect);
  EXPECT_EQ(transport.Receive(client, buffer).type, NetworkEventType::Nothing);
}

TEST_F(MemoryTransportTest, AFullHostRefusesWithADisconnect) {
  const int small = transport.AddHost(MakeTopology(1), 0);
  const int first = transport.AddHost(MakeTopology(), 0);
  const int second = transport.AddHost(MakeTopology(), 0);
  NetworkError error;
  // Connecting out does not take a place under the limit.
  transport.Connect(small, "127.0.0.1", transport.HostPort(server), error);
  const int firstConn = transport.Connect(first, "127.0.0.1", transport.HostPort(small), error);
  // first has taken the one place, yet this call still reports Ok and returns an id; the refusal
  // comes later, as a Disconnect event for that id.
  const int secondConn = transport.Connect(second, "127.0.0.1", transport.HostPort(small), error);
  EXPECT_EQ(error, NetworkError::Ok);

  EXPECT_EQ(transport.Receive(first, buffer).type, NetworkEventType::Connect);
  ReceivedEvent refused = transport.Receive(second, buffer);
  EXPECT_EQ(refused.type, NetworkEventType::Disconnect);
  EXPECT_EQ(refused.connectionId, secondConn);
  EXPECT_EQ(transport.Receive(small, buffer).type, NetworkEventType::Connect);  // its own, out
  EXPECT_EQ(transport.Receive(small, buffer).type, NetworkEventType::Connect);  // first's, in
  EXPECT_EQ(transport.Receive(small, buffer).type, NetworkEventType::Nothing);

  // A place freed is a place to take again; connection ids are not reused.
  ASSERT_TRUE(transport.Disconnect(first, firstConn, error));
  EXPECT_EQ(transport.Receive(small, buffer).type, NetworkEventType::Disconnect);
  transport.Connect(second, "127.0.0.1", transport.HostPort(small), error);
  ReceivedEvent again = transport.Receive(small, buffer);
  EXPECT_EQ(again.type, NetworkEventType::Connect);
  // small numbered its own outgoing connection 1 and first's 2. The refused attempt used up no
  // number and 2 is not given out again, so this one is 3.
  EXPECT_EQ(again.connectionId, 3);
}

TEST_F(MemoryTransportTest, DisconnectIsSeenByBothEndsAndEndsTheConnection) {
  ASSERT_TRUE(Send(server, serverConn, kReliable, Message(4, 1)));  // in flight to the client
  NetworkError error;
  ASSERT_TRUE(transport.Disconnect(client, clientConn, error));

  ReceivedEvent gone = transport.Receive(server, buffer);
  EXPECT_EQ(gone.type, NetworkEventType::Disconnect);
  EXPECT_EQ(gone.connectionId, serverConn);
  // The closing end hears of the close, not of what was in flight.
  ReceivedEvent closed = transport.Receive(client, buffer);
  EXPECT_EQ(closed.type, NetworkEventType::Disconnect);
  EXPECT_EQ(closed.connectionId, clientConn);
  EXPECT_EQ(transport.Receive(client, buffer).type, NetworkEventType::Nothing);
  // After the close both ends get WrongConnection, the one that was told as well as the one that
  // closed.
  EXPECT_FALSE(transport.Send(server, serverConn, kReliable, Message(1, 1), error));
  EXPECT_EQ(error, NetworkError::WrongConnection);
  EXPECT_FALSE(transport.Disconnect(client, clientConn, error));
  EXPECT_EQ(error, NetworkError::WrongConnection);
}

// What the closing end sent just before its disconnect arrives first, delayed or not, and
// the other end cannot send on the connection meanwhile.
TEST_F(MemoryTransportTest, WhatWasSentBeforeADisconnectArrivesBeforeIt) {
  // The events waiting at the server: a message by its first byte, 'x' for the disconnect.
  auto events = [&] {
    std::string got;
    for (;;) {
      ReceivedEvent e = transport.Receive(server, buffer);
      if (e.type == NetworkEventType::Nothing) return got;
      // A first byte of 1 becomes the character '1', so a whole run of events can be compared as
      // one short string.
      got += e.type == NetworkEventType::Data ? static_cast<char>('0' + buffer[0]) : 'x';
    }
  };
  for (double delay : {0.0, 0.15}) {
    SCOPED_TRACE(delay);
    // Each pass closes its connection, so each begins with a new pair of hosts.
    SetUp();
    transport.SetConditions(QosType::Reliable, {delay, 0});
    ASSERT_TRUE(Send(client, clientConn, kReliable, Message(3, 1)));
    ASSERT_TRUE(Send(client, clientConn, kUnreliable, Message(3, 2)));
    NetworkError error;
    ASSERT_TRUE(transport.Disconnect(client, clientConn, error));
    // Refused although the server has not yet received the Disconnect event.
    EXPECT_FALSE(transport.Send(server, serverConn, kReliable, Message(1, 1), error));
    EXPECT_EQ(error, NetworkError::WrongConnection);
    const std::string before = events();
    driver.AdvanceRealTime(delay);
    // Without delay the order of sending holds. With 0.15 s on the reliable kind, message 2 is
    // there at once, message 1 when the time is up, and the disconnect waits for it: "21x".
    EXPECT_EQ(before + events(), delay > 0 ? "21x" : "12x");
  }
}

TEST_F(MemoryTransportTest, RemovingAHostDisconnectsItsPeersAndFreesItsPort) {
  // Read before the removal, because HostPort gives 0 for a host that is gone.
  const int port = transport.HostPort(server);
  EXPECT_TRUE(transport.RemoveHost(server));
  EXPECT_FALSE(transport.RemoveHost(server));
  EXPECT_EQ(transport.HostPort(server), 0);

  ReceivedEvent gone = transport.Receive(client, buffer);
  EXPECT_EQ(gone.type, NetworkEventType::Disconnect);
  EXPECT_EQ(gone.connectionId, clientConn);
  EXPECT_EQ(transport.Receive(server, buffer).error, NetworkError::WrongHost);

  const int reopened = transport.AddHost(MakeTopology(), port);
  EXPECT_EQ(transport.HostPort(reopened), port);
  EXPECT_GT(reopened, client);  // host ids are not reused
}

TEST_F(MemoryTransportTest, ShutdownRemovesEveryHost) {
  EXPECT_TRUE(transport.IsStarted());
  transport.Shutdown();
  EXPECT_FALSE(transport.IsStarted());
  EXPECT_EQ(transport.HostPort(server), 0);
  EXPECT_EQ(transport.HostPort(client), 0);
}

TEST_F(MemoryTransportTest, DelayHoldsMessagesOfThatKindOnTheReceiversClock) {
  transport.SetConditions(QosType::Reliable, {0.5, 0});
  ASSERT_TRUE(Send(client, clientConn, kReliable, Message(2, 1)));
  ASSERT_TRUE(Send(client, clientConn, kUnreliable, Message(2, 10)));
  EXPECT_EQ(Drain(server), (std::vector<std::pair<int, Bytes>>{{kUnreliable, Message(2, 10)}}));

  driver.AdvanceRealTime(0.49);
  EXPECT_TRUE(Drain(server).empty());
  // Lowering the delay does not let a later message overtake an earlier one of its channel.
  transport.SetConditions(QosType::Reliable, {0, 0});
  // Sent without delay, it still waits, because the message before it on the channel is due only
  // in 0.01 s.
  ASSERT_TRUE(Send(client, clientConn, kReliable, Message(2, 20)));
  EXPECT_TRUE(Drain(server).empty());

  driver.AdvanceRealTime(0.01);
  EXPECT_EQ(Drain(server),
            (std::vector<std::pair<int, Bytes>>{{kReliable, Message(2, 1)}, {kReliable, Message(2, 20)}}));
}

TEST_F(MemoryTransportTest, LossDropsUnreliableMessagesDeterministically) {
  auto survivors = [&](std::uint64_t seed) {
    // Setting the seed restarts the sequence of losses, so equal seeds must drop the same
    // messages.
    transport.SetLossSeed(seed);
    transport.SetConditions(QosType::Unreliable, {0, 0.5});
    for (std::uint8_t i = 0; i < 40; ++i) Send(client, clientConn, kUnreliable, Bytes{i});
    Send(client, clientConn, kReliable, Bytes{99});
    return Drain(server);
  };
  const auto first = survivors(7);
  EXPECT_EQ(survivors(7), first);
  EXPECT_NE(survivors(8), first);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.back(), (std::pair<int, Bytes>{kReliable, Bytes{99}}));  // reliable kinds always arrive
  // Forty sends at a loss of one half leave about 20, plus the reliable one. The bounds allow for
  // the luck of a seed but catch a transport that drops nothing (41 left) or everything unreliable
  // (1 left).
  EXPECT_GT(first.size(), 10u);
  EXPECT_LT(first.size(), 35u);

  transport.SetConditions(QosType::Unreliable, {0, 1});
  Send(client, clientConn, kUnreliable, Bytes{1});
  EXPECT_TRUE(Drain(server).empty());
}

TEST(MemoryTransportConditions, RefusesWhatTheNetworkCannotDo) {
  MemoryTransport transport(MemoryTransport::NewHub());
  // A reliable kind may have no loss at all, a delay may not be negative, and a loss rate has to
  // lie between 0 and 1.
  const std::vector<std::pair<QosType, ChannelConditions>> bad = {
      {QosType::Reliable, {0, 0.1}},   {QosType::AllCostDelivery, {0, 1}}, {QosType::Unreliable, {-0.1, 0}},
      {QosType::Unreliable, {0, 1.5}}, {QosType::Unreliable, {0, -0.5}},
  };
  for (const auto& [kind, conditions] : bad) {
    EXPECT_THROW(transport.SetConditions(kind, conditions), std::invalid_argument)
        << static_cast<int>(kind) << " " << conditions.delaySeconds << " " << conditions.lossRate;
  }
  // The upper end of the range is allowed: a loss of 1 is a channel that delivers nothing.
  EXPECT_NO_THROW(transport.SetConditions(QosType::StateUpdate, {0.2, 1}));
}

TEST(HostTopologyTest, ChannelsAreNumberedInOrderWithinLimits) {
  ConnectionConfig config;
  EXPECT_EQ(config.AddChannel(QosType::ReliableSequenced), 0);
  EXPECT_EQ(config.AddChannel(QosType::Unreliable), 1);
  EXPECT_EQ(config.GetChannel(1), QosType::Unreliable);
  EXPECT_THROW(config.GetChannel(2), std::invalid_argument);
  // The kinds run from 0 to 10, so 11 is the first value that is none.
  EXPECT_THROW(config.AddChannel(static_cast<QosType>(11)), std::invalid_argument);
  while (config.ChannelCount() < ConnectionConfig::MaxChannels) config.AddChannel(QosType::Reliable);
  // The loop stops exactly at MaxChannels, which makes this the first call over the limit.
  EXPECT_THROW(config.AddChannel(QosType::Reliable), std::invalid_argument);

  EXPECT_THROW(HostTopology(config, 0), std::invalid_argument);
  EXPECT_EQ(HostTopology(config, 5000).MaxDefaultConnections(), 5000);
}

TEST(QosTypeTest, ReliableKinds) {
  // Only the unreliable kinds are listed; any other value from 0 to 10 is expected to be reliable.
  const std::vector<QosType> unreliable = {QosType::Unreliable, QosType::UnreliableFragmented,
                                           QosType::UnreliableSequenced, QosType::StateUpdate,
                                           QosType::UnreliableFragmentedSequenced};
  for (int k = 0; k <= 10; ++k) {
    const auto kind = static_cast<QosType>(k);
    const bool expected = std::find(unreliable.begin(), unreliable.end(), kind) == unreliable.end();
    EXPECT_EQ(IsReliable(kind), expected) << k;
  }
}

}  // namespace
}  // namespace engine

// A server peer in a world, over real loopback sockets: what it reads and sends within one
// frame. Its client runs outside any world and services itself as it reads, so after the
// server's frame nothing of the server's runs until the test says so: an answer the frame did
// not send, or a datagram it did not read, stays where it is.
//
// On loopback a datagram is in the receiving socket's queue once its send has returned, so
// what the client sent before the server's frame is there for that frame to read.

#include <poll.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/rudp/rudp.h"
#include "engine/testing/driver.h"

namespace rudpframetest {
namespace {

using engine::RudpClient;
using engine::RudpConfig;
using engine::RudpConnectionStatus;
using engine::RudpDeliveryMethod;
using engine::RudpIncomingMessage;
using engine::RudpMessageType;
using engine::RudpServer;
using Bytes = std::vector<std::uint8_t>;
using SteadyClock = std::chrono::steady_clock;

constexpr const char* kAppId = "RudpFrameTest";

bool Readable(int descriptor, int waitMillis) {
  pollfd entry{descriptor, POLLIN, 0};
  return poll(&entry, 1, waitMillis) == 1 && (entry.revents & POLLIN) != 0;
}

engine::RudpOutgoingMessage Payload(const Bytes& bytes) {
  engine::RudpOutgoingMessage message;
  message.Write(bytes);
  return message;
}

// The server in its world, read in one phase of every frame after the network drain, and
// its client.
class ServerInAWorld {
 public:
  explicit ServerInAWorld(engine::FramePhase readIn) {
    engine::World::Scope scope(world.world());
    server = std::make_unique<RudpServer>(RudpConfig(kAppId));
    world.world().AddPhaseCallback(readIn, [this] {
      RudpIncomingMessage message;
      while (server->ReadMessage(message)) {
        if (message.messageType == RudpMessageType::StatusChanged) serverStatuses.push_back(message.status);
        if (message.messageType != RudpMessageType::Data) continue;
        serverData.push_back(message.data);
        if (answer) message.senderConnection->SendMessage(Payload(message.data), RudpDeliveryMethod::ReliableOrdered);
      }
    });
  }
  ~ServerInAWorld() {
    engine::World::Scope scope(world.world());
    server.reset();
  }
  ServerInAWorld(const ServerInAWorld&) = delete;
  ServerInAWorld& operator=(const ServerInAWorld&) = delete;

  // One server frame, once something has arrived for it.
  bool FrameOnArrival() {
    if (!Readable(server->SocketDescriptor(), 5000)) return false;
    world.Step();
    return true;
  }

  // Reads the client (which services itself) until `done`, for up to five seconds.
  template <class Done>
  bool ClientUntil(Done done) {
    const auto giveUp = SteadyClock::now() + std::chrono::seconds(5);
    while (!done()) {
      if (SteadyClock::now() > giveUp) return false;
      if (auto message = client.ReadMessage()) {
        if (message->messageType == RudpMessageType::Data) clientData.push_back(message->data);
        continue;
      }
      Readable(client.SocketDescriptor(), 10);
    }
    return true;
  }

  // Server frames run only as the handshake reaches the server; then, with no server frame
  // after the one in which the connection came up, the client must be let in: that frame
  // sent the admission.
  void Connect() {
    {
      engine::World::Scope scope(world.world());
      ASSERT_TRUE(server->Start());
    }
    ASSERT_TRUE(client.Start());
    ASSERT_TRUE(client.Connect("127.0.0.1", server->Port()));
    const auto giveUp = SteadyClock::now() + std::chrono::seconds(5);
    while (std::find(serverStatuses.begin(), serverStatuses.end(), RudpConnectionStatus::Connected) ==
           serverStatuses.end()) {
      ASSERT_LT(SteadyClock::now(), giveUp) << "the server never saw the connection";
      client.FlushSendQueue();
      while (client.ReadMessage()) {
      }
      if (Readable(server->SocketDescriptor(), 10)) world.Step();
    }
    ASSERT_TRUE(ClientUntil([&] { return client.ConnectionStatus() == RudpConnectionStatus::Connected; }))
        << "the admission did not leave in the frame the connection came up";
  }

  engine::testing::TestWorld world;
  std::unique_ptr<RudpServer> server;
  RudpClient client{RudpConfig(kAppId)};
  bool answer = false;  // echo each data message
  std::vector<RudpConnectionStatus> serverStatuses;
  std::vector<Bytes> serverData;
  std::vector<Bytes> clientData;
};

TEST(RudpFrameTest, WhatAFrameSendsAfterItsDrainLeavesWithinThatFrame) {
  for (const engine::FramePhase phase : {engine::FramePhase::AsyncOperations, engine::FramePhase::ReplicationFlush}) {
    SCOPED_TRACE("answered in phase " + std::to_string(static_cast<int>(phase)));
    ServerInAWorld peers(phase);
    peers.answer = true;
    peers.Connect();
    if (::testing::Test::HasFatalFailure()) return;
    peers.client.SendMessage(Payload({0x02, 0x07}), RudpDeliveryMethod::ReliableOrdered);
    peers.client.FlushSendQueue();
    ASSERT_TRUE(peers.FrameOnArrival()) << "the request never reached the server";
    ASSERT_EQ(peers.serverData.size(), 1u) << "the frame that found the request read it";
    // No server frame from here on: the answer has left, or it never comes.
    ASSERT_TRUE(peers.ClientUntil([&] { return !peers.clientData.empty(); })) << "the answer waited for a later frame";
    EXPECT_EQ(peers.clientData[0], (Bytes{0x02, 0x07}));
  }
}

TEST(RudpFrameTest, DatagramsBeyondOneServicePassOfTheSocketAreReadInTheSameFrame) {
  ServerInAWorld peers(engine::FramePhase::AsyncOperations);
  peers.Connect();
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  // Each message flushed alone goes in a datagram of its own: more than ENet reads from the
  // socket in one pass (256).
  constexpr int kMessages = 270;
  for (int i = 0; i < kMessages; ++i) {
    peers.client.SendMessage(
        Payload({0x02, static_cast<std::uint8_t>(i & 0xFF), static_cast<std::uint8_t>(i >> 8)}),
        RudpDeliveryMethod::ReliableOrdered);
    peers.client.FlushSendQueue();
  }
  ASSERT_TRUE(peers.FrameOnArrival());
  ASSERT_EQ(peers.serverData.size(), static_cast<std::size_t>(kMessages)) << "the frame left datagrams in the socket";
  for (int i = 0; i < kMessages; ++i)
    EXPECT_EQ(peers.serverData[static_cast<std::size_t>(i)],
              (Bytes{0x02, static_cast<std::uint8_t>(i & 0xFF), static_cast<std::uint8_t>(i >> 8)}));
}

}  // namespace
}  // namespace rudpframetest

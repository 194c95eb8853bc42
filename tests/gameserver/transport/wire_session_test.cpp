// The session of WIRE.md section 4 at the byte level over UDP: a bare reliable-UDP client
// sends the document's packets to a server of the layer on the game's transport.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/network_server.h"
#include "engine/net/network_transport.h"
#include "engine/rudp/rudp.h"
#include "engine/testing/driver.h"
#include "engine/testing/free_port.h"
#include "gameserver/transport/lidgren_network_transport.h"

namespace Korvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Message ids and lengths are two bytes each, low byte first, so the ids registered here can be
// found in the packets: 3000 is 0x0BB8 and travels as B8 0B.
TEST(WireSession, ABareClientPresentsItsTokenAndLeavesWithTheDocumentsBytes) {
  engine::testing::Driver d;
  engine::NetworkTransport::SetActive(std::make_shared<LidgrenNetworkTransport>());
  const int port = engine::testing::FreePort();
  ASSERT_TRUE(engine::NetworkServer::Listen(port));
  std::string token;
  engine::NetworkServer::RegisterHandler(3000, [&](engine::NetworkMessage& m) { token = m.reader->ReadString(); });
  engine::NetworkServer::RegisterHandler(30000, [](engine::NetworkMessage& m) {
    m.conn->Send(30001, engine::EmptyMessage{}, 0);
  });

  engine::RudpClient bare(LidgrenNetworkTransport::PeerConfig(0, 1));
  ASSERT_TRUE(bare.Start());
  ASSERT_NE(bare.Connect("127.0.0.1", port), nullptr);
  // One deadline covers all the waits of the test together.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  auto pumpUntil = [&](auto done) {
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      d.Step();
      std::this_thread::yield();
    }
    return true;
  };
  ASSERT_TRUE(pumpUntil([&] { return bare.ConnectionStatus() == engine::RudpConnectionStatus::Connected; }));

  // A fatal assertion needs a function returning void and leaves just this lambda, so after a
  // failed send the test runs on into its next wait.
  auto send = [&](const Bytes& packet) {
    engine::RudpOutgoingMessage message;
    message.Write(packet);
    ASSERT_EQ(bare.SendMessage(message, engine::RudpDeliveryMethod::ReliableOrdered), engine::RudpSendResult::Sent);
  };
  // After the two header bytes comes the body length, 5: two bytes of string length (3) and the
  // three letters.
  send({0x43, 0x00, 0x05, 0x00, 0xB8, 0x0B, 0x03, 0x00, 'a', 'b', 'c'});
  ASSERT_TRUE(pumpUntil([&] { return token == "abc"; }));
  // Length 0, then 30000 as 30 75: a message without a body.
  send({0x43, 0x00, 0x00, 0x00, 0x30, 0x75});
  std::optional<Bytes> answer;
  ASSERT_TRUE(pumpUntil([&] {
    // Reads until nothing is left, passing over status messages; the last data packet is kept.
    while (auto message = bare.ReadMessage()) {
      if (message->messageType == engine::RudpMessageType::Data) answer = message->data;
    }
    return answer.has_value();
  }));
  // The reply is 30001, 31 75, with an empty body, under the header of channel 0.
  EXPECT_EQ(*answer, (Bytes{0x43, 0x00, 0x00, 0x00, 0x31, 0x75}));
  bare.Disconnect("");
  engine::NetworkServer::Shutdown();
}

}  // namespace
}  // namespace Korvane

// A game server's refusal of a connection over its address's share of tokenless ones, over
// the reliable-UDP transport on loopback: the refused client is told why and never receives
// the admission packet, the server never reports it, and the admitted ones are untouched.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/net/network_server.h"
#include "engine/net/network_transport.h"
#include "engine/rudp/rudp.h"
#include "engine/testing/driver.h"
#include "engine/testing/free_port.h"
#include "gameserver/transport/lidgren_network_transport.h"

namespace Korvane {
namespace admission_refusal_test {

// What a bare client heard of its connection: whether it was let in, and the reason it was
// closed with.
struct Heard {
  bool connected = false;
  std::optional<std::string> closedWith;
};

class AdmissionRefusal : public ::testing::Test {
 protected:
  engine::testing::TestWorld test;
  engine::World::Scope scope{test.world()};
  int port = 0;
  std::vector<std::unique_ptr<engine::RudpClient>> clients;
  std::vector<Heard> heard;
  int serverConnects = 0;

  void SetUp() override {
    engine::NetworkTransport::SetActive(std::make_shared<LidgrenNetworkTransport>());
    engine::NetworkTransport::Init();
    engine::NetworkServerConfig config;
    config.requireAdmission = true;
    config.maxUnadmittedPerAddress = 2;
    port = engine::testing::FreePort();
    ASSERT_TRUE(engine::NetworkServer::Listen(port, config));
    engine::NetworkServer::Hooks hooks;
    hooks.onConnect = [this](engine::NetworkConnection*) { ++serverConnects; };
    engine::NetworkServer::SetHooks(std::move(hooks));
  }
  void TearDown() override {
    for (auto& client : clients) client->Disconnect("");
    engine::NetworkServer::Shutdown();
  }

  void Connect() {
    clients.push_back(std::make_unique<engine::RudpClient>(LidgrenNetworkTransport::PeerConfig(0, 1)));
    heard.emplace_back();
    ASSERT_TRUE(clients.back()->Start());
    ASSERT_NE(clients.back()->Connect("127.0.0.1", port), nullptr);
  }

  // Services the server and the clients until every client was let in or closed.
  void Settle() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto settled = [&] {
      for (const Heard& h : heard)
        if (!h.connected && !h.closedWith) return false;
      return true;
    };
    while (!settled() && std::chrono::steady_clock::now() < deadline) {
      test.Step();
      for (std::size_t i = 0; i < clients.size(); ++i) {
        while (auto message = clients[i]->ReadMessage()) {
          if (message->messageType != engine::RudpMessageType::StatusChanged) continue;
          if (message->status == engine::RudpConnectionStatus::Connected) heard[i].connected = true;
          if (message->status == engine::RudpConnectionStatus::Disconnected) heard[i].closedWith = message->text;
        }
      }
    }
  }
};

TEST_F(AdmissionRefusal, AConnectionOverItsAddresssShareIsToldWhyAndNeverLetIn) {
  Connect();
  Connect();
  Settle();
  ASSERT_TRUE(heard[0].connected);
  ASSERT_TRUE(heard[1].connected);
  EXPECT_EQ(serverConnects, 2);

  Connect();
  Settle();
  EXPECT_FALSE(heard[2].connected) << "a refused attempt never receives the admission";
  EXPECT_EQ(heard[2].closedWith.value_or(""), engine::kTooManyFromAddress);
  EXPECT_EQ(serverConnects, 2) << "the server never reports it";
  EXPECT_FALSE(heard[0].closedWith.has_value());
  EXPECT_FALSE(heard[1].closedWith.has_value());
  EXPECT_EQ(engine::NetworkServer::connections().size(), 2u);

  // Once one of them is admitted its place goes back to the address.
  engine::NetworkServer::Admit(engine::NetworkServer::connections().front());
  Connect();
  Settle();
  EXPECT_TRUE(heard[3].connected);
}

// A client that finishes its handshake and drops the connection at once: the server hears
// both in one service, its approval after the close. The gone connection never holds a
// place of its address, however often that happens.
TEST_F(AdmissionRefusal, AConnectionGoneBeforeItsApprovalIsReadHoldsNoPlace) {
  for (int i = 0; i < 3; ++i) {
    Connect();
    engine::RudpClient& client = *clients.back();
    test.Step();  // the server answers the connect
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (client.ConnectionStatus() != engine::RudpConnectionStatus::RespondedConnect &&
           std::chrono::steady_clock::now() < deadline) {
      client.ReadMessage();
      if (client.ConnectionStatus() != engine::RudpConnectionStatus::RespondedConnect) test.Step();
    }
    ASSERT_EQ(client.ConnectionStatus(), engine::RudpConnectionStatus::RespondedConnect);
    client.ServerConnection()->Drop("");
    heard.back().closedWith = "dropped by the test";
    test.Step();
  }
  Connect();
  Connect();
  Settle();
  EXPECT_TRUE(heard[3].connected) << heard[3].closedWith.value_or("");
  EXPECT_TRUE(heard[4].connected) << heard[4].closedWith.value_or("");
}

}  // namespace admission_refusal_test
}  // namespace Korvane

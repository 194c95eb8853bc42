// A phone that drops off the network mid-match, over the game's transport on loopback: the
// game server sees its connection close at the transport's time-out of 180 s on its clock
// (within a second), not when a resend of the reliable-UDP peer next falls due. The server's
// clock is the test driver's, so the wait takes no wall time.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/net/network_manager.h"
#include "engine/net/network_server.h"
#include "engine/net/network_transport.h"
#include "engine/testing/driver.h"
#include "engine/testing/free_port.h"
#include "gameserver/transport/lidgren_network_transport.h"

namespace Korvane {
namespace {

TEST(SilentDropTest, TheServerSeesADroppedPhoneLeaveAtTheTimeOut) {
  engine::testing::Driver server;
  engine::NetworkTransport::SetActive(std::make_shared<LidgrenNetworkTransport>());
  auto* serverManager = engine::GameObject::Create("server")->AddComponent<engine::NetworkManager>();
  const int port = engine::testing::FreePort();
  ASSERT_TRUE(serverManager->StartServer(port, 4));

  std::optional<engine::testing::TestWorld> phone;
  phone.emplace();
  engine::NetworkManager* phoneManager = nullptr;
  {
    engine::World::Scope scope(phone->world());
    engine::NetworkTransport::SetActive(std::make_shared<LidgrenNetworkTransport>());
    phoneManager = engine::GameObject::Create("phone")->AddComponent<engine::NetworkManager>();
    phoneManager->autoCreatePlayer = false;
    phoneManager->StartClient("127.0.0.1", port);
  }
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (engine::NetworkServer::connections().empty() ||
         !engine::NetworkServer::connections().front()->isReady) {
    ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "the phone never got in";
    phone->Step();
    server.Step();
    std::this_thread::yield();
  }
  // The drop: the phone's world runs no more frames, so it neither answers nor says goodbye.
  // What it sent before is read first, on the server's clock as it stands: the time-out
  // counts from the last thing heard.
  // A loaded machine may hand the server those datagrams late: it reads for half a second of
  // real time before the drop counts, so none of them lands after the clock starts.
  for (int i = 0; i < 20; ++i) {
    server.Step(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  const double droppedAt = engine::Time::realtimeSinceStartupAsDouble();
  std::optional<double> closedAfter;
  while (!closedAfter) {
    const double since = engine::Time::realtimeSinceStartupAsDouble() - droppedAt;
    ASSERT_LT(since, 200.0) << "the server never saw it leave";
    // Fine steps at first as well: a datagram the phone sent before the drop may still be read
    // in the first services, and a coarse first step would stamp it 5 s late.
    server.AdvanceRealTime(since < 2 || since >= 175 ? 0.1 : 5.0);
    server.Steps(2);
    if (engine::NetworkServer::connections().empty()) {
      closedAfter = engine::Time::realtimeSinceStartupAsDouble() - droppedAt;
    }
  }
  EXPECT_GE(*closedAfter, 179.0);
  EXPECT_LE(*closedAfter, 181.0);

  serverManager->StopServer();
  {
    engine::World::Scope scope(phone->world());
    phoneManager->StopClient();
  }
}

}  // namespace
}  // namespace Korvane

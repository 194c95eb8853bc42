// Network interest between a server and two clients over the reliable-UDP transport on
// loopback: a player out of the viewer's range is taken off the other client, one that
// walks into range appears at the next pass, and one that walks out again goes again; a player's own object stays whatever the distance.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "engine/core/game_object.h"
#include "engine/net/network_identity.h"
#include "engine/physics/collider.h"
#include "engine/testing/free_port.h"
#include "gameserver/replication/net_worlds.h"
#include "gameserver/replication/network_interest.h"
#include "gameserver/transport/lidgren_network_transport.h"

namespace {

using Korvane::MatchInterest;
using Korvane::NetworkInterestCheckerManager;
using replication_test::NetWorlds;

constexpr int kSoldierLayer = 9;

engine::GameObject* MakeObservedSoldier(int) {
  auto* go = engine::GameObject::Create("Soldier");
  go->SetLayer(kSoldierLayer);
  go->AddComponent<engine::NetworkIdentity>();
  go->AddComponent<engine::SphereCollider>()->radius = 0.5f;
  go->AddComponent<Korvane::NetworkInterestChecker>()->visibleObjectsLayer = 1 << kSoldierLayer;
  return go;
}

class InterestLoopback : public ::testing::Test {
 protected:
  void SetUp() override {
    net.d.MakeCurrent(0);
    MatchInterest::Current().useAreaOfInterest = [] { return true; };
    engine::GameObject::Create("Interest")->AddComponent<NetworkInterestCheckerManager>();
    ASSERT_TRUE(net.StartServer(engine::testing::FreePort()));
    net.Connect(1);
    net.Connect(2);
    ASSERT_TRUE(PumpUntil([&] { return net.PlayerOf(1) != 0 && net.PlayerOf(2) != 0; }));
    a = net.PlayerOf(1);
    b = net.PlayerOf(2);
  }
  // Frames until the condition holds; the deadline is real time only, because the sockets
  // are the operating system's: a slow machine takes more frames, never a failure.
  bool PumpUntil(const std::function<bool()>& done, double seconds = 30) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      net.d.Step();
      std::this_thread::yield();
    }
    return true;
  }
  void Place(std::uint32_t netId, float x) { net.On<engine::Transform>(0, netId)->SetPosition({x, 0, 0}); }
  bool Sees(int world, std::uint32_t netId) { return net.On<engine::NetworkIdentity>(world, netId) != nullptr; }

  NetWorlds net{2, MakeObservedSoldier, true,
                [](int) { return std::make_shared<Korvane::LidgrenNetworkTransport>(); }};
  std::uint32_t a = 0, b = 0;
};

TEST_F(InterestLoopback, PlayersAppearAndGoAsTheyCrossTheViewersRange) {
  Place(a, 0);
  Place(b, 15);
  // Both joined at the origin; the next pass takes each out of the other's sight.
  ASSERT_TRUE(PumpUntil([&] { return !Sees(1, b) && !Sees(2, a); }));
  EXPECT_TRUE(Sees(1, a)) << "own objects whatever the distance";
  EXPECT_TRUE(Sees(2, b));

  Place(b, 9);
  ASSERT_TRUE(PumpUntil([&] { return Sees(1, b) && Sees(2, a); }));

  Place(b, 15);
  ASSERT_TRUE(PumpUntil([&] { return !Sees(1, b) && !Sees(2, a); }));
  EXPECT_TRUE(Sees(1, a));
  EXPECT_TRUE(Sees(2, b));
}

}  // namespace

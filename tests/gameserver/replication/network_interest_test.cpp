// Network interest over the in-process transport, a server and two clients whose player
// objects carry interest checkers: who observes whom by the viewer's range and the pass
// once a second, own objects, the match not using the area of interest; and the distance
// checkers' admission and rebuild rules.

#include "gameserver/replication/network_interest.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/game_object.h"
#include "engine/net/network_identity.h"
#include "engine/physics/collider.h"
#include "gameserver/replication/net_worlds.h"

namespace {

using Korvane::MatchInterest;
using Korvane::NetworkInterestChecker;
using Korvane::NetworkInterestCheckerManager;
using replication_test::NetWorlds;

constexpr int kVisibleLayer = 9;

// The world number is ignored, so server objects and client copies are built alike.
// NetWorlds::Make fetches the NetworkIdentity as soon as this returns, to set its asset id, so
// that component must be present.
engine::GameObject* MakeSoldier(int) {
  auto* go = engine::GameObject::Create("Soldier");
  go->SetLayer(kVisibleLayer);
  go->AddComponent<engine::NetworkIdentity>();
  go->AddComponent<engine::SphereCollider>()->radius = 0.5f;
  // SetLayer takes the layer's number but the checker takes a bit mask: layer 9 becomes 1 << 9 =
  // 512.
  go->AddComponent<NetworkInterestChecker>()->visibleObjectsLayer = 1 << kVisibleLayer;
  return go;
}

class NetworkInterest : public ::testing::Test {
 protected:
  // Sets up the interest setting and the manager in the server's world before any client connects:
  // player objects are made on connection, and a checker registers only if the manager exists by
  // then. Returns void because ASSERT_* needs it.
  void Start(bool areaOfInterest) {
    net.d.MakeCurrent(0);
    useAreaOfInterest = areaOfInterest;
    MatchInterest::Current().useAreaOfInterest = [this] { return useAreaOfInterest; };
    manager = engine::GameObject::Create("Interest")->AddComponent<NetworkInterestCheckerManager>();
    ASSERT_TRUE(net.StartServer());
    net.Connect(1);
    net.Connect(2);
    ASSERT_TRUE(net.WaitReady(2));
    // A ready connection may not have its player object yet; PlayerOf gives 0 until the client
    // knows of one.
    ASSERT_TRUE(net.d.RunUntil([&] { return net.PlayerOf(1) != 0 && net.PlayerOf(2) != 0; }, 300));
    a = net.PlayerOf(1);
    b = net.PlayerOf(2);
  }
  // Moves the server's object, not the clients' copies; the server must already know the netId.
  void Place(std::uint32_t netId, float x) { net.On<engine::Transform>(0, netId)->SetPosition({x, 0, 0}); }
  // Seeing means that the world's own scene holds an object under this netId, so a client stops
  // seeing an object when its copy is removed.
  bool Sees(int world, std::uint32_t netId) { return net.On<engine::NetworkIdentity>(world, netId) != nullptr; }

  NetWorlds net{2, MakeSoldier, true};
  bool useAreaOfInterest = true;
  NetworkInterestCheckerManager* manager = nullptr;
  std::uint32_t a = 0, b = 0;
};

TEST_F(NetworkInterest, PlayersObserveWhatTheirOwnObjectsFindWithinRange) {
  Start(true);
  Place(a, 0);
  Place(b, 15);
  net.Steps(90);  // past the next pass
  EXPECT_FALSE(Sees(1, b));
  EXPECT_FALSE(Sees(2, a));
  EXPECT_TRUE(Sees(1, a)) << "own objects whatever the distance";
  EXPECT_TRUE(Sees(2, b));

  Place(b, 9);
  // Three frames are 0.05 s at 60 a second, short of the next pass, while the 90 allowed below are
  // 1.5 s and must include one.
  net.Steps(3);
  EXPECT_FALSE(Sees(1, b)) << "only at the next pass";
  ASSERT_TRUE(net.d.RunUntil([&] { return Sees(1, b) && Sees(2, a); }, 90));

  // A prop without a player is seen by whoever's range holds it.
  engine::GameObject* prop = net.Spawn();
  // Spawn uses the same maker, so the prop is a soldier too, but no connection owns it.
  const std::uint32_t propId = prop->GetComponent<engine::NetworkIdentity>()->netId();
  prop->transform()->SetPosition({-9, 0, 0});
  ASSERT_TRUE(net.d.RunUntil([&] { return Sees(1, propId); }, 90));
  EXPECT_FALSE(Sees(2, propId)) << "18 from the second player";
}

TEST_F(NetworkInterest, WithoutTheAreaOfInterestEveryoneSeesEverythingAndNoPassRuns) {
  Start(false);
  Place(a, 0);
  Place(b, 100);
  net.Steps(90);
  EXPECT_TRUE(Sees(1, b));
  EXPECT_TRUE(Sees(2, a));
  // Still at its starting value, which shows that no pass was ever scheduled.
  EXPECT_EQ(manager->nextUpdateTime, 0.0f);
  // Registration follows the manager's existence at creation.
  EXPECT_EQ(manager->checkers().size(), 2u);
}

TEST_F(NetworkInterest, PlayerDistanceCheckersAddPlayersWithinTheirDistance) {
  Start(false);
  // The server's own identities, since observers are the server's connections.
  std::vector<engine::NetworkIdentity*> players = {net.On<engine::NetworkIdentity>(0, a),
                                                   net.On<engine::NetworkIdentity>(0, b)};
  MatchInterest::Current().players = [&](std::vector<engine::NetworkIdentity*>& out) { out = players; };
  Place(a, 0);
  Place(b, 100);
  auto* go = engine::GameObject::Create("Crate");
  go->AddComponent<engine::NetworkIdentity>();
  // The crate is never spawned; the test calls its checker directly and passes in its own set.
  auto* checker = go->AddComponent<Korvane::UnetNetworkPlayerDistanceChecker>();
  std::set<engine::NetworkConnection*> set;
  // At 30 the crate is 30 from the first player and 70 from the second, so only one is within 40;
  // at 50 it is 50 from both.
  go->transform()->SetPosition({30, 0, 0});
  EXPECT_TRUE(checker->ObtainObservers(set, false));
  EXPECT_EQ(set.size(), 1u);
  set.clear();
  go->transform()->SetPosition({50, 0, 0});
  EXPECT_FALSE(checker->ObtainObservers(set, false)) << "nobody within 40 reports nothing";
  EXPECT_TRUE(set.empty());

  // Admission: the first player object within visRange; forceHidden admits nobody.
  auto* conn = players[0]->connectionToClient();
  // Admission uses a shorter limit than the 40 above: 5 is let in and 10 is not.
  go->transform()->SetPosition({5, 0, 0});
  EXPECT_TRUE(checker->OnCheckObserver(conn));
  go->transform()->SetPosition({10, 0, 0});
  EXPECT_FALSE(checker->OnCheckObserver(conn));
  // At distance 1 the connection would be admitted, so the refusal below can only come from
  // forceHidden.
  checker->forceHidden = true;
  go->transform()->SetPosition({1, 0, 0});
  EXPECT_FALSE(checker->OnCheckObserver(conn));
  set.clear();
  // Unlike ObtainObservers with nobody near, a hidden object reports true with an empty set.
  EXPECT_TRUE(checker->OnRebuildObservers(set, false)) << "the owner only (none here)";
  EXPECT_TRUE(set.empty());
  MatchInterest::Current().players = {};  // `players` goes with this test
}

TEST_F(NetworkInterest, ProximityCheckersFindPlayersThroughTheirColliders) {
  Start(false);
  Place(a, 0);
  Place(b, 30);
  auto* go = engine::GameObject::Create("Door");
  go->AddComponent<engine::NetworkIdentity>();
  auto* checker = go->AddComponent<Korvane::UnetNetworkProximityChecker>();
  // The mask must include the soldiers' layer, or their colliders are not found.
  checker->checkLayer = 1 << kVisibleLayer;
  // The door is 5 from the first player and 25 from the second.
  go->transform()->SetPosition({5, 0, 0});
  std::set<engine::NetworkConnection*> set;
  EXPECT_TRUE(checker->ObtainObservers(set, false));
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(*set.begin(), net.On<engine::NetworkIdentity>(0, a)->connectionToClient());
  // The soldiers carry a SphereCollider and no 2D one. Only the return value is checked, as the
  // set was not cleared after the call above.
  checker->checkMethod = Korvane::UnetNetworkProximityChecker::CheckMethod::Physics2D;
  EXPECT_FALSE(checker->ObtainObservers(set, false));
}

}  // namespace

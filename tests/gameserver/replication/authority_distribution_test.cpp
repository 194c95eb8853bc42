// Authority distribution between a server and three clients over the in-process transport:
// least-loaded first, the per-connection limit, a leaving player's objects handed out again
// in the same pass, unregistering, and a manager that is not the first.

#include "gameserver/replication/authority_distribution_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/net/network_identity.h"
#include "gameserver/replication/net_worlds.h"

namespace {

using QeSynchronization::AuthorityDistributionManager;
using QeSynchronization::PlayerConnectionEvents;
using replication_test::NetWorlds;

engine::GameObject* MakeProp(int) {
  auto* go = engine::GameObject::Create("Prop");
  go->AddComponent<engine::NetworkIdentity>();
  return go;
}

// World 0 is the server and worlds 1 to 3 are the clients, with conns[i] belonging to client i +
// 1. Connecting alone does not make a connection an owner here: each test announces the players
// itself, through the joined event or RegisterNetworkConnection, so it decides who may receive
// objects.
class AuthorityDistribution : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(net.StartServer());
    for (int i = 1; i <= 3; ++i) net.Connect(i);
    ASSERT_TRUE(net.WaitReady(3));
    // Taken only after all three clients are ready, since the tests index conns[0] to conns[2]
    // without checking its size.
    conns = NetWorlds::ReadyConnections();
    manager = engine::GameObject::Create("Authority")->AddComponent<AuthorityDistributionManager>();
  }
  engine::NetworkIdentity* SpawnRegistered() {
    auto* identity = net.Spawn()->GetComponent<engine::NetworkIdentity>();
    // Registering hands the object out at once if a connection has room, so the tests can read the
    // counts without stepping the worlds.
    manager->RegisterDistributedAuthorityObject(identity);
    return identity;
  }
  std::size_t Held(engine::NetworkConnection* conn) {
    // The count check keeps at() from throwing for a connection that was never registered or has
    // left; both count as holding 0.
    return manager->ownersDictionary.count(conn) ? manager->ownersDictionary.at(conn)->ownedObjects.size() : 0;
  }

  NetWorlds net{3, MakeProp, false};
  std::vector<engine::NetworkConnection*> conns;
  AuthorityDistributionManager* manager = nullptr;
};

TEST_F(AuthorityDistribution, EachObjectGoesToTheLeastLoadedConnection) {
  PlayerConnectionEvents::Current().joined.Invoke(conns[0]);
  for (int i = 0; i < 5; ++i) SpawnRegistered();
  PlayerConnectionEvents::Current().joined.Invoke(conns[1]);
  // The new connection starts at 0 and stays below 5, so it takes all three. The five objects
  // already given are not rebalanced when it joins.
  for (int i = 0; i < 3; ++i) SpawnRegistered();
  ASSERT_EQ(Held(conns[0]), 5u);
  ASSERT_EQ(Held(conns[1]), 3u);
  engine::NetworkIdentity* next = SpawnRegistered();
  EXPECT_EQ(Held(conns[1]), 4u) << "3 < 5";
  EXPECT_EQ(next->clientAuthorityOwner(), conns[1]);
  EXPECT_FALSE(next->hasAuthority()) << "the server gave it away";

  // The clients hear it.
  ASSERT_TRUE(net.d.RunUntil([&] { return net.AuthoritiesOn(1) + net.AuthoritiesOn(2) == 9; }, 120));
  // Client 3 is connected and ready, but its joined event was never raised.
  EXPECT_EQ(net.AuthoritiesOn(3), 0) << "a client never gains authority the server did not give";

  // Registering twice changes nothing.
  PlayerConnectionEvents::Current().joined.Invoke(conns[0]);
  // The object total stays at 5 + 3 + 1 = 9 and the owners at two.
  manager->RegisterDistributedAuthorityObject(next);
  EXPECT_EQ(manager->owners.size(), 2u);
  EXPECT_EQ(manager->distributedAuthorityObjects.size(), 9u);
}

TEST_F(AuthorityDistribution, AtTheLimitObjectsWaitForRoom) {
  manager->maxAuthorityDistributionCountPerConnection = 2;
  manager->RegisterNetworkConnection(conns[0]);
  manager->RegisterNetworkConnection(conns[1]);
  // Two connections with a limit of 2 take four objects, and the fifth waits.
  for (int i = 0; i < 5; ++i) SpawnRegistered();
  EXPECT_EQ(manager->distributedAuthorityObjects.size(), 4u);
  EXPECT_EQ(manager->undistributedAuthorityObjects.size(), 1u);
  // Registering a connection runs a distribution pass itself, so the waiting object is handed over
  // without another call.
  manager->RegisterNetworkConnection(conns[2]);
  EXPECT_EQ(Held(conns[2]), 1u);
  EXPECT_TRUE(manager->undistributedAuthorityObjects.empty());
}

TEST_F(AuthorityDistribution, ALeavingPlayersObjectsGoToTheOthersInTheSamePass) {
  for (auto* conn : conns) manager->RegisterNetworkConnection(conn);
  for (int i = 0; i < 12; ++i) SpawnRegistered();
  ASSERT_EQ(Held(conns[0]), 4u);
  // Copied by value, because the owner's entry and its list are not to be relied on once the
  // player has left.
  std::vector<std::uint32_t> leaving = manager->ownersDictionary.at(conns[0])->ownedObjects;
  PlayerConnectionEvents::Current().left.Invoke(conns[0]);
  EXPECT_TRUE(manager->undistributedAuthorityObjects.empty());
  EXPECT_EQ(Held(conns[1]) + Held(conns[2]), 12u);
  // The four freed objects go to two connections holding 4 each, and picking the least loaded
  // every time ends at 6 and 6.
  EXPECT_EQ(Held(conns[1]), 6u);
  for (std::uint32_t id : leaving) {
    auto* identity = engine::NetworkServer::FindLocalObject(id);
    EXPECT_TRUE(identity->clientAuthorityOwner() == conns[1] || identity->clientAuthorityOwner() == conns[2]);
  }
  // Server-side counts change at once, but the clients learn of it through messages, so the worlds
  // must run before their authority is checked.
  ASSERT_TRUE(net.d.RunUntil([&] { return net.AuthoritiesOn(2) == 6 && net.AuthoritiesOn(3) == 6; }, 120));
  EXPECT_EQ(net.AuthoritiesOn(1), 0) << "taken back from the player who left";
}

TEST_F(AuthorityDistribution, UnregisteringForgetsTheObjectWithoutTakingItBack) {
  manager->RegisterNetworkConnection(conns[0]);
  engine::NetworkIdentity* held = SpawnRegistered();
  manager->UnregisterDistributedAuthorityObject(held);
  EXPECT_TRUE(manager->distributedAuthorityObjects.empty());
  EXPECT_EQ(Held(conns[0]), 0u);
  // Only the manager's bookkeeping is cleared; the identity keeps its owner.
  EXPECT_EQ(held->clientAuthorityOwner(), conns[0]);

  // Objects that are gone by the time of a pass are dropped from the lists.
  manager->maxAuthorityDistributionCountPerConnection = 0;
  engine::NetworkIdentity* waiting = SpawnRegistered();
  engine::NetworkServer::Destroy(waiting->gameObject());
  // Lets the destruction take effect before the pass. The waiting pointer must not be used from
  // here on, so only the list is checked.
  net.Steps(1);
  manager->TryDistributeAuthorities();
  EXPECT_TRUE(manager->undistributedAuthorityObjects.empty());
}

TEST_F(AuthorityDistribution, OneManagerPerWorldAndNothingOffTheServer) {
  auto* second = engine::GameObject::Create("Second")->AddComponent<AuthorityDistributionManager>();
  // The ref is taken while the second manager still exists, because it reads as null after
  // destruction, whereas the raw pointer would dangle.
  engine::Ref<AuthorityDistributionManager> secondRef(second);
  net.Steps(1);
  EXPECT_EQ(secondRef.Get(), nullptr);
  EXPECT_EQ(AuthorityDistributionManager::instance(), manager);

  // Statics such as readyConnection() answer for the current world, so the client's world is
  // selected first and the server's restored at the end.
  net.d.MakeCurrent(1);
  auto* onClient = engine::GameObject::Create("Client")->AddComponent<AuthorityDistributionManager>();
  onClient->RegisterNetworkConnection(engine::ClientScene::readyConnection());
  EXPECT_TRUE(onClient->owners.empty());
  net.d.MakeCurrent(0);
}

}  // namespace

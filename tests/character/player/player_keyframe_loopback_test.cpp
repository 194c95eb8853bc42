// Player soldiers between a server and two clients over the reliable-UDP transport on
// loopback: the owner covers, leans out at an edge and vaults, and the other client's copy
// (through the server's forward) and the server's own follow in their replicated fields;
// keyframes the owner's connection forges, cut short or out of range, are refused whole
// and counted.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "character/player/player_controller.h"
#include "engine/core/game_object.h"
#include "engine/net/network_identity.h"
#include "engine/net/network_server.h"
#include "engine/testing/free_port.h"
#include "gameserver/replication/keyframe_synchronization_handler.h"
#include "gameserver/replication/net_worlds.h"
#include "gameserver/transport/lidgren_network_transport.h"
#include "soldier_fixture.h"

namespace Korvane {
namespace {

using engine::Vector3;
using QeSynchronization::KeyframeSynchronizationHandler;

// What the owner's animated layer would report, as plain fields.
class LoopbackSoldier : public player_test::TestSoldier {
  KORVANE_TYPE(LoopbackSoldier, player_test::TestSoldier, "Test.LoopbackSoldier")

 public:
  bool covering = false, edgeAiming = false, vaulting = false, vaultEnded = false;
  float coverMovement = 0;
  bool ShouldSynchronizeCoveringInfo() override { return covering; }
  bool ShouldSynchronizeCoverEdgeAimingInfo() override { return edgeAiming; }
  bool ShouldSynchronizeVaultingInfo() override { return vaulting; }
  bool IsVaultingMatchingEnded() override { return vaultEnded; }
  float GetCoverMovement() const override { return coverMovement; }
};

engine::GameObject* MakeLoopbackSoldier(int) {
  engine::GameObject* go = engine::GameObject::Create("Soldier");
  go->SetActive(false);
  go->AddComponent<engine::NetworkIdentity>();
  go->AddComponent<KeyframeSynchronizationHandler>()->useLocalSync = true;
  go->AddComponent<player_test::TestProperties>();
  go->AddComponent<engine::CharacterController>()->center = {0, 1, 0};
  go->AddComponent<Actor>();
  go->AddComponent<LoopbackSoldier>();
  go->SetActive(true);
  return go;
}

bool Near(Vector3 a, Vector3 b, float tolerance = 1e-4f) { return (a - b).magnitude() < tolerance; }

class PlayerKeyframeLoopback : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(net.StartServer(engine::testing::FreePort()));
    net.Connect(1);
    net.Connect(2);
    ASSERT_TRUE(PumpUntil([&] {
      id = net.PlayerOf(1);
      return id != 0 && net.On<LoopbackSoldier>(2, id) && net.On<LoopbackSoldier>(0, id);
    }));
    owner = net.On<LoopbackSoldier>(1, id);
    observer = net.On<LoopbackSoldier>(2, id);
    server = net.On<LoopbackSoldier>(0, id);
  }
  bool PumpUntil(const std::function<bool()>& done) { return net.PumpUntil(done); }

  replication_test::NetWorlds net{2, MakeLoopbackSoldier, true,
                                  [](int) { return std::make_shared<LidgrenNetworkTransport>(); }};
  std::uint32_t id = 0;
  LoopbackSoldier *owner = nullptr, *observer = nullptr, *server = nullptr;
};

TEST_F(PlayerKeyframeLoopback, TheObserversFollowTheOwnersCoverEdgeAimAndVault) {
  // In cover, sliding.
  owner->covering = true;
  owner->coveringPosition = {1, 0, 1.7f};
  owner->coveringForward = {0, 0, 1};
  owner->coverMovement = 0.5f;
  ASSERT_TRUE(PumpUntil([&] {
    return Near(observer->syncCoveringPosition, {1, 0, 1.7f}) && observer->syncCoverMovement == 0.5f &&
           Near(server->syncCoveringPosition, {1, 0, 1.7f});
  }));
  EXPECT_EQ(observer->syncCoverEdgeAimingPosition, observer->syncCoveringPosition);
  EXPECT_TRUE(Near(observer->syncCoveringForward, {0, 0, 1}));

  // Leaning out past the right end.
  owner->edgeAiming = true;
  owner->coverEdgeAimingPosition = {2.155f, 0, 1.4f};
  owner->coverEdgeAimingForward = {1, 0, 0};
  ASSERT_TRUE(PumpUntil([&] { return Near(observer->syncCoverEdgeAimingPosition, {2.155f, 0, 1.4f}); }));
  EXPECT_TRUE(Near(observer->syncCoverEdgeAimingForward, {1, 0, 0}, 0.03f));
  // Back in place: the edge point returns to the cover point, the edge facing stays.
  owner->edgeAiming = false;
  ASSERT_TRUE(PumpUntil([&] { return Near(observer->syncCoverEdgeAimingPosition, {1, 0, 1.7f}); }));
  EXPECT_TRUE(Near(observer->syncCoverEdgeAimingForward, {1, 0, 0}, 0.03f));

  // A vault over the wall: the points and the matching number arrive, then its end.
  owner->covering = false;
  owner->vaulting = true;
  owner->OnStartMatching();
  owner->vaultingForward = {0, 0, 1};
  owner->vaultingRoof = {1, 1, 2.25f};
  owner->vaultingDestination = {1, 0, 3.25f};
  ASSERT_TRUE(PumpUntil([&] {
    return observer->syncIsMatching() && observer->syncMatchingID() == 1 &&
           Near(observer->syncVaultingDestination, {1, 0, 3.25f}) && server->syncIsMatching();
  }));
  EXPECT_FALSE(observer->syncIsMatchingEnded());
  observer->SynchronizeVaultingInfos();
  observer->SynchronizeMatchingID();
  EXPECT_EQ(observer->matchingID(), 1);
  EXPECT_TRUE(Near(observer->vaultingRoof, {1, 1, 2.25f}));
  EXPECT_TRUE(Near(observer->vaultingForward, {0, 0, 1}, 0.03f));
  owner->vaultEnded = true;
  ASSERT_TRUE(PumpUntil([&] { return observer->syncIsMatchingEnded(); }));
  owner->vaulting = false;
  ASSERT_TRUE(PumpUntil([&] { return !observer->syncIsMatching(); }));

  // Each keyframe the observer received was taken over once, the newest last.
  net.d.Step();
  net.d.MakeCurrent(2);
  EXPECT_EQ(observer->currentLocalKeyframeID, observer->synchronizationHandler()->currentLocalKeyframeID());
  net.d.MakeCurrent(0);
  EXPECT_TRUE(observer->syncInitialized);
}

TEST_F(PlayerKeyframeLoopback, ForgedKeyframesAreRefusedWholeAndCounted) {
  // The owner stops sending, so that only the forged keyframes reach the server.
  net.d.MakeCurrent(1);  // references resolve in their own world
  owner->synchronizationHandler()->syncInterval = 0;
  net.d.MakeCurrent(0);
  net.Steps(10);
  engine::NetworkConnection* sender = engine::NetworkServer::FindLocalObject(id)->connectionToClient();
  ASSERT_NE(sender, nullptr);
  const std::uint64_t taken = server->currentLocalKeyframeID;
  const std::uint64_t received = server->synchronizationHandler()->currentLocalKeyframeID();

  auto forged = [&](std::vector<std::uint8_t> keyframe) {
    engine::NetworkWriter w;
    w.StartMessage(KeyframeSynchronizationHandler::LocalSyncMsg);
    w.WritePackedUInt32(id);
    w.Write(std::uint8_t{8});
    w.WriteBytesAndSize(keyframe);
    w.FinishMessage();
    return w.ToArray();
  };
  // In cover at (3, 3, 3) and vaulting, the vault block cut off in its roof point; then a
  // cover state of 7.
  PlayerKeyframe whole;
  whole.coveringState = CoveringState::InPlace;
  whole.coveringPosition = {3, 3, 3};
  whole.isMatching = true;
  whole.matchingState = MatchingState::Vaulting;
  engine::NetworkWriter wholeBytes;
  whole.Serialize(wholeBytes);
  std::vector<std::uint8_t> cut = wholeBytes.ToArray();
  cut.resize(cut.size() - 10);
  const std::vector<std::uint8_t> outOfRange = {0, 10, 90, 60, 7};
  const int badBefore = sender->badMessages;
  net.d.MakeCurrent(1);
  for (const auto& message : {forged(cut), forged(outOfRange)})
    engine::ClientScene::readyConnection()->SendBytes(message, 0);
  net.d.MakeCurrent(0);
  ASSERT_TRUE(PumpUntil([&] { return sender->badMessages >= badBefore + 2; }));
  EXPECT_EQ(server->currentLocalKeyframeID, taken);
  EXPECT_EQ(server->synchronizationHandler()->currentLocalKeyframeID(), received);
  EXPECT_FALSE(server->syncIsMatching());
  EXPECT_FALSE(Near(server->syncCoveringPosition, {3, 3, 3}));
}

}  // namespace
}  // namespace Korvane

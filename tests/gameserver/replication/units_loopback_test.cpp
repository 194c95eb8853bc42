// The test unit of data/units (a body, an animator, a pusher) between a server and two
// clients over the reliable-UDP transport on loopback: the body follows and converges, a
// teleport jumps without sliding, the animator follows, authority goes to the least-loaded
// connection and a leaving player's units to the other, and forged keyframes are refused
// and counted without moving anything.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "character/player/actor_pusher.h"
#include "character/player/unit_support.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/net/network_server.h"
#include "engine/scene/scene_document.h"
#include "engine/scene/scene_manager.h"
#include "engine/testing/free_port.h"
#include "gameserver/replication/animator_support.h"
#include "gameserver/replication/authority_distribution_manager.h"
#include "gameserver/replication/body_support.h"
#include "gameserver/replication/body_synchronization.h"
#include "gameserver/replication/keyframe_synchronization_handler.h"
#include "gameserver/replication/net_worlds.h"
#include "gameserver/transport/lidgren_network_transport.h"

namespace {

using engine::GameObject;
using engine::NetworkIdentity;
using Korvane::ActorSynchronization;
using QeSynchronization::AuthorityDistributionManager;
using QeSynchronization::KeyframeAnimatorSynchronization;
using QeSynchronization::KeyframeSynchronizationHandler;
using QeSynchronization::PlayerConnectionEvents;
using replication_test::NetWorlds;
using replication_test::WalkingBody;

// What a unit's motor does on a copy: plays the keyframes back and applies the pose and
// the animator where its update wants them.
class MotorStandIn final : public engine::Behaviour {
  KORVANE_TYPE(MotorStandIn, engine::Behaviour, "ReplicationTestMotorStandIn")

 protected:
  void Update() override {
    auto* handler = GetComponent<KeyframeSynchronizationHandler>();
    if (!handler || handler->hasAuthority()) return;
    const float dt = engine::Time::deltaTime();
    handler->UpdatePlayback(dt, false);
    GetComponent<ActorSynchronization>()->ApplyPositionSynchronization();
    GetComponent<ActorSynchronization>()->ApplyRotationSynchronization();
    GetComponent<KeyframeAnimatorSynchronization>()->UpdateAnimator(dt);
  }
};

// Every world keeps its own inactive template, read from the data folder once.
GameObject* TestUnitTemplate() {
  static engine::WorldLocal<engine::Ref<GameObject>> templates;
  engine::Ref<GameObject>& slot = templates.Get();
  if (!slot.Get()) {
    engine::SceneDocument doc;
    EXPECT_TRUE(doc.Parse(replication_test::ReadDataFile("units/TestUnit.unit.json"), "units/TestUnit.unit.json"));
    doc.Instantiate();
    std::vector<GameObject*> roots;
    engine::SceneManager::GetActiveScene().GetRootGameObjects(roots);
    for (GameObject* root : roots)
      if (root->name() == "TestUnit" && !root->activeSelf()) slot = engine::Ref<GameObject>(root);
  }
  return slot.Get();
}

GameObject* MakeTestUnit(int) {
  replication_test::InstallBakedDescriptions();
  GameObject* unit = engine::Object::Instantiate(TestUnitTemplate());
  unit->GetComponent<engine::Animator>()->SetController(replication_test::TestUnitController());
  unit->AddComponent<MotorStandIn>();
  unit->SetActive(true);
  return unit;
}

class UnitsLoopback : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(net.StartServer(engine::testing::FreePort()));
    net.Connect(1);
    net.Connect(2);
    ASSERT_TRUE(PumpUntil([&] { return NetWorlds::ReadyConnections().size() == 2; }));
  }
  // Frames until the condition holds, with a deadline in real time only: the sockets are
  // the operating system's, so a slow machine takes more frames, never a failure.
  bool PumpUntil(const std::function<bool()>& done, double seconds = 30) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      net.d.Step();
      std::this_thread::yield();
    }
    return true;
  }
  std::uint32_t SpawnUnit() {
    GameObject* unit = net.Spawn();
    return unit->GetComponent<NetworkIdentity>()->netId();
  }
  engine::Vector3 Shown(int world, std::uint32_t netId) {
    auto* t = net.On<engine::Transform>(world, netId);
    net.d.MakeCurrent(world);
    const engine::Vector3 p = t ? t->position() : engine::Vector3{-1e9f, 0, 0};
    net.d.MakeCurrent(0);
    return p;
  }

  NetWorlds net{2, MakeTestUnit, false, [](int) { return std::make_shared<Korvane::LidgrenNetworkTransport>(); }};
};

TEST_F(UnitsLoopback, TheBodyFollowsAndATeleportJumpsWithoutSliding) {
  const std::uint32_t id = SpawnUnit();
  auto* body = net.On<WalkingBody>(0, id);
  ASSERT_TRUE(PumpUntil([&] { return net.On<WalkingBody>(1, id) && net.On<WalkingBody>(2, id); }));

  // One second at 1 m/s, then it stands: both copies end where the server's body is.
  for (int frame = 0; frame < 60; ++frame) {
    body->SetPosition({frame / 60.0f, 0, 0});
    net.d.Step();
  }
  const engine::Vector3 end = body->position();
  ASSERT_TRUE(PumpUntil([&] {
    return (Shown(1, id) - end).magnitude() < 1e-3f && (Shown(2, id) - end).magnitude() < 1e-3f;
  }));

  // A teleport: the copies are never seen between the two places.
  net.On<ActorSynchronization>(0, id)->Teleported();
  body->SetPosition({100, 0, 0});
  bool slid = false;
  ASSERT_TRUE(PumpUntil([&] {
    for (int world : {1, 2}) {
      const float x = Shown(world, id).x;
      if (x > end.x + 0.5f && x < 99.999f) slid = true;
    }
    return Shown(1, id).x == 100 && Shown(2, id).x == 100;
  }));
  EXPECT_FALSE(slid);
}

TEST_F(UnitsLoopback, TheAnimatorFollowsTheServersState) {
  const std::uint32_t id = SpawnUnit();
  ASSERT_TRUE(PumpUntil([&] { return net.On<engine::Animator>(1, id) && net.On<engine::Animator>(2, id); }));
  net.On<engine::Animator>(0, id)->SetFloat("Speed", 1.0f);
  const std::int32_t run = engine::StringHash("Base.Run");
  auto inRun = [&](int world) {
    auto* a = net.On<engine::Animator>(world, id);
    net.d.MakeCurrent(world);
    const bool yes = a->GetCurrentStateSnapshot(0).fullPathHash == run ||
                     (a->IsInTransition(0) && a->GetNextStateSnapshot(0).fullPathHash == run);
    net.d.MakeCurrent(0);
    return yes;
  };
  ASSERT_TRUE(PumpUntil([&] { return inRun(1) && inRun(2); }));
}

TEST_F(UnitsLoopback, AuthorityGoesToTheLeastLoadedAndALeaversUnitsToTheOther) {
  auto* manager = GameObject::Create("Authority")->AddComponent<AuthorityDistributionManager>();
  const auto conns = NetWorlds::ReadyConnections();
  for (auto* conn : conns) PlayerConnectionEvents::Current().joined.Invoke(conn);
  std::vector<std::uint32_t> ids;
  for (int i = 0; i < 4; ++i) {
    ids.push_back(SpawnUnit());
    manager->RegisterDistributedAuthorityObject(engine::NetworkServer::FindLocalObject(ids.back()));
  }
  ASSERT_TRUE(PumpUntil([&] { return net.AuthoritiesOn(1) == 2 && net.AuthoritiesOn(2) == 2; }));

  // Forged keyframes: for a unit the sender does not own, and a NaN pose for one it owns.
  net.d.MakeCurrent(0);
  engine::NetworkConnection* second = conns[1];
  std::uint32_t owned = 0, foreign = 0;
  for (std::uint32_t id : ids) {
    if (engine::NetworkServer::FindLocalObject(id)->clientAuthorityOwner() == second) owned = id;
    else foreign = id;
  }
  ASSERT_NE(owned, 0u);
  ASSERT_NE(foreign, 0u);
  const engine::Vector3 foreignAt = net.On<WalkingBody>(0, foreign)->position();
  auto forged = [](std::uint32_t netId, float x) {
    engine::NetworkWriter keyframe;
    keyframe.Write(std::uint8_t{0});
    keyframe.Write(engine::Vector3{x, 0, 0});
    for (int i = 0; i < 3; ++i) keyframe.Write(engine::Half{});
    keyframe.Write(engine::Quaternion::identity);
    keyframe.Write(engine::Quaternion::identity);
    engine::NetworkWriter w;
    w.StartMessage(KeyframeSynchronizationHandler::LocalSyncMsg);
    w.WritePackedUInt32(netId);
    w.Write(std::uint8_t{10});
    w.WriteBytesAndSize(keyframe.AsSpan());
    w.FinishMessage();
    return w.ToArray();
  };
  const int badBefore = second->badMessages;
  for (const auto& message : {forged(foreign, 50), forged(owned, std::numeric_limits<float>::quiet_NaN())}) {
    net.d.MakeCurrent(2);
    engine::ClientScene::readyConnection()->SendBytes(message, 0);
    net.d.MakeCurrent(0);
  }
  // The NaN pose is refused; the unit it does not own is logged and dropped, not counted.
  ASSERT_TRUE(PumpUntil([&] { return second->badMessages >= badBefore + 1; }));
  for (int i = 0; i < 10; ++i) net.d.Step();
  EXPECT_EQ(second->badMessages, badBefore + 1);
  EXPECT_EQ(net.On<WalkingBody>(0, foreign)->position(), foreignAt);
  EXPECT_TRUE(std::isfinite(net.On<WalkingBody>(0, owned)->position().x));

  // The first player leaves: its two units go to the second in the same pass.
  PlayerConnectionEvents::Current().left.Invoke(conns[0]);
  EXPECT_EQ(manager->ownersDictionary.at(second)->ownedObjects.size(), 4u);
  EXPECT_TRUE(manager->undistributedAuthorityObjects.empty());
  ASSERT_TRUE(PumpUntil([&] { return net.AuthoritiesOn(2) == 4 && net.AuthoritiesOn(1) == 0; }));
}

}  // namespace

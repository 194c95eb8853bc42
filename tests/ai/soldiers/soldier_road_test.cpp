// The computer-driven soldier between a dedicated game server and two phones over loopback
// sockets and the game's own transport, assembled from data/ai/TestAISoldier.prefab and the
// shipped soldier controller: driven on the server (walked after its agent, turned, aimed, made
// to reload and throw), it is seen on both phones where the server has it, facing and aiming
// as the server's keyframes say once their blending has settled, and both phones replay its
// reload and throw animations, whose action states fire on their copies too.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "ai/ai_unit_templates.h"
#include "ai/soldiers/driven_soldier.h"
#include "ai/soldiers/soldier_rig.h"
#include "character/animation/animator_descriptions.h"
#include "content/templates/spawnable_prefab_manager.h"
#include "engine/core/game_object.h"
#include "engine/net/network_client.h"
#include "engine/net/network_identity.h"
#include "engine/net/network_server.h"
#include "engine/prefs/files.h"
#include "engine/testing/free_port.h"
#include "gameserver/transport/lidgren_network_transport.h"
#include "match/game_manager.h"
#include "match/match_worlds.h"
#include "match/pve_game_rule.h"

namespace soldier_road_test {

using engine::Vector3;
using match_test::kServer;
using match_test::MatchWorlds;
using soldier_test::DrivenSoldier;

class AllOnTeamOne final : public Korvane::PveGameRule {
 public:
  std::unique_ptr<Korvane::GameRule> Clone() const override { return std::make_unique<AllOnTeamOne>(*this); }
  std::uint8_t GetNextPlayerTeamID(engine::NetworkConnection*) override { return 1; }
};

std::string Read(const std::string& path) {
  std::string text;
  EXPECT_TRUE(engine::ReadFile(std::string(KORVANE_DATA_DIR) + "/" + path, text)) << path;
  return text;
}

float HorizontalAngle(Vector3 a, Vector3 b) {
  a.y = b.y = 0;
  return Vector3::Angle(a, b);
}

class SoldierLoopbackRoad : public ::testing::Test {
 protected:
  SoldierLoopbackRoad() : m(2, nullptr, [this](int world, engine::GameObject&) { Decorate(world); }) {
    auto rule = std::make_shared<AllOnTeamOne>();
    rule->minPlayerCountToStart = 0;
    rule->gameStartDelay = 0.1f;
    for (int i = 0; i < m.d.size(); ++i) m.In(i, [&] { Korvane::GameManager::instance()->constrainedGameRule = rule; });
    port_ = engine::testing::FreeUdpPort();
    m.In(kServer, [&] { EXPECT_TRUE(m.NetManager(kServer)->StartServer(port_, 16)); });
  }

  void Decorate(int world) {
    engine::NetworkTransport::SetActive(std::make_shared<Korvane::LidgrenNetworkTransport>());
    Korvane::InstallAnimatorDescriptions();
    auto load = Korvane::LoadAgentSoldierController(Read("character/animators/Soldier.controller"), "Soldier.controller",
                                                    Korvane::AgentSoldierAnimator{});
    ASSERT_TRUE(load) << load.error;
    DrivenSoldier::controller.Get() = load.asset;
    EXPECT_TRUE(Korvane::LoadAIUnitTemplate("TestAISoldier", Read("ai/TestAISoldier.prefab"), "TestAISoldier.prefab"));
    if (world == kServer) mesh_ = navtest::AddTestMesh();
  }

  // Frames until pred holds or a real deadline passes: what is in flight on loopback does not
  // follow the game clock.
  bool Wait(const std::function<bool()>& pred, const char* what) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!pred()) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << what << ": not reached on loopback";
        return false;
      }
      m.d.Step();
      std::this_thread::yield();
    }
    return true;
  }
  void Join(int world, const std::string& name) {
    m.In(world, [&] {
      m.NetManager(world)->request.playerName = name;
      m.NetManager(world)->StartClient("127.0.0.1", port_);
    });
  }
  DrivenSoldier* Soldier(int world) {
    return m.In(world, [&]() -> DrivenSoldier* {
      engine::NetworkIdentity* identity = world == kServer ? engine::NetworkServer::FindLocalObject(netId_)
                                                           : engine::ClientScene::FindLocalObject(netId_);
      return identity ? identity->GetComponent<DrivenSoldier>() : nullptr;
    });
  }
  bool Seen(int world) {
    DrivenSoldier* copy = Soldier(world);
    return copy && m.In(world, [&] { return copy->syncInitialized; });
  }
  // The state the soldier's animator is in or heading to on a layer.
  std::int32_t State(int world, const char* layer) {
    return m.In(world, [&] {
      engine::Animator* a = Soldier(world)->animator();
      const int index = a->GetLayerIndex(layer);
      return a->IsInTransition(index) ? a->GetNextStateSnapshot(index).fullPathHash
                                      : a->GetCurrentStateSnapshot(index).fullPathHash;
    });
  }

  int port_ = 0;
  engine::NavMeshDataInstance mesh_{};
  MatchWorlds m;
  std::uint32_t netId_ = 0;
};

TEST_F(SoldierLoopbackRoad, ASoldierDrivenOnTheServerIsSeenOnBothPhonesWithItsPoseAndActions) {
  Join(1, "Ann");
  Join(2, "Bob");
  DrivenSoldier* server = m.In(kServer, [&] {
    engine::GameObject* prefab = Korvane::SpawnablePrefabManager::GetSpawnablePrefab("TestAISoldier");
    engine::GameObject* go = engine::Object::Instantiate(prefab, Vector3(2, 0, 2), engine::Quaternion::identity);
    engine::NetworkServer::Spawn(go);
    netId_ = go->GetComponent<engine::NetworkIdentity>()->netId();
    return go->GetComponent<DrivenSoldier>();
  });
  ASSERT_TRUE(server);
  ASSERT_TRUE(Wait([&] { return Seen(1) && Seen(2); }, "both phones see the soldier"));

  // Walked across the room while turned to its right and aiming past the far corner.
  const Vector3 goal{8, 0, 2}, aim{8, 1.5f, 8};
  m.In(kServer, [&] {
    server->scriptedFace = {1, 0, 0};
    server->scriptedAim = aim;
    server->NavigateToPosition(goal);
  });
  ASSERT_TRUE(Wait([&] {
    return m.In(kServer, [&] { return (server->transform()->position() - goal).magnitude() < 0.3f; });
  }, "the soldier walks to its goal"));
  // Walking, the server's animator had the locomotion parameters of an agent moving ahead.
  for (int i = 0; i < 60; ++i) m.d.Step();  // the keyframes' blending settles
  const Vector3 at = m.In(kServer, [&] { return server->transform()->position(); });
  const Vector3 face = m.In(kServer, [&] { return server->faceDirection; });
  for (int phone : {1, 2}) {
    DrivenSoldier* copy = Soldier(phone);
    ASSERT_TRUE(copy);
    m.In(phone, [&] {
      EXPECT_LT((copy->transform()->position() - at).magnitude(), 0.1f) << phone;
      // Yaws travel in steps of 1.45 degrees.
      EXPECT_LT(HorizontalAngle(copy->faceDirection, face), 1.5f) << phone;
      EXPECT_LT(HorizontalAngle(copy->transform()->forward(), face), 3.0f) << phone;
      // The aim distance travels in whole units.
      EXPECT_LT((copy->aimTarget - aim).magnitude(), 1.0f) << phone;
      EXPECT_NEAR(copy->animator()->GetFloat("AimYaw"), server->animator()->GetFloat("AimYaw"), 10.0f) << phone;
    });
  }

  // A reload taken on the server plays on both phones, whose action state fires there too.
  m.In(kServer, [&] { server->TakeAction(9); });
  const std::int32_t reload = engine::StringHash("Reloading.Reload");
  ASSERT_TRUE(Wait([&] { return State(1, "Reloading") == reload && State(2, "Reloading") == reload; },
                   "the phones replay the reload"));
  // The phones' copies start a replayed state a little ahead; each fires once.
  ASSERT_TRUE(Wait([&] { return server->reloads == 1 && Soldier(1)->reloads == 1 && Soldier(2)->reloads == 1; },
                   "the reload fires on every peer"));

  // And so does a throw.
  ASSERT_TRUE(Wait([&] { return State(kServer, "Reloading") == engine::StringHash("Reloading.Empty"); },
                   "the reload ends"));
  m.In(kServer, [&] { server->TakeAction(11); });
  const std::int32_t thrown = engine::StringHash("ThrowingGrenade.Throw");
  ASSERT_TRUE(Wait([&] { return State(1, "ThrowingGrenade") == thrown && State(2, "ThrowingGrenade") == thrown; },
                   "the phones replay the throw"));
  ASSERT_TRUE(Wait([&] { return server->throws == 1 && Soldier(1)->throws == 1 && Soldier(2)->throws == 1; },
                   "the throw fires on every peer"));
  for (int i = 0; i < 60; ++i) m.d.Step();
  for (int world : {0, 1, 2}) {
    EXPECT_EQ(Soldier(world)->reloads, 1) << world;
    EXPECT_EQ(Soldier(world)->throws, 1) << world;
  }
}

}  // namespace soldier_road_test

// The computer-driven soldier of the shipped template (data/ai/AISoldier.prefab, its
// controller from the character/animators bundle) between a dedicated game server and two
// phones over loopback sockets and the game's own transport: sent into cover on the server, it
// walks there and leans out at the cover's edge; on both phones its body sits on the cover
// point looking away from the wall and the visible body follows the interpolation window; a
// teleport on the server first makes the phones' visible body jump with it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "ai/ai_unit_templates.h"
#include "ai/soldiers/soldier_content.h"
#include "ai/soldiers/soldier_controller.h"
#include "character/animation/animator_descriptions.h"
#include "character/animation/animator_info_bake.h"
#include "character/animation/hash.h"
#include "character/equipment/equipment_support.h"
#include "character/player/unit_update_manager.h"
#include "ai/soldiers/soldier_commander.h"
#include "content/bundles/asset_bundle_manager.h"
#include "content/templates/spawnable_prefab_manager.h"
#include "engine/content/bundle_test_support.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/nav/nav_test_support.h"
#include "engine/net/network_client.h"
#include "engine/net/network_identity.h"
#include "engine/net/network_server.h"
#include "engine/prefs/files.h"
#include "engine/testing/free_port.h"
#include "gameserver/transport/lidgren_network_transport.h"
#include "match/game_manager.h"
#include "match/match_worlds.h"
#include "match/pve_game_rule.h"

namespace controlled_soldier_road_test {

using engine::Vector3;
using Korvane::AISoldierController;
using match_test::kServer;
using match_test::MatchWorlds;

Vector3 Flat(Vector3 v) {
  v.y = 0;
  return v;
}

class AllOnTeamOne final : public Korvane::PveGameRule {
 public:
  std::unique_ptr<Korvane::GameRule> Clone() const override { return std::make_unique<AllOnTeamOne>(*this); }
  std::uint8_t GetNextPlayerTeamID(engine::NetworkConnection*) override { return 1; }
};

class ControlledSoldierRoad : public ::testing::Test {
 protected:
  ControlledSoldierRoad() : m(2, nullptr, [this](int world, engine::GameObject&) { Decorate(world); }) {
    auto rule = std::make_shared<AllOnTeamOne>();
    rule->minPlayerCountToStart = 0;
    rule->gameStartDelay = 0.1f;
    for (int i = 0; i < m.d.size(); ++i) m.In(i, [&] { Korvane::GameManager::instance()->constrainedGameRule = rule; });
    port_ = engine::testing::FreeUdpPort();
    m.In(kServer, [&] { EXPECT_TRUE(m.NetManager(kServer)->StartServer(port_, 16)); });
  }
  ~ControlledSoldierRoad() override {
    std::error_code ignored;
    if (!site_.empty()) std::filesystem::remove_all(site_, ignored);
  }

  void Decorate(int world) {
    engine::NetworkTransport::SetActive(std::make_shared<Korvane::LidgrenNetworkTransport>());
    Korvane::InstallAnimatorDescriptions();
    if (world == kServer) mesh_ = navtest::AddTestMesh();
    auto* soldiers = engine::GameObject::Create("Soldiers");
    soldiers->SetActive(false);
    soldiers->AddComponent<Korvane::UnitUpdateManager>()->identifier = "soldiers";
    soldiers->SetActive(true);
  }

  // Every process opens the character/animators bundle (baked as the content build does),
  // then loads the soldier template.
  void OpenContent() {
    const auto site = soldier_test::PackSoldierAnimators("korvane-soldier-road");
    ASSERT_FALSE(site.empty());
    site_ = site.parent_path().parent_path();  // the folder PackSoldierAnimators made
    std::string prefab;
    ASSERT_TRUE(engine::ReadFile(std::string(KORVANE_DATA_DIR) + "/ai/AISoldier.prefab", prefab));
    for (int w = 0; w < m.d.size(); ++w) {
      m.In(w, [&] { soldier_test::PointBundlesAt(site); });
      auto init = m.In(w, [] { return AssetBundles::AssetBundleManager::Initialize(); });
      ASSERT_TRUE(m.d.RunUntil([&] { return init->isDone(); }, 600));
      auto open = m.In(w, [] { return AssetBundles::AssetBundleManager::LoadAssetBundle("character/animators"); });
      ASSERT_TRUE(m.d.RunUntil([&] { return open->isDone(); }, 600));
      ASSERT_FALSE(open->isError());
      m.In(w, [&] { EXPECT_TRUE(Korvane::LoadAIUnitTemplate("AISoldier", prefab, "AISoldier.prefab")); });
    }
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
  AISoldierController* Soldier(int world) {
    return m.In(world, [&]() -> AISoldierController* {
      engine::NetworkIdentity* identity = world == kServer ? engine::NetworkServer::FindLocalObject(netId_)
                                                           : engine::ClientScene::FindLocalObject(netId_);
      return identity ? identity->GetComponent<AISoldierController>() : nullptr;
    });
  }
  bool Seen(int world) {
    AISoldierController* copy = Soldier(world);
    return copy && m.In(world, [&] { return copy->syncInitialized && copy->updatedOnce; });
  }
  bool InState(int world, std::int32_t tag) {
    AISoldierController* s = Soldier(world);
    return s && m.In(world, [&] {
      const auto& cache = s->cAnimatorInfoManager();
      return cache && cache->layerCount() > 0 && !cache->IsInTransition(0) &&
             cache->GetCurrentStateSnapshot(0).tagHash == tag;
    });
  }

  int port_ = 0;
  engine::NavMeshDataInstance mesh_{};
  std::filesystem::path site_;
  MatchWorlds m;
  std::uint32_t netId_ = 0;
};

TEST_F(ControlledSoldierRoad, ASoldierGoesIntoCoverAndLeansOutOnTheServerAndSitsOnTheCoverOnBothPhones) {
  OpenContent();
  Join(1, "Ann");
  Join(2, "Bob");
  Korvane::CoverPointInfo cover;
  cover.coveringPosition = {6, 0, 6};
  cover.coveringForward = {1, 0, 0};
  cover.rightEdgeCovering = true;
  AISoldierController* server = m.In(kServer, [&] {
    engine::GameObject* prefab = Korvane::SpawnablePrefabManager::GetSpawnablePrefab("AISoldier");
    engine::GameObject* go = engine::Object::Instantiate(prefab, Vector3(2, 0, 2), engine::Quaternion::identity);
    go->GetComponent<Korvane::AISoldierCommander>()->SetEnabled(false);  // the test drives it
    engine::NetworkServer::Spawn(go);
    netId_ = go->GetComponent<engine::NetworkIdentity>()->netId();
    return go->GetComponent<AISoldierController>();
  });
  ASSERT_TRUE(server);
  ASSERT_TRUE(Wait([&] { return Seen(1) && Seen(2); }, "both phones see the soldier"));

  // A teleport on the server: the phones' visible body jumps with the body, not sliding.
  const Vector3 jump{3, 0, 3};
  m.In(kServer, [&] { server->TeleportTo(jump, engine::Quaternion::identity); });
  ASSERT_TRUE(Wait(
      [&] {
        AISoldierController* copy = Soldier(1);
        return m.In(1, [&] { return Flat(copy->transform()->position() - jump).magnitude() < 0.05f; });
      },
      "the phone's copy follows the teleport"));
  m.d.Step();
  AISoldierController* jumped = Soldier(1);
  m.In(1, [&] {
    EXPECT_LT(Vector3::Distance(jumped->interpolatedTransform->position(), jumped->transform()->position()), 0.05f);
  });

  m.In(kServer, [&] {
    server->SetTargetCoverPoint(&cover);
    server->SetNavigationTarget(cover.coveringPosition);
  });
  ASSERT_TRUE(Wait([&] { return InState(kServer, Korvane::Hash::coverIdleTag); }, "the soldier sits in cover"));
  ASSERT_TRUE(Wait([&] { return InState(1, Korvane::Hash::coverIdleTag) && InState(2, Korvane::Hash::coverIdleTag); },
                   "the phones play the cover"));
  for (int i = 0; i < 30; ++i) m.d.Step();  // the covering pose's blending settles
  for (int phone : {1, 2}) {
    AISoldierController* copy = Soldier(phone);
    m.In(phone, [&] {
      EXPECT_LT(Vector3::Distance(copy->transform()->position(), cover.coveringPosition), 0.05f) << phone;
      EXPECT_LT(Vector3::Angle(copy->transform()->forward(), cover.coveringForward * -1.0f), 2.0f) << phone;
      // The visible body is where the window puts it at this frame's time.
      const float a = copy->Progress(engine::Time::time());
      const Vector3 expected = Vector3::Lerp(copy->interpolationStartPosition, copy->transform()->position(), a);
      EXPECT_LT(Vector3::Distance(copy->interpolatedTransform->position(), expected), 0.05f) << phone;
    });
  }

  // Leaning out at the right edge.
  m.In(kServer, [&] {
    server->faceDirection = Vector3{1, 0, 0.3f}.normalized();
    server->TryCoverEdgeShootAttack(true);
  });
  ASSERT_TRUE(Wait([&] { return InState(kServer, Korvane::Hash::coverEdgeAimTag); }, "the soldier leans out"));
  const Vector3 edge = m.In(kServer, [&] { return server->coverEdgeAimingPosition(); });
  EXPECT_LT(m.In(kServer, [&] { return Vector3::Distance(server->transform()->position(), edge); }), 1e-3f);
  ASSERT_TRUE(Wait([&] { return InState(1, Korvane::Hash::coverEdgeAimTag) && InState(2, Korvane::Hash::coverEdgeAimTag); },
                   "the phones play the lean-out"));
  for (int i = 0; i < 30; ++i) m.d.Step();
  for (int phone : {1, 2}) {
    AISoldierController* copy = Soldier(phone);
    m.In(phone, [&] { EXPECT_LT(Vector3::Distance(copy->transform()->position(), edge), 0.05f) << phone; });
  }

}

}  // namespace controlled_soldier_road_test

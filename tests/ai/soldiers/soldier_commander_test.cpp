// A seeded headless cooperative run: a check point's spawner (AISoldierSpawner) brings two
// soldiers of the shipped template (data/ai/AISoldier.prefab) into the navigation test room
// against a player dummy; behind a low wall lie crouch cover points, some outside the check
// point's bounds. Each soldier turns from chasing to taking cover at its first decision step,
// and the two hold distinct occupied points inside the bounds.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ai/ai_target_detector.h"
#include "ai/ai_unit_templates.h"
#include "ai/environment_query_system.h"
#include "ai/soldiers/soldier_commander.h"
#include "ai/soldiers/soldier_content.h"
#include "ai/soldiers/soldier_controller.h"
#include "ai/soldiers/soldier_spawner.h"
#include "character/player/unit_update_manager.h"
#include "content/bundles/asset_bundle_manager.h"
#include "content/templates/spawnable_prefab_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/nav/nav_test_support.h"
#include "engine/net/memory_transport.h"
#include "engine/net/network_manager.h"
#include "engine/net/network_transport.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/prefs/files.h"
#include "engine/testing/driver.h"
#include "match/check_point.h"
#include "match/game_manager.h"

namespace soldier_commander_test {

using engine::Vector3;
using Korvane::AISoldierCommander;
using Korvane::AISoldierController;
using Korvane::AISoldierState;
using Korvane::CoverPointInfo;

// The player the soldiers fight: it stands still, on team 1.
class Dummy final : public Korvane::Unit {
  KORVANE_TYPE(Dummy, Korvane::Unit, "SoldierCommanderTest.Dummy")
 public:
  std::int8_t GetTeamID() const override { return 1; }
  Korvane::Health* GetHealthComp() override { return nullptr; }
  bool IsDead() const override { return false; }
  bool IsInvulnerable() const override { return false; }
  float GetAimablePointOffset(bool) const override { return 1.5f; }
  float GetVisionOffset(bool) const override { return 1.5f; }
};

class CooperativeRun : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Random::InitState(76);
    // A dedicated game server: the soldiers have authority there.
    engine::NetworkTransport::SetActive(std::make_shared<engine::MemoryTransport>(engine::MemoryTransport::NewHub()));
    auto* network = engine::GameObject::Create("Network")->AddComponent<engine::NetworkManager>();
    network->autoCreatePlayer = false;
    network->StartServer(0, 4);
    auto* soldiers = engine::GameObject::Create("Soldiers");
    soldiers->SetActive(false);
    soldiers->AddComponent<Korvane::UnitUpdateManager>()->identifier = "soldiers";
    soldiers->SetActive(true);
    engine::GameObject::Create("Match")->AddComponent<Korvane::GameManager>();
    const auto site = soldier_test::PackSoldierAnimators("korvane-soldier-commander");
    ASSERT_FALSE(site.empty());
    soldier_test::PointBundlesAt(site);
    auto init = AssetBundles::AssetBundleManager::Initialize();
    ASSERT_TRUE(d.RunUntil([&] { return init->isDone(); }, 600));
    auto open = AssetBundles::AssetBundleManager::LoadAssetBundle("character/animators");
    ASSERT_TRUE(d.RunUntil([&] { return open->isDone(); }, 600));
    ASSERT_FALSE(open->isError());
    std::string prefab;
    ASSERT_TRUE(engine::ReadFile(std::string(KORVANE_DATA_DIR) + "/ai/AISoldier.prefab", prefab));
    ASSERT_TRUE(Korvane::LoadAIUnitTemplate("AISoldier", prefab, "AISoldier.prefab"));

    // A low wall (1.2 m) across room A at z 6; crouch points behind it facing the dummy.
    auto* wall = engine::GameObject::Create("Wall");
    wall->transform()->SetPosition({5, 0.6f, 6});
    wall->AddComponent<engine::BoxCollider>()->size = {9, 1.2f, 0.2f};
    auto* system = engine::GameObject::Create("EnvironmentQuerySystem")->AddComponent<Korvane::EnvironmentQuerySystem>();
    for (float x : {1.5f, 3.5f, 5.5f, 8.5f}) {
      CoverPointInfo p;
      p.id = static_cast<std::int16_t>(system->coverPointInfos.size());
      p.coveringPosition = {x, 0, 5.5f};
      p.coveringForward = {0, 0, 1};
      p.crouchCovering = true;
      system->coverPointInfos.push_back(p);
    }
    system->Initialize();
    engine::Physics::SyncTransforms();

    dummy = engine::GameObject::Create("Player")->AddComponent<Dummy>();
    dummy->transform()->SetPosition({5, 0, 9.2f});

    // The check point's area: x 0..7 (the point at 8.5 lies outside).
    checkPoint = engine::GameObject::Create("CheckPoint")->AddComponent<Korvane::CheckPoint>();
    engine::Bounds area;
    area.SetMinMax({0, -1, 0}, {7, 3, 10});
    checkPoint->bounds = {area};
    spawner = engine::GameObject::Create("Spawner")->AddComponent<Korvane::AISoldierSpawner>();
  }

  AISoldierController* Spawn(Vector3 at) {
    Korvane::Unit* unit = spawner->Spawn(checkPoint, at, engine::Quaternion::identity, nullptr, "");
    auto* soldier = dynamic_cast<AISoldierController*>(unit);
    if (!soldier) return nullptr;
    soldier->visionObstacleLayer = 1;
    soldier->GetComponent<Korvane::AITargetDetector>()->alwaysDetectAllPlayersOnly = false;  // the dummy is no player record
    auto* commander = soldier->GetComponent<AISoldierCommander>();
    commander->coverMinDistanceToCurrentPosition = 0;  // the room is 10 m wide
    commander->coverMaxDistanceToCurrentPosition = 12;
    return soldier;
  }

  engine::testing::Driver d;
  engine::NavMeshDataInstance mesh = navtest::AddTestMesh();
  Dummy* dummy = nullptr;
  Korvane::CheckPoint* checkPoint = nullptr;
  Korvane::AISoldierSpawner* spawner = nullptr;
};

TEST_F(CooperativeRun, EachSoldierTakesCoverAtItsFirstStepOnDistinctPointsInsideTheCheckPoint) {
  AISoldierController* a = Spawn({2, 0, 1.5f});
  AISoldierController* b = Spawn({8, 0, 1.5f});
  ASSERT_TRUE(a && b);
  AISoldierCommander* ca = a->GetComponent<AISoldierCommander>();
  AISoldierCommander* cb = b->GetComponent<AISoldierCommander>();
  EXPECT_EQ(ca->coverBounds.size(), 1u);
  EXPECT_EQ(ca->currentState, AISoldierState::ChaseForShootAttack);
  // Frames until both have a target and ran a decision step with it.
  std::vector<AISoldierState> first;
  ASSERT_TRUE(d.RunUntil([&] { return a->GetTarget() && b->GetTarget(); }, 200));
  for (AISoldierCommander* c : {ca, cb}) {
    c->DecisionStep();  // the first step with the target: the cover timer never ran
    EXPECT_EQ(c->currentState, AISoldierState::CoverForShootAttack);
    c->DecisionStep();  // the cover search
  }
  ASSERT_TRUE(a->targetCoverPointInfo() && b->targetCoverPointInfo());
  EXPECT_NE(a->targetCoverPointInfo(), b->targetCoverPointInfo());
  for (AISoldierController* s : {a, b}) {
    const CoverPointInfo* p = s->targetCoverPointInfo();
    EXPECT_TRUE(p->isOccupied);
    EXPECT_LT(p->coveringPosition.x, 7) << "a point outside the check point's bounds";
  }
  // The run goes on: they walk in and keep their points.
  d.Steps(300, 1.0 / 30);
  ASSERT_TRUE(a->targetCoverPointInfo() && b->targetCoverPointInfo());
  EXPECT_NE(a->targetCoverPointInfo(), b->targetCoverPointInfo());
  EXPECT_EQ(ca->currentState, AISoldierState::CoverForShootAttack);
  EXPECT_EQ(cb->currentState, AISoldierState::CoverForShootAttack);
}

TEST_F(CooperativeRun, WithoutTheTemplateTheSpawnerCreatesNothing) {
  spawner->prefabId = "NoSuchSoldier";
  EXPECT_EQ(spawner->Spawn(checkPoint, {2, 0, 2}, engine::Quaternion::identity, nullptr, ""), nullptr);
}

}  // namespace soldier_commander_test

// The terrorist of data/ai/Terrorist.prefab on a headless game server: its commander's battle
// and idle states and firing-position cool-down, the controller's turning and aiming rule, the
// motor's shooting gate and move vector, its walk, and the template check.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "ai/ai_target_detector.h"
#include "ai/monsters/terrorist_commander.h"
#include "ai/monsters/terrorist_controller.h"
#include "ai/soldiers/soldier_content.h"
#include "character/animation/animator_descriptions.h"
#include "character/player/actor.h"
#include "content/bundles/asset_bundle_manager.h"
#include "content/templates/spawnable_prefab_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/math/mathf.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_test_support.h"
#include "engine/net/memory_transport.h"
#include "engine/net/network_manager.h"
#include "engine/net/network_server.h"
#include "engine/net/network_transport.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/prefs/files.h"
#include "engine/testing/driver.h"

namespace terrorist_test {

using engine::Vector3;
using Korvane::TerroristState;

std::string Read(const std::string& path) {
  std::string text;
  EXPECT_TRUE(engine::ReadFile(std::string(KORVANE_DATA_DIR) + "/" + path, text)) << path;
  return text;
}

// A target that stands where it is put.
class Dummy final : public Korvane::Unit {
  KORVANE_TYPE(Dummy, Korvane::Unit, "TerroristTest.Dummy")
 public:
  bool dead = false;
  std::int8_t GetTeamID() const override { return 1; }
  Korvane::Health* GetHealthComp() override { return nullptr; }
  bool IsDead() const override { return dead; }
  bool IsInvulnerable() const override { return false; }
  float GetAimablePointOffset(bool) const override { return 1.5f; }
  float GetVisionOffset(bool) const override { return 1.5f; }
};

class TerroristRig : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Random::InitState(97);
    engine::NetworkTransport::SetActive(std::make_shared<engine::MemoryTransport>(engine::MemoryTransport::NewHub()));
    auto* network = engine::GameObject::Create("Network")->AddComponent<engine::NetworkManager>();
    network->autoCreatePlayer = false;
    network->StartServer(0, 4);
    Korvane::InstallAnimatorDescriptions();
    const auto site = soldier_test::PackSoldierAnimators("korvane-terrorist");
    ASSERT_FALSE(site.empty());
    soldier_test::PointBundlesAt(site);
    auto init = AssetBundles::AssetBundleManager::Initialize();
    ASSERT_TRUE(d.RunUntil([&] { return init->isDone(); }, 600));
    auto open = AssetBundles::AssetBundleManager::LoadAssetBundle("character/animators");
    ASSERT_TRUE(d.RunUntil([&] { return open->isDone(); }, 600));
    ASSERT_FALSE(open->isError());
    ASSERT_TRUE(Korvane::LoadTerroristTemplate("Terrorist", Read("ai/Terrorist.prefab"), "Terrorist.prefab"));
    // The floor of the navigation test's room A for the body to stand on.
    auto* floor = engine::GameObject::Create("Floor");
    floor->transform()->SetPosition({5, -0.5f, 5});
    floor->AddComponent<engine::BoxCollider>()->size = {12, 1, 12};
    engine::Physics::SyncTransforms();
  }

  Korvane::TerroristController* Spawn(Vector3 at) {
    engine::GameObject* prefab = Korvane::SpawnablePrefabManager::GetSpawnablePrefab("Terrorist");
    if (!prefab) return nullptr;
    engine::GameObject* go = engine::Object::Instantiate(prefab, at, engine::Quaternion::identity);
    auto* detector = go->GetComponent<Korvane::AITargetDetector>();
    // The dummy is no player record: every unit of the world is a candidate.
    detector->alwaysDetectAllPossibleTargets = true;
    detector->alwaysDetectAllPlayersOnly = false;
    engine::NetworkServer::Spawn(go);
    terrorist = go->GetComponent<Korvane::TerroristController>();
    commander = go->GetComponent<Korvane::TerroristCommander>();
    return terrorist;
  }
  Dummy* Target(Vector3 at) {
    auto* dummy = engine::GameObject::Create("Target")->AddComponent<Dummy>();
    dummy->transform()->SetPosition(at);
    return dummy;
  }
  // Game seconds of frames at 30 a second.
  void Run(float seconds) { d.Steps(static_cast<int>(std::lround(seconds * 30)), 1.0 / 30); }

  engine::testing::Driver d;
  engine::NavMeshDataInstance mesh = navtest::AddTestMesh();
  Korvane::TerroristController* terrorist = nullptr;
  Korvane::TerroristCommander* commander = nullptr;
};

TEST_F(TerroristRig, ATargetStartsTheBattleAndLosingItEndsIt) {
  ASSERT_TRUE(Spawn({2, 0, 2}));
  Run(1);
  EXPECT_EQ(commander->state, TerroristState::Idle);
  EXPECT_TRUE(terrorist->updatedOnce);
  Dummy* dummy = Target({6, 0, 8});
  ASSERT_TRUE(d.RunUntil([&] { return commander->state == TerroristState::Battle; }, 120));
  EXPECT_EQ(terrorist->GetTarget(), dummy);
  // A fallen target is kept while the detector keeps it, then the terrorist stands down.
  dummy->dead = true;
  ASSERT_TRUE(d.RunUntil([&] { return commander->state == TerroristState::Idle; }, 600));
  EXPECT_EQ(terrorist->GetTarget(), nullptr);
}

TEST_F(TerroristRig, TheFirstFiringPositionComesNoSoonerThanItsCooldownAndTheBodyWalksThere) {
  commander = nullptr;
  ASSERT_TRUE(Spawn({2, 0, 2}));
  // Positions 3 to 4 m from the target fit the test room.
  commander->sampledPosDistanceToTarget = {3, 4};
  Target({6, 0, 8});
  ASSERT_TRUE(d.RunUntil([&] { return commander->state == TerroristState::Battle; }, 120));
  const float battleStarted = engine::Time::time();
  engine::NavAgent* agent = commander->agent();
  const Vector3 start = terrorist->GetPosition();
  ASSERT_TRUE(d.RunUntil([&] { return agent->hasPath(); }, 30 * 12, 1.0 / 30));
  EXPECT_GE(engine::Time::time() - battleStarted, 5 - 1.0f / 30) << "the cool-down runs 5 to 10 s";
  EXPECT_LE(engine::Time::time() - battleStarted, 10 + 2.0f / 30);
  const Vector3 destination = agent->destination();
  EXPECT_NEAR(Vector3::Distance(Vector3{destination.x, 0, destination.z}, Vector3{6, 0, 8}), 3.5f, 0.75f);
  // The body walks toward it by the commander's move vector.
  Run(3);
  EXPECT_LT(Vector3::Distance(terrorist->GetPosition(), destination), Vector3::Distance(start, destination) - 1)
      << "from " << start.x << "," << start.z << " now " << terrorist->GetPosition().x << ","
      << terrorist->GetPosition().z;
}

TEST_F(TerroristRig, TheAimKeepsWithinSixtyDegreesOfTheFaceAndTwoMetresOut) {
  ASSERT_TRUE(Spawn({5, 0, 5}));
  Run(0.1f);
  const Vector3 body = terrorist->GetPosition();
  terrorist->faceDirection = {0, 0, 1};
  terrorist->aimTarget = body + Vector3{0, 1.5f, 5};
  // A target straight behind: the face turns at most 180°/s, the aim never strays past 60° of it.
  const Vector3 behind = body + Vector3{0, 1.5f, -5};
  const float dt = 1.0f / 30;
  Vector3 face = terrorist->faceDirection;
  for (int frame = 0; frame < 30; ++frame) {
    d.Step(dt);
    Vector3 newFace, newAim;
    terrorist->CalculateFaceDirectionAndAimTarget(Vector3{0, 0, -1}, behind, dt, newFace, newAim);
    EXPECT_LE(Vector3::Angle(face, newFace), 180 * dt + 0.01f) << frame;
    const Vector3 aim = newAim - body;
    EXPECT_LE(Vector3::Angle(Vector3{newFace.x, 0, newFace.z}, Vector3{aim.x, 0, aim.z}), 60 + 0.5f) << frame;
    face = newFace;
    terrorist->faceDirection = newFace;
    terrorist->aimTarget = newAim;
  }
  // An aim point 1 m out is pushed to 2 m, at the target's height.
  terrorist->faceDirection = {0, 0, 1};
  terrorist->aimTarget = body + Vector3{0, 1.5f, 5};
  const Vector3 near = body + Vector3{0, 0.7f, 1};
  Vector3 newFace, newAim;
  for (int frame = 0; frame < 60; ++frame) {
    d.Step(dt);
    terrorist->CalculateFaceDirectionAndAimTarget(Vector3{0, 0, 1}, near, dt, newFace, newAim);
    terrorist->aimTarget = newAim;
  }
  const Vector3 aim = newAim - body;
  EXPECT_NEAR(Vector3(aim.x, 0, aim.z).magnitude(), 2.0f, 0.01f);
  EXPECT_NEAR(aim.y, 0.7f, 0.01f);
}

TEST_F(TerroristRig, TheMotorsGateAndVectors) {
  ASSERT_TRUE(Spawn({5, 0, 5}));
  Run(0.1f);
  // No weapon: never shooting, whatever the command says.
  EXPECT_EQ(terrorist->currentWeapon.Get(), nullptr);
  commander->command.shoot = true;
  terrorist->HandleShooting();
  EXPECT_FALSE(terrorist->shooting);
  // No wish to move: no move vector either way.
  commander->command.moveVector = Vector3::zero;
  terrorist->UpdateMoveVector();
  EXPECT_EQ(terrorist->globalMoveVector, Vector3::zero);
  EXPECT_EQ(terrorist->localMoveVector, Vector3::zero);
  // A face with a vertical part keeps only its horizontal direction.
  terrorist->UpdateFaceDirectionAndAimTarget(Vector3{3, 4, 0}, Vector3{1, 2, 3}, false);
  EXPECT_EQ(terrorist->faceDirection, (Vector3{1, 0, 0}));
  EXPECT_EQ(terrorist->aimTarget, (Vector3{1, 2, 3}));
  // The physics step's time is the larger of the fixed step and the time since the last.
  terrorist->lastPhysicsUpdateTime = engine::Time::time();
  EXPECT_FLOAT_EQ(terrorist->physicsDeltaTime(), engine::Time::fixedDeltaTime());
  terrorist->lastPhysicsUpdateTime = engine::Time::time() - 0.5f;
  EXPECT_FLOAT_EQ(terrorist->physicsDeltaTime(), 0.5f);
  EXPECT_EQ(terrorist->GetTeamID(), static_cast<std::int8_t>(255));
}

TEST_F(TerroristRig, ATemplateWithoutItsBodyIsRefusedWithItsNameAndKeepsNothing) {
  const nlohmann::json shipped = nlohmann::json::parse(Read("ai/Terrorist.prefab"));
  const std::pair<const char*, const char*> cases[] = {
      {"Actor", "terrorist template \"Broken\" has no actor"},
      {"Korvane.TerroristCommander", "terrorist template \"Broken\" has no terrorist commander"},
      {"NavAgent", "terrorist template \"Broken\" has no navigation agent"},
      {"Korvane.TerroristController", "terrorist template \"Broken\" has no terrorist controller"}};
  for (const auto& [component, message] : cases) {
    SCOPED_TRACE(component);
    nlohmann::json broken = shipped;
    auto& components = broken["objects"][0]["components"];
    for (auto it = components.begin(); it != components.end(); ++it)
      if ((*it)["type"] == component) {
        components.erase(it);
        break;
      }
    d.ClearLogs();
    EXPECT_FALSE(Korvane::LoadTerroristTemplate("Broken", broken.dump(), "Broken.prefab"));
    EXPECT_EQ(Korvane::SpawnablePrefabManager::GetSpawnablePrefab("Broken"), nullptr);
    bool named = false;
    for (const auto& line : d.logs()) named = named || line.text.find(message) != std::string::npos;
    EXPECT_TRUE(named);
  }
}

}  // namespace terrorist_test

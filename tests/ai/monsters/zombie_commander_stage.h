#pragma once
// The zombie stage of the commander's and spawner's tests: the shipped zombie template and
// skill set of data/ on a server (or host) of the in-process transport, over the navigation
// test's room A (x and z 0..10) with a floor to stand on.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "ai/ai_target_detector.h"
#include "ai/ai_unit_templates.h"
#include "ai/monsters/zombie_commander.h"
#include "ai/monsters/zombie_controller.h"
#include "ai/soldiers/soldier_content.h"
#include "character/animation/animator_descriptions.h"
#include "character/player/unit.h"
#include "content/bundles/asset_bundle_manager.h"
#include "content/templates/spawnable_prefab_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/nav/nav_test_support.h"
#include "engine/net/memory_transport.h"
#include "engine/net/network_manager.h"
#include "engine/net/network_server.h"
#include "engine/net/network_transport.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/prefs/files.h"
#include "engine/testing/driver.h"

namespace zombie_stage {

using engine::Vector3;

inline std::string Read(const std::string& path) {
  std::string text;
  EXPECT_TRUE(engine::ReadFile(std::string(KORVANE_DATA_DIR) + "/" + path, text)) << path;
  return text;
}

// A target that stands where it is put.
class Dummy final : public Korvane::Unit {
  KORVANE_TYPE(Dummy, Korvane::Unit, "ZombieStage.Dummy")
 public:
  bool dead = false;
  std::int8_t GetTeamID() const override { return 1; }
  Korvane::Health* GetHealthComp() override { return nullptr; }
  bool IsDead() const override { return dead; }
  bool IsInvulnerable() const override { return false; }
  float GetAimablePointOffset(bool) const override { return 1.5f; }
  float GetVisionOffset(bool) const override { return 1.5f; }
};

// The shipped zombie on a server of the in-process transport, over the navigation test's
// room A (x and z 0..10), with its skill set registered from data/.
class ZombieStage : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Random::InitState(95);
    engine::NetworkTransport::SetActive(std::make_shared<engine::MemoryTransport>(engine::MemoryTransport::NewHub()));
    auto* network = engine::GameObject::Create("Network")->AddComponent<engine::NetworkManager>();
    network->autoCreatePlayer = false;
    if (host_) ASSERT_NE(network->StartHost(4), nullptr);
    else network->StartServer(0, 4);
    Korvane::InstallAnimatorDescriptions();
    const auto site = soldier_test::PackAnimators("korvane-zombie-commander", "monsters/animators");
    ASSERT_FALSE(site.empty());
    site_ = site.parent_path().parent_path();
    soldier_test::PointBundlesAt(site);
    auto init = AssetBundles::AssetBundleManager::Initialize();
    ASSERT_TRUE(d.RunUntil([&] { return init->isDone(); }, 600));
    auto open = AssetBundles::AssetBundleManager::LoadAssetBundle("monsters/animators");
    ASSERT_TRUE(d.RunUntil([&] { return open->isDone(); }, 600));
    ASSERT_FALSE(open->isError());
    Korvane::ZombieSkillTriggerConditions skills;
    const auto errors = Korvane::LoadZombieSkillTriggerConditions(
        "ZombieSkills.json", Read("monsters/zombies/ZombieSkills.json"), skills);
    ASSERT_TRUE(errors.empty()) << errors.front().field << ": " << errors.front().message;
    Korvane::RegisterZombieSkillTriggerConditions("Zombie", skills);
    ASSERT_TRUE(Korvane::LoadAIUnitTemplate("Zombie", Read("monsters/zombies/Zombie.prefab"), "Zombie.prefab"));
    auto* floor = engine::GameObject::Create("Floor");
    floor->transform()->SetPosition({5, -0.5f, 5});
    floor->AddComponent<engine::BoxCollider>()->size = {12, 1, 12};
    engine::Physics::SyncTransforms();
  }
  void TearDown() override {
    std::error_code ignored;
    if (!site_.empty()) std::filesystem::remove_all(site_, ignored);
  }

  engine::GameObject* prefab() const { return Korvane::SpawnablePrefabManager::GetSpawnablePrefab("Zombie"); }
  Korvane::ZombieController* Spawn(Vector3 at) {
    engine::GameObject* prefab = Korvane::SpawnablePrefabManager::GetSpawnablePrefab("Zombie");
    if (!prefab) return nullptr;
    engine::GameObject* go = engine::Object::Instantiate(prefab, at, engine::Quaternion::identity);
    engine::NetworkServer::Spawn(go);
    zombie = go->GetComponent<Korvane::ZombieController>();
    commander = go->GetComponent<Korvane::ZombieCommander>();
    detector = go->GetComponent<Korvane::AITargetDetector>();
    return zombie;
  }
  Dummy* Target(Vector3 at) {
    auto* dummy = engine::GameObject::Create("Target")->AddComponent<Dummy>();
    dummy->transform()->SetPosition(at);
    return dummy;
  }

  // A host (a server with its own client) instead of a headless server.
  bool host_ = false;
  engine::testing::Driver d;
  engine::NavMeshDataInstance mesh = navtest::AddTestMesh();
  std::filesystem::path site_;
  Korvane::ZombieController* zombie = nullptr;
  Korvane::ZombieCommander* commander = nullptr;
  Korvane::AITargetDetector* detector = nullptr;
};

}  // namespace zombie_stage

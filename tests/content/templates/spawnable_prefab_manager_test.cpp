// The template registry and the multiplayer layer's template table move together: a later
// template of one identifier replaces the earlier one in both, and scene templates leave
// with their scene; templates come from bundles.

#include "content/templates/spawnable_prefab_manager.h"

#include <gtest/gtest.h>

#include "content/templates/template_bundles.h"
#include "engine/content/resources.h"
#include "engine/core/fields.h"
#include "engine/net/network_client.h"
#include "engine/net/network_identity.h"
#include "engine/testing/driver.h"

namespace Korvane {
namespace {

using engine::ClientScene;
using engine::GameObject;

class Templates : public ::testing::Test {
 protected:
  static GameObject* Networked(const char* name, uint32_t assetId) {
    auto* go = GameObject::Create(name);
    go->AddComponent<engine::NetworkIdentity>()->SetAssetId(assetId);
    return go;
  }
  engine::testing::Driver d;
};

TEST_F(Templates, ASecondTemplateOfOneIdentifierReplacesTheFirstInBothTables) {
  GameObject* first = Networked("PlayerSoldier", 101);
  GameObject* second = Networked("PlayerSoldierV2", 102);
  SpawnablePrefabManager::AddSpawnablePrefab("Player", first);
  EXPECT_EQ(ClientScene::GetPrefab(101), first);
  SpawnablePrefabManager::AddSpawnablePrefab("Player", second);
  EXPECT_EQ(SpawnablePrefabManager::GetSpawnablePrefab("Player"), second);
  EXPECT_EQ(ClientScene::GetPrefab(101), nullptr);
  EXPECT_EQ(ClientScene::GetPrefab(102), second);
  EXPECT_EQ(SpawnablePrefabManager::prefabDict().size(), 1u);

  SpawnablePrefabManager::RemoveSpawnablePrefab("Player");
  EXPECT_EQ(SpawnablePrefabManager::GetSpawnablePrefab("Player"), nullptr);
  EXPECT_EQ(ClientScene::GetPrefab(102), nullptr);
}

TEST_F(Templates, PlainTemplatesStayOutOfTheLayerAndMissingOnesAreIgnored) {
  GameObject* ammo = GameObject::Create("DroppedAmmo");
  SpawnablePrefabManager::AddSpawnablePrefab("DroppedAmmo", ammo);
  SpawnablePrefabManager::AddSpawnablePrefab("Grenade", nullptr);
  EXPECT_EQ(SpawnablePrefabManager::GetSpawnablePrefab("DroppedAmmo"), ammo);
  EXPECT_EQ(SpawnablePrefabManager::GetSpawnablePrefab("Grenade"), nullptr);
  EXPECT_EQ(SpawnablePrefabManager::GetSpawnablePrefab("droppedammo"), nullptr);  // exact identifiers
  SpawnablePrefabManager::RemoveSpawnablePrefab("Nobody");
  EXPECT_EQ(SpawnablePrefabManager::prefabDict().size(), 1u);

  // A networked template replacing a plain one unregisters nothing it did not register.
  GameObject* bot = Networked("Bot", 7);
  SpawnablePrefabManager::AddSpawnablePrefab("DroppedAmmo", bot);
  EXPECT_EQ(ClientScene::GetPrefab(7), bot);
}

class SceneTemplates : public testing::TemplateBundles {
 protected:
  void SetUp() override {
    Open({{"monsters/ZombieTemplate.prefab", testing::NetworkedTemplate("Zombie", 201)},
          {"monsters/BossTemplate.prefab", testing::NetworkedTemplate("Boss", 202)},
          {"soldiers/Soldier.prefab", testing::NetworkedTemplate("Soldier", 302)},
          {"props/Crate.prefab", R"({"objects": [{"name": "Crate", "children": [{"name": "Lid"}]}]})"}},
         {"monsters", "soldiers", "props"});
  }
  static SpawnablePrefabSetup Setup(std::string id, std::string bundle, std::string asset) {
    SpawnablePrefabSetup setup;
    setup.prefabId = std::move(id);
    setup.prefab = AssetBundles::BundleGameObjectAssetReferenceProxy(std::move(bundle), std::move(asset));
    return setup;
  }
  // A scene object with the component, its setups filled before it starts.
  SceneBasedSpawnablePrefabManager* SceneWith(std::vector<SpawnablePrefabSetup> setups, bool unload = true) {
    auto* holder = GameObject::Create("Spawners");
    auto* scene = holder->AddComponent<SceneBasedSpawnablePrefabManager>();
    scene->unloadPrefabsOnFinalize = unload;
    scene->spawnablePrefabSetups.reserve(setups.size());  // references stay where they load
    for (auto& setup : setups) scene->spawnablePrefabSetups.push_back(setup);
    return scene;
  }
};

TEST_F(SceneTemplates, SceneTemplatesComeFromTheirBundlesLeaveWithTheSceneAndAMissingOneIsReported) {
  GameObject* zombie = Template("monsters", "ZombieTemplate");
  GameObject* boss = Template("monsters", "BossTemplate");
  ASSERT_TRUE(zombie && boss);
  auto* scene = SceneWith({Setup("Zombie", "monsters", "ZombieTemplate"), Setup("Ghost", "monsters", "GhostTemplate"),
                           Setup("Boss", "monsters", "BossTemplate")});
  d.Step();
  EXPECT_TRUE(d.capture().Contains(engine::LogSeverity::Error, "GhostTemplate@monsters Not Found"));
  EXPECT_EQ(SpawnablePrefabManager::GetSpawnablePrefab("Zombie"), zombie);
  EXPECT_EQ(SpawnablePrefabManager::GetSpawnablePrefab("Boss"), boss) << "the setups after the missing one register";
  EXPECT_EQ(SpawnablePrefabManager::GetSpawnablePrefab("Ghost"), nullptr);
  EXPECT_EQ(ClientScene::GetPrefab(202), boss);
  EXPECT_TRUE(scene->spawnablePrefabSetups[0].prefab.isLoaded());

  const int passes = engine::Resources::unloadUnusedAssetsCount();
  engine::Object::Destroy(scene->gameObject());
  d.Step();
  EXPECT_TRUE(SpawnablePrefabManager::prefabDict().empty());
  EXPECT_EQ(ClientScene::GetPrefab(201), nullptr);
  EXPECT_EQ(ClientScene::GetPrefab(202), nullptr);
  d.Step();
  EXPECT_EQ(engine::Resources::unloadUnusedAssetsCount(), passes + 1) << "a reclamation follows the scene's templates";
}

TEST_F(SceneTemplates, KeepingTheTemplatesLeavesTheLayersOtherEntriesButReleasesTheReferences) {
  for (const bool unload : {false, true}) {
    GameObject* soldier = Template("soldiers", "Soldier");
    ASSERT_TRUE(soldier);
    auto* identity = soldier->GetComponent<engine::NetworkIdentity>();
    identity->SetAssetId(301);
    ClientScene::RegisterPrefab(soldier);  // an entry under 301
    identity->SetAssetId(302);             // and the registry's under 302
    auto* scene = SceneWith({Setup("Soldier", "soldiers", "Soldier")}, unload);
    d.Step();
    EXPECT_EQ(ClientScene::GetPrefab(302), soldier);
    engine::Object::Destroy(scene->gameObject());
    d.Step();
    EXPECT_EQ(SpawnablePrefabManager::GetSpawnablePrefab("Soldier"), nullptr);
    EXPECT_EQ(ClientScene::GetPrefab(302), nullptr);
    EXPECT_EQ(ClientScene::GetPrefab(301), unload ? nullptr : soldier) << unload;
    d.Step();  // the reclamation the destruction asked for, before the next round loads again

    SpawnablePrefabSetup setup = Setup("Soldier", "soldiers", "Soldier");
    setup.Register();
    ASSERT_TRUE(setup.prefab.isLoaded());
    setup.Unregister(unload);
    EXPECT_FALSE(setup.prefab.isLoaded()) << "released either way";
  }
}

TEST_F(SceneTemplates, AnInstantiatorPlacesOneCopyWhereItStandsAndTogglesIt) {
  auto* place = GameObject::Create("CratePlace");
  place->transform()->SetPositionAndRotation(engine::Vector3(4, 0, -2), engine::Quaternion::Euler(0, 90, 0));
  auto* instantiator = place->AddComponent<BundleGameObjectInstantiator>();
  instantiator->ToggleAsset(true);  // nothing to toggle yet
  EXPECT_FALSE(instantiator->instantiatedAsset);
  instantiator->bundleGameObjectAsset = AssetBundles::BundleGameObjectAssetReferenceProxy("props", "Crate");
  d.Step();
  GameObject* crate = instantiator->instantiatedAsset.Get();
  ASSERT_TRUE(crate);
  EXPECT_NE(crate, Template("props", "Crate"));
  EXPECT_TRUE(crate->activeInHierarchy());
  EXPECT_TRUE(crate->transform()->Find("Lid"));
  EXPECT_EQ(crate->transform()->parent(), nullptr);
  EXPECT_EQ(crate->transform()->position(), engine::Vector3(4, 0, -2));
  EXPECT_NEAR(engine::Quaternion::Angle(crate->transform()->rotation(), engine::Quaternion::Euler(0, 90, 0)), 0, 1e-3);
  instantiator->ToggleAsset(false);
  EXPECT_FALSE(crate->activeSelf());
  instantiator->ToggleAsset(true);
  EXPECT_TRUE(crate->activeSelf());

  // Without a reference, or with one whose template is missing, nothing is placed.
  for (const char* asset : {"", "Barrel"}) {
    auto* other = GameObject::Create("Elsewhere")->AddComponent<BundleGameObjectInstantiator>();
    other->bundleGameObjectAsset = AssetBundles::BundleGameObjectAssetReferenceProxy("props", asset);
    d.Step();
    EXPECT_FALSE(other->instantiatedAsset) << asset;
  }
}

TEST_F(SceneTemplates, ASceneDocumentCarriesTheSetupsAndTheInstantiator) {
  auto* holder = GameObject::Create("FromDocument");
  auto* scene = holder->AddComponent<SceneBasedSpawnablePrefabManager>();
  auto* instantiator = holder->AddComponent<BundleGameObjectInstantiator>();
  engine::FromJsonOverwrite(R"({"unloadPrefabsOnFinalize": false, "spawnablePrefabSetups": [
      {"prefabId": "Zombie", "prefab": {"assetBundleName": "monsters", "assetName": "ZombieTemplate"}}]})",
                   *scene);
  engine::FromJsonOverwrite(R"({"bundleGameObjectAsset": {"assetBundleName": "props", "assetName": "Crate"}})", *instantiator);
  d.Step();
  EXPECT_FALSE(scene->unloadPrefabsOnFinalize);
  EXPECT_EQ(SpawnablePrefabManager::GetSpawnablePrefab("Zombie"), Template("monsters", "ZombieTemplate"));
  EXPECT_TRUE(instantiator->instantiatedAsset);
}

TEST(TemplatesPerWorld, EachWorldHasItsOwnRegistry) {
  engine::testing::MultiDriver worlds(2);
  worlds.MakeCurrent(0);
  SpawnablePrefabManager::AddSpawnablePrefab("Grenade", GameObject::Create("Grenade"));
  worlds.MakeCurrent(1);
  EXPECT_EQ(SpawnablePrefabManager::GetSpawnablePrefab("Grenade"), nullptr);
}

}  // namespace
}  // namespace Korvane

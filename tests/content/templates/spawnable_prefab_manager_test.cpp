// The template registry and the multiplayer layer's template table move together: a later
// template of one identifier replaces the earlier one in both, and scene templates leave
// with their scene.

#include "content/templates/spawnable_prefab_manager.h"

#include <gtest/gtest.h>

#include "engine/net/network_client.h"
#include "engine/net/network_identity.h"
#include "engine/testing/driver.h"

namespace Korvane {
namespace {

using engine::ClientScene;
using engine::GameObject;

// Exercises the registry that maps identifiers to templates together with ClientScene, which finds
// networked templates by asset id. The tests add, replace and remove templates, directly or
// through a SceneBasedSpawnablePrefabManager component, and then compare both tables. Both are
// reached through static calls, but their contents belong to the current world, so each test
// starts from the fresh world of its own driver. The component's work shows only after a step,
// both when it registers and when it is destroyed.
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
  // The two templates have different asset ids, 101 and 102, so the layer could hold both at once.
  // Replacing therefore has to unregister 101 explicitly; writing over the identifier alone would
  // leave it behind.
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
  // Three calls, one entry: the null Grenade must not leave an empty slot, and removing the
  // unknown Nobody must change nothing.
  EXPECT_EQ(SpawnablePrefabManager::prefabDict().size(), 1u);

  // A networked template replacing a plain one unregisters nothing it did not register.
  GameObject* bot = Networked("Bot", 7);
  // The template being replaced has no NetworkIdentity, so there is no asset id to unregister for
  // it.
  SpawnablePrefabManager::AddSpawnablePrefab("DroppedAmmo", bot);
  EXPECT_EQ(ClientScene::GetPrefab(7), bot);
}

TEST_F(Templates, SceneTemplatesLeaveWithTheirSceneAndAMissingOneIsReported) {
  GameObject* zombie = Networked("Zombie", 201);
  GameObject* boss = Networked("Boss", 202);
  auto* holder = GameObject::Create("Spawners");
  auto* scene = holder->AddComponent<SceneBasedSpawnablePrefabManager>();
  // The entry without a template sits in the middle, so finding Boss afterwards shows that
  // registration continues past a missing one.
  scene->spawnablePrefabSetups = {{"Zombie", "monsters", "ZombieTemplate", zombie},
                                  {"Ghost", "monsters", "GhostTemplate", nullptr},
                                  {"Boss", "monsters", "BossTemplate", boss}};
  // The setups are filled in after AddComponent, so they can be registered only later, by the end
  // of this step.
  d.Step();
  EXPECT_TRUE(d.capture().Contains(engine::LogSeverity::Error, "GhostTemplate@monsters Not Found"));
  EXPECT_EQ(SpawnablePrefabManager::GetSpawnablePrefab("Zombie"), zombie);
  EXPECT_EQ(SpawnablePrefabManager::GetSpawnablePrefab("Boss"), boss);
  EXPECT_EQ(SpawnablePrefabManager::GetSpawnablePrefab("Ghost"), nullptr);
  EXPECT_EQ(ClientScene::GetPrefab(202), boss);

  // Destroy is deferred, so the step after it is needed before the tables can be expected to be
  // empty.
  engine::Object::Destroy(holder);
  d.Step();
  EXPECT_TRUE(SpawnablePrefabManager::prefabDict().empty());
  EXPECT_EQ(ClientScene::GetPrefab(201), nullptr);
  EXPECT_EQ(ClientScene::GetPrefab(202), nullptr);
}

TEST_F(Templates, KeepingTheTemplatesLeavesTheLayersOtherEntriesButReleasesTheReferences) {
  // Both passes use the same two ids. The first leaves SoldierA under 301; the second registers
  // SoldierB over it and expects 301 to end up empty.
  for (const bool unload : {false, true}) {
    GameObject* soldier = Networked(unload ? "SoldierB" : "SoldierA", 301);
    // Registering before the id changes puts one object into the layer under two ids: 301 by this
    // direct call and 302 through the registry. The order of these two lines creates the case.
    ClientScene::RegisterPrefab(soldier);                      // an entry under 301
    soldier->GetComponent<engine::NetworkIdentity>()->SetAssetId(302);  // and the registry's under 302
    auto* holder = GameObject::Create("Spawners");
    auto* scene = holder->AddComponent<SceneBasedSpawnablePrefabManager>();
    scene->unloadPrefabsOnFinalize = unload;
    scene->spawnablePrefabSetups = {{"Soldier", "soldiers", "Soldier", soldier}};
    d.Step();
    EXPECT_EQ(ClientScene::GetPrefab(302), soldier);
    engine::Object::Destroy(holder);
    d.Step();
    EXPECT_EQ(SpawnablePrefabManager::GetSpawnablePrefab("Soldier"), nullptr);
    EXPECT_EQ(ClientScene::GetPrefab(302), nullptr);
    // 302 goes in both passes because the registry put it there. The flag decides only about 301:
    // kept when false, removed with the template when true.
    EXPECT_EQ(ClientScene::GetPrefab(301), unload ? nullptr : soldier) << unload;
  }
}

TEST(TemplatesPerWorld, EachWorldHasItsOwnRegistry) {
  engine::testing::MultiDriver worlds(2);
  // Static registry calls act on the current world, so switching worlds between the add and the
  // lookup is the whole test.
  worlds.MakeCurrent(0);
  SpawnablePrefabManager::AddSpawnablePrefab("Grenade", GameObject::Create("Grenade"));
  worlds.MakeCurrent(1);
  EXPECT_EQ(SpawnablePrefabManager::GetSpawnablePrefab("Grenade"), nullptr);
}

}  // namespace
}  // namespace Korvane

#include "content/templates/spawnable_prefab_manager.h"

#include "engine/core/debug.h"
#include "engine/core/world_local.h"
#include "engine/net/net_state.h"
#include "engine/net/network_client.h"
#include "engine/net/network_identity.h"

namespace Korvane {
namespace {
engine::WorldLocal<std::unordered_map<std::string, engine::Ref<engine::GameObject>>> registry;
}  // namespace

namespace NetworkTemplates {

bool HasNetworkIdentity(const engine::GameObject* prefab) {
  return prefab && prefab->GetComponent<engine::NetworkIdentity>() != nullptr;
}

void Register(engine::GameObject* prefab) { engine::ClientScene::RegisterPrefab(prefab); }

// The layer offers registration only; its table is reached directly until it offers the
// removal as well.
void Unregister(engine::GameObject* prefab) {
  auto* identity = prefab ? prefab->GetComponent<engine::NetworkIdentity>() : nullptr;
  if (!identity) return;
  auto& prefabs = engine::detail::SceneState().prefabs;
  const auto it = prefabs.find(identity->assetId());
  if (it != prefabs.end() && it->second.Get() == prefab) prefabs.erase(it);
}

void RemoveEveryEntryOf(const engine::GameObject* prefab) {
  if (!prefab) return;
  std::erase_if(engine::detail::SceneState().prefabs, [&](const auto& entry) { return entry.second.Get() == prefab; });
}

}  // namespace NetworkTemplates

void SpawnablePrefabManager::AddSpawnablePrefab(const std::string& prefabId, engine::GameObject* prefab) {
  if (!prefab) return;
  auto& dict = registry.Get();
  if (NetworkTemplates::HasNetworkIdentity(prefab)) {
    const auto old = dict.find(prefabId);
    if (old != dict.end() && old->second) NetworkTemplates::Unregister(old->second.Get());
    NetworkTemplates::Register(prefab);
  }
  dict[prefabId] = prefab;
}

engine::GameObject* SpawnablePrefabManager::GetSpawnablePrefab(const std::string& prefabId) {
  auto& dict = registry.Get();
  const auto it = dict.find(prefabId);
  return it == dict.end() ? nullptr : it->second.Get();
}

void SpawnablePrefabManager::RemoveSpawnablePrefab(const std::string& prefabId) {
  auto& dict = registry.Get();
  const auto it = dict.find(prefabId);
  if (it == dict.end()) return;
  if (engine::GameObject* prefab = it->second.Get(); NetworkTemplates::HasNetworkIdentity(prefab))
    NetworkTemplates::Unregister(prefab);
  dict.erase(it);
}

const std::unordered_map<std::string, engine::Ref<engine::GameObject>>& SpawnablePrefabManager::prefabDict() {
  return registry.Get();
}

void SpawnablePrefabSetup::Register() {
  if (engine::GameObject* template_ = prefab.Get()) {
    SpawnablePrefabManager::AddSpawnablePrefab(prefabId, template_);
    return;
  }
  engine::Debug::LogError(assetName + "@" + bundleName + " Not Found");
}

void SpawnablePrefabSetup::Unregister(bool unloadPrefab) {
  SpawnablePrefabManager::RemoveSpawnablePrefab(prefabId);
  if (unloadPrefab && prefab) NetworkTemplates::RemoveEveryEntryOf(prefab.Get());
  prefab = nullptr;  // released: a later start loads it again
}

void SceneBasedSpawnablePrefabManager::Start() {
  for (auto& setup : spawnablePrefabSetups) setup.Register();
}

void SceneBasedSpawnablePrefabManager::OnDestroy() {
  for (auto& setup : spawnablePrefabSetups) setup.Unregister(unloadPrefabsOnFinalize);
}

}  // namespace Korvane

/*
 * Keeps a table of templates by identifier for each world and mirrors the networked ones into the
 * multiplayer layer's table. Scene setups feed it: on start each resolves its bundle reference,
 * passes the optional check and is added; on destroy each is removed and its reference cleared,
 * and then one unload pass is requested. The network table has its own keys, so its entry is found
 * through the template's asset id, not through prefabId. The instantiator at the end uses the same
 * kind of reference but bypasses the registry.
 */
#include "content/templates/spawnable_prefab_manager.h"

#include "content/bundles/resources_helper.h"
#include "engine/core/debug.h"
#include "engine/core/world_local.h"
#include "engine/net/net_state.h"
#include "engine/net/network_client.h"
#include "engine/net/network_identity.h"

namespace Korvane {
namespace {
engine::WorldLocal<std::unordered_map<std::string, engine::Ref<engine::GameObject>>> registry;
engine::WorldLocal<SpawnablePrefabManager::TemplateCheck> templateCheck;
}  // namespace

namespace NetworkTemplates {

// False for null, which lets RemoveSpawnablePrefab pass whatever its reference yields without a
// test of its own.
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
  // The template is compared as well as the key: if the slot now holds another template with the
  // same asset id, that one stays registered.
  if (it != prefabs.end() && it->second.Get() == prefab) prefabs.erase(it);
}

void RemoveEveryEntryOf(const engine::GameObject* prefab) {
  // Without this, a null argument would match and erase each entry whose own reference yields
  // null.
  if (!prefab) return;
  std::erase_if(engine::detail::SceneState().prefabs, [&](const auto& entry) { return entry.second.Get() == prefab; });
}

}  // namespace NetworkTemplates

void SpawnablePrefabManager::AddSpawnablePrefab(const std::string& prefabId, engine::GameObject* prefab) {
  if (!prefab) return;
  auto& dict = registry.Get();
  if (NetworkTemplates::HasNetworkIdentity(prefab)) {
    const auto old = dict.find(prefabId);
    // Unregistering comes before registering. When the same template is added again under its
    // identifier, the opposite order would remove the entry just made.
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
  // The network entry goes first, while the registry entry still leads to the template.
  if (engine::GameObject* prefab = it->second.Get(); NetworkTemplates::HasNetworkIdentity(prefab))
    NetworkTemplates::Unregister(prefab);
  dict.erase(it);
}

const std::unordered_map<std::string, engine::Ref<engine::GameObject>>& SpawnablePrefabManager::prefabDict() {
  return registry.Get();
}

namespace {
// Gives null both for an absent asset and for an asset without an object, so callers test one
// result. The pointer carries no ownership.
engine::GameObject* TemplateOf(AssetBundles::BundleGameObjectAssetReferenceProxy& reference) {
  const auto asset = reference.asset();
  return asset ? asset->gameObject.Get() : nullptr;
}
}  // namespace

// An empty function switches checking off, since Register tests it before calling.
void SpawnablePrefabManager::SetTemplateCheck(TemplateCheck check) { templateCheck.Get() = std::move(check); }

void SpawnablePrefabSetup::Register() {
  if (engine::GameObject* template_ = TemplateOf(prefab)) {
    // The check runs before anything is added, so a refused template leaves an earlier one under
    // the same identifier in place.
    if (const auto& check = templateCheck.Get())
      if (const std::string why = check(prefabId, *template_); !why.empty()) {
        engine::Debug::LogError(prefab.assetName + "@" + prefab.assetBundleName + ": " + why + ": refused");
        return;
      }
    SpawnablePrefabManager::AddSpawnablePrefab(prefabId, template_);
    return;
  }
  engine::Debug::LogError(prefab.assetName + "@" + prefab.assetBundleName + " Not Found");
}

void SpawnablePrefabSetup::Unregister(bool unloadPrefab) {
  SpawnablePrefabManager::RemoveSpawnablePrefab(prefabId);
  if (unloadPrefab && prefab.isLoaded()) NetworkTemplates::RemoveEveryEntryOf(TemplateOf(prefab));
  // Cleared last because the sweep above still needs the template that the reference yields.
  prefab.ClearAssetReference();  // a later start loads it again
}

void SceneBasedSpawnablePrefabManager::Start() {
  for (auto& setup : spawnablePrefabSetups) setup.Register();
}

// All setups let go before the single pass starts, so it finds none of their references still
// held.
void SceneBasedSpawnablePrefabManager::OnDestroy() {
  for (auto& setup : spawnablePrefabSetups) setup.Unregister(unloadPrefabsOnFinalize);
  // Letting go of the references frees nothing by itself: the reclamation pass does.
  AssetBundles::ResourcesHelper::UnloadUnusedAssetsAsync(true, true);
}

// An unassigned reference or an absent template leaves instantiatedAsset empty, and ToggleAsset
// then does nothing.
void BundleGameObjectInstantiator::Start() {
  if (!bundleGameObjectAsset.assigned()) return;
  if (engine::GameObject* template_ = TemplateOf(bundleGameObjectAsset))
    instantiatedAsset = engine::Object::Instantiate(template_, transform()->position(), transform()->rotation());
}

void BundleGameObjectInstantiator::ToggleAsset(bool isActive) {
  if (engine::GameObject* instance = instantiatedAsset.Get()) instance->SetActive(isActive);
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::SceneBasedSpawnablePrefabManager)
KORVANE_DEFINE_TYPE(Korvane::BundleGameObjectInstantiator)

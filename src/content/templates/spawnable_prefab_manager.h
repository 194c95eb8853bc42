#pragma once
// The registry of object templates by identifier ("Player", "Grenade", ...), one per world.
// A template that carries a networked-object identity is registered with the multiplayer
// layer at the same time, so that objects a game server creates can be made again on the
// clients; a later template under the same identifier replaces the earlier one in both.
// Main thread only.

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "content/bundles/bundle_asset_reference.h"
#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"

namespace Korvane {

class SpawnablePrefabManager {
 public:
  // A missing template is ignored.
  static void AddSpawnablePrefab(const std::string& prefabId, engine::GameObject* prefab);
  // Null for an unknown identifier.
  static engine::GameObject* GetSpawnablePrefab(const std::string& prefabId);
  // An unknown identifier is ignored.
  static void RemoveSpawnablePrefab(const std::string& prefabId);
  static const std::unordered_map<std::string, engine::Ref<engine::GameObject>>& prefabDict();

  // What the libraries above this one ask of a template a scene registers: why it may not
  // serve as `prefabId` (empty: it may). A scene's template that fails it is refused, with
  // its file named, and not registered. One check per world; a later one replaces it.
  using TemplateCheck = std::function<std::string(const std::string& prefabId, const engine::GameObject& prefab)>;
  static void SetTemplateCheck(TemplateCheck check);
};

// The multiplayer layer's table of spawnable templates, as the registry uses it.
namespace NetworkTemplates {
void Register(engine::GameObject* prefab);
// The entry under the template's network asset identity.
void Unregister(engine::GameObject* prefab);
// Every entry, under whatever key, whose template is this one.
void RemoveEveryEntryOf(const engine::GameObject* prefab);
bool HasNetworkIdentity(const engine::GameObject* prefab);
}  // namespace NetworkTemplates

// A template of one scene: registered when the scene component starts, unregistered when
// it is destroyed. The template itself is in a bundle, named by the reference.
struct SpawnablePrefabSetup {
  std::string prefabId;
  AssetBundles::BundleGameObjectAssetReferenceProxy prefab;

  static void DeclareFields(engine::Fields<SpawnablePrefabSetup>& f) {
    f.Field("prefabId", &SpawnablePrefabSetup::prefabId).Field("prefab", &SpawnablePrefabSetup::prefab);
  }

  void Register();
  void Unregister(bool unloadPrefab);
};

class SceneBasedSpawnablePrefabManager : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(SceneBasedSpawnablePrefabManager, engine::Behaviour, "Korvane.SceneBasedSpawnablePrefabManager")

 public:
  bool unloadPrefabsOnFinalize = true;
  std::vector<SpawnablePrefabSetup> spawnablePrefabSetups;

  static void DeclareFields(engine::Fields<SceneBasedSpawnablePrefabManager>& f) {
    f.Field("unloadPrefabsOnFinalize", &SceneBasedSpawnablePrefabManager::unloadPrefabsOnFinalize)
        .Field("spawnablePrefabSetups", &SceneBasedSpawnablePrefabManager::spawnablePrefabSetups);
  }

 protected:
  void Start() override;
  void OnDestroy() override;
};

// One object from a bundle template, placed where this component is when it starts.
class BundleGameObjectInstantiator : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(BundleGameObjectInstantiator, engine::Behaviour, "Korvane.BundleGameObjectInstantiator")

 public:
  AssetBundles::BundleGameObjectAssetReferenceProxy bundleGameObjectAsset;
  engine::Ref<engine::GameObject> instantiatedAsset;

  static void DeclareFields(engine::Fields<BundleGameObjectInstantiator>& f) {
    f.Field("bundleGameObjectAsset", &BundleGameObjectInstantiator::bundleGameObjectAsset);
  }

  // For the scene's controls; does nothing before the object exists.
  void ToggleAsset(bool isActive);

 protected:
  void Start() override;
};

}  // namespace Korvane

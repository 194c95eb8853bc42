#pragma once
// The registry of object templates by identifier ("Player", "Grenade", ...), one per world.
// A template that carries a networked-object identity is registered with the multiplayer
// layer at the same time, so that objects a game server creates can be made again on the
// clients; a later template under the same identifier replaces the earlier one in both.
// Main thread only.

#include <string>
#include <unordered_map>
#include <vector>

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
// it is destroyed.
struct SpawnablePrefabSetup {
  std::string prefabId;
  // Where the template is kept (for the not-found message) and the template once loaded.
  std::string bundleName;
  std::string assetName;
  engine::Ref<engine::GameObject> prefab;

  void Register();
  void Unregister(bool unloadPrefab);
};

class SceneBasedSpawnablePrefabManager : public engine::Behaviour {
  KORVANE_TYPE(SceneBasedSpawnablePrefabManager, engine::Behaviour, "Korvane.SceneBasedSpawnablePrefabManager")

 public:
  bool unloadPrefabsOnFinalize = true;
  std::vector<SpawnablePrefabSetup> spawnablePrefabSetups;

 protected:
  void Start() override;
  void OnDestroy() override;
};

}  // namespace Korvane

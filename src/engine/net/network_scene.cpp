/*
 * Gives the networked objects of a loaded scene ids that server and client compute alike, then has
 * the server spawn them or a pure client switch them off until they are spawned. Watch subscribes
 * once per world, and each scene load then assigns the ids first, because the dormant step picks
 * objects by them.
 */
#include "engine/net/network_scene.h"

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/core/world_local.h"
#include "engine/net/network_client.h"
#include "engine/net/network_identity.h"
#include "engine/net/network_message.h"
#include "engine/net/network_server.h"
#include "engine/scene/scene_manager.h"

namespace engine {

namespace {

struct WatchState {
  bool watching = false;
};
WorldLocal<WatchState> watch;

// Every networked object of the scene in its stable order.
void Identities(Scene scene, std::vector<NetworkIdentity*>& out) {
  out.clear();
  std::vector<GameObject*> roots;
  std::vector<NetworkIdentity*> found;
  scene.GetRootGameObjects(roots);
  for (GameObject* root : roots) {
    root->GetComponentsInChildren(found, true);
    out.insert(out.end(), found.begin(), found.end());
  }
}

// A host is left out: its client shares the server's objects, which must stay active.
bool PureClient() { return NetworkClient::active() && !NetworkServer::active(); }

void OnSceneLoaded(Scene scene) {
  NetworkScene::AssignSceneIds(scene);
  if (NetworkServer::active()) NetworkServer::SpawnObjects();
  else if (PureClient()) NetworkScene::MakeSceneObjectsDormant();
}

}  // namespace

std::uint32_t NetworkScene::SceneIdFor(std::string_view sceneName, int ordinal) {
  const std::string key = std::string(sceneName) + "#" + std::to_string(ordinal);
  const auto id = static_cast<std::uint32_t>(StringHash(key));
  // An id of 0 marks an object without a scene id, so a hash of 0 becomes 1.
  return id == 0 ? 1 : id;
}

void NetworkScene::AssignSceneIds(Scene scene) {
  std::vector<NetworkIdentity*> identities;
  Identities(scene, identities);
  for (std::size_t i = 0; i < identities.size(); ++i) {
    NetworkIdentity* identity = identities[i];
    // The ordinal also counts objects that already have an id, so the third one hashes name#2
    // whatever the others hold.
    if (identity->sceneId() == 0) identity->SetSceneId(SceneIdFor(scene.name(), static_cast<int>(i)));
  }
}

void NetworkScene::MakeSceneObjectsDormant() {
  World& world = World::Current();
  std::vector<NetworkIdentity*> identities;
  for (int i = 0; i < world.sceneCount(); ++i) {
    Identities(world.GetSceneAt(i), identities);
    for (NetworkIdentity* identity : identities) {
      // A non-zero netId means the object is already spawned, so it stays active.
      if (identity->sceneId() != 0 && identity->netId() == 0) identity->gameObject()->SetActive(false);
    }
  }
}

void NetworkScene::Watch() {
  WatchState& state = watch.Get();
  if (state.watching) return;
  state.watching = true;
  SceneManager::sceneLoaded().Subscribe([](Scene scene, LoadSceneMode) { OnSceneLoaded(scene); });
}

}  // namespace engine

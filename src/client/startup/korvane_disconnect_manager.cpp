/*
 * Turns a lost master connection into a load of the configured scene, comparing that scene's name
 * with the active scene's path cut down to the same form.
 */
#include "client/startup/korvane_disconnect_manager.h"

#include "client/session/korvane_game_manager.h"
#include "client/startup/scene_loading_manager.h"
#include "engine/core/debug.h"
#include "engine/scene/scene_manager.h"

namespace Korvane {

namespace {
constexpr std::string_view kSceneExtension = ".scene";
}  // namespace

std::string KorvaneDisconnectManager::ActiveSceneName() {
  const engine::Scene scene = engine::SceneManager::GetActiveScene();
  const std::string& path = scene.path();
  if (path.empty()) return scene.name();
  const std::size_t extension = path.rfind(kSceneExtension);
  const std::size_t slash = path.find('/');
  if (extension == std::string::npos || slash == std::string::npos || slash >= extension) return path;
  // In "Assets/Scenes/Hub.scene" the slash is at 6 and the extension at 17, so the 10 characters
  // from 7 on are kept: "Scenes/Hub".
  return path.substr(slash + 1, extension - slash - 1);
}

void KorvaneDisconnectManager::Start() {
  // A copy that is not the singleton's instance stays unregistered, so it never answers a lost
  // connection as well.
  if (instance() != this) return;
  KorvaneGameManager::RegisterEventListener(this);
  registered_ = true;
}

void KorvaneDisconnectManager::OnDestroy() {
  PersistentSingleton::OnDestroy();
  // The flag is unset for a duplicate, or for an object destroyed before its Start ran.
  if (registered_) KorvaneGameManager::UnregisterEventListener(this);
  registered_ = false;
}

void KorvaneDisconnectManager::OnDisconnected() {
  const std::string target = disconnectScene.SceneName();
  // An empty target switches the return off.
  if (target.empty() || ActiveSceneName() == target) return;
  engine::Debug::Log("The master connection is lost: back to " + target);
  SceneLoadingManager::LoadScene(target);
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::KorvaneDisconnectManager)

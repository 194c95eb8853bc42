/*
 * Changes scenes by way of an intermediate loading scene. LoadScene resolves the name to a path
 * and bundle, stores a request in a slot of the world and loads the loading scene; the
 * SceneLoadingManager component there picks the request up in Start and loads the target while
 * showing progress. OnSceneLoaded then runs the caller's action, makes the target active and opens
 * the way for the next request. The slot is what carries the data across, because the caller's
 * scene may be gone by then.
 */
#include "client/startup/scene_loading_manager.h"

#include <cmath>
#include <stdexcept>

#include "engine/content/resources.h"
#include "engine/core/debug.h"
#include "engine/core/application.h"
#include "engine/core/time.h"
#include "engine/core/world_local.h"
#include "masterserver/modules/spawners/hrx_spawners_server.h"
#include "masterserver/net/hrx.h"

namespace Korvane {
namespace {
engine::WorldLocal<SceneLoadingManager::Request> requestSlot;

bool EndsWith(const std::string& text, const std::string& suffix) {
  // The size test comes first: with a longer suffix the subtraction would wrap around and compare
  // would throw.
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}
}  // namespace

// For example 0.375 becomes 37.5, is rounded to 38 and gives "38 %".
std::string FormatPercent(float value) {
  // Halves round away from zero, as the number format does.
  return std::to_string(static_cast<long long>(std::round(static_cast<double>(value) * 100.0))) + " %";
}

// The first entry whose path ends with the name wins, so the table's order matters when several
// fit: "Scenes/Hub" finds "Assets/Scenes/Hub" and yields that full path. A name without an entry
// comes back unchanged with an empty bundle name.
AssetBundles::SceneLinker KorvaneBundleSceneManager::GetSceneLinker(const std::string& sceneName) const {
  for (const BundleScene& entry : bundleScenes)
    if (EndsWith(entry.scenePath, sceneName)) return {entry.scenePath, entry.bundleName};
  engine::Debug::Log("AssetBundle Not Found For " + sceneName);
  return {sceneName, {}};
}

SceneLoadingManager::Request& SceneLoadingManager::request() { return requestSlot.Get(); }

void SceneLoadingManager::LoadScene(const std::string& sceneName) {
  if (!KorvaneBundleSceneManager::hasInstance()) {
    // Before the table is loaded every scene comes from the app's own list.
    engine::Debug::Log("AssetBundle Not Found For " + sceneName);
    LoadScene(AssetBundles::SceneLinker{sceneName, {}});
    return;
  }
  LoadScene(KorvaneBundleSceneManager::instance()->GetSceneLinker(sceneName));
}

void SceneLoadingManager::LoadScene(const AssetBundles::SceneLinker& sceneLinker) {
  LoadScene(sceneLinker, engine::LoadSceneMode::Single);
}

void SceneLoadingManager::LoadScene(const std::string& sceneName, engine::LoadSceneMode loadSceneMode,
                                    const std::function<void()>& onPreLoadSceneAction,
                                    std::function<void()> onPostLoadSceneAction,
                                    std::function<std::string()> sceneLoadingFinishTextFactory) {
  // Resolves the name as the one-argument form does, so a call made before the bundle table exists
  // still works.
  const AssetBundles::SceneLinker linker = KorvaneBundleSceneManager::hasInstance()
                                               ? KorvaneBundleSceneManager::instance()->GetSceneLinker(sceneName)
                                               : AssetBundles::SceneLinker{sceneName, {}};
  LoadScene(linker, loadSceneMode, onPreLoadSceneAction, std::move(onPostLoadSceneAction),
            std::move(sceneLoadingFinishTextFactory));
}

void SceneLoadingManager::LoadScene(const AssetBundles::SceneLinker& sceneLinker, engine::LoadSceneMode loadSceneMode,
                                    const std::function<void()>& onPreLoadSceneAction,
                                    std::function<void()> onPostLoadSceneAction,
                                    std::function<std::string()> sceneLoadingFinishTextFactory) {
  Request& r = request();
  // A refused request has no effect at all: not even the pre-load action runs. `loading` is set
  // only once the loading scene's routine starts, so until then a later request replaces the
  // stored one.
  if (r.loading || sceneLinker.IsNull()) return;
  engine::Debug::Log("[SceneLoadingManager]==> " + sceneLinker.sceneName);
  // Runs at once, within this call and before the old scene is left; the other two callbacks are
  // stored, so what they capture must outlive the caller's scene.
  if (onPreLoadSceneAction) onPreLoadSceneAction();
  r.onPostLoadSceneAction = std::move(onPostLoadSceneAction);
  r.sceneLinker = sceneLinker;
  r.loadSceneMode = loadSceneMode;
  r.sceneLoadingFinishTextFactory = std::move(sceneLoadingFinishTextFactory);
  TryUnloadLoadingScene();
  engine::Resources::UnloadUnusedAssets();
  // The loading scene always replaces what is there; the requested mode applies to the target,
  // later.
  engine::SceneManager::LoadScene(LoadingSceneName, engine::LoadSceneMode::Single);
}

void SceneLoadingManager::TryUnloadLoadingScene() {
  try {
    engine::SceneManager::UnloadScene(LoadingSceneName);
  } catch (const std::exception&) {
    // Not loaded: nothing to remove.
  }
}

void SceneLoadingManager::Start() {
  const Request& r = request();
  // The linker and mode are passed by value, so the routine keeps its own copies across its waits.
  StartCoroutine(StartLoadScene(r.sceneLinker, r.loadSceneMode));
}

engine::Routine SceneLoadingManager::StartLoadScene(AssetBundles::SceneLinker sceneLinker,
                                                    engine::LoadSceneMode loadSceneMode) {
  // Set before the first wait, so that requests made from here on are refused.
  request().loading = true;
  auto unload = engine::Resources::UnloadUnusedAssets();
  co_await *unload;
  // Subscribed before the load begins, so its end cannot be missed. The handler is bound to no
  // object and works through the request slot, so it does not need this component to be alive.
  engine::SceneManager::sceneLoaded() += &SceneLoadingManager::OnSceneLoaded;
  std::shared_ptr<AssetBundles::ILoadLevelOperation> operation;
  try {
    operation = sceneLinker.LoadSceneAsync(loadSceneMode == engine::LoadSceneMode::Additive, true);
    // A null operation is turned into an exception so that both kinds of failure take the same
    // path below.
    if (!operation) throw std::runtime_error("the scene " + sceneLinker.sceneName + " cannot be loaded");
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("[SceneLoadingManager] ") + e.what());
    if (Vessik::MasterServer::HrxSpawnersServer::IsSpawnedProcess()) engine::Application::Quit();
    co_return;
  }
  for (;;) {
    // The references are fetched again each frame, as the widgets may go away during the load. The
    // percentage is written only when there is a slider too.
    if (auto* slider = loadingProgressSlider.Get()) {
      slider->SetValue(operation->progress());
      if (auto* text = loadingProgressText.Get()) text->text = FormatPercent(operation->progress());
    }
    // Tested after the widgets are updated, so the final progress is shown before the loop ends.
    if (operation->isDone()) break;
    co_await engine::NextFrame();
  }
  // Copied, because the slot may be given a new request while the text below is still being
  // refreshed. That loop has no exit of its own; it asks the factory for a new text each frame for
  // as long as the routine is run.
  const auto factory = request().sceneLoadingFinishTextFactory;
  if (!factory) co_return;
  for (;;) {
    if (auto* text = loadingProgressText.Get()) text->text = factory();
    co_await engine::NextFrame();
  }
}

// The caller's action runs first, while the target is not yet made active here and `loading` is
// still true, so a LoadScene call from within it is ignored. The handler then removes itself,
// serving one load per subscription, and only the last line lets new requests in.
void SceneLoadingManager::OnSceneLoaded(engine::Scene scene, engine::LoadSceneMode) {
  Request& r = request();
  if (r.onPostLoadSceneAction) r.onPostLoadSceneAction();
  engine::SceneManager::SetActiveScene(scene);
  engine::SceneManager::sceneLoaded() -= &SceneLoadingManager::OnSceneLoaded;
  r.loading = false;
}

void ResourcesUnloader::Start() {
  // In a process that was not spawned, the flag makes the component disable itself.
  if (spawnedProcessOnly && !Vessik::MasterServer::HrxSpawnersServer::IsSpawnedProcess()) SetEnabled(false);
}

void ResourcesUnloader::Update() {
  const float now = static_cast<float>(engine::Time::realtimeSinceStartup());
  if (now > nextUnloadTime) nextUnloadTime = now + unloadInterval;
}

void LoadSceneHelper::Awake() {
  if (loadOnAwake) LoadScene();
}

void LoadSceneHelper::LoadScene() {
  // The direct way skips the bundle table, the loading scene and the check for a load in progress.
  if (useSceneLoadingManager) SceneLoadingManager::LoadScene(sceneToLoad);
  else engine::SceneManager::LoadScene(sceneToLoad, engine::LoadSceneMode::Single);
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::KorvaneBundleSceneManager)
KORVANE_DEFINE_TYPE(Korvane::SceneLoadingManager)
KORVANE_DEFINE_TYPE(Korvane::LoadSceneHelper)
KORVANE_DEFINE_TYPE(Korvane::ResourcesUnloader)

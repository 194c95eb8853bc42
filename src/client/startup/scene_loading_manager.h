#pragma once
// Scene changes after start-up: a request names a scene, the scene table tells which bundle
// holds it, the world is replaced by the light "LoadingScene", and the SceneLoadingManager
// inside it loads the requested scene, shows the progress and makes the new scene active.
// At most one load runs at a time; the request itself only stores what the loading scene
// reads, so of two requests in one frame the second wins. Main thread only.

#include <functional>
#include <string>
#include <vector>

#include "content/bundles/bundle_documents.h"
#include "content/bundles/load_operations.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/ui.h"

namespace Korvane {

struct BundleScene {
  std::string scenePath;
  std::string bundleName;
  static void DeclareFields(engine::Fields<BundleScene>& f) {
    f.Field("scenePath", &BundleScene::scenePath).Field("bundleName", &BundleScene::bundleName);
  }
};

class KorvaneBundleSceneManager : public AssetBundles::Document<KorvaneBundleSceneManager> {
  KORVANE_DECLARE_TYPE(KorvaneBundleSceneManager, void, "Korvane.KorvaneBundleSceneManager",
               AssetBundles::DocumentAttribute("Settings", "settings/general", "KorvaneBundleSceneManager", ""))

 public:
  std::vector<BundleScene> bundleScenes;

  // The first entry whose path ends with the name; else (logged) the name with no bundle.
  AssetBundles::SceneLinker GetSceneLinker(const std::string& sceneName) const;

  static void DeclareFields(engine::Fields<KorvaneBundleSceneManager>& f) {
    f.Field("bundleScenes", &KorvaneBundleSceneManager::bundleScenes);
  }
};

class SceneLoadingManager : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(SceneLoadingManager, engine::Behaviour, "Korvane.SceneLoadingManager")

 public:
  static constexpr const char* LoadingSceneName = "LoadingScene";

  engine::Ref<engine::Slider> loadingProgressSlider;
  engine::Ref<engine::Text> loadingProgressText;

  // The request carried across the scene change (one per world).
  struct Request {
    AssetBundles::SceneLinker sceneLinker;
    engine::LoadSceneMode loadSceneMode = engine::LoadSceneMode::Single;
    std::function<std::string()> sceneLoadingFinishTextFactory;
    bool loading = false;
    std::function<void()> onPostLoadSceneAction;
  };
  static Request& request();
  static bool loading() { return request().loading; }

  static void LoadScene(const std::string& sceneName);
  static void LoadScene(const AssetBundles::SceneLinker& sceneLinker);
  static void LoadScene(const std::string& sceneName, engine::LoadSceneMode loadSceneMode,
                        const std::function<void()>& onPreLoadSceneAction = {},
                        std::function<void()> onPostLoadSceneAction = {},
                        std::function<std::string()> sceneLoadingFinishTextFactory = {});
  static void LoadScene(const AssetBundles::SceneLinker& sceneLinker, engine::LoadSceneMode loadSceneMode,
                        const std::function<void()>& onPreLoadSceneAction = {},
                        std::function<void()> onPostLoadSceneAction = {},
                        std::function<std::string()> sceneLoadingFinishTextFactory = {});
  static void TryUnloadLoadingScene();

  static void DeclareFields(engine::Fields<SceneLoadingManager>& f) {
    f.Field("loadingProgressSlider", &SceneLoadingManager::loadingProgressSlider)
        .Field("loadingProgressText", &SceneLoadingManager::loadingProgressText);
  }

 protected:
  void Start() override;

 private:
  engine::Routine StartLoadScene(AssetBundles::SceneLinker sceneLinker, engine::LoadSceneMode loadSceneMode);
  // Not bound to the component: in single mode the loading scene is gone when it fires.
  static void OnSceneLoaded(engine::Scene scene, engine::LoadSceneMode mode);
};

// Lets a scene start a load by itself.
class LoadSceneHelper : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(LoadSceneHelper, engine::Behaviour, "Korvane.LoadSceneHelper")

 public:
  bool loadOnAwake = false;
  bool useSceneLoadingManager = true;
  std::string sceneToLoad;
  void LoadScene();

  static void DeclareFields(engine::Fields<LoadSceneHelper>& f) {
    f.Field("loadOnAwake", &LoadSceneHelper::loadOnAwake)
        .Field("useSceneLoadingManager", &LoadSceneHelper::useSceneLoadingManager)
        .Field("sceneToLoad", &LoadSceneHelper::sceneToLoad);
  }

 protected:
  void Awake() override;
};

// Keeps a schedule of reclamation moments on a spawned game server; no work is attached to
// them yet. On other processes (with spawnedProcessOnly) it disables itself at start.
class ResourcesUnloader : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(ResourcesUnloader, engine::Behaviour, "Korvane.ResourcesUnloader")

 public:
  bool spawnedProcessOnly = true;
  float unloadInterval = 60;
  float nextUnloadTime = 0;  // real time since start-up

  static void DeclareFields(engine::Fields<ResourcesUnloader>& f) {
    f.Field("spawnedProcessOnly", &ResourcesUnloader::spawnedProcessOnly)
        .Field("unloadInterval", &ResourcesUnloader::unloadInterval)
        .Field("nextUnloadTime", &ResourcesUnloader::nextUnloadTime);
  }

 protected:
  void Start() override;
  void Update() override;
};

// "P0" in the fixed culture: 0.456 -> "46 %".
std::string FormatPercent(float value);

}  // namespace Korvane

#include "client/startup/startup_scenes.h"

#include "client/session/chat_room_manager.h"
#include "client/startup/initialization.h"
#include "client/startup/safe_zone_connecting_manager.h"
#include "client/startup/scene_loading_manager.h"
#include "content/localization/localization_table.h"
#include "engine/core/game_object.h"
#include "engine/core/world_local.h"
#include "engine/scene/scene_registry.h"
#include "engine/ui/ui.h"

namespace Korvane {
namespace {

engine::WorldLocal<StartupSceneOptions> options;

template <class T>
T* AddObject(const char* name) {
  return engine::GameObject::Create(name)->AddComponent<T>();
}

void BuildMainMenu() {
  InstallBuiltInTexts();
  AddObject<KorvaneUI::ErrorDialog>("ErrorDialog");
  AddObject<KorvaneUI::NoticeDialog>("NoticeDialog");
  AddObject<KorvaneUI::ConfirmOrTerminateDialog>("ConfirmOrTerminateDialog");
  auto* status = AddObject<engine::Text>("StatusText");
  auto* slider = AddObject<engine::Slider>("ProgressSlider");
  auto* init = AddObject<Initialization>("Initialization");
  const StartupSceneOptions& o = StartupSceneOptions::current();
  init->loadFromStreamingAsset = o.loadFromStreamingAsset;
  init->assetBundlesExtension = o.assetBundlesExtension;
  init->mainMenuUIPrefab = AssetBundles::BundleGameObjectAssetReferenceProxy(o.mainMenuUIBundle, o.mainMenuUIAsset);
  init->statusText = engine::Ref<engine::Text>(status);
  init->progressSlider = engine::Ref<engine::Slider>(slider);
  if (o.onFinalized) init->finalizingEvent.Subscribe(o.onFinalized);
}

void BuildLoadingScene() {
  auto* slider = AddObject<engine::Slider>("LoadingProgressSlider");
  auto* text = AddObject<engine::Text>("LoadingProgressText");
  auto* manager = AddObject<SceneLoadingManager>("SceneLoadingManager");
  manager->loadingProgressSlider = engine::Ref<engine::Slider>(slider);
  manager->loadingProgressText = engine::Ref<engine::Text>(text);
}

}  // namespace

StartupSceneOptions& StartupSceneOptions::current() { return options.Get(); }

void RegisterStartupScenes() {
  // Named only by the content's safe-zone waiting scene.
  SafeZoneConnectingManager::StaticType();
  // The chat of the main menu's interface, named only by its template.
  ChatRoomManager::StaticType();
  ChatRoomChannelJoinHandler::StaticType();
  engine::CanvasGroup::StaticType();
  engine::SceneRegistry::Register("MainMenu", engine::SceneRegistry::Builder(&BuildMainMenu));
  engine::SceneRegistry::Register("InitializationScene", engine::SceneRegistry::Builder(&BuildMainMenu));
  engine::SceneRegistry::Register(SceneLoadingManager::LoadingSceneName, engine::SceneRegistry::Builder(&BuildLoadingScene));
}

void InstallBuiltInTexts() {
  auto& table = LocalizationTable::instance();
  if (table.termCount() != 0) return;
  table.Reset({"English"});
  table.SetTerm("AskForExternalWritePermission", {"The game needs to store its content on this device. Allow it?"});
  table.SetTerm("GameVersionUpdateRequired", {"A newer version of the game is required. Please update the app."});
  table.SetTerm("DownloadDescription", {"{0} updates to download ({1} MB)."});
  table.SetTerm("DownloadingDescription", {"Downloading {0}/{1} ({2} MB)"});
  table.SetTerm("INITIALIZING", {"Initializing"});
  table.SetTerm("LOADING", {"Loading"});
  table.SetTerm("MSG_PCYIC", {"Please check your internet connection"});
}

}  // namespace Korvane

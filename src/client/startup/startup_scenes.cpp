/*
 * Builds the start-up scenes in code from named objects and wires their components together.
 * RegisterStartupScenes files the builders under scene names, and BuildMainMenu reads the current
 * world's StartupSceneOptions when it runs, so the options must be filled before the scene is
 * built, not before registration. The main menu also puts in the built-in texts and the dialogs'
 * template, while the loading scene only joins a slider and a text to its manager.
 */
#include "client/startup/startup_scenes.h"

#include "client/startup/built_in_templates.h"
#include "client/session/chat_room_manager.h"
#include "client/startup/initialization.h"
#include "client/startup/korvane_disconnect_manager.h"
#include "client/startup/local_network_manager.h"
#include "client/startup/safe_zone_connecting_manager.h"
#include "client/startup/scene_loading_manager.h"
#include "content/localization/localization_table.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/world_local.h"
#include "engine/scene/scene_document.h"
#include "engine/scene/scene_registry.h"
#include "engine/ui/event_system.h"
#include "engine/ui/ui.h"
#include "ui/toolkit/back_button_detector.h"
#include "ui/toolkit/dialogs.h"
#include "ui/toolkit/multi_message_dialog.h"
#include "ui/toolkit/sorted_graphic_raycaster.h"

namespace Korvane {
namespace {

// One set per world, so two worlds in a process can start with different bundles or disconnect
// scenes.
engine::WorldLocal<StartupSceneOptions> options;

template <class T>
T* AddObject(const char* name) {
  return engine::GameObject::Create(name)->AddComponent<T>();
}

// The dialogs, the screen blocker and the back-key detector, from the built-in template.
void AddDialogs() {
  engine::SceneDocument document;
  if (!document.Parse(BuiltInDialogsTemplate(), "ui/Dialogs.prefab")) {
    // A template that does not parse costs the dialogs only: BuildMainMenu goes on and still makes
    // the start-up component.
    engine::Debug::LogError("The built-in dialogs' template does not read");
    return;
  }
  document.Instantiate();
}

void BuildMainMenu() {
  InstallBuiltInTexts();
  AddDialogs();
  auto* status = AddObject<engine::Text>("StatusText");
  auto* slider = AddObject<engine::Slider>("ProgressSlider");
  auto* init = AddObject<Initialization>("Initialization");
  const StartupSceneOptions& o = StartupSceneOptions::current();
  init->loadFromStreamingAsset = o.loadFromStreamingAsset;
  init->assetBundlesExtension = o.assetBundlesExtension;
  init->mainMenuUIPrefab = AssetBundles::BundleGameObjectAssetReferenceProxy(o.mainMenuUIBundle, o.mainMenuUIAsset);
  // The extra templates share the main interface's bundle and keep their order: with the bundle
  // "ui" and the names A and B, the list grows by A of "ui" and then B of "ui".
  for (const auto& asset : o.mainMenuExtraUIAssets)
    init->mainMenuExtraUIPrefabs.emplace_back(o.mainMenuUIBundle, asset);
  init->statusText = engine::Ref<engine::Text>(status);
  init->progressSlider = engine::Ref<engine::Slider>(slider);
  // Calling an empty std::function throws, so an unset onFinalized is not subscribed.
  if (o.onFinalized) init->finalizingEvent.Subscribe(o.onFinalized);
  // Made once: a later main menu's goes again (the first one lives on across the scenes).
  if (!KorvaneDisconnectManager::instance()) {
    engine::GameObject* object = engine::GameObject::Create("KorvaneDisconnectManager");
    // The object stays inactive until disconnectScene is set, so whatever the component does on
    // activation finds the scene name in place.
    object->SetActive(false);
    object->AddComponent<KorvaneDisconnectManager>()->disconnectScene = Vessik::Networking::SceneField(o.disconnectScene);
    object->SetActive(true);
  }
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

// The StaticType results are dropped; the calls are there so that types which only scenes or
// templates name are also referenced from code. A new component that appears only in a template
// needs its line here too.
void RegisterStartupScenes() {
  // Named only by the content's safe-zone waiting scene.
  SafeZoneConnectingManager::StaticType();
  // Named by the scenes of games run on the phone alone.
  LocalNetworkManager::StaticType();
  // The chat of the main menu's interface, named only by its template.
  ChatRoomManager::StaticType();
  ChatRoomChannelJoinHandler::StaticType();
  engine::CanvasGroup::StaticType();
  // Named only by the dialogs' template (and the screens' canvases).
  engine::GraphicRaycaster::StaticType();
  SortedGraphicRaycaster::StaticType();
  AndriodBackButtonDetector::StaticType();
  UI::ScreenBlocker::StaticType();
  UI::ErrorDialog::StaticType();
  UI::WaitingDialog::StaticType();
  UI::NoticeDialog::StaticType();
  UI::WarningDialog::StaticType();
  UI::LoadingDialog::StaticType();
  UI::ConfirmOrTerminateDialog::StaticType();
  UI::CommonConfirmDialog::StaticType();
  engine::SceneRegistry::Register("MainMenu", engine::SceneRegistry::Builder(&BuildMainMenu));
  // The same builder as for MainMenu, so a load under this name makes the whole menu again, apart
  // from the disconnect manager, which the instance test in BuildMainMenu leaves as it is.
  engine::SceneRegistry::Register("InitializationScene", engine::SceneRegistry::Builder(&BuildMainMenu));
  engine::SceneRegistry::Register(SceneLoadingManager::LoadingSceneName, engine::SceneRegistry::Builder(&BuildLoadingScene));
}

void InstallBuiltInTexts() {
  auto& table = LocalizationTable::instance();
  // A single term is enough to end the call, so loaded translations are not replaced, and a later
  // main menu finds the terms set below and changes nothing.
  if (table.termCount() != 0) return;
  table.Reset({"English"});
  table.SetTerm("AskForExternalWritePermission", {"The game needs to store its content on this device. Allow it?"});
  table.SetTerm("GameVersionUpdateRequired", {"A newer version of the game is required. Please update the app."});
  // The braces hold argument positions: with 3 for {0} and 12 for {1} this reads "3 updates to
  // download (12 MB).", so a reworded text must keep the numbering.
  table.SetTerm("DownloadDescription", {"{0} updates to download ({1} MB)."});
  table.SetTerm("DownloadingDescription", {"Downloading {0}/{1} ({2} MB)"});
  table.SetTerm("INITIALIZING", {"Initializing"});
  table.SetTerm("LOADING", {"Loading"});
  table.SetTerm("MSG_PCYIC", {"Please check your internet connection"});
}

}  // namespace Korvane

/*
 * Adds the interface to each match scene as it loads. Install registers the HUD types and
 * subscribes OnSceneLoaded, which sorts the scene into PvP match, stage or neither, then makes the
 * map, HUD, minimap, controls and results from templates. MakeTemplateInScene logs a template that
 * can't be found and returns null, so one missing piece does not stop the others.
 */
#include "ui/hud/match_hud_loading.h"

#include <memory>

#include "client/session/room_connectors.h"
#include "content/bundles/asset_bundle_manager.h"
#include "content/items/databases.h"
#include "content/settings/settings_documents.h"
#include "engine/content/asset_bundle.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/core/world_local.h"
#include "engine/scene/scene_manager.h"
#include "ui/hud/death_panels.h"
#include "ui/hud/install.h"
#include "ui/hud/minimap_bake.h"

namespace Korvane::UI {

namespace {

// One flag per world. It keeps the handler from being subscribed twice, which would build two HUDs
// in a scene.
engine::WorldLocal<bool> installed;

void OnSceneLoaded(engine::Scene scene, engine::LoadSceneMode) {
  if (!MatchHudLoading::IsPvpMatchScene(scene) && !MatchHudLoading::IsStageScene(scene)) return;
  // The tail of the error message for each template that turns out to be missing.
  const std::string without = scene.name() + " plays without it";
  MakeSceneMap(scene);  // before the minimap, which takes the first map there is
  // A scene that counts as both kinds is treated as PvP.
  const bool pvp = MatchHudLoading::IsPvpMatchScene(scene);
  if (engine::GameObject* hud = MakeTemplateInScene(MatchHudLoading::kBundle, MatchHudLoading::kTemplate, scene, without)) {
    // The one HUD carries both death panels, and both would open on the same death, the
    // other kind's drawn over this one's buttons: the other is put to sleep.
    engine::Behaviour* other = pvp ? static_cast<engine::Behaviour*>(hud->GetComponentInChildren<DeadInfoPanelPvE>(true))
                                   : hud->GetComponentInChildren<::DeadInfoPanelManager>(true);
    if (other) other->gameObject()->SetActive(false);
    // Comes after the other panel is switched off, so a HUD whose template is saved inactive never
    // wakes that panel.
    hud->SetActive(true);
  }
  if (engine::GameObject* minimap = MakeTemplateInScene(MatchHudLoading::kBundle, MatchHudLoading::kMinimapTemplate, scene, without))
    minimap->SetActive(true);
  // Unlike the other pieces, the controls keep the active state their template was saved with.
  MakeTemplateInScene(MatchHudLoading::kBundle, MatchHudLoading::kControlsTemplate, scene, without);
  const char* results = pvp ? MatchHudLoading::kPvpResultsTemplate : MatchHudLoading::kPveResultsTemplate;
  if (engine::GameObject* made = MakeTemplateInScene(MatchHudLoading::kBundle, results, scene, without)) made->SetActive(true);
}

}  // namespace

void MatchHudLoading::Install() {
  if (installed.Get()) return;
  installed.Get() = true;
  // Types first: the handler makes templates that name them.
  Korvane::ui::hud::RegisterTypes();
  engine::SceneManager::sceneLoaded() += &OnSceneLoaded;
}

// Removes only the scene hook. The types stay registered and interfaces already made stay in their
// scenes.
void MatchHudLoading::Uninstall() {
  if (!installed.Get()) return;
  installed.Get() = false;
  engine::SceneManager::sceneLoaded() -= &OnSceneLoaded;
}

engine::GameObject* MakeTemplateInScene(const char* bundle, const char* name, const engine::Scene& scene,
                                        const std::string& without) {
  const auto asset = AssetBundles::AssetBundleManager::LoadAsset<engine::TemplateAsset>(bundle, name);
  engine::GameObject* found = asset ? asset->gameObject.Get() : nullptr;
  if (!found) {
    engine::Debug::LogError(std::string("The template ") + name + "@" + bundle + " is not loaded: " + without);
    return nullptr;
  }
  engine::GameObject* made = engine::Object::Instantiate(found);
  // The copy is moved when the loaded scene is not the active one, so that it belongs to the scene
  // it was made for.
  if (made && !(engine::SceneManager::GetActiveScene() == scene)) engine::World::Current().MoveGameObjectToScene(made, scene);
  return made;
}

void MakeSceneMap(const engine::Scene& scene) {
  const std::string& path = scene.path();
  // The folder part of the scene path is the bundle's name: "maps/town/town.scene" gives
  // "maps/town". A path without a slash has no such bundle and is left without a map.
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return;
  const std::string bundleName = path.substr(0, slash), name = MapDocumentName(scene.name());
  for (const std::shared_ptr<engine::AssetBundle>& bundle : engine::AssetBundle::GetAllLoadedAssetBundles()) {
    // Only bundles already loaded are searched. If none matches, the scene gets no map and nothing
    // is logged; an error is logged only when the document is there but can't be made.
    if (bundle->name() != bundleName || !bundle->Contains(name)) continue;
    const auto asset = bundle->LoadAsset<engine::TemplateAsset>(name);
    engine::GameObject* found = asset ? asset->gameObject.Get() : nullptr;
    engine::GameObject* made = found ? engine::Object::Instantiate(found) : nullptr;
    if (!made) {
      engine::Debug::LogError("The map document " + name + "@" + bundleName + " cannot be made: " + scene.name() +
                              " shows no map");
      return;
    }
    if (!(engine::SceneManager::GetActiveScene() == scene)) engine::World::Current().MoveGameObjectToScene(made, scene);
    made->SetActive(true);
    // Stops at the first match, so a scene gets at most one map.
    return;
  }
}

bool MatchHudLoading::IsPvpMatchScene(const engine::Scene& scene) { return IsSceneOfMapType(scene, MapType::PVP); }

// A stage is a scene whose name the level database knows; without the database no scene is one.
bool MatchHudLoading::IsStageScene(const engine::Scene& scene) {
  const GameLevelDatabase* levels = GameLevelDatabase::instance();
  return levels && !scene.name().empty() && levels->GetGameLevel(scene.name()) != nullptr;
}

// Looks through the modes of the given type for a map whose scene path reduces to this scene's
// name. Missing settings or an unnamed scene give false.
bool IsSceneOfMapType(const engine::Scene& scene, MapType mapType) {
  const KorvaneGameSettings* settings = KorvaneGameSettings::instance();
  if (!settings || scene.name().empty()) return false;
  for (const GameModeSetting& mode : settings->gameModeSettings) {
    if (mode.mapType != mapType) continue;
    for (const GameMapSetting& map : mode.gameMapSettings)
      if (QeHrx::UnetRoomConnector::SceneNameOf(map.scenePath) == scene.name()) return true;
  }
  return false;
}

}  // namespace Korvane::UI

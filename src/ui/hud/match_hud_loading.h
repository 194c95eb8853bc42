#pragma once
// Where the phone's match HUD comes from. The match scenes of data/scenes are the game
// server's scenes too, and a game server has no screen and no interface bundle, so the scene
// files name no interface. On the phone, each scene that loads and that one of the content's
// player-against-player modes plays (its game settings' maps), or that a game level of the
// content is staged in (the cooperative stages and raids), gets the HUD template, "MatchHUD"
// of the interface bundle "ui", made in it; it goes when that scene unloads.
//
// Beside the HUD each such scene gets the minimap, "Minimap", and the map it shows: the
// scene's map document, "<scene>Map" of the scene's own bundle, when it has one (see
// minimap_bake.h). A player-against-player scene also gets the results screen "GameEndUIPvP", a stage's scene
// the cooperative results with the stage's narrative, "GameEndUIPvE"; both wait hidden for
// the match's end. The HUD's death panel of the other kind (the cooperative one in a
// player-against-player scene, and the other way round) is left asleep.
//
//   Korvane::UI::MatchHudLoading::Install();   // once per world at start-up, on a phone only
//
// The scene gets the phone's player camera and input receiver ("PlayerControls") beside it.
// A template the loaded bundles do not hold is an error log line; the match then plays
// without it. Main thread.

#include <string>

#include "content/settings/settings_documents.h"
#include "engine/core/scene.h"

namespace Korvane::UI {

struct MatchHudLoading {
  static constexpr const char* kBundle = "ui";
  static constexpr const char* kTemplate = "MatchHUD";
  // The phone's player camera and touch input receiver, which a scene the game server plays
  // too does not carry either; made beside the HUD, and in the hub.
  static constexpr const char* kControlsTemplate = "PlayerControls";
  // The minimap (the map viewer with its compass and user icon), made beside the HUD.
  static constexpr const char* kMinimapTemplate = "Minimap";
  // The end-of-match results of player-against-player scenes.
  static constexpr const char* kPvpResultsTemplate = "GameEndUIPvP";
  // The results and narrative of the cooperative stages' scenes.
  static constexpr const char* kPveResultsTemplate = "GameEndUIPvE";

  // A second call in the same world changes nothing.
  static void Install();
  static void Uninstall();
  // Whether a player-against-player mode of the installed game settings plays this scene.
  static bool IsPvpMatchScene(const engine::Scene& scene);
  // Whether a game level of the installed content is staged in this scene.
  static bool IsStageScene(const engine::Scene& scene);
};

// Whether a mode of the installed game settings of this map type plays the scene.
bool IsSceneOfMapType(const engine::Scene& scene, MapType mapType);

// The scene's map document, "<scene>Map" of the scene's own bundle, made in it when that
// bundle is loaded and holds one; a scene without one shows its markers over no map. A
// document the bundle cannot make is an error line.
void MakeSceneMap(const engine::Scene& scene);

// A copy of the template `name` of a loaded bundle made in `scene` (rather than the active
// one, so that it leaves with it); null, with an error line naming what goes without it,
// when the bundle holds no such template.
engine::GameObject* MakeTemplateInScene(const char* bundle, const char* name, const engine::Scene& scene,
                                        const std::string& without);

}  // namespace Korvane::UI

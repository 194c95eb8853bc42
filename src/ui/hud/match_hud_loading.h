#pragma once
// Where the phone's match HUD comes from. The match scenes of data/scenes are the game
// server's scenes too, and a game server has no screen and no interface bundle, so the scene
// files name no interface. On the phone, each scene that loads and that one of the content's
// player-against-player modes plays (its game settings' maps), or that a game level of the
// content is staged in (the cooperative stages and raids), gets the HUD template, "MatchHUD"
// of the interface bundle "ui", made in it; it goes when that scene unloads.
//
//   Korvane::UI::MatchHudLoading::Install();   // once per world at start-up, on a phone only
//
// A template the loaded bundles do not hold is an error log line; the match then plays
// without a HUD. Main thread.

#include <string>

#include "content/settings/settings_documents.h"
#include "engine/core/scene.h"

namespace Korvane::UI {

struct MatchHudLoading {
  static constexpr const char* kBundle = "ui";
  static constexpr const char* kTemplate = "MatchHUD";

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

}  // namespace Korvane::UI

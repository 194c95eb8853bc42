#pragma once
// The client's built-in scenes: "MainMenu" (and "InitializationScene", the same scene under
// the name Repair loads) holds the start-up component with its status line, progress slider
// and dialogs, and makes the disconnect manager that lives on across scenes (the first main
// menu's); "LoadingScene" holds the scene-loading manager with its progress bar. What the
// build sets on them comes from StartupSceneOptions of the current world.

#include <functional>
#include <string>
#include <vector>

namespace Korvane {

struct StartupSceneOptions {
  bool loadFromStreamingAsset = true;
  std::string assetBundlesExtension;
  // The main-menu interface template.
  std::string mainMenuUIBundle = "ui";
  std::string mainMenuUIAsset = "MainMenuUI";
  // Templates of the same bundle made after it, in order (the login entrance's screens).
  std::vector<std::string> mainMenuExtraUIAssets;
  // What the finalizing event leads to.
  std::function<void()> onFinalized;
  // Where a lost master connection sends the player: the main menu signs in again.
  std::string disconnectScene = "MainMenu";

  static StartupSceneOptions& current();
};

void RegisterStartupScenes();

// The texts the start-up shows before the language source is loaded, as the app carries them
// built in; put into the localization table only while it has no terms.
void InstallBuiltInTexts();

}  // namespace Korvane

#include "client_role.h"

#include <memory>
#include <string_view>

#include "client/startup/initialization.h"
#include "client/startup/startup_scenes.h"
#include "content/bundles/asset_bundle_manager.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/scene/scene_manager.h"

namespace korvane {

bool StartClient(const std::vector<std::string>& args) {
  auto& options = Korvane::StartupSceneOptions::current();
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "-bundleAddress" && hasValue) {
      auto builtIn = std::make_shared<Korvane::InitializationOptions>();
      builtIn->assetBundlesBaseDownloadPathContainerAddress = args[++i];
      Korvane::InitializationOptions::SetBuiltIn(std::move(builtIn));
      options.loadFromStreamingAsset = false;
    } else if (a == "-bundleExtension" && hasValue) {
      options.assetBundlesExtension = args[++i];
    } else if (a == "-quitAfterStartup") {
      options.onFinalized = [] {
        engine::Debug::Log("korvane: start-up finished; quitting");
        engine::Application::Quit();
      };
    } else if (a == "-bundleAddress" || a == "-bundleExtension") {
      engine::Debug::LogError("korvane: " + std::string(a) + " needs a value");
      return false;
    }
  }
  engine::Application::SetVersion(ClientBuildVersion);
  AssetBundles::AssetBundleManager::SetupAssetBundleManager();
  Korvane::RegisterStartupScenes();
  engine::SceneManager::LoadScene("MainMenu");
  return true;
}

}  // namespace korvane

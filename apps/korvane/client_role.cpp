#include "client_role.h"

#include <filesystem>
#include <memory>
#include <string_view>

#include "client/startup/initialization.h"
#include "client/startup/startup_scenes.h"
#include "content/bundles/asset_bundle_manager.h"
#include "engine/content/asset_bundle.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/ui/ui.h"
#include "engine/scene/scene_manager.h"

namespace korvane {

namespace {

// For scripts: a start-up whose routine ended without the main menu, or that shows the
// connection dialog, will not get further without a player. It is judged after the frame's
// updates, one frame after it stopped, so that the logged status is the one the stop left.
void QuitWhenStopped(bool& failed) {
  engine::World::Current().AddPhaseCallback(engine::FramePhase::Render,
                                            [&failed, done = false, stoppedAt = -1LL]() mutable {
    if (done || Korvane::Initialization::initialized()) return;
    auto* init = engine::GameObject::FindObjectOfType<Korvane::Initialization>();
    auto* dialog = KorvaneUI::ErrorDialog::instance();
    if (!init || !(init->stopped() || (dialog && dialog->isShown()))) {
      stoppedAt = -1;
      return;
    }
    if (stoppedAt < 0) stoppedAt = engine::Time::frameCount();
    if (engine::Time::frameCount() == stoppedAt) return;
    done = true;
    failed = true;
    engine::Debug::LogError("korvane: start-up stopped: " +
                            (init->statusText.Get() ? init->statusText.Get()->text : std::string()));
    engine::Application::Quit();
  });
}

// The download notice waits for a player's answer; a script that is to quit answers it.
void AnswerTheDownloadNotice() {
  engine::World::Current().AddPhaseCallback(engine::FramePhase::Input, [] {
    auto* notice = KorvaneUI::NoticeDialog::instance();
    if (!notice || !notice->isShown() || Korvane::Initialization::initialized()) return;
    engine::Debug::Log("korvane: answering the download notice: " + notice->message());
    notice->confirmButton()->Click();
  });
}

}  // namespace

std::string PackagedDataFolder() {
  std::error_code ec;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("bundles") : (program.parent_path() / "bundles").string();
}

bool StartClient(const std::vector<std::string>& args, bool& failed) {
  auto& options = Korvane::StartupSceneOptions::current();
  std::string bundleFolder = PackagedDataFolder();
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "-bundleAddress" && hasValue) {
      auto builtIn = std::make_shared<Korvane::InitializationOptions>();
      builtIn->assetBundlesBaseDownloadPathContainerAddress = args[++i];
      Korvane::InitializationOptions::SetBuiltIn(std::move(builtIn));
      options.loadFromStreamingAsset = false;
    } else if (a == "-bundleFolder" && hasValue) {
      bundleFolder = args[++i];
    } else if (a == "-bundleExtension" && hasValue) {
      options.assetBundlesExtension = args[++i];
    } else if (a == "-quitAfterStartup") {
      options.onFinalized = [] {
        engine::Debug::Log("korvane: start-up finished; quitting");
        engine::Application::Quit();
      };
      QuitWhenStopped(failed);
      AnswerTheDownloadNotice();
    } else if (a == "-bundleAddress" || a == "-bundleExtension" || a == "-bundleFolder") {
      engine::Debug::LogError("korvane: " + std::string(a) + " needs a value");
      return false;
    }
  }
  if (options.loadFromStreamingAsset) {
    // The packaged bundles are read where they lie: the manager tells them by this prefix.
    std::error_code ec;
    const auto absolute = std::filesystem::weakly_canonical(bundleFolder, ec);
    engine::StreamingAssets::SetPath(ec ? bundleFolder : absolute.string());
    engine::Debug::Log("korvane: packaged bundles in " + engine::StreamingAssets::path());
  }
  engine::Application::SetVersion(ClientBuildVersion);
  AssetBundles::AssetBundleManager::SetupAssetBundleManager();
  Korvane::RegisterStartupScenes();
  engine::SceneManager::LoadScene("MainMenu");
  return true;
}

}  // namespace korvane

#pragma once
// The start-up's fixture: the game's data/ (with per-test changes) packed into bundles and
// served over a loopback HTTP server, with the per-platform base-path file and the
// master-server list beside them, and a client world that loads "MainMenu" as the client
// role does. A second world on the same user folder plays the next run of the app.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/startup/initialization.h"
#include "client/startup/startup_scenes.h"
#include "content/bundles/asset_bundle_manager.h"
#include "engine/content/bundle_test_support.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/services/services.h"
#include "engine/testing/driver.h"
#include "engine/ui/ui.h"

namespace startuptest {

namespace fs = std::filesystem;

inline const char* kServerList =
    R"({"masterServerInfos": [{"serverNameKey": "Asia", "address": "127.0.0.1", "port": 5000}]})";

// The files of the game's data/ folder, by relative path.
inline std::map<std::string, std::string> GameData() {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(KORVANE_DATA_DIR))
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), KORVANE_DATA_DIR).generic_string()] = bundletest::ReadAll(entry.path());
  return files;
}

class StartupTest : public ::testing::Test {
 protected:
  StartupTest() {
    static int counter = 0;
    site = fs::temp_directory_path() / ("korvane-startup-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::create_directories(site / "out");
    server.emplace(site / "out");
    files = GameData();
    // The server list is looked up where the game settings say: here, on this server.
    auto settings = nlohmann::json::parse(files.at("settings/networking/KorvaneGameSettings.json"));
    settings["masterServerAddress"]["defaultUrl"] = server->base() + "android/MasterServerList.json";
    for (auto& url : settings["masterServerAddress"]["platformSpecificUrls"])
      url["url"] = server->base() + "android/MasterServerList.json";
    files["settings/networking/KorvaneGameSettings.json"] = settings.dump(2);
    serverList = kServerList;
  }
  ~StartupTest() override {
    driver.reset();
    server.reset();
    std::error_code ec;
    fs::remove_all(site, ec);
  }

  // Packs `files` and lays out the site; call before NewWorld.
  void Publish() {
    bundletest::PackTree(site, files);
    bundletest::WriteTree(site / "out", {{"options/Android", "  " + server->base().substr(0, server->base().size() - 1) + "\n"},
                                         {"android/MasterServerList.json", serverList}});
  }

  // A run of the app: a fresh world loading "MainMenu".
  void NewWorld() {
    driver.reset();
    driver = std::make_unique<engine::testing::Driver>();
    engine::Application::SetPersistentDataPath((site / "user").string());
    engine::Application::SetVersion(version);
    auto options = std::make_shared<Korvane::InitializationOptions>();
    options->assetBundlesBaseDownloadPathContainerAddress = server->base() + "options";
    Korvane::InitializationOptions::SetBuiltIn(options);
    auto& scene = Korvane::StartupSceneOptions::current();
    scene.loadFromStreamingAsset = false;
    scene.onFinalized = [this] { ++finalized; };
    statuses.clear();
    finalized = 0;
    Korvane::RegisterStartupScenes();
    engine::SceneManager::LoadScene("MainMenu");
  }

  Korvane::Initialization* init() const { return engine::GameObject::FindObjectOfType<Korvane::Initialization>(); }
  std::string status() const {
    auto* i = init();
    return i && i->statusText.Get() ? i->statusText.Get()->text : std::string();
  }
  template <class D>
  static D* dialog() {
    return D::instance();
  }
  bool Shown(KorvaneUI::Dialog* d) const { return d && d->isShown(); }

  // Steps real frames until the condition holds (30 s at most), recording each new status.
  bool Run(const std::function<bool()>& done) {
    return bundletest::StepUntil(*driver, [&] {
      Record();
      return done();
    });
  }
  void Record() {
    const std::string s = status();
    if (!s.empty() && (statuses.empty() || statuses.back() != s)) statuses.push_back(s);
  }
  bool RunToMainMenu() {
    return Run([&] { return finalized > 0; });
  }
  // A few more frames, to see that nothing more happens.
  void Idle(int frames = 30) {
    for (int i = 0; i < frames; ++i) {
      driver->AdvanceRealTime(0.05);
      driver->Step();
      Record();
    }
  }
  bool Logged(const std::string& line) const {
    for (const auto& l : driver->logs())
      if (l.text == line) return true;
    return false;
  }
  bool LoggedStarting(const std::string& prefix) const {
    for (const auto& l : driver->logs())
      if (l.text.rfind(prefix, 0) == 0) return true;
    return false;
  }
  size_t Gets(const std::string& prefix = "GET ") const {
    size_t n = 0;
    for (const auto& line : server->log()) n += line.rfind(prefix, 0) == 0;
    return n;
  }
  // Index of each wanted status in the recorded order; fails when one is missing or out of order.
  void ExpectStatusesInOrder(const std::vector<std::string>& wanted) const {
    size_t at = 0;
    for (const auto& w : wanted) {
      while (at < statuses.size() && statuses[at] != w) ++at;
      std::string seen;
      for (const auto& s : statuses) seen += "\n  " + s;
      ASSERT_LT(at, statuses.size()) << "status \"" << w << "\" missing or out of order in" << seen;
    }
  }

  fs::path site;
  std::optional<bundletest::HttpServer> server;
  std::map<std::string, std::string> files;
  std::string serverList;
  std::string version = "1.0";
  std::unique_ptr<engine::testing::Driver> driver;
  std::vector<std::string> statuses;
  int finalized = 0;
};

}  // namespace startuptest

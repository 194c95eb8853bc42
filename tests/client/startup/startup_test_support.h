#pragma once
// The start-up's fixture: the bundle site and a client world that loads "MainMenu" as the
// client role does. A second world on the same user folder plays the next run of the app.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/startup/initialization.h"
#include "client/startup/startup_scenes.h"
#include "content/bundles/asset_bundle_manager.h"
#include "client/startup/bundle_site.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/services/services.h"
#include "engine/testing/driver.h"
#include "engine/ui/ui.h"
#include "ui/toolkit/dialogs.h"
#include "ui/toolkit/probe.h"

namespace startuptest {

namespace fs = std::filesystem;

class StartupTest : public ::testing::Test, public BundleSite {
 protected:
  ~StartupTest() override { driver.reset(); }

  // A run of the app: a fresh world loading "MainMenu".
  void NewWorld() {
    driver.reset();
    driver = std::make_unique<engine::testing::Driver>();
    engine::Application::SetPersistentDataPath((site / "user").string());
    engine::Application::SetVersion(version);
    auto options = std::make_shared<Korvane::InitializationOptions>();
    options->assetBundlesBaseDownloadPathContainerAddress = optionsContainer.empty() ? optionsAddress() : optionsContainer;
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
  bool Shown(Korvane::UI::Dialog* d) const { return d && d->opened(); }
  // What a dialog of the built-in dialogs' template shows, read as a screen test reads it.
  static std::string DialogText(const std::string& dialog) {
    return Korvane::UI::UIProbe::Read("Dialogs/" + dialog + "/Content/Text").text;
  }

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

  std::string version = "1.0";
  // Where the built-in options say the base-path file is; empty: on the site.
  std::string optionsContainer;
  std::unique_ptr<engine::testing::Driver> driver;
  std::vector<std::string> statuses;
  int finalized = 0;
};

}  // namespace startuptest

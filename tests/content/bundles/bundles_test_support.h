#pragma once
// The bundle pipeline's fixture: a generated bundle tree (bundle "a" depends on "b" and
// "c", settings documents, a scene) packed with the extension "bundle", served by a loopback
// HTTP server, and a world whose bundle cache lives in a folder that outlasts it, so that a
// second world can play a second run of the app.

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "content/bundles/asset_bundle_manager.h"
#include "content/bundles/content_info.h"
#include "content/bundles/load_operations.h"
#include "engine/content/bundle_test_support.h"
#include "engine/core/application.h"
#include "engine/testing/driver.h"

namespace bundlestest {

struct Doc {
  int value = 0;
  std::string label;
  static void DeclareFields(engine::Fields<Doc>& f) { f.Field("value", &Doc::value).Field("label", &Doc::label); }
};

inline std::map<std::string, std::string> Tree() {
  return {
      {"a/Doc.json", R"({"value": 1, "label": "from a"})"},
      {"a/bundle.json", R"({"dependencies": ["b", "c"]})"},
      {"b/Doc.json", R"({"value": 2})"},
      {"c/Notes.txt", "c notes"},
      {"settings/general/TestSettings.json", R"({"value": 42, "label": "general"})"},
      {"scenes/Arena.scene", R"({"objects": [{"name": "ArenaFloor"}]})"},
  };
}

// Packs a tree as the app's packaged bundles (no server) and reads their manifest; true when
// the manager is ready to open them.
inline bool OpenPackagedTree(engine::testing::Driver& d, const std::map<std::string, std::string>& files) {
  const auto out = bundletest::PackTree(d.dataPath() / "site", files);
  engine::StreamingAssets::SetPath(out.parent_path().string());
  AssetBundles::AssetBundleManagerBase::state().allowLoadFromFile = true;
  AssetBundles::AssetBundleManagerBase::SetBaseDownloadingURL(out.string());
  auto init = AssetBundles::AssetBundleManager::Initialize();
  return d.RunUntil([&] { return init->isDone(); }) && !init->isError();
}

// Opens one bundle (with its dependencies) through the manager.
inline bool OpenBundle(engine::testing::Driver& d, const std::string& name) {
  auto open = AssetBundles::AssetBundleManager::LoadAssetBundle(name);
  return d.RunUntil([&] { return open->isDone(); }) && !open->isError();
}

class PipelineTest : public ::testing::Test {
 protected:
  PipelineTest() {
    site = std::filesystem::temp_directory_path() /
           ("korvane-bundles-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
    out = bundletest::PackTree(site, Tree(), "bundle");
    server.emplace(site / "out");
    NewWorld();
  }
  ~PipelineTest() override {
    driver.reset();
    server.reset();
    std::error_code ec;
    std::filesystem::remove_all(site, ec);
  }
  static int& counter() {
    static int n = 0;
    return n;
  }

  // A fresh world (a new run of the app) sharing the bundle cache of the earlier ones.
  void NewWorld() {
    driver.reset();
    driver = std::make_unique<engine::testing::Driver>();
    engine::Application::SetPersistentDataPath((site / "user").string());
    auto& s = AssetBundles::AssetBundleManagerBase::state();
    s.assetBundleExtension = "bundle";
    AssetBundles::AssetBundleManagerBase::SetBaseDownloadingURL(server->base() + "Android");
  }

  engine::testing::Driver& d() { return *driver; }
  bool Wait(const std::function<bool()>& done) { return bundletest::StepUntil(*driver, done); }
  template <class Op>
  bool Wait(const std::shared_ptr<Op>& op) {
    return op && Wait([&] { return op->isDone(); });
  }
  size_t Gets() const {
    size_t n = 0;
    for (const auto& line : server->log()) n += line.rfind("GET ", 0) == 0;
    return n;
  }
  bool InitializeManifest() {
    auto op = AssetBundles::AssetBundleManager::Initialize();
    return Wait(op) && !op->isError() && op->manifest();
  }

  std::filesystem::path site, out;
  std::optional<bundletest::HttpServer> server;
  std::unique_ptr<engine::testing::Driver> driver;
};

}  // namespace bundlestest

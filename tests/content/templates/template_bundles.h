#pragma once
// Object templates in real bundles, opened from the packed folder through the bundle
// manager, for the tests of everything that takes its templates from bundles.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "content/bundles/asset_bundle_manager.h"
#include "engine/content/asset_bundle.h"
#include "engine/content/bundle_test_support.h"
#include "engine/testing/driver.h"

namespace Korvane::testing {

// A template file whose root object carries a networked-object identity of that asset id.
inline std::string NetworkedTemplate(const std::string& name, int assetId) {
  return R"({"objects": [{"name": ")" + name + R"(", "components": [{"type": "NetworkIdentity", "fields": {"assetId": )" +
         std::to_string(assetId) + "}}]}]}";
}
inline std::string PlainTemplate(const std::string& name) { return R"({"objects": [{"name": ")" + name + R"("}]})"; }

class TemplateBundles : public ::testing::Test {
 protected:
  // Packs the files (bundle/asset.prefab ...) and opens each named bundle.
  void Open(const std::map<std::string, std::string>& files, const std::vector<std::string>& bundles) {
    OpenPacked(bundletest::PackTree(d.dataPath() / "site", files), bundles);
  }
  // Packs a data folder and opens the manager on it (no bundle yet).
  std::filesystem::path OpenFolder(const std::filesystem::path& dataFolder) {
    const engine::BundleBuildOptions options{dataFolder, d.dataPath() / "bundles", "Android", ""};
    const auto result = engine::BuildBundles(options);
    EXPECT_TRUE(result.ok) << result.error;
    OpenPacked(options.outputFolder / options.platform, {});
    return options.outputFolder / options.platform;
  }
  void OpenPacked(const std::filesystem::path& out, const std::vector<std::string>& bundles) {
    engine::StreamingAssets::SetPath(out.parent_path().string());
    AssetBundles::AssetBundleManagerBase::state().allowLoadFromFile = true;
    AssetBundles::AssetBundleManagerBase::SetBaseDownloadingURL(out.string());
    auto init = AssetBundles::AssetBundleManager::Initialize();
    ASSERT_TRUE(d.RunUntil([&] { return init->isDone(); }));
    for (const auto& bundle : bundles) {
      auto open = AssetBundles::AssetBundleManager::LoadAssetBundle(bundle);
      ASSERT_TRUE(d.RunUntil([&] { return open->isDone(); })) << bundle;
    }
  }
  // The template as the bundle holds it.
  engine::GameObject* Template(const std::string& bundle, const std::string& asset) {
    const auto loaded = AssetBundles::AssetBundleManager::LoadAsset<engine::TemplateAsset>(bundle, asset);
    return loaded ? loaded->gameObject.Get() : nullptr;
  }
  engine::testing::Driver d;
};

}  // namespace Korvane::testing

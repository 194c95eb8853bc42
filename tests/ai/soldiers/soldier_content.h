#pragma once
// The soldier's controller as a process finds it: the "character/animators" bundle of data/,
// baked as the content build does and packed into a folder, and each process's bundle
// manager pointed at that folder.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "character/animation/animator_info_bake.h"
#include "character/equipment/equipment_support.h"
#include "content/bundles/asset_bundle_manager.h"
#include "engine/content/bundle_test_support.h"

namespace soldier_test {

// Packs the bundles of data/ named `folders` under `root`, each animator controller baked as the
// content build bakes it, and returns the site, two levels below `root` (empty on a failure,
// which is reported).
inline std::filesystem::path PackDataFolders(const std::filesystem::path& root, const std::vector<std::string>& folders) {
  std::map<std::string, std::string> tree;
  for (const std::string& folder : folders) equipment_test::AddDataFolder(tree, folder);
  for (auto& [file, text] : tree) {
    if (!file.ends_with(".controller")) continue;
    const Korvane::AnimatorInfoBake baked = Korvane::BakeAnimatorInfo(text, file);
    EXPECT_TRUE(baked) << baked.error;
    if (!baked) return {};
    text = baked.text;
  }
  return bundletest::PackTree(root, tree);
}

// The bundle of data/ named `folder` under a fresh temporary folder named after `name`.
inline std::filesystem::path PackAnimators(const std::string& name, const std::string& folder) {
  return PackDataFolders(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid())), {folder});
}

inline std::filesystem::path PackSoldierAnimators(const std::string& name) {
  return PackAnimators(name, "character/animators");
}

// The current world's bundle manager reads from the site.
inline void PointBundlesAt(const std::filesystem::path& site) {
  engine::StreamingAssets::SetPath(site.parent_path().string());
  AssetBundles::AssetBundleManagerBase::state().allowLoadFromFile = true;
  AssetBundles::AssetBundleManagerBase::SetBaseDownloadingURL(site.string());
}

}  // namespace soldier_test

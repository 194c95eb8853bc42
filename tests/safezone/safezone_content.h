#pragma once
// The hub avatar's content as a process finds it: the "safezone" bundle of data/ (its
// controllers baked as the content build does) packed into a temporary folder that each
// world's bundle manager reads; the folder goes with the object.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "ai/soldiers/soldier_content.h"
#include "content/bundles/asset_bundle_manager.h"
#include "engine/testing/driver.h"

namespace safezone_test {

class SafeZoneBundle {
 public:
  explicit SafeZoneBundle(const std::string& name) : site_(soldier_test::PackAnimators(name, "safezone")) {}
  ~SafeZoneBundle() {
    if (!site_.empty()) std::filesystem::remove_all(site_.parent_path().parent_path());
  }
  SafeZoneBundle(const SafeZoneBundle&) = delete;
  SafeZoneBundle& operator=(const SafeZoneBundle&) = delete;

  bool packed() const { return !site_.empty(); }

  // Opens the bundle in the driver's current world (`in` runs a step there).
  template <class D>
  void Open(D& d, const std::function<void(const std::function<void()>&)>& in) {
    ASSERT_TRUE(packed());
    in([&] { soldier_test::PointBundlesAt(site_); });
    decltype(AssetBundles::AssetBundleManager::Initialize()) init;
    in([&] { init = AssetBundles::AssetBundleManager::Initialize(); });
    ASSERT_TRUE(d.RunUntil([&] { return init->isDone(); }, 600));
    decltype(AssetBundles::AssetBundleManager::LoadAssetBundle("")) open;
    in([&] { open = AssetBundles::AssetBundleManager::LoadAssetBundle("safezone"); });
    ASSERT_TRUE(d.RunUntil([&] { return open->isDone(); }, 600));
    ASSERT_FALSE(open->isError());
  }

 private:
  std::filesystem::path site_;
};

}  // namespace safezone_test

#include <gtest/gtest.h>

#include "content/bundles/bundles_test_support.h"
#include "content/bundles/content_info.h"

namespace {

using namespace AssetBundles;

// The project's own data/ packs, and the app opens it from its packaged folder.
TEST(ProjectDataTest, PacksAndOpensFromThePackagedFolder) {
  engine::testing::Driver d;
  engine::BundleBuildOptions options{KORVANE_DATA_DIR, d.dataPath() / "bundles", "Android", ""};
  const auto result = engine::BuildBundles(options);
  ASSERT_TRUE(result.ok) << result.error;
  ASSERT_FALSE(result.bundles.empty());

  engine::StreamingAssets::SetPath((d.dataPath() / "bundles").string());
  AssetBundleManagerBase::state().allowLoadFromFile = true;
  AssetBundleManagerBase::SetBaseDownloadingURL(Utility::GetStreamingAssetsPath() + "/" + Utility::GetPlatformName());
  auto init = AssetBundleManager::Initialize();
  ASSERT_TRUE(d.RunUntil([&] { return init->isDone(); }));
  ASSERT_TRUE(init->manifest()) << init->error();
  EXPECT_EQ(init->manifest()->GetAllAssetBundles(), result.bundles);
  for (const std::string& name : result.bundles) {
    auto open = AssetBundleManager::LoadAssetBundle(name);
    ASSERT_TRUE(d.RunUntil([&] { return open->isDone(); }));
    ASSERT_FALSE(open->isError()) << name << ": " << open->error();
  }
  auto overrider = AssetBundleInfoOverrider::LoadFromAssetBundle();
  ASSERT_TRUE(d.RunUntil([&] { return overrider->isDone(); }));
  EXPECT_TRUE(AssetBundleInfoOverrider::hasInstance());
}

}  // namespace

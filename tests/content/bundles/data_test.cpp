#include <gtest/gtest.h>

#include "content/bundles/bundles_test_support.h"
#include "content/bundles/bundle_settings.h"
#include "content/bundles/content_info.h"
#include "content/localization/localization_table.h"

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

  // The language source as the client loads it: the document's own list of sources.
  auto language = I2LanguageSourceSettings::LoadFromAssetBundle();
  ASSERT_TRUE(d.RunUntil([&] { return language->isDone(); }));
  ASSERT_FALSE(language->isError()) << language->error();
  ASSERT_TRUE(I2LanguageSourceSettings::hasInstance());
  ASSERT_FALSE(I2LanguageSourceSettings::instance()->languageSources.empty());
  I2LanguageSourceSettings::instance()->Initialize();
  auto& table = Korvane::LocalizationTable::instance();
  EXPECT_EQ(table.languages(), std::vector<std::string>{"English"});
  EXPECT_EQ(table.GetTranslation("Ammo_556"), "5.56 mm rounds");
  EXPECT_EQ(table.GetTranslation("LOADING"), "Loading");
}

}  // namespace

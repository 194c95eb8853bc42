/*
 * Checks how settings documents packed in bundles take effect once loaded: one keeps listed assets
 * in memory, the other fills the localization table. The fixture writes a packaged tree, and Load
 * steps the engine until the document has arrived. The remaining tests need no bundles and check
 * the clean-up of edited bundle names and the flags that select asset types.
 */
#include <gtest/gtest.h>

#include <climits>

#include "content/bundles/bundle_settings.h"
#include "content/bundles/bundles_test_support.h"
#include "content/localization/localization_table.h"

namespace {

using namespace AssetBundles;

class BundleSettingsTest : public ::testing::Test {
 protected:
  // The settings bundle names weapons as its dependency, so the material and sprite it lists can
  // be found. Missing has no file in the tree on purpose.
  void SetUp() override {
    ASSERT_TRUE(bundlestest::OpenPackagedTree(d, {
        {"weapons/Body.mat", R"({"shader": "Korvane/Lit"})"},
        {"weapons/Icon.sprite", R"({"texture": "Atlas"})"},
        {"settings/gamesettings/bundle.json", R"({"dependencies": ["weapons"]})"},
        {"settings/gamesettings/Unlit.shader", R"({"name": "Korvane/Unlit"})"},
        {"settings/gamesettings/PreloadSettings.json", R"({
            "materialsPreload": [{"assetBundleName": "weapons", "assetName": "Body"}],
            "spritesPreload": [{"assetBundleName": "weapons", "assetName": "Icon"}],
            "shadersPreload": [{"assetName": "Unlit"}],
            "gameObjectsPreload": [{"assetName": "Missing"}]})"},
        {"settings/languagesettings/I2LanguageSourceSettings.json", R"({"languageSources": [
            {"languages": ["English", "German"],
             "terms": [{"term": "Play", "texts": ["Play", "Spielen"]}, {"term": "Quit", "texts": ["Quit", "Beenden"]}]},
            {"languages": ["French", "English"],
             "terms": [{"term": "Quit", "texts": ["Quitter", "Exit"]}]}]})"}}));
  }
  template <class T>
  bool Load() {
    // The error is read only after the operation is done; running out of steps makes RunUntil
    // false, and so the result.
    auto op = T::LoadFromAssetBundle();
    return d.RunUntil([&] { return op->isDone(); }) && !op->isError();
  }
  engine::testing::Driver d;
};

TEST_F(BundleSettingsTest, PreloadSettingsKeepsEveryListedAssetItCouldLoad) {
  ASSERT_TRUE(Load<PreloadSettings>());
  const auto& held = PreloadSettings::instance()->preloadedAssets();
  // Four entries are listed and three are held, in the order materials, sprites, shaders. A
  // missing asset neither fails the load nor leaves a null gap.
  ASSERT_EQ(held.size(), 3u) << "the missing template is left out";
  EXPECT_EQ(held[0], AssetBundleManager::LoadAsset<engine::Material>("weapons", "Body"));
  EXPECT_EQ(held[1], AssetBundleManager::LoadAsset<engine::Sprite>("weapons", "Icon"));
  EXPECT_EQ(held[2], engine::Shader::Find("Korvane/Unlit")) << "an empty bundle name is the document's own";
}

TEST_F(BundleSettingsTest, LanguageSourcesFillTheLocalizationTable) {
  ASSERT_TRUE(Load<I2LanguageSourceSettings>());
  I2LanguageSourceSettings::instance()->Initialize();
  auto& table = Korvane::LocalizationTable::instance();
  // English occurs in both sources but is listed once, and French is added behind the languages
  // already known.
  EXPECT_EQ(table.languages(), (std::vector<std::string>{"English", "German", "French"}));
  EXPECT_EQ(table.currentLanguage(), "English");
  EXPECT_EQ(table.GetTranslation("Play"), "Play");
  // Texts are matched by the language order of their own source. The second one lists French
  // before English, so Quitter goes to French and Exit to English.
  EXPECT_EQ(table.GetTranslation("Quit"), "Exit") << "a later source replaces the term";
  ASSERT_TRUE(table.SetCurrentLanguage("German"));
  EXPECT_EQ(table.GetTranslation("Play"), "Spielen");
  EXPECT_EQ(table.GetTranslation("Quit"), "") << "the replacing source has no German text";
  ASSERT_TRUE(table.SetCurrentLanguage("French"));
  EXPECT_EQ(table.GetTranslation("Quit"), "Quitter");
}

TEST(DependentAssetBundleDefinitionTest, EditedNamesLoseWhatAFileNameCannotHoldAndBecomeLowerCase) {
  struct Case {
    const char* name;
    const char* variant;
    const char* cleanName;
    const char* cleanVariant;
  } cases[] = {
      {"Weapons/Rifles", "HD", "weapons/rifles", "hd"},
      {"My Weapons/Gold Skin", "Hi Res", "myweapons/goldskin", "hires"},
      {"a:b*c?d\"e<f>g|h\\i", "x/y:z", "abcdefghi", "xyz"},
      {"tab\there", "", "tabhere", ""},
  };
  // The slash is kept in a bundle name, where it separates folders, but removed from a variant:
  // x/y:z becomes xyz. Spaces, tabs and backslashes are dropped, not replaced.
  for (const Case& c : cases) {
    DependentAssetBundleDefinition definition;
    definition.assetBundleName = c.name;
    definition.assetBundleVariant = c.variant;
    definition.OnValidate();
    EXPECT_EQ(definition.assetBundleName, c.cleanName) << c.name;
    EXPECT_EQ(definition.assetBundleVariant, c.cleanVariant) << c.variant;
  }
}

TEST(DependentAssetBundleDefinitionTest, DefaultsTakeEveryKindAndTheFlagsKeepTheirValues) {
  DependentAssetBundleDefinition definition;
  EXPECT_TRUE(definition.persistent);
  for (AssetType type : {AssetType::Texture, AssetType::Lightmap, AssetType::Other}) EXPECT_TRUE(definition.Includes(type));
  // The smallest 32-bit value has just the top bit set, so Other is a flag of its own and overlaps
  // none of the lower ones.
  EXPECT_EQ(static_cast<int32_t>(AssetType::Other), INT32_MIN);
  EXPECT_EQ(static_cast<int32_t>(AssetType::Lightmap), 1024);
  EXPECT_EQ(static_cast<int32_t>(AssetType::Font), 256);
  definition.assetTypeMask = static_cast<AssetType>(static_cast<int32_t>(AssetType::Material) | static_cast<int32_t>(AssetType::Shader));
  EXPECT_TRUE(definition.Includes(AssetType::Shader));
  EXPECT_FALSE(definition.Includes(AssetType::Texture));
  definition.UpdatePersistentDependentObjects({"Body", "Barrel"});
  // The second call replaces the list, so Body and Barrel are gone and Stock alone remains.
  definition.UpdatePersistentDependentObjects({"Stock"});
  EXPECT_EQ(definition.persistentDependentObjects, (std::vector<std::string>{"Stock"}));
}

}  // namespace

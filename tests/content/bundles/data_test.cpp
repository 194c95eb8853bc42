/*
 * Checks the project's real content under KORVANE_DATA_DIR instead of a generated tree. The first
 * test builds it into bundles and opens them through the manager in the order that needs: packaged
 * folder and base address, then the manifest, then the bundles, then the documents inside them.
 * The other two read the source files directly and pack nothing. One parses the templates and
 * scenes, the other compares variants with their base and the hub scene with the templates placed
 * in it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "content/bundles/bundles_test_support.h"
#include "content/bundles/bundle_settings.h"
#include "content/bundles/content_info.h"
#include "content/localization/localization_table.h"
#include "engine/content/template_sources.h"
#include "engine/scene/scene_document.h"

namespace {

using namespace AssetBundles;

// The project's own data/ packs, and the app opens it from its packaged folder.
TEST(ProjectDataTest, PacksAndOpensFromThePackagedFolder) {
  engine::testing::Driver d;
  // The output folder and platform name given here have to agree with the address set below, which
  // is the packaged folder, a slash and GetPlatformName(). If they differ, the manifest is not
  // found.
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
  // Compares the whole lists, so a bundle that was built but is absent from the manifest fails,
  // and so does one that only the manifest names.
  EXPECT_EQ(init->manifest()->GetAllAssetBundles(), result.bundles);
  for (const std::string& name : result.bundles) {
    auto open = AssetBundleManager::LoadAssetBundle(name);
    ASSERT_TRUE(d.RunUntil([&] { return open->isDone(); }));
    ASSERT_FALSE(open->isError()) << name << ": " << open->error();
  }
  // A finished operation does not prove that a document was found, because a missing asset is no
  // error. That is why hasInstance() is checked as well.
  auto overrider = AssetBundleInfoOverrider::LoadFromAssetBundle();
  ASSERT_TRUE(d.RunUntil([&] { return overrider->isDone(); }));
  EXPECT_TRUE(AssetBundleInfoOverrider::hasInstance());

  // The language source as the client loads it: the document's own list of sources.
  auto language = I2LanguageSourceSettings::LoadFromAssetBundle();
  ASSERT_TRUE(d.RunUntil([&] { return language->isDone(); }));
  ASSERT_FALSE(language->isError()) << language->error();
  ASSERT_TRUE(I2LanguageSourceSettings::hasInstance());
  ASSERT_FALSE(I2LanguageSourceSettings::instance()->languageSources.empty());
  // The lookups below go to the LocalizationTable singleton and not to the document, so this call
  // has to come before them.
  I2LanguageSourceSettings::instance()->Initialize();
  auto& table = Korvane::LocalizationTable::instance();
  EXPECT_EQ(table.languages(), std::vector<std::string>{"English"});
  EXPECT_EQ(table.GetTranslation("Ammo_556"), "5.56 mm rounds");
  EXPECT_EQ(table.GetTranslation("LOADING"), "Loading");
}

// Every template and scene of data/ reads as the loader reads it: a merge of two changes to one
// template can give two objects the same id, which only a phone that opens it would find.
TEST(ProjectDataTest, EveryTemplateAndSceneReads) {
  engine::testing::Driver d;
  int read = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(KORVANE_DATA_DIR)) {
    const std::string extension = entry.path().extension().string();
    // extension() returns the last suffix with its dot, so "Arena.scene" gives ".scene". The
    // comparison is case-sensitive.
    if (!entry.is_regular_file() || (extension != ".prefab" && extension != ".scene")) continue;
    std::ifstream in(entry.path());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    engine::SceneDocument document;
    // EXPECT instead of ASSERT keeps the walk going, so one run names each file that fails to
    // parse.
    EXPECT_TRUE(document.Parse(text, entry.path().string())) << entry.path();
    ++read;
  }
  // With no matching files the loop would check nothing and pass. This demands that at least 101
  // were read.
  EXPECT_GT(read, 100);
}

// The player templates that differ only in who they are come from one base each, and the hub
// scene holds its templates' objects as they are written in their own bundles.
TEST(ProjectDataTest, VariantsAndPlacedTemplatesMatchTheirOneSource) {
  const std::filesystem::path data = KORVANE_DATA_DIR;
  // A failed read is reported here and then parsed as "{}", so the parser does not throw on
  // missing text. ordered_json keeps members in file order and compares them in that order, so two
  // objects with the same members in a different order are unequal.
  const auto read = [&](const std::string& file) {
    const engine::ContentDocument document = engine::ReadContentDocument(data, data / file);
    EXPECT_TRUE(document.ok) << document.error;
    return nlohmann::ordered_json::parse(document.ok ? document.text : "{}");
  };
  struct Variant {
    const char* file;
    const char* base;
    int64_t assetId;
  };
  for (const Variant& v : {Variant{"match/PvpTestFemalePlayer.prefab", "match/PvpTestPlayer.prefab", 175075236},
                           Variant{"match/PvpTestFakePlayer.prefab", "match/PvpTestPlayer.prefab", 561204893},
                           Variant{"match/PvpTestFakeFemalePlayer.prefab", "match/PvpTestPlayer.prefab", 561204894},
                           Variant{"match/PvpFakeFemalePlayer.prefab", "match/PvpFakePlayer.prefab", 561204896}}) {
    // The expected variant is the base with two changes: the first object's name, taken from the
    // file's stem, and the assetId of its NetworkIdentity. For the first row these are
    // "PvpTestFemalePlayer" and 175075236. Any other difference from the base fails the
    // comparison.
    nlohmann::ordered_json expected = read(v.base);
    nlohmann::ordered_json& root = expected["objects"][0];
    root["name"] = std::filesystem::path(v.file).stem().string();
    for (auto& component : root["components"])
      if (component["type"] == "NetworkIdentity") component["fields"]["assetId"] = v.assetId;
    EXPECT_EQ(read(v.file), expected) << v.file;
  }
  const nlohmann::ordered_json hub = read("scenes/SafeZone.scene")["objects"];
  for (const char* placed : {"safezone/HubNPCs.prefab", "ui/HubTutorialGuides.prefab", "ui/RaidNotice.prefab",
                             "safezone/MusicZones.prefab", "safezone/HubTV.prefab"}) {
    const nlohmann::ordered_json objects = read(placed)["objects"];
    ASSERT_FALSE(objects.empty()) << placed;
    // Finds the template's first object in the hub by comparing whole values. The template's other
    // objects must then follow it without gaps and in the same order.
    const auto first = std::find(hub.begin(), hub.end(), objects[0]);
    ASSERT_NE(first, hub.end()) << placed << " is not in the hub scene";
    // The distance is tested first because std::equal with three iterators does not know where the
    // hub list ends. If a template of three objects were matched at the next-to-last entry, the
    // distance would be 2, and && would stop before anything is read past the end.
    EXPECT_TRUE(std::distance(first, hub.end()) >= static_cast<std::ptrdiff_t>(objects.size()) &&
                std::equal(objects.begin(), objects.end(), first))
        << placed;
  }
}

}  // namespace

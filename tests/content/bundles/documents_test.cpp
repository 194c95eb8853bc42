/*
 * Tests settings documents that are loaded from bundles into an instance per type, the document
 * that overrides bundle addresses and hashes, and the saved record of bundle contents. For
 * settings, the manifest is initialized first, a load is started, and the instance is read after
 * the operation has been stepped to its end. The three document classes cover an asset that
 * exists, an attribute taken from a base class and an asset that does not exist. The remaining
 * tests work on their objects directly and open no bundle.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "content/bundles/bundle_documents.h"
#include "content/bundles/bundles_test_support.h"
#include "content/bundles/content_info.h"
#include "engine/prefs/files.h"

namespace {

using namespace AssetBundles;
using bundlestest::PipelineTest;

// Its attribute points at settings/general/TestSettings.json of the fixture's tree, which holds
// the value 42 and the label "general".
class TestSettings : public Document<TestSettings> {
  KORVANE_TYPE(TestSettings, void, "BundlesTest.TestSettings",
               DocumentAttribute("Settings", "settings/general", "TestSettings", "Assets/Settings"))
 public:
  int value = 0;
  std::string label;
  // Left out of DeclareFields, so it cannot be filled from the document. Any value but 0 comes
  // from OnEnable.
  int enabled = 0;
  void OnEnable() { ++enabled; }
  static void DeclareFields(engine::Fields<TestSettings>& f) {
    f.Field("value", &TestSettings::value).Field("label", &TestSettings::label);
  }
};

// Declares no attribute of its own: it inherits its base's.
class DerivedSettings : public TestSettings, public Document<DerivedSettings> {
  // Both bases bring in members of the same names, one set from Document<TestSettings> and one
  // from Document<DerivedSettings>. The using lines below choose the second set. Without them a
  // call such as DerivedSettings::instance() would be ambiguous.
  KORVANE_TYPE(DerivedSettings, TestSettings, "BundlesTest.DerivedSettings")
 public:
  using Document<DerivedSettings>::instance;
  using Document<DerivedSettings>::LoadFromAssetBundle;
  using Document<DerivedSettings>::assetName;
  using Document<DerivedSettings>::hasInstance;
};

// Names a bundle that the tree has and an asset that it lacks, so opening the bundle succeeds and
// only the asset lookup comes up empty.
class MissingSettings : public Document<MissingSettings> {
  KORVANE_TYPE(MissingSettings, void, "BundlesTest.MissingSettings",
               DocumentAttribute("Settings", "settings/general", "NoSuchAsset", ""))
 public:
  static void DeclareFields(engine::Fields<MissingSettings>&) {}
};

TEST_F(PipelineTest, SettingsDocumentsLoadOnceAndAreReadThroughTheirInstance) {
  EXPECT_FALSE(TestSettings::instance());
  EXPECT_FALSE(TestSettings::instance());
  // The error is logged on each read of an absent instance, not just on the first one: two reads,
  // two errors.
  EXPECT_EQ(d().capture().Count(engine::LogSeverity::Error, "Use LoadFromAssetBundle() first"), 2u);

  ASSERT_TRUE(InitializeManifest());
  auto op = TestSettings::LoadFromAssetBundle();
  // Has to be checked before the world is stepped, while the load cannot have completed yet.
  EXPECT_FALSE(op->isDone());
  // The download's own progress moves on the worker thread, so only "not finished" is certain here.
  EXPECT_LT(op->progress(), 1.0f) << "the inner operation exists at once and has not finished";
  ASSERT_TRUE(Wait(op));
  EXPECT_FALSE(op->isError()) << op->error();
  ASSERT_TRUE(TestSettings::hasInstance());
  EXPECT_EQ(TestSettings::instance()->value, 42);
  EXPECT_EQ(TestSettings::instance()->enabled, 1);

  EXPECT_EQ(DerivedSettings::assetName(), "TestSettings");
  // Both loads are started before either is waited for, and both want the bundle that the first
  // load opened. The derived type fills an instance of its own from the same asset.
  auto derived = DerivedSettings::LoadFromAssetBundle();
  auto missing = MissingSettings::LoadFromAssetBundle();
  ASSERT_TRUE(Wait(derived));
  ASSERT_TRUE(Wait(missing));
  EXPECT_EQ(DerivedSettings::instance()->value, 42);
  EXPECT_EQ(AssetBundleManagerBase::state().loadedAssetBundles.count("settings/general"), 1u) << "one opened bundle for both";
  EXPECT_FALSE(missing->isError()) << "a missing asset is no error";
  EXPECT_FALSE(MissingSettings::hasInstance());
}

// The operation is constructed directly, so nothing has given it an inner operation. A progress of
// 1 therefore does not by itself show that something was loaded.
TEST(LoadOperationProgressTest, IsOneBeforeTheInnerOperationExists) {
  LoadAssetBundleScriptableObjectOperation op;
  EXPECT_FLOAT_EQ(op.progress(), 1.0f);
  EXPECT_FALSE(op.isError());
}

// Under this driver the entries of platform 11 apply and those of platform 8 are ignored. The
// packaged folder is set first because the [StreamingAssetsPath] placeholder is replaced by it.
TEST(OverriderTest, PlaceholdersPlatformsAndTheLaterOverride) {
  engine::testing::Driver d;
  engine::StreamingAssets::SetPath("/app/data");
  AssetBundleInfoOverrider doc;
  ASSERT_TRUE(engine::FromJson(R"({"platformAssetBundleInfoOverrides": [
      {"platform": 11, "overrides": [
          {"assetBundleName": "a.bundle", "overrideBaseDownloadingUrl": true, "baseDownloadingUrl": "[StreamingAssetsPath]/[PlatformName]"},
          {"assetBundleName": "b.bundle", "overrideHash": true, "version": "1"},
          {"assetBundleName": "b.bundle", "overrideHash": true, "version": "7"},
          {"assetBundleName": "c.bundle", "overrideHash": true, "version": ""},
          {"assetBundleName": "d.bundle", "overrideBaseDownloadingUrl": true, "baseDownloadingUrl": ""}]},
      {"platform": 8, "overrides": [{"assetBundleName": "e.bundle", "overrideHash": true, "version": "1"}]}]})", doc));
  // Called by hand because the document was read from text here and not through a load operation.
  // The lookups come after it.
  doc.OnEnable();
  std::string url;
  engine::Hash128 hash;
  EXPECT_TRUE(doc.GetBaseDownloadingUrlOverride("a.bundle", url));
  // "[StreamingAssetsPath]" becomes "/app/data", "[PlatformName]" becomes "Android", and a closing
  // slash is added. The next line passes an address that already ends in a slash and gets the same
  // result, so the slash is not doubled.
  EXPECT_EQ(url, "/app/data/Android/");
  EXPECT_EQ(doc.ParseBaseDownloadingUrl("[StreamingAssetsPath]/[PlatformName]/"), url);
  EXPECT_TRUE(doc.GetHashOverride("b.bundle", hash));
  // The hash is computed from the bundle name, an underscore and the version. Of the two entries
  // for b.bundle the later one counts, so version 7 is used and version 1 is dropped.
  EXPECT_EQ(hash, engine::Hash128::Compute("b.bundle_7"));
  // hash and url are reused from the lookups above, so here it is the return value that tells
  // whether an override exists.
  EXPECT_FALSE(doc.GetHashOverride("c.bundle", hash)) << "an empty version pins nothing";
  EXPECT_FALSE(doc.GetBaseDownloadingUrlOverride("d.bundle", url)) << "an empty address moves nothing";
  EXPECT_FALSE(doc.GetHashOverride("e.bundle", hash)) << "another platform's override";
  RuntimeAssetBundleInfoOverride info;
  EXPECT_FALSE(doc.GetInfoOverride("zzz", info));
  EXPECT_TRUE(info.assetBundleName.empty());
}

TEST(ContentInfoTest, ReadsTheRecordOrEmptiesIt) {
  engine::testing::Driver d;
  struct Case {
    const char* json;
    size_t entries;
  };
  // The first record has three names but only two different ones, hence 2 entries. The others are
  // rejected as a whole: version 1, two names with a single info, text that is not JSON, and a
  // string where an array belongs.
  const Case cases[] = {
      {R"({"version": 0, "serializedContents": ["a", "b", "a"],
           "serializedContentInfos": [{"bytes": 1, "hashString": "x"}, {"bytes": 2}, {"bytes": 3}]})", 2},
      {R"({"version": 1, "serializedContents": ["a"], "serializedContentInfos": [{"bytes": 1}]})", 0},
      {R"({"version": 0, "serializedContents": ["a", "b"], "serializedContentInfos": [{"bytes": 1}]})", 0},
      {R"(not json)", 0},
      {R"({"serializedContents": "a"})", 0},
  };
  for (const Case& c : cases) {
    DownloadContentInfo info;
    // An entry from before the read must not survive it. A rejected record leaves 0 entries, not
    // this one.
    info.contentInfos["stale"] = ContentInfo({}, 9);
    info.FromJson(c.json);
    EXPECT_EQ(info.contentInfos.size(), c.entries) << c.json;
  }
  DownloadContentInfo info;
  info.FromJson(cases[0].json);
  EXPECT_EQ(info.contentInfos.at("a").bytes, 3u) << "a repeated name keeps its last entry";

  const auto file = d.dataPath() / DownloadContentInfo::DefaultName;
  DownloadContentInfo saved(file.string());
  saved.contentInfos["props.bundle"] = ContentInfo(engine::Hash128::Compute("p"), 1234);
  saved.Save();
  std::string text;
  ASSERT_TRUE(engine::ReadFile(file.string(), text));
  // With these arguments the parser returns a discarded value instead of throwing, so the check
  // below can fail with the file's text in its message.
  const auto stored = nlohmann::ordered_json::parse(text, nullptr, false);
  ASSERT_TRUE(stored.is_object()) << text;
  std::vector<std::string> keys;
  for (const auto& [key, value] : stored.items()) keys.push_back(key);
  // The order of the keys in the file is part of the check. Plain json would sort them by name and
  // hide a change of order.
  EXPECT_EQ(keys, (std::vector<std::string>{"version", "serializedContents", "serializedContentInfos"})) << text;
  EXPECT_EQ(stored["version"], 0);
  EXPECT_EQ(stored["serializedContents"], nlohmann::ordered_json::array({"props.bundle"}));
  EXPECT_EQ(stored["serializedContentInfos"],
            nlohmann::ordered_json::parse(R"([{"bytes": 1234, "hashString": ")" + engine::Hash128::Compute("p").ToString() + R"("}])"));
  // A second object reads the file back, so its values can only have come from disk. The hash has
  // to survive being written as a string.
  DownloadContentInfo loaded(file.string());
  loaded.Load();
  EXPECT_EQ(loaded.contentInfos.at("props.bundle").bytes, 1234u);
  EXPECT_EQ(loaded.contentInfos.at("props.bundle").hash, engine::Hash128::Compute("p"));
}

}  // namespace

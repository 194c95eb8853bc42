/*
 * Follows content from source files to live objects: hashes and archives as bytes, manifests as
 * JSON, then whole bundles that are built, opened, loaded from and unloaded. The first tests feed
 * text or bytes straight to the readers. The bundle tests on the fixture write a small tree below
 * the driver's data folder, pack it and open the result. Asynchronous work moves on when the
 * driver is stepped, so the number of steps there is part of what is checked.
 */
#include <gtest/gtest.h>

#include "engine/content/asset_bundle.h"
#include "engine/content/bundle_archive.h"
#include "engine/content/bundle_builder.h"
#include "engine/content/hash128.h"
#include "engine/content/caching.h"
#include "engine/core/game_object.h"
#include "engine/scene/scene_async.h"
#include "engine/scene/scene_manager.h"
#include "engine/testing/driver.h"
#include "engine/content/bundle_test_support.h"

namespace {

using namespace engine;
using bundletest::PackTree;
using bundletest::ReadAll;

struct Settings {
  int volume = 1;
  std::string title = "none";
  static void DeclareFields(Fields<Settings>& f) { f.Field("volume", &Settings::volume).Field("title", &Settings::title); }
};

TEST(Hash128Test, TextFormRoundTripsAndRejectsAnythingElse) {
  // Words are stored low byte first: 0x04030201 is written as 01020304, so the four words together
  // spell the bytes 01 to 10 in hex order.
  const Hash128 h(0x04030201u, 0x08070605u, 0x0c0b0a09u, 0x100f0e0du);
  EXPECT_EQ(h.ToString(), "0102030405060708090a0b0c0d0e0f10");
  EXPECT_EQ(Hash128::Parse(h.ToString()), h);
  EXPECT_EQ(Hash128::Parse("0102030405060708090A0B0C0D0E0F10"), h);
  // Parse gives no error text: what it refuses comes back as an invalid hash. The cases are empty,
  // too short, 32 characters ending in a g, and two digits too many.
  for (const char* bad : {"", "01", "0102030405060708090a0b0c0d0e0f1g", "0102030405060708090a0b0c0d0e0f1000"})
    EXPECT_FALSE(Hash128::Parse(bad).isValid()) << bad;
  EXPECT_FALSE(Hash128().isValid());
  EXPECT_TRUE(Hash128(0, 0, 0, 1).isValid());
  EXPECT_EQ(Hash128::Compute("abc"), Hash128::Compute("abc"));
  EXPECT_NE(Hash128::Compute("abc"), Hash128::Compute("abd"));
  EXPECT_EQ(Hash128::Compute("").ToString(), "e3b0c44298fc1c149afbf4c8996fb924");
}

TEST(BundleArchiveTest, RoundTripsEveryKind) {
  BundleArchive archive;
  archive.name = "settings/general";
  // The blob's length is given because its first byte is zero: made from the bare literal, the
  // string would end there and be empty.
  archive.entries = {{"A.json", AssetKind::Document, "{\"x\":1}"},
                     {"Level.scene", AssetKind::Scene, "{}"},
                     {"blob.bin", AssetKind::Text, std::string("\0\1\2", 3)}};
  BundleArchive back;
  std::string error;
  ASSERT_TRUE(BundleArchive::Read(archive.Write(), back, &error)) << error;
  EXPECT_EQ(back.name, "settings/general");
  ASSERT_EQ(back.entries.size(), 3u);
  EXPECT_EQ(back.entries[2].bytes, std::string("\0\1\2", 3));
  EXPECT_EQ(back.entries[1].kind, AssetKind::Scene);
}

TEST(BundleArchiveTest, TruncatedOrDamagedArchivesAreRefusedWithAReason) {
  BundleArchive archive;
  archive.name = "props";
  archive.entries = {{"A.json", AssetKind::Document, "{\"x\":1}"}, {"B.txt", AssetKind::Text, "hello"}};
  const std::string good = archive.Write();
  std::vector<std::string> cases = {"", "KVBUNDLE", good.substr(0, good.size() - 1), good.substr(0, 20),
                                    good + "x", "not an archive at all, just text"};
  // Bytes 0, 7, 14 and so on are changed one at a time. XOR with a value other than zero cannot
  // give the same byte back, so no copy equals the good archive.
  for (size_t i = 0; i < good.size(); i += 7) {
    std::string flipped = good;
    flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);
    cases.push_back(flipped);
  }
  for (const std::string& bytes : cases) {
    BundleArchive out;
    std::string error;
    EXPECT_FALSE(BundleArchive::Read(bytes, out, &error)) << bytes.size();
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(out.entries.empty());
  }
}

TEST(ManifestTest, MalformedOrEscapingManifestsAreRefused) {
  // Wrong shapes and types come first, then names that are no plain relative path. The backslash
  // and the zero byte are written as JSON escapes, so the C string stays whole and the character
  // appears when the JSON is parsed.
  const char* cases[] = {
      "", "[]", "{}", R"({"bundles": 3})", R"({"bundles": [{}]})", R"({"bundles": [{"name": 7}]})",
      R"({"bundles": [{"name": ""}]})", R"({"bundles": [{"name": "a", "dependencies": "b"}]})",
      R"({"bundles": [{"name": "a", "dependencies": [1]}]})", R"({"bundles": [{"name": "a", "allDependencies": ["../b"]}]})",
      R"({"bundles": [{"name": "a/./b"}]})", R"({"bundles": [{"name": "a//b"}]})", R"({"bundles": [{"name": "/a"}]})",
      R"({"bundles": [{"name": "a\\b"}]})", R"({"bundles": [{"name": "a\u0000b"}]})",
  };
  for (const char* text : cases) {
    AssetBundleManifest manifest;
    std::string error;
    EXPECT_FALSE(AssetBundleManifest::FromJson(text, manifest, &error)) << text;
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(manifest.entries().empty());
  }
  AssetBundleManifest ok;
  ASSERT_TRUE(AssetBundleManifest::FromJson(
      R"({"bundles": [{"name": "shared/common.bundle", "hash": "not hex", "extra": 1}]})", ok));
  EXPECT_FALSE(ok.GetAssetBundleHash("shared/common.bundle").isValid()) << "an unreadable hash is no hash";
}

// Every bundle a manifest names costs the client a size query and a download.
TEST(ManifestTest, AManifestNamingMoreBundlesThanAClientTakesIsRefused) {
  // A count of 2 gives {"bundles": [{"name": "b0"},{"name": "b1"}]}, with the comma put before
  // each name but the first.
  auto manifestOf = [](std::size_t count) {
    std::string text = "{\"bundles\": [";
    for (std::size_t i = 0; i < count; ++i) text += (i ? ",{\"name\": \"b" : "{\"name\": \"b") + std::to_string(i) + "\"}";
    return text + "]}";
  };
  AssetBundleManifest manifest;
  std::string error;
  EXPECT_TRUE(AssetBundleManifest::FromJson(manifestOf(AssetBundleManifest::kMaxBundles), manifest, &error)) << error;
  EXPECT_FALSE(AssetBundleManifest::FromJson(manifestOf(AssetBundleManifest::kMaxBundles + 1), manifest, &error));
  EXPECT_NE(error.find("more than the 1024 a client takes"), std::string::npos) << error;
  // The manifest was filled by the accepted text above, so this shows that a refusal also empties
  // what was there before.
  EXPECT_TRUE(manifest.entries().empty());
}

class BundleFixture : public ::testing::Test {
 protected:
  // Declared before root, whose initial value asks it for the data folder; members are set up in
  // the order they are declared.
  engine::testing::Driver d;
  std::filesystem::path root = d.dataPath() / "work";
};

TEST_F(BundleFixture, BuildPacksFoldersIntoBundlesWithTransitiveDependencies) {
  // A chain: a names b, and b names Shared/Common, so the shared bundle reaches a only through b.
  // Folder paths become lower-case bundle names with the extension added, and empty_parent, which
  // has no file of its own, gives no bundle.
  const auto out = PackTree(root, {{"a/Doc.json", R"({"volume": 7, "title": "A"})"},
                                   {"a/bundle.json", R"({"dependencies": ["b"]})"},
                                   {"b/Notes.txt", "hello"},
                                   {"b/bundle.json", R"({"dependencies": ["Shared/Common"]})"},
                                   {"Shared/Common/Other.json", "{}"},
                                   {"empty_parent/child/X.txt", "x"}},
                            "bundle");
  // The manifest sits in a bundle named after the platform, without the extension the others get.
  auto manifestBundle = AssetBundle::LoadFromFile(out / "Android");
  ASSERT_TRUE(manifestBundle);
  auto manifest = manifestBundle->LoadAsset<AssetBundleManifest>("AssetBundleManifest");
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->GetAllAssetBundles(),
            (std::vector<std::string>{"a.bundle", "b.bundle", "empty_parent/child.bundle", "shared/common.bundle"}));
  EXPECT_EQ(manifest->GetDirectDependencies("a.bundle"), std::vector<std::string>{"b.bundle"});
  EXPECT_EQ(manifest->GetAllDependencies("a.bundle"), (std::vector<std::string>{"b.bundle", "shared/common.bundle"}));
  EXPECT_EQ(manifest->GetAssetBundleHash("a.bundle"), Hash128::Compute(ReadAll(out / "a.bundle")));
  EXPECT_FALSE(manifest->GetAssetBundleHash("missing").isValid());

  auto a = AssetBundle::LoadFromFile(out / "a.bundle");
  ASSERT_TRUE(a);
  auto doc = a->LoadAsset<Settings>("Doc");
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->volume, 7);
  EXPECT_EQ(doc->title, "A");
  EXPECT_EQ(a->LoadAsset<Settings>("Doc.json"), doc) << "one object per asset and type";
  // Packed without its layout whitespace: the document a phone downloads is the data file's, smaller.
  EXPECT_EQ(a->LoadAsset<TextAsset>("Doc")->text, R"({"volume":7,"title":"A"})");
  EXPECT_FALSE(a->LoadAsset<Settings>("Missing"));
  auto b = AssetBundle::LoadFromFile(out / "b.bundle");
  EXPECT_FALSE(b->LoadAsset<Settings>("Notes")) << "a text is no document";
  EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles().size(), 3u);
  // Unload(true) closes the bundle and drops its own hold on the objects, so its count falls to 0,
  // while doc still holds the object it was given.
  a->Unload(true);
  EXPECT_FALSE(a->isLoaded());
  EXPECT_EQ(a->loadedObjectCount(), 0u);
  EXPECT_EQ(doc->volume, 7) << "a holder keeps its object";
  EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles().size(), 2u);
}

TEST_F(BundleFixture, BuildRefusesBadTrees) {
  struct Case {
    std::map<std::string, std::string> files;
    const char* fragment;
  };
  // An asset's name leaves out the extension, so X.json and X.txt clash. The folder android
  // differs from the platform name in case alone, and is refused too.
  const std::vector<Case> cases = {
      {{{"a/X.json", "{not json"}}, "not valid JSON"},
      // A reader would keep one of the two lists: the object would lose the other's components.
      {{{"a/X.prefab", R"({"objects": [{"name": "A", "components": [], "children": [], "components": []}]})"}},
       "names \"components\" twice"},
      {{{"a/X.json", "{}"}, {"a/X.txt", "dup"}}, "asset name X"},
      {{{"a/X.txt", "x"}, {"a/bundle.json", R"({"dependencies": ["zzz"]})"}}, "no bundle"},
      {{{"a/X.txt", "x"}, {"a/bundle.json", R"({"dependencies": ["b"]})"},
        {"b/Y.txt", "y"}, {"b/bundle.json", R"({"dependencies": ["a"]})"}}, "cycle"},
      {{{"bad name/X.txt", "x"}}, "characters"},
      {{{"android/X.txt", "x"}}, "reserved"},
  };
  for (const Case& c : cases) {
    // Start from an empty folder: the broken a/X.json of the first case would otherwise stay in
    // later trees and fail them for the wrong reason.
    std::filesystem::remove_all(root);
    bundletest::WriteTree(root / "data", c.files);
    BundleBuildOptions options{root / "data", root / "out", "Android", ""};
    // BuildBundles is called directly because PackTree expects the build to succeed and would fail
    // the test here.
    const auto result = BuildBundles(options);
    EXPECT_FALSE(result.ok) << c.fragment;
    EXPECT_NE(result.error.find(c.fragment), std::string::npos) << result.error;
  }
}

TEST_F(BundleFixture, VariantsNameTheFullBundle) {
  // The variant is put in lower case and becomes the ending: props with HD gives the file
  // props.hd, and that full name is what the manifest lists.
  const auto out = PackTree(root, {{"props/A.txt", "a"}, {"props/bundle.json", R"({"variant": "HD"})"}});
  auto manifest = AssetBundle::LoadFromFile(out / "Android")->LoadAsset<AssetBundleManifest>("AssetBundleManifest");
  EXPECT_EQ(manifest->GetAllAssetBundlesWithVariant(), std::vector<std::string>{"props.hd"});
  EXPECT_TRUE(std::filesystem::exists(out / "props.hd"));
}

TEST_F(BundleFixture, AsynchronousOpensAndLoadsFinishNoEarlierThanTheNextFrame) {
  const auto out = PackTree(root, {{"a/Doc.json", R"({"volume": 3})"}});
  // A frame finishes the opening, not the call, even for a small local file; a caller has to wait
  // for isDone before using the bundle.
  auto open = AssetBundle::LoadFromFileAsync(out / "a");
  EXPECT_FALSE(open->isDone());
  d.Step();
  ASSERT_TRUE(open->isDone());
  ASSERT_TRUE(open->assetBundle());
  auto load = open->assetBundle()->LoadAssetAsync<Settings>("Doc");
  d.Step();  // asked between frames: done in the next one
  ASSERT_TRUE(load->isDone());
  EXPECT_EQ(load->asset<Settings>()->volume, 3);
  EXPECT_FALSE(load->asset<TextAsset>()) << "a request answers only for its type";

  // A file that is not there still ends the request. isDone says that it is over, not that it
  // worked: the bundle is null and error holds the reason.
  auto missing = AssetBundle::LoadFromFileAsync(out / "nothing");
  d.Step();
  EXPECT_TRUE(missing->isDone());
  EXPECT_FALSE(missing->assetBundle());
  EXPECT_FALSE(missing->error().empty());
}

TEST_F(BundleFixture, ScenesOfAnOpenBundleLoadByName) {
  const auto out = PackTree(root, {{"scenes/Arena.scene", R"({"objects": [{"name": "Floor"}]})"}});
  auto bundle = AssetBundle::LoadFromFile(out / "scenes");
  ASSERT_TRUE(bundle->isStreamedSceneAssetBundle());
  EXPECT_EQ(bundle->GetAllScenePaths(), std::vector<std::string>{"Arena"});
  SceneManager::LoadScene("Arena");
  d.Step();
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Arena");
  EXPECT_TRUE(GameObject::Find("Floor"));
}

TEST_F(BundleFixture, AsyncSceneProgressHoldsAtNineTenthsUntilActivation) {
  const auto out = PackTree(root, {{"scenes/Arena.scene", R"({"objects": [{"name": "Floor"}]})"}});
  auto bundle = AssetBundle::LoadFromFile(out / "scenes");
  auto op = SceneAsync::LoadSceneAsync("Arena");
  ASSERT_TRUE(op);
  // Set before a frame runs: left at its default, the scene would come in on the second step, as
  // the direct load below shows.
  op->allowSceneActivation = false;
  EXPECT_EQ(op->progress(), 0.0f);
  // Several frames, since a load that is not held back also shows 0.9 for one frame. The scene's
  // objects must stay out of reach until activation is allowed.
  for (int i = 0; i < 4; ++i) {
    d.Step();
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->isDone());
    EXPECT_FALSE(GameObject::Find("Floor"));
  }
  op->allowSceneActivation = true;
  d.Step();
  EXPECT_TRUE(op->isDone());
  EXPECT_EQ(op->progress(), 1.0f);
  EXPECT_TRUE(GameObject::Find("Floor"));

  auto direct = SceneAsync::LoadSceneAsync("Arena");
  d.Step();
  EXPECT_FLOAT_EQ(direct->progress(), 0.9f) << "one frame always shows 0.9";
  d.Step();
  EXPECT_TRUE(direct->isDone());
  EXPECT_FALSE(SceneAsync::LoadSceneAsync("Nowhere"));
}

TEST_F(BundleFixture, TemplatesSleepInTheirBundleAndGoWithItsObjects) {
  const auto out = PackTree(root, {{"props/Crate.prefab", R"({"objects": [{"name": "Crate", "children": [{"name": "Lid"}]}]})"},
                                   {"props/Twins.prefab", R"({"objects": [{"name": "One"}, {"name": "Two"}]})"}});
  auto bundle = AssetBundle::LoadFromFile(out / "props");
  auto crate = bundle->LoadAsset<TemplateAsset>("Crate");
  ASSERT_TRUE(crate && crate->gameObject);
  EXPECT_FALSE(crate->gameObject->activeInHierarchy()) << "a template sleeps";
  EXPECT_FALSE(GameObject::Find("Crate"));
  GameObject* copy = Object::Instantiate(crate->gameObject.Get());
  ASSERT_TRUE(copy);
  EXPECT_TRUE(copy->activeInHierarchy());
  EXPECT_TRUE(copy->transform()->Find("Lid"));
  EXPECT_FALSE(bundle->LoadAsset<TemplateAsset>("Twins")) << "a template has one root";
  EXPECT_EQ(bundle->LoadAsset<TemplateAsset>("Crate"), crate);

  bundle->Unload(true);
  // crate still holds the asset, yet the object it points to is gone after this frame: holding a
  // template does not keep its object alive.
  d.Step();
  EXPECT_FALSE(crate->gameObject) << "unloading with the objects destroys the template";
  EXPECT_TRUE(Ref<GameObject>(copy)) << "copies in scenes stay";
}

TEST_F(BundleFixture, CacheNamesThatCouldLeaveTheCacheFolderAreRefused) {
  const Hash128 v = Hash128::Compute("x");
  // None of these is a single plain folder name. Storing, finding the path and listing versions
  // are checked apart, as a caller may use one without the others.
  for (const char* bad : {"", ".", "..", "a/b", "..\\x", "a\\b", "c:", "line\nbreak"}) {
    std::string error;
    EXPECT_FALSE(Caching::Store(bad, v, "bytes", &error)) << bad;
    EXPECT_TRUE(Caching::PathOf(bad, v).empty());
    std::vector<Hash128> versions;
    Caching::GetCachedVersions(bad, versions);
    EXPECT_TRUE(versions.empty());
  }
  EXPECT_FALSE(Caching::Store("ok", Hash128(), "bytes")) << "a version is needed";
  ASSERT_TRUE(Caching::Store("player", v, "bytes"));
  EXPECT_TRUE(Caching::IsVersionCached("player", v));
  std::vector<Hash128> versions;
  Caching::GetCachedVersions("player", versions);
  EXPECT_EQ(versions, std::vector<Hash128>{v});
  EXPECT_EQ(Caching::PathOf("player", v).parent_path().parent_path(), Caching::cachePath());
  EXPECT_TRUE(Caching::ClearCache());
  EXPECT_FALSE(Caching::IsVersionCached("player", v));
}

}  // namespace

/*
 * Checks that the files of a bundle come out as typed objects, that controllers share the clips
 * they name, and that an archive stores an asset's kind as a byte of its own. The fixture packs
 * files of different kinds into one bundle and opens it, so its tests go straight to loading. The
 * first clip test opens its two bundles one after the other, since a controller's clips are looked
 * for when it is loaded.
 */
#include <gtest/gtest.h>

#include "engine/anim/animation_clip.h"
#include "engine/anim/animator_controller.h"
#include "engine/content/asset_bundle.h"
#include "engine/content/bundle_test_support.h"
#include "engine/content/resources.h"
#include "engine/testing/driver.h"

namespace {

using namespace engine;

class RenderAssetsTest : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps googletest from running the test body, so the tests may use bundle
  // without checking it.
  void SetUp() override {
    out = bundletest::PackTree(d.dataPath() / "site", {
        {"art/Body.mat", R"({"shader": "Korvane/Unlit", "renderQueue": 2450, "floats": [{"name": "_Gloss", "value": 0.5}]})"},
        {"art/Icon.sprite", R"({"texture": "Atlas", "rect": {"x": 0, "y": 0, "width": 32, "height": 16}})"},
        {"art/Atlas.texture", R"({"width": 256, "height": 128})"},
        {"art/Unlit.shader", R"({"name": "Korvane/Unlit", "renderQueue": 3000})"},
        {"art/Hull.mesh", R"({"vertices": [{"x": 0, "y": 0, "z": 0}, {"x": 1, "y": 0, "z": 0}], "triangles": [0, 1, 0]})"},
        {"art/Rig.controller", R"({"layers": [{"name": "Base", "stateMachine": {"states": [{"name": "Idle"}]}}]})"},
        {"art/Notes.txt", "plain"}});
    bundle = AssetBundle::LoadFromFile(out / "art");
    ASSERT_TRUE(bundle);
  }
  engine::testing::Driver d;
  std::filesystem::path out;
  std::shared_ptr<AssetBundle> bundle;
};

TEST_F(RenderAssetsTest, EachKindLoadsAsItsTypeAndTakesItsAssetName) {
  auto material = bundle->LoadAsset<Material>("Body");
  ASSERT_TRUE(material);
  // Body.mat gives no name in its document, so this one comes from the file name. The queue 2450
  // is the material's own and stands, although its shader's file declares 3000.
  EXPECT_EQ(material->name, "Body");
  EXPECT_EQ(material->shader, "Korvane/Unlit");
  EXPECT_EQ(material->renderQueue, RenderQueue::AlphaTest);
  EXPECT_FLOAT_EQ(material->GetFloat("_Gloss"), 0.5f);
  auto sprite = bundle->LoadAsset<Sprite>("Icon");
  ASSERT_TRUE(sprite);
  EXPECT_EQ(sprite->texture, "Atlas");
  EXPECT_FLOAT_EQ(sprite->rect.width, 32);
  auto texture = bundle->LoadAsset<Texture2D>("Atlas");
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->width, 256);
  auto mesh = bundle->LoadAsset<Mesh>("Hull");
  ASSERT_TRUE(mesh);
  EXPECT_EQ(mesh->vertices.size(), 2u);
  EXPECT_TRUE(bundle->LoadAsset<AnimatorController>("Rig"));
}

TEST_F(RenderAssetsTest, AnAssetOfAnotherKindIsNotLoadedAsThatType) {
  EXPECT_FALSE(bundle->LoadAsset<Sprite>("Body"));
  EXPECT_FALSE(bundle->LoadAsset<Material>("Icon"));
  EXPECT_FALSE(bundle->LoadAsset<Material>("Notes"));
  EXPECT_FALSE(bundle->LoadAsset<AnimatorController>("Hull"));
  EXPECT_TRUE(bundle->LoadAsset<TextAsset>("Body")) << "the bytes of any asset stay readable";
}

TEST_F(RenderAssetsTest, ALoadedShaderIsFoundByNameWhileItIsHeld) {
  // An open bundle is not enough: the shader is found by name once it has been loaded.
  EXPECT_FALSE(Shader::Find("Korvane/Unlit"));
  auto shader = bundle->LoadAsset<Shader>("Unlit");
  ASSERT_TRUE(shader);
  EXPECT_EQ(Shader::Find("Korvane/Unlit"), shader);
  EXPECT_EQ(shader->renderQueue, RenderQueue::Transparent);
  // Two holders have to let go before the name is gone: the test's own pointer and the bundle.
  shader.reset();
  bundle->Unload(true);
  EXPECT_FALSE(Shader::Find("Korvane/Unlit"));
}

TEST_F(RenderAssetsTest, UnloadingAnAssetMakesItsBundleReadItAnew) {
  auto first = bundle->LoadAsset<Material>("Body");
  EXPECT_EQ(bundle->LoadAsset<Material>("Body"), first);
  const size_t before = bundle->loadedObjectCount();
  // first keeps the old object alive, so its address cannot be used again and the comparison below
  // proves that the second load made a new one.
  Resources::UnloadAsset(first.get());
  EXPECT_EQ(bundle->loadedObjectCount(), before - 1);
  EXPECT_EQ(Resources::unloadAssetCount(), 1);
  auto second = bundle->LoadAsset<Material>("Body");
  ASSERT_TRUE(second);
  EXPECT_NE(second, first);
}

// A clip document with one event, as the clip loader reads it.
std::string ClipDocument(const std::string& name, float length) {
  // Run with 0.8f gives {"name": "Run", "length": 0.800000}, as std::to_string writes six
  // decimals.
  return R"({"name": ")" + name + R"(", "length": )" + std::to_string(length) + "}";
}

// The clip's name goes in twice: clipAssets asks for the asset, and the state's motion refers to
// it by name.
std::string ControllerNaming(const std::string& clip) {
  return R"({"clipAssets": [")" + clip + R"("], "layers": [{"name": "Base", "stateMachine": {"states": [{"name": "Run", "motion": ")" +
         clip + R"("}]}}]})";
}

TEST(ClipAssetsTest, ControllersShareTheClipAssetsTheyNameFromTheirBundleOrAnOpenOne) {
  engine::testing::Driver d;
  const auto out = bundletest::PackTree(d.dataPath() / "site", {
      {"anims/Run.anim", ClipDocument("Run", 0.8f)},
      {"anims/Walk.anim", ClipDocument("Walk", 1.2f)},
      {"soldier/Soldier.controller", ControllerNaming("Run")},
      {"soldier/Rifleman.controller", ControllerNaming("Run")},
      {"soldier/Walker.controller", ControllerNaming("Walk")},
      {"soldier/Lost.controller", ControllerNaming("Sprint")}});
  auto soldier = AssetBundle::LoadFromFile(out / "soldier");
  ASSERT_TRUE(soldier);
  // The clips' bundle is not open yet.
  EXPECT_FALSE(soldier->LoadAsset<AnimatorController>("Walker"));
  EXPECT_GE(d.capture().Count(LogSeverity::Error, "clipAssets[0]: no clip asset named 'Walk'"), 1u);

  auto anims = AssetBundle::LoadFromFile(out / "anims");
  ASSERT_TRUE(anims);
  // Nothing has been loaded from anims so far: that the bundle is open is enough for both
  // controllers to find Run.
  auto first = soldier->LoadAsset<AnimatorController>("Soldier");
  auto second = soldier->LoadAsset<AnimatorController>("Rifleman");
  ASSERT_TRUE(first && second);
  ASSERT_EQ(first->clips.size(), 1u);
  EXPECT_EQ(first->clips[0], second->clips[0]) << "one clip object, shared";
  EXPECT_EQ(first->clips[0], anims->LoadAsset<AnimationClip>("Run"));
  EXPECT_FLOAT_EQ(first->clips[0]->length, 0.8f);
  EXPECT_FALSE(soldier->LoadAsset<AnimatorController>("Lost"));
  EXPECT_FALSE(anims->LoadAsset<AnimatorController>("Run")) << "a clip is no controller";
}

TEST(ClipAssetsTest, ControllersNamingClipAssetsOutsideABundleAreRefused) {
  engine::testing::Driver d;
  const auto loaded = AnimatorController::Load(ControllerNaming("Run"), "Loose.controller");
  EXPECT_FALSE(loaded);
  EXPECT_NE(loaded.error.find("clipAssets[0]: clip assets are found only in a bundle"), std::string::npos) << loaded.error;
}

TEST(BundleArchiveKindsTest, ArchivesOfTheFirstKindsStillReadAndUnknownKindsAreRefused) {
  BundleArchive archive;
  archive.name = "old";
  archive.entries.push_back({"Doc.json", AssetKind::Document, "{}"});
  // A .mat name with the controller kind: the reader has to give back the stored kind and not work
  // it out from the ending.
  archive.entries.push_back({"Body.mat", AssetKind::AnimatorController, "{}"});
  std::string bytes = archive.Write();
  BundleArchive read;
  ASSERT_TRUE(BundleArchive::Read(bytes, read));
  EXPECT_EQ(read.entries[1].kind, AssetKind::AnimatorController);

  // The kind byte of the second entry, past the header and the first table row.
  const size_t kindAt = 8 + 4 + 2 + 3 + 4 + (2 + 8 + 1 + 8) + 2 + 8;
  // The sum above gives 50: 21 bytes up to the table, 19 for the row of Doc.json, then 2 and the 8
  // letters of Body.mat. Names of other lengths would move the byte.
  bytes[kindAt] = 12;
  // The archive ends in a 16-byte digest of what comes before it. It is taken off and worked out
  // again over the changed bytes, or the read could stop at the digest and not reach the kind.
  bytes.resize(bytes.size() - 16);
  const Hash128 digest = Hash128::Compute(bytes);
  for (uint32_t word : digest.words)
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((word >> (8 * i)) & 0xFF);
  std::string error;
  EXPECT_FALSE(BundleArchive::Read(bytes, read, &error));
  EXPECT_NE(error.find("unknown asset kind"), std::string::npos) << error;
}

}  // namespace

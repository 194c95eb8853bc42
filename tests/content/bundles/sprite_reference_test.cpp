/*
 * Loads a sprite through a bundle reference one frame at a time and checks how the receiving
 * component is treated on the way: hidden, shown again, left disabled or destroyed. The fixture
 * packs two assets and creates the component, Show starts the coroutine and samples the enabled
 * flag before each frame, and the tests compare those samples with the final state. The last test
 * leaves the coroutine aside and reads a material directly, so it opens the bundle first.
 */
#include <gtest/gtest.h>

#include "content/bundles/bundle_asset_reference.h"
#include "content/bundles/bundles_test_support.h"

namespace sprite_reference_test {

using namespace AssetBundles;

class TestImage : public engine::Behaviour {
  KORVANE_TYPE(TestImage, engine::Behaviour, "BundlesTest.TestImage")
 public:
  std::shared_ptr<engine::Sprite> sprite;
};

class SpriteReferenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bundlestest::OpenPackagedTree(d, {{"icons/Rifle.sprite", R"({"texture": "Atlas"})"},
                                                  {"icons/Body.mat", R"({"shader": "Korvane/Lit"})"}}));
    image = engine::GameObject::Create("Icon")->AddComponent<TestImage>();
  }
  // Runs the routine and counts the frames until its callback.
  int Show(bool disableWhenLoading) {
    CoroutineHandler::StartStaticCoroutine(
        reference.LoadSpriteCoroutine(image, disableWhenLoading, [this] { called = true; }));
    int frames = 0;
    // The limit of 100 frames turns a callback that never comes into a failed check instead of an
    // endless loop.
    while (!called && frames < 100) {
      // Sampled before the step, so the first entry shows the state before any frame has run.
      duringLoad.push_back(image->enabled());
      d.Step();
      ++frames;
    }
    return frames;
  }

  engine::testing::Driver d;
  BundleSpriteAssetReferenceProxy reference{"icons", "Rifle"};
  TestImage* image = nullptr;
  bool called = false;
  std::vector<bool> duringLoad;
};

TEST_F(SpriteReferenceTest, TheImageIsHiddenWhileTheSpriteLoadsThenShowsIt) {
  Show(true);
  ASSERT_TRUE(called);
  ASSERT_TRUE(image->sprite);
  EXPECT_EQ(image->sprite->name, "Rifle");
  EXPECT_EQ(image->sprite->texture, "Atlas");
  EXPECT_TRUE(image->enabled());
  // With no samples the loop below would pass without checking anything.
  EXPECT_FALSE(duringLoad.empty());
  for (bool enabled : duringLoad) EXPECT_FALSE(enabled);
}

TEST_F(SpriteReferenceTest, AnImageTheCallerDisabledStaysDisabled) {
  image->SetEnabled(false);
  Show(true);
  ASSERT_TRUE(called);
  EXPECT_TRUE(image->sprite);
  EXPECT_FALSE(image->enabled());
}

TEST_F(SpriteReferenceTest, WithoutHidingTheImageStaysShownAndALoadedSpriteTakesOneFrame) {
  Show(false);
  ASSERT_TRUE(called);
  for (bool enabled : duringLoad) EXPECT_TRUE(enabled);
  // Show stops as soon as this flag is set, so a stale true would make it return 0 frames.
  called = false;
  image->sprite.reset();
  EXPECT_EQ(Show(false), 1) << "nothing to load: the sprite arrives in the next frame";
  EXPECT_TRUE(image->sprite);
}

TEST_F(SpriteReferenceTest, AnImageDestroyedWhileLoadingStillEndsTheRoutine) {
  CoroutineHandler::StartStaticCoroutine(reference.LoadSpriteCoroutine(image, true, [this] { called = true; }));
  // The component goes while the coroutine still holds it as its target, so the test no longer
  // reads the image from here on.
  engine::Object::DestroyImmediate(image->gameObject());
  ASSERT_TRUE(d.RunUntil([&] { return called; }));
  EXPECT_TRUE(reference.isLoaded());
}

TEST_F(SpriteReferenceTest, AMaterialReferenceLoadsItsMaterial) {
  ASSERT_TRUE(bundlestest::OpenBundle(d, "icons"));
  BundleMaterialAssetReferenceProxy material{"icons", "Body"};
  ASSERT_TRUE(material.asset());
  EXPECT_EQ(material.asset()->shader, "Korvane/Lit");
  BundleMaterialAssetReferenceProxy wrongKind{"icons", "Rifle"};
  EXPECT_FALSE(wrongKind.asset()) << "a sprite is not a material";
}

}  // namespace sprite_reference_test

#include <gtest/gtest.h>

#include "content/bundles/bundle_asset_reference.h"
#include "content/bundles/bundles_test_support.h"
#include "content/bundles/resources_helper.h"
#include "engine/content/resources.h"
#include "engine/scene/scene_registry.h"

namespace {

using namespace AssetBundles;
using bundlestest::Doc;
using bundlestest::PipelineTest;
using DocReference = BundleAssetReferenceProxyOf<Doc>;

TEST(ResourcesHelperTest, RequestsOfOneFrameMakeOnePassAndPassesStartFiveSecondsApart) {
  engine::testing::Driver d;
  ResourcesHelper::UnloadUnusedAssetsAsync(false, false);
  ResourcesHelper::UnloadUnusedAssetsAsync(true, false);
  ResourcesHelper::UnloadUnusedAssetsAsync(false, false);
  EXPECT_EQ(engine::Resources::unloadUnusedAssetsCount(), 0) << "nothing happens in the call";
  d.Step(0.1);
  EXPECT_EQ(engine::Resources::unloadUnusedAssetsCount(), 1);
  EXPECT_EQ(engine::GC::collectionCount(), 1);

  ResourcesHelper::UnloadUnusedAssetsAsync(false, false);  // during the wait after the pass
  ResourcesHelper::UnloadUnusedAssetsAsync(false, false);
  double elapsed = 0;
  while (engine::Resources::unloadUnusedAssetsCount() == 1 && elapsed < 10) {
    d.Step(0.1);
    elapsed += 0.1;
  }
  EXPECT_EQ(engine::Resources::unloadUnusedAssetsCount(), 2) << "one further pass serves both";
  EXPECT_GE(elapsed, 5.0);
  EXPECT_LT(elapsed, 5.6);
  EXPECT_EQ(engine::GC::collectionCount(), 1);
  for (int i = 0; i < 80; ++i) d.Step(0.1);
  EXPECT_EQ(engine::Resources::unloadUnusedAssetsCount(), 2) << "no request, no pass";
}

class ReferenceTest : public PipelineTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InitializeManifest());
    auto open = AssetBundleManager::LoadAssetBundle("b");
    ASSERT_TRUE(Wait(open));
    engine::SceneRegistry::Register("One", [] {});
    engine::SceneRegistry::Register("Two", [] {});
    engine::SceneManager::LoadScene("One");
    d().Step();
  }
  void ChangeScene() {
    engine::SceneManager::LoadScene(engine::SceneManager::GetActiveScene().name() == "One" ? "Two" : "One");
    d().Step();
  }
  const std::vector<BundleAssetReferenceProxy*>& Listed() { return BundleAssetReferenceProxy::includedToClearAllAssetReferences(); }
};

TEST_F(ReferenceTest, LoadsHoldAndAreDroppedBySceneUnloadsAndTheGlobalClearing) {
  DocReference ref("b", "Doc");
  ASSERT_TRUE(ref.asset());
  EXPECT_EQ(ref.asset()->value, 2);
  EXPECT_EQ(Listed().size(), 1u);
  int called = 0;
  EXPECT_EQ(ref.LoadAsync([&] { ++called; }), nullptr) << "already loaded";
  EXPECT_EQ(called, 1);

  ResourcesHelper::UnloadUnusedAssets(false, true);
  EXPECT_FALSE(ref.isLoaded());
  EXPECT_TRUE(Listed().empty());

  DocReference kept("b", "Doc");
  kept.Load(true);
  ASSERT_TRUE(kept.isLoaded());
  BundleAssetReferenceProxy::ClearAllAssetReferences();
  EXPECT_TRUE(kept.isLoaded()) << "excluded from the global clearing";
  ChangeScene();
  EXPECT_FALSE(kept.isLoaded()) << "but not from the next scene unload";
}

TEST_F(ReferenceTest, TwoLoadsInOneSceneSubscribeTwiceAndOneUnloadClearsBoth) {
  DocReference ref("b", "Doc");
  ref.Load();
  ref.ClearAssetReference();
  ref.Load();
  ASSERT_TRUE(ref.isLoaded());
  ChangeScene();
  EXPECT_FALSE(ref.isLoaded());
  ref.Load(true);
  ChangeScene();
  EXPECT_FALSE(ref.isLoaded()) << "only the new subscription is left and clears it";
  ref.Load(true);
  ChangeScene();
  EXPECT_FALSE(ref.isLoaded());
}

TEST_F(ReferenceTest, TheGlobalClearingClearsAReferenceListedTwiceTwice) {
  DocReference ref("b", "Doc");
  ref.Load();
  ref.AddToIncludedToClearAllAssetReferences();
  ASSERT_EQ(Listed().size(), 2u);
  BundleAssetReferenceProxy::ClearAllAssetReferences();
  EXPECT_TRUE(Listed().empty());
  EXPECT_FALSE(ref.isLoaded());
}

TEST_F(ReferenceTest, AsynchronousLoadsCallBackAndAMissingNameOrBundleLeavesItEmpty) {
  DocReference ref("b", "Doc");
  bool called = false;
  auto op = ref.LoadAsync([&] { called = true; });
  ASSERT_TRUE(op);
  EXPECT_FALSE(ref.isLoaded());
  ASSERT_TRUE(Wait(op));
  EXPECT_TRUE(called);
  EXPECT_TRUE(ref.isLoaded());

  DocReference unnamed("b", "");
  bool unnamedCalled = false;
  EXPECT_EQ(unnamed.LoadAsync([&] { unnamedCalled = true; }), nullptr);
  EXPECT_TRUE(unnamedCalled);

  DocReference notLoaded("c", "Notes");
  EXPECT_FALSE(notLoaded.asset());
  EXPECT_TRUE(d().capture().Contains(engine::LogSeverity::Error, "[AssetBundleManager] Asset Bundle c is not loaded yet"));

  auto dropped = std::make_unique<DocReference>("a", "Doc");
  auto pending = dropped->LoadAsync();
  dropped.reset();  // gone while its load runs
  ASSERT_TRUE(Wait(pending));
  EXPECT_FALSE(pending->isError());
}

}  // namespace

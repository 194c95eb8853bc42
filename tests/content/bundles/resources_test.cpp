/*
 * Tests the passes that unload unused assets, references to single assets in bundles, and
 * templates that are copied or searched for a component. A reference loads its asset on demand,
 * enters a shared list for the global clearing unless told not to, and subscribes to the scene
 * unload, and either of these drops the asset again. A component proxy puts a copy of its template
 * under its own object, while a bundle-backed component is looked up on the template itself.
 * Immediate loads need the manifest and then an open bundle, so the fixtures prepare both in
 * SetUp.
 */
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
  // Only this one of the three requests asks for a garbage collection, and the merged pass still
  // makes one. A flag set by any request of the frame holds for the whole pass.
  ResourcesHelper::UnloadUnusedAssetsAsync(true, false);
  ResourcesHelper::UnloadUnusedAssetsAsync(false, false);
  EXPECT_EQ(engine::Resources::unloadUnusedAssetsCount(), 0) << "nothing happens in the call";
  d.Step(0.1);
  EXPECT_EQ(engine::Resources::unloadUnusedAssetsCount(), 1);
  EXPECT_EQ(engine::GC::collectionCount(), 1);

  ResourcesHelper::UnloadUnusedAssetsAsync(false, false);  // during the wait after the pass
  ResourcesHelper::UnloadUnusedAssetsAsync(false, false);
  double elapsed = 0;
  // Steps in tenths of a second until the second pass starts. The limit of 10 seconds ends the
  // loop if it never does, and the checks below then fail.
  while (engine::Resources::unloadUnusedAssetsCount() == 1 && elapsed < 10) {
    d.Step(0.1);
    elapsed += 0.1;
  }
  EXPECT_EQ(engine::Resources::unloadUnusedAssetsCount(), 2) << "one further pass serves both";
  EXPECT_GE(elapsed, 5.0);
  EXPECT_LT(elapsed, 5.6);
  EXPECT_EQ(engine::GC::collectionCount(), 1);
  // These 80 steps are 8 seconds, longer than the five-second gap, so a pass left over from the
  // merged requests would show up here.
  for (int i = 0; i < 80; ++i) d.Step(0.1);
  EXPECT_EQ(engine::Resources::unloadUnusedAssetsCount(), 2) << "no request, no pass";
}

class ReferenceTest : public PipelineTest {
 protected:
  // Opens "b" alone, which lets Doc from "b" load at once. "c" stays closed for the case of a
  // bundle that is not loaded, and "a" for a load that has to open its bundle first. Scene "One"
  // is made active so that there is a scene to leave.
  void SetUp() override {
    ASSERT_TRUE(InitializeManifest());
    auto open = AssetBundleManager::LoadAssetBundle("b");
    ASSERT_TRUE(Wait(open));
    engine::SceneRegistry::Register("One", [] {});
    engine::SceneRegistry::Register("Two", [] {});
    engine::SceneManager::LoadScene("One");
    d().Step();
  }
  // Goes back and forth between the two empty scenes, so each call unloads the one that is active.
  // The step lets the change happen before the test looks at its references.
  void ChangeScene() {
    engine::SceneManager::LoadScene(engine::SceneManager::GetActiveScene().name() == "One" ? "Two" : "One");
    d().Step();
  }
  const std::vector<BundleAssetReferenceProxy*>& Listed() { return BundleAssetReferenceProxy::includedToClearAllAssetReferences(); }
};

TEST_F(ReferenceTest, LoadsHoldAndAreDroppedBySceneUnloadsAndTheGlobalClearing) {
  DocReference ref("b", "Doc");
  // Reading asset() is enough to load it, with no call to Load(), and it also puts the reference
  // on the shared list.
  ASSERT_TRUE(ref.asset());
  EXPECT_EQ(ref.asset()->value, 2);
  EXPECT_EQ(Listed().size(), 1u);
  int called = 0;
  // With the asset already there, the callback runs inside the call and no operation is returned,
  // so a caller must expect null here and not wait on it.
  EXPECT_EQ(ref.LoadAsync([&] { ++called; }), nullptr) << "already loaded";
  EXPECT_EQ(called, 1);

  // The second argument makes the call clear the listed references as well.
  ResourcesHelper::UnloadUnusedAssets(false, true);
  EXPECT_FALSE(ref.isLoaded());
  EXPECT_TRUE(Listed().empty());

  DocReference kept("b", "Doc");
  // Passing true keeps the reference off the shared list, but it still subscribes to the scene
  // unload.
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
  // Drops the asset but not the subscription to the scene unload, so the Load() that follows adds
  // a second one.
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
  // Load() has already listed the reference, and adding it again makes a second entry, as
  // duplicates are not filtered out. The clearing has to cope with meeting the same reference
  // twice.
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

  // Without an asset name there is nothing to load, yet the callback still runs, so code waiting
  // for it is not left hanging.
  DocReference unnamed("b", "");
  bool unnamedCalled = false;
  EXPECT_EQ(unnamed.LoadAsync([&] { unnamedCalled = true; }), nullptr);
  EXPECT_TRUE(unnamedCalled);

  // "c" is in the manifest but was not opened. An immediate read does not open it: it gives
  // nothing and logs an error.
  DocReference notLoaded("c", "Notes");
  EXPECT_FALSE(notLoaded.asset());
  EXPECT_TRUE(d().capture().Contains(engine::LogSeverity::Error, "[AssetBundleManager] Asset Bundle c is not loaded yet"));

  // "a" is not open yet, so the load is still under way when the reference is destroyed. The
  // operation is held separately and must finish without using the reference.
  auto dropped = std::make_unique<DocReference>("a", "Doc");
  auto pending = dropped->LoadAsync();
  dropped.reset();  // gone while its load runs
  ASSERT_TRUE(Wait(pending));
  EXPECT_FALSE(pending->isError());
}

}  // namespace

namespace {

using namespace AssetBundles;

class Turret : public engine::Behaviour {
  KORVANE_TYPE(Turret, engine::Behaviour, "BundlesTest.Turret")
 public:
  int range = 0;
  static void DeclareFields(engine::Fields<Turret>& f) { f.Field("range", &Turret::range); }
};

// Is a Turret, with its range field, and is also tied to the template "Preview" in the bundle
// "props", where asset() looks for it.
class TurretPreview : public Turret, public AssetBundleMonoBehaviour<TurretPreview> {
  KORVANE_TYPE(TurretPreview, Turret, "BundlesTest.TurretPreview", BundleAssetAttribute("props", "Preview"))
 public:
  using AssetBundleMonoBehaviour<TurretPreview>::asset;
};

class TurretProxy : public BundleComponentProxy<Turret> {
  KORVANE_TYPE(TurretProxy, BundleComponentProxyBase, "BundlesTest.TurretProxy")
 public:
  // Count the calls of the two hooks, to show that each runs once for the copy that is made and
  // not for refused attempts.
  int before = 0, after = 0;

 protected:
  void PreInstantiateAsset(Turret*) override { ++before; }
  void PostInstantiateAsset(Turret*) override { ++after; }
};

class TemplateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The Turret component sits on the root of its template, while TurretPreview sits on the child
    // "Rig", so finding it takes a search below the root.
    const auto out = bundletest::PackTree(d.dataPath() / "site", {
        {"props/Turret.prefab", R"({"objects": [{"name": "TurretRoot", "components": [
            {"type": "BundlesTest.Turret", "fields": {"range": 12}}]}]})"},
        {"props/Preview.prefab", R"({"objects": [{"name": "PreviewRoot", "children": [{"name": "Rig", "components": [
            {"type": "BundlesTest.TurretPreview", "fields": {"range": 3}}]}]}]})"}});
    (void)TurretPreview::StaticType();
    // The folder, the permission to load from files and the address are set before Initialize(),
    // which reads the manifest from there. "props" can be opened only after that.
    engine::StreamingAssets::SetPath(out.parent_path().string());
    AssetBundleManagerBase::state().allowLoadFromFile = true;
    AssetBundleManagerBase::SetBaseDownloadingURL(out.string());
    auto init = AssetBundleManager::Initialize();
    ASSERT_TRUE(d.RunUntil([&] { return init->isDone(); }));
    auto open = AssetBundleManager::LoadAssetBundle("props");
    ASSERT_TRUE(d.RunUntil([&] { return open->isDone(); }));
  }
  engine::testing::Driver d;
};

TEST_F(TemplateTest, AComponentProxyPutsOneCopyOfItsTemplateUnderItself) {
  auto* holder = engine::GameObject::Create("Holder");
  holder->transform()->SetLocalPosition(engine::Vector3(5, 0, 0));
  auto* proxy = holder->AddComponent<TurretProxy>();
  EXPECT_FALSE(proxy->InstantiateAsset()) << "no template named";
  proxy->assetInBundle.assetBundleName = "props";
  proxy->assetInBundle.assetName = "Turret";
  ASSERT_TRUE(proxy->asset());
  // This reads the template itself. The copy is a separate object, reached through
  // instantiatedAsset().
  EXPECT_EQ(proxy->asset()->range, 12);
  ASSERT_TRUE(proxy->InstantiateAsset());
  EXPECT_FALSE(proxy->InstantiateAsset()) << "only once";
  auto* copy = proxy->instantiatedAsset();
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->transform()->parent(), holder->transform());
  EXPECT_TRUE(copy->activeInHierarchy());
  EXPECT_EQ(copy->GetComponent<Turret>()->range, 12);
  // Both counts are 1 although InstantiateAsset() was called three times: the call without a name
  // and the repeated one returned false before running either hook.
  EXPECT_EQ(proxy->before, 1);
  EXPECT_EQ(proxy->after, 1);
}

TEST_F(TemplateTest, ABundleBackedComponentIsFoundOnItsTemplate) {
  // Before the load, asset() gives null and logs an error instead of starting the load itself.
  EXPECT_FALSE(TurretPreview::asset());
  EXPECT_TRUE(d.capture().Contains(engine::LogSeverity::Error, "Use LoadFromAssetBundle() first"));
  auto op = TurretPreview::LoadFromAssetBundle();
  ASSERT_TRUE(d.RunUntil([&] { return op->isDone(); }));
  EXPECT_FALSE(op->isError());
  ASSERT_TRUE(TurretPreview::asset());
  // The search starts at PreviewRoot, which has no such component, and finds it on Rig. The range
  // of 3 comes from that child's fields.
  EXPECT_EQ(TurretPreview::asset()->range, 3) << "found on a child of the template";
  EXPECT_EQ(TurretPreview::asset()->gameObject()->name(), "Rig");
}

}  // namespace

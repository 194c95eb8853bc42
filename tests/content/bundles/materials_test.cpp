/*
 * Tests how models get their materials from bundles and how shared assets are unloaded when their
 * last user goes. BundleMaterialLoader fills the slots of its renderers, lets a VariantMaterial on
 * the same object replace some of them, and counts what it loaded in a table shared by all
 * loaders. The resource unloaders keep similar tables for materials, meshes and animator
 * controllers that are already on their objects. Loading or activating raises a count, destroying
 * the object lowers it, and at zero the asset is unloaded, which the tests see in
 * Resources::unloadAssetCount(). An immediate load needs an open bundle, while LoadAsync opens it
 * itself.
 */
#include <gtest/gtest.h>

#include "content/bundles/bundle_material_loader.h"
#include "content/bundles/bundles_test_support.h"
#include "content/bundles/resource_unloaders.h"
#include "engine/content/resources.h"

namespace {

using namespace AssetBundles;
using engine::GameObject;
using engine::Material;
using engine::MeshRenderer;

// The folder is the bundle's name and the file's stem is the asset's, so Mat("Body") refers to
// "weapons/Body.mat".
std::map<std::string, std::string> WeaponTree() {
  return {{"weapons/Body.mat", R"({"shader": "Korvane/Lit"})"},
          {"weapons/Barrel.mat", R"({"shader": "Korvane/Lit", "renderQueue": 2450})"},
          {"weapons/GoldBody.mat", R"({"shader": "Korvane/Metal"})"},
          {"weapons/Icon.sprite", R"({"texture": "Atlas"})"}};
}

BundleMaterialAssetReferenceProxy Mat(const std::string& asset) { return {"weapons", asset}; }

// The world-wide count of a material of the weapons bundle; 0 when not counted.
uint32_t Counted(const std::string& asset) {
  // Uses find and not [], because asking must not add an entry: later checks expect the table to
  // be empty.
  const auto& counts = BundleMaterialLoader::loadedMaterialRefCount();
  auto it = counts.find({"weapons", asset});
  return it == counts.end() ? 0 : it->second;
}

class BundleMaterialTest : public ::testing::Test {
 protected:
  // Reads the manifest but opens no bundle. Tests that load at once open "weapons" themselves, and
  // the others depend on it being closed.
  void SetUp() override { ASSERT_TRUE(bundlestest::OpenPackagedTree(d, WeaponTree())); }

  // A rifle: a body renderer with two slots from bundles, a scope renderer with no data, and
  // a "gold" variant that swaps the body's first material.
  GameObject* Rifle(bool withVariant = true) {
    auto* root = GameObject::Create("Rifle");
    auto* body = GameObject::Create("Body");
    body->transform()->SetParent(root->transform(), false);
    auto* bodyRenderer = body->AddComponent<MeshRenderer>();
    auto* scope = GameObject::Create("Scope");
    scope->transform()->SetParent(root->transform(), false);
    scope->AddComponent<MeshRenderer>()->SetSharedMaterial(scopeMaterial);
    auto* loader = root->AddComponent<BundleMaterialLoader>();
    // Materials are matched to slots by position: Body goes to slot 0 and Barrel to slot 1. The
    // scope gets no entry here, so the loader has nothing to put on it.
    loader->bundleMaterialDataList.push_back({engine::Ref<engine::Renderer>(bodyRenderer), {Mat("Body"), Mat("Barrel")}});
    if (withVariant) {
      auto* variants = root->AddComponent<VariantMaterial>();
      // A replacement is keyed by the material it stands in for, not by slot number. Barrel has
      // none, so it stays the same in the gold variant.
      variants->variantMaterialDataSet.push_back({"gold", {{Mat("Body"), Mat("GoldBody")}}});
    }
    return root;
  }
  static std::vector<std::string> Names(GameObject* rifle, const char* child) {
    std::vector<std::string> names;
    // An empty slot shows up as "(none)", while a renderer that has no slots yet gives an empty
    // list. The tests depend on telling the two apart.
    for (const auto& m : rifle->transform()->Find(child)->gameObject()->GetComponent<MeshRenderer>()->sharedMaterials())
      names.push_back(m ? m->name : "(none)");
    return names;
  }

  engine::testing::Driver d;
  std::shared_ptr<Material> scopeMaterial = std::make_shared<Material>();
};

TEST_F(BundleMaterialTest, ImmediateLoadFillsTheSlotsInOrderWithTheVariantWhereItDefinesOne) {
  ASSERT_TRUE(bundlestest::OpenBundle(d, "weapons"));
  struct Case {
    const char* variant;
    std::vector<std::string> body;
  } cases[] = {{"", {"Body", "Barrel"}}, {"gold", {"GoldBody", "Barrel"}}, {"silver", {"Body", "Barrel"}}};
  // "gold" swaps the first slot only. "silver" is not defined on the rifle and falls back to the
  // plain materials, just as the empty name does. Each case builds its own rifle, so no slot
  // filled by an earlier case can make it pass.
  for (const Case& c : cases) {
    auto* rifle = Rifle();
    rifle->GetComponent<BundleMaterialLoader>()->Load(c.variant);
    EXPECT_EQ(Names(rifle, "Body"), c.body) << "variant \"" << c.variant << "\"";
    EXPECT_EQ(rifle->transform()->Find("Scope")->gameObject()->GetComponent<MeshRenderer>()->sharedMaterial(),
              scopeMaterial)
        << "a renderer without data keeps its materials";
    engine::Object::DestroyImmediate(rifle);
  }
}

TEST_F(BundleMaterialTest, AMaterialThatCannotLoadLeavesItsSlotEmpty) {
  // The bundle is not open: immediate loads give nothing.
  auto* rifle = Rifle();
  // Both slots are still there but empty, and each material that could not load logs its own
  // error, hence the count of 2.
  rifle->GetComponent<BundleMaterialLoader>()->Load();
  EXPECT_EQ(Names(rifle, "Body"), (std::vector<std::string>{"(none)", "(none)"}));
  EXPECT_EQ(d.capture().Count(engine::LogSeverity::Error, "Asset Bundle weapons is not loaded yet"), 2u);
}

TEST_F(BundleMaterialTest, LoadersCountEachMaterialOnceAndTheLastOneUnloadsIt) {
  ASSERT_TRUE(bundlestest::OpenBundle(d, "weapons"));
  auto& counts = BundleMaterialLoader::loadedMaterialRefCount();
  auto* first = Rifle();
  auto* loader = first->GetComponent<BundleMaterialLoader>();
  loader->Load();
  loader->Load();
  EXPECT_EQ(loader->loadedMaterialInfos().size(), 2u);
  EXPECT_EQ(Counted("Body"), 1u) << "a loader that loads twice counts once";
  auto* second = Rifle();
  second->GetComponent<BundleMaterialLoader>()->Load("gold");
  // The first rifle holds Body and Barrel, the second GoldBody and Barrel, so Barrel is the one
  // that is counted twice.
  EXPECT_EQ(Counted("Barrel"), 2u);
  EXPECT_EQ(Counted("GoldBody"), 1u);
  // This pointer keeps the old material alive, so the one read anew at the end cannot get the same
  // address and compare equal by chance. Loading directly through the manager adds nothing to the
  // loaders' counts.
  const auto body = AssetBundleManager::LoadAsset<Material>("weapons", "Body");

  // Barrel drops from 2 to 1 and stays loaded. GoldBody drops from 1 to 0 and is the first unload.
  engine::Object::DestroyImmediate(second);
  EXPECT_EQ(Counted("Barrel"), 1u);
  EXPECT_EQ(Counted("GoldBody"), 0u);
  EXPECT_EQ(engine::Resources::unloadAssetCount(), 1) << "only the gold body had no other user";

  // Body and Barrel both reach zero here, which brings the unloads from 1 to 3.
  engine::Object::DestroyImmediate(first);
  EXPECT_TRUE(counts.empty());
  EXPECT_TRUE(BundleMaterialLoader::loadedMaterialDictionary().empty());
  EXPECT_EQ(engine::Resources::unloadAssetCount(), 3);
  EXPECT_NE(AssetBundleManager::LoadAsset<Material>("weapons", "Body"), body) << "unloaded: read anew";
}

TEST_F(BundleMaterialTest, AsynchronousLoadOpensTheBundleThenFillsTheRenderersAndCallsBack) {
  auto* rifle = Rifle();
  auto* loader = rifle->GetComponent<BundleMaterialLoader>();
  bool called = false;
  // The test has not opened the bundle, so this load has to do it. Until the load is finished the
  // body has no slots at all, not even empty ones.
  loader->LoadAsync("gold", [&] { called = true; });
  EXPECT_TRUE(loader->isLoading());
  EXPECT_TRUE(Names(rifle, "Body").empty());
  ASSERT_TRUE(d.RunUntil([&] { return called; }));
  EXPECT_FALSE(loader->isLoading());
  EXPECT_EQ(Names(rifle, "Body"), (std::vector<std::string>{"GoldBody", "Barrel"}));
  EXPECT_EQ(Counted("GoldBody"), 1u);
}

TEST_F(BundleMaterialTest, AModelDestroyedWhileItsMaterialsLoadIsLeftAlone) {
  auto* rifle = Rifle();
  bool called = false;
  rifle->GetComponent<BundleMaterialLoader>()->LoadAsync([&] { called = true; });
  engine::Object::DestroyImmediate(rifle);
  // The steps give the running load time to finish. The callback must not run after the loader is
  // gone, and nothing may be counted, since no loader is left to release it.
  for (int i = 0; i < 10; ++i) d.Step();
  EXPECT_FALSE(called);
  EXPECT_TRUE(BundleMaterialLoader::loadedMaterialRefCount().empty());
}

TEST(VariantMaterialTest, LaterEntriesOfTheSameNameReplaceEarlierOnes) {
  engine::testing::Driver d;
  auto* variants = GameObject::Create("Model")->AddComponent<VariantMaterial>();
  variants->variantMaterialDataSet = {{"camo", {{Mat("Body"), Mat("CamoA")}}},
                                      {"camo", {{Mat("Body"), Mat("CamoB")}, {Mat("Body"), Mat("CamoC")}}}};
  // The later of two rules wins at both levels. The second "camo" entry replaces the first, which
  // drops CamoA, and within it the second pair for Body replaces CamoB, leaving CamoC. These names
  // need no bundle because only the references are compared.
  auto* found = variants->GetMaterialProxy("camo", Mat("Body"));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->assetName, "CamoC");
  EXPECT_FALSE(variants->GetMaterialProxy("camo", Mat("Barrel")));
  EXPECT_FALSE(variants->GetMaterialProxy("", Mat("Body")));
}

// ---- resource unloaders --------------------------------------------------------------------

class UnloaderTest : public ::testing::Test {
 protected:
  // An inactive object, so that its unloader counts when activated, after its lists are set.
  GameObject* Sleeping(const char* name) {
    auto* go = GameObject::Create(name);
    go->SetActive(false);
    return go;
  }
  engine::testing::Driver d;
};

TEST_F(UnloaderTest, TwoObjectsSharingAMaterialUnloadItWhenTheLastGoes) {
  auto shared = std::make_shared<Material>();
  auto own = std::make_shared<Material>();
  std::vector<GameObject*> objects;
  for (const char* name : {"A", "B"}) {
    auto* go = Sleeping(name);
    auto* renderer = go->AddComponent<MeshRenderer>();
    // The same material in two slots counts once.
    renderer->SetSharedMaterials({shared, shared, objects.empty() ? own : nullptr});
    // The list has to be set before SetActive(true), because the unloader counts the materials of
    // these renderers at that moment.
    go->AddComponent<MaterialResourcesUnloader>()->renderers = {engine::Ref<engine::Renderer>(renderer)};
    go->SetActive(true);
    objects.push_back(go);
  }
  auto& counts = MaterialResourcesUnloader::materialRefCountDictionary();
  // A has the slots shared, shared, own, and B has shared, shared, empty. Counted once per object,
  // that makes 2 for shared and 1 for own, and the empty slot adds nothing.
  EXPECT_EQ(counts.at(shared), 2u);
  EXPECT_EQ(counts.at(own), 1u);
  EXPECT_EQ(objects[0]->GetComponent<MaterialResourcesUnloader>()->addedMaterials().size(), 2u);

  // The test still holds pointers to both materials, so what triggers an unload is the count in
  // the table and not the number of shared_ptr owners.
  engine::Object::DestroyImmediate(objects[0]);
  EXPECT_EQ(counts.at(shared), 1u);
  EXPECT_FALSE(counts.count(own));
  EXPECT_EQ(engine::Resources::unloadAssetCount(), 1);
  engine::Object::DestroyImmediate(objects[1]);
  EXPECT_TRUE(counts.empty());
  EXPECT_EQ(engine::Resources::unloadAssetCount(), 2);
}

TEST_F(UnloaderTest, MeshesAndControllersAreCountedTheSameWayAndGoneAssetsAreSkipped) {
  auto mesh = std::make_shared<engine::Mesh>();
  auto controller = std::make_shared<const engine::AnimatorController>();
  auto* go = Sleeping("Soldier");
  auto* filter = go->AddComponent<engine::MeshFilter>();
  // The filter and the skinned renderer share one mesh, so a single unloader meets it through two
  // different lists.
  filter->sharedMesh = mesh;
  auto* skinned = go->AddComponent<engine::SkinnedMeshRenderer>();
  skinned->sharedMesh = mesh;
  auto* animator = go->AddComponent<engine::Animator>();
  animator->SetController(controller);
  auto* meshes = go->AddComponent<MeshResourcesUnloader>();
  meshes->meshFilters = {engine::Ref<engine::MeshFilter>(filter)};
  meshes->skinnedMeshRenderers = {engine::Ref<engine::SkinnedMeshRenderer>(skinned)};
  go->AddComponent<AnimatorControllerResourcesUnloader>()->animators = {engine::Ref<engine::Animator>(animator)};
  go->SetActive(true);

  EXPECT_EQ(MeshResourcesUnloader::meshRefCountDictionary().at(mesh), 1u) << "one count per unloader";
  EXPECT_EQ(AnimatorControllerResourcesUnloader::animatorControllerRefCountDictionary().at(controller), 1u);

  // The mesh goes before the unloader does: releasing skips it.
  filter->sharedMesh.reset();
  // All the owners must let go: the filter, this renderer and the test's own pointer. Otherwise
  // the mesh would still exist and be unloaded too, giving 2 unloads.
  skinned->sharedMesh.reset();
  mesh.reset();
  // The animator drops the controller, but the test still holds it. It is unloaded all the same,
  // so the release works from what was counted on activation and not from what the animator uses
  // now.
  animator->SetController(nullptr);
  engine::Object::DestroyImmediate(go);
  EXPECT_EQ(engine::Resources::unloadAssetCount(), 1) << "only the controller was still there to unload";
  EXPECT_TRUE(AnimatorControllerResourcesUnloader::animatorControllerRefCountDictionary().empty());
}

}  // namespace

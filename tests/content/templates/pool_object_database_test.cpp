// The pools' database built from its document with templates from bundles: installed only
// whole, and the game's own pools spawn what the records name.

#include "content/templates/pool_object_database_loader.h"

#include <gtest/gtest.h>

#include "content/settings/bundle_document_source.h"
#include "content/settings/content_set.h"
#include "content/templates/template_bundles.h"

namespace Korvane {
namespace {

using ObjectPooling::PoolManager;
using ObjectPooling::PoolObject;
using ObjectPooling::PoolObjectDatabase;

// Checks that a pool database document becomes an installed PoolObjectDatabase with its templates
// resolved from bundles, or installs nothing. Entry writes document records in code, while the
// packed JSON covers the path where the document itself comes from a bundle. Each test packs
// bundles, starts a load, runs the world until the operation is done, and then reads the static
// PoolObjectDatabase::instance(). Where pools are exercised, PoolManager::Initialize comes after
// the load has finished, because the pools are expected to reflect whatever the load installed.
PoolObjectPrefabDocument Entry(std::string id, std::string bundle, std::string asset, int preload) {
  PoolObjectPrefabDocument entry;
  entry.id = std::move(id);
  entry.prefab = {std::move(bundle), std::move(asset)};
  entry.data.preloadAmount = preload;
  entry.data.optionalIdentifier = entry.id;
  return entry;
}

// Packs two templates and a document into real bundles, where the folder before the slash is the
// bundle name. The packed document preloads 3 Sparks and leaves other fields out; tests that write
// their own document in code choose their own amounts, so the two sets of numbers are unrelated.
class PoolDatabaseFromBundles : public testing::TemplateBundles {
 protected:
  void SetUp() override {
    Open({{"pooled/Spark.prefab", R"({"objects": [{"name": "Spark", "components": [
              {"type": "ObjectPooling.AutoDespawn", "fields": {"despawnAfter": 2}}]}]})"},
          {"pooled/Smoke.prefab", testing::PlainTemplate("Smoke")},
          {"poolobjectdatabase/PoolObjectDatabase.json", R"({"spawnPoolPrefabs": [{"poolName": "Effects",
              "poolObjectPrefabs": [{"_id": "Spark", "data": {"prefab": {"bundleName": "pooled", "assetName": "Spark"},
                                                                "preloadAmount": 3}}]}]})"}},
         {});  // the load opens the bundle itself
  }
  // A null operation gives false instead of being dereferenced. True means only that the load
  // ended, so callers still have to look at isError().
  bool Finish(const std::shared_ptr<AssetBundles::ILoadOperation>& op) {
    return op && d.RunUntil([&] { return op->isDone(); });
  }
};

TEST_F(PoolDatabaseFromBundles, TheBuiltDatabaseGivesThePoolsTheirTemplates) {
  PoolObjectDatabaseDocument document;
  // Trail uses the Spark asset under its own id, so the pool identifier and the asset name differ
  // and two pools depend on one template.
  document.spawnPoolPrefabs = {{"Effects", {Entry("Spark", "pooled", "Spark", 2), Entry("Smoke", "pooled", "Smoke", 1)}},
                               {"Trails", {Entry("Trail", "pooled", "Spark", 0)}}};
  auto op = LoadPoolObjectDatabase(document);
  ASSERT_TRUE(Finish(op));
  ASSERT_FALSE(op->isError()) << op->error();
  EXPECT_EQ(op->progress(), 1.0f);
  const PoolObjectDatabase* database = PoolObjectDatabase::instance();
  ASSERT_NE(database, nullptr);
  ASSERT_EQ(database->GetSpawnPoolPrefabs().size(), 2u);
  EXPECT_EQ(database->GetSpawnPoolPrefabs()[0].poolObjectPrefabs[1].id(), "Smoke");
  EXPECT_EQ(database->GetSpawnPoolPrefabs()[1].poolObjectPrefabs[0].data.prefab,
            database->GetSpawnPoolPrefabs()[0].poolObjectPrefabs[0].data.prefab)
      << "one template, loaded once, serves both entries";

  // Must follow the finished load: the pools checked below come from the database it installed.
  PoolManager::Initialize();
  ASSERT_NE(PoolManager::GetPool("Effects"), nullptr);
  // The 2 is the preload amount given to Entry above, not the 3 in the packed document. It is read
  // before the first spawn, while no object has yet been taken out.
  EXPECT_EQ(PoolManager::GetPool("Effects")->prefabPools()[0]->inPoolObjects.size(), 2u) << "preloaded";
  engine::GameObject* spark = PoolManager::Spawn(PoolObject{"Spark"});
  ASSERT_NE(spark, nullptr);
  // rfind with position 0 can match only at the start, so this is a prefix test: the spawned copy
  // may carry a suffix after the template's name.
  EXPECT_EQ(spark->name().rfind("Spark", 0), 0u);
  EXPECT_TRUE(PoolManager::GetPool("Effects")->IsSpawned(spark));
  // 25 steps of 0.1 make 2.5 seconds, half a second beyond the template's despawnAfter of 2.
  for (int i = 0; i < 25; ++i) d.Step(0.1);
  EXPECT_FALSE(PoolManager::GetPool("Effects")->IsSpawned(spark)) << "the template's own despawn time came back with it";
  // Trail preloads 0, so this spawn has no ready copy to hand out and depends on the shared
  // template.
  EXPECT_NE(PoolManager::Spawn(PoolObject{"Trail"}), nullptr);
}

TEST_F(PoolDatabaseFromBundles, AMissingTemplateInstallsNothingAndNamesTheEntry) {
  PoolObjectDatabaseDocument document;
  // One good entry and two kinds of failure: Ghost is an asset absent from an existing bundle, Far
  // names a bundle that was never packed.
  document.spawnPoolPrefabs = {{"Effects", {Entry("Spark", "pooled", "Spark", 1), Entry("Ghost", "pooled", "Ghost", 1),
                                            Entry("Far", "nobundle", "Far", 1)}}};
  auto op = LoadPoolObjectDatabase(document);
  ASSERT_TRUE(Finish(op));
  EXPECT_TRUE(op->isError());
  // Each failure reads as id, then asset@bundle. Expecting both Ghost and Far means the load has
  // to go on past the first failure and collect the rest.
  EXPECT_NE(op->error().find("Ghost: Ghost@pooled"), std::string::npos) << op->error();
  EXPECT_NE(op->error().find("Far: Far@nobundle"), std::string::npos) << op->error();
  EXPECT_EQ(op->error().find("Spark:"), std::string::npos);
  EXPECT_EQ(PoolObjectDatabase::instance(), nullptr);
  // Initializing without an installed database has to be tolerated; it simply yields no pool to
  // spawn from.
  PoolManager::Initialize();
  EXPECT_EQ(PoolManager::Spawn(PoolObject{"Spark"}), nullptr) << "no pools from half a database";
}

TEST_F(PoolDatabaseFromBundles, TheDocumentCanComeFromItsOwnBundle) {
  auto op = LoadPoolObjectDatabaseFromAssetBundle();
  ASSERT_TRUE(Finish(op));
  ASSERT_FALSE(op->isError()) << op->error();
  ASSERT_NE(PoolObjectDatabase::instance(), nullptr);
  // at() throws on an empty list, which the test framework reports as a failure, where operator[]
  // would be undefined behaviour.
  const auto& spark = PoolObjectDatabase::instance()->GetSpawnPoolPrefabs().at(0).poolObjectPrefabs.at(0);
  EXPECT_EQ(spark.id(), "Spark");
  EXPECT_EQ(spark.data.preloadAmount, 3);
  EXPECT_EQ(spark.data.limitAmount, 10) << "an absent field keeps its default";
  ASSERT_TRUE(spark.data.prefab);
  EXPECT_EQ(spark.data.prefab->name(), "Spark");
}

// Adds nothing to its base: the test packs its own document, whereas PoolDatabaseFromBundles
// already packs a well-formed one in SetUp.
class BrokenPoolDocument : public testing::TemplateBundles {};

TEST_F(BrokenPoolDocument, InstallsNothingAndNamesTheFileAndField) {
  // The unexpected "size" field is the fault under test. The Spark template is packed and present,
  // so a missing template cannot be what fails the load.
  Open({{"pooled/Spark.prefab", testing::PlainTemplate("Spark")},
        {"poolobjectdatabase/PoolObjectDatabase.json", R"({"spawnPoolPrefabs": [{"poolName": "Effects", "size": 3,
            "poolObjectPrefabs": [{"_id": "Spark", "data": {"prefab": {"bundleName": "pooled", "assetName": "Spark"}}}]}]})"}},
       {});
  auto op = LoadPoolObjectDatabaseFromAssetBundle();
  ASSERT_TRUE(d.RunUntil([&] { return op->isDone(); }));
  EXPECT_TRUE(op->isError());
  EXPECT_NE(op->error().find("poolobjectdatabase/PoolObjectDatabase.json: spawnPoolPrefabs[0].size"), std::string::npos)
      << op->error();
  EXPECT_EQ(PoolObjectDatabase::instance(), nullptr);
}

// The game's own data: the content set and the pools from the same packed bundles, and every
// pooled object a record names spawns.
class PoolDatabaseOfTheGame : public testing::TemplateBundles {};

TEST_F(PoolDatabaseOfTheGame, EveryPooledObjectTheRecordsNameSpawns) {
  // The returned folder is the packed output, so the content set is read from the same bundles
  // that the manager now serves templates from.
  const auto out = OpenFolder(KORVANE_DATA_DIR);
  const auto content = LoadContentSetFromBundles(out);
  ASSERT_TRUE(content.ok()) << content.ErrorText();
  auto op = LoadPoolObjectDatabase(content.content->poolObjectDatabase);
  ASSERT_TRUE(d.RunUntil([&] { return op->isDone(); }));
  ASSERT_FALSE(op->isError()) << op->error();
  PoolManager::Initialize();
  for (const auto* entry : content.content->poolObjectDatabase.Entries())
    EXPECT_NE(PoolManager::Spawn(PoolObject{entry->id}), nullptr) << entry->id;
  // Weapons and grenades refer to pooled objects by prefabID, independently of the database's own
  // entries. An id that no entry carries would pass the loop above and show up only here, as a
  // null spawn.
  for (const auto* gun : content.content->itemDatabase.GetItemsOfType<GenericWeaponItem>())
    EXPECT_NE(PoolManager::Spawn(PoolObject{gun->fakeBulletProjectile.prefabID}), nullptr) << gun->id;
  for (const auto* grenade : content.content->itemDatabase.GetItemsOfType<GrenadeItem>())
    EXPECT_NE(PoolManager::Spawn(PoolObject{grenade->grenadeExplosion.prefabID}), nullptr) << grenade->id;
}

}  // namespace
}  // namespace Korvane

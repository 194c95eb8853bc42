// Bullet impacts by surface: looked up by the collider's tag and the ammunition, on terrain
// by the dominant ground texture (the first of equal weights), with scene extensions asked
// after the database; impacts that follow what they hit unless it is static. Footsteps read
// the same tables.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "combat/surface_database.h"
#include "content/bundles/asset_bundle_manager.h"
#include "content/items/surfaces.h"
#include "content/items/weapons.h"
#include "engine/content/asset_bundle.h"
#include "engine/content/bundle_test_support.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/terrain.h"
#include "engine/testing/driver.h"
#include "foundation/object_pool.h"

namespace Korvane {
namespace {

// Checks how a bullet hit or a footstep is turned into effects and sounds by way of the surface
// database. Most tests build the Surfaces fixture, which fills a database and installs it
// globally, because the static BulletImpact calls are given no database of their own. A hit built
// by HitOn then goes through GetBulletImpacts, and Names reduces the returned list to plain
// strings for comparison. The later tests carry on into object pools, footstep tables and a real
// asset bundle packed on disk. Lists changed after installation take effect through BuildTables.
std::vector<std::string> Names(const PoolObjectList* list) {
  std::vector<std::string> names;
  if (list)
    for (const auto& o : *list) names.push_back(o.prefabID);
  return names;
}

// Install keeps the address of db and the rows hold the addresses of rifle and shotgun, so a
// Surfaces object must stay where it was built. The driver is declared first and therefore
// outlives the other members; the destructor uninstalls the database before any member goes.
struct Surfaces {
  Surfaces() {
    rifle.id = 1;
    shotgun.id = 2;
    soil = TerrainSurfaceData("Soil");
    soil.textures = {"Grass", ""};
    stone = TerrainSurfaceData("Stone");
    stone.textures = {"Rock"};
    db.terrainSurfaceDataList = {soil, stone};
    // Metal has a row for the rifle alone, while Wood has one for each ammunition with different
    // effects. That lets a test tell a missing row from a wrongly shared one.
    db.bulletImpactDataListForCollider = {
        {"Metal", {{&rifle, {{"Sparks"}, {"Hole"}}}}},
        {"Wood", {{&rifle, {{"Splinters"}}}, {&shotgun, {{"Chips"}}}}},
    };
    // Rows are keyed by surface id, not by name or texture, so the entries in
    // terrainSurfaceDataList must carry the same ids as soil and stone.
    db.bulletImpactDataListForTerrainSurface = {
        {soil.id, {{&rifle, {{"Dust"}}}}},
        {stone.id, {{&rifle, {{"StoneSparks"}}}}},
    };
    SurfaceDatabase::Install(&db);
  }
  ~Surfaces() { SurfaceDatabase::Install(nullptr); }
  engine::testing::Driver d;
  AmmoItem rifle, shotgun;
  TerrainSurfaceData soil, stone;
  SurfaceDatabase db;
};

engine::RaycastHit HitOn(engine::Collider* collider, engine::Vector3 point = {0, 0, 0}) {
  engine::RaycastHit hit;
  hit.collider = collider;
  hit.point = point;
  hit.normal = {0, 0, -1};
  return hit;
}

TEST(SurfaceDatabase, ImpactsOfATagDependOnTheAmmunitionAndUnknownTagsShowNothing) {
  Surfaces s;
  struct Case {
    const char* tag;
    const AmmoItem* ammo;
    std::vector<std::string> effects;
  };
  for (const Case& c : {Case{"Metal", &s.rifle, {"Sparks", "Hole"}}, Case{"Metal", &s.shotgun, {}},
                        Case{"Wood", &s.shotgun, {"Chips"}}, Case{"Glass", &s.rifle, {}},
                        Case{"Metal", nullptr, {}}}) {
    auto* go = engine::GameObject::Create("Target");
    go->SetTag(c.tag);
    auto* box = go->AddComponent<engine::BoxCollider>();
    // Names turns both a null list and an empty one into an empty vector, so these cases accept
    // either as "no effect". The shotgun on Metal must yield nothing rather than fall back to the
    // rifle's Sparks and Hole.
    EXPECT_EQ(Names(BulletImpact::GetBulletImpacts(c.ammo, HitOn(box))), c.effects) << c.tag;
    BulletImpact::Impact(c.ammo, HitOn(box));  // no pools at all: nothing shows, nothing breaks
  }
}

TEST(SurfaceDatabase, ATerrainHitOnEquallyWeightedTexturesTakesTheFirst) {
  Surfaces s;
  auto* ground = engine::GameObject::Create("Ground");
  auto* terrain = ground->AddComponent<engine::TerrainCollider>();
  engine::TerrainData& data = terrain->terrainData;
  // Two cells across a width of 20 make each cell 10 units wide, so a hit at x = 4 lies in the
  // left cell and one at x = 16 in the right.
  data.size = {20, 5, 10};
  data.alphamapWidth = 2;
  data.alphamapHeight = 1;
  // Layer order matters twice: it gives the order of the weights within each cell, and it settles
  // a tie. With Rock first, the left cell's 0.5 and 0.5 resolve to Rock, hence Stone and
  // StoneSparks.
  for (const char* name : {"Rock", "Grass"}) data.terrainLayers.push_back({{name, 0, 0}});
  data.alphamaps = {0.5f, 0.5f, 0, 1};  // left cell: a tie of rock and grass; right cell: grass
  EXPECT_EQ(Names(BulletImpact::GetBulletImpacts(&s.rifle, HitOn(terrain, {4, 0, 5}))),
            (std::vector<std::string>{"StoneSparks"}));
  EXPECT_EQ(Names(BulletImpact::GetBulletImpacts(&s.rifle, HitOn(terrain, {16, 0, 5}))),
            (std::vector<std::string>{"Dust"}));
  // The right cell is Soil, which has a row for the rifle only, so the same point gives the
  // shotgun nothing.
  EXPECT_TRUE(Names(BulletImpact::GetBulletImpacts(&s.shotgun, HitOn(terrain, {16, 0, 5}))).empty());
}

TEST(SurfaceDatabase, TheDatabaseClassifiesFirstThenTheExtensionEnabledFirst) {
  Surfaces s;
  auto extension = [](const std::string& surface, const std::string& texture) {
    auto* go = engine::GameObject::Create("Scene surfaces");
    // The object is inactive while the component is added and filled, so the extension becomes
    // enabled only with its list complete. The order of calls to this lambda is thus the order of
    // enabling.
    go->SetActive(false);
    auto* e = go->AddComponent<TerrainSurfaceDataExtension>();
    e->extendedTerrainSurfaceDataList = {{surface, {texture}}};
    go->SetActive(true);
    return e;
  };
  // This extension claims Sand for an id that matches no surface. Being enabled first, it makes
  // the lookup fail even though the next extension maps Sand to Stone.
  TerrainSurfaceDataExtension* first = extension("no such surface", "Sand");
  extension(s.stone.id, "Sand");
  // Grass already belongs to Soil in the database, so this claim for Stone must lose.
  extension(s.stone.id, "Grass");
  extension(s.stone.id, "Gravel");
  const TerrainSurfaceData* found = nullptr;
  const engine::Texture2D grass{"Grass"}, sand{"Sand"}, gravel{"Gravel"}, unknown{"Snow"};
  EXPECT_TRUE(s.db.GetTerrainSurfaceDataByTexture(&grass, found));
  EXPECT_EQ(found->name, "Soil");
  EXPECT_FALSE(s.db.GetTerrainSurfaceDataByTexture(&sand, found));  // the first extension decides
  // A miss still overwrites found, here with a record whose id is empty, so the Soil result of the
  // earlier call does not linger.
  EXPECT_TRUE(found->id.empty());
  EXPECT_TRUE(s.db.GetTerrainSurfaceDataByTexture(&gravel, found));
  EXPECT_EQ(found->name, "Stone");
  EXPECT_FALSE(s.db.GetTerrainSurfaceDataByTexture(&unknown, found));
  EXPECT_FALSE(s.db.GetTerrainSurfaceDataByTexture(nullptr, found));

  first->SetEnabled(false);  // a disabled extension no longer counts
  EXPECT_TRUE(s.db.GetTerrainSurfaceDataByTexture(&sand, found));
  EXPECT_EQ(found->name, "Stone");
  ASSERT_NE(s.db.FindTerrainSurface(&sand), nullptr);
  EXPECT_EQ(*s.db.FindTerrainSurface(&sand), s.stone.id);
}

TEST(SurfaceDatabase, ImpactsFollowAMovingTargetAndStayOnAStaticWall) {
  Surfaces s;
  auto* hole = engine::GameObject::Create("Hole template");
  hole->SetActive(false);
  // ChildOf is what the assertions read: its parent is the transform the effect follows, or null
  // when it stays put.
  hole->AddComponent<ObjectPooling::ChildOf>();
  ObjectPooling::PoolObjectPrefabData prefab;
  prefab.prefab = hole;
  prefab.preloadAmount = 2;
  ObjectPooling::PoolObjectDatabase pools;
  pools.spawnPoolPrefabs = {{"Effects", {ObjectPooling::PoolObjectPrefab("Hole", prefab)}}};
  // The pool database has to be set before Initialize, which creates the "Effects" pool asked for
  // below.
  ObjectPooling::PoolObjectDatabase::SetInstance(&pools);
  ObjectPooling::PoolManager::Initialize();
  // Both tags lead to the same Hole effect, so any difference between the two shots comes from
  // isStatic alone. The lists are replaced after installation, hence the BuildTables call.
  s.db.bulletImpactDataListForCollider = {{"Flesh", {{&s.rifle, {{"Hole"}}}}}, {"Stone", {{&s.rifle, {{"Hole"}}}}}};
  s.db.BuildTables();

  auto target = [](const char* tag, bool isStatic) {
    auto* go = engine::GameObject::Create(tag);
    go->SetTag(tag);
    go->isStatic = isStatic;
    return go->AddComponent<engine::BoxCollider>();
  };
  engine::BoxCollider* unit = target("Flesh", false);
  engine::BoxCollider* wall = target("Stone", true);
  BulletImpact::Impact(&s.rifle, HitOn(unit, {0, 1, -0.5f}));
  BulletImpact::Impact(&s.rifle, HitOn(wall, {3, 1, -0.5f}));
  std::vector<ObjectPooling::ChildOf*> spawned;
  for (auto* pool : {ObjectPooling::PoolManager::GetPool("Effects")}) {
    ASSERT_NE(pool, nullptr);
    // There is one prefab and the unit was shot first, so spawned[0] belongs to the unit and
    // spawned[1] to the wall.
    for (const auto& p : pool->prefabPools())
      for (const auto& o : p->spawnedObjects) spawned.push_back(o.Get()->GetComponent<ObjectPooling::ChildOf>());
  }
  ASSERT_EQ(spawned.size(), 2u);
  EXPECT_EQ(spawned[0]->parent(), unit->transform());
  EXPECT_EQ(spawned[1]->parent(), nullptr);
  EXPECT_EQ(spawned[1]->transform()->position(), (engine::Vector3{3, 1, -0.5f}));
  ObjectPooling::PoolObjectDatabase::SetInstance(nullptr);
}

TEST(SurfaceDatabase, FootstepsReadTheSameTablesOnceInstalled) {
  Surfaces s;
  FootstepData gravel;
  gravel._id = "gravel";
  gravel.terrainSurfaceIDs = {s.stone.id};
  FootstepMakerData boots;
  boots._id = "boots";
  // The maker refers to its footsteps by id only; the records themselves sit in footstepDataList.
  boots.footstepDataIDs = {"gravel"};
  s.db.footstepDataList = {gravel};
  s.db.footstepMakerDataList = {boots};
  s.db.BuildTables();
  ASSERT_EQ(IFootstepSurfaceDatabase::installed(), &s.db);
  ASSERT_NE(s.db.FindFootstepMaker("boots"), nullptr);
  EXPECT_EQ(s.db.FindFootstepMaker("boots")->footstepDataIDs, (std::vector<std::string>{"gravel"}));
  EXPECT_EQ(s.db.FindFootstep("sand"), nullptr);
  // Starting from null shows that the failed call itself wrote the pointer. FindFootstep reports a
  // miss as null, whereas GetFootstepDataByID returns false and still hands out a record that can
  // be read.
  const FootstepData* miss = nullptr;
  EXPECT_FALSE(s.db.GetFootstepDataByID("sand", miss));
  ASSERT_NE(miss, nullptr);  // the shared empty record
  EXPECT_TRUE(miss->_id.empty());
}

// A RIFF/WAVE file of `samples` silent 16-bit mono samples at 22050 Hz.
std::string SilentWav(std::uint32_t samples) {
  std::string bytes;
  // WAVE numbers are little-endian, so the lowest byte goes first: 22050 is 0x5622 and is written
  // as 22 56 00 00.
  const auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  const auto u16 = [&](std::uint16_t v) {
    bytes.push_back(static_cast<char>(v & 0xFF));
    bytes.push_back(static_cast<char>(v >> 8));
  };
  bytes += "RIFF";
  // The RIFF size leaves out its own first 8 bytes: a 44-byte header less 8 gives 36, plus two
  // bytes per sample. For 2205 samples that is 4446.
  u32(36 + samples * 2);
  bytes += "WAVEfmt ";
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(22050);
  // Bytes per second, then bytes per sample frame, then bits per sample; the three must agree for
  // 16-bit mono.
  u32(22050 * 2);
  u16(2);
  u16(16);
  bytes += "data";
  u32(samples * 2);
  bytes.append(samples * 2, '\0');
  return bytes;
}

// The content's footstep sets: a set's clips come from the bundle they name once it is open
// (until then the set sounds nothing and is looked at again), and a clip that is no sound is
// said once, its set staying silent.
TEST(SurfaceDatabase, AContentFootstepSetTakesItsClipsFromTheirBundleOnceItIsOpen) {
  engine::testing::Driver d;
  SurfaceDatabaseDocument document;
  // Each clip is named by bundle and asset. Both sets point into "sounds", but Noise will be
  // packed from text that is not audio.
  document.footstepDataList = {{"concrete", "Concrete", {"Untagged"}, {}, {{"sounds", "Step"}}},
                               {"broken", "Broken", {"Metal"}, {}, {{"sounds", "Noise"}}}};
  document.footstepMakerDataList = {{"boots", "Boots", {"concrete", "broken"}}};
  SurfaceDatabase db;
  db.Load(document);
  ASSERT_NE(db.FindFootstepMaker("boots"), nullptr);
  EXPECT_EQ(db.FindFootstepMaker("boots")->footstepDataIDs, (std::vector<std::string>{"concrete", "broken"}));
  ASSERT_NE(db.FindFootstep("concrete"), nullptr);
  EXPECT_EQ(db.FindFootstep("concrete")->tags, std::vector<std::string>{"Untagged"});
  EXPECT_TRUE(db.FindFootstep("concrete")->footstepAudioClips.empty()) << "its bundle is not open yet";

  const auto site = bundletest::PackTree(d.dataPath() / "site", {{"sounds/Step.wav", SilentWav(2205)},
                                                                 {"sounds/Noise.wav", "not a sound"}});
  std::string error;
  auto bundle = engine::AssetBundle::LoadFromFile(site / "sounds", &error);
  ASSERT_TRUE(bundle) << error;
  // The bundle is registered under the name the clip references use; only then can the sets find
  // their clips.
  AssetBundles::AssetBundleManager::LoadAssetBundleDirectly("sounds", bundle);
  // The same set was looked up before the bundle was open, so this also proves that the empty
  // result was not kept for good.
  const auto& clips = db.FindFootstep("concrete")->footstepAudioClips;
  ASSERT_EQ(clips.size(), 1u);
  EXPECT_EQ(clips[0]->name, "Step");
  // 2205 samples at 22050 per second last 0.1 seconds.
  EXPECT_FLOAT_EQ(clips[0]->length, 0.1f);

  // Capture starts before the broken set is first looked up with its bundle open, so the single
  // report falls inside it. Three lookups must still give one error.
  engine::LogCapture log;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(db.FindFootstep("broken")->footstepAudioClips.empty());
  EXPECT_EQ(log.Count(engine::LogSeverity::Error, "The footstep clip Noise@sounds"), 1u);
}

}  // namespace
}  // namespace Korvane

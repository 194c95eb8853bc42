// Bullet impacts by surface: looked up by the collider's tag and the ammunition, on terrain
// by the dominant ground texture (the first of equal weights), with scene extensions asked
// after the database; impacts that follow what they hit unless it is static. Footsteps read
// the same tables.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "combat/surface_database.h"
#include "content/items/weapons.h"
#include "engine/core/game_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/terrain.h"
#include "engine/testing/driver.h"
#include "foundation/object_pool.h"

namespace Korvane {
namespace {

std::vector<std::string> Names(const PoolObjectList* list) {
  std::vector<std::string> names;
  if (list)
    for (const auto& o : *list) names.push_back(o.prefabID);
  return names;
}

struct Surfaces {
  Surfaces() {
    rifle.id = 1;
    shotgun.id = 2;
    soil = TerrainSurfaceData("Soil");
    soil.textures = {"Grass", ""};
    stone = TerrainSurfaceData("Stone");
    stone.textures = {"Rock"};
    db.terrainSurfaceDataList = {soil, stone};
    db.bulletImpactDataListForCollider = {
        {"Metal", {{&rifle, {{"Sparks"}, {"Hole"}}}}},
        {"Wood", {{&rifle, {{"Splinters"}}}, {&shotgun, {{"Chips"}}}}},
    };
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
    EXPECT_EQ(Names(BulletImpact::GetBulletImpacts(c.ammo, HitOn(box))), c.effects) << c.tag;
    BulletImpact::Impact(c.ammo, HitOn(box));  // no pools at all: nothing shows, nothing breaks
  }
}

TEST(SurfaceDatabase, ATerrainHitOnEquallyWeightedTexturesTakesTheFirst) {
  Surfaces s;
  auto* ground = engine::GameObject::Create("Ground");
  auto* terrain = ground->AddComponent<engine::TerrainCollider>();
  engine::TerrainData& data = terrain->terrainData;
  data.size = {20, 5, 10};
  data.alphamapWidth = 2;
  data.alphamapHeight = 1;
  for (const char* name : {"Rock", "Grass"}) data.terrainLayers.push_back({{name, 0, 0}});
  data.alphamaps = {0.5f, 0.5f, 0, 1};  // left cell: a tie of rock and grass; right cell: grass
  EXPECT_EQ(Names(BulletImpact::GetBulletImpacts(&s.rifle, HitOn(terrain, {4, 0, 5}))),
            (std::vector<std::string>{"StoneSparks"}));
  EXPECT_EQ(Names(BulletImpact::GetBulletImpacts(&s.rifle, HitOn(terrain, {16, 0, 5}))),
            (std::vector<std::string>{"Dust"}));
  EXPECT_TRUE(Names(BulletImpact::GetBulletImpacts(&s.shotgun, HitOn(terrain, {16, 0, 5}))).empty());
}

TEST(SurfaceDatabase, TheDatabaseClassifiesFirstThenTheExtensionEnabledFirst) {
  Surfaces s;
  auto extension = [](const std::string& surface, const std::string& texture) {
    auto* go = engine::GameObject::Create("Scene surfaces");
    go->SetActive(false);
    auto* e = go->AddComponent<TerrainSurfaceDataExtension>();
    e->extendedTerrainSurfaceDataList = {{surface, {texture}}};
    go->SetActive(true);
    return e;
  };
  TerrainSurfaceDataExtension* first = extension("no such surface", "Sand");
  extension(s.stone.id, "Sand");
  extension(s.stone.id, "Grass");
  extension(s.stone.id, "Gravel");
  const TerrainSurfaceData* found = nullptr;
  const engine::Texture2D grass{"Grass"}, sand{"Sand"}, gravel{"Gravel"}, unknown{"Snow"};
  EXPECT_TRUE(s.db.GetTerrainSurfaceDataByTexture(&grass, found));
  EXPECT_EQ(found->name, "Soil");
  EXPECT_FALSE(s.db.GetTerrainSurfaceDataByTexture(&sand, found));  // the first extension decides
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
  hole->AddComponent<ObjectPooling::ChildOf>();
  ObjectPooling::PoolObjectPrefabData prefab;
  prefab.prefab = hole;
  prefab.preloadAmount = 2;
  ObjectPooling::PoolObjectDatabase pools;
  pools.spawnPoolPrefabs = {{"Effects", {ObjectPooling::PoolObjectPrefab("Hole", prefab)}}};
  ObjectPooling::PoolObjectDatabase::SetInstance(&pools);
  ObjectPooling::PoolManager::Initialize();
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
  boots.footstepDataIDs = {"gravel"};
  s.db.footstepDataList = {gravel};
  s.db.footstepMakerDataList = {boots};
  s.db.BuildTables();
  ASSERT_EQ(IFootstepSurfaceDatabase::installed(), &s.db);
  ASSERT_NE(s.db.FindFootstepMaker("boots"), nullptr);
  EXPECT_EQ(s.db.FindFootstepMaker("boots")->footstepDataIDs, (std::vector<std::string>{"gravel"}));
  EXPECT_EQ(s.db.FindFootstep("sand"), nullptr);
  const FootstepData* miss = nullptr;
  EXPECT_FALSE(s.db.GetFootstepDataByID("sand", miss));
  ASSERT_NE(miss, nullptr);  // the shared empty record
  EXPECT_TRUE(miss->_id.empty());
}

}  // namespace
}  // namespace Korvane

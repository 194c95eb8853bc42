#pragma once
// The surface database as its document stores it: the pooled effects a bullet leaves on each
// surface, per ammunition, for ordinary geometry (keyed by the collider's tag) and for
// terrain (keyed by a terrain surface), and the terrain surfaces with the ground textures that
// show them. Ammunition names a record of the item database and every effect a template of
// the pool object database; both are checked when the content set links. The shot code's
// surface database is built from this document.

#include <string>
#include <vector>

#include "content/items/item.h"
#include "content/items/weapons.h"

namespace Korvane {

class ObjectReader;

struct BulletImpactSpawnDocument {
  ItemSystem::ItemRef<AmmoItem> ammoItem;
  std::vector<PoolObjectRef> objectsToBeSpawned;
};

struct BulletImpactDocument {
  std::string identifier;  // a collider tag, or a terrain surface's identifier
  std::vector<BulletImpactSpawnDocument> spawnDataList;
};

struct TerrainSurfaceDocument {
  std::string id;
  std::string name;
  std::vector<std::string> textures;  // ground texture names
};

struct SurfaceDatabaseDocument : SettingsDocument<SurfaceDatabaseDocument> {
  static constexpr const char* kName = "SurfaceDatabase";
  std::vector<BulletImpactDocument> bulletImpactDataListForCollider;
  std::vector<BulletImpactDocument> bulletImpactDataListForTerrainSurface;
  std::vector<TerrainSurfaceDocument> terrainSurfaceDataList;
};

void ReadRecord(ObjectReader& r, BulletImpactSpawnDocument& v);
void ReadRecord(ObjectReader& r, BulletImpactDocument& v);
void ReadRecord(ObjectReader& r, TerrainSurfaceDocument& v);
// Also refuses a terrain surface without an identifier or one used twice, and terrain
// impacts for a surface the document does not define.
void ReadRecord(ObjectReader& r, SurfaceDatabaseDocument& v);

}  // namespace Korvane

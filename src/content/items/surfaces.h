#pragma once
// The surface database as its document stores it: the pooled effects a bullet leaves on each
// surface, per ammunition, for ordinary geometry (keyed by the collider's tag) and for
// terrain (keyed by a terrain surface), and the terrain surfaces with the ground textures that
// show them. Ammunition names a record of the item database and every effect a template of
// the pool object database; both are checked when the content set links. And the footstep
// sets: each names the collider tags and terrain surfaces it sounds on and its clips (WAVE
// files of a bundle), and each footstep maker (what a foot names) the sets it tries in order.
// The shot code's and the footsteps' surface database is built from this document.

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

struct FootstepDocument {
  std::string _id;
  std::string name;
  std::vector<std::string> tags;               // collider tags
  std::vector<std::string> terrainSurfaceIDs;  // terrain surfaces of this document
  std::vector<ItemSystem::BundleAssetReference> footstepAudioClips;
};

struct FootstepMakerDocument {
  std::string _id;
  std::string name;
  std::vector<std::string> footstepDataIDs;  // footstep sets of this document, in the order they are tried
};

struct SurfaceDatabaseDocument : SettingsDocument<SurfaceDatabaseDocument> {
  static constexpr const char* kName = "SurfaceDatabase";
  std::vector<BulletImpactDocument> bulletImpactDataListForCollider;
  std::vector<BulletImpactDocument> bulletImpactDataListForTerrainSurface;
  std::vector<TerrainSurfaceDocument> terrainSurfaceDataList;
  std::vector<FootstepDocument> footstepDataList;
  std::vector<FootstepMakerDocument> footstepMakerDataList;
};

void ReadRecord(ObjectReader& r, BulletImpactSpawnDocument& v);
void ReadRecord(ObjectReader& r, BulletImpactDocument& v);
void ReadRecord(ObjectReader& r, TerrainSurfaceDocument& v);
void ReadRecord(ObjectReader& r, FootstepDocument& v);
void ReadRecord(ObjectReader& r, FootstepMakerDocument& v);
// Also refuses a terrain surface, footstep set or maker without an identifier or with one
// used twice, terrain impacts or footstep sets for a surface the document does not define, a
// clip without its bundle and name, and a maker that names a set the document lacks.
void ReadRecord(ObjectReader& r, SurfaceDatabaseDocument& v);

}  // namespace Korvane

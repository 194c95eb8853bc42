#include "content/items/surfaces.h"

#include <unordered_set>

#include "content/items/content_reader.h"

namespace Korvane {

void ReadRecord(ObjectReader& r, BulletImpactSpawnDocument& v) {
  r("ammoItem", v.ammoItem)("objectsToBeSpawned", v.objectsToBeSpawned);
}

void ReadRecord(ObjectReader& r, BulletImpactDocument& v) {
  r("identifier", v.identifier)("spawnDataList", v.spawnDataList);
  if (v.identifier.empty()) r.context().Error(r.FieldPath("identifier"), "an impact needs the surface it is for");
}

void ReadRecord(ObjectReader& r, TerrainSurfaceDocument& v) { r("id", v.id)("name", v.name)("textures", v.textures); }

void ReadRecord(ObjectReader& r, SurfaceDatabaseDocument& v) {
  r("bulletImpactDataListForCollider", v.bulletImpactDataListForCollider)(
      "bulletImpactDataListForTerrainSurface", v.bulletImpactDataListForTerrainSurface)(
      "terrainSurfaceDataList", v.terrainSurfaceDataList);
  // The surfaces' identifiers are what terrain impacts and footstep sets name: a blank or a
  // repeated one would silently show another surface's effects.
  std::unordered_set<std::string> surfaces;
  for (std::size_t i = 0; i < v.terrainSurfaceDataList.size(); ++i) {
    const std::string& id = v.terrainSurfaceDataList[i].id;
    const std::string at = r.FieldPath("terrainSurfaceDataList[" + std::to_string(i) + "].id");
    if (id.empty()) r.context().Error(at, "a terrain surface needs an identifier");
    else if (!surfaces.insert(id).second) r.context().Error(at, "duplicate terrain surface \"" + id + "\"");
  }
  for (std::size_t i = 0; i < v.bulletImpactDataListForTerrainSurface.size(); ++i) {
    const std::string& id = v.bulletImpactDataListForTerrainSurface[i].identifier;
    if (!id.empty() && !surfaces.count(id))
      r.context().Error(r.FieldPath("bulletImpactDataListForTerrainSurface[" + std::to_string(i) + "].identifier"),
                        "\"" + id + "\" names no terrain surface of " + SurfaceDatabaseDocument::kName);
  }
}

}  // namespace Korvane

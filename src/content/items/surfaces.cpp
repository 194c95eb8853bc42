/*
 * Reads the surface database's records from a content document and reports inconsistent ones
 * through the reader's context. The small readers check what a record can judge alone, such as a
 * clip lacking its bundle. The database reader then checks the names that cross from one list to
 * another. It gathers the defined surface and footstep set identifiers into sets first, because
 * the later loops look names up in them. Errors carry the path of the offending field, with list
 * indices where it sits in a list.
 */
#include "content/items/surfaces.h"

#include <unordered_set>

#include "content/items/content_reader.h"

namespace Korvane {

void ReadRecord(ObjectReader& r, BulletImpactSpawnDocument& v) {
  r("ammoItem", v.ammoItem)("objectsToBeSpawned", v.objectsToBeSpawned);
}

void ReadRecord(ObjectReader& r, BulletImpactDocument& v) {
  r("identifier", v.identifier)("spawnDataList", v.spawnDataList);
  // Reporting the blank here lets the database reader pass over blank identifiers when it matches
  // terrain impacts to surfaces.
  if (v.identifier.empty()) r.context().Error(r.FieldPath("identifier"), "an impact needs the surface it is for");
}

void ReadRecord(ObjectReader& r, TerrainSurfaceDocument& v) { r("id", v.id)("name", v.name)("textures", v.textures); }

void ReadRecord(ObjectReader& r, FootstepDocument& v) {
  r("_id", v._id)("name", v.name)("tags", v.tags)("terrainSurfaceIDs", v.terrainSurfaceIDs)(
      "footstepAudioClips", v.footstepAudioClips);
  // One missing half is enough for an error, and the path carries the index: the third clip is
  // footstepAudioClips[2].
  for (std::size_t i = 0; i < v.footstepAudioClips.size(); ++i)
    if (v.footstepAudioClips[i].bundleName.empty() || v.footstepAudioClips[i].assetName.empty())
      r.context().Error(r.FieldPath("footstepAudioClips[" + std::to_string(i) + "]"), "a clip needs its bundle and name");
}

void ReadRecord(ObjectReader& r, FootstepMakerDocument& v) {
  r("_id", v._id)("name", v.name)("footstepDataIDs", v.footstepDataIDs);
}

namespace {

// Refuses a blank or repeated identifier among `list`'s; the identifiers.
template <class T>
std::unordered_set<std::string> Identifiers(ObjectReader& r, const std::vector<T>& list, const char* field,
                                            std::string T::*id, const char* what) {
  // Blanks never enter the set and a repeated identifier stays in it once, so later lookups still
  // find a name whose duplicate was reported.
  std::unordered_set<std::string> seen;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string& value = list[i].*id;
    // The path ends in ._id whichever member `id` points to, so this fits records whose document
    // field has that name; terrain surfaces use id and get their own loop.
    const std::string path = r.FieldPath(std::string(field) + "[" + std::to_string(i) + "]._id");
    if (value.empty()) r.context().Error(path, std::string("a ") + what + " needs an identifier");
    else if (!seen.insert(value).second) r.context().Error(path, std::string("duplicate ") + what + " \"" + value + "\"");
  }
  return seen;
}

}  // namespace

void ReadRecord(ObjectReader& r, SurfaceDatabaseDocument& v) {
  r("bulletImpactDataListForCollider", v.bulletImpactDataListForCollider)(
      "bulletImpactDataListForTerrainSurface", v.bulletImpactDataListForTerrainSurface)(
      "terrainSurfaceDataList", v.terrainSurfaceDataList)("footstepDataList", v.footstepDataList)(
      "footstepMakerDataList", v.footstepMakerDataList);
  // The surfaces' identifiers are what terrain impacts and footstep sets name: a blank or a
  // repeated one would silently show another surface's effects.
  std::unordered_set<std::string> surfaces;
  // This has to finish before the lookups below, or a surface defined further down the list would
  // be reported as unknown.
  for (std::size_t i = 0; i < v.terrainSurfaceDataList.size(); ++i) {
    const std::string& id = v.terrainSurfaceDataList[i].id;
    const std::string at = r.FieldPath("terrainSurfaceDataList[" + std::to_string(i) + "].id");
    if (id.empty()) r.context().Error(at, "a terrain surface needs an identifier");
    else if (!surfaces.insert(id).second) r.context().Error(at, "duplicate terrain surface \"" + id + "\"");
  }
  for (std::size_t i = 0; i < v.bulletImpactDataListForTerrainSurface.size(); ++i) {
    const std::string& id = v.bulletImpactDataListForTerrainSurface[i].identifier;
    // A blank was already reported when the impact itself was read. Collider impacts are not
    // matched at all, since their identifiers are collider tags, which this document does not
    // define.
    if (!id.empty() && !surfaces.count(id))
      r.context().Error(r.FieldPath("bulletImpactDataListForTerrainSurface[" + std::to_string(i) + "].identifier"),
                        "\"" + id + "\" names no terrain surface of " + SurfaceDatabaseDocument::kName);
  }
  // A foot names its maker, a maker its sets: a name that finds nothing would only be a
  // footstep never heard.
  const auto footsteps = Identifiers(r, v.footstepDataList, "footstepDataList", &FootstepDocument::_id, "footstep set");
  // Called for its errors alone: nothing in this document refers to a maker, so the set is
  // dropped.
  Identifiers(r, v.footstepMakerDataList, "footstepMakerDataList", &FootstepMakerDocument::_id, "footstep maker");
  for (std::size_t i = 0; i < v.footstepDataList.size(); ++i) {
    const auto& ids = v.footstepDataList[i].terrainSurfaceIDs;
    // No test for blanks is needed: an empty entry is never in `surfaces`, so it is reported like
    // an unknown name.
    for (std::size_t k = 0; k < ids.size(); ++k)
      if (!surfaces.count(ids[k]))
        r.context().Error(r.FieldPath("footstepDataList[" + std::to_string(i) + "].terrainSurfaceIDs[" + std::to_string(k) + "]"),
                          "\"" + ids[k] + "\" names no terrain surface of " + SurfaceDatabaseDocument::kName);
  }
  for (std::size_t i = 0; i < v.footstepMakerDataList.size(); ++i) {
    const auto& ids = v.footstepMakerDataList[i].footstepDataIDs;
    for (std::size_t k = 0; k < ids.size(); ++k)
      if (!footsteps.count(ids[k]))
        r.context().Error(r.FieldPath("footstepMakerDataList[" + std::to_string(i) + "].footstepDataIDs[" + std::to_string(k) + "]"),
                          "\"" + ids[k] + "\" names no footstep set of " + SurfaceDatabaseDocument::kName);
  }
}

}  // namespace Korvane

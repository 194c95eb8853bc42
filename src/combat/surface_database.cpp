/*
 * Finds which effects a bullet impact spawns and which surface, footstep and footstep maker
 * records belong to an identifier or a texture. Records sit in plain lists, and BuildTables
 * indexes them with maps that point into those lists, so the lists must not change without a
 * rebuild. The database in use is the installed one, or else one built on demand from the
 * content's document. Textures it does not know are passed on to the registered scene extensions.
 * BulletImpact takes a raycast hit through these lookups and spawns the resulting effects.
 */
#include "combat/surface_database.h"

#include <algorithm>
#include <memory>

#include "content/bundles/asset_bundle_manager.h"
#include "content/items/surfaces.h"
#include "engine/audio/audio_clip.h"
#include "engine/content/asset_bundle.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/world_local.h"
#include "engine/physics/collider.h"
#include "foundation/terrain_utility.h"
#include "foundation/utility.h"

namespace Korvane {

namespace {

// Shared empty records that failed lookups point at, so an out pointer can be read even when the
// result is false.
const TerrainSurfaceData kNullTerrainSurfaceData{};
const FootstepData kNullFootstepData{};
const FootstepMakerData kNullFootstepMakerData{};
const ExtendedTerrainSurfaceData kNullExtended{};

// Not owned: whoever installs a database keeps it alive until another one, or null, is installed.
engine::WorldLocal<SurfaceDatabase*> installedSurfaces;
// The database of the content's document, and the document it was built from.
struct ContentSurfaces {
  // Compared by address only, to notice that the content has switched to another document.
  const SurfaceDatabaseDocument* document = nullptr;
  std::unique_ptr<SurfaceDatabase> database;
};
engine::WorldLocal<ContentSurfaces> contentSurfaces;
engine::WorldLocal<std::vector<engine::Ref<TerrainSurfaceDataExtension>>> extensions;
// The follow-parent component of each spawned effect object (none cached as well).
engine::WorldLocal<std::unordered_map<int, engine::Ref<ObjectPooling::ChildOf>>> childOfComponentDict;

template <class T, class GetKey>
void CreateDictionary(const std::vector<T>& list, std::unordered_map<std::string, const T*>& dict, GetKey key) {
  dict.clear();
  // The map stores addresses of list elements, so adding to or clearing the list leaves it
  // dangling. With duplicate keys the last element wins.
  for (const T& element : list) dict[key(element)] = &element;
}

template <class T>
bool Lookup(const std::unordered_map<std::string, const T*>& dict, const std::string& id, const T*& out,
            const T& empty) {
  auto it = dict.find(id);
  // Written on both paths: the found record or the shared empty one, never null.
  out = it == dict.end() ? &empty : it->second;
  return it != dict.end();
}

}  // namespace

TerrainSurfaceData::TerrainSurfaceData(std::string surfaceName) : id(Utilities::Utility::NewIdentifier()), name(std::move(surfaceName)) {}

// ---- the database

SurfaceDatabase* SurfaceDatabase::instance() {
  // An installed database takes precedence, and the content's document is not even looked at.
  if (SurfaceDatabase* installed = installedSurfaces.Get()) return installed;
  const SurfaceDatabaseDocument* document = SurfaceDatabaseDocument::instance();
  ContentSurfaces& built = contentSurfaces.Get();
  if (!document) {
    // With the document gone the database built from it is dropped too, so pointers handed out
    // earlier must not be kept across a content change.
    built = {};
    return nullptr;
  }
  // Built once per document and then reused; another document replaces the database and ends the
  // life of its records.
  if (built.document != document || !built.database) {
    built.database = std::make_unique<SurfaceDatabase>();
    built.database->Load(*document);
    built.document = document;
  }
  return built.database.get();
}

void SurfaceDatabase::Load(const SurfaceDatabaseDocument& document) {
  auto impacts = [](const std::vector<BulletImpactDocument>& records) {
    std::vector<BulletImpactData> list;
    list.reserve(records.size());
    for (const BulletImpactDocument& record : records) {
      BulletImpactData& data = list.emplace_back();
      data.identifier = record.identifier;
      for (const BulletImpactSpawnDocument& spawn : record.spawnDataList) {
        BulletImpactData::SpawnData& to = data.spawnDataList.emplace_back();
        to.ammoItem = spawn.ammoItem.item;
        for (const PoolObjectRef& object : spawn.objectsToBeSpawned) to.objectsToBeSpawned.push_back({object.prefabID});
      }
    }
    return list;
  };
  bulletImpactDataListForCollider = impacts(document.bulletImpactDataListForCollider);
  bulletImpactDataListForTerrainSurface = impacts(document.bulletImpactDataListForTerrainSurface);
  terrainSurfaceDataList.clear();
  for (const TerrainSurfaceDocument& surface : document.terrainSurfaceDataList) {
    TerrainSurfaceData& to = terrainSurfaceDataList.emplace_back();
    to.id = surface.id;
    to.name = surface.name;
    to.textures = surface.textures;
  }
  footstepDataList.clear();
  // Kept in step with footstepDataList, one entry for each footstep at the same index.
  // ResolveClips depends on that pairing, so both lists are cleared and filled together.
  footstepClipSources_.clear();
  for (const FootstepDocument& footstep : document.footstepDataList) {
    FootstepData& to = footstepDataList.emplace_back();
    to._id = footstep._id;
    to.name = footstep.name;
    to.tags = footstep.tags;
    to.terrainSurfaceIDs = footstep.terrainSurfaceIDs;
    footstepClipSources_.push_back(footstep.footstepAudioClips);
  }
  footstepMakerDataList.clear();
  for (const FootstepMakerDocument& maker : document.footstepMakerDataList)
    footstepMakerDataList.push_back({maker._id, maker.name, maker.footstepDataIDs});
  // Comes last because the tables point into the lists, which may move their elements while they
  // grow.
  BuildTables();
}

void SurfaceDatabase::ResolveClips(const FootstepData& footstep) const {
  // The position in footstepDataList is worked out from the address, so the argument must be an
  // element of that list and not a copy. The third element gives index 2 and thus the third set of
  // clip sources.
  const std::size_t index = static_cast<std::size_t>(&footstep - footstepDataList.data());
  // Nothing to do when no sources were loaded, when the set is silent, or when the clips are
  // already there. A database filled by hand has no sources and so keeps the clips it was given.
  if (index >= footstepClipSources_.size() || footstepClipSources_[index].empty() || !footstep.footstepAudioClips.empty())
    return;
  std::vector<std::shared_ptr<engine::AudioClip>> clips;
  for (const ItemSystem::BundleAssetReference& source : footstepClipSources_[index]) {
    std::string error;
    AssetBundles::LoadedAssetBundle bundle = AssetBundles::AssetBundleManager::GetLoadedAssetBundle(source.bundleName, error);
    const auto bytes = bundle ? bundle->LoadAsset<engine::TextAsset>(source.assetName) : nullptr;
    auto clip = bytes ? engine::AudioClip::FromWav(source.assetName, bytes->bytes(), &error) : nullptr;
    if (!clip && bytes) {
      // Not a sound: the set stays silent, said once.
      engine::Debug::LogError("The footstep clip " + source.assetName + "@" + source.bundleName + ": " + error);
      // Emptying the sources makes later calls return at the first check, which keeps the error
      // from being logged at each step.
      footstepClipSources_[index].clear();
      return;
    }
    // Its bundle may open later: looked for again at the next step.
    if (!clip) return;
    clips.push_back(std::move(clip));
  }
  // Stored only once the whole set has been decoded. If the third of three clips is still missing,
  // the first two are thrown away and decoded again next time, so a footstep never plays from a
  // partial set.
  const_cast<FootstepData&>(footstep).footstepAudioClips = std::move(clips);
}

void SurfaceDatabase::ServeFootsteps() {
  // Installs a function and not a pointer, so the database is chosen at the time of asking and
  // follows changes of content.
  IFootstepSurfaceDatabase::InstallSource([]() -> IFootstepSurfaceDatabase* { return instance(); });
}

void SurfaceDatabase::Install(SurfaceDatabase* database) {
  // The tables are rebuilt here, so a database may have its lists filled by hand before it is
  // installed. Later edits to the lists need another BuildTables. Null removes the installed one,
  // and instance() goes back to the content's document.
  if (database) database->BuildTables();
  installedSurfaces.Get() = database;
  IFootstepSurfaceDatabase::Install(database);
}

void SurfaceDatabase::BuildImpacts(const std::vector<BulletImpactData>& list,
                                   std::unordered_map<std::string, ImpactsByAmmo>& out) {
  out.clear();
  for (const BulletImpactData& record : list) {
    ImpactsByAmmo byAmmo;
    // Points into the record's own spawn list. Ammo listed twice in a record keeps its last entry.
    for (const auto& spawn : record.spawnDataList) byAmmo[spawn.ammoItem] = &spawn.objectsToBeSpawned;
    // A repeated identifier replaces the earlier record whole; their ammo entries are not merged.
    out[record.identifier] = std::move(byAmmo);
  }
}

void SurfaceDatabase::BuildTables() {
  CreateDictionary(terrainSurfaceDataList, terrainSurfaceDataDict, [](const TerrainSurfaceData& d) { return d.id; });
  CreateDictionary(footstepDataList, footstepDataDict, [](const FootstepData& d) { return d._id; });
  CreateDictionary(footstepMakerDataList, footstepMakerDataDict, [](const FootstepMakerData& d) { return d._id; });
  BuildImpacts(bulletImpactDataListForCollider, bulletImpactListForCollider);
  BuildImpacts(bulletImpactDataListForTerrainSurface, bulletImpactListForTerrainSurface);
  // Surface textures are matched by name. If two surfaces list the same name, the later surface
  // gets it; empty names are skipped, since they would match unnamed textures.
  textureToTerrainSurfaceDataDict.clear();
  for (const TerrainSurfaceData& surface : terrainSurfaceDataList)
    for (const std::string& texture : surface.textures)
      if (!texture.empty()) textureToTerrainSurfaceDataDict[texture] = &surface;
}

const PoolObjectList* SurfaceDatabase::Find(const std::unordered_map<std::string, ImpactsByAmmo>& table,
                                            const std::string& key, const AmmoItem* ammo) {
  auto surface = table.find(key);
  if (surface == table.end()) return nullptr;
  // The ammo must match exactly: there is no fall back to another ammo's effects when the surface
  // is known but this ammo is not listed.
  auto list = surface->second.find(ammo);
  return list == surface->second.end() ? nullptr : list->second;
}

const PoolObjectList* SurfaceDatabase::GetBulletImpactsForCollider(const std::string& colliderTag,
                                                                   const AmmoItem* ammo) const {
  return Find(bulletImpactListForCollider, colliderTag, ammo);
}

const PoolObjectList* SurfaceDatabase::GetBulletImpactsForTerrainSurface(const engine::Texture2D* texture,
                                                                         const AmmoItem* ammo) const {
  const TerrainSurfaceData* surface = nullptr;
  // Needed before the id is used: on failure surface points at the shared empty record, not at
  // null.
  if (!GetTerrainSurfaceDataByTexture(texture, surface)) return nullptr;
  return Find(bulletImpactListForTerrainSurface, surface->id, ammo);
}

bool SurfaceDatabase::GetTerrainSurfaceDataByTexture(const engine::Texture2D* texture,
                                                     const TerrainSurfaceData*& out) const {
  out = &kNullTerrainSurfaceData;
  if (!texture || texture->name.empty()) return false;
  // The database's own table comes first, so an extension can add textures but not reassign those
  // listed here.
  if (auto it = textureToTerrainSurfaceDataDict.find(texture->name); it != textureToTerrainSurfaceDataDict.end()) {
    out = it->second;
    return true;
  }
  // The first enabled extension that knows the texture decides, found or not.
  for (const auto& ref : extensions.Get())
    if (const TerrainSurfaceDataExtension* extension = ref.Get())
      if (const std::string* id = extension->GetTerrainSurfaceDataIdByTexture(texture); id && !id->empty())
        return GetTerrainSurfaceDataByID(*id, out);
  return false;
}

bool SurfaceDatabase::GetTerrainSurfaceDataByID(const std::string& id, const TerrainSurfaceData*& out) const {
  return Lookup(terrainSurfaceDataDict, id, out, kNullTerrainSurfaceData);
}
bool SurfaceDatabase::GetFootstepDataByID(const std::string& id, const FootstepData*& out) const {
  return Lookup(footstepDataDict, id, out, kNullFootstepData);
}
bool SurfaceDatabase::GetFootstepMakerDataByID(const std::string& id, const FootstepMakerData*& out) const {
  return Lookup(footstepMakerDataDict, id, out, kNullFootstepMakerData);
}

const FootstepMakerData* SurfaceDatabase::FindFootstepMaker(const std::string& id) const {
  const FootstepMakerData* out = nullptr;
  // Turns the shared empty record back into null, as callers of the Find functions test the
  // pointer and not a bool.
  return GetFootstepMakerDataByID(id, out) ? out : nullptr;
}
const FootstepData* SurfaceDatabase::FindFootstep(const std::string& id) const {
  const FootstepData* out = nullptr;
  if (!GetFootstepDataByID(id, out)) return nullptr;
  // Clips are loaded on this path alone. GetFootstepDataByID returns the record as it stands,
  // perhaps still without clips.
  ResolveClips(*out);
  return out;
}
const std::string* SurfaceDatabase::FindTerrainSurface(const engine::Texture2D* texture) const {
  const TerrainSurfaceData* out = nullptr;
  // The string belongs to the surface record, so it lasts no longer than the database's lists.
  return GetTerrainSurfaceDataByTexture(texture, out) ? &out->id : nullptr;
}

// ---- scene extensions

const std::vector<engine::Ref<TerrainSurfaceDataExtension>>& TerrainSurfaceDataExtension::
    readonlyTerrainSurfaceDataExtensions() {
  auto& all = extensions.Get();
  // Extensions that no longer exist are dropped before the list is handed out. It is the live
  // list, so registering or unregistering while walking it breaks the iteration.
  std::erase_if(all, [](const auto& r) { return !r.Get(); });
  return all;
}

void TerrainSurfaceDataExtension::Awake() {
  extendedTerrainSurfaceDataDict.clear();
  textureToTerrainSurfaceDataIdDict.clear();
  for (const ExtendedTerrainSurfaceData& record : extendedTerrainSurfaceDataList) {
    // Points into extendedTerrainSurfaceDataList, so that list must stay unchanged after Awake.
    // The texture map below copies the id instead.
    extendedTerrainSurfaceDataDict[record.terrainSurfaceDataID] = &record;
    for (const std::string& texture : record.textures)
      if (!texture.empty()) textureToTerrainSurfaceDataIdDict[texture] = record.terrainSurfaceDataID;
  }
}

void TerrainSurfaceDataExtension::Register() {
  auto& all = extensions.Get();
  // Registering twice leaves a single entry. Order matters, since textures are looked up in the
  // order of registration.
  if (std::none_of(all.begin(), all.end(), [this](const auto& r) { return r.Get() == this; })) all.emplace_back(this);
}

void TerrainSurfaceDataExtension::Unregister() {
  // Dead references are cleared out along with this one.
  std::erase_if(extensions.Get(), [this](const auto& r) { return !r.Get() || r.Get() == this; });
}

const std::string* TerrainSurfaceDataExtension::GetTerrainSurfaceDataIdByTexture(const engine::Texture2D* texture) const {
  if (!texture) return nullptr;
  auto it = textureToTerrainSurfaceDataIdDict.find(texture->name);
  return it == textureToTerrainSurfaceDataIdDict.end() ? nullptr : &it->second;
}

bool TerrainSurfaceDataExtension::GetExtendedTerrainSurfaceDataByID(const std::string& id,
                                                                    const ExtendedTerrainSurfaceData*& out) const {
  return Lookup(extendedTerrainSurfaceDataDict, id, out, kNullExtended);
}

// ---- impacts

const PoolObjectList* BulletImpact::GetBulletImpacts(const AmmoItem* ammo, const engine::RaycastHit& hit) {
  SurfaceDatabase* database = surfaceDatabase();
  if (!database || !hit.collider) return nullptr;
  // Terrain is one collider with many surfaces, so the main texture at the hit point decides;
  // other colliders are told apart by their object's tag.
  if (engine::TerrainCollider* terrain = Utilities::TerrainUtility::GetTerrain(hit.collider))
    return database->GetBulletImpactsForTerrainSurface(Utilities::TerrainUtility::GetMainTexture(terrain, hit.point),
                                                       ammo);
  return database->GetBulletImpactsForCollider(hit.collider->gameObject()->tag(), ammo);
}

void BulletImpact::Impact(const AmmoItem* ammo, const engine::RaycastHit& hit) {
  const PoolObjectList* list = GetBulletImpacts(ammo, hit);
  // A non-null list also proves that hit.collider is set, which the next line relies on.
  if (!list || list->empty()) return;
  const bool isStatic = hit.collider->gameObject()->isStatic;
  const engine::Quaternion rotation = engine::Quaternion::LookRotation(hit.normal);
  auto& cache = childOfComponentDict.Get();
  for (const ObjectPooling::PoolObject& effect : *list) {
    engine::GameObject* spawned = ObjectPooling::PoolManager::Spawn(effect, hit.point, rotation);
    // Effects on static objects can stay where they were spawned; only those on objects that may
    // move go on to be attached.
    if (isStatic || !spawned) continue;
    auto it = cache.find(spawned->GetInstanceID());
    // The component is searched for once per instance ID. A missing one is stored as an empty
    // reference, so effects without it are not searched again on their next spawn.
    if (it == cache.end())
      it = cache.emplace(spawned->GetInstanceID(), spawned->GetComponent<ObjectPooling::ChildOf>()).first;
    if (ObjectPooling::ChildOf* follow = it->second.Get()) follow->SetParent(hit.collider->transform());
  }
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::TerrainSurfaceDataExtension)

/*
 * Fills the pool document from its reader, checks that names and identifiers can serve as lookup
 * keys, and later turns the document into a live pool database. The record readers nest: database,
 * pools, entries, then an entry's inner data object. The checks run after the whole tree is read,
 * so one pass can report several errors, each with its path. Build works on copies and leaves the
 * document as it was.
 */
#include "content/items/pool_objects.h"

#include <unordered_set>

#include "content/items/content_reader.h"

namespace Korvane {
namespace {

// Spreads one "data" object over two places: the template reference goes to the entry's prefab,
// the remaining settings to its data, whose own prefab is a live object rather than text.
struct PrefabDataReader {
  PoolObjectPrefabDocument* entry;
};

void ReadRecord(ObjectReader& r, PrefabDataReader& v) {
  auto& d = v.entry->data;
  r("prefab", v.entry->prefab)("optionalIdentifier", d.optionalIdentifier)("preloadAmount", d.preloadAmount)(
      "preLoadInBatchmode", d.preLoadInBatchmode)("limitInstance", d.limitInstance)("limitAmount", d.limitAmount)(
      "limitFIFO", d.limitFIFO)("despawnAllOnSceneUnload", d.despawnAllOnSceneUnload);
}

}  // namespace

void ReadRecord(ObjectReader& r, PoolObjectPrefabDocument& v) {
  r("_id", v.id);
  PrefabDataReader data{&v};
  r("data", data);
}

void ReadRecord(ObjectReader& r, SpawnPoolPrefabDocument& v) {
  r("poolName", v.poolName)("poolObjectPrefabs", v.poolObjectPrefabs);
}

void ReadRecord(ObjectReader& r, PoolObjectDatabaseDocument& v) {
  r("spawnPoolPrefabs", v.spawnPoolPrefabs);
  // The pools are found by name and the templates by identifier: a repeated one would
  // silently hide the other.
  std::unordered_set<std::string> pools, ids;
  for (std::size_t i = 0; i < v.spawnPoolPrefabs.size(); ++i) {
    const auto& pool = v.spawnPoolPrefabs[i];
    const std::string path = r.FieldPath("spawnPoolPrefabs[" + std::to_string(i) + "]");
    // An empty name is reported without entering the set, so two unnamed pools give two such
    // errors and no duplicate.
    if (pool.poolName.empty()) r.context().Error(path + ".poolName", "a pool needs a name");
    else if (!pools.insert(pool.poolName).second)
      r.context().Error(path + ".poolName", "duplicate pool name \"" + pool.poolName + "\"");
    for (std::size_t j = 0; j < pool.poolObjectPrefabs.size(); ++j) {
      const auto& entry = pool.poolObjectPrefabs[j];
      const std::string at = path + ".poolObjectPrefabs[" + std::to_string(j) + "]";
      if (entry.id.empty()) r.context().Error(at + "._id", "a template entry needs an identifier");
      else if (!ids.insert(entry.id).second)
        r.context().Error(at + "._id", "duplicate identifier \"" + entry.id + "\"");
      if (entry.prefab.bundleName.empty() || entry.prefab.assetName.empty())
        r.context().Error(at + ".data.prefab", "names no template");
    }
  }
}

bool PoolObjectDatabaseDocument::Contains(const std::string& prefabID) const {
  for (const auto* entry : Entries())
    if (entry->id == prefabID) return true;
  return false;
}

// The pointers lead into this document's vectors and hold until those are changed.
std::vector<const PoolObjectPrefabDocument*> PoolObjectDatabaseDocument::Entries() const {
  std::vector<const PoolObjectPrefabDocument*> entries;
  for (const auto& pool : spawnPoolPrefabs)
    for (const auto& entry : pool.poolObjectPrefabs) entries.push_back(&entry);
  return entries;
}

std::shared_ptr<ObjectPooling::PoolObjectDatabase> PoolObjectDatabaseDocument::Build(
    const TemplateFinder& find, std::vector<std::string>* missing) const {
  auto database = std::make_shared<ObjectPooling::PoolObjectDatabase>();
  bool complete = true;
  for (const auto& pool : spawnPoolPrefabs) {
    ObjectPooling::SpawnPoolPrefab built{pool.poolName, {}};
    for (const auto& entry : pool.poolObjectPrefabs) {
      ObjectPooling::PoolObjectPrefabData data = entry.data;
      // With an empty finder every entry counts as missing.
      data.prefab = find ? find(entry.prefab) : nullptr;
      if (!data.prefab) {
        complete = false;
        if (missing) missing->push_back(entry.id + ": " + entry.prefab.assetName + "@" + entry.prefab.bundleName);
        // Going on after a miss lets `missing` name the later ones too; the incomplete database is
        // dropped at the end.
        continue;
      }
      built.poolObjectPrefabs.emplace_back(entry.id, std::move(data));
    }
    database->spawnPoolPrefabs.push_back(std::move(built));
  }
  return complete ? database : nullptr;
}

}  // namespace Korvane

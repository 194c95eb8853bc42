#pragma once
// The pool object database as its document stores it: the pools the game builds at start-up,
// each template named by the bundle and asset that hold it. Reading checks what the pools
// rely on: pool names unique in the document, template identifiers unique across it, every
// entry with a template. Records that spawn pooled objects name them by identifier, and
// those identifiers are checked against this document when the content set links.
//
// The templates themselves are scene objects; Build turns the document into the pools'
// database once something (the bundle manager, a test) finds each template.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "content/items/item.h"
#include "foundation/object_pool.h"

namespace Korvane {

class ObjectReader;

struct PoolObjectPrefabDocument {
  std::string id;
  ItemSystem::BundleAssetReference prefab;  // read inside "data", where the template sits
  ObjectPooling::PoolObjectPrefabData data;  // data.prefab stays empty until Build
};

struct SpawnPoolPrefabDocument {
  std::string poolName;
  std::vector<PoolObjectPrefabDocument> poolObjectPrefabs;
};

class PoolObjectDatabaseDocument {
 public:
  static constexpr const char* kName = "PoolObjectDatabase";
  std::vector<SpawnPoolPrefabDocument> spawnPoolPrefabs;

  bool Contains(const std::string& prefabID) const;
  // Every template entry, in document order.
  std::vector<const PoolObjectPrefabDocument*> Entries() const;

  // Null, with the entries whose template `find` gave none in `missing`, unless every
  // template is found: a database never has pools without their templates.
  using TemplateFinder = std::function<engine::GameObject*(const ItemSystem::BundleAssetReference&)>;
  std::shared_ptr<ObjectPooling::PoolObjectDatabase> Build(const TemplateFinder& find,
                                                           std::vector<std::string>* missing = nullptr) const;
};

void ReadRecord(ObjectReader& r, PoolObjectPrefabDocument& v);
void ReadRecord(ObjectReader& r, SpawnPoolPrefabDocument& v);
void ReadRecord(ObjectReader& r, PoolObjectDatabaseDocument& v);

}  // namespace Korvane

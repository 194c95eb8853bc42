#pragma once
// The item system's core: content records (Item), references between records (ItemRef in
// loaded records, ItemProxy in serialized fields that resolve through a database's
// instance), and the typed databases that hold them.
//
// Records are made by the content loader (content_loader.h) and are read-only afterwards;
// only the name and description caches change, on the main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/core/world_local.h"

namespace Korvane {
class ObjectReader;
struct ItemDatabases;
// The names of an enum's values, indexed by value (every content enum counts from 0).
// Specialised next to each enum.
template <class E>
struct EnumNames;
// Which database holds records of kind T (specialised in databases.h).
template <class T>
struct DatabaseOf;

// The document of the current world, or null before a content set is installed.
template <class T>
class SettingsDocument {
 public:
  static const T* instance() { return slot().Get(); }
  static void SetInstance(const T* document) { slot().Get() = document; }

 private:
  static engine::WorldLocal<const T*>& slot() {
    static engine::WorldLocal<const T*> s;
    return s;
  }
};

}  // namespace Korvane

namespace ItemSystem {

// A sprite, template or clip inside an asset bundle, named by bundle and asset.
struct BundleAssetReference {
  std::string bundleName;
  std::string assetName;
  bool empty() const { return assetName.empty(); }
};

class Item {
 public:
  static constexpr const char* kTypeName = "ItemSystem.Item";
  virtual ~Item() = default;

  uint32_t id = 0;
  std::string itemNameKey;
  std::vector<std::string> itemNameParams;
  std::string descriptionKey;
  std::vector<std::string> descriptionParams;
  BundleAssetReference icon;

  // The current-language name and description, computed on every read.
  virtual std::string itemName() const;
  virtual std::string description() const;

  uint32_t GetID() const { return id; }
  void Setup(std::string nameKey, uint32_t newId) {
    itemNameKey = std::move(nameKey);
    id = newId;
  }
  // The file name the authoring tool stores the record under: "Korvane.GameLevel_#12.asset".
  std::string GetAssetName() const;
  // The record's full type name, namespace included ("Korvane.GameLevel").
  virtual const char* TypeName() const = 0;

  // Reading from a content document: each kind reads its base's fields first.
  virtual void ReadFields(Korvane::ObjectReader& reader);
  // Run once every reference of the content set is resolved (derived values are built here).
  virtual void OnLoaded() {}

 protected:
  Item() = default;

 private:
  mutable std::vector<std::string> localizedItemNameParams;
  mutable std::vector<std::string> localizedDescriptionParams;
  mutable std::string _itemName;
  mutable std::string _description;
};

// A resolved reference to another record: the identifier as written (-1 for none) and the
// record it names once the content set is linked.
template <class T>
struct ItemRef {
  int64_t id = -1;
  const T* item = nullptr;

  const T* get() const { return item; }
  const T* operator->() const { return item; }
  explicit operator bool() const { return item != nullptr; }
};

// Marks an item kind with its full type name. Leaves the class in `public:` access.
#define KORVANE_ITEM_KIND(Type, Name)                         \
 public:                                                      \
  static constexpr const char* kTypeName = Name;              \
  const char* TypeName() const override { return kTypeName; }

// Base of every database: the records in authored order (a slot may be empty) and the
// identifier index, built when the database is loaded or at the first lookup. A later
// record with an identifier already indexed replaces the earlier one; records added after
// the index was built are not indexed.
template <class T>
class ItemDatabaseBase {
 public:
  static constexpr const char* itemsRelativePath = "Items";

  uint32_t latestItemID = 0;
  std::vector<std::unique_ptr<Item>> items;

  // The database of the current world, or null before one is installed.
  static const T* instance() { return instanceSlot().Get(); }
  static void SetInstance(const T* database) { instanceSlot().Get() = database; }

  const Item* GetItemByID(uint32_t id) const {
    const auto& index = itemDictionary();
    const auto it = index.find(id);
    return it == index.end() ? nullptr : it->second;
  }
  // The live list (the same object on every call).
  const std::vector<std::unique_ptr<Item>>& GetItems() const { return items; }
  // A new list of the records that are TItem (or derive from it), in list order.
  template <class TItem>
  std::vector<const TItem*> GetItemsOfType() const {
    std::vector<const TItem*> result;
    for (const auto& item : items)
      if (const auto* typed = dynamic_cast<const TItem*>(item.get())) result.push_back(typed);
    return result;
  }
  const std::unordered_map<uint32_t, const Item*>& itemDictionary() const {
    InitializeItemDictionary();
    return *_itemDictionary;
  }
  void InitializeItemDictionary() const {
    if (_itemDictionary) return;
    _itemDictionary = std::make_unique<std::unordered_map<uint32_t, const Item*>>();
    _itemDictionary->reserve(items.size());
    for (const auto& item : items)
      if (item) (*_itemDictionary)[item->id] = item.get();
  }

 private:
  static engine::WorldLocal<const T*>& instanceSlot() {
    static engine::WorldLocal<const T*> slot;
    return slot;
  }
  mutable std::unique_ptr<std::unordered_map<uint32_t, const Item*>> _itemDictionary;
};

// A serialized reference by identifier that resolves through the database's instance on
// each use, so a proxy read before its database is loaded resolves later.
template <class TItemDatabase, class TItem>
struct ItemProxy {
  int32_t itemID = -1;

  static const TItemDatabase* itemDatabase() { return TItemDatabase::instance(); }
  const TItem* GetItem() const {
    if (itemID < 0) return nullptr;
    const TItemDatabase* database = itemDatabase();
    if (!database) return nullptr;
    return dynamic_cast<const TItem*>(database->GetItemByID(static_cast<uint32_t>(itemID)));
  }
};

}  // namespace ItemSystem

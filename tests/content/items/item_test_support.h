#pragma once
// Records built in code for the item tests, and references to them.

#include <memory>

#include "content/items/databases.h"

namespace Korvane::testing {

template <class T>
ItemSystem::ItemRef<T> RefTo(const T& item) {
  return {static_cast<int64_t>(item.id), &item};
}

// Adds a record of kind T with that identifier to the database and returns it.
template <class T, class TDatabase>
T& Add(TDatabase& database, uint32_t id, std::string nameKey = "") {
  auto item = std::make_unique<T>();
  item->Setup(nameKey.empty() ? std::string(T::kTypeName) + std::to_string(id) : nameKey, id);
  T& result = *item;
  database.items.push_back(std::move(item));
  return result;
}

}  // namespace Korvane::testing

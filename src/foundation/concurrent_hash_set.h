#pragma once

// A hash set whose every operation holds the set's reader-writer lock for its own duration:
// reads share it, changes take it alone. Add answers false for an item already present;
// GetList copies in the set's iteration order.

#include <unordered_set>

#include "foundation/concurrent_collection.h"

namespace QeConcurrencyUtility {

template <typename T>
class ConcurrentHashSet : public detail::ConcurrentCollection<std::unordered_set<T>> {};

}  // namespace QeConcurrencyUtility

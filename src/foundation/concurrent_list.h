#pragma once

// A list whose every operation holds the list's reader-writer lock for its own duration:
// reads share it, changes take it alone. Add appends; Remove takes out the first occurrence;
// GetList copies in list order.

#include <vector>

#include "foundation/concurrent_collection.h"

namespace QeConcurrencyUtility {

template <typename T>
class ConcurrentList : public detail::ConcurrentCollection<std::vector<T>> {};

}  // namespace QeConcurrencyUtility

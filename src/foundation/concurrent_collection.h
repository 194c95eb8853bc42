#pragma once

// The body that ConcurrentList and ConcurrentHashSet share: every operation holds the
// collection's reader-writer lock for its own duration, reads sharing it, changes taking it
// alone. What tells the two apart is how an item goes in, comes out and is found; the
// Insert, Erase and Find overloads below say it for each container.

#include <algorithm>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "foundation/lock_scopes.h"
#include "foundation/reader_writer_lock.h"

namespace QeConcurrencyUtility {

namespace detail {

// A list appends, removes the first occurrence and searches in order.
template <typename T>
void Insert(std::vector<T>& items, const T& item) {
  items.push_back(item);
}
template <typename T>
bool Erase(std::vector<T>& items, const T& item) {
  const auto it = std::find(items.begin(), items.end(), item);
  if (it == items.end()) return false;
  items.erase(it);
  return true;
}
template <typename T>
bool Find(const std::vector<T>& items, const T& item) {
  return std::find(items.begin(), items.end(), item) != items.end();
}

// A set holds each item once: adding one already present answers false.
template <typename T>
bool Insert(std::unordered_set<T>& items, const T& item) {
  return items.insert(item).second;
}
template <typename T>
bool Erase(std::unordered_set<T>& items, const T& item) {
  return items.erase(item) > 0;
}
template <typename T>
bool Find(const std::unordered_set<T>& items, const T& item) {
  return items.count(item) > 0;
}

template <typename Container>
class ConcurrentCollection {
 public:
  using T = typename Container::value_type;

  ConcurrentCollection() = default;
  virtual ~ConcurrentCollection() = default;
  ConcurrentCollection(const ConcurrentCollection&) = delete;
  ConcurrentCollection& operator=(const ConcurrentCollection&) = delete;

  // A list returns nothing; a set whether the item was added.
  auto Add(const T& item) {
    auto scope = Write();
    return Insert(_items, item);
  }
  bool Remove(const T& item) {
    auto scope = Write();
    return Erase(_items, item);
  }
  void Clear() {
    auto scope = Write();
    _items.clear();
  }
  bool Contains(const T& item) const {
    auto scope = Read();
    return Find(_items, item);
  }
  std::int32_t Count() const {
    auto scope = Read();
    return static_cast<std::int32_t>(_items.size());
  }
  // A copy, in the collection's order.
  std::vector<T> GetList() const {
    auto scope = Read();
    return std::vector<T>(_items.begin(), _items.end());
  }

  // Disposes the lock: later operations throw Threading::ObjectDisposedException.
  virtual void Dispose() { Dispose(true); }

 protected:
  virtual void Dispose(bool disposing) {
    if (disposing) _lock.Dispose();
  }

 private:
  using Scope = Threading::ReaderWriterLockSlimExtension::Lock;
  using LockType = Threading::ReaderWriterLockSlimExtension::LockType;

  // The scope leaves the mode only if this thread still holds it, also when the
  // operation throws.
  Scope Read() const {
    _lock.EnterReadLock();
    return Scope(_lock, LockType::ReadLock);
  }
  Scope Write() {
    _lock.EnterWriteLock();
    return Scope(_lock, LockType::WriteLock);
  }

  mutable Threading::ReaderWriterLockSlim _lock{Threading::LockRecursionPolicy::SupportsRecursion};
  Container _items;  // the list's _list, the set's _hashSet
};

}  // namespace detail
}  // namespace QeConcurrencyUtility

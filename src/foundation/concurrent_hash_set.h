#pragma once

// A hash set whose every operation holds the set's reader-writer lock for its own
// duration: reads share it, changes take it alone.

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "foundation/lock_scopes.h"
#include "foundation/reader_writer_lock.h"

namespace QeConcurrencyUtility {

template <typename T>
class ConcurrentHashSet {
 public:
  ConcurrentHashSet() = default;
  virtual ~ConcurrentHashSet() = default;
  ConcurrentHashSet(const ConcurrentHashSet&) = delete;
  ConcurrentHashSet& operator=(const ConcurrentHashSet&) = delete;

  // False when the item was already present.
  bool Add(const T& item) {
    auto scope = Write();
    return _hashSet.insert(item).second;
  }
  bool Remove(const T& item) {
    auto scope = Write();
    return _hashSet.erase(item) > 0;
  }
  void Clear() {
    auto scope = Write();
    _hashSet.clear();
  }
  bool Contains(const T& item) const {
    auto scope = Read();
    return _hashSet.count(item) > 0;
  }
  std::int32_t Count() const {
    auto scope = Read();
    return static_cast<std::int32_t>(_hashSet.size());
  }
  // A copy, in the set's iteration order.
  std::vector<T> GetList() const {
    auto scope = Read();
    return std::vector<T>(_hashSet.begin(), _hashSet.end());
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
  std::unordered_set<T> _hashSet;
};

}  // namespace QeConcurrencyUtility

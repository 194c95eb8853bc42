#pragma once

// A list whose every operation holds the list's reader-writer lock for its own
// duration: reads share it, changes take it alone.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "foundation/lock_scopes.h"
#include "foundation/reader_writer_lock.h"

namespace QeConcurrencyUtility {

template <typename T>
class ConcurrentList {
 public:
  ConcurrentList() = default;
  virtual ~ConcurrentList() = default;
  ConcurrentList(const ConcurrentList&) = delete;
  ConcurrentList& operator=(const ConcurrentList&) = delete;

  void Add(const T& item) {
    auto scope = Write();
    _list.push_back(item);
  }
  // Removes the first occurrence.
  bool Remove(const T& item) {
    auto scope = Write();
    const auto it = std::find(_list.begin(), _list.end(), item);
    if (it == _list.end()) return false;
    _list.erase(it);
    return true;
  }
  void Clear() {
    auto scope = Write();
    _list.clear();
  }
  bool Contains(const T& item) const {
    auto scope = Read();
    return std::find(_list.begin(), _list.end(), item) != _list.end();
  }
  std::int32_t Count() const {
    auto scope = Read();
    return static_cast<std::int32_t>(_list.size());
  }
  // A copy, in list order.
  std::vector<T> GetList() const {
    auto scope = Read();
    return _list;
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
  std::vector<T> _list;
};

}  // namespace QeConcurrencyUtility

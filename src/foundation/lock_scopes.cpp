/*
 * Enters a reader-writer lock only when the calling thread's present hold does not already cover
 * the request, and hands back a movable scope that undoes just that entry. The checks ask about
 * the current thread, so a scope has to be disposed on the thread that took it.
 */
#include "foundation/lock_scopes.h"

#include <utility>

#include "foundation/threading_errors.h"

namespace Threading {

namespace {

constexpr const char* kReadLockHeld = "Read Lock Is Held For Current Thread.";

}  // namespace

using Lock = ReaderWriterLockSlimExtension::Lock;
using LockType = ReaderWriterLockSlimExtension::LockType;

// The source is left empty, so one entry is released once.
Lock::Lock(Lock&& other) noexcept
    : readerWriterLockSlim_(std::exchange(other.readerWriterLockSlim_, nullptr)),
      lockType_(other.lockType_) {}

Lock& Lock::operator=(Lock&& other) noexcept {
  if (this != &other) {
    // The mode held so far is left first; overwriting the pointer would leave it entered for good.
    Dispose();
    readerWriterLockSlim_ = std::exchange(other.readerWriterLockSlim_, nullptr);
    lockType_ = other.lockType_;
  }
  return *this;
}

void Lock::Dispose() noexcept {
  // Clearing the pointer before the release makes a second Dispose do nothing.
  ReaderWriterLockSlim* lock = std::exchange(readerWriterLockSlim_, nullptr);
  if (lock == nullptr) return;
  // Exiting a held mode cannot fail, so the scope's release never throws.
  switch (lockType_) {
    case LockType::ReadLock:
      if (lock->IsReadLockHeld()) lock->ExitReadLock();
      break;
    case LockType::UpgradeableReadLock:
      if (lock->IsUpgradeableReadLockHeld()) lock->ExitUpgradeableReadLock();
      break;
    case LockType::WriteLock:
      if (lock->IsWriteLockHeld()) lock->ExitWriteLock();
      break;
  }
}

Lock ReaderWriterLockSlimExtension::ReadLock(ReaderWriterLockSlim& lock) {
  if (lock.IsReadLockHeld() || lock.IsWriteLockHeld() || lock.IsUpgradeableReadLockHeld()) {
    return Lock();
  }
  lock.EnterReadLock();
  return Lock(lock, LockType::ReadLock);
}

Lock ReaderWriterLockSlimExtension::UpgradeableReadLock(ReaderWriterLockSlim& lock) {
  if (lock.IsWriteLockHeld() || lock.IsUpgradeableReadLockHeld()) return Lock();
  if (lock.IsReadLockHeld()) throw LockRecursionException(kReadLockHeld);
  lock.EnterUpgradeableReadLock();
  return Lock(lock, LockType::UpgradeableReadLock);
}

Lock ReaderWriterLockSlimExtension::WriteLock(ReaderWriterLockSlim& lock) {
  if (lock.IsWriteLockHeld()) return Lock();
  // An upgradeable hold passes both checks and enters write mode on top. Disposing this scope then
  // leaves only write mode, and the outer scope keeps its upgradeable hold.
  if (lock.IsReadLockHeld()) throw LockRecursionException(kReadLockHeld);
  lock.EnterWriteLock();
  return Lock(lock, LockType::WriteLock);
}

}  // namespace Threading

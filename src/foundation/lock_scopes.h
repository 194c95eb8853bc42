#pragma once

// Scopes over a ReaderWriterLockSlim that tolerate re-entry: a guarded block that runs
// inside another guarded block of the same thread gets an empty scope and runs under
// the outer one, so only the outermost scope releases the lock.
//
//   auto scope = ReaderWriterLockSlimExtension::WriteLock(peersLock);
//   ...  // released when scope ends, if it took anything

#include "foundation/reader_writer_lock.h"

namespace Threading {

class ReaderWriterLockSlimExtension {
 public:
  enum class LockType { ReadLock = 0, UpgradeableReadLock = 1, WriteLock = 2 };

  // Holds one mode of one lock until disposed. An empty Lock took nothing.
  class Lock {
   public:
    Lock() = default;
    // Adopts a mode the calling thread has already entered.
    Lock(ReaderWriterLockSlim& readerWriterLockSlim, LockType lockType)
        : readerWriterLockSlim_(&readerWriterLockSlim), lockType_(lockType) {}
    Lock(Lock&& other) noexcept;
    Lock& operator=(Lock&& other) noexcept;
    ~Lock() { Dispose(); }

    explicit operator bool() const { return readerWriterLockSlim_ != nullptr; }
    LockType lockType() const { return lockType_; }

    // Leaves the mode if the calling thread still holds it, otherwise does nothing;
    // the scope is empty afterwards.
    void Dispose() noexcept;

   private:
    ReaderWriterLockSlim* readerWriterLockSlim_ = nullptr;
    LockType lockType_ = LockType::ReadLock;
  };

  // Empty when the thread holds the lock in any mode.
  [[nodiscard]] static Lock ReadLock(ReaderWriterLockSlim& lock);
  // Empty when the thread holds the write or upgradeable mode; throws
  // LockRecursionException "Read Lock Is Held For Current Thread." when it holds only
  // a read, which could never be upgraded.
  [[nodiscard]] static Lock UpgradeableReadLock(ReaderWriterLockSlim& lock);
  // Empty when the thread holds the write mode; upgrades an upgradeable hold; throws
  // like UpgradeableReadLock when the thread holds a read without the write mode.
  [[nodiscard]] static Lock WriteLock(ReaderWriterLockSlim& lock);
};

}  // namespace Threading

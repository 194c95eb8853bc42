#pragma once

// A reader-writer lock with three modes: any number of readers; or one upgradeable
// reader alongside plain readers; or one writer. The upgradeable reader may take the
// write mode (an upgrade), which waits until the plain readers have left and keeps
// new ones out meanwhile; a waiting writer keeps new readers out too, so writers are
// not starved. Each thread can ask which modes it holds itself.
//
// Re-entry by a thread that already holds the lock (R: SupportsRecursion, N:
// NoRecursion, "refused": throws LockRecursionException):
//
//   holds \ asks   read                  upgradeable           write
//   read           R enters, N refused   refused               refused
//   upgradeable    enters, no wait       R enters, N refused   enters: the upgrade
//   write          R enters, N refused   R enters, N refused   R enters, N refused
//
// An upgradeable reader that also holds a read is refused the write mode (it would
// wait for itself). Modes are released independently and counted per mode: a thread
// that leaves the write mode keeps the modes it still holds, so an upgraded reader is
// back to upgradeable.

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace Threading {

enum class LockRecursionPolicy { NoRecursion, SupportsRecursion };

class ReaderWriterLockSlim {
 public:
  explicit ReaderWriterLockSlim(LockRecursionPolicy policy = LockRecursionPolicy::NoRecursion);
  ~ReaderWriterLockSlim();
  ReaderWriterLockSlim(const ReaderWriterLockSlim&) = delete;
  ReaderWriterLockSlim& operator=(const ReaderWriterLockSlim&) = delete;

  void EnterReadLock();
  void EnterUpgradeableReadLock();
  void EnterWriteLock();
  // Each throws SynchronizationLockException when the calling thread does not hold
  // that mode.
  void ExitReadLock();
  void ExitUpgradeableReadLock();
  void ExitWriteLock();

  // About the calling thread only.
  bool IsReadLockHeld() const;
  bool IsUpgradeableReadLockHeld() const;
  bool IsWriteLockHeld() const;

  LockRecursionPolicy RecursionPolicy() const { return policy_; }

  // Later attempts to enter throw ObjectDisposedException; holders may still exit.
  void Dispose();

 private:
  const LockRecursionPolicy policy_;
  // Names this lock in each thread's table of held modes; unlike the address it is
  // never reused by a later lock.
  const std::uint64_t id_;

  std::mutex mutex_;
  std::condition_variable changed_;
  unsigned waiting_ = 0;
  unsigned readers_ = 0;  // threads holding the read mode
  unsigned waitingWriters_ = 0;
  bool upgradeableHeld_ = false;
  bool upgradePending_ = false;
  bool writeHeld_ = false;
  bool disposed_ = false;
};

}  // namespace Threading

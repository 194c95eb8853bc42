/*
 * Grants threads a lock in read, upgradeable or write mode. An enter call first consults the
 * calling thread's own table, which settles re-entry and refusals, and takes the mutex when shared
 * counts or flags must be checked or changed. Threads that cannot enter sleep on one condition
 * variable, and an exit that may unblock someone wakes them all so that each rechecks its own
 * condition. The shared state changes at a thread's first entry into a mode and its last exit from
 * it; repeats in between touch only the table.
 */
#include "foundation/reader_writer_lock.h"

#include <atomic>
#include <vector>

#include "foundation/threading_errors.h"

namespace Threading {

namespace {

// What one thread holds of one lock. Only the owning thread touches its table, so the
// "is held" questions need no lock.
struct HeldModes {
  std::uint64_t lockId;
  unsigned reads;
  unsigned upgradeables;
  unsigned writes;
};

// Entries move when others are added or dropped, so a pointer or reference into the table must not
// be kept across either.
thread_local std::vector<HeldModes> heldByThisThread;

HeldModes* Find(std::uint64_t lockId) {
  for (HeldModes& held : heldByThisThread) {
    if (held.lockId == lockId) return &held;
  }
  return nullptr;
}

HeldModes& FindOrAdd(std::uint64_t lockId) {
  if (HeldModes* held = Find(lockId)) return *held;
  return heldByThisThread.emplace_back(HeldModes{lockId, 0, 0, 0});
}

// Fills the gap with the last entry instead of shifting the rest, since order does not matter.
// After a removal the reference passed in is stale and must not be used.
void DropIfEmpty(HeldModes& held) {
  if (held.reads != 0 || held.upgradeables != 0 || held.writes != 0) return;
  held = heldByThisThread.back();
  heldByThisThread.pop_back();
}

std::atomic<std::uint64_t> nextLockId{1};

}  // namespace

// Ids only have to be distinct, so a relaxed increment is enough; it orders no other memory.
ReaderWriterLockSlim::ReaderWriterLockSlim(LockRecursionPolicy policy)
    : policy_(policy), id_(nextLockId.fetch_add(1, std::memory_order_relaxed)) {}

ReaderWriterLockSlim::~ReaderWriterLockSlim() = default;

void ReaderWriterLockSlim::EnterReadLock() {
  HeldModes& held = FindOrAdd(id_);
  const bool recursive = policy_ == LockRecursionPolicy::SupportsRecursion;
  if (held.reads > 0 || held.writes > 0) {
    if (!recursive) {
      DropIfEmpty(held);
      throw LockRecursionException("Recursive read lock acquisitions are not allowed on this lock.");
    }
    // A writer taking its first read raises readers_, so after leaving the write mode it still
    // counts as a reader and keeps other writers out. A second read by the same thread leaves
    // readers_ as it is.
    if (held.reads++ == 0) {
      std::lock_guard lock(mutex_);
      ++readers_;
    }
    return;
  }
  std::unique_lock lock(mutex_);
  if (disposed_) {
    lock.unlock();
    // FindOrAdd may have just created an empty entry; dropping it keeps failed attempts from
    // filling the table.
    DropIfEmpty(held);
    throw ObjectDisposedException("The reader-writer lock has been disposed.");
  }
  // An upgradeable reader already keeps writers out, so it joins the readers at once.
  if (held.upgradeables == 0 && (writeHeld_ || waitingWriters_ > 0 || upgradePending_)) {
    // Counted under the mutex, so an exiting thread that sees 0 can skip the notify without
    // missing a sleeper.
    ++waiting_;
    changed_.wait(lock, [this] { return !writeHeld_ && waitingWriters_ == 0 && !upgradePending_; });
    --waiting_;
  }
  ++readers_;
  held.reads = 1;
}

void ReaderWriterLockSlim::EnterUpgradeableReadLock() {
  HeldModes& held = FindOrAdd(id_);
  const bool recursive = policy_ == LockRecursionPolicy::SupportsRecursion;
  // Refused under both policies, because waiting with a read held might not end: a queued writer
  // waits for readers_ to reach 0 while this thread would wait for that writer.
  if (held.reads > 0 && held.upgradeables == 0 && held.writes == 0) {
    DropIfEmpty(held);
    throw LockRecursionException(
        "An upgradeable read lock may not be taken while the thread holds a read lock.");
  }
  if (held.upgradeables > 0 || held.writes > 0) {
    if (!recursive) {
      DropIfEmpty(held);
      throw LockRecursionException("Recursive upgradeable lock acquisitions are not allowed on this lock.");
    }
    // A writer holds everything; taking the upgradeable mode as well needs no wait.
    if (held.upgradeables++ == 0) {
      std::lock_guard lock(mutex_);
      upgradeableHeld_ = true;
    }
    return;
  }
  std::unique_lock lock(mutex_);
  if (disposed_) {
    lock.unlock();
    DropIfEmpty(held);
    throw ObjectDisposedException("The reader-writer lock has been disposed.");
  }
  // Plain readers are no obstacle to this mode, so readers_ is not part of the test.
  if (writeHeld_ || upgradeableHeld_ || waitingWriters_ > 0) {
    ++waiting_;
    changed_.wait(lock, [this] { return !writeHeld_ && !upgradeableHeld_ && waitingWriters_ == 0; });
    --waiting_;
  }
  upgradeableHeld_ = true;
  held.upgradeables = 1;
}

void ReaderWriterLockSlim::EnterWriteLock() {
  HeldModes& held = FindOrAdd(id_);
  const bool recursive = policy_ == LockRecursionPolicy::SupportsRecursion;
  if (held.writes > 0) {
    if (!recursive) {
      throw LockRecursionException("Recursive write lock acquisitions are not allowed on this lock.");
    }
    ++held.writes;
    return;
  }
  // The thread's own read keeps readers_ at 1 or more, so the waits for 0 below could not finish.
  if (held.reads > 0) {
    throw LockRecursionException("A write lock may not be taken while the thread holds a read lock.");
  }
  std::unique_lock lock(mutex_);
  if (disposed_) {
    lock.unlock();
    DropIfEmpty(held);
    throw ObjectDisposedException("The reader-writer lock has been disposed.");
  }
  if (held.upgradeables > 0) {
    // Upgrade: no other writer or upgradeable reader can be inside, only plain readers.
    if (readers_ > 0) {
      // Holds back new plain readers while those inside leave. upgradeableHeld_ stays set during
      // the wait, so no other writer can slip in first.
      upgradePending_ = true;
      ++waiting_;
      changed_.wait(lock, [this] { return readers_ == 0; });
      --waiting_;
      upgradePending_ = false;
    }
  } else if (writeHeld_ || upgradeableHeld_ || readers_ > 0) {
    ++waitingWriters_;
    ++waiting_;
    changed_.wait(lock, [this] { return !writeHeld_ && !upgradeableHeld_ && readers_ == 0; });
    --waiting_;
    // The mutex stays held until writeHeld_ is set, so new readers find one reason to wait or the
    // other, with no gap between.
    --waitingWriters_;
  }
  writeHeld_ = true;
  held.writes = 1;
}

void ReaderWriterLockSlim::ExitReadLock() {
  HeldModes* held = Find(id_);
  if (held == nullptr || held->reads == 0) {
    throw SynchronizationLockException("The read lock is being released without being held.");
  }
  if (--held->reads > 0) return;
  DropIfEmpty(*held);
  std::unique_lock lock(mutex_);
  // Waits that depend on readers_ need it at 0, so going from 3 to 2 wakes nobody.
  const bool wake = --readers_ == 0 && waiting_ > 0;
  lock.unlock();
  if (wake) changed_.notify_all();
}

void ReaderWriterLockSlim::ExitUpgradeableReadLock() {
  HeldModes* held = Find(id_);
  if (held == nullptr || held->upgradeables == 0) {
    throw SynchronizationLockException("The upgradeable read lock is being released without being held.");
  }
  if (--held->upgradeables > 0) return;
  DropIfEmpty(*held);
  std::unique_lock lock(mutex_);
  upgradeableHeld_ = false;
  const bool wake = waiting_ > 0;
  lock.unlock();
  if (wake) changed_.notify_all();
}

void ReaderWriterLockSlim::ExitWriteLock() {
  HeldModes* held = Find(id_);
  if (held == nullptr || held->writes == 0) {
    throw SynchronizationLockException("The write lock is being released without being held.");
  }
  // After an upgrade, writes drops to 0 while upgradeables is still 1: the entry stays, and
  // upgradeableHeld_ goes on excluding other writers.
  if (--held->writes > 0) return;
  DropIfEmpty(*held);
  std::unique_lock lock(mutex_);
  writeHeld_ = false;
  const bool wake = waiting_ > 0;
  lock.unlock();
  if (wake) changed_.notify_all();
}

bool ReaderWriterLockSlim::IsReadLockHeld() const {
  const HeldModes* held = Find(id_);
  return held != nullptr && held->reads > 0;
}

bool ReaderWriterLockSlim::IsUpgradeableReadLockHeld() const {
  const HeldModes* held = Find(id_);
  return held != nullptr && held->upgradeables > 0;
}

bool ReaderWriterLockSlim::IsWriteLockHeld() const {
  const HeldModes* held = Find(id_);
  return held != nullptr && held->writes > 0;
}

void ReaderWriterLockSlim::Dispose() {
  std::lock_guard lock(mutex_);
  disposed_ = true;
}

}  // namespace Threading

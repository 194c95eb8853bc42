/*
 * Checks ReaderWriterLockSlim in two ways. A table drives one thread through combinations of held
 * and requested modes under both recursion policies, and separate tests use a second thread to
 * show who shares the lock and who has to wait. The threaded tests avoid judging by elapsed time:
 * a flag or value is changed just before a lock is released, so a thread that entered too early
 * would see the old state.
 */
#include "foundation/reader_writer_lock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "foundation/concurrency_test_support.h"
#include "foundation/threading_errors.h"

namespace {

using Threading::LockRecursionException;
using Threading::LockRecursionPolicy;
using Threading::ReaderWriterLockSlim;
using Threading::SynchronizationLockException;
using concurrency_test::Signal;

enum class Mode { Read, Upgradeable, Write };

void Enter(ReaderWriterLockSlim& lock, Mode mode) {
  switch (mode) {
    case Mode::Read: lock.EnterReadLock(); break;
    case Mode::Upgradeable: lock.EnterUpgradeableReadLock(); break;
    case Mode::Write: lock.EnterWriteLock(); break;
  }
}

void Exit(ReaderWriterLockSlim& lock, Mode mode) {
  switch (mode) {
    case Mode::Read: lock.ExitReadLock(); break;
    case Mode::Upgradeable: lock.ExitUpgradeableReadLock(); break;
    case Mode::Write: lock.ExitWriteLock(); break;
  }
}

// Asks about the calling thread only, so it has to run on the thread that entered the lock.
bool Holds(const ReaderWriterLockSlim& lock, Mode mode) {
  switch (mode) {
    case Mode::Read: return lock.IsReadLockHeld();
    case Mode::Upgradeable: return lock.IsUpgradeableReadLockHeld();
    case Mode::Write: return lock.IsWriteLockHeld();
  }
  // Reached only for a value outside the enum; it gives every path a return value.
  return false;
}

TEST(ReaderWriterLockTest, ReEntryFollowsTheRecursionPolicy) {
  // The held modes are entered in the listed order before the asked one. Each list must itself be
  // legal under both policies, because the setup does not expect a throw.
  struct Case {
    std::vector<Mode> held;
    Mode asked;
    bool entersWithRecursion;
    bool entersWithoutRecursion;
  };
  // For example, holding Upgradeable and asking for Write succeeds under both policies, but
  // holding Upgradeable and Read and asking for Write fails under both: a read hold blocks the
  // upgrade even when recursion is allowed.
  const std::vector<Case> cases = {
      {{}, Mode::Read, true, true},
      {{}, Mode::Upgradeable, true, true},
      {{}, Mode::Write, true, true},
      {{Mode::Read}, Mode::Read, true, false},
      {{Mode::Read}, Mode::Upgradeable, false, false},
      {{Mode::Read}, Mode::Write, false, false},
      {{Mode::Upgradeable}, Mode::Read, true, true},
      {{Mode::Upgradeable}, Mode::Upgradeable, true, false},
      {{Mode::Upgradeable}, Mode::Write, true, true},
      {{Mode::Write}, Mode::Read, true, false},
      {{Mode::Write}, Mode::Upgradeable, true, false},
      {{Mode::Write}, Mode::Write, true, false},
      {{Mode::Upgradeable, Mode::Read}, Mode::Write, false, false},
      {{Mode::Upgradeable, Mode::Write}, Mode::Read, true, false},
  };
  for (const LockRecursionPolicy policy : {LockRecursionPolicy::SupportsRecursion, LockRecursionPolicy::NoRecursion}) {
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const Case& c = cases[i];
      const bool recursive = policy == LockRecursionPolicy::SupportsRecursion;
      SCOPED_TRACE("case " + std::to_string(i) + (recursive ? " with recursion" : " without recursion"));
      // A new lock for each case and policy, so no hold carries over from the previous row.
      ReaderWriterLockSlim lock(policy);
      for (Mode mode : c.held) Enter(lock, mode);
      const bool expected = recursive ? c.entersWithRecursion : c.entersWithoutRecursion;
      if (expected) {
        ASSERT_NO_THROW(Enter(lock, c.asked));
        EXPECT_TRUE(Holds(lock, c.asked));
        Exit(lock, c.asked);
      } else {
        // The refusal must be an exception. A thread waiting for a hold of its own would never
        // wake up.
        EXPECT_THROW(Enter(lock, c.asked), LockRecursionException);
      }
      // Whatever happened, the thread still holds exactly what it held before.
      for (Mode mode : {Mode::Read, Mode::Upgradeable, Mode::Write}) {
        // Compares by mode and not by count: with Read held and Read asked for again, one exit
        // must still leave Read held.
        const bool wasHeld = std::find(c.held.begin(), c.held.end(), mode) != c.held.end();
        EXPECT_EQ(Holds(lock, mode), wasHeld);
      }
      // Leaves in reverse order, so for Upgradeable then Write the write lock goes first and the
      // upgradeable one last.
      for (auto it = c.held.rbegin(); it != c.held.rend(); ++it) Exit(lock, *it);
      // And the lock is free for a writer on another thread.
      auto writer = std::async(std::launch::async, [&] {
        lock.EnterWriteLock();
        lock.ExitWriteLock();
      });
      ASSERT_EQ(writer.wait_for(concurrency_test::kPatience), std::future_status::ready);
    }
  }
}

TEST(ReaderWriterLockTest, RecursiveHoldsNeedAsManyExits) {
  ReaderWriterLockSlim lock(LockRecursionPolicy::SupportsRecursion);
  lock.EnterReadLock();
  lock.EnterReadLock();
  // Two entries and one exit leave one hold; only the second exit frees the lock.
  lock.ExitReadLock();
  EXPECT_TRUE(lock.IsReadLockHeld());
  lock.ExitReadLock();
  EXPECT_FALSE(lock.IsReadLockHeld());
}

TEST(ReaderWriterLockTest, ExitWithoutHoldingThrows) {
  ReaderWriterLockSlim lock;
  EXPECT_THROW(lock.ExitReadLock(), SynchronizationLockException);
  EXPECT_THROW(lock.ExitUpgradeableReadLock(), SynchronizationLockException);
  EXPECT_THROW(lock.ExitWriteLock(), SynchronizationLockException);
  lock.EnterWriteLock();
  // Holding the write lock does not count as a read hold. The failed exit must also leave the
  // write lock in place, or the exit below would throw.
  EXPECT_THROW(lock.ExitReadLock(), SynchronizationLockException);
  lock.ExitWriteLock();
}

TEST(ReaderWriterLockTest, HeldModesAreAnsweredPerThread) {
  ReaderWriterLockSlim lock;
  lock.EnterUpgradeableReadLock();
  lock.EnterWriteLock();
  // The queries do not wait for the lock, so the other thread can answer while this one holds it
  // in two modes.
  auto other = std::async(std::launch::async, [&] {
    return lock.IsReadLockHeld() || lock.IsUpgradeableReadLockHeld() || lock.IsWriteLockHeld();
  });
  EXPECT_FALSE(other.get());
  // Leaving the write lock returns the thread to its upgradeable hold, which needs its own exit.
  lock.ExitWriteLock();
  EXPECT_TRUE(lock.IsUpgradeableReadLockHeld());
  EXPECT_FALSE(lock.IsWriteLockHeld());
  lock.ExitUpgradeableReadLock();
}

TEST(ReaderWriterLockTest, PlainReadersShareTheLockWithAnUpgradeableReader) {
  ReaderWriterLockSlim lock;
  lock.EnterUpgradeableReadLock();
  auto reader = std::async(std::launch::async, [&] {
    lock.EnterReadLock();
    lock.ExitReadLock();
  });
  // The upgradeable lock is still held during this wait, so the reader can finish only if the two
  // modes share.
  EXPECT_EQ(reader.wait_for(concurrency_test::kPatience), std::future_status::ready);
  lock.ExitUpgradeableReadLock();
}

TEST(ReaderWriterLockTest, UpgradeWaitsForThePlainReaders) {
  ReaderWriterLockSlim lock;
  Signal readerIn;
  Signal readerMayLeave;
  std::atomic<bool> readerLeft{false};
  std::thread reader([&] {
    lock.EnterReadLock();
    readerIn.Set();
    readerMayLeave.Wait();
    // Set before the exit, so a writer let in by that exit is sure to see it.
    readerLeft = true;
    lock.ExitReadLock();
  });
  ASSERT_TRUE(readerIn.Wait());

  Signal upgradeableIn;
  std::atomic<bool> readerGoneWhenWriting{false};
  std::thread upgrader([&] {
    // Succeeds while the plain reader is still inside; only the step to the write lock has to
    // wait.
    lock.EnterUpgradeableReadLock();
    upgradeableIn.Set();
    lock.EnterWriteLock();
    readerGoneWhenWriting = readerLeft.load();
    lock.ExitWriteLock();
    lock.ExitUpgradeableReadLock();
  });
  // The reader is released only after the upgradeable lock is in, which proves that the two
  // overlapped.
  ASSERT_TRUE(upgradeableIn.Wait());
  readerMayLeave.Set();
  reader.join();
  upgrader.join();
  EXPECT_TRUE(readerGoneWhenWriting.load());
}

TEST(ReaderWriterLockTest, OnlyOneUpgradeableReaderAtATime) {
  ReaderWriterLockSlim lock;
  std::atomic<bool> firstLeft{false};
  lock.EnterUpgradeableReadLock();
  auto second = std::async(std::launch::async, [&] {
    lock.EnterUpgradeableReadLock();
    const bool ok = firstLeft.load();
    lock.ExitUpgradeableReadLock();
    return ok;
  });
  // Set while the lock is still held. The second thread reads the flag after entering, so true
  // means it entered after this point.
  firstLeft = true;
  lock.ExitUpgradeableReadLock();
  EXPECT_TRUE(second.get());
}

TEST(ReaderWriterLockTest, WriterExcludesReaders) {
  ReaderWriterLockSlim lock;
  // A plain int is enough because the lock orders the write and the read.
  int guarded = 0;
  lock.EnterWriteLock();
  auto reader = std::async(std::launch::async, [&] {
    lock.EnterReadLock();
    const int seen = guarded;
    lock.ExitReadLock();
    return seen;
  });
  // Written before the exit, so a reader that is properly kept out returns 1 and one that slipped
  // in early would return 0.
  guarded = 1;
  lock.ExitWriteLock();
  EXPECT_EQ(reader.get(), 1);
}

TEST(ReaderWriterLockTest, DisposedLockRefusesNewHolders) {
  ReaderWriterLockSlim lock;
  lock.Dispose();
  EXPECT_THROW(lock.EnterReadLock(), Threading::ObjectDisposedException);
  EXPECT_THROW(lock.EnterUpgradeableReadLock(), Threading::ObjectDisposedException);
  EXPECT_THROW(lock.EnterWriteLock(), Threading::ObjectDisposedException);
  // Asking about holds still works after disposal: it answers false and does not throw.
  EXPECT_FALSE(lock.IsReadLockHeld());
}

}  // namespace

/*
 * Exercises scope objects that enter one mode of a reader-writer lock and leave it when disposed
 * or destroyed. If the thread's present hold already covers the request, the scope is empty, tests
 * as false and releases nothing; going from a plain read to a stronger mode throws. Helpers take
 * and release holds directly on the lock, so that a scope's effect can be told from the state
 * before and after it. The tests run under both recursion policies.
 */
#include "foundation/lock_scopes.h"

#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <string>
#include <vector>

#include "foundation/concurrency_test_support.h"
#include "foundation/threading_errors.h"

namespace {

using Threading::LockRecursionException;
using Threading::LockRecursionPolicy;
using Threading::ReaderWriterLockSlim;
using Extension = Threading::ReaderWriterLockSlimExtension;
using LockType = Extension::LockType;

// The last value stands for two holds at once, a write lock entered on top of an upgradeable one.
enum class Held { Nothing, Read, Upgradeable, Write, UpgradedToWrite };

void Take(ReaderWriterLockSlim& lock, Held held) {
  switch (held) {
    case Held::Nothing: break;
    case Held::Read: lock.EnterReadLock(); break;
    case Held::Upgradeable: lock.EnterUpgradeableReadLock(); break;
    case Held::Write: lock.EnterWriteLock(); break;
    case Held::UpgradedToWrite:
      lock.EnterUpgradeableReadLock();
      lock.EnterWriteLock();
      break;
  }
}

void Release(ReaderWriterLockSlim& lock, Held held) {
  switch (held) {
    case Held::Nothing: break;
    case Held::Read: lock.ExitReadLock(); break;
    case Held::Upgradeable: lock.ExitUpgradeableReadLock(); break;
    case Held::Write: lock.ExitWriteLock(); break;
    case Held::UpgradedToWrite:
      // Leaves in the reverse order of Take: the write lock first, then the upgradeable one
      // beneath it.
      lock.ExitWriteLock();
      lock.ExitUpgradeableReadLock();
      break;
  }
}

// More than one flag can be set: after an upgrade both upgradeable and write are.
struct HeldState {
  bool read, upgradeable, write;
  bool operator==(const HeldState&) const = default;
};

HeldState StateOf(const ReaderWriterLockSlim& lock) {
  return {lock.IsReadLockHeld(), lock.IsUpgradeableReadLockHeld(), lock.IsWriteLockHeld()};
}

// Maps a requested type to its call, so that the cases can be plain data. The final return is
// reached only by a value outside the enum.
Extension::Lock Ask(ReaderWriterLockSlim& lock, LockType type) {
  switch (type) {
    case LockType::ReadLock: return Extension::ReadLock(lock);
    case LockType::UpgradeableReadLock: return Extension::UpgradeableReadLock(lock);
    case LockType::WriteLock: return Extension::WriteLock(lock);
  }
  return {};
}

// The scopes behave the same over a lock that refuses recursion: they never enter a
// mode the thread already holds.
class LockScopesTest : public ::testing::TestWithParam<LockRecursionPolicy> {};

TEST_P(LockScopesTest, ScopeDependsOnWhatTheThreadHolds) {
  enum class Outcome { Empty, Scope, Refused };
  struct Case {
    Held held;
    LockType asked;
    Outcome outcome;
  };
  // A plain reader may not move up, since two readers both waiting to write would block each other
  // for good. An upgradeable holder may go on to write, and a writer already covers every request.
  const std::vector<Case> cases = {
      {Held::Nothing, LockType::ReadLock, Outcome::Scope},
      {Held::Read, LockType::ReadLock, Outcome::Empty},
      {Held::Upgradeable, LockType::ReadLock, Outcome::Empty},
      {Held::Write, LockType::ReadLock, Outcome::Empty},
      {Held::Nothing, LockType::UpgradeableReadLock, Outcome::Scope},
      {Held::Read, LockType::UpgradeableReadLock, Outcome::Refused},
      {Held::Upgradeable, LockType::UpgradeableReadLock, Outcome::Empty},
      {Held::Write, LockType::UpgradeableReadLock, Outcome::Empty},
      {Held::Nothing, LockType::WriteLock, Outcome::Scope},
      {Held::Read, LockType::WriteLock, Outcome::Refused},
      {Held::Upgradeable, LockType::WriteLock, Outcome::Scope},
      {Held::Write, LockType::WriteLock, Outcome::Empty},
      {Held::UpgradedToWrite, LockType::WriteLock, Outcome::Empty},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE("case " + std::to_string(i));
    // A new lock for each case, so no hold carries over into the next.
    ReaderWriterLockSlim lock(GetParam());
    Take(lock, c.held);
    const HeldState before = StateOf(lock);
    if (c.outcome == Outcome::Refused) {
      try {
        // Should the request be granted after all, the scope ends with the try block and the state
        // is still compared correctly.
        auto scope = Ask(lock, c.asked);
        ADD_FAILURE() << "expected a refusal";
      } catch (const LockRecursionException& e) {
        EXPECT_STREQ(e.what(), "Read Lock Is Held For Current Thread.");
      }
    } else {
      // The optional lets the scope end at the reset, before the state is compared. With an
      // upgradeable hold and a write request, the scope adds the write lock and the reset removes
      // just that.
      std::optional<Extension::Lock> scope(Ask(lock, c.asked));
      EXPECT_EQ(static_cast<bool>(*scope), c.outcome == Outcome::Scope);
      if (c.outcome == Outcome::Scope) {
        EXPECT_EQ(scope->lockType(), c.asked);
        EXPECT_TRUE(c.asked != LockType::WriteLock || lock.IsWriteLockHeld());
      }
      scope.reset();
    }
    // Disposing the scope gives back exactly what the scope took.
    EXPECT_EQ(StateOf(lock), before);
    Release(lock, c.held);
  }
}

TEST_P(LockScopesTest, NestedReadScopeRunsUnderTheOuterOne) {
  ReaderWriterLockSlim lock(GetParam());
  auto outer = Extension::ReadLock(lock);
  {
    // Empty, because the outer scope already reads; its end must leave the outer hold in place.
    auto inner = Extension::ReadLock(lock);
    EXPECT_FALSE(inner);
  }
  EXPECT_TRUE(lock.IsReadLockHeld());
  outer.Dispose();
  EXPECT_FALSE(lock.IsReadLockHeld());
  // A writer on another thread gets in only when no read hold is left, which would show a hold
  // counted twice.
  auto writer = std::async(std::launch::async, [&] { auto scope = Extension::WriteLock(lock); });
  EXPECT_EQ(writer.wait_for(concurrency_test::kPatience), std::future_status::ready);
}

TEST_P(LockScopesTest, WriteScopeOverAnUpgradeableScopeLeavesItHeld) {
  ReaderWriterLockSlim lock(GetParam());
  auto upgradeable = Extension::UpgradeableReadLock(lock);
  auto write = Extension::WriteLock(lock);
  ASSERT_TRUE(write);
  EXPECT_EQ(write.lockType(), LockType::WriteLock);
  write.Dispose();
  EXPECT_FALSE(lock.IsWriteLockHeld());
  EXPECT_TRUE(lock.IsUpgradeableReadLockHeld());
}

TEST_P(LockScopesTest, DisposeIsHarmlessWhenTheModeIsNoLongerHeld) {
  ReaderWriterLockSlim lock(GetParam());
  auto scope = Extension::WriteLock(lock);
  lock.ExitWriteLock();  // released behind the scope's back
  // The scope must notice that the mode is gone: leaving a lock that is not held is an error.
  scope.Dispose();
  scope.Dispose();
  EXPECT_FALSE(lock.IsWriteLockHeld());

  // Another thread cannot release this thread's hold through the scope.
  auto read = Extension::ReadLock(lock);
  auto other = std::async(std::launch::async, [&] { read.Dispose(); });
  other.get();
  EXPECT_TRUE(lock.IsReadLockHeld());
  // Released directly by the thread that holds it, so nothing is left when the scope and the lock
  // are destroyed.
  lock.ExitReadLock();
}

TEST_P(LockScopesTest, MovedScopeReleasesOnce) {
  ReaderWriterLockSlim lock(GetParam());
  {
    auto first = Extension::ReadLock(lock);
    // The hold passes to the second scope and the first becomes empty, so only one of the two
    // destructors leaves the lock.
    Extension::Lock second(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_TRUE(second);
  }
  EXPECT_FALSE(lock.IsReadLockHeld());
}

INSTANTIATE_TEST_SUITE_P(Policies, LockScopesTest,
                         ::testing::Values(LockRecursionPolicy::NoRecursion, LockRecursionPolicy::SupportsRecursion),
                         [](const auto& info) {
                           // Names the instances by policy; test names may hold only letters,
                           // digits and underscores and must differ.
                           return std::string(info.param == LockRecursionPolicy::NoRecursion ? "NoRecursion"
                                                                                             : "SupportsRecursion");
                         });

}  // namespace

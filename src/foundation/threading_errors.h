#pragma once

// Misuse of the threading primitives is reported with these, so callers can tell a
// refused re-entry from a release by the wrong thread.

#include <stdexcept>

namespace Threading {

// A thread asked for a lock mode that the lock's recursion rules do not allow on top
// of what it already holds.
class LockRecursionException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A thread released, waited on or pulsed a lock it does not hold.
class SynchronizationLockException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A lock was used after it was disposed.
class ObjectDisposedException : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

}  // namespace Threading

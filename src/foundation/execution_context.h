#pragma once

// The roles of the fiber library: something actions can be queued on, something that
// runs one action, a handle that cancels a scheduled action, and a wind-down marker.

#include <functional>

namespace QeConcurrencyUtility {

using Action = std::function<void()>;

class IExecutionContext {
 public:
  virtual ~IExecutionContext() = default;
  virtual void Enqueue(Action action) = 0;
};

// Runs one action and decides what its failure does.
class IExecutor {
 public:
  virtual ~IExecutor() = default;
  virtual void Execute(const Action& action) = 0;
};

class IScheduledActionCanceller {
 public:
  virtual ~IScheduledActionCanceller() = default;
  // Stops later occurrences and one already queued but not yet running; an occurrence
  // that is running finishes. Cancelling again does nothing.
  virtual void Cancel() = 0;
};

class IFiberFinalizer {
 public:
  virtual ~IFiberFinalizer() = default;
  // True once every action queued on the fiber before it was wound down has run.
  virtual bool isFinalized() const = 0;
};

}  // namespace QeConcurrencyUtility

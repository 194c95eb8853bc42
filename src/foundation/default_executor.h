#pragma once

// How a failing action is dealt with: the executor hands it to its exception handler,
// and a failure nobody handles goes to the process's action error hook, so that a
// throwing action never stops its fiber and is still seen somewhere.

#include <exception>
#include <functional>
#include <utility>

#include "foundation/execution_context.h"

namespace QeConcurrencyUtility {

using ExceptionHandler = std::function<void(std::exception_ptr error)>;

// Receives failures no exception handler took. The default writes one line to stderr;
// the host replaces it to route the failures to its own log. An empty hook restores
// the default. May be called from any thread.
void SetActionErrorHook(ExceptionHandler hook);
// Calls the hook; a hook that throws is ignored.
void ReportActionError(std::exception_ptr error) noexcept;

class DefaultExecutor : public IExecutor {
 public:
  explicit DefaultExecutor(ExceptionHandler exceptionHandler = nullptr)
      : exceptionHandler_(std::move(exceptionHandler)) {}

  // Runs the action. Running out of memory and thread cancellation pass on; any other
  // failure goes to the exception handler when there is one, otherwise to the action
  // error hook.
  void Execute(const Action& action) override;

 private:
  ExceptionHandler exceptionHandler_;
};

}  // namespace QeConcurrencyUtility

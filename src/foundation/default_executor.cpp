/*
 * Runs an action and passes what it throws to the executor's own handler or, without one, to a
 * process-wide hook that falls back to stderr. One mutex guards the hook and is held just long
 * enough to swap or copy a shared pointer.
 */
#include "foundation/default_executor.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

#if defined(__GLIBCXX__)
#include <cxxabi.h>
#endif

namespace QeConcurrencyUtility {

namespace {

void WriteToStderr(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& exception) {
    std::fprintf(stderr, "[QeConcurrencyUtility] Unhandled error in a fiber action: %s\n", exception.what());
  } catch (...) {
    std::fprintf(stderr, "[QeConcurrencyUtility] Unhandled error in a fiber action of unknown type\n");
  }
}

std::mutex& HookLock() {
  // Never deleted, so a thread that reports while statics are being destroyed still finds a live
  // mutex.
  static std::mutex* const lock = new std::mutex();
  return *lock;
}

// Shared so that a report in progress keeps its hook while another thread replaces it.
std::shared_ptr<const ExceptionHandler>& Hook() {
  static auto* const hook = new std::shared_ptr<const ExceptionHandler>();
  return *hook;
}

}  // namespace

void SetActionErrorHook(ExceptionHandler hook) {
  // Declared before the lock, so the old hook, which the swap leaves here, is destroyed after the
  // mutex is released.
  auto replacement = hook ? std::make_shared<const ExceptionHandler>(std::move(hook)) : nullptr;
  std::lock_guard lock(HookLock());
  Hook().swap(replacement);
}

void ReportActionError(std::exception_ptr error) noexcept {
  std::shared_ptr<const ExceptionHandler> hook;
  {
    std::lock_guard lock(HookLock());
    // Copied under the lock but called outside it, so a hook may call SetActionErrorHook without
    // deadlocking.
    hook = Hook();
  }
  try {
    if (hook) {
      (*hook)(error);
    } else {
      WriteToStderr(error);
    }
  } catch (...) {
  }
}

void DefaultExecutor::Execute(const Action& action) {
  try {
    action();
#if defined(__GLIBCXX__)
  } catch (const abi::__forced_unwind&) {
    throw;  // thread cancellation must unwind the thread
#endif
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {
    if (exceptionHandler_) {
      exceptionHandler_(std::current_exception());
    } else {
      ReportActionError(std::current_exception());
    }
  }
}

}  // namespace QeConcurrencyUtility

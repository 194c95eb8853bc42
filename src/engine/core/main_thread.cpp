/*
 * Each call reaches its world through a shared PostTarget: the one in boundTarget while bound work
 * runs, else that of the scope open on the thread. Post passes work on through it, and Bind
 * carries it to another thread.
 */
#include "engine/core/main_thread.h"

#include <memory>
#include <mutex>
#include <utility>

#include "engine/core/debug.h"
#include "engine/core/world_internal.h"

namespace engine {
namespace {

// The world that the work this thread runs was bound to (see Bind).
thread_local std::shared_ptr<detail::PostTarget> boundTarget;

std::shared_ptr<detail::PostTarget> TargetOfThisThread() {
  if (boundTarget) return boundTarget;
  World* world = detail::ScopedWorldOfThisThread();
  return world ? world->state().postTarget : nullptr;
}

}  // namespace

void MainThread::Post(std::function<void()> work) {
  const std::shared_ptr<detail::PostTarget> target = TargetOfThisThread();
  if (!target) {
    Debug::LogError("MainThread::Post: this thread works for no world; the work was dropped");
    return;
  }
  // The lock covers both the test and the call, so a holder of the same lock cannot clear world in
  // between.
  std::lock_guard guard(target->lock);
  if (target->world) target->world->Post(std::move(work));
}

std::function<void()> MainThread::Bind(std::function<void()> work) {
  std::shared_ptr<detail::PostTarget> target = TargetOfThisThread();
  if (!target) return work;
  return [target = std::move(target), work = std::move(work)] {
    // Restore puts the previous target back even when work() throws, so nested bound work returns
    // to the outer world.
    std::shared_ptr<detail::PostTarget> outer = std::exchange(boundTarget, target);
    struct Restore {
      std::shared_ptr<detail::PostTarget>& slot;
      std::shared_ptr<detail::PostTarget> outer;
      ~Restore() { slot = std::move(outer); }
    } restore{boundTarget, std::move(outer)};
    work();
  };
}

}  // namespace engine

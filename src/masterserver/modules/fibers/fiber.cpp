#include "masterserver/modules/fibers/fiber.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>

#include "engine/core/main_thread.h"
#include "foundation/lock_scopes.h"
#include "foundation/work_in_flight.h"
#include "masterserver/modules/fibers/fiber_module.h"
#include "masterserver/net/v_timer.h"

namespace Korvane {

using Threading::ReaderWriterLockSlimExtension;

Fiber::Fiber(detail::FiberTables& tables, std::shared_ptr<Threading::ReaderWriterLockSlim> syncLock)
    : tables_(tables), syncLock_(std::move(syncLock)) {
  thread_ = std::thread([this] { Run(); });
}

Fiber::~Fiber() {
  Abort();
  Join();
}

bool Fiber::Enqueue(Action action) {
  std::lock_guard guard(worksLock_);
  if (aborted()) return false;
  // Counted until the action has run, or is dropped with the queue of an aborted fiber.
  Threading::WorkInFlight::Begin();
  struct Counted {
    ~Counted() { Threading::WorkInFlight::End(); }
  };
  // The work's posts go to the world that handed it over, never to whichever is current.
  works_.push_back(engine::MainThread::Bind(
      [action = std::move(action), counted = std::make_shared<Counted>()] { action(); }));
  return true;
}

void Fiber::AddUser(const std::string& username) {
  auto scope = ReaderWriterLockSlimExtension::WriteLock(*syncLock_);
  users_.push_back(username);
}

void Fiber::RemoveUser(const std::string& username) {
  auto scope = ReaderWriterLockSlimExtension::WriteLock(*syncLock_);
  const auto found = std::find(users_.begin(), users_.end(), username);
  if (found != users_.end()) users_.erase(found);
}

bool Fiber::ContainUser(const std::string& username) const {
  auto scope = ReaderWriterLockSlimExtension::ReadLock(*syncLock_);
  return std::find(users_.begin(), users_.end(), username) != users_.end();
}

int Fiber::GetUserCount() const {
  auto scope = ReaderWriterLockSlimExtension::ReadLock(*syncLock_);
  return static_cast<int>(users_.size());
}

void Fiber::Abort() {
  std::lock_guard guard(worksLock_);
  if (aborted()) return;
  works_.push_back([this] { aborted_.store(true, std::memory_order_release); });
  aborted_.store(true, std::memory_order_release);
}

void Fiber::Join() {
  std::lock_guard guard(joinLock_);
  if (!thread_.joinable()) return;
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

void Fiber::Run() {
  while (!aborted()) {
    Action action;
    {
      std::lock_guard guard(worksLock_);
      if (!works_.empty()) {
        action = std::move(works_.front());
        works_.pop_front();
      }
    }
    if (action) {
      try {
        action();
      } catch (const std::exception& error) {
        Vessik::Networking::VTimer::ThreadSafeLogError(error);
      } catch (...) {
        Vessik::Networking::VTimer::ThreadSafeLogError("An action of a user fiber failed with an unknown error");
      }
    } else if (GetUserCount() == 0) {
      tables_.TryRemovingFiber(*this);
    }
    // Also after an action: a fiber runs at most one action per millisecond.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // What an abort left queued never runs; dropping it here ends its count as work in flight.
  std::deque<Action> dropped;
  {
    std::lock_guard guard(worksLock_);
    dropped.swap(works_);
  }
  finished_.store(true, std::memory_order_release);
}

}  // namespace Korvane

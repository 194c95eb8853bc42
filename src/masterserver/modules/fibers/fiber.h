#pragma once
// A worker thread for the signed-in users bound to it: actions queued on a user's fiber run
// one at a time, in order, on that thread. The thread takes one action, runs it and sleeps
// 1 ms, every time round; it never waits on a signal. Once aborted the fiber takes nothing
// more and its thread ends at its next turn.
//
// The user list belongs to the fiber module and is guarded by the module's lock; the queue
// has a lock of its own, which is never held while the module's lock is taken.

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/reader_writer_lock.h"

namespace Korvane {

namespace detail {
struct FiberTables;
}

class Fiber {
 public:
  using Action = std::function<void()>;

  // Starts the worker thread at once. `tables` must outlive the thread (they join it).
  Fiber(detail::FiberTables& tables, std::shared_ptr<Threading::ReaderWriterLockSlim> syncLock);
  // Aborts the fiber and waits for its thread.
  ~Fiber();
  Fiber(const Fiber&) = delete;
  Fiber& operator=(const Fiber&) = delete;

  // Any thread. False (and the action is dropped) once the fiber is aborted.
  bool Enqueue(Action action);

  void AddUser(const std::string& username);
  void RemoveUser(const std::string& username);
  bool ContainUser(const std::string& username) const;
  int GetUserCount() const;

  // Takes no more actions; the thread ends at its next turn.
  void Abort();
  bool aborted() const { return aborted_.load(std::memory_order_acquire); }
  // True once the thread has left its loop.
  bool finished() const { return finished_.load(std::memory_order_acquire); }
  // Waits for the thread to end (after Abort); nothing on the fiber's own thread.
  void Join();

 private:
  void Run();

  std::mutex worksLock_;
  std::deque<Action> works_;
  // Guarded by the module's lock.
  std::vector<std::string> users_;
  detail::FiberTables& tables_;
  std::shared_ptr<Threading::ReaderWriterLockSlim> syncLock_;
  std::atomic<bool> aborted_{false};
  std::atomic<bool> finished_{false};
  std::mutex joinLock_;
  std::thread thread_;
};

}  // namespace Korvane

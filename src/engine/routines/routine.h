#pragma once

// Stepwise routines: C++20 coroutines that run a bit per frame. A Behaviour starts one
// through the scheduler, which runs it at once up to its first wait and afterwards resumes it
// in the frame phase its wait names (see routine_waits.h). The scheduler knows nothing of
// worlds or behaviours: the frame loop hands it the clocks and calls its phases, and an owner
// is just a key that lets a behaviour stop all of its routines at once.
//
//   Routine Blink(Light* l) {
//     for (;;) { l->on = !l->on; co_await WaitForSeconds(0.5f); }
//   }
//
// Resume order: within one phase, routines go on in the order in which they began their
// current wait. A routine whose awaited routine ends goes on right after the step in which
// that happened, before the phase moves on to the next waiting routine.

#include <coroutine>
#include <cstddef>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/routines/routine_waits.h"

namespace engine {

// Clock values the scheduler reads; the frame loop sets them before every call.
struct RoutineClock {
  double time = 0;           // scaled game time (inside a physics step: fixedTime)
  double unscaledTime = 0;
  double realtime = 0;       // realtimeSinceStartup
  long long frameCount = 0;  // frame being run
};

class Routine;
class RoutineHandle;
class RoutineScheduler;

namespace detail {

struct Task;
class RoutinePromise;
class HandleAwaiter;

enum class WaitKind : unsigned char {
  NextFrame,
  ScaledSeconds,
  RealSeconds,
  Until,
  While,
  Poll,  // an object with keepWaiting()
  EndOfFrame,
  FixedStep,
};

struct WaitDesc {
  WaitKind kind = WaitKind::NextFrame;
  float seconds = 0;
  const std::function<bool()>* predicate = nullptr;  // lives in the routine's frame
  void* object = nullptr;
  bool (*poll)(void*) = nullptr;
};

template <class T>
bool PollKeepWaiting(void* object) {
  return static_cast<bool>(static_cast<T*>(object)->keepWaiting());
}

template <class T>
WaitDesc PollWait(T& object) {
  WaitDesc wait;
  wait.kind = WaitKind::Poll;
  wait.object = const_cast<void*>(static_cast<const void*>(std::addressof(object)));
  wait.poll = &PollKeepWaiting<T>;
  return wait;
}

// Parks the routine in one of the scheduler's phase lists.
class WaitAwaiter {
 public:
  WaitAwaiter(Task* task, WaitDesc wait) noexcept : task_(task), wait_(wait) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<>);
  void await_resume();

 private:
  Task* task_;
  WaitDesc wait_;
};

}  // namespace detail

// The coroutine type. A Routine that was never started destroys its frame unrun; once
// started, the scheduler owns the frame and the Routine object is left empty.
class Routine {
 public:
  using promise_type = detail::RoutinePromise;

  Routine() noexcept = default;
  Routine(Routine&& other) noexcept;
  Routine& operator=(Routine&& other) noexcept;
  ~Routine();

  explicit operator bool() const noexcept { return static_cast<bool>(coro_); }

 private:
  friend class detail::RoutinePromise;
  friend class RoutineScheduler;
  explicit Routine(std::coroutine_handle<detail::RoutinePromise> coro) noexcept : coro_(coro) {}

  std::coroutine_handle<detail::RoutinePromise> coro_;
};

// Weak reference to a started routine. It never keeps a routine alive and stays safe to use
// after the routine, or the scheduler, is gone.
class RoutineHandle {
 public:
  RoutineHandle() noexcept = default;

  // True while the routine runs: false once it has finished, failed or been stopped.
  explicit operator bool() const noexcept;

  // Identity: copies of one handle are equal, handles of different routines are not, and
  // two empty handles are equal.
  friend bool operator==(const RoutineHandle& a, const RoutineHandle& b) noexcept {
    return !a.task_.owner_before(b.task_) && !b.task_.owner_before(a.task_);
  }

 private:
  friend class RoutineScheduler;
  friend class detail::HandleAwaiter;
  explicit RoutineHandle(std::weak_ptr<detail::Task> task) noexcept : task_(std::move(task)) {}

  std::weak_ptr<detail::Task> task_;
};

namespace detail {

// `co_await child()`: the child runs at once, under the parent's owner, and the parent goes
// on when it ends. A child that ends without waiting does not suspend the parent at all.
class ChildAwaiter {
 public:
  ChildAwaiter(Task* parent, Routine child) noexcept : parent_(parent), child_(std::move(child)) {}
  bool await_ready();
  void await_suspend(std::coroutine_handle<>) noexcept;
  void await_resume();

 private:
  Task* parent_;
  Routine child_;
};

// `co_await handle`: waits for a routine that is already running.
class HandleAwaiter {
 public:
  HandleAwaiter(Task* task, RoutineHandle target) noexcept : task_(task), target_(std::move(target)) {}
  bool await_ready() const noexcept;
  void await_suspend(std::coroutine_handle<>);
  void await_resume();

 private:
  Task* task_;
  RoutineHandle target_;
};

class RoutinePromise {
 public:
  Routine get_return_object() noexcept {
    return Routine(std::coroutine_handle<RoutinePromise>::from_promise(*this));
  }
  std::suspend_always initial_suspend() const noexcept { return {}; }
  std::suspend_always final_suspend() const noexcept { return {}; }
  void return_void() const noexcept {}
  void unhandled_exception() noexcept { escaped_ = std::current_exception(); }

  // Every co_await goes through here, so only the waits the scheduler understands compile.
  // Further kinds of wait (an asynchronous operation, say) are added as more overloads.
  WaitAwaiter await_transform(NextFrame) const noexcept { return {task_, {}}; }
  WaitAwaiter await_transform(WaitForSeconds w) const noexcept {
    return {task_, {WaitKind::ScaledSeconds, w.seconds}};
  }
  WaitAwaiter await_transform(WaitForSecondsRealtime w) const noexcept {
    return {task_, {WaitKind::RealSeconds, w.seconds}};
  }
  WaitAwaiter await_transform(const WaitUntil& w) const noexcept {
    return {task_, {WaitKind::Until, 0, &w.predicate}};
  }
  WaitAwaiter await_transform(const WaitWhile& w) const noexcept {
    return {task_, {WaitKind::While, 0, &w.predicate}};
  }
  WaitAwaiter await_transform(WaitForEndOfFrame) const noexcept {
    return {task_, {WaitKind::EndOfFrame}};
  }
  WaitAwaiter await_transform(WaitForFixedUpdate) const noexcept {
    return {task_, {WaitKind::FixedStep}};
  }
  template <KeepWaitingObject T>
  WaitAwaiter await_transform(KeepWaiting<T> w) const noexcept {
    return {task_, PollWait(*w.object)};
  }
  // A temporary object lives until the co_await expression ends, which spans the wait.
  template <class T>
    requires KeepWaitingObject<std::remove_reference_t<T>>
  WaitAwaiter await_transform(T&& object) const noexcept {
    return {task_, PollWait(object)};
  }
  ChildAwaiter await_transform(Routine&& child) const noexcept { return {task_, std::move(child)}; }
  HandleAwaiter await_transform(const RoutineHandle& h) const noexcept { return {task_, h}; }

 private:
  friend class engine::RoutineScheduler;
  Task* task_ = nullptr;
  std::exception_ptr escaped_;
};

}  // namespace detail

// Owns every started routine and resumes them in the frame phases.
//
// Stopping: a stopped routine never runs again. Its frame is destroyed at once, or, if its
// code is on the stack right now (it stopped itself, or its owner went away mid-step), as
// soon as that code reaches its next suspension. A routine and the children it awaits form
// one chain, and stopping any link stops the whole chain. A routine waiting on a handle goes
// on when the awaited routine finishes, but is stopped with it if that routine is stopped:
// either way it is never left waiting forever.
//
// Errors: an exception escaping a child is rethrown from the parent's co_await; one escaping a
// routine nobody awaits as a child ends that routine and goes to the error handler. Nothing
// escapes into the frame loop. A predicate or keepWaiting() that throws rethrows from the
// routine's co_await.
class RoutineScheduler {
 public:
  RoutineScheduler();
  ~RoutineScheduler();  // destroys every frame it still holds
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  // Runs `r` at once up to its first suspension, then keeps it. `owner` is an opaque key.
  // Returns an empty handle if `r` is empty or ended during this first step, and refuses (the
  // routine is dropped unrun) while the scheduler is being destroyed.
  RoutineHandle Start(const void* owner, Routine r, const RoutineClock& now);
  void Stop(RoutineHandle h);       // no-op on empty or ended handles, or another scheduler's
  void StopAll(const void* owner);  // every routine of that owner

  // Frame phases. Each resumes only routines that were waiting when it began. A phase called
  // from inside a routine's code does nothing.
  void ResumeAfterUpdate(const RoutineClock& now);  // after all Updates of the frame
  void ResumeFixedStep(const RoutineClock& now);    // after each physics step's reports
  void ResumeEndOfFrame(const RoutineClock& now);   // end-of-frame step

  std::size_t Count() const { return tasks_.size(); }  // running routines, children included

  // Earliest deadline of the scaled-time and the real-time waits, +infinity when none.
  double NextScaledDeadline() const;
  double NextRealtimeDeadline() const;

  // Receives exceptions that escaped routines. Without one they are dropped.
  void SetErrorHandler(std::function<void(std::exception_ptr)> handler);

 private:
  friend class detail::WaitAwaiter;
  friend class detail::ChildAwaiter;
  friend class detail::HandleAwaiter;

  enum class Check { Keep, Resume, Gone };

  std::shared_ptr<detail::Task> NewTask(const void* owner, Routine& r);
  bool StartChild(detail::Task* parent, Routine& child);
  void Park(detail::Task* t, const detail::WaitDesc& wait);
  void RunStep(detail::Task* t);
  void Finish(detail::Task* t);
  void StopChain(detail::Task* t);
  static void Detach(detail::Task* t);
  static void MakeReady(detail::Task* t);
  Check CheckAfterUpdate(detail::Task* t, const RoutineClock& now);
  void ResumeAll(std::vector<detail::Task*>& list);
  void DrainReady();
  void Report(std::exception_ptr error);
  double EarliestDeadline(detail::WaitKind kind) const;

  std::list<std::shared_ptr<detail::Task>> tasks_;  // start order
  // Phase lists in wait order; an entry of a stopped routine is nulled, and dropped by the
  // next pass over the list, so that a pass can index it while routines run.
  std::vector<detail::Task*> afterUpdate_;
  std::vector<detail::Task*> fixedStep_;
  std::vector<detail::Task*> endOfFrame_;
  std::vector<detail::Task*> ready_;  // their awaited routine finished
  std::function<void(std::exception_ptr)> onError_;
  RoutineClock clock_;
  bool inPass_ = false;
  bool destroying_ = false;
};

}  // namespace engine

#pragma once

// What a routine can wait for. These are plain descriptions: `co_await NextFrame();` inside a
// Routine hands one to the scheduler, which decides in which frame phase the routine goes on.

#include <concepts>
#include <functional>
#include <memory>
#include <utility>

namespace engine {

// Goes on after Update of a later frame.
struct NextFrame {};

// Goes on after Update once `seconds` of scaled game time have passed since the wait began,
// never in the frame it began. Scaled time stands still at time scale 0, and so does the wait.
// Elapsed time is compared at float precision, so WaitForSeconds(0.1f) ends on the frame
// whose clock reads 0.1 even though 0.1f is a hair above it.
struct WaitForSeconds {
  explicit WaitForSeconds(float s) : seconds(s) {}
  float seconds;
};

// The same, measured in real time (time scale has no effect).
struct WaitForSecondsRealtime {
  explicit WaitForSecondsRealtime(float s) : seconds(s) {}
  float seconds;
};

// Goes on after Update of the first later frame in which the predicate holds. The predicate
// is evaluated in place and never copied, so it may capture by reference.
// GCC 12 destroys the captures of a lambda written inside `co_await WaitUntil([p] {...})` too
// early (seen as a use-after-free of a captured shared_ptr): name the wait first,
// `WaitUntil ready([p] {...}); co_await ready;`, when the lambda captures by value.
struct WaitUntil {
  explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
  std::function<bool()> predicate;
};

// Goes on after Update of the first later frame in which the predicate no longer holds.
struct WaitWhile {
  explicit WaitWhile(std::function<bool()> p) : predicate(std::move(p)) {}
  std::function<bool()> predicate;
};

// Goes on in the end-of-frame phase: this frame's if that phase has not run yet.
struct WaitForEndOfFrame {};

// Goes on after the next physics step.
struct WaitForFixedUpdate {};

// Any object that can say whether it still wants the routine to wait. Such an object can be
// awaited directly (`co_await fade;`) or through KeepWaiting; it is polled after Update of
// each later frame and the routine goes on once keepWaiting() returns false.
template <class T>
concept KeepWaitingObject = requires(T& t) {
  { t.keepWaiting() } -> std::convertible_to<bool>;
};

// Names the object explicitly. The object is referenced, not copied: it must outlive the wait.
template <KeepWaitingObject T>
struct KeepWaiting {
  explicit KeepWaiting(T& o) : object(std::addressof(o)) {}
  T* object;
};

}  // namespace engine

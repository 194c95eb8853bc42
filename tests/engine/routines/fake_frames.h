#pragma once

// A stand-in for the core's frame loop: advances the clocks by hand and calls the scheduler's
// phases in frame order, with hooks where behaviours would run. Routines record where they
// are in a Log as "what@f<frame>.<phase>".

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/routines/routine.h"

namespace engine::routines_test {

// The owner the tests start their routines under; only its address counts.
inline const char kOwner = 'o';

enum class Phase { Idle, Fixed, Update, AfterUpdate, Late, EndOfFrame };

class FakeFrames {
 public:
  explicit FakeFrames(RoutineScheduler& s) : scheduler_(s) {}

  double timeScale = 1.0;
  double fixedDelta = 0.125;

  // Runs `fn` in frame `frame` at a hook phase (Fixed: each physics step's FixedUpdate,
  // before the step's routines; Update; Late).
  void At(long long frame, Phase phase, std::function<void()> fn) {
    actions_.push_back({frame, phase, std::move(fn)});
  }

  // One frame of `dt` real seconds: physics steps, Update, routines, LateUpdate, end of frame.
  void Frame(double dt = 0.25) {
    ++clock_.frameCount;
    clock_.realtime += dt;
    clock_.unscaledTime += dt;
    gameTime_ += dt * timeScale;
    step_ = 0;
    while (fixedTime_ + fixedDelta <= gameTime_) {
      fixedTime_ += fixedDelta;
      ++step_;
      clock_.time = fixedTime_;
      Enter(Phase::Fixed);
      scheduler_.ResumeFixedStep(clock_);
    }
    clock_.time = gameTime_;
    Enter(Phase::Update);
    phase_ = Phase::AfterUpdate;
    scheduler_.ResumeAfterUpdate(clock_);
    Enter(Phase::Late);
    phase_ = Phase::EndOfFrame;
    scheduler_.ResumeEndOfFrame(clock_);
    phase_ = Phase::Idle;
  }

  void Frames(int n, double dt = 0.25) {
    for (int i = 0; i < n; ++i) Frame(dt);
  }

  RoutineHandle Start(const void* owner, Routine r) {
    return scheduler_.Start(owner, std::move(r), clock_);
  }

  const RoutineClock& clock() const { return clock_; }

  std::string Stamp() const {
    static const char* const names[] = {"idle", "fixed", "update", "afterUpdate", "late", "endOfFrame"};
    std::string s = "f" + std::to_string(clock_.frameCount) + "." + names[static_cast<int>(phase_)];
    if (phase_ == Phase::Fixed) s += std::to_string(step_);
    return s;
  }

 private:
  struct Action {
    long long frame;
    Phase phase;
    std::function<void()> fn;
  };

  void Enter(Phase p) {
    phase_ = p;
    for (std::size_t i = 0; i < actions_.size(); ++i) {  // an action may add actions
      Action& a = actions_[i];
      if (!a.fn || a.frame != clock_.frameCount || a.phase != p) continue;
      auto fn = std::exchange(a.fn, {});
      fn();
    }
  }

  RoutineScheduler& scheduler_;
  RoutineClock clock_;
  double gameTime_ = 0;
  double fixedTime_ = 0;
  int step_ = 0;
  Phase phase_ = Phase::Idle;
  std::vector<Action> actions_;
};

struct Log {
  explicit Log(const FakeFrames& f) : frames(&f) {}
  void Mark(const std::string& what) { lines.push_back(what + "@" + frames->Stamp()); }
  const FakeFrames* frames;
  std::vector<std::string> lines;
};

// Counts the routine frames alive: put one in a routine's body, and it is destroyed with the
// frame.
struct FrameCounter {
  int live = 0;
};

class InFrame {
 public:
  explicit InFrame(FrameCounter* c) : c_(c) {
    if (c_) ++c_->live;
  }
  ~InFrame() {
    if (c_) --c_->live;
  }
  InFrame(const InFrame&) = delete;
  InFrame& operator=(const InFrame&) = delete;

 private:
  FrameCounter* c_;
};

// One routine per kind of wait, for tables over all of them.
enum class Await {
  NextFrame,
  Seconds0,
  Seconds1,
  RealSeconds1,
  UntilTrue,
  WhileFalse,
  PollNamed,
  PollDirect,
  EndOfFrame,
  FixedUpdate,
};

struct Finished {
  bool keepWaiting() const { return false; }
};

// Marks "wait", waits once, marks "go".
inline Routine AwaitOnce(Log* log, Await what, FrameCounter* live = nullptr) {
  InFrame alive(live);
  log->Mark("wait");
  switch (what) {
    case Await::NextFrame: co_await NextFrame(); break;
    case Await::Seconds0: co_await WaitForSeconds(0); break;
    case Await::Seconds1: co_await WaitForSeconds(1); break;
    case Await::RealSeconds1: co_await WaitForSecondsRealtime(1); break;
    case Await::UntilTrue: co_await WaitUntil([] { return true; }); break;
    case Await::WhileFalse: co_await WaitWhile([] { return false; }); break;
    case Await::PollNamed: {
      Finished f;
      co_await KeepWaiting(f);
      break;
    }
    case Await::PollDirect: co_await Finished{}; break;
    case Await::EndOfFrame: co_await WaitForEndOfFrame(); break;
    case Await::FixedUpdate: co_await WaitForFixedUpdate(); break;
  }
  log->Mark("go");
}

}  // namespace engine::routines_test

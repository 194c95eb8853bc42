#pragma once
// The framework's main-thread clock: counts one tick per second of game time (request
// time-outs hang on it), hands actions from other threads to the main thread, and runs
// delayed and conditional callbacks. One per world, made on first use; it survives scene
// loads and is never destroyed by the framework.
//
// Actions queued for the main thread go to the world's own queue (World::Post), so they
// run in step 2 of the next frame of the world they were queued for: from the main thread,
// the current world; from a worker, the world the work was handed off from (see
// engine::MainThread::Bind). The thread-safe log functions write to the engine log at once.
//
// Only ExecuteOnMainThread, OnMainThread and the ThreadSafeLog family may be called from
// other threads; everything else, every tick and every queued action, runs on the main thread.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string_view>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "masterserver/net/tick_source.h"

namespace engine {
class World;
}

namespace Vessik::Networking {

class VTimer final : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(VTimer, engine::Behaviour, "Vessik.Networking.VTimer")

 public:
  // Called once when a conditional wait ends: true when the condition was met in time.
  using DoneHandler = std::function<void(bool isSuccessful)>;

  // The current world's clock; makes a scene object "VTimer" with it when there is none.
  static VTimer& Instance();
  // Seconds counted since the clock started (0 at start).
  static std::int64_t CurrentTick();

  engine::Event<std::int64_t>& OnTick() { return ticks_->OnTick(); }
  // The tick, shared so that its listeners may outlive this component.
  const std::shared_ptr<TickSource>& Ticks() const { return ticks_; }
  // Raised when the application quits.
  engine::Event<>& ApplicationQuit() { return applicationQuit_; }

  // Any thread: the action runs on the main thread during the next frame, in the world this
  // thread works for (ExecuteOnMainThread; dropped with an error when there is none) or in
  // this clock's world (OnMainThread). One that throws is logged and the next one runs.
  static void ExecuteOnMainThread(std::function<void()> action);
  void OnMainThread(std::function<void()> action);

  // Calls `callback` once after `time` seconds of game time.
  static void AfterSeconds(float time, std::function<void()> callback);
  // Waits while the condition holds (WaitWhile) or until it holds (WaitUntil), checking once
  // a frame, for at most `timeoutSeconds` of game time. A time-out of 0 or less ends at once
  // with false, without looking at the condition.
  static void WaitWhile(std::function<bool()> condition, DoneHandler doneCallback, float timeoutSeconds);
  static void WaitUntil(std::function<bool()> condition, DoneHandler doneCallback, float timeoutSeconds);

  // Any thread: writes the line to the engine log.
  static void ThreadSafeLog(std::string_view text);
  static void ThreadSafeLog(const std::exception& error);
  static void ThreadSafeLogWarning(std::string_view text);
  static void ThreadSafeLogWarning(const std::exception& error);
  static void ThreadSafeLogError(std::string_view text);
  static void ThreadSafeLogError(const std::exception& error);

 protected:
  void Awake() override;
  void OnApplicationQuit() override;

 private:
  engine::Routine Ticker();
  static engine::Routine ConditionalWait(std::function<bool()> condition, DoneHandler doneCallback,
                                         float timeoutSeconds, bool waitUntil);

  std::shared_ptr<TickSource> ticks_ = std::make_shared<TickSource>();
  engine::World* world_ = nullptr;  // the world it was made in
  engine::Event<> applicationQuit_;
};

}  // namespace Vessik::Networking

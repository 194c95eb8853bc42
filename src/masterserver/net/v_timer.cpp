/*
 * Runs a per-world clock as a scene component whose coroutines do the counting and waiting.
 * Instance creates the component on demand and Awake records it and starts the ticker; the static
 * waits borrow that instance to start their own coroutines. Work from other threads goes through a
 * post to a world's queue and touches no coroutine.
 */
#include "masterserver/net/v_timer.h"

#include <string>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/main_thread.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/core/world_local.h"
#include "masterserver/net/logging.h"

namespace Vessik::Networking {

namespace {

engine::WorldLocal<engine::Ref<VTimer>> timer;

}  // namespace

VTimer& VTimer::Instance() {
  engine::Ref<VTimer>& current = timer.Get();
  if (!current) {
    engine::GameObject* object = engine::GameObject::Create("VTimer");
    object->AddComponent<VTimer>();  // Awake records it
  }
  return *current;
}

std::int64_t VTimer::CurrentTick() { return Instance().ticks_->CurrentTick(); }

void VTimer::Awake() {
  timer.Get() = this;
  // Kept so that OnMainThread posts to this clock's world, whatever world the calling thread works
  // for.
  world_ = &engine::World::Current();
  engine::Object::DontDestroyOnLoad(gameObject());
  StartCoroutine(Ticker());
}

engine::Routine VTimer::Ticker() {
  ticks_->Restart();
  for (;;) {
    co_await engine::WaitForSeconds(1.0f);
    std::int64_t tick = ticks_->Advance();
    if (ticks_->OnTick().empty()) continue;
    // An exception leaving the listeners would end this coroutine and with it the count of
    // seconds, so it is logged and the loop goes on.
    try {
      ticks_->OnTick().Invoke(tick);
    } catch (const std::exception& e) {
      Logs::Error(e.what());
    } catch (...) {
      Logs::Error("unknown error in a tick listener");
    }
  }
}

void VTimer::OnApplicationQuit() { applicationQuit_.Invoke(); }

void VTimer::OnMainThread(std::function<void()> action) { world_->Post(std::move(action)); }

void VTimer::ExecuteOnMainThread(std::function<void()> action) { engine::MainThread::Post(std::move(action)); }

void VTimer::AfterSeconds(float time, std::function<void()> callback) {
  // The lambda captures nothing on purpose: parameters are moved into the coroutine's frame, while
  // captures would die with the temporary lambda before the wait is over.
  Instance().StartCoroutine([](float seconds, std::function<void()> cb) -> engine::Routine {
    co_await engine::WaitForSeconds(seconds);
    cb();
  }(time, std::move(callback)));
}

engine::Routine VTimer::ConditionalWait(std::function<bool()> condition, DoneHandler doneCallback,
                                        float timeoutSeconds, bool waitUntil) {
  // Serves both waits, since `waitUntil` is the condition value that ends them. The frame's time
  // is deducted before the next check: with a time-out of 1.0 and frames of 0.4 s the condition is
  // checked at 1.0, 0.6 and 0.2 left, then the wait reports false.
  float remaining = timeoutSeconds;
  while (remaining > 0) {
    bool keepWaiting = condition() != waitUntil;
    if (!keepWaiting) break;
    remaining -= engine::Time::deltaTime();
    co_await engine::NextFrame();
  }
  doneCallback(remaining > 0);
}

void VTimer::WaitWhile(std::function<bool()> condition, DoneHandler doneCallback, float timeoutSeconds) {
  Instance().StartCoroutine(ConditionalWait(std::move(condition), std::move(doneCallback), timeoutSeconds, false));
}

void VTimer::WaitUntil(std::function<bool()> condition, DoneHandler doneCallback, float timeoutSeconds) {
  Instance().StartCoroutine(ConditionalWait(std::move(condition), std::move(doneCallback), timeoutSeconds, true));
}

// The engine log takes lines from any thread, in the order they come.
void VTimer::ThreadSafeLog(std::string_view text) { engine::Debug::Log(text); }
void VTimer::ThreadSafeLog(const std::exception& error) { engine::Debug::Log(error.what()); }
void VTimer::ThreadSafeLogWarning(std::string_view text) { engine::Debug::LogWarning(text); }
void VTimer::ThreadSafeLogWarning(const std::exception& error) { engine::Debug::LogWarning(error.what()); }
void VTimer::ThreadSafeLogError(std::string_view text) { engine::Debug::LogError(text); }
void VTimer::ThreadSafeLogError(const std::exception& error) { engine::Debug::LogError(error.what()); }

}  // namespace Vessik::Networking

KORVANE_DEFINE_TYPE(Vessik::Networking::VTimer)

#include "masterserver/net/v_timer.h"

#include <map>
#include <string>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/core/world_local.h"
#include "masterserver/net/logging.h"

namespace Vessik::Networking {

namespace {

engine::WorldLocal<engine::Ref<VTimer>> instance;

// Each world's queue, for threads that cannot touch the world itself.
struct QueueDirectory {
  std::mutex lock;
  std::map<const engine::World*, std::weak_ptr<VTimer::ActionQueue>> queues;
};
QueueDirectory& Directory() {
  static QueueDirectory directory;
  return directory;
}

void Append(VTimer::ActionQueue& queue, std::function<void()> action) {
  std::lock_guard guard(queue.lock);
  queue.actions.push_back(std::move(action));
}

void QueueLog(engine::LogSeverity severity, std::string text) {
  VTimer::ExecuteOnMainThread([severity, text = std::move(text)] { engine::Debug::Write(severity, text); });
}

}  // namespace

VTimer& VTimer::Instance() {
  engine::Ref<VTimer>& current = instance.Get();
  if (!current) {
    engine::GameObject* object = engine::GameObject::Create("VTimer");
    object->AddComponent<VTimer>();  // Awake records it
  }
  return *current;
}

std::int64_t VTimer::CurrentTick() { return Instance().ticks_->CurrentTick(); }

void VTimer::Awake() {
  instance.Get() = this;
  engine::Object::DontDestroyOnLoad(gameObject());
  {
    std::lock_guard guard(Directory().lock);
    Directory().queues[&engine::World::Current()] = queue_;
  }
  StartCoroutine(Ticker());
}

void VTimer::OnDestroy() {
  std::lock_guard guard(Directory().lock);
  auto it = Directory().queues.find(&engine::World::Current());
  if (it != Directory().queues.end() && it->second.lock() == queue_) Directory().queues.erase(it);
}

engine::Routine VTimer::Ticker() {
  ticks_->Restart();
  for (;;) {
    co_await engine::WaitForSeconds(1.0f);
    std::int64_t tick = ticks_->Advance();
    if (ticks_->OnTick().empty()) continue;
    try {
      ticks_->OnTick().Invoke(tick);
    } catch (const std::exception& e) {
      Logs::Error(e.what());
    } catch (...) {
      Logs::Error("unknown error in a tick listener");
    }
  }
}

void VTimer::Update() {
  {
    std::lock_guard guard(queue_->lock);
    toExecute_.swap(queue_->actions);
  }
  // Outside the lock: actions may queue more, which run next frame.
  for (std::function<void()>& action : toExecute_) {
    try {
      action();
    } catch (const std::exception& e) {
      engine::Debug::LogError(e.what());
    } catch (...) {
      engine::Debug::LogError("unknown error in a main-thread action");
    }
  }
  toExecute_.clear();
}

void VTimer::OnApplicationQuit() { applicationQuit_.Invoke(); }

void VTimer::OnMainThread(std::function<void()> action) { Append(*queue_, std::move(action)); }

void VTimer::ExecuteOnMainThread(std::function<void()> action) {
  engine::World* world = engine::World::CurrentOrNull();
  if (world == nullptr) {
    engine::Debug::LogError("VTimer.ExecuteOnMainThread: no world to run the action in");
    return;
  }
  if (world->IsMainThread()) {
    Instance().OnMainThread(std::move(action));
    return;
  }
  std::shared_ptr<ActionQueue> queue;
  {
    std::lock_guard guard(Directory().lock);
    auto it = Directory().queues.find(world);
    if (it != Directory().queues.end()) queue = it->second.lock();
  }
  if (queue) {
    Append(*queue, std::move(action));
    // An idle server loop sleeps until a socket or a deadline wakes it; without this, an
    // answer from a worker would wait for the next unrelated wake-up.
    world->Wake();
  } else {
    // No clock yet: the engine's own queue brings the action to the main thread, which makes one.
    world->Post([action = std::move(action)]() mutable { Instance().OnMainThread(std::move(action)); });
  }
}

void VTimer::AfterSeconds(float time, std::function<void()> callback) {
  Instance().StartCoroutine([](float seconds, std::function<void()> cb) -> engine::Routine {
    co_await engine::WaitForSeconds(seconds);
    cb();
  }(time, std::move(callback)));
}

engine::Routine VTimer::ConditionalWait(std::function<bool()> condition, DoneHandler doneCallback,
                                        float timeoutSeconds, bool waitUntil) {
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

void VTimer::ThreadSafeLog(std::string_view text) { QueueLog(engine::LogSeverity::Info, std::string(text)); }
void VTimer::ThreadSafeLog(const std::exception& error) { QueueLog(engine::LogSeverity::Info, error.what()); }
void VTimer::ThreadSafeLogWarning(std::string_view text) {
  QueueLog(engine::LogSeverity::Warning, std::string(text));
}
void VTimer::ThreadSafeLogWarning(const std::exception& error) {
  QueueLog(engine::LogSeverity::Warning, error.what());
}
void VTimer::ThreadSafeLogError(std::string_view text) { QueueLog(engine::LogSeverity::Error, std::string(text)); }
void VTimer::ThreadSafeLogError(const std::exception& error) { QueueLog(engine::LogSeverity::Error, error.what()); }

}  // namespace Vessik::Networking

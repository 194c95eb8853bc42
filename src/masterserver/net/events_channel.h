#pragma once
// An in-process publish-and-subscribe channel. Handlers of an event run in subscription
// order with a promise (possibly none) and any data; a handler that wants to answer later
// finishes the promise it was given.
//
// Handlers are compared by identity: keep the EventHandler object to unsubscribe it.
// Main thread only.

#include <any>
#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/event.h"

namespace Vessik::Networking {

class EventsChannel {
 public:
  class Promise {
   public:
    explicit Promise(std::int32_t eventId) : EventId(eventId) {}
    Promise(const Promise&) = delete;
    Promise& operator=(const Promise&) = delete;

    // Calls back at once when already finished, otherwise once Finish is called.
    void Subscribe(std::function<void(Promise&)> callback);
    // The first call keeps `result` and raises OnDone; later calls do nothing.
    void Finish(std::any result);

    bool IsFinished() const { return _isFinished; }

    std::any Result;
    const std::int32_t EventId;
    engine::Event<Promise&> OnDone;

   private:
    bool _isFinished = false;
  };
  using PromisePtr = std::shared_ptr<Promise>;

  // One handler; copies share the identity by which Unsubscribe finds it.
  class EventHandler {
   public:
    using Function = std::function<void(const PromisePtr& promise, const std::any& data)>;

    template <class F>
      requires(!std::same_as<std::remove_cvref_t<F>, EventHandler> && std::constructible_from<Function, F>)
    EventHandler(F&& function)  // NOLINT: made from any callable
        : function_(std::make_shared<const Function>(std::forward<F>(function))) {}

    void operator()(const PromisePtr& promise, const std::any& data) const { (*function_)(promise, data); }
    friend bool operator==(const EventHandler&, const EventHandler&) = default;

   private:
    std::shared_ptr<const Function> function_;
  };

  EventsChannel(std::string name, bool catchExceptions);

  const std::string Name;

  // The handler is dropped again the next time a scene of the current world is unloaded.
  void Subscribe(const std::string& eventName, EventHandler handler);
  // Stays until unsubscribed; adding a handler twice has it called twice.
  void SubscribeManual(const std::string& eventName, EventHandler handler);
  // Removes one occurrence.
  void Unsubscribe(const std::string& eventName, const EventHandler& handler);

  // False when the event has no handlers. With exceptions caught, a throwing handler is
  // logged and the next one still runs; otherwise the exception ends the firing.
  bool Fire(const std::string& eventName) { return Fire(eventName, nullptr, std::any()); }
  bool Fire(const std::string& eventName, const PromisePtr& promise) { return Fire(eventName, promise, std::any()); }
  bool Fire(const std::string& eventName, const PromisePtr& promise, const std::any& data);

  // Fires with a new promise, numbered from 0 in the order of these calls, and returns it.
  PromisePtr FireWithPromise(const std::string& eventName) { return FireWithPromise(eventName, std::any()); }
  PromisePtr FireWithPromise(const std::string& eventName, const std::any& data);

  // Forgets every handler of every event.
  void Destroy();

 private:
  using HandlerMap = std::map<std::string, std::vector<EventHandler>, std::less<>>;

  bool _catchExceptions;
  std::int32_t _eventId = 0;
  // Shared with the scene-unload hooks, which must not outlive what they clean.
  std::shared_ptr<HandlerMap> handlers_ = std::make_shared<HandlerMap>();
};

}  // namespace Vessik::Networking

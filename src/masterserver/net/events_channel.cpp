/*
 * Keeps a list of handlers per event name and calls them in order, handing each the same promise
 * and data. Subscribing normally adds a hook on scene unloading that takes the handler out again,
 * while manual subscriptions stay until they are removed. A promise holds its callbacks until its
 * first finish, and later subscribers are called straight away.
 */
#include "masterserver/net/events_channel.h"

#include <algorithm>
#include <exception>

#include "engine/scene/scene_manager.h"
#include "masterserver/net/logging.h"

namespace Vessik::Networking {

namespace {

void RemoveOne(std::vector<EventsChannel::EventHandler>& list, const EventsChannel::EventHandler& handler) {
  // Only the first match goes, so a handler added twice stays subscribed once; one that is not
  // found is ignored.
  const auto found = std::find(list.begin(), list.end(), handler);
  if (found != list.end()) list.erase(found);
}

}  // namespace

void EventsChannel::Promise::Subscribe(std::function<void(Promise&)> callback) {
  if (_isFinished) {
    callback(*this);
    return;
  }
  OnDone.Subscribe(std::move(callback));
}

void EventsChannel::Promise::Finish(std::any result) {
  if (_isFinished) return;
  // Set before the callbacks run, so one that calls Finish again has no effect and one that
  // subscribes again is called at once.
  _isFinished = true;
  Result = std::move(result);
  OnDone.Invoke(*this);
}

EventsChannel::EventsChannel(std::string name, bool catchExceptions)
    : Name(std::move(name)), _catchExceptions(catchExceptions) {}

void EventsChannel::Subscribe(const std::string& eventName, EventHandler handler) {
  // Passes a copy because the hook below needs the handler too; copies share the identity that
  // removal compares.
  SubscribeManual(eventName, handler);
  // The hook removes the handler and then itself, at the first unload only.
  auto token = std::make_shared<engine::EventToken>();
  // A weak reference, so a pending hook does not keep the map alive after its channel is gone; the
  // lock then fails and the hook does nothing.
  std::weak_ptr<HandlerMap> weakHandlers = handlers_;
  *token = engine::SceneManager::sceneUnloaded().Subscribe(
      [token, weakHandlers, eventName, handler](engine::Scene) {
        engine::SceneManager::sceneUnloaded().Unsubscribe(*token);
        const auto handlers = weakHandlers.lock();
        if (!handlers) return;
        const auto list = handlers->find(eventName);
        if (list != handlers->end()) RemoveOne(list->second, handler);
      });
}

void EventsChannel::SubscribeManual(const std::string& eventName, EventHandler handler) {
  (*handlers_)[eventName].push_back(std::move(handler));
}

void EventsChannel::Unsubscribe(const std::string& eventName, const EventHandler& handler) {
  const auto list = handlers_->find(eventName);
  if (list != handlers_->end()) RemoveOne(list->second, handler);
}

bool EventsChannel::Fire(const std::string& eventName, const PromisePtr& promise, const std::any& data) {
  const auto list = handlers_->find(eventName);
  // An empty list can remain after unsubscribing and counts as no handlers.
  if (list == handlers_->end() || list->second.empty()) return false;
  // A copy: handlers may subscribe and unsubscribe while the event runs.
  const std::vector<EventHandler> handlers = list->second;
  for (const EventHandler& handler : handlers) {
    if (!_catchExceptions) {
      handler(promise, data);
      continue;
    }
    try {
      handler(promise, data);
    } catch (const std::exception& error) {
      Logs::Error(error.what());
    } catch (...) {
      Logs::Error("Unknown exception in a handler of event " + eventName);
    }
  }
  return true;
}

EventsChannel::PromisePtr EventsChannel::FireWithPromise(const std::string& eventName, const std::any& data) {
  auto promise = std::make_shared<Promise>(_eventId++);
  // The return value is dropped, so with no handlers the caller still gets a promise, one that
  // nobody here has finished.
  Fire(eventName, promise, data);
  return promise;
}

void EventsChannel::Destroy() { handlers_->clear(); }

}  // namespace Vessik::Networking

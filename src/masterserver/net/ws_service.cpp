#include "masterserver/net/ws_service.h"

#include <exception>
#include <utility>

#include "engine/core/debug.h"
#include "engine/core/world.h"

namespace Vessik::Networking {

namespace {

template <class Fn>
void Raise(Fn&& fn) {
  // One failing listener costs its own event only: the rest of the queue still goes out.
  try {
    fn();
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("WebSocket event listener failed: ") + e.what());
  } catch (...) {
    engine::Debug::LogError("WebSocket event listener failed");
  }
}

}  // namespace

WsService::WsService(std::function<void()> wake, OpenedHandler opened, int maxMessageCountPerSecond)
    : maxMessageCountPerSecond(maxMessageCountPerSecond), wake_(std::move(wake)), opened_(std::move(opened)) {}

void WsService::Push(Queued item) {
  bool wake;
  {
    std::lock_guard guard(lock_);
    wake = messageQueue_.empty();
    messageQueue_.push_back(std::move(item));
  }
  // The main thread takes the whole queue at once: one wake per batch is enough.
  if (wake && wake_) wake_();
}

void WsService::OnOpen() {
  Push({Queued::Kind::Open, {}, {}});
  if (opened_) opened_(shared_from_this());
}

void WsService::OnMessage(std::vector<std::uint8_t>&& data) {
  bool wake = false;
  bool refuse = false;
  {
    std::lock_guard guard(lock_);
    if (refused_) return;
    ++messageReceivedInLastSecond_;
    if (messageReceivedInLastSecond_ < maxMessageCountPerSecond) {
      wake = messageQueue_.empty();
      messageQueue_.push_back({Queued::Kind::Message, std::move(data), {}});
    } else {
      refused_ = true;
      refuse = true;
    }
  }
  if (refuse) {
    Disconnect();
    engine::Debug::LogError("Disconnected socket with " + ID() + " due to inacceptable messages count received");
  }
  if (wake && wake_) wake_();
}

void WsService::OnError(const std::string& message) { Push({Queued::Kind::Error, {}, message}); }

void WsService::OnClose(std::uint16_t, const std::string& reason) { Push({Queued::Kind::Close, {}, reason}); }

void WsService::Step() {
  // A close listener may drop the socket's hold on this service.
  std::shared_ptr<WsService> keep = shared_from_this();
  engine::World& world = engine::World::Current();
  const double now = world.realtimeSinceStartup();
  bool counting;
  {
    std::lock_guard guard(lock_);
    if (!windowStarted_) {
      windowStarted_ = true;
      lastResetMessageReceivedCountTimer_ = now;
    } else if (now - lastResetMessageReceivedCountTimer_ >= 1.0) {
      messageReceivedInLastSecond_ = 0;
      lastResetMessageReceivedCountTimer_ = now;
    }
    counting = messageReceivedInLastSecond_ > 0;
    delivering_.swap(messageQueue_);
  }
  // An idle loop only runs frames when woken: make sure one comes when the window is due.
  if (counting && wakeRequestedFor_ != lastResetMessageReceivedCountTimer_) {
    wakeRequestedFor_ = lastResetMessageReceivedCountTimer_;
    world.RequestWakeAt(lastResetMessageReceivedCountTimer_ + 1.0);
  }
  for (Queued& item : delivering_) {
    switch (item.kind) {
      case Queued::Kind::Open:
        Raise([&] { onOpen_.Invoke(); });
        break;
      case Queued::Kind::Message:
        Raise([&] { onMessage_.Invoke(item.data); });
        break;
      case Queued::Kind::Error:
        Raise([&] { onError_.Invoke(item.text); });
        break;
      case Queued::Kind::Close:
        Raise([&] { onClose_.Invoke(item.text); });
        break;
    }
  }
  delivering_.clear();
}

}  // namespace Vessik::Networking

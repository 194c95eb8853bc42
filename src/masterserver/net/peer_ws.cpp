#include "masterserver/net/peer_ws.h"

#include <utility>

#include "engine/routines/routine.h"
#include "masterserver/net/v_timer.h"
#include "masterserver/net/web_socket.h"

namespace Vessik::Networking {

void DelayedMessages::SendOrHold(std::vector<std::uint8_t>&& frame, const Sender& send) {
  std::lock_guard guard(lock_);
  if (frames_) {
    frames_->push_back(std::move(frame));
  } else {
    send(std::move(frame));
  }
}

bool DelayedMessages::Release(const Sender& send) {
  std::lock_guard guard(lock_);
  if (!frames_) return false;
  std::vector<std::vector<std::uint8_t>> held = std::move(*frames_);
  frames_.reset();
  for (auto& frame : held) send(std::move(frame));
  return true;
}

bool DelayedMessages::IsHolding() const {
  std::lock_guard guard(lock_);
  return frames_.has_value();
}

void DelayedMessages::AfterRealtime(float seconds, std::function<void()> action) {
  VTimer::Instance().StartCoroutine([](float wait, std::function<void()> then) -> engine::Routine {
    co_await engine::WaitForSecondsRealtime(wait);
    then();
  }(seconds, std::move(action)));
}

PeerWs::PeerWs(std::shared_ptr<WebSocket> socket) : _socket(std::move(socket)) {}

PeerWs::~PeerWs() { Dispose(); }

bool PeerWs::IsConnected() const { return _socket->IsConnected(); }

void PeerWs::Disconnect(std::string_view) { _socket->Close(); }

void PeerWs::StartDelayedMessages() {
  std::weak_ptr<PeerWs> weak = std::static_pointer_cast<PeerWs>(shared_from_this());
  DelayedMessages::AfterRealtime(Delay, [weak] {
    std::shared_ptr<PeerWs> self = weak.lock();
    if (!self) return;
    self->_delayedMessages.Release([&](std::vector<std::uint8_t>&& frame) { self->_socket->Send(std::move(frame)); });
  });
}

void PeerWs::SendPlainMessage(IMessage& message, DeliveryMethod) {
  _delayedMessages.SendOrHold(message.ToBytes(),
                              [this](std::vector<std::uint8_t>&& frame) { _socket->Send(std::move(frame)); });
}

}  // namespace Vessik::Networking

#include "masterserver/net/peer_ws_server.h"

#include <utility>

#include "engine/core/debug.h"
#include "masterserver/net/ws_service.h"

namespace Vessik::Networking {

PeerWsServer::PeerWsServer(std::shared_ptr<WsService> session) : _session(std::move(session)) {}

PeerWsServer::~PeerWsServer() { Dispose(); }

void PeerWsServer::Disconnect(std::string_view reason) { _session->CloseSession(1000, std::string(reason)); }

std::string PeerWsServer::RemoteAddress() const { return _session->RemoteAddress(); }

std::size_t PeerWsServer::UnsentBytes() const { return heldBytes_.load() + _session->QueuedBytes(); }

void PeerWsServer::StartDelayedMessages() {
  std::weak_ptr<PeerWsServer> weak = std::static_pointer_cast<PeerWsServer>(shared_from_this());
  DelayedMessages::AfterRealtime(Delay, [weak] {
    std::shared_ptr<PeerWsServer> self = weak.lock();
    if (!self) return;
    const bool released = self->_delayedMessages.Release(
        [&](std::vector<std::uint8_t>&& frame) { self->_session->SendData(std::move(frame)); });
    self->heldBytes_ = 0;
    if (!released && !self->dropped_) engine::Debug::LogError("Delayed messages wre already sent");
  });
}

void PeerWsServer::SendPlainMessage(IMessage& message, DeliveryMethod) {
  if (dropped_) return;
  std::vector<std::uint8_t> frame = message.ToBytes();
  const std::size_t size = frame.size();
  bool sent = false;
  _delayedMessages.SendOrHold(std::move(frame), [&](std::vector<std::uint8_t>&& bytes) {
    sent = true;
    _session->SendData(std::move(bytes));
  });
  if (!sent) heldBytes_ += size;
  const std::size_t limit = maxUnsentBytes_;
  if (limit > 0 && UnsentBytes() > limit) DropForUnsentData();
}

void PeerWsServer::DropForUnsentData() {
  if (dropped_.exchange(true)) return;
  engine::Debug::LogWarning("Dropped WebSocket session " + _session->ID() + ": it does not take what it is sent");
  _delayedMessages.Release([](std::vector<std::uint8_t>&&) {});
  heldBytes_ = 0;
  _session->DropSession();
}

}  // namespace Vessik::Networking

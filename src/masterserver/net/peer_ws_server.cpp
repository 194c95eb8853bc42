#include "masterserver/net/peer_ws_server.h"

#include <utility>

#include "engine/core/debug.h"
#include "masterserver/net/ws_service.h"

namespace Vessik::Networking {

PeerWsServer::PeerWsServer(std::shared_ptr<WsService> session) : _session(std::move(session)) {}

PeerWsServer::~PeerWsServer() { Dispose(); }

void PeerWsServer::Disconnect(std::string_view) { _session->Disconnect(); }

void PeerWsServer::StartDelayedMessages() {
  std::weak_ptr<PeerWsServer> weak = std::static_pointer_cast<PeerWsServer>(shared_from_this());
  DelayedMessages::AfterRealtime(Delay, [weak] {
    std::shared_ptr<PeerWsServer> self = weak.lock();
    if (!self) return;
    const bool released = self->_delayedMessages.Release(
        [&](std::vector<std::uint8_t>&& frame) { self->_session->SendData(std::move(frame)); });
    if (!released) engine::Debug::LogError("Delayed messages wre already sent");
  });
}

void PeerWsServer::SendPlainMessage(IMessage& message, DeliveryMethod) {
  _delayedMessages.SendOrHold(message.ToBytes(),
                              [this](std::vector<std::uint8_t>&& frame) { _session->SendData(std::move(frame)); });
}

}  // namespace Vessik::Networking

/*
 * Keeps one current peer, passes sends to it and routes its incoming messages to the handler
 * table. The table and the event listeners belong to the socket, so they stay in place when a
 * reconnect attaches another peer. Waits for a connection reach the socket through a weak link,
 * because their timer can fire after it is destroyed.
 */
#include "masterserver/net/client_socket.h"

#include "masterserver/net/v_timer.h"

namespace Vessik::Networking {

BaseClientSocket::BaseClientSocket() : self_(std::make_shared<BaseClientSocket*>(this)) {}

BaseClientSocket::~BaseClientSocket() {
  *self_ = nullptr;
  // The peer may have other holders, and its message subscription captures this socket, so it must
  // be removed here.
  DetachPeer();
}

void BaseClientSocket::WaitConnection(ConnectionCallback connectionCallback, float timeoutSeconds) {
  if (IsConnected()) {
    connectionCallback(*this);
    return;
  }
  // Whichever of the connection and the time-out comes first calls back; the other finds
  // the wait already done.
  struct Wait {
    // Both lambdas share this state, so the done flag set by one is seen by the other.
    ConnectionCallback callback;
    engine::EventToken token;
    bool done = false;
  };
  auto wait = std::make_shared<Wait>();
  wait->callback = std::move(connectionCallback);
  std::weak_ptr<BaseClientSocket*> self = self_;
  wait->token = connected_.Subscribe([wait, self] {
    auto socket = self.lock();
    if (wait->done || !socket || !*socket) return;
    wait->done = true;
    (*socket)->connected_.Unsubscribe(wait->token);
    wait->callback(**socket);
  });
  VTimer::AfterSeconds(timeoutSeconds, [wait, self] {
    auto socket = self.lock();
    if (wait->done || !socket || !*socket) return;
    wait->done = true;
    (*socket)->connected_.Unsubscribe(wait->token);
    wait->callback(**socket);
  });
}

engine::EventToken BaseClientSocket::AddConnectionListener(std::function<void()> callback,
                                                           bool invokeInstantlyIfConnected) {
  const bool callNow = invokeInstantlyIfConnected && IsConnected();
  // The event gets a copy, leaving the callback usable for the direct call below. The listener
  // stays subscribed after that call and runs again on later connections.
  engine::EventToken token = connected_.Subscribe(callback);
  if (callNow) callback();
  return token;
}

void BaseClientSocket::RemoveConnectionListener(engine::EventToken callback) { connected_.Unsubscribe(callback); }

std::shared_ptr<IPacketHandler> BaseClientSocket::SetHandler(std::shared_ptr<IPacketHandler> handler) {
  return handlers_.SetHandler(std::move(handler));
}

std::shared_ptr<IPacketHandler> BaseClientSocket::SetHandler(std::int16_t opCode,
                                                             IncommingMessageHandler handlerMethod) {
  return handlers_.SetHandler(opCode, std::move(handlerMethod));
}

void BaseClientSocket::RemoveHandler(const std::shared_ptr<IPacketHandler>& handler) {
  handlers_.RemoveHandler(handler);
}

void BaseClientSocket::Reconnect() {
  // Copies: Disconnect and Connect may replace what the accessors return.
  const std::string ip = ConnectionIp();
  const int port = ConnectionPort();
  Disconnect();
  // This overload applies DefaultConnectTimeoutMillis, whatever time-out the earlier Connect was
  // given.
  Connect(ip, port);
}

std::int32_t BaseClientSocket::SendAcknowledgedMessage(IMessage& message, ResponseCallback responseCallback,
                                                       int timeoutSecs, DeliveryMethod method) {
  if (!peer_) return -1;
  return peer_->SendMessage(message, std::move(responseCallback), timeoutSecs, method);
}

void BaseClientSocket::SendPlainMessage(IMessage& message, DeliveryMethod method) {
  if (!peer_) return;
  peer_->SendMessage(message, method);
}

void BaseClientSocket::AttachPeer(std::shared_ptr<IPeer> peer) {
  // Must come before peer_ is replaced: the stored token belongs to the old peer's event.
  // Attaching null therefore just detaches.
  DetachPeer();
  peer_ = std::move(peer);
  if (!peer_) return;
  peerMessageToken_ = peer_->MessageReceived().Subscribe(
      [this](const IncommingMessagePtr& message) { handlers_.Dispatch(message); });
}

std::shared_ptr<IPeer> BaseClientSocket::DetachPeer() {
  // Moved out first, so the socket already has no peer while the old one is unsubscribed; with no
  // peer this returns null.
  std::shared_ptr<IPeer> old = std::move(peer_);
  peer_.reset();
  if (old) old->MessageReceived().Unsubscribe(peerMessageToken_);
  peerMessageToken_ = {};
  return old;
}

}  // namespace Vessik::Networking

#pragma once
// A client as ServerSocketWs sees it, running on Boost.Beast through its WsService. Frames
// sent to the client in its first Delay seconds of real time (from the announcement) are held
// back and then sent in order ahead of anything later, so that the client has set itself
// up; after that each frame is one binary message (no length prefix; the delivery method
// does not matter).
//
// What the peer has sent but the client has not taken yet (held back, or waiting for the
// system's socket) is bounded: past MaxUnsentBytes the session is dropped at once with all
// of it, so a client that stops reading cannot make the server keep its answers.

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "masterserver/net/base_peer.h"
#include "masterserver/net/peer_ws.h"

namespace Vessik::Networking {

class WsService;

class PeerWsServer final : public BasePeer {
 public:
  static constexpr float Delay = PeerWs::Delay;

  explicit PeerWsServer(std::shared_ptr<WsService> session);
  ~PeerWsServer() override;

  // True from creation until the session reports an error or its close.
  bool IsConnected() const override { return _isConnected.load(); }
  void SetConnected(bool connected) { _isConnected = connected; }
  // Closes the session with normal closure and the reason as the close frame's text.
  void Disconnect(std::string_view reason) override;
  std::string RemoteAddress() const override;

  // Any thread. 0: no bound.
  void SetMaxUnsentBytes(std::size_t bytes) { maxUnsentBytes_ = bytes; }
  // Held back and not yet taken by the system's socket.
  std::size_t UnsentBytes() const;

  // Main thread, when the peer is announced: sends what was held back after Delay.
  void StartDelayedMessages();

 protected:
  void SendPlainMessage(IMessage& message, DeliveryMethod method) override;

 private:
  void DropForUnsentData();

  std::shared_ptr<WsService> _session;
  std::atomic<bool> _isConnected{true};
  DelayedMessages _delayedMessages;
  std::atomic<std::size_t> heldBytes_{0};
  std::atomic<std::size_t> maxUnsentBytes_{0};
  std::atomic<bool> dropped_{false};
};

}  // namespace Vessik::Networking

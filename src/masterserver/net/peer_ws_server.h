#pragma once
// A client as ServerSocketWs sees it, running on Boost.Beast through its WsService. Frames
// sent to the client in its first Delay seconds of real time (from the announcement) are held
// back and then sent in order ahead of anything later, so that the client has set itself
// up; after that each frame is one binary message (no length prefix; the delivery method
// does not matter).

#include <atomic>
#include <memory>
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
  // Closes the session; the reason is not sent.
  void Disconnect(std::string_view reason) override;

  // Main thread, when the peer is announced: sends what was held back after Delay.
  void StartDelayedMessages();

 protected:
  void SendPlainMessage(IMessage& message, DeliveryMethod method) override;

 private:
  std::shared_ptr<WsService> _session;
  std::atomic<bool> _isConnected{true};
  DelayedMessages _delayedMessages;
};

}  // namespace Vessik::Networking

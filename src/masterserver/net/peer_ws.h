#pragma once
// The client's peer over WebSocket (ClientSocketWs), running on Boost.Beast through its
// WebSocket wrapper. Frames sent before the connection is announced, and for Delay seconds
// of real time after, are held back and then sent in order ahead of anything later; after
// that each frame is one binary message (no length prefix; the delivery method does not
// matter: the connection is reliable and ordered).

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "masterserver/net/base_peer.h"

namespace Vessik::Networking {

class WebSocket;

// The frames a WebSocket peer holds back until a short while after its connection is
// announced, so that the other side has set itself up first. Any thread.
class DelayedMessages {
 public:
  using Sender = std::function<void(std::vector<std::uint8_t>&& frame)>;

  // Holds the frame back while the hold lasts, else sends it at once.
  void SendOrHold(std::vector<std::uint8_t>&& frame, const Sender& send);
  // Ends the hold: sends the held frames in order; false when the hold had ended already.
  bool Release(const Sender& send);
  bool IsHolding() const;

  // Calls `action` on the main thread after `seconds` of real time, from a routine on the
  // clock object (VTimer).
  static void AfterRealtime(float seconds, std::function<void()> action);

 private:
  // Held while sending too, so that a frame from another thread cannot pass the held ones.
  mutable std::mutex lock_;
  std::optional<std::vector<std::vector<std::uint8_t>>> frames_{std::in_place};
};

class PeerWs final : public BasePeer {
 public:
  static constexpr float Delay = 0.2F;

  explicit PeerWs(std::shared_ptr<WebSocket> socket);
  ~PeerWs() override;

  bool IsConnected() const override;
  // Closes the connection; the reason is not sent.
  void Disconnect(std::string_view reason) override;

  // Main thread, when the connection is announced: sends what was held back after Delay.
  void StartDelayedMessages();

 protected:
  void SendPlainMessage(IMessage& message, DeliveryMethod method) override;

 private:
  std::shared_ptr<WebSocket> _socket;
  DelayedMessages _delayedMessages;
};

}  // namespace Vessik::Networking

#pragma once
// The client end of a reliable-UDP connection; runs on ENet through engine/rudp.
//
// Every datagram payload, both ways, is one frame preceded by its length as a variable-length
// signed 32-bit integer (see engine::WriteVariableInt32).

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "engine/rudp/rudp.h"
#include "masterserver/net/base_peer.h"

namespace Vessik::Networking {

// The length prefix, then the frame, in a buffer with 32 bytes to spare.
engine::RudpOutgoingMessage ToDatagramPayload(const IMessage& message);
// The frame of a received payload; empty when the prefix is malformed, negative or longer
// than what follows it.
std::optional<std::span<const std::uint8_t>> ReadDatagramFrame(engine::RudpIncomingMessage& message);

engine::RudpDeliveryMethod ToRudpDeliveryMethod(DeliveryMethod method);

class PeerLidgren final : public BasePeer {
 public:
  explicit PeerLidgren(std::shared_ptr<engine::RudpClient> netClient);
  ~PeerLidgren() override { Dispose(); }

  bool IsConnected() const override;
  // Closes the connection with the reason; the socket then reports the disconnect and shuts
  // the client down.
  void Disconnect(std::string_view reason) override;

  const std::shared_ptr<engine::RudpClient>& netClient() const { return netClient_; }

 protected:
  // Sent without checking the connection first (the layer refuses when it is down).
  void SendPlainMessage(IMessage& message, DeliveryMethod method) override;

 private:
  std::shared_ptr<engine::RudpClient> netClient_;
};

}  // namespace Vessik::Networking

#include "masterserver/net/peer_lidgren.h"

#include <vector>

namespace Vessik::Networking {

engine::RudpOutgoingMessage ToDatagramPayload(const IMessage& message) {
  const std::vector<std::uint8_t> frame = message.ToBytes();
  engine::RudpOutgoingMessage payload(frame.size() + 32);
  payload.WriteVariableInt32(static_cast<std::int32_t>(frame.size()));
  payload.Write(frame);
  return payload;
}

std::optional<std::span<const std::uint8_t>> ReadDatagramFrame(engine::RudpIncomingMessage& message) {
  const std::optional<std::int32_t> length = message.ReadVariableInt32();
  if (!length || *length < 0) return std::nullopt;
  return message.ReadBytes(static_cast<std::size_t>(*length));
}

engine::RudpDeliveryMethod ToRudpDeliveryMethod(DeliveryMethod method) {
  switch (method) {
    case DeliveryMethod::Unreliable: return engine::RudpDeliveryMethod::Unreliable;
    case DeliveryMethod::Reliable: return engine::RudpDeliveryMethod::ReliableOrdered;
    case DeliveryMethod::ReliableSequenced: return engine::RudpDeliveryMethod::ReliableSequenced;
  }
  return engine::RudpDeliveryMethod::ReliableOrdered;
}

PeerLidgren::PeerLidgren(std::shared_ptr<engine::RudpClient> netClient) : netClient_(std::move(netClient)) {}

bool PeerLidgren::IsConnected() const {
  return netClient_->ConnectionStatus() == engine::RudpConnectionStatus::Connected;
}

void PeerLidgren::Disconnect(std::string_view reason) {
  // The client has this one connection: closing it with the reason is shutting the client
  // down, except that the socket still hears of it and raises Disconnected.
  netClient_->Disconnect(reason);
}

void PeerLidgren::SendPlainMessage(IMessage& message, DeliveryMethod method) {
  netClient_->SendMessage(ToDatagramPayload(message), ToRudpDeliveryMethod(method));
}

}  // namespace Vessik::Networking

/*
 * Frames outgoing messages and hands them to the transport, and splits incoming packets into
 * messages for their handlers. Send goes through SendBytes, while HandleBytes passes each message
 * to InvokeHandler, which looks in the connection's own table before the shared one. Both
 * directions stop once connected_ is false. The rest is bookkeeping per connection: player slots
 * indexed by id, a windowed count of refusals and a short memory of objects it used to own.
 */
#include "engine/net/network_connection.h"

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/net/network_transport.h"

namespace engine {

// Id 0 is a valid player; the default of -1 marks an empty slot. unetView isn't consulted.
bool PlayerController::IsValid() const { return playerControllerId >= 0 && gameObject; }

NetworkConnection::NetworkConnection(int host, int id, std::string remote)
    : hostId(host), connectionId(id), address(std::move(remote)) {}

NetworkConnection::~NetworkConnection() = default;

// On a miss `out` is left untouched, so callers must check the result.
bool NetworkConnection::GetPlayerController(std::int16_t playerControllerId, PlayerController& out) const {
  for (const auto& player : players_) {
    if (player.playerControllerId == playerControllerId && player.IsValid()) {
      out = player;
      return true;
    }
  }
  return false;
}

bool NetworkConnection::Send(std::int16_t msgType, const MessageBase& message, int channelId) {
  writer_.StartMessage(msgType);
  message.Serialize(writer_);
  writer_.FinishMessage();
  // A message that failed to serialize is dropped whole, so no partial frame reaches the other
  // end.
  if (writer_.Failed()) {
    Debug::LogError("NetworkConnection " + std::to_string(connectionId) + ": message " + std::to_string(msgType) +
                    " not sent, it could not be written");
    return false;
  }
  return SendBytes(writer_.AsSpan(), channelId);
}

bool NetworkConnection::SendBytes(std::span<const std::uint8_t> bytes, int channelId) {
  if (!connected_) return false;
  NetworkError error = NetworkError::Ok;
  const bool sent = NetworkTransport::Send(hostId, connectionId, channelId, bytes, error);
  return (sent && error == NetworkError::Ok) || ReportSend(sent, error, channelId);
}

bool NetworkConnection::ReportSend(bool sent, NetworkError error, int channelId) {
  if (sent && error == NetworkError::Ok) return true;
  // A connection the transport no longer knows is gone; its disconnect is on its way.
  if (error == NetworkError::WrongConnection) return false;
  Debug::LogError("NetworkConnection " + std::to_string(connectionId) + ": send on channel " +
                  std::to_string(channelId) + " failed with error " + std::to_string(static_cast<int>(error)));
  return false;
}

void NetworkConnection::Disconnect() {
  if (!connected_) return;
  // Cleared before the transport call: a second Disconnect does nothing, and a HandleBytes loop
  // whose handler disconnected stops before the next message.
  connected_ = false;
  NetworkError error = NetworkError::Ok;
  NetworkTransport::Disconnect(hostId, connectionId, error);
}

void NetworkConnection::RegisterHandler(std::int16_t msgType, NetworkMessageDelegate handler) {
  handlers_.Set(msgType, std::move(handler));
}

void NetworkConnection::UnregisterHandler(std::int16_t msgType) { handlers_.Erase(msgType); }

bool NetworkConnection::HandleBytes(std::span<const std::uint8_t> packet, int channelId) {
  NetworkReader header(packet);
  while (connected_ && header.Remaining() > 0) {
    const std::uint16_t size = header.ReadUInt16();
    const std::int16_t type = header.ReadInt16();
    // The size counts the payload without its four header bytes: in a packet of 10 bytes a first
    // message may claim 6, while 7 is refused.
    if (header.Failed() || size > header.Remaining()) {
      lastError_ = "a message header of " + std::to_string(size) + " bytes does not fit the packet of " +
                   std::to_string(packet.size());
      return false;
    }
    // The handler may receive more messages (a host's own client), so it reads from its own
    // reader over this message's bytes alone.
    NetworkReader payload(header.ReadBytes(size));
    if (!InvokeHandler(type, payload, channelId)) return false;
  }
  return true;
}

bool NetworkConnection::InvokeHandler(std::int16_t msgType, NetworkReader& reader, int channelId) {
  MessageHandlerTable* table = &handlers_;
  const NetworkMessageDelegate* handler = handlers_.Find(msgType);
  if (!handler && sharedHandlers_) {
    table = sharedHandlers_;
    handler = sharedHandlers_->Find(msgType);
  }
  // Looked up before the admission gate, so an unknown type is refused even on an unadmitted
  // connection.
  if (!handler || !*handler) {
    lastError_ = "unknown message type " + std::to_string(msgType);
    return false;
  }
  // Not for an unadmitted connection: dropped, as it is nothing malformed.
  if (!isAdmitted && admissionGate_ && !admissionGate_->contains(msgType)) return true;
  NetworkMessage message{msgType, this, &reader, channelId};
  // The table keeps the handler alive should it replace or remove itself.
  table->Run(*handler, message);
  // The handler read through this same reader, so a read past the payload shows only after it has
  // run.
  if (reader.Failed()) {
    lastError_ = "message " + std::to_string(msgType) + ": " + reader.Failure();
    return false;
  }
  return true;
}

// With a window of 10, refusals at 0, 4 and 9 return 1, 2 and 3; one at 10 opens a new window and
// returns 1. badMessages keeps the running total.
int NetworkConnection::CountRefusal(double now, double window) {
  if (refusalsInWindow_ == 0 || now - refusalWindowStart_ >= window) {
    refusalWindowStart_ = now;
    refusalsInWindow_ = 0;
  }
  ++badMessages;
  return ++refusalsInWindow_;
}

void NetworkConnection::ForgetOwnership(std::uint32_t netId, double now) {
  // Dropping an older entry for the same netId lets the new one go to the back, which keeps the
  // list oldest first and makes begin() the one to evict when full.
  std::erase_if(tombstones_, [&](const auto& entry) { return entry.first == netId || entry.second <= now; });
  if (tombstones_.size() >= MaxTombstones) tombstones_.erase(tombstones_.begin());
  tombstones_.emplace_back(netId, now + TombstoneSeconds);
}

bool NetworkConnection::RecentlyOwned(std::uint32_t netId, double now) const {
  for (const auto& [id, until] : tombstones_)
    if (id == netId && now < until) return true;
  return false;
}

void NetworkConnection::SetPlayerController(const PlayerController& player) {
  const auto index = static_cast<std::size_t>(player.playerControllerId);
  // The id must not be negative, as it becomes the index. Storing id 2 in an empty list makes
  // three slots, and 0 and 1 stay invalid.
  if (players_.size() <= index) players_.resize(index + 1);
  players_[index] = player;
}

void NetworkConnection::RemovePlayerController(std::int16_t playerControllerId) {
  const auto index = static_cast<std::size_t>(playerControllerId);
  // The slot is blanked, not erased, since erasing would shift later players away from their ids.
  if (playerControllerId >= 0 && index < players_.size()) players_[index] = PlayerController{};
}

}  // namespace engine

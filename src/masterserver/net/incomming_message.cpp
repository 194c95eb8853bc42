/*
 * Reads a message's payload as text or as a number, and sends a built reply back through the
 * message's peer. The readings go through the virtual AsBytes, so they depend on no particular
 * storage.
 */
#include "masterserver/net/incomming_message.h"

#include <stdexcept>

#include "masterserver/net/endian_bit_converter.h"

namespace Vessik::Networking {

std::string IIncommingMessage::AsString() const {
  std::span<const std::uint8_t> bytes = AsBytes();
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// An empty text that was sent also comes back as the default, since only the payload size is
// tested.
std::string IIncommingMessage::AsString(std::string_view defaultValue) const {
  return HasData() ? AsString() : std::string(defaultValue);
}

std::int32_t IIncommingMessage::AsInt() const {
  std::span<const std::uint8_t> bytes = AsBytes();
  if (bytes.size() < 4) {
    throw std::invalid_argument("AsInt needs 4 payload bytes, the message has " + std::to_string(bytes.size()));
  }
  // Bytes after the fourth are ignored; 00 00 01 02 gives 258.
  return EndianBitConverter::Big.Load<std::int32_t>(bytes.data());
}

std::string IIncommingMessage::ToString() const { return AsString("IncommingMessage"); }

void IncommingMessage::Respond(IMessage& message, ResponseStatus statusCode) {
  message.SetStatus(statusCode);
  if (ackResponseId_) message.SetAckResponseId(*ackResponseId_);
  // A peer that is gone has no connection left to answer on.
  if (std::shared_ptr<IPeer> peer = peer_.lock()) peer->SendMessage(message, DeliveryMethod::Reliable);
}

}  // namespace Vessik::Networking

#pragma once
// The entry point through which all code builds and parses messages.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/net/network_message.h"
#include "masterserver/net/message_factory.h"
#include "masterserver/net/serialization_extensions.h"

namespace Vessik::Networking {

class MessageHelper {
 public:
  static Message Create(std::int16_t opCode) { return Factory().Create(opCode); }
  static Message Create(std::int16_t opCode, std::vector<std::uint8_t> data) {
    return Factory().Create(opCode, Payload(std::move(data)));
  }
  static Message Create(std::int16_t opCode, std::span<const std::uint8_t> data) {
    return Factory().Create(opCode, Payload(data));
  }
  static Message Create(std::int16_t opCode, const ISerializablePacket& packet) {
    return Factory().Create(opCode, Payload(packet.ToBytes()));
  }
  // The text's UTF-8 bytes, no length.
  static Message Create(std::int16_t opCode, std::string_view text) {
    return Factory().Create(
        opCode, Payload(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())));
  }
  static Message Create(std::int16_t opCode, const char* text) { return Create(opCode, std::string_view(text)); }
  // The value's 4 big-endian bytes.
  static Message Create(std::int16_t opCode, std::int32_t value);
  // The bytes an engine message writes of itself (the layer's little-endian form); none
  // when the writer refused them (a string or blob over its limit, or more than a message
  // holds), which the writer has logged.
  static std::optional<Message> Create(std::int16_t opCode, const engine::MessageBase& message);

  // Replaces the factory behind every form above (main thread, before traffic starts).
  static void SetFactory(std::shared_ptr<IMessageFactory> factory);
  static IMessageFactory& Factory();

  static IncommingMessagePtr FromBytes(std::span<const std::uint8_t> buffer, std::size_t start,
                                       std::weak_ptr<IPeer> peer) {
    return Factory().FromBytes(buffer, start, std::move(peer));
  }
  static IncommingMessagePtr FromBytes(std::vector<std::uint8_t>&& frame, std::weak_ptr<IPeer> peer) {
    return Factory().FromBytes(std::move(frame), std::move(peer));
  }

  template <class Packet>
  static Packet& Deserialize(std::span<const std::uint8_t> data, Packet& packet) {
    return SerializablePacket::FromBytes(data, packet);
  }
  // A signed 32-bit count, then that many packets, each from `packetCreator()`.
  template <class Creator>
  static auto DeserializeList(std::span<const std::uint8_t> data, Creator&& packetCreator) {
    using Packet = std::decay_t<decltype(packetCreator())>;
    std::vector<Packet> list;
    SerializationExtensions::FromBytes(list, data, packetCreator);
    return list;
  }
};

}  // namespace Vessik::Networking

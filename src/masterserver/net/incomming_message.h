#pragma once
// A received message: its payload, the ids it carries and the ways to answer it.
//
// The ids cross between the sides: the sender's request id arrives here as AckResponseId
// (the id to answer with), the sender's response id as AckRequestId (the id of one of this
// side's own requests).

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/net/network_message.h"
#include "masterserver/net/message.h"
#include "masterserver/net/payload.h"
#include "masterserver/net/peer.h"
#include "masterserver/net/serialization_extensions.h"

namespace Vessik::Networking {

class IIncommingMessage {
 public:
  virtual ~IIncommingMessage() = default;

  virtual std::uint8_t Flags() const = 0;
  virtual std::int16_t OpCode() const = 0;
  // The peer that received the message (answers go back through it); null once it is gone.
  virtual std::shared_ptr<IPeer> Peer() const = 0;
  virtual std::optional<std::int32_t> AckResponseId() const = 0;
  virtual std::optional<std::int32_t> AckRequestId() const = 0;
  bool IsExpectingResponse() const { return AckResponseId().has_value(); }
  virtual std::int32_t SequenceChannel() const = 0;
  virtual void SetSequenceChannel(std::int32_t channel) = 0;
  virtual ResponseStatus Status() const = 0;
  bool HasData() const { return !AsBytes().empty(); }

  // Every form answers with this message's operation code, Reliable, carrying the id to
  // respond with when the sender asked for one (otherwise as a plain message). The forms
  // that build their reply are defined in message_helper.cpp, beside the builder they use.
  virtual void Respond(IMessage& message, ResponseStatus statusCode) = 0;
  void Respond(std::vector<std::uint8_t> data, ResponseStatus statusCode);
  void Respond(const ISerializablePacket& packet, ResponseStatus statusCode);
  void Respond(ResponseStatus statusCode);
  void Respond(std::string_view text, ResponseStatus statusCode);
  void Respond(const char* text, ResponseStatus statusCode) { Respond(std::string_view(text), statusCode); }
  void Respond(std::int32_t value, ResponseStatus statusCode);
  void Respond(const engine::MessageBase& message, ResponseStatus statusCode);

  virtual std::span<const std::uint8_t> AsBytes() const = 0;
  // The payload as UTF-8 text (bytes as they are).
  std::string AsString() const;
  std::string AsString(std::string_view defaultValue) const;
  // The first 4 payload bytes, big-endian; std::invalid_argument with fewer.
  std::int32_t AsInt() const;

  // Fills the packet from the payload and returns it; reader errors pass to the caller.
  template <class Packet>
  Packet& Deserialize(Packet& packetToBeFilled) const {
    return SerializablePacket::FromBytes(AsBytes(), packetToBeFilled);
  }
  // A signed 32-bit count, then that many packets, each from `packetCreator()`.
  template <class Creator>
  auto DeserializeList(Creator&& packetCreator) const;

  // An engine message read from the payload (the layer's reader); a read past the payload
  // throws std::out_of_range, as the packet forms do.
  template <class T>
    requires std::derived_from<T, engine::MessageBase>
  T Deserialize() const {
    engine::NetworkReader reader(AsBytes());
    T message;
    message.Deserialize(reader);
    ThrowIfFailed(reader);
    return message;
  }
  // The reader's signed 32-bit count, then that many engine messages.
  template <class T>
    requires std::derived_from<T, engine::MessageBase>
  std::vector<T> DeserializeList() const {
    engine::NetworkReader reader(AsBytes());
    const std::int32_t count = ReadEngineListCount(reader);
    std::vector<T> list(static_cast<std::size_t>(count));
    for (auto& message : list) {
      message.Deserialize(reader);
      ThrowIfFailed(reader);
    }
    return list;
  }

  // The payload as text, or the type name when there is none.
  std::string ToString() const;

 private:
  static void ThrowIfFailed(const engine::NetworkReader& reader);
  // Throws std::out_of_range for a negative count or one larger than the bytes left.
  static std::int32_t ReadEngineListCount(engine::NetworkReader& reader);
};

class IncommingMessage final : public IIncommingMessage {
 public:
  // `frame` holds the payload at [payloadOffset, payloadOffset + payloadSize); the message
  // keeps the buffer, so a transport that owns its frame hands it over without a copy.
  IncommingMessage(std::int16_t opCode, std::weak_ptr<IPeer> peer, std::vector<std::uint8_t>&& frame,
                   std::size_t payloadOffset, std::size_t payloadSize)
      : opCode_(opCode),
        peer_(std::move(peer)),
        buffer_(std::move(frame)),
        payloadOffset_(payloadOffset),
        payloadSize_(payloadSize) {}
  IncommingMessage(std::int16_t opCode, std::weak_ptr<IPeer> peer, Payload data)
      : opCode_(opCode), peer_(std::move(peer)), buffer_(std::move(data)), payloadSize_(buffer_.size()) {}

  std::uint8_t Flags() const override { return flags_; }
  void SetFlags(std::uint8_t flags) { flags_ = flags; }
  std::int16_t OpCode() const override { return opCode_; }
  std::shared_ptr<IPeer> Peer() const override { return peer_.lock(); }
  std::optional<std::int32_t> AckResponseId() const override { return ackResponseId_; }
  void SetAckResponseId(std::optional<std::int32_t> id) { ackResponseId_ = id; }
  std::optional<std::int32_t> AckRequestId() const override { return ackRequestId_; }
  void SetAckRequestId(std::optional<std::int32_t> id) { ackRequestId_ = id; }
  std::int32_t SequenceChannel() const override { return sequenceChannel_; }
  void SetSequenceChannel(std::int32_t channel) override { sequenceChannel_ = channel; }
  ResponseStatus Status() const override { return status_; }
  void SetStatus(ResponseStatus status) { status_ = status; }

  using IIncommingMessage::Respond;
  void Respond(IMessage& message, ResponseStatus statusCode) override;

  std::span<const std::uint8_t> AsBytes() const override {
    return buffer_.bytes().subspan(payloadOffset_, payloadSize_);
  }

 private:
  std::int16_t opCode_;
  std::weak_ptr<IPeer> peer_;
  Payload buffer_;
  std::size_t payloadOffset_ = 0;
  std::size_t payloadSize_ = 0;
  std::optional<std::int32_t> ackResponseId_;
  std::optional<std::int32_t> ackRequestId_;
  std::int32_t sequenceChannel_ = 0;
  std::uint8_t flags_ = 0;
  ResponseStatus status_ = ResponseStatus::Default;
};

template <class Creator>
auto IIncommingMessage::DeserializeList(Creator&& packetCreator) const {
  using Packet = std::decay_t<decltype(packetCreator())>;
  std::vector<Packet> list;
  SerializationExtensions::FromBytes(list, AsBytes(), packetCreator);
  return list;
}

}  // namespace Vessik::Networking

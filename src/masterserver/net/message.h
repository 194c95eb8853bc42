#pragma once
// An outgoing message and the frame it becomes. Frame layout (big-endian):
//   flags(1) opCode(2) dataLength N(4) data(N) [ackRequestId(4) if flag 1]
//   [ackResponseId(4) status(1) if flag 2]
// A status travels only together with a response id.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "masterserver/net/payload.h"

namespace Vessik::Networking {

enum class ResponseStatus : std::uint8_t {
  Default = 0,
  Success = 1,
  Timeout = 2,
  Error = 3,
  Unauthorized = 4,
  Invalid = 5,
  Failed = 6,
  NotConnected = 7,
  NotHandled = 8,
};

enum class DeliveryMethod : std::uint8_t {
  Unreliable = 0,
  Reliable = 1,
  ReliableSequenced = 2,
};

// Frame flag bits that the frame itself sets.
inline constexpr std::uint8_t kFlagAckRequest = 1;
inline constexpr std::uint8_t kFlagAckResponse = 2;
inline constexpr std::size_t kFrameHeaderSize = 7;

class IMessage {
 public:
  virtual ~IMessage() = default;
  virtual std::int16_t OpCode() const = 0;
  virtual std::span<const std::uint8_t> Data() const = 0;
  virtual bool HasData() const = 0;
  // Present when the sender waits for an answer (the peer sets it).
  virtual std::optional<std::int32_t> AckRequestId() const = 0;
  virtual void SetAckRequestId(std::optional<std::int32_t> id) = 0;
  // Present when this message answers a request.
  virtual std::optional<std::int32_t> AckResponseId() const = 0;
  virtual void SetAckResponseId(std::optional<std::int32_t> id) = 0;
  // Extra flag bits from the caller (normally 0).
  virtual std::uint8_t Flags() const = 0;
  virtual void SetFlags(std::uint8_t flags) = 0;
  virtual ResponseStatus Status() const = 0;
  virtual void SetStatus(ResponseStatus status) = 0;
  virtual IMessage& SetBinary(Payload data) = 0;
  // The frame, in one buffer of exactly its size.
  virtual std::vector<std::uint8_t> ToBytes() const = 0;
};

class Message final : public IMessage {
 public:
  explicit Message(std::int16_t opCode) : opCode_(opCode) {}
  Message(std::int16_t opCode, Payload data) : opCode_(opCode), data_(std::move(data)) {}

  std::int16_t OpCode() const override { return opCode_; }
  std::span<const std::uint8_t> Data() const override { return data_.bytes(); }
  bool HasData() const override { return !data_.empty(); }
  std::optional<std::int32_t> AckRequestId() const override { return ackRequestId_; }
  void SetAckRequestId(std::optional<std::int32_t> id) override { ackRequestId_ = id; }
  std::optional<std::int32_t> AckResponseId() const override { return ackResponseId_; }
  void SetAckResponseId(std::optional<std::int32_t> id) override { ackResponseId_ = id; }
  std::uint8_t Flags() const override { return flags_; }
  void SetFlags(std::uint8_t flags) override { flags_ = flags; }
  ResponseStatus Status() const override { return status_; }
  void SetStatus(ResponseStatus status) override { status_ = status; }
  Message& SetBinary(Payload data) override {
    data_ = std::move(data);
    return *this;
  }
  std::vector<std::uint8_t> ToBytes() const override;

  // Frame size for a payload of `dataLength` bytes with the given ids present.
  static std::size_t FrameSize(std::size_t dataLength, bool hasRequestId, bool hasResponseId) {
    return kFrameHeaderSize + dataLength + (hasRequestId ? 4 : 0) + (hasResponseId ? 5 : 0);
  }

 private:
  std::int16_t opCode_;
  Payload data_;
  std::optional<std::int32_t> ackRequestId_;
  std::optional<std::int32_t> ackResponseId_;
  std::uint8_t flags_ = 0;
  ResponseStatus status_ = ResponseStatus::Default;
};

}  // namespace Vessik::Networking

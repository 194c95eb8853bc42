#pragma once
// Builds outgoing messages and parses received frames.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "masterserver/net/incomming_message.h"
#include "masterserver/net/message.h"

namespace Vessik::Networking {

class IMessageFactory {
 public:
  virtual ~IMessageFactory() = default;
  virtual Message Create(std::int16_t opCode) = 0;
  virtual Message Create(std::int16_t opCode, Payload data) = 0;
  // One frame starting at `start`; null (after the log line) when it does not parse.
  virtual IncommingMessagePtr FromBytes(std::span<const std::uint8_t> buffer, std::size_t start,
                                        std::weak_ptr<IPeer> peer) = 0;
  // The same for a frame the caller hands over: the message keeps the buffer instead of
  // copying the payload out of it.
  virtual IncommingMessagePtr FromBytes(std::vector<std::uint8_t>&& frame, std::weak_ptr<IPeer> peer) = 0;
};

class MessageFactory final : public IMessageFactory {
 public:
  Message Create(std::int16_t opCode) override { return Message(opCode); }
  Message Create(std::int16_t opCode, Payload data) override {
    return Message(opCode, std::move(data));
  }
  IncommingMessagePtr FromBytes(std::span<const std::uint8_t> buffer, std::size_t start,
                                std::weak_ptr<IPeer> peer) override;
  IncommingMessagePtr FromBytes(std::vector<std::uint8_t>&& frame, std::weak_ptr<IPeer> peer) override;
};

}  // namespace Vessik::Networking

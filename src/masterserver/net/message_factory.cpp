/*
 * Parses received frames into incoming messages. ParseFrame checks the bytes and fills a
 * FrameLayout with the header values, the ids and the payload's position, and Make builds the
 * message from that layout. Both FromBytes forms share these steps and differ in whether the
 * payload is copied or the frame's buffer is kept. A frame that does not parse is logged and gives
 * a null message.
 */
#include "masterserver/net/message_factory.h"

#include <string>

#include "masterserver/net/endian_bit_converter.h"
#include "masterserver/net/logging.h"
#include "masterserver/net/recycling_allocator.h"

namespace Vessik::Networking {

namespace {

// The payload is described by offset and size, not by a pointer. The offset counts from the start
// of the buffer, not from the start of the frame.
struct FrameLayout {
  std::uint8_t flags = 0;
  std::int16_t opCode = 0;
  std::size_t payloadOffset = 0;
  std::size_t payloadSize = 0;
  std::optional<std::int32_t> ackResponseId;
  std::optional<std::int32_t> ackRequestId;
  ResponseStatus status = ResponseStatus::Default;
};

// Checks every field against the bytes that are there before reading it. Returns the reason
// a frame does not parse, or an empty string.
std::string ParseFrame(std::span<const std::uint8_t> buffer, std::size_t start, FrameLayout& out) {
  const auto& be = EndianBitConverter::Big;
  // start is compared first because the sizes are unsigned: with start 12 in a 10-byte buffer, the
  // subtraction would wrap to a huge number and pass.
  if (start > buffer.size() || buffer.size() - start < kFrameHeaderSize) {
    return "Frame header needs 7 bytes at offset " + std::to_string(start) + " of a " +
           std::to_string(buffer.size()) + "-byte buffer";
  }
  const std::uint8_t* p = buffer.data() + start;
  out.flags = p[0];
  out.opCode = be.Load<std::int16_t>(p + 1);
  std::int32_t length = be.Load<std::int32_t>(p + 3);
  // The sign is checked before the casts to size_t below, where -1 would become a huge length.
  if (length < 0) return "Negative data length " + std::to_string(length);
  std::size_t pos = start + kFrameHeaderSize;
  std::size_t available = buffer.size() - pos;
  if (static_cast<std::size_t>(length) > available) {
    return "Data length " + std::to_string(length) + " exceeds the " + std::to_string(available) +
           " bytes that follow";
  }
  out.payloadOffset = pos;
  out.payloadSize = static_cast<std::size_t>(length);
  pos += out.payloadSize;
  // The ids swap roles on arrival. The sender's request id becomes the id this side answers with,
  // and a response id names the request being answered. A request sent with id 7 therefore arrives
  // with ackResponseId 7.
  if (out.flags & kFlagAckRequest) {
    if (buffer.size() - pos < 4) return "Frame ends before its acknowledgement request id";
    out.ackResponseId = be.Load<std::int32_t>(buffer.data() + pos);
    pos += 4;
  }
  if (out.flags & kFlagAckResponse) {
    if (buffer.size() - pos < 4) return "Frame ends before its acknowledgement response id";
    out.ackRequestId = be.Load<std::int32_t>(buffer.data() + pos);
    pos += 4;
    if (buffer.size() - pos < 1) return "Frame ends before its status byte";
    out.status = static_cast<ResponseStatus>(buffer[pos]);
  }
  return {};
}

template <class... Storage>
IncommingMessagePtr Make(const FrameLayout& layout, std::weak_ptr<IPeer> peer, Storage&&... storage) {
  auto message = std::allocate_shared<IncommingMessage>(RecyclingAllocator<IncommingMessage>(), layout.opCode,
                                                        std::move(peer), std::forward<Storage>(storage)...);
  message->SetAckResponseId(layout.ackResponseId);
  message->SetAckRequestId(layout.ackRequestId);
  message->SetStatus(layout.status);
  return message;
}

void LogParseFailure(const std::string& reason) { Logs::Error("WS Failed parsing an incoming message " + reason); }

}  // namespace

IncommingMessagePtr MessageFactory::FromBytes(std::span<const std::uint8_t> buffer, std::size_t start,
                                              std::weak_ptr<IPeer> peer) {
  FrameLayout layout;
  std::string error = ParseFrame(buffer, start, layout);
  if (!error.empty()) {
    LogParseFailure(error);
    return nullptr;
  }
  return Make(layout, std::move(peer), Payload(buffer.subspan(layout.payloadOffset, layout.payloadSize)));
}

IncommingMessagePtr MessageFactory::FromBytes(std::vector<std::uint8_t>&& frame, std::weak_ptr<IPeer> peer) {
  FrameLayout layout;
  std::string error = ParseFrame(frame, 0, layout);
  if (!error.empty()) {
    LogParseFailure(error);
    return nullptr;
  }
  // The offset and size still fit after the move, since they are relative to the buffer's start.
  return Make(layout, std::move(peer), std::move(frame), layout.payloadOffset, layout.payloadSize);
}

}  // namespace Vessik::Networking

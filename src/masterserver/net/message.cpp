/*
 * Turns a message into its wire frame, written front to back into one buffer.
 */
#include "masterserver/net/message.h"

#include <cstring>

#include "masterserver/net/endian_bit_converter.h"

namespace Vessik::Networking {

std::vector<std::uint8_t> Message::ToBytes() const {
  const auto& be = EndianBitConverter::Big;
  // Bits 1 and 2 announce the ids that follow, so they come from the ids alone.
  std::uint8_t flags = flags_ & static_cast<std::uint8_t>(~(kFlagAckRequest | kFlagAckResponse));
  if (ackRequestId_) flags |= kFlagAckRequest;
  if (ackResponseId_) flags |= kFlagAckResponse;

  std::span<const std::uint8_t> data = data_.bytes();
  std::size_t n = data.size();
  // Three payload bytes with both ids give 7 + 3 + 4 + 5 = 19 bytes: the request id starts at
  // offset 10, the response id at 14, and the status sits at 18.
  std::vector<std::uint8_t> frame(FrameSize(n, ackRequestId_.has_value(), ackResponseId_.has_value()));
  std::uint8_t* out = frame.data();
  out[0] = flags;
  be.Store(opCode_, out + 1);
  be.Store(static_cast<std::int32_t>(n), out + 3);
  // An empty payload may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (n != 0) std::memcpy(out + kFrameHeaderSize, data.data(), n);
  std::uint8_t* tail = out + kFrameHeaderSize + n;
  if (ackRequestId_) {
    be.Store(*ackRequestId_, tail);
    tail += 4;
  }
  if (ackResponseId_) {
    be.Store(*ackResponseId_, tail);
    tail[4] = static_cast<std::uint8_t>(status_);
  }
  return frame;
}

}  // namespace Vessik::Networking

/*
 * Converts a custom room's record to bytes and back: three single bytes, then a length in groups
 * of seven bits, then the text. Read returns nothing for a malformed record, and ToBytes writes
 * the form Read accepts.
 */
#include "playerdata/custom_room_record.h"

namespace Korvane {

std::optional<CustomPVPRoomInfo> CustomPVPRoomInfo::Read(std::span<const std::uint8_t> bytes) {
  // Three fixed bytes and at least one length byte, which is the whole record when the description
  // is empty.
  if (bytes.size() < 4) return std::nullopt;
  CustomPVPRoomInfo info;
  info.hasPassword = bytes[0] != 0;
  info.gameModeIndex = bytes[1];
  info.mapIndex = bytes[2];
  std::size_t at = 3;
  std::uint32_t length = 0;
  // At most five groups make a 32-bit count; a sixth byte is a malformed record.
  for (int shift = 0;; shift += 7) {
    if (at >= bytes.size() || shift > 28) return std::nullopt;
    const std::uint8_t b = bytes[at++];
    length |= static_cast<std::uint32_t>(b & 0x7F) << shift;
    if (!(b & 0x80)) break;
  }
  // Comparing with the bytes left, rather than adding length to at, cannot overflow.
  if (length > bytes.size() - at) return std::nullopt;
  info.description.assign(reinterpret_cast<const char*>(bytes.data() + at), length);
  return info;
}

std::vector<std::uint8_t> CustomPVPRoomInfo::ToBytes() const {
  std::vector<std::uint8_t> out = {static_cast<std::uint8_t>(hasPassword ? 1 : 0), gameModeIndex, mapIndex};
  auto length = static_cast<std::uint32_t>(description.size());
  while (length >= 0x80) {
    // The cast keeps the low seven bits plus the continue flag: 300 gives 0xAC, then 0x02, read
    // back as 44 + (2 << 7).
    out.push_back(static_cast<std::uint8_t>(length | 0x80));
    length >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(length));
  out.insert(out.end(), description.begin(), description.end());
  return out;
}

}  // namespace Korvane

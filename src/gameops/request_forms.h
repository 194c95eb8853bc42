#pragma once
// Reading the bodies of the game's requests: the bounds every handler applies before any
// work is queued.

#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "masterserver/net/endian_binary_reader.h"

namespace Korvane::GameOps {

inline constexpr std::size_t kUsernameMaxChars = 16;

// Valid UTF-8 without NUL of at most `maxChars` code points (and so at most 4 bytes each).
bool IsBoundedText(std::string_view text, std::size_t maxChars);

// A body that is a user name as bare UTF-8 text, within the name's bounds.
std::optional<std::string> NameBody(std::span<const std::uint8_t> body);
// A body of exactly one big-endian int32.
std::optional<std::int32_t> Int32Body(std::span<const std::uint8_t> body);

// The framework packet the body holds, read whole: none when it ends early or has bytes
// left over.
template <class Packet>
std::optional<Packet> PacketBody(std::span<const std::uint8_t> body) {
  Packet packet;
  try {
    Vessik::Networking::EndianBinaryReader reader(Vessik::Networking::EndianBitConverter::Big, body);
    packet.FromBinaryReader(reader);
    if (reader.Remaining() != 0) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return packet;
}

}  // namespace Korvane::GameOps

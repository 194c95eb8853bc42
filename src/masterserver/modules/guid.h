#pragma once
// A 128-bit globally unique identifier, held in the standard GUID byte order: the first
// three fields (4, 2 and 2 bytes) little-endian, the last 8 bytes as they are. That is the
// order in which a peer identifier travels.

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace Vessik::MasterServer {

struct Guid {
  std::array<std::uint8_t, 16> bytes{};  // all zero: the empty GUID

  // A random (version 4) GUID from the cryptographic generator.
  static Guid NewGuid();

  // The 16 bytes in the standard GUID byte order.
  const std::array<std::uint8_t, 16>& ToByteArray() const { return bytes; }
  // Lower-case text in groups of 8-4-4-4-12 digits; the first three groups read their
  // fields as numbers, so their bytes appear reversed.
  std::string ToString() const;

  friend auto operator<=>(const Guid&, const Guid&) = default;
};

}  // namespace Vessik::MasterServer

template <>
struct std::hash<Vessik::MasterServer::Guid> {
  std::size_t operator()(const Vessik::MasterServer::Guid& guid) const noexcept {
    // The bytes are random already: folding them is enough.
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    for (int i = 0; i < 8; ++i) {
      low |= std::uint64_t{guid.bytes[i]} << (8 * i);
      high |= std::uint64_t{guid.bytes[8 + i]} << (8 * i);
    }
    return static_cast<std::size_t>(low ^ (high * 0x9E3779B97F4A7C15ULL));
  }
};

#pragma once
// Integers in the protocol's byte order, for tests that build a request or read an answer
// by hand.

#include <cstdint>
#include <span>
#include <vector>

#include "masterserver/net/endian_bit_converter.h"

namespace Vessik::MasterServer::Testing {

inline std::vector<std::uint8_t> Int32Bytes(std::int32_t value) {
  const auto bytes = Networking::EndianBitConverter::Big.GetBytes(value);
  return {bytes.begin(), bytes.end()};
}

inline std::vector<std::uint8_t> Int16Bytes(std::int16_t value) {
  const auto bytes = Networking::EndianBitConverter::Big.GetBytes(value);
  return {bytes.begin(), bytes.end()};
}

// The value of a four-byte answer; -1 for any other length.
inline std::int32_t Int32Of(std::span<const std::uint8_t> data) {
  return data.size() == 4 ? Networking::EndianBitConverter::Big.ToInt32(data, 0) : -1;
}

}  // namespace Vessik::MasterServer::Testing

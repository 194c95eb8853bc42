#pragma once
// Helpers the profile types share for their binary and text forms (not part of the
// profiles API).

#include <charconv>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "masterserver/net/endian_binary_reader.h"
#include "masterserver/net/endian_binary_writer.h"

namespace Vessik::MasterServer::ProfileBytes {

inline Networking::EndianBinaryReader Reader(std::span<const std::uint8_t> data) {
  return Networking::EndianBinaryReader(Networking::EndianBitConverter::Big, data);
}

// Runs `read` over the whole block: a block with bytes left over is the wrong shape.
template <class Read>
void ReadWhole(std::span<const std::uint8_t> data, Read&& read) {
  auto reader = Reader(data);
  read(reader);
  if (reader.Remaining() != 0) {
    throw std::invalid_argument(std::to_string(reader.Remaining()) + " byte(s) left over in a profile block");
  }
}

template <class Write>
std::vector<std::uint8_t> Written(Write&& write) {
  std::vector<std::uint8_t> bytes;
  Networking::EndianBinaryWriter writer(Networking::EndianBitConverter::Big, bytes);
  write(writer);
  return bytes;
}

// A whole decimal number of the integer type; anything else (blanks, signs in the wrong
// place, out of range) throws std::invalid_argument.
template <class Int>
Int ParseInteger(std::string_view text) {
  Int value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
    throw std::invalid_argument("not a whole number in range: \"" + std::string(text) + "\"");
  }
  return value;
}

float ParseFloat(std::string_view text);
std::string FormatFloat(float value);

}  // namespace Vessik::MasterServer::ProfileBytes

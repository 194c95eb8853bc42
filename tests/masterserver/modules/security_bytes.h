/*
 * Converts between raw bytes, hexadecimal text and plain text, so tests can write inputs and
 * expected digests as readable literals.
 */
#pragma once
// Byte helpers shared by the security tests.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Vessik::MasterServer::testing {

using Bytes = std::vector<std::uint8_t>;

inline Bytes FromHex(std::string_view hex) {
  Bytes out;
  // Reads digits in pairs and drops an odd last one: "abc" gives the single byte 0xab.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

inline std::string ToHex(const Bytes& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0x0F]);
  }
  return out;
}

inline Bytes BytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

}  // namespace Vessik::MasterServer::testing

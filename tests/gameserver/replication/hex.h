#pragma once
// Bytes as spaced upper-case hex ("01 A0 FF"), the form the golden tables are written in.

#include <cstdint>
#include <string>
#include <vector>

namespace replication_test {

inline std::string Hex(const std::vector<std::uint8_t>& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (std::uint8_t b : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

}  // namespace replication_test

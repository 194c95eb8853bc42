#include "masterserver/modules/guid.h"

#include <openssl/rand.h>

#include <stdexcept>

namespace Vessik::MasterServer {

Guid Guid::NewGuid() {
  Guid guid;
  if (RAND_bytes(guid.bytes.data(), static_cast<int>(guid.bytes.size())) != 1) {
    throw std::runtime_error("The random generator could not make a GUID");
  }
  // The version sits in the high nibble of the third field, whose bytes are stored reversed.
  guid.bytes[7] = static_cast<std::uint8_t>((guid.bytes[7] & 0x0F) | 0x40);
  guid.bytes[8] = static_cast<std::uint8_t>((guid.bytes[8] & 0x3F) | 0x80);
  return guid;
}

std::string Guid::ToString() const {
  static constexpr char kDigits[] = "0123456789abcdef";
  // Byte positions in text order.
  static constexpr int kOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  std::string text;
  text.reserve(36);
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    const std::uint8_t byte = bytes[kOrder[i]];
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0x0F]);
  }
  return text;
}

}  // namespace Vessik::MasterServer

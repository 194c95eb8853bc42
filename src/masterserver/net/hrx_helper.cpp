#include "masterserver/net/hrx_helper.h"

#include <cstdint>
#include <random>

namespace Vessik::MasterServer {

std::string HrxHelper::NewGuidText() {
  // Spawn codes and tokens are made from this: seeded from the system, never from the
  // world's deterministic random.
  thread_local std::mt19937_64 generator{std::random_device{}()};
  std::uint8_t bytes[16];
  for (int i = 0; i < 16; i += 8) {
    const std::uint64_t word = generator();
    for (int j = 0; j < 8; ++j) bytes[i + j] = static_cast<std::uint8_t>(word >> (8 * j));
  }
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4: random
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(36);
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 0x0F]);
  }
  return text;
}

std::string HrxHelper::CreateRandomString(int length) {
  if (length < 0) throw ArgumentOutOfRangeError("length", "length cannot be less than zero.");
  if (length > 36) throw ArgumentOutOfRangeError("length", "length cannot be greater than 36.");
  return NewGuidText().substr(0, static_cast<std::size_t>(length));
}

}  // namespace Vessik::MasterServer
